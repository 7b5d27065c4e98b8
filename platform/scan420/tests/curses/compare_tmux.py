"""Runs the seeded curses program with TERM=vt420 twice: in a pty whose other
end is the VT420 core (vt420_pty) and inside tmux (a private server), and
compares the final screen text of both.

    compare_tmux.py VT420_PTY [SEED...]
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAINT = os.path.join(HERE, "paint.py")


# capture-pane prints line-drawing cells as their DEC graphics letters.
ACS = str.maketrans("─│┌┐└┘├┤┬┴┼◆▒°±·", "qxlkmjtuwvn`afg~")


def core_screen(pty, seed, tmp):
    script = os.path.join(tmp, "s%d.script" % seed)
    out = os.path.join(tmp, "core%d.txt" % seed)
    with open(script, "w") as f:
        f.write("wait DONE-%d\nsettle 300\ndump %s\n" % (seed, out))
    env = dict(os.environ, TERM="vt420")
    subprocess.run([pty, "--script", script, "--", sys.executable, PAINT, str(seed)],
                   env=env, check=True, timeout=120)
    with open(out, encoding="utf-8") as f:
        return [l.rstrip().translate(ACS) for l in f.read().split("\n")[:24]]


def tmux_screen(seed, sock):
    base = ["tmux", "-L", sock, "-f", "/dev/null"]
    subprocess.run(base + ["new-session", "-d", "-x", "80", "-y", "24",
                           "env TERM=vt420 %s %s %d" % (sys.executable, PAINT, seed)], check=True)
    try:
        deadline = time.time() + 60
        while True:
            text = subprocess.run(base + ["capture-pane", "-p"], capture_output=True,
                                  text=True, check=True).stdout
            if ("DONE-%d" % seed) in text:
                time.sleep(0.3)
                text = subprocess.run(base + ["capture-pane", "-p"], capture_output=True,
                                      text=True, check=True).stdout
                break
            if time.time() > deadline:
                raise RuntimeError("tmux: the program did not finish")
            time.sleep(0.1)
    finally:
        subprocess.run(base + ["kill-server"], stderr=subprocess.DEVNULL)
    rows = [l.rstrip() for l in text.split("\n")]
    return (rows + [""] * 24)[:24]


def main():
    pty = sys.argv[1]
    seeds = [int(s) for s in sys.argv[2:]] or [1, 2, 3, 4, 5, 6]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for seed in seeds:
            sock = "vt420-%d-%d" % (os.getpid(), seed)
            core = core_screen(pty, seed, tmp)
            ref = tmux_screen(seed, sock)
            if core == ref:
                passed += 1
            else:
                failed += 1
                print("seed %d: screens differ" % seed)
                for i, (a, b) in enumerate(zip(core, ref)):
                    if a != b:
                        print("  row %2d core |%s|\n         tmux |%s|" % (i, a, b))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
