#!/usr/bin/env python3
"""Runs zmodem_method_test against lrzsz behind a bridge on a loopback port.

  xfer_peer_driver.py WINE_EMU TEST_EXE

Each case starts one bridge (this script) between a TCP port on 127.0.0.1 and
the peer's standard input and output, optionally damaging bytes on the way,
then runs one test of the program with the port and the files in its
environment, and checks the files on this side too. Paths handed to the
Windows program use Wine's Z: drive.
"""
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

CAN, BS = 0x18, 0x08


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


class Bridge(threading.Thread):
    """One connection: the peer program's stdio on one side, the socket on the other.

    fault: (rate, rng) damages each byte with probability rate by dropping,
    flipping one bit or doubling it, in both directions.
    script: a function(conn) that plays the peer itself instead of a program.
    delay: seconds between the connection and the program's start, for peers
    that open with a request the session must not miss (rx and rb ask once,
    then only after a long time-out). started and ended: the program's run.
    pace: seconds of pause after each read from the program, to keep a
    transfer running long enough for what a case does in its middle.
    """

    def __init__(self, cmd=None, cwd=None, fault=None, script=None, delay=0, pace=0):
        super().__init__(daemon=True)
        self.server = socket.create_server(("127.0.0.1", 0))
        self.server.settimeout(120)
        self.port = self.server.getsockname()[1]
        self.cmd, self.cwd, self.fault, self.script, self.delay = cmd, cwd, fault, script, delay
        self.pace = pace
        self.returncode = None
        self.started = self.ended = None

    def damage(self, data):
        if not self.fault:
            return data
        rate, rng = self.fault
        out = bytearray()
        for b in data:
            if rng.random() < rate:
                kind = rng.randrange(3)
                if kind == 0:
                    continue
                if kind == 1:
                    b ^= 1 << rng.randrange(8)
                else:
                    out.append(b)
            out.append(b)
        return bytes(out)

    def run(self):
        try:
            conn, _ = self.server.accept()
        except OSError:
            return
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.script:
            try:
                self.script(conn)
            finally:
                conn.close()
            return
        time.sleep(self.delay)
        self.started = time.monotonic()
        peer = subprocess.Popen(self.cmd, cwd=self.cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)

        def to_peer():
            try:
                while True:
                    data = conn.recv(65536)
                    if not data:
                        break
                    peer.stdin.write(self.damage(data))
                    peer.stdin.flush()
            except OSError:
                pass
            try:
                peer.stdin.close()
            except OSError:
                pass

        t = threading.Thread(target=to_peer, daemon=True)
        t.start()
        try:
            while True:
                data = os.read(peer.stdout.fileno(), 65536)
                if not data:
                    break
                conn.sendall(self.damage(data))
                if self.pace:
                    time.sleep(self.pace)
        except OSError:
            broken = True
        else:
            broken = False
        try:
            # A session that went away leaves the program writing into a full pipe.
            self.returncode = peer.wait(timeout=5 if broken else 60)
        except subprocess.TimeoutExpired:
            peer.kill()
            self.returncode = peer.wait()
        self.ended = time.monotonic()
        try:
            conn.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        t.join(10)
        conn.close()


def run_test(emu, exe, name, env):
    e = dict(os.environ, **env)
    started = time.time()
    r = subprocess.run([emu, exe, "--gtest_filter=XferPeer." + name], env=e, timeout=400,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = r.stdout.decode("latin-1")
    if r.returncode != 0 or "[  PASSED  ] 1 test" not in out:
        sys.stdout.write(out)
        return None
    print("        %.1f s" % (time.time() - started))
    for line in out.splitlines():
        if line.startswith("RESULT "):
            return int(line.split()[1])
    return None


def datasets(rng):
    special = bytes(range(256)) + bytes([0x18] * 40 + [0x11] * 40 + [0x13] * 40 + [0x91, 0x93, 0x98] * 20) \
        + b"\r@\r" * 50 + b"\r\x8d@\r" * 20
    return {
        "empty": {"empty.bin": b""},
        "one": {"one.bin": b"x"},
        "1023": {"a1023.bin": rng.randbytes(1023)},
        "1024": {"a1024.bin": rng.randbytes(1024)},
        "1025": {"a1025.bin": rng.randbytes(1025)},
        "random": {"random.bin": rng.randbytes(1 << 20)},
        "special": {"special.bin": special * 8},
        "batch": {"first.txt": b"one\n" * 1000, "second.bin": rng.randbytes(70000), "third.txt": b"3"},
    }


def write_files(directory, files):
    os.makedirs(directory, exist_ok=True)
    for name, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(directory, name)), exist_ok=True)
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def same(directory, files):
    for name, data in files.items():
        p = os.path.join(directory, name)
        if not os.path.exists(p) or open(p, "rb").read() != data:
            return False
    return True


def main():
    emu, exe = sys.argv[1], sys.argv[2]
    rng = random.Random(20261221)
    work = tempfile.mkdtemp(prefix="xferpeer_")
    failures = []
    passed = 0

    only = os.environ.get("XFER_PEER_ONLY", "")   # developers: run the cases whose label holds this

    def wanted(label):
        return only in label

    def check(label, ok):
        nonlocal passed
        print(("ok      " if ok else "FAILED  ") + label, flush=True)
        if ok:
            passed += 1
        else:
            failures.append(label)

    def receive(label, files, sz_args, expect=1, fault=None, prepare=None, test="ReceivesWhatTheHostSends",
                env_extra=None, expected_files=None):
        if not wanted(label):
            return
        src = os.path.join(work, label, "src")
        dst = os.path.join(work, label, "dst")
        write_files(src, files)
        os.makedirs(dst, exist_ok=True)
        if prepare:
            prepare(dst)
        bridge = Bridge(["sz", "-q"] + sz_args + list(files), cwd=src, fault=fault)
        bridge.start()
        env = {"ORVA_PEER_PORT": str(bridge.port), "ORVA_DOWNLOAD_DIR": winpath(dst),
               "ORVA_SOURCE_DIR": winpath(src), "ORVA_EXPECT": "|".join(files),
               "ORVA_EXPECT_RESULT": "any" if expect is None else str(expect)}
        env.update(env_extra or {})
        result = run_test(emu, exe, test, env)
        bridge.join(60)
        want = expected_files if expected_files is not None else files
        if expect is None:   # damaged line: intact files, or a reported failure
            check(label + " (result %s)" % result, result in (1, 3, 4) and (result != 1 or same(dst, want)))
        else:
            check(label, result == expect and (expect != 1 or same(dst, want)))

    def send(label, files, rz_args, expect=1, fault=None, prepare=None, expected_files=None, listed=None,
             test="SendsFilesWithAutomation"):
        if not wanted(label):
            return
        src = os.path.join(work, label, "src")
        dst = os.path.join(work, label, "dst")
        write_files(src, files)
        os.makedirs(dst, exist_ok=True)
        if prepare:
            prepare(dst)
        bridge = Bridge(["rz", "-q"] + rz_args, cwd=dst, fault=fault)
        bridge.start()
        env = {"ORVA_PEER_PORT": str(bridge.port),
               "ORVA_SEND": listed(src) if listed else "|".join(winpath(os.path.join(src, n)) for n in files),
               "ORVA_EXPECT_RESULT": "any" if expect is None else str(expect)}
        result = run_test(emu, exe, test, env)
        bridge.join(60)
        want = expected_files if expected_files is not None else files
        if expect is None:
            check(label + " (result %s)" % result, result in (1, 3, 4) and (result != 1 or same(dst, want)))
        else:
            check(label, result == expect and same(dst, want))

    sets = datasets(rng)
    for name, files in sets.items():
        receive("sz %s" % name, files, [])
        send("rz %s" % name, files, ["-y"])
    receive("sz -e special", sets["special"], ["-e"])
    receive("sz -o random (16-bit CRC)", sets["random"], ["-o"])
    receive("sz -e -o batch", sets["batch"], ["-e", "-o"])

    whole = sets["random"]["random.bin"]
    receive("sz -r resumes a partial file", {"random.bin": whole}, ["-r"],
            prepare=lambda d: open(os.path.join(d, "random.bin"), "wb").write(whole[:300000]))
    send("rz -r resumes a partial file", {"random.bin": whole}, ["-r"],
         prepare=lambda d: open(os.path.join(d, "random.bin"), "wb").write(whole[:300000]))
    # Each file of a batch is sent from its own directory; a directory
    # followed by names in it is the file dialog's form of a batch.
    two = {"one/first.bin": rng.randbytes(5000), "two/second.txt": b"second\n" * 300}
    send("rz files from two directories", two, ["-y"],
         expected_files={os.path.basename(n): d for n, d in two.items()})
    send("rz a directory and its names", sets["batch"], ["-y"],
         listed=lambda src: "|".join([winpath(src)] + list(sets["batch"])))
    old = b"the receiver's own copy"
    send("rz skips a file it has", {"kept.txt": b"new contents"}, [],
         prepare=lambda d: open(os.path.join(d, "kept.txt"), "wb").write(old), expected_files={"kept.txt": old})

    # Neither resume nor overwrite set: the user is asked (sz offers no overwrite of its own).
    for answer, kept in (("yes", b"the new contents"), ("no", old)):
        receive("sz to an existing file, answered %s" % answer, {"asked.txt": b"the new contents"}, [],
                prepare=lambda d: open(os.path.join(d, "asked.txt"), "wb").write(old),
                test="AsksBeforeReplacingAFileItHas", env_extra={"ORVA_ANSWER": answer},
                expected_files={"asked.txt": kept})
    send("rz of a file that cannot be read", {"locked.bin": b"never sent"}, ["-y"], expect=3,
         test="UnreadableFileIsShownAndFailsTheSend", expected_files={})

    for i, rate in enumerate([1 / 20000, 1 / 5000, 1 / 2000]):
        data = {"damaged.bin": rng.randbytes(300000)}
        receive("sz over a damaging bridge 1/%d" % round(1 / rate), data, [], expect=None,
                fault=(rate, random.Random(i)))
        send("rz over a damaging bridge 1/%d" % round(1 / rate), data, ["-y"], expect=None,
             fault=(rate, random.Random(100 + i)))

    def cancelling_peer(conn):
        # A host that starts a download and cancels it once the receiver answers.
        conn.sendall(b"rz\r**\x18B00000000000000\r\x8a\x11")
        conn.settimeout(20)
        try:
            conn.recv(100)
        except OSError:
            return
        conn.sendall(bytes([CAN] * 5 + [BS] * 5))
        try:
            while conn.recv(100):
                pass
        except OSError:
            pass

    if not wanted("cancel shutdown"):
        print("%d passed, %d failed" % (passed, len(failures)))
        return 1 if failures else 0
    bridge = Bridge(script=cancelling_peer)
    bridge.start()
    dst = os.path.join(work, "cancel")
    os.makedirs(dst)
    result = run_test(emu, exe, "ReceivesWhatTheHostSends",
                      {"ORVA_PEER_PORT": str(bridge.port), "ORVA_DOWNLOAD_DIR": winpath(dst), "ORVA_EXPECT": "",
                       "ORVA_SOURCE_DIR": winpath(dst), "ORVA_EXPECT_RESULT": "4"})
    check("five CAN from the peer end the transfer as aborted", result == 4)

    big = os.path.join(work, "shutdown", "src")
    write_files(big, {"big.bin": rng.randbytes(48 << 20)})
    os.makedirs(os.path.join(work, "shutdown", "dst"))
    # Paced to a few MB/s: the whole file would otherwise arrive before the shutdown.
    bridge = Bridge(["sz", "-q", "big.bin"], cwd=big, pace=0.01)
    bridge.start()
    r = subprocess.run([emu, exe, "--gtest_filter=XferPeer.ShutdownDuringATransferEndsInBoundedTime"],
                       env=dict(os.environ, ORVA_PEER_PORT=str(bridge.port),
                                ORVA_DOWNLOAD_DIR=winpath(os.path.join(work, "shutdown", "dst"))),
                       timeout=300, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = r.stdout.decode("latin-1")
    ok = r.returncode == 0 and "[  PASSED  ] 1 test" in out
    if not ok:
        sys.stdout.write(out)
    check("shutdown during a transfer ends in bounded time", ok)
    bridge.join(60)

    shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
