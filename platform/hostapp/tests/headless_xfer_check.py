#!/usr/bin/env python3
"""File transfers of orvahost --headless against lrzsz.

  headless_xfer_check.py BUILD [TEXT]   (TEXT: only the cases whose label holds it)

Each case starts a bridge between a TCP port on 127.0.0.1 and a peer program's
standard input and output (rz, rx, rb, sz, sb) or a scripted peer, runs
orvahost.exe --headless in a Wyse session connected to that port with
--send/--receive and --protocol, and checks the exit status, the reason on
standard error and the files on both sides byte for byte. File arguments are
given as Linux paths, as a user types them.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "transfer", "zmodem_method", "tests"))
from xfer_peer_driver import Bridge, winpath  # noqa: E402  the bridge of the transfer method tests

EXIT_USAGE, EXIT_TIMEOUT, EXIT_STEP = 2, 7, 8
MODULES = ["orvasvc.dll", "orvacomp.dll", "wyemul.dll", "zmodem.dll", "xmodem.dll", "ymodem.dll"]


def payload(size, seed):
    """Bytes of every value, runs of ZMODEM's and XMODEM's control codes among them."""
    out = bytearray()
    x = seed * 2654435761 & 0xFFFFFFFF
    while len(out) < size:
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        b = x >> 24
        out.append(b)
        if b % 61 == 0:
            out += bytes([0x18, 0x11, 0x13, 0x7F, 0xFF, 0x0D, 0x8D, 0x10])
    return bytes(out[:size])


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def canceller(conn):
    """A receiver that answers the sender's request, takes part of the file and cancels."""
    zrinit = b"**\x18B0100000023be50\r\x8a\x11"   # ZRINIT: full duplex, overlapped I/O, 32-bit CRC
    conn.settimeout(30)
    seen = b""
    try:
        while b"\x18B00" not in seen:   # the sender's ZRQINIT
            data = conn.recv(4096)
            if not data:
                return
            seen = seen[-16:] + data
        conn.sendall(zrinit)
        seen = b""
        while b"\x18C\x04" not in seen and b"\x18A\x04" not in seen:   # ZFILE
            data = conn.recv(4096)
            if not data:
                return
            seen = seen[-16:] + data
        conn.sendall(b"**\x18B0900000000a87c\r\x8a\x11")   # ZRPOS 0: send from the start
        got = 0
        while got < 16384:
            data = conn.recv(4096)
            if not data:
                return
            got += len(data)
        conn.sendall(b"\x18" * 10 + b"\x08" * 10)
        while conn.recv(4096):
            pass
    except OSError:
        pass


def silent(conn):
    """A peer that takes everything and never answers."""
    conn.settimeout(60)
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


class Run:
    def __init__(self, build, work):
        self.emu = os.path.join(build, "wine-emu.sh")
        self.bin = os.path.join(build, "bin")
        self.work = work

    def host(self, port, args, timeout_ms=60000):
        cmd = [self.emu, os.path.join(self.bin, "orvahost.exe"), "--headless", "--personality", "wyemul",
               "--timeout-ms", str(timeout_ms)]
        if port:
            cmd += ["--connect", "tcp://127.0.0.1:%d" % port]
        r = subprocess.run(cmd + args, cwd=self.work, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=timeout_ms / 1000 + 120)
        return r.returncode, r.stderr.decode("latin-1").strip()


def case_dir(work, label):
    d = os.path.join(work, label.replace(" ", "_"))
    os.makedirs(os.path.join(d, "peer"))
    os.makedirs(os.path.join(d, "here"))
    return d


def send_case(run, label, protocol, peer_cmd, sizes, delay=0, peer_names=None, spread=False):
    """spread: each file in a directory of its own."""
    d = case_dir(run.work, label)
    files = []
    for i, size in enumerate(sizes):
        folder = os.path.join(d, "here", "dir%d" % i if spread else "")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "out%d.bin" % i)
        write(path, payload(size, i + 1))
        files.append(path)
    bridge = Bridge(cmd=peer_cmd, cwd=os.path.join(d, "peer"), delay=delay)
    bridge.start()
    args = ["--protocol", protocol]
    for f in files:
        args += ["--send", f]
    code, err = run.host(bridge.port, args)
    bridge.join(90)
    problems = []
    if code != 0 or err:
        problems.append("exit %d: %s" % (code, err))
    for i, f in enumerate(files):
        name = peer_names[i] if peer_names else os.path.basename(f)
        got = read(os.path.join(d, "peer", name))
        if got != read(f):
            problems.append("%s: %s bytes at the peer, not %d" % (name, None if got is None else len(got),
                                                                  sizes[i]))
    return problems


def receive_case(run, label, protocol, peer_args, sizes, extra=(), target=None):
    d = case_dir(run.work, label)
    names = []
    for i, size in enumerate(sizes):
        name = "in%d.bin" % i
        write(os.path.join(d, "peer", name), payload(size, i + 7))
        names.append(name)
    bridge = Bridge(cmd=peer_args + names, cwd=os.path.join(d, "peer"))
    bridge.start()
    # A relative Linux path, from the caller's directory.
    here = os.path.relpath(os.path.join(d, "here"), run.work)
    code, err = run.host(bridge.port, list(extra) + ["--protocol", protocol, "--receive",
                                                     os.path.join(here, target) if target else here])
    bridge.join(90)
    problems = []
    if code != 0 or err:
        problems.append("exit %d: %s" % (code, err))
    for name in names:
        got = read(os.path.join(d, "here", target or name))
        want = read(os.path.join(d, "peer", name))
        if got != want:
            problems.append("%s: %s bytes received, not %d" % (name, None if got is None else len(got), len(want)))
    return problems


def kept_case(run, label, protocol, peer_cmd, extra=(), question="a.bin already exists."):
    """A received file that exists here stays: nobody can be asked in a headless run."""
    d = case_dir(run.work, label)
    write(os.path.join(d, "peer", "a.bin"), payload(20000, 5))
    old = b"the file that was here first"
    write(os.path.join(d, "here", "a.bin"), old)
    bridge = Bridge(cmd=peer_cmd + ["a.bin"], cwd=os.path.join(d, "peer"))
    bridge.start()
    started = time.monotonic()
    code, err = run.host(bridge.port, list(extra) + ["--protocol", protocol, "--receive", os.path.join(d, "here")],
                         30000)
    took = time.monotonic() - started
    bridge.join(60)
    problems = []
    want = "--receive (%s): the transfer failed (the question \"%s" % (protocol, question)
    if code != EXIT_STEP or want not in err or "\n" in err:
        problems.append("exit %d, reason %r; wanted exit %d with %r" % (code, err, EXIT_STEP, want))
    if read(os.path.join(d, "here", "a.bin")) != old:
        problems.append("the existing file was changed")
    if took > 20:
        problems.append("took %.0f s" % took)
    return problems


def failing_case(run, label, protocol, script, want_code, want_text, timeout_ms=60000):
    d = case_dir(run.work, label)
    path = os.path.join(d, "here", "big.bin")
    write(path, payload(512 * 1024, 3))
    bridge = Bridge(script=script)
    bridge.start()
    started = time.monotonic()
    code, err = run.host(bridge.port, ["--protocol", protocol, "--send", path], timeout_ms)
    took = time.monotonic() - started
    bridge.join(30)
    problems = []
    if code != want_code or want_text not in err or "\n" in err:
        problems.append("exit %d, reason %r; wanted exit %d with %r" % (code, err, want_code, want_text))
    if took > timeout_ms / 1000 + 30:
        problems.append("took %.0f s" % took)
    return problems


def usage_cases(run):
    """Bad transfer arguments end before any connection, with exit 2 and the reason."""
    d = case_dir(run.work, "usage")
    here = os.path.join(d, "here")
    one = os.path.join(here, "one.bin")
    write(one, b"x" * 100)
    table = [
        (["--protocol", "XMODEM", "--receive", here], "carries no file name; give --receive DIR/FILE"),
        (["--protocol", "XMODEM-CRC", "--receive", one], "the file exists"),
        (["--protocol", "ZMODEM", "--receive", os.path.join(here, "missing")], "no such directory"),
        (["--protocol", "YMODEM", "--send", os.path.join(here, "missing.bin")], "no such file"),
        (["--protocol", "XMODEM", "--send", one, "--send", one], "sends one file; give one --send"),
    ]
    problems = []
    for args, text in table:
        code, err = run.host(0, ["--connect", "tcp://127.0.0.1:9"] + args, 20000)
        if code != EXIT_USAGE or text not in err:
            problems.append("%s: exit %d, %r" % (" ".join(args[-2:]), code, err))
    return problems


def main():
    build = sys.argv[1]
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    for tool in ("rz", "sz", "rx", "rb", "sb"):
        if not shutil.which(tool):
            print("SKIP: %s (lrzsz) is not installed" % tool)
            return 0
    run_probe = Run(build, tempfile.gettempdir())
    for dll in MODULES:
        r = subprocess.run([run_probe.emu, "regsvr32", "/s", winpath(os.path.join(run_probe.bin, dll))],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if r.returncode != 0:
            print("cannot register %s" % dll)
            return 1
    work = tempfile.mkdtemp(prefix="orva_hxfer_")
    run = Run(build, work)
    cases = [
        ("zmodem send two to rz", lambda: send_case(run, "zmodem send", "ZMODEM", ["rz", "-b", "-y"],
                                                     [300 * 1024, 1500])),
        ("zmodem send from two directories to rz", lambda: send_case(run, "zmodem two dirs", "ZMODEM",
                                                                    ["rz", "-b", "-y"], [40 * 1024, 700],
                                                                    spread=True)),
        ("xmodem-1k send to rx", lambda: send_case(run, "xmodem-1k send", "XMODEM-1K", ["rx", "-b", "-c", "got.bin"],
                                                   [64 * 1024], delay=1, peer_names=["got.bin"])),
        ("ymodem send to rb", lambda: send_case(run, "ymodem send", "YMODEM", ["rb", "-b", "-y"], [100 * 1024 + 17],
                                                delay=1)),
        ("zmodem automatic download from sz", lambda: receive_case(run, "zmodem auto", "ZMODEM", ["sz", "-b"],
                                                                   [200 * 1024, 33], extra=["--wait-ms", "3000"])),
        ("zmodem receive from sz", lambda: receive_case(run, "zmodem receive", "ZMODEM", ["sz", "-b"], [70 * 1024])),
        ("zmodem receive keeps an existing file",
         lambda: kept_case(run, "zmodem kept", "ZMODEM", ["sz", "-b"], ["--set", "Xfer-ZMODEM/OverWriteExistingFile=0"],
                           "File already exists.  Overwrite it?")),
        ("ymodem receive from sb", lambda: receive_case(run, "ymodem receive", "YMODEM", ["sb", "-b"],
                                                        [90 * 1024 + 5, 10])),
        ("ymodem receive keeps an existing file", lambda: kept_case(run, "ymodem kept", "YMODEM", ["sb", "-b"])),
        ("peer cancels", lambda: failing_case(run, "cancel", "ZMODEM", canceller, EXIT_STEP,
                                              "--send (ZMODEM): the transfer was cancelled")),
        ("time-out aborts", lambda: failing_case(run, "timeout", "XMODEM-1K", silent, EXIT_TIMEOUT,
                                                 "did not end within --timeout-ms 8000; it was aborted", 8000)),
        ("usage errors", lambda: usage_cases(run)),
    ]
    cases = [c for c in cases if only in c[0]]
    failed = 0
    with ThreadPoolExecutor(max_workers=4) as pool:
        futures = [(label, time.monotonic(), pool.submit(fn)) for label, fn in cases]
        for label, started, future in futures:
            try:
                problems = future.result(timeout=400)
            except Exception as e:  # noqa: BLE001  a case that broke is a failure with its reason
                problems = ["%s: %s" % (type(e).__name__, e)]
            print("%-40s %s" % (label, "ok" if not problems else "FAILED"))
            for p in problems:
                print("    " + p)
            failed += bool(problems)
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("files kept in " + work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
