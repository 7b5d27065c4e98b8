#!/usr/bin/env python3
"""Runs one seeded curses program twice: in a pty with a Wyse TERM (its output bytes are
saved) and inside a private tmux server (its final screen text is saved).

    curses_peer.py --seed N --out DIR [--term wy60]   writes DIR/term.bytes and DIR/tmux.txt
    curses_peer.py --program N FLAGFILE   the curses program itself
"""
import curses
import os
import pty
import random
import select
import shutil
import signal
import subprocess
import sys
import time

ROWS, COLS = 24, 80
TIMEOUT = 20.0


def program(seed, flag):
    rng = random.Random(seed)
    scr = curses.initscr()
    curses.noecho()
    curses.cbreak()
    scr.idlok(True)
    scr.idcok(True)
    attrs = [curses.A_NORMAL, curses.A_REVERSE, curses.A_UNDERLINE, curses.A_BLINK, curses.A_DIM,
             curses.A_STANDOUT, curses.A_REVERSE | curses.A_UNDERLINE]
    words = ["alpha", "beta", "gamma", "delta", "wyse", "curses", "screen", "text", "0123456789"]

    def text():
        return " ".join(rng.choice(words) for _ in range(rng.randint(1, 6)))

    def put(win, y, x, s, a):
        h, w = win.getmaxyx()
        if 0 <= y < h and 0 <= x < w:
            s = s[: max(0, w - x - (1 if y == h - 1 else 0))]
            if s:
                win.addstr(y, x, s, a)

    for y in range(ROWS - 1):
        put(scr, y, 0, ("%02d " % y) + text(), rng.choice(attrs))
    scr.refresh()
    windows = []
    for step in range(80):
        action = rng.randrange(9)
        if action == 0:
            h, w = rng.randint(3, 10), rng.randint(10, 40)
            y, x = rng.randint(0, ROWS - h - 1), rng.randint(0, COLS - w - 1)
            win = curses.newwin(h, w, y, x)
            win.box()
            put(win, 1, 1, text(), rng.choice(attrs))
            win.noutrefresh()
            windows.append(win)
        elif action == 1:
            top = rng.randint(0, 10)
            bottom = rng.randint(top + 2, ROWS - 2)
            scr.setscrreg(top, bottom)
            scr.scrollok(True)
            scr.scroll(rng.choice([-2, -1, 1, 2, 3]))
            scr.scrollok(False)
            scr.setscrreg(0, ROWS - 1)
            scr.noutrefresh()
        elif action == 2:
            scr.move(rng.randint(0, ROWS - 2), rng.randint(0, COLS - 10))
            for _ in range(rng.randint(1, 4)):
                scr.insch(ord(rng.choice("XYZ")), rng.choice(attrs))
            scr.noutrefresh()
        elif action == 3:
            scr.move(rng.randint(0, ROWS - 2), rng.randint(0, COLS - 10))
            for _ in range(rng.randint(1, 4)):
                scr.delch()
            scr.noutrefresh()
        elif action == 4:
            scr.move(rng.randint(0, ROWS - 2), 0)
            scr.insertln() if rng.random() < 0.5 else scr.deleteln()
            scr.noutrefresh()
        elif action == 5:
            put(scr, rng.randint(0, ROWS - 1), rng.randint(0, COLS - 20), text(), rng.choice(attrs))
            scr.noutrefresh()
        elif action == 6:
            y = rng.randint(0, ROWS - 2)
            x = rng.randint(0, COLS - 20)
            scr.hline(y, x, curses.ACS_HLINE, rng.randint(2, 18))
            scr.vline(rng.randint(0, ROWS - 8), rng.randint(0, COLS - 2), curses.ACS_VLINE, rng.randint(2, 6))
            scr.addch(y, x, curses.ACS_LTEE)
            scr.noutrefresh()
        elif action == 7:
            scr.move(rng.randint(0, ROWS - 2), rng.randint(0, COLS - 2))
            scr.clrtoeol() if rng.random() < 0.7 else scr.clrtobot()
            scr.noutrefresh()
        else:
            if windows:
                win = windows.pop(rng.randrange(len(windows)))
                del win
                scr.touchwin()
                scr.noutrefresh()
        curses.doupdate()
    scr.move(ROWS - 1, 0)
    scr.refresh()
    with open(flag, "w") as f:
        f.write("done")
    time.sleep(TIMEOUT)
    curses.endwin()


def wait_for(path, deadline):
    while not os.path.exists(path):
        if time.time() > deadline:
            raise SystemExit("curses program did not finish: " + path)
        time.sleep(0.05)


def run_pty(seed, out, term):
    flag = os.path.join(out, "pty.flag")
    env = dict(os.environ, TERM=term, LINES=str(ROWS), COLUMNS=str(COLS))
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(sys.executable, [sys.executable, __file__, "--program", str(seed), flag], env)
    import fcntl
    import struct
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    data = bytearray()
    deadline = time.time() + TIMEOUT
    try:
        while time.time() < deadline:
            r, _, _ = select.select([fd], [], [], 0.2)
            if r:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                data += chunk
            elif os.path.exists(flag):
                break
        wait_for(flag, deadline)
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
    with open(os.path.join(out, "term.bytes"), "wb") as f:
        f.write(data)


def run_tmux(seed, out):
    flag = os.path.join(out, "tmux.flag")
    sock = "wyse-peer-%d" % os.getpid()
    tmux = ["tmux", "-L", sock, "-f", "/dev/null"]
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.pop("TMUX", None)
    cmd = "%s %s --program %d %s" % (sys.executable, os.path.abspath(__file__), seed, flag)
    try:
        subprocess.run(tmux + ["new-session", "-d", "-x", str(COLS), "-y", str(ROWS), cmd], env=env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
        wait_for(flag, time.time() + TIMEOUT)
        time.sleep(0.3)
        text = subprocess.run(tmux + ["capture-pane", "-p"], env=env, capture_output=True, check=True,
                              timeout=10).stdout
        with open(os.path.join(out, "tmux.txt"), "wb") as f:
            f.write(text)
    finally:
        subprocess.run(tmux + ["kill-server"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)


def main():
    if sys.argv[1] == "--program":
        program(int(sys.argv[2]), sys.argv[3])
        return
    seed = int(sys.argv[sys.argv.index("--seed") + 1])
    out = sys.argv[sys.argv.index("--out") + 1]
    term = sys.argv[sys.argv.index("--term") + 1] if "--term" in sys.argv else "wy60"
    if not shutil.which("tmux"):
        raise SystemExit("tmux is not installed")
    os.makedirs(out, exist_ok=True)
    for name in ("pty.flag", "tmux.flag"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    run_pty(seed, out, term)
    run_tmux(seed, out)


if __name__ == "__main__":
    main()
