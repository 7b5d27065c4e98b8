#!/usr/bin/env python3
"""Runs xferclient_test's peer cases against lrzsz behind a loopback bridge.

  client_peer_driver.py WINE_EMU TEST_EXE

Each case starts one bridge between a TCP port of 127.0.0.1 and the peer's
standard input and output (the bridge of the ZMODEM method's driver), runs one
test of the program, whose session connects to the port over the raw TCP
method and transfers through the document's events, and compares the files.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "transfer", "zmodem_method", "tests"))
from xfer_peer_driver import Bridge, winpath  # noqa: E402


def run_case(emu, exe, test, env):
    started = time.time()
    r = subprocess.run([emu, exe, "--gtest_filter=ClientPeer." + test], env=dict(os.environ, **env), timeout=240,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = r.stdout.decode("latin-1")
    ok = r.returncode == 0 and "[  PASSED  ] 1 test" in out
    if not ok:
        sys.stdout.write(out)
    return ok, time.time() - started


def main():
    emu, exe = sys.argv[1], sys.argv[2]
    rng = random.Random(121)
    work = tempfile.mkdtemp(prefix="xferclient-")
    failures = []
    try:
        # Our ZMODEM send, chosen by the session file, to rz.
        data = rng.randbytes(1 << 20)
        src = os.path.join(work, "send")
        dst = os.path.join(work, "rz")
        os.makedirs(src)
        os.makedirs(dst)
        with open(os.path.join(src, "to rz.bin"), "wb") as f:
            f.write(data)
        bridge = Bridge(cmd=["rz", "-y"], cwd=dst)
        bridge.start()
        ok, took = run_case(emu, exe, "SendsThroughTheSession",
                            {"ORVA_PEER_PORT": str(bridge.port), "ORVA_METHOD": "ZMODEM",
                             "ORVA_SEND": winpath(os.path.join(src, "to rz.bin"))})
        bridge.join(30)
        got = open(os.path.join(dst, "to rz.bin"), "rb").read() if os.path.exists(os.path.join(dst, "to rz.bin")) else None
        ok = ok and got == data
        print("zmodem send to rz: %s (%.1f s)" % ("ok" if ok else "FAILED", took))
        if not ok:
            failures.append("zmodem send")

        # sx -k (XMODEM-1K) to our XMODEM receive, the file named in the dialog.
        data = rng.randbytes(96 * 1024 - 1) + b"x"
        src = os.path.join(work, "sx")
        os.makedirs(src)
        with open(os.path.join(src, "from sx.bin"), "wb") as f:
            f.write(data)
        target = os.path.join(work, "received.bin")
        bridge = Bridge(cmd=["sx", "-k", "from sx.bin"], cwd=src)
        bridge.start()
        ok, took = run_case(emu, exe, "ReceivesThroughTheSession",
                            {"ORVA_PEER_PORT": str(bridge.port), "ORVA_METHOD": "XMODEM",
                             "ORVA_RECEIVE": winpath(target)})
        bridge.join(30)
        got = open(target, "rb").read() if os.path.exists(target) else None
        ok = ok and got == data
        print("sx -k to our xmodem receive: %s (%.1f s)" % ("ok" if ok else "FAILED", took))
        if not ok:
            failures.append("xmodem receive")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FAILED: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
