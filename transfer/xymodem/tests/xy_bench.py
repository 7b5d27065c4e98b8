#!/usr/bin/env python3
"""Throughput of xmodem.dll and ymodem.dll through the whole session path,
beside lrzsz over the same bridge, in one run.

  xy_bench.py WINE_EMU TEST_EXE [MiB]

XMODEM-1K: our send to `rx -c`, beside `sx -k` to `rx -c`.
YMODEM-G: `sb -k` to our YMODEM-G receive, beside `sb -k` to `rb`.
Our receive time is taken inside the test program (transfer call only); for
our send it is rx's run time, rx started once our sender listens (it asks
only once at once). lrzsz's is the far program's run time with its partner
attached by socat.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xy_peer_driver import Bridge, winpath  # noqa: E402


def ours(emu, exe, bridge, env, peer_time=False):
    bridge.start()
    e = dict(os.environ, ORVA_PEER_PORT=str(bridge.port), **env)
    r = subprocess.run([emu, exe, "--gtest_filter=XyPeer.Transfer"], env=e, timeout=900,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    bridge.join(60)
    out = r.stdout.decode("latin-1")
    result = [int(l.split()[1]) for l in out.splitlines() if l.startswith("RESULT ")]
    elapsed = [int(l.split()[1]) for l in out.splitlines() if l.startswith("ELAPSED ")]
    if not result or result[0] != 1 or not elapsed:
        sys.stdout.write(out)
        return None
    if peer_time:
        return bridge.ended - bridge.started if bridge.started and bridge.ended else None
    return elapsed[0] / 1000.0


def lrzsz(bridge, cmd, cwd):
    bridge.start()
    start = time.monotonic()
    subprocess.run(["socat", "TCP:127.0.0.1:%d" % bridge.port, "EXEC:%s" % cmd], cwd=cwd, timeout=900,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bridge.join(60)
    return time.monotonic() - start


def main():
    emu, exe = sys.argv[1], sys.argv[2]
    mib = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    work = tempfile.mkdtemp(prefix="xybench_")
    data = random.Random(7).randbytes(mib << 20)
    src = os.path.join(work, "src")
    os.makedirs(src)
    with open(os.path.join(src, "bench.bin"), "wb") as f:
        f.write(data)

    def fresh(name):
        d = os.path.join(work, name)
        os.makedirs(d)
        return d

    def intact(path, padded):
        got = open(path, "rb").read() if os.path.exists(path) else b""
        return got.rstrip(b"\x1a") == data.rstrip(b"\x1a") if padded else got == data

    rows = []
    d = fresh("x-ours")
    t = ours(emu, exe, Bridge(["rx", "-q", "-c", "got.bin"], cwd=d, delay=1.0),
             {"ORVA_MODULE": "xmodem", "ORVA_SEND": winpath(os.path.join(src, "bench.bin"))}, peer_time=True)
    ok = t is not None and intact(os.path.join(d, "got.bin"), True)
    d = fresh("x-lrzsz")
    base = lrzsz(Bridge(["rx", "-q", "-c", "got.bin"], cwd=d), "sx -q -k bench.bin", src)
    ok_base = intact(os.path.join(d, "got.bin"), True)
    rows.append(("XMODEM-1K send to rx -c", t if ok else None, "sx -k", base if ok_base else None))

    d = fresh("y-ours")
    t = ours(emu, exe, Bridge(["sb", "-q", "-k", "bench.bin"], cwd=src),
             {"ORVA_MODULE": "ymodem", "ORVA_SETUP": "streaming=yes", "ORVA_RECEIVE": winpath(d) + "\\"})
    ok = t is not None and intact(os.path.join(d, "bench.bin"), False)
    d = fresh("y-lrzsz")
    base = lrzsz(Bridge(["sb", "-q", "-k", "bench.bin"], cwd=src), "rb -q", d)
    ok_base = intact(os.path.join(d, "bench.bin"), False)
    rows.append(("YMODEM-G receive from sb -k", t if ok else None, "rb", base if ok_base else None))

    mb = len(data) / 1e6
    print("%d MiB through the session path (ours) and over the same bridge (lrzsz)" % mib)
    for label, t, peer, base in rows:
        rate = "%.2f MB/s" % (mb / t) if t else "failed"
        brate = "%.2f MB/s" % (mb / base) if base else "failed"
        ratio = "%.2f" % (base / t) if t and base else "-"
        print("%-30s %12s   lrzsz %-6s %12s   ratio %s" % (label, rate, peer, brate, ratio))
    shutil.rmtree(work, ignore_errors=True)
    return 0 if all(r[1] and r[3] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
