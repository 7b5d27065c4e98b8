#!/usr/bin/env python3
"""Runs the services test program against peers on this machine.

  svc_peer_driver.py telnet WINE_EMU TEST_EXE   a telnet host on 127.0.0.1
  svc_peer_driver.py ini WINE_EMU TEST_EXE      Python's configparser on the INI files

Paths handed to the Windows program use Wine's Z: drive.
"""
import configparser
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31
VERBS = {DO: "DO", DONT: "DONT", WILL: "WILL", WONT: "WONT"}


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def run_test(emu, exe, gtest_filter, env):
    e = dict(os.environ, **env)
    r = subprocess.run([emu, exe, "--gtest_filter=" + gtest_filter], env=e, timeout=240,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = r.stdout.decode("latin-1")
    sys.stdout.write(out)
    if r.returncode == 0 and ("[  SKIPPED ]" in out or "[  PASSED  ] 0 tests" in out):
        print("the test did not run")
        return 2
    return r.returncode


class TelnetPeer(threading.Thread):
    """One connection: negotiates, answers ping, records what it saw."""

    def __init__(self, record_path):
        super().__init__(daemon=True)
        self.server = socket.create_server(("127.0.0.1", 0))
        self.server.settimeout(60)
        self.port = self.server.getsockname()[1]
        self.record_path = record_path
        self.rec = {"ttype": [], "naws": None, "commands": [], "data": "", "done": True}

    def run(self):
        try:
            conn, _ = self.server.accept()
        except OSError:
            return
        conn.settimeout(30)
        conn.sendall(bytes([IAC, DO, TTYPE, IAC, DO, NAWS, IAC, WILL, ECHO, IAC, WILL, SGA]))
        conn.sendall(b"login: ")
        data = bytearray()
        buf = b""
        pinged = binary = False
        try:
            while True:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                buf += chunk
                i = 0
                while i < len(buf):
                    c = buf[i]
                    if c != IAC:
                        data.append(c)
                        i += 1
                        continue
                    if i + 1 >= len(buf):
                        break
                    v = buf[i + 1]
                    if v == IAC:
                        data.append(IAC)
                        i += 2
                    elif v in VERBS:
                        if i + 2 >= len(buf):
                            break
                        opt = buf[i + 2]
                        self.rec["commands"].append("%s %d" % (VERBS[v], opt))
                        if v == WILL and opt == TTYPE:
                            conn.sendall(bytes([IAC, SB, TTYPE, 1, IAC, SE]))
                        if v == WILL and opt == BINARY:
                            conn.sendall(bytes([IAC, DO, BINARY]))
                        if v == DO and opt == BINARY:
                            conn.sendall(bytes([IAC, WILL, BINARY]) + b"binary-on\r\n")
                        i += 3
                    elif v == SB:
                        end = buf.find(bytes([IAC, SE]), i)
                        if end < 0:
                            break
                        body = buf[i + 2:end].replace(bytes([IAC, IAC]), bytes([IAC]))
                        if body[:2] == bytes([TTYPE, 0]):
                            self.rec["ttype"].append(body[2:].decode("latin-1"))
                        if body[:1] == bytes([NAWS]) and len(body) == 5:
                            self.rec["naws"] = [body[1] * 256 + body[2], body[3] * 256 + body[4]]
                        i = end + 2
                    else:
                        i += 2
                buf = buf[i:]
                if not pinged and b"ping" in data:
                    pinged = True
                    conn.sendall(b"pong" + bytes([IAC, IAC]) + b"!\r\n")
                if b"bye" in data:
                    break
        finally:
            self.rec["data"] = data.decode("latin-1")
            conn.close()
            with open(self.record_path, "w") as f:
                json.dump(self.rec, f)


def telnet(emu, exe):
    with tempfile.TemporaryDirectory() as d:
        record = os.path.join(d, "record.json")
        peer = TelnetPeer(record)
        peer.start()
        rc = run_test(emu, exe, "TelnetPeer.*",
                      {"ORVA_PEER_PORT": str(peer.port), "ORVA_PEER_RECORD": winpath(record)})
        peer.server.close()
        return rc


def ini(emu, exe):
    with tempfile.TemporaryDirectory() as d:
        ours = os.path.join(d, "ours.cvw")
        rc = run_test(emu, exe, "ConfigInterop.WriteForAnotherReader", {"ORVA_INI_OUT": winpath(ours)})
        if rc:
            return rc
        cp = configparser.ConfigParser(interpolation=None, strict=True)
        cp.optionxform = str
        with open(ours, encoding="latin-1") as f:
            cp.read_file(f)
        want = {("Session Settings", "Communication Method"): "Telnet",
                ("Session Settings", "Language"): "1031",
                ("Telnet", "Host"): "127.0.0.1", ("Telnet", "Port"): "2323",
                ("Shell", "Icon"): "C:\\orva\\orvahost.exe| 1",
                ("Text", "Padded"): '"  two words  "'}
        bad = [(k, cp.get(*k, fallback=None), v) for k, v in want.items() if cp.get(*k, fallback=None) != v]
        if bad:
            print("configparser read something else:", bad)
            return 1
        theirs = os.path.join(d, "theirs.cvw")
        out = configparser.ConfigParser(interpolation=None)
        out.optionxform = str
        out["Keymap"] = {"AuxiliaryMap": "C:\\maps\\wy60.kbo"}
        out["Popup Keyboard"] = {"Visible": "1", "Left": "-20"}
        with open(theirs, "w") as f:
            out.write(f)
        return run_test(emu, exe, "ConfigInterop.ReadFromAnotherWriter", {"ORVA_INI_IN": winpath(theirs)})


if __name__ == "__main__":
    mode, emu, exe = sys.argv[1:4]
    rc = {"telnet": telnet, "ini": ini}[mode](emu, exe)
    print("driver %s: %s" % (mode, "passed" if rc == 0 else "failed (%s)" % rc))
    sys.exit(1 if rc else 0)
