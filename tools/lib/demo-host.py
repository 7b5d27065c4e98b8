#!/usr/bin/env python3
"""A small local host for Wyse sessions: a login shell (or any command) in a pty
with TERM=wy60, behind a TCP port on 127.0.0.1, speaking telnet or raw bytes.

    demo-host.py [--port N] [--port-file FILE] [--raw] [--term wy60] [--once]
                 [--done-flag FILE | --done-output TEXT] [--done-label TEXT] [-- COMMAND ARGS...]

--port 0 (the default) takes a free port; its number is printed and written to
--port-file. Each connection gets its own pty and command (default: a login
shell). --once ends after the first connection. With --done-flag, once FILE
exists (with --done-output: once the program's output showed TEXT) and the
output has gone out, the label is written to the Wyse label line
(ESC z ( LABEL CR), so a client can wait for it on the screen.
"""
import argparse
import fcntl
import os
import pty
import select
import signal
import socket
import struct
import sys
import termios
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, NAWS = 1, 3, 31
ROWS, COLS = 24, 80


class Telnet:
    """The host side of the telnet options: echo and go-ahead suppression are
    ours, the client's window size is taken, everything else is refused."""

    def __init__(self, set_size):
        self.us = {ECHO: False, SGA: False}
        self.him = {NAWS: False}
        self.set_size = set_size
        self.state = "data"
        self.verb = 0
        self.sb = bytearray()
        self.last_cr = False

    def start(self):
        out = bytearray()
        for opt in (ECHO, SGA):
            self.us[opt] = True
            out += bytes([IAC, WILL, opt])
        return bytes(out)

    def command(self, verb, opt):
        if verb == DO:
            if opt in self.us:
                if not self.us[opt]:
                    self.us[opt] = True
                    return bytes([IAC, WILL, opt])
                return b""
            return bytes([IAC, WONT, opt])
        if verb == DONT:
            if self.us.get(opt):
                self.us[opt] = False
                return bytes([IAC, WONT, opt])
            return b""
        if verb == WILL:
            if opt in self.him:
                if not self.him[opt]:
                    self.him[opt] = True
                    return bytes([IAC, DO, opt])
                return b""
            return bytes([IAC, DONT, opt])
        if verb == WONT and self.him.get(opt):
            self.him[opt] = False
            return bytes([IAC, DONT, opt])
        return b""

    def subnegotiation(self):
        if len(self.sb) == 5 and self.sb[0] == NAWS:
            cols, rows = struct.unpack(">HH", bytes(self.sb[1:5]))
            if 0 < rows < 256 and 0 < cols < 512:
                self.set_size(rows, cols)

    def receive(self, data):
        """Splits client bytes into data for the pty and answers for the client."""
        out, reply = bytearray(), bytearray()
        for b in data:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                elif self.last_cr and b in (0, 10):
                    pass  # CR NUL and CR LF stand for the Return key
                else:
                    out.append(b)
                self.last_cr = b == 13
            elif self.state == "iac":
                if b == IAC:
                    out.append(IAC)
                    self.state = "data"
                elif b in (DO, DONT, WILL, WONT):
                    self.verb, self.state = b, "verb"
                elif b == SB:
                    self.sb, self.state = bytearray(), "sb"
                else:
                    self.state = "data"
            elif self.state == "verb":
                reply += self.command(self.verb, b)
                self.state = "data"
            elif self.state == "sb":
                if b == IAC:
                    self.state = "sbiac"
                elif len(self.sb) < 512:
                    self.sb.append(b)
            elif self.state == "sbiac":
                if b == SE:
                    self.subnegotiation()
                    self.state = "data"
                else:
                    if b == IAC and len(self.sb) < 512:
                        self.sb.append(IAC)
                    self.state = "sb"
        return bytes(out), bytes(reply)

    @staticmethod
    def encode(data):
        return data.replace(b"\xff", b"\xff\xff")


def set_winsize(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def spawn(command, term):
    env = dict(os.environ, TERM=term, LINES=str(ROWS), COLUMNS=str(COLS))
    # A Wyse terminal has no bracketed paste: keep the shell's line editor from asking for it.
    inputrc = os.path.join(os.environ.get("TMPDIR", "/tmp"), "demo-host-%d.inputrc" % os.getpid())
    with open(inputrc, "w") as f:
        f.write("$include /etc/inputrc\nset enable-bracketed-paste off\n")
    env["INPUTRC"] = inputrc
    for name in ("TMUX", "TMUX_PANE", "DISPLAY", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
        env.pop(name, None)
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execvpe(command[0], command, env)
        finally:
            os._exit(127)
    set_winsize(fd, ROWS, COLS)
    return pid, fd


def serve(conn, args):
    command = args.command or [os.environ.get("SHELL") or "/bin/sh", "-l"]
    pid, fd = spawn(command, args.term)
    codec = None if args.raw else Telnet(lambda rows, cols: set_winsize(fd, rows, cols))
    label_sent = not (args.done_flag or args.done_output)
    seen = bytearray()
    last_output = time.time()
    try:
        if codec:
            conn.sendall(codec.start())
        while True:
            ready, _, _ = select.select([conn, fd], [], [], 0.1)
            if fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if not data:
                    break
                last_output = time.time()
                if args.done_output and not label_sent:
                    seen += data
                conn.sendall(codec.encode(data) if codec else data)
            if conn in ready:
                data = conn.recv(65536)
                if not data:
                    break
                if codec:
                    data, reply = codec.receive(data)
                    if reply:
                        conn.sendall(reply)
                if data:
                    os.write(fd, data)
            done = (os.path.exists(args.done_flag) if args.done_flag
                    else args.done_output.encode("latin-1") in seen if args.done_output else False)
            if not label_sent and done and time.time() - last_output > 0.3:
                label = b"\x1bz(" + args.done_label.encode("latin-1") + b"\r"
                conn.sendall(codec.encode(label) if codec else label)
                label_sent = True
    except (BrokenPipeError, ConnectionResetError):
        pass
    finally:
        try:
            os.killpg(pid, signal.SIGHUP)
        except OSError:
            pass
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
        os.waitpid(pid, 0)
        os.close(fd)
        conn.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--raw", action="store_true", help="no telnet options, bytes as they are")
    parser.add_argument("--term", default="wy60")
    parser.add_argument("--once", action="store_true")
    parser.add_argument("--done-flag")
    parser.add_argument("--done-output")
    parser.add_argument("--done-label", default="done")
    parser.add_argument("command", nargs="*")
    args = parser.parse_args()
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(4)
    port = server.getsockname()[1]
    if args.port_file:
        with open(args.port_file + ".part", "w") as f:
            f.write("%d\n" % port)
        os.replace(args.port_file + ".part", args.port_file)
    print(port, flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    signal.signal(signal.SIGCHLD, signal.SIG_DFL)
    while True:
        conn, _ = server.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        serve(conn, args)
        if args.once:
            break


if __name__ == "__main__":
    main()
