#!/usr/bin/env python3
"""vi and less on a local host over telnet: each program runs with TERM=vt420 in
a pty behind the demo host (tools/lib/demo-host.py), a VT420 session of
vtemul.dll connects to it (vtemul_test's script-driven test), and the same
program runs inside tmux with the same keys; the screens must show the same
text at every step.

    host_screens.py WINE_EMU BIN_DIR DEMO_HOST
"""
import os
import subprocess
import sys
import tempfile
import time

ROWS = 24


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def fixture(tmp):
    path = os.path.join(tmp, "sample.txt")
    with open(path, "w") as f:
        for i in range(1, 121):
            f.write("line %03d: the quick brown fox jumps over the lazy dog %s\n" % (i, "*" * (i % 17)))
    return path


# Each program: its command, then steps of (text to wait for, keys typed after
# the screen is taken; None ends).
def programs(sample):
    return [
        ("vi", ["vi", "-i", "NONE", "-u", "NONE", "-N", sample],
         [("line 001", "G"), ("line 120", "50%"), ("line 060", ":q!\r")]),
        ("less", ["less", sample],
         [("line 001", " "), ("line 024", "G"), ("line 120", "q")]),
    ]


def tmux_steps(command, steps, sock):
    base = ["tmux", "-L", sock, "-f", "/dev/null"]
    quoted = " ".join("'%s'" % a for a in command)
    subprocess.run(base + ["new-session", "-d", "-x", "80", "-y", str(ROWS), "env TERM=vt420 " + quoted],
                   check=True)
    screens = []
    try:
        for wait, keys in steps:
            deadline = time.time() + 30
            last, since = None, time.time()
            while True:
                text = subprocess.run(base + ["capture-pane", "-p"], capture_output=True, text=True,
                                      check=True).stdout
                if text != last:
                    last, since = text, time.time()
                if wait in text and time.time() - since > 0.5:
                    break
                if time.time() > deadline:
                    raise RuntimeError("tmux never showed %r" % wait)
                time.sleep(0.1)
            screens.append(([l.rstrip() for l in last.split("\n")] + [""] * ROWS)[:ROWS])
            if keys:
                subprocess.run(base + ["send-keys", "-l", keys], check=True)
    finally:
        subprocess.run(base + ["kill-server"], stderr=subprocess.DEVNULL)
    return screens


def session_steps(wine, bindir, host, command, steps, tmp, name):
    portfile = os.path.join(tmp, name + ".port")
    server = subprocess.Popen([sys.executable, host, "--port-file", portfile, "--once", "--term", "vt420", "--"]
                              + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = time.time() + 20
        while not os.path.exists(portfile):
            if time.time() > deadline or server.poll() is not None:
                raise RuntimeError("the demo host did not start")
            time.sleep(0.05)
        with open(portfile) as f:
            port = f.read().strip()
        script = os.path.join(tmp, name + ".script")
        outs = []
        with open(script, "w") as f:
            for i, (wait, keys) in enumerate(steps):
                out = os.path.join(tmp, "%s-%d.txt" % (name, i))
                outs.append(out)
                f.write("wait %s\nscreen %s\n" % (wait, wine_path(out)))
                if keys:
                    f.write("type %s\n" % keys.replace("\\", "\\\\").replace("\r", "\\r"))
        env = dict(os.environ, VTEMUL_HOST_SCRIPT=wine_path(script), VTEMUL_HOST_PORT=port)
        run = subprocess.run([wine, os.path.join(bindir, "vtemul_test.exe"), "--gtest_filter=VtTelnet.*"],
                             cwd=bindir, env=env, capture_output=True, text=True, timeout=240)
        if run.returncode != 0:
            raise RuntimeError("the session test failed:\n" + run.stdout[-3000:] + run.stderr[-2000:])
        screens = []
        for out in outs:
            with open(out, encoding="cp1252") as f:
                screens.append(([l.rstrip() for l in f.read().split("\n")] + [""] * ROWS)[:ROWS])
        return screens
    finally:
        server.terminate()
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()


def main():
    wine, bindir, host = sys.argv[1:4]
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        sample = fixture(tmp)
        for name, command, steps in programs(sample):
            ours = session_steps(wine, bindir, host, command, steps, tmp, name)
            ref = tmux_steps(command, steps, "vtemul-%d-%s" % (os.getpid(), name))
            for step, (a, b) in enumerate(zip(ours, ref)):
                if a == b:
                    print("%s step %d: same screen" % (name, step))
                    continue
                failed += 1
                print("%s step %d: screens differ" % (name, step))
                for row, (x, y) in enumerate(zip(a, b)):
                    if x != y:
                        print("  row %2d session |%s|\n             tmux |%s|" % (row, x, y))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
