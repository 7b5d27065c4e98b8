#!/usr/bin/env python3
"""Runs xymodem_method_test against lrzsz (sx rx sb rb) and scripted peers.

  xy_peer_driver.py WINE_EMU TEST_EXE [TEXT]   (TEXT: only the cases whose label holds it)

Each case starts one bridge between a TCP port on 127.0.0.1 and the peer's
standard input and output (or a scripted peer), optionally damaging bytes on
the way, runs XyPeer.Transfer with the port, the module and the files in its
environment, and compares the files on this side. Windows paths use Z:.
"""
import os
import random
import shutil
import subprocess
import sys
import socket
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "zmodem_method", "tests"))
from xfer_peer_driver import Bridge, winpath  # noqa: E402  the bridge of the ZMODEM tests

SOH, STX, EOT, ACK, NAK, CAN = 0x01, 0x02, 0x04, 0x06, 0x15, 0x18


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
        if not part:
            raise OSError("closed")
        data += part
    return data


def g_receiver(batch):
    """A -G receiver: asks with 'G', takes streamed CRC blocks, answers the EOT.

    Returns {name: bytes} (the XMODEM file is named "-").
    """
    def ask(conn):
        # Repeated until the sender answers, as a receiver's start request is.
        for _ in range(30):
            conn.sendall(b"G")
            conn.settimeout(1)
            try:
                first = conn.recv(1)
            except socket.timeout:
                continue
            finally:
                conn.settimeout(30)
            if not first:
                raise OSError("closed")
            return first[0]
        raise OSError("no answer to G")

    def play(conn):
        files = {}
        while True:
            head = ask(conn)
            name, size, data, number = "-", None, b"", 0 if batch else 1
            while True:
                if head is None:
                    head = recv_exact(conn, 1)[0]
                if head == EOT:
                    conn.sendall(bytes([ACK]))
                    break
                kind, head = head, None
                if kind not in (SOH, STX):
                    return "unexpected byte %#x" % kind
                length = 128 if kind == SOH else 1024
                block = recv_exact(conn, 2 + length + 2)
                if block[0] != number & 0xFF or block[1] != 255 - block[0]:
                    return "block %d out of sequence" % number
                payload = block[2:2 + length]
                if crc16(payload) != (block[-2] << 8 | block[-1]):
                    return "bad CRC in block %d" % number
                if batch and number == 0:
                    if not payload[0]:
                        conn.sendall(bytes([ACK]))
                        return files
                    fields = payload.split(b"\0")
                    name = fields[0].decode("latin-1")
                    size = int(fields[1].split(b" ")[0])
                    conn.sendall(b"G")   # the data follow at once
                else:
                    data += payload
                number += 1
            files[name] = data[:size] if size is not None else data
            if not batch:
                return files
    return play


def run_test(emu, exe, env):
    e = dict(os.environ, **env)
    r = subprocess.run([emu, exe, "--gtest_filter=XyPeer.Transfer"], env=e, timeout=600,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = r.stdout.decode("latin-1")
    if r.returncode != 0 or "[  PASSED  ] 1 test" not in out:
        sys.stdout.write(out)
        return None
    for line in out.splitlines():
        if line.startswith("RESULT "):
            return int(line.split()[1])
    return None


def write_files(directory, files):
    os.makedirs(directory, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def same(got, want, padded):
    """XMODEM carries no size: its files may end in SUB padding to a block."""
    if got is None:
        return False
    if not padded:
        return got == want
    return got.rstrip(b"\x1a") == want.rstrip(b"\x1a") and len(got) - len(want) < 1024


def read(path):
    return open(path, "rb").read() if os.path.exists(path) else None


def main():
    emu, exe = sys.argv[1], sys.argv[2]
    only = sys.argv[3] if len(sys.argv) > 3 else ""
    rng = random.Random(20261221)
    work = tempfile.mkdtemp(prefix="xypeer_")
    failures, passed = [], 0
    # The cases are independent (a bridge, folders and a program run each):
    # they run side by side, their verdicts printed as they end.
    jobs, lock = [], threading.Lock()

    def check(label, ok):
        nonlocal passed
        with lock:
            print(("ok      " if ok else "FAILED  ") + label, flush=True)
            if ok:
                passed += 1
            else:
                failures.append(label)

    def outcome_ok(result, intact, damaged):
        # A damaged line ends intact or with a reported failure, never a false success.
        return result in (1, 3) and (result != 1 or intact) if damaged else result == 1 and intact

    def receive(label, module, files, peer_cmd, setup="", fault=None):
        """The peer sends; we receive."""
        if only not in label:
            return
        jobs.append(lambda: receive_case(label, module, files, peer_cmd, setup, fault))

    def receive_case(label, module, files, peer_cmd, setup, fault):
        src, dst = os.path.join(work, label, "src"), os.path.join(work, label, "dst")
        write_files(src, files)
        os.makedirs(dst)
        target = winpath(dst) + "\\" + ("" if module == "ymodem" else "got.bin")
        bridge = Bridge(peer_cmd + list(files), cwd=src, fault=fault)
        bridge.start()
        result = run_test(emu, exe, {"ORVA_PEER_PORT": str(bridge.port), "ORVA_MODULE": module,
                                     "ORVA_SETUP": setup, "ORVA_RECEIVE": target})
        bridge.join(60)
        if module == "ymodem":
            intact = all(same(read(os.path.join(dst, n)), d, False) for n, d in files.items())
        else:
            intact = same(read(os.path.join(dst, "got.bin")), list(files.values())[0], True)
        check("%s (result %s)" % (label, result), outcome_ok(result, intact, fault is not None))

    def send(label, module, files, peer_cmd=None, setup="", fault=None, script=None):
        """We send; the peer (a program in the download directory, or a script) receives."""
        if only not in label:
            return
        jobs.append(lambda: send_case(label, module, files, peer_cmd, setup, fault, script))

    def send_case(label, module, files, peer_cmd, setup, fault, script):
        src, dst = os.path.join(work, label, "src"), os.path.join(work, label, "dst")
        write_files(src, files)
        os.makedirs(dst)
        outcome = {}
        play = (lambda conn: outcome.update(value=script(conn))) if script else None
        # rx and rb ask for the transfer at once and again only after 10 s:
        # they start once our sender listens.
        bridge = Bridge(peer_cmd, cwd=dst, fault=fault, script=play, delay=0 if script else 1.0)
        bridge.start()
        result = run_test(emu, exe, {"ORVA_PEER_PORT": str(bridge.port), "ORVA_MODULE": module,
                                     "ORVA_SETUP": setup,
                                     "ORVA_SEND": "|".join(winpath(os.path.join(src, n)) for n in files)})
        bridge.join(60)
        played = outcome.get("value")
        if script:
            got = played if isinstance(played, dict) else {}
            if module == "xmodem":
                got = {n: got.get("-") for n in files}
        elif module == "xmodem":
            got = {n: read(os.path.join(dst, "got.bin")) for n in files}
        else:
            got = {n: read(os.path.join(dst, n)) for n in files}
        intact = all(same(got.get(n), d, module == "xmodem") for n, d in files.items())
        detail = " " + played if isinstance(played, str) else ""
        check("%s (result %s)%s" % (label, result, detail), outcome_ok(result, intact, fault is not None))

    sizes = [0, 1, 127, 128, 129, 1024, 1025]
    singles = {n: {"a%d.bin" % n: rng.randbytes(n)} for n in sizes}
    big = {"random.bin": rng.randbytes(1 << 20)}
    spaced = {"name with spaces.txt": b"spaces in the name\n" * 300}
    batch = {"first.txt": b"one\n" * 1000, "second.bin": rng.randbytes(70000), "empty.bin": b"",
             "name with spaces.txt": b"x" * 1025}

    # XMODEM: our send to rx (checksum, CRC, 128 and 1K blocks), sx and sx -k to our receive.
    for n, files in list(singles.items()) + [("1M", big)]:
        rx = ["rx", "-q", "-c", "got.bin"]
        send("xmodem-1k send %s to rx -c" % n, "xmodem", files, rx)
        receive("sx -k %s to xmodem receive" % n, "xmodem", files, ["sx", "-q", "-k"])
    for n in (128, 1025):
        send("xmodem send %d to rx (checksum)" % n, "xmodem", singles[n], ["rx", "-q", "got.bin"],
             setup="packetsize=128")
        send("xmodem-crc send %d to rx -c" % n, "xmodem", singles[n], ["rx", "-q", "-c", "got.bin"],
             setup="packetsize=128")
        receive("sx %d to xmodem receive" % n, "xmodem", singles[n], ["sx", "-q"])
    send("xmodem-1k send 1M to rx (checksum)", "xmodem", big, ["rx", "-q", "got.bin"])

    # YMODEM: sb batches to our receive, our batches to rb, sb to our YMODEM-G receive.
    for label, files in [("batch", batch), ("1M", big), ("spaces", spaced), ("0", singles[0]), ("1", singles[1])]:
        receive("sb %s to ymodem receive" % label, "ymodem", files, ["sb", "-q"])
        receive("sb -k %s to ymodem receive" % label, "ymodem", files, ["sb", "-q", "-k"])
        send("ymodem send %s to rb" % label, "ymodem", files, ["rb", "-q"])
    # sx -k takes the 'G' for a plain request and waits after its first block:
    # the -G receiver goes on acknowledged.
    receive("sx -k 1M to xmodem-1k-g receive", "xmodem", big, ["sx", "-q", "-k"], setup="streaming=yes")
    receive("sx -k 1025 to xmodem-1k-g receive", "xmodem", singles[1025], ["sx", "-q", "-k"], setup="streaming=yes")
    receive("sb -k batch to ymodem-g receive", "ymodem", batch, ["sb", "-q", "-k"], setup="streaming=yes")
    receive("sb -k 1M to ymodem-g receive", "ymodem", big, ["sb", "-q", "-k"], setup="streaming=yes")

    # The -G senders against a scripted -G receiver.
    send("ymodem-g send batch", "ymodem", batch, setup="streaming=yes", script=g_receiver(True))
    send("ymodem-g send 1M", "ymodem", big, setup="streaming=yes", script=g_receiver(True))
    send("xmodem-1k-g send 1M", "xmodem", big, setup="streaming=yes", script=g_receiver(False))
    send("xmodem-1k-g send 129", "xmodem", singles[129], setup="streaming=yes", script=g_receiver(False))

    # Damaged lines: intact files or a reported failure.
    for i, rate in enumerate([1 / 20000, 1 / 3000]):
        data = {"damaged.bin": rng.randbytes(200000)}
        tag = "1/%d" % round(1 / rate)
        receive("sx -k over a damaging bridge %s" % tag, "xmodem", data, ["sx", "-q", "-k"],
                fault=(rate, random.Random(i)))
        send("xmodem-1k send to rx -c over a damaging bridge %s" % tag, "xmodem", data,
             ["rx", "-q", "-c", "got.bin"], fault=(rate, random.Random(10 + i)))
        receive("sb over a damaging bridge %s" % tag, "ymodem", data, ["sb", "-q"], fault=(rate, random.Random(20 + i)))
        send("ymodem send to rb over a damaging bridge %s" % tag, "ymodem", data, ["rb", "-q"],
             fault=(rate, random.Random(30 + i)))

    with ThreadPoolExecutor(max_workers=6) as pool:
        for future in [pool.submit(job) for job in jobs]:
            future.result()
    shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, len(failures)))
    for f in failures:
        print("  " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
