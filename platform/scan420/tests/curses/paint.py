"""A seeded curses program: random text, attributes, line drawing, scrolling
regions, line insertion and deletion, refreshed in several steps. It ends by
writing DONE-<seed> and waiting, so a renderer can take the final screen."""
import curses
import random
import sys
import time


def main(scr, seed):
    rnd = random.Random(seed)
    curses.curs_set(0)
    rows, cols = scr.getmaxyx()
    attrs = [curses.A_NORMAL, curses.A_BOLD, curses.A_REVERSE, curses.A_UNDERLINE, curses.A_BLINK]
    words = ["alpha", "beta", "gamma", "delta", "VT420", "tmux", "0123456789", "#$%&", "{|}~"]
    for step in range(40):
        op = rnd.randrange(10)
        try:
            if op < 5:
                y, x = rnd.randrange(rows - 1), rnd.randrange(cols - 12)
                scr.addstr(y, x, rnd.choice(words), rnd.choice(attrs))
            elif op == 5:
                y, x = rnd.randrange(rows - 6), rnd.randrange(cols - 12)
                win = scr.derwin(5, 10, y, x)
                win.box()
            elif op == 6:
                top = rnd.randrange(rows - 8)
                scr.setscrreg(top, top + 5)
                scr.scrollok(True)
                scr.scroll(rnd.randrange(1, 3))
                scr.setscrreg(0, rows - 1)
                scr.scrollok(False)
            elif op == 7:
                scr.move(rnd.randrange(rows - 1), 0)
                scr.insdelln(rnd.choice([-2, -1, 1, 2]))
            elif op == 8:
                scr.move(rnd.randrange(rows - 1), rnd.randrange(cols - 1))
                scr.clrtoeol()
            else:
                y = rnd.randrange(rows - 1)
                scr.hline(y, rnd.randrange(cols - 20), curses.ACS_HLINE, 15)
        except curses.error:
            pass
        if step % 8 == 7:
            scr.refresh()
    scr.addstr(rows - 1, 0, "DONE-%d" % seed)
    scr.refresh()
    time.sleep(30)


if __name__ == "__main__":
    curses.wrapper(main, int(sys.argv[1]))
