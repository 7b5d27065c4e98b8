#!/usr/bin/env python3
"""Writes a keypad module's resource script and its RCDATA records from layouts.py.

usage: gen_keypad.py MODULE OUTDIR    (writes OUTDIR/MODULE.rc and OUTDIR/MODULE/*.bin)
Every table error stops the build with a message naming the key or row.
"""
import os
import struct
import sys

sys.dont_write_bytecode = True   # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts as L  # noqa: E402

KEY, HGAP, VGAP, ROW, END = 0, 1, 2, 3, 4
TALL = 100
ROW_HEIGHT = 3


class TableError(Exception):
    pass


def template_tokens(rows):
    """The token stream of a template and the key ids in placing order."""
    tokens, ids = [], []
    for r, row in enumerate(rows):
        if r:
            tokens.append(ROW)
        for item in row.split():
            if item == "|":
                tokens += [HGAP, 2]
            elif item[0] == "_":
                tokens += [HGAP, int(item[1:])]
            elif item[0] == "^":
                tokens += [VGAP, int(item[1:])]
            else:
                name, _, width = item.partition(":")
                w = TALL if width == "T" else int(width or 3)
                if not (1 <= w <= 30 or w == TALL):
                    raise TableError("row %d: key %s has width %d" % (r + 1, name, w))
                tokens += [KEY, w]
                ids.append(name)
    tokens.append(END)
    return tokens, ids


def check_geometry(tokens, what):
    """No two keys of a template overlap (a tall key takes its place in the next row)."""
    cells, x, y, i = [], 0, 0, 0
    while tokens[i] != END:
        t = tokens[i]
        if t == ROW:
            x, y, i = 0, y + ROW_HEIGHT, i + 1
            continue
        op = tokens[i + 1]
        i += 2
        if t == HGAP:
            x += op
        elif t == VGAP:
            y += op
        else:
            w, h = (3, 2 * ROW_HEIGHT) if op == TALL else (op, ROW_HEIGHT)
            for (cx, cy, cw, ch) in cells:
                if x < cx + cw and cx < x + w and y < cy + ch and cy < y + h:
                    raise TableError("%s: the key at %d,%d overlaps the one at %d,%d" % (what, x, y, cx, cy))
            cells.append((x, y, w, h))
            x += w


def encode(text, what):
    if len(text) > 5:
        raise TableError("%s: label %r is longer than five characters" % (what, text))
    data = text.encode("cp1252")
    return data + b"\0" + b" " * (5 - len(data))


def is_letter(c):
    return len(c) == 1 and c.isalpha() and c.upper() != c


def typewriter(pos, lang, module):
    table = L.NATIONAL[lang if module.get("national") else "en"]
    chars = table.get(pos, pos.lower() + pos if len(pos) == 1 and pos.isalpha() else None)
    if chars is None:
        raise TableError("no characters for position %s in %s" % (pos, lang))
    plain, shifted = chars[0], chars[1].strip() if len(chars) > 1 else ""
    altgr = chars[2] if len(chars) > 2 and module.get("pc") and lang != "en" else ""
    if is_letter(plain):
        cls, third = L.LETTER, altgr or shifted
    else:
        cls, third = L.SYMBOL, altgr
    if altgr:
        cls += L.ALTGR_THIRD
    return cls, plain, shifted, third


def pc_code(pos, lang, module):
    """Windows virtual-key code of a typewriter position in a language."""
    if pos in L.DIGITS:
        return ord(pos)
    label = typewriter(pos, lang, module)[1]
    if len(label) == 1 and label.isascii() and label.isalpha():
        return ord(label.upper())
    if pos in L.PC_POSITION_VK:
        return L.PC_POSITION_VK[pos]
    # A letter position showing another character takes the code of the
    # position that shows its letter.
    for other in L.PC_POSITION_VK:
        if typewriter(other, lang, module)[1].upper() == pos:
            return L.PC_POSITION_VK[other]
    raise TableError("no virtual-key code for position %s in %s" % (pos, lang))


def translate(text, lang):
    return L.NAMES.get(lang, {}).get(text, text)


def label_record(keyname, entry, lang, module):
    what = "key %s (%s)" % (keyname, lang)
    if entry[0] in ("typewriter", "pc-typewriter"):
        cls, first, second, third = typewriter(keyname, lang, module)
        code = pc_code(keyname, lang, module) if entry[0] == "pc-typewriter" else entry[1]
        font = 1
    else:
        code, cls, font, first, second, third = entry
        if font:
            first, second, third = translate(first, lang), translate(second, lang), translate(third, lang)
    if not 0 <= code < 1 << 32 or not code & 0xFFFF:
        raise TableError("%s: bad key code %#x" % (what, code))
    return struct.pack("<IHH", code, cls, font) + encode(first, what) + encode(second, what) + encode(third, what)


def build(name):
    module = L.MODULES[name]
    keys = module["keys"]()
    templates = {k: template_tokens(rows) for k, rows in module["templates"].items()}
    for k, (tokens, _) in templates.items():
        check_geometry(tokens, "%s template %d" % (name, k))
    layouts = module.get("layouts", {n: 1 if n % 2 else 2 for n in range(1, 9)})
    records = {}
    for n in range(1, 9):
        lang = L.LANGUAGES[(n - 1) // 2]
        spec = layouts[n]
        if isinstance(spec, tuple):      # a placeholder: these keys against template 1
            ids, number = [spec[0]] * spec[1], 1
        else:
            number, ids = spec, templates[spec][1]
        labels = [label_record(i, keys[i], lang, module) for i in ids if i in keys or _missing(name, n, i)]
        codes = [struct.unpack_from("<I", r)[0] for r in labels]
        if len(set(codes)) != len(codes):
            dup = sorted({c for c in codes if codes.count(c) > 1})
            raise TableError("%s layout %d: key codes used twice: %s" % (name, n, [hex(c) for c in dup]))
        records["KCNT%d" % n] = struct.pack("<HH", len(labels), number)
        records["KEYLABELS%d" % n] = b"".join(labels)
    for k, (tokens, _) in templates.items():
        records["VKTEMPLATE%d" % k] = struct.pack("<%dH" % len(tokens), *tokens)
    return module, records


def _missing(module, n, key):
    raise TableError("%s layout %d: no key %s in the key table" % (module, n, key))


def rc_string(text):
    out = []
    for b in text.encode("cp1252"):
        out.append('""' if b == 0x22 else chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\%03o" % b)
    return '"%s"' % "".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    name, outdir = sys.argv[1], os.path.abspath(sys.argv[2])
    try:
        module, records = build(name)
    except TableError as e:
        sys.exit("gen_keypad: %s" % e)
    bindir = os.path.join(outdir, name)
    os.makedirs(bindir, exist_ok=True)
    lines = ["// Generated by gen_keypad.py from layouts.py; do not edit.", "LANGUAGE 0x09, 0x01", "",
             "STRINGTABLE", "BEGIN", '    10000, "8"']
    for i, text in enumerate(module["names"]):
        lines.append("    %d, %s" % (i + 1, rc_string(text)))
    lines += ["END", ""]
    for rname, data in sorted(records.items()):
        path = os.path.join(bindir, rname + ".bin")
        with open(path, "wb") as f:
            f.write(data)
        lines.append('%s RCDATA "%s"' % (rname, path))
    with open(os.path.join(outdir, name + ".rc"), "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
