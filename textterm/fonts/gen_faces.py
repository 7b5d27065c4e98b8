# Writes the screen faces of the text terminal as symbol-encoded TrueType fonts, one
# per face of the drawing code's face table, with glyphs taken from a free monospace
# font. Run with fontforge: fontforge -lang=py -script gen_faces.py SOURCE.ttf OUTDIR
import os
import sys

import fontforge
import psMat

SOURCE, OUT = sys.argv[1], sys.argv[2]

CP437_LOW = " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
            "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
DEC_GRAPHICS = "\u00a0\u25c6\u2592\u2409\u240c\u240d\u240a\u00b0\u00b1\u2424\u240b\u2518\u2510\u250c\u2514" \
               "\u253c\u23ba\u23bb\u2500\u23bc\u23bd\u251c\u2524\u2534\u252c\u2502\u2264\u2265\u03c0\u2260\u00a3\u00b7"


def ascii_map():
    return {c: chr(c) for c in range(0x20, 0x7F)}


def high_half(codec):
    # Cells of these sets hold the byte less 128.
    return {c: bytes([c + 0x80]).decode(codec, "replace") for c in range(0x20, 0x80)}


def dec_graphics():
    m = ascii_map()
    m.update({0x5F + i: ch for i, ch in enumerate(DEC_GRAPHICS)})
    return m


CONTROL_NAMES = ["NU", "SH", "SX", "EX", "ET", "EQ", "AK", "BL", "BS", "HT", "LF", "VT", "FF", "CR", "SO", "SI",
                 "DL", "D1", "D2", "D3", "D4", "NK", "SY", "EB", "CN", "EM", "SB", "EC", "FS", "GS", "RS", "US"]


def crm():
    # Control characters shown as two small letters in one cell, at code + 32.
    return {32 + c: CONTROL_NAMES[c] for c in range(32)}


def pc_controls():
    # The PC glyphs of the control codes, at code + 48 and code + 80.
    m = {}
    for c in range(32):
        m[48 + c] = m[80 + c] = CP437_LOW[c]
    return m


FACES = {
    "OvfASCII": ascii_map(),
    "OvfDecSpecGraph": dec_graphics(),
    "OvfDecSuppGraph": high_half("latin-1"),
    "OvfIsoLatin": high_half("latin-1"),
    "OvfDecTech": ascii_map(),
    "OvfPCAscii": high_half("cp437"),
    "OvfIsoLatin2": high_half("iso8859-2"),
    "OvfWProc": ascii_map(),
    "OvfDGLn": ascii_map(),
    "OvfDGMos": ascii_map(),
    "OvfDGInt": ascii_map(),
    "OvfKata": ascii_map(),
    "OvfCRM": crm(),
    "OvfPC0": pc_controls(),
    "OvfSymbol": ascii_map(),
}


def build(face, mapping, src):
    # Line and block glyphs are stretched over the whole cell height so that rows join.
    _, low, _, high = src[0x2502].boundingBox()
    scale = (src.os2_winascent + src.os2_windescent) / (high - low)
    fill_cell = psMat.compose(psMat.translate(0, -low), psMat.compose(psMat.scale(1, scale),
                                                                      psMat.translate(0, -src.os2_windescent)))
    f = fontforge.font()
    f.encoding = "UnicodeBmp"
    f.fontname = f.familyname = f.fullname = face
    f.em, f.ascent, f.descent = src.em, src.ascent, src.descent
    width = src[src.findEncodingSlot(ord("M"))].width
    space = f.createChar(0xF020, "space")
    space.width = width
    letters = {}
    for code, ch in sorted(mapping.items()):
        if len(ch) == 2:
            small_pair(f, src, g_for(f, code), ch, width, letters)
            continue
        slot = src.findEncodingSlot(ord(ch))
        if slot < 0 or slot not in src or code == 0x20 and ch == " ":
            continue
        src.selection.select(slot)
        src.copy()
        g = f.createChar(0xF000 + code, "c%02x" % code)
        f.selection.select(g.glyphname)
        f.paste()
        g.width = width
        if 0x2500 <= ord(ch) <= 0x259F:
            g.transform(fill_cell)
    # The cell's metrics are the source font's, as absolute values.
    for m in ("os2_winascent", "os2_windescent", "hhea_ascent", "hhea_descent", "os2_typoascent", "os2_typodescent"):
        setattr(f, m + "_add", False)
        setattr(f, m, getattr(src, m))
    path = os.path.join(OUT, face + ".ttf")
    f.generate(path)
    make_symbol(path)


def g_for(f, code):
    g = f.createChar(0xF000 + code, "c%02x" % code)
    return g


def small_pair(f, src, g, pair, width, letters):
    """Two letters at half size: the first high on the left, the second low on the right."""
    for ch in pair:
        if ch not in letters:
            src.selection.select(src.findEncodingSlot(ord(ch)))
            src.copy()
            letters[ch] = f.createChar(-1, "small_" + ch)
            f.selection.select(letters[ch].glyphname)
            f.paste()
    high = src.ascent * 0.45
    g.addReference(letters[pair[0]].glyphname, (0.5, 0, 0, 0.5, 0, high))
    g.addReference(letters[pair[1]].glyphname, (0.5, 0, 0, 0.5, width * 0.5, 0))
    g.width = width


def make_symbol(path):
    """Turns the Windows Unicode cmap into a symbol cmap and marks the font symbol."""
    import struct
    data = bytearray(open(path, "rb").read())
    tables = {}
    for i in range(struct.unpack(">H", data[4:6])[0]):
        rec = 12 + 16 * i
        tag, _, off, length = struct.unpack(">4sIII", data[rec:rec + 16])
        tables[tag] = (rec, off, length)
    _, off, _ = tables[b"cmap"]
    for j in range(struct.unpack(">H", data[off + 2:off + 4])[0]):
        at = off + 4 + 8 * j
        if struct.unpack(">HH", data[at:at + 4]) == (3, 1):
            data[at + 2:at + 4] = struct.pack(">H", 0)
    _, off, _ = tables[b"OS/2"]
    data[off + 78:off + 86] = struct.pack(">II", 0x80000000, 0)  # code page range: symbol
    data[off + 64:off + 68] = struct.pack(">HH", 0xF020, 0xF0FF)  # first and last character
    for tag, (rec, off, length) in tables.items():
        padded = data[off:off + (length + 3) // 4 * 4].ljust((length + 3) // 4 * 4, b"\0")
        if tag == b"head":
            padded[8:12] = b"\0\0\0\0"
        total = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        data[rec + 4:rec + 8] = struct.pack(">I", total)
    head = tables[b"head"][1]
    data[head + 8:head + 12] = b"\0\0\0\0"
    whole = data.ljust((len(data) + 3) // 4 * 4, b"\0")
    total = sum(struct.unpack(">%dI" % (len(whole) // 4), whole)) & 0xFFFFFFFF
    data[head + 8:head + 12] = struct.pack(">I", (0xB1B0AFBA - total) & 0xFFFFFFFF)
    open(path, "wb").write(data)


os.makedirs(OUT, exist_ok=True)
source = fontforge.open(SOURCE)
for name, glyphs in FACES.items():
    build(name, glyphs, source)
