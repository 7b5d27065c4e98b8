#!/usr/bin/env python3
"""ZMODEM throughput through the whole session path, beside lrzsz.

  xfer_bench.py WINE_EMU BENCH_EXE [MIB]

Three runs over socat loopback TCP bridges, each with the same random file
(64 MiB unless MIB is given): sz to rz; sz to our zmodem (auto-download);
our zmodem to rz. Prints MB/s of each and our ratio to lrzsz, with the CPU
time our process spent, also while the transfer object sat idle.
"""
import filecmp
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def listen(command, cwd):
    """socat serving one connection with command's stdio; waits until it listens."""
    port = free_port()
    p = subprocess.Popen(["socat", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr" % port,
                          "EXEC:%s,nofork" % command], cwd=cwd, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if subprocess.run(["ss", "-ltn", "sport = :%d" % port], stdout=subprocess.PIPE).stdout.count(b"\n") > 1:
            break
        time.sleep(0.02)
    return p, port


def ours(emu, exe, mode, port, arg):
    r = subprocess.run([emu, exe, mode, str(port), arg], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=900)
    out = r.stdout.decode("latin-1")
    for line in out.splitlines():
        if line.startswith("RESULT "):
            f = line.split()
            return int(f[1]), int(f[3]) / 1000.0, float(f[5]), float(f[7])
    sys.stdout.write(out)
    raise SystemExit("the benchmark program failed")


def main():
    emu, exe = sys.argv[1], sys.argv[2]
    mib = int(sys.argv[3]) if len(sys.argv) > 3 else 64
    work = tempfile.mkdtemp(prefix="xferbench_")
    src = os.path.join(work, "src")
    os.makedirs(src)
    path = os.path.join(src, "bench.bin")
    with open(path, "wb") as f:
        f.write(os.urandom(mib << 20))
    size = mib << 20

    def fresh(name):
        d = os.path.join(work, name)
        os.makedirs(d)
        return d

    # lrzsz alone over the same kind of bridge.
    d = fresh("lrzsz")
    server, port = listen("rz -y -q", d)
    # Plain blocking waits: a wait with a time-out polls in steps of up to
    # 50 ms, which would add to lrzsz's time. A timer ends a hung run.
    start = time.time()
    client = subprocess.Popen(["socat", "TCP:127.0.0.1:%d" % port, "EXEC:sz -q bench.bin,nofork"], cwd=src,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watchdog = threading.Timer(900, lambda: (client.kill(), server.kill()))
    watchdog.start()
    client.wait()
    server.wait()
    base = time.time() - start
    watchdog.cancel()
    assert filecmp.cmp(path, os.path.join(d, "bench.bin"), shallow=False), "sz to rz: file differs"

    d = fresh("receive")
    server, port = listen("sz -q bench.bin", src)
    result, recv_s, recv_cpu, idle_cpu = ours(emu, exe, "receive", port, winpath(d))
    server.wait(60)
    assert result == 1 and filecmp.cmp(path, os.path.join(d, "bench.bin"), shallow=False), "receive failed"

    d = fresh("send")
    server, port = listen("rz -y -q", d)
    result, send_s, send_cpu, _ = ours(emu, exe, "send", port, winpath(path))
    server.wait(60)
    assert result == 1 and filecmp.cmp(path, os.path.join(d, "bench.bin"), shallow=False), "send failed"

    mb = size / 1e6
    print("file: %d MiB of random bytes, over loopback TCP" % mib)
    print("sz -> rz (lrzsz)          %7.1f MB/s" % (mb / base))
    print("sz -> zmodem (receive)    %7.1f MB/s  ratio %.2f  CPU %.2f s" % (mb / recv_s, base / recv_s, recv_cpu))
    print("zmodem -> rz (send)       %7.1f MB/s  ratio %.2f  CPU %.2f s" % (mb / send_s, base / send_s, send_cpu))
    print("CPU time of the idle transfer object over 2 s: %.3f s" % idle_cpu)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
