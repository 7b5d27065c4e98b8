#!/usr/bin/env python3
"""Runs a headless session with --screenshot and reads the PNG back with an
independent decoder (zlib and the PNG filters): the picture has the window's
size and shows what the test personality paints (black with green text)."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + body) == crc, "bad CRC in %r" % kind
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = ihdr[:4]
    assert (depth, colour) == (8, 2), "expected 8-bit RGB"
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    assert len(raw) == stride * height
    rows = []
    for y in range(height):
        assert raw[y * stride] == 0, "unexpected filter"
        rows.append(raw[y * stride + 1:(y + 1) * stride])
    return width, height, rows


def main():
    build = sys.argv[1]
    shot = os.path.join(tempfile.gettempdir(), "orva_shot_%d.png" % os.getpid())
    run = subprocess.run([os.path.join(build, "wine-emu.sh"), os.path.join(build, "bin", "orvahost.exe"),
                          "--headless", "--personality", "orvatestpers", "--screenshot", shot],
                         cwd=os.path.join(build, "bin"), stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    assert run.returncode == 0, run.stderr.decode(errors="replace")
    width, height, rows = read_png(shot)
    os.unlink(shot)
    assert width > 50 and height > 20, (width, height)
    pixels = [tuple(r[i:i + 3]) for r in rows for i in range(0, len(r), 3)]
    black = sum(1 for p in pixels if p == (0, 0, 0))
    green = sum(1 for p in pixels if p[1] > 128 and p[0] < 100 and p[2] < 100)
    assert black > len(pixels) * 0.9, "background not black"
    assert green > 10, "no text painted"
    # The text sits in the top left corner.
    assert all(p == (0, 0, 0) for p in pixels[-width:]), "bottom row not blank"
    print("screenshot %dx%d: %d text pixels" % (width, height, green))


if __name__ == "__main__":
    main()
