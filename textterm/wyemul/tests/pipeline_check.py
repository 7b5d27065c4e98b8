#!/usr/bin/env python3
"""A Wyse session through the whole pipeline: a program in a pty behind the demo
host (telnet on 127.0.0.1, TERM=wy60), orvahost.exe --headless with the telnet
method, the wyemul personality, and the screen text it writes.

    pipeline_check.py SOURCE_DIR BUILD_DIR

1. A login shell: a command typed with --keys shows its output on the screen.
2. The curses program of the engine tests: its last screen equals tmux's.
3. less and vi on a text file: the screen equals tmux's.
4. top (a frame that stays for a long delay): its fixed lines and column
   layout equal tmux's; a whiptail menu: the screen equals tmux's.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SRC, BUILD = sys.argv[1], sys.argv[2]
BIN = os.path.join(BUILD, "bin")
EMU = os.path.join(BUILD, "wine-emu.sh")
DEMO_HOST = os.path.join(SRC, "tools", "lib", "demo-host.py")
CURSES_PEER = os.path.join(SRC, "textterm", "tests", "curses_peer.py")
SEEDS = (3, 11)
failures = []


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    failures.append(text)


def start_host(work, args):
    port_file = os.path.join(work, "port")
    if os.path.exists(port_file):
        os.remove(port_file)
    host = subprocess.Popen([sys.executable, DEMO_HOST, "--once", "--port-file", port_file] + args,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(work, "host.log"), "ab"), start_new_session=True)
    deadline = time.time() + 10
    while not os.path.exists(port_file):
        if time.time() > deadline or host.poll() is not None:
            host.kill()
            raise SystemExit("the demo host did not start")
        time.sleep(0.05)
    return host, int(open(port_file).read())


def headless(port, args, timeout_ms=40000):
    cmd = [EMU, os.path.join(BIN, "orvahost.exe"), "--headless", "--personality", "wyemul", "--connect",
           "telnet://127.0.0.1:%d" % port, "--timeout-ms", str(timeout_ms)] + args
    run = subprocess.run(cmd, cwd=BIN, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout_ms / 1000 + 60)
    return run.returncode, run.stderr.decode("latin-1").strip()


def stop(host):
    try:
        host.wait(timeout=10)
    except subprocess.TimeoutExpired:
        host.kill()
        host.wait()


def shell_run(work):
    host, port = start_host(work, [])
    screen = os.path.join(work, "shell.txt")
    rc, err = headless(port, ["--keys", "echo hello-$((6*7))<CR>", "--wait-for", "hello-42", "--screen-text", screen])
    stop(host)
    if rc != 0:
        fail("shell run: orvahost exit %d: %s" % (rc, err))
        return
    rows = open(screen, encoding="latin-1").read().split("\n")
    typed = [i for i, r in enumerate(rows) if "echo hello-$((6*7))" in r]
    output = [i for i, r in enumerate(rows) if r.startswith("hello-42")]
    if not typed or not output or output[0] != typed[0] + 1:
        fail("shell run: the command and its output are not on the screen:\n" + "\n".join(rows))
    else:
        print("shell run: command on row %d, output on row %d" % (typed[0], output[0]))


def curses_run(work, seed):
    out = os.path.join(work, "peer-%d" % seed)
    subprocess.run([sys.executable, CURSES_PEER, "--seed", str(seed), "--out", out], check=True, timeout=120,
                   stdin=subprocess.DEVNULL)
    want = open(os.path.join(out, "tmux.txt"), encoding="utf-8").read().split("\n")[:24]
    flag = os.path.join(work, "flag-%d" % seed)
    got = pipeline_screen(work, "curses seed %d" % seed, ["--done-flag", flag], [
        sys.executable, CURSES_PEER, "--program", str(seed), flag])
    if got is not None:
        compare("curses seed %d" % seed, want, got)


def pipeline_screen(work, what, done, command):
    """The 24 rows orvahost shows once the demo host has written its label."""
    host, port = start_host(work, done + ["--done-label", "PIPELINE-DONE", "--"] + command)
    screen = os.path.join(work, "screen.txt")
    rc, err = headless(port, ["--wait-for", "PIPELINE-DONE", "--screen-text", screen])
    stop(host)
    if rc != 0:
        fail("%s: orvahost exit %d: %s" % (what, rc, err))
        return None
    return open(screen, encoding="latin-1").read().split("\n")[:24]


def tmux_screen(command, until):
    """The 24 rows tmux shows once until is on its screen and the screen is still."""
    sock = "wyemul-pipeline-%d" % os.getpid()
    tmux = ["tmux", "-L", sock, "-f", "/dev/null"]
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.pop("TMUX", None)
    try:
        subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "24"] + command, env=env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
        deadline, last = time.time() + 20, None
        while time.time() < deadline:
            text = subprocess.run(tmux + ["capture-pane", "-p"], env=env, capture_output=True,
                                  timeout=10).stdout.decode("utf-8", "replace")
            if until in text and text == last:
                return text.split("\n")[:24]
            last = text
            time.sleep(0.2)
        raise SystemExit("tmux never showed " + until)
    finally:
        subprocess.run(tmux + ["kill-server"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)


def compare(what, want, got):
    # tmux shows line drawing as Unicode, the screen text as the terminal's
    # line-drawing codes: where tmux has a line glyph any character passes, the
    # rest must be equal (trailing blanks aside).
    def same(mine, theirs):
        mine, theirs = mine.rstrip(), theirs.rstrip()
        width = max(len(mine), len(theirs))
        mine, theirs = mine.ljust(width), theirs.ljust(width)
        return all(t == m or ord(t) >= 128 for m, t in zip(mine, theirs))
    ascii_want = [r.rstrip() for r in want]
    ascii_got = [r.rstrip() for r in got]
    ascii_want += [""] * (24 - len(ascii_want))
    ascii_got += [""] * (24 - len(ascii_got))
    diff = [i for i in range(24) if not same(ascii_got[i], ascii_want[i])]
    if diff:
        fail("%s: rows %s differ:\n%s" % (what, diff, "\n".join(
            "  tmux %2d |%s|\n  ours %2d |%s|" % (i, ascii_want[i], i, ascii_got[i]) for i in diff[:6])))
    else:
        print("%s: 24 rows equal to tmux" % what)


def viewer_runs(work):
    text = os.path.join(work, "viewed.txt")
    with open(text, "w") as f:
        for i in range(1, 41):
            f.write("line %02d of the text viewed through the whole pipeline\n" % i)
    for what, command, until in (("less", ["less", text], "line 23 "),
                                 ("vi", ["vim", "-u", "NONE", "-N", "-n", "-i", "NONE", text], "40L")):
        want = tmux_screen(command, until)
        got = pipeline_screen(work, what, ["--done-output", until], command)
        if got is not None:
            compare(what, want, got)


def top_shape(rows):
    """What of top's frame stays put between two runs: the labels of the
    summary lines, the column header and the layout of the process rows."""
    shape = ["top - ... load average:" if rows[0].startswith("top - ") and "load average:" in rows[0] else rows[0]]
    shape += [" ".join(re.sub(r"[0-9][0-9.]*", "#", r).split()) for r in rows[1:5]]
    header = next((i for i, r in enumerate(rows) if r.lstrip().startswith("PID USER")), None)
    if header is None:
        return shape + ["no column header"]
    shape.append(rows[header].rstrip())
    pid_end = rows[header].index("PID") + 3
    process = re.compile(r"^ *[0-9]+ +\S+ +(-?[0-9]+|rt) +-?[0-9]+ +\S+ +\S+ +\S+ +[RSDZTtI] +[0-9.]+ +[0-9.]+ +[0-9:.]+ \S")
    listed = [r for r in rows[header + 1:] if r.strip()]
    bad = [r for r in listed if not process.match(r) or not r[:pid_end].strip().isdigit() or r[pid_end] != " "]
    shape.append("process rows: %s" % ("some" if listed else "none"))
    shape += ["bad process row |%s|" % r for r in bad]
    return shape


def top_run(work):
    command = ["top", "-d", "1000"]
    want = top_shape(tmux_screen(command, "PID USER"))
    got = pipeline_screen(work, "top", ["--done-output", "PID USER"], ["env", "LC_ALL=C"] + command)
    if got is None:
        return
    got = top_shape(got)
    if got != want:
        fail("top: the frame differs:\n  tmux %s\n  ours %s" % (want, got))
    else:
        print("top: summary labels, column header and process rows as under tmux")


def menu_run(work):
    if not shutil.which("whiptail"):
        print("menu: skipped, whiptail is not installed (tools/lib/install.sh installs it)")
        return
    command = ["whiptail", "--title", "Pipeline menu", "--menu", "Pick a fruit", "16", "50", "6",
               "a", "Apples", "b", "Bananas", "c", "Cherries", "d", "Dates"]
    want = tmux_screen(command, "<Cancel>")
    got = pipeline_screen(work, "menu", ["--done-output", "Cancel"], ["env", "LC_ALL=C"] + command)
    if got is not None:
        compare("menu", want, got)


def main():
    subprocess.run([EMU, "regsvr32", "/s", "orvasvc.dll"], cwd=BIN, stdin=subprocess.DEVNULL, check=False,
                   timeout=120)
    with tempfile.TemporaryDirectory(prefix="wyemul-pipeline-") as work:
        shell_run(work)
        for seed in SEEDS:
            curses_run(work, seed)
        viewer_runs(work)
        top_run(work)
        menu_run(work)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
