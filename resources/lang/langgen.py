#!/usr/bin/env python3
"""Writes a language module's resource script from its owner's.

Input: the owner's resource script after the C preprocessor (includes and
macros resolved, line markers kept) and a translation table (LANG.po). Output:
the same script under the language's LANGUAGE statement, with every user
text (string tables, dialog captions and control texts, menu items) replaced
by its translation, so ids, layout and every other resource stay the owner's.

The run fails, naming the owner's file and line, when a text has no
translation, or a translation changes the text's format specifiers, its
mnemonic, its tab-separated shortcut or the patterns of a file filter, or
gives two items of one menu or dialog the same mnemonic.
"""
import argparse
import os
import re
import sys

# Dialog controls whose first string is their text (ICON's is a resource name).
TEXT_CONTROLS = {
    "LTEXT", "RTEXT", "CTEXT", "PUSHBUTTON", "DEFPUSHBUTTON", "PUSHBOX", "CHECKBOX", "AUTOCHECKBOX",
    "RADIOBUTTON", "AUTORADIOBUTTON", "STATE3", "AUTO3STATE", "GROUPBOX", "CONTROL",
}
# Words that start a statement inside a dialog or a menu.
DIALOG_KEYWORDS = TEXT_CONTROLS | {
    "EDITTEXT", "LISTBOX", "COMBOBOX", "SCROLLBAR", "ICON", "STYLE", "EXSTYLE", "CAPTION", "FONT", "CLASS", "MENU",
    "CHARACTERISTICS", "VERSION",
}
MENU_KEYWORDS = {"MENUITEM", "POPUP"}
# Resource types by the word that names them; "other" resources keep every string.
RESOURCE_TYPES = {"DIALOG": "dialog", "DIALOGEX": "dialog", "MENU": "menu", "MENUEX": "menu",
                  "STRINGTABLE": "strings"}
RESOURCE_TYPES.update((t, "other") for t in (
    "ACCELERATORS", "RCDATA", "BITMAP", "ICON", "CURSOR", "VERSIONINFO", "DLGINIT", "TOOLBAR", "MESSAGETABLE",
    "HTML", "FONT", "DLGINCLUDE", "PLUGPLAY", "VXD", "ANICURSOR", "ANIICON"))

TOKEN = re.compile(r'''
    (?P<marker>^\#[^\n]*$)                  # line marker or pragma
  | (?P<string>L?"(?:[^"\n]|"")*")          # string literal ("" is a quote)
  | (?P<word>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<number>[0-9][0-9A-Fa-fxXlLuU]*)
  | (?P<newline>\n)
  | (?P<space>[ \t\r\f]+)
  | (?P<other>.)
''', re.VERBOSE | re.MULTILINE)

PRINTF = re.compile(r'%(?:%|[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|I64|L)?[diouxXeEfgGcspn])')
INSERT = re.compile(r'%[1-9]')


class Failure(Exception):
    pass


def read_table(path):
    """msgid -> msgstr of a PO-style file (UTF-8). The text between the quotes
    is a resource-script literal as written; adjacent lines are joined."""
    table, key, field, current = {}, None, None, None

    def flush():
        if key is not None and current is not None:
            table[key] = current

    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = re.match(r'(msgid|msgstr)?\s*"(.*)"$', line)
            if not m:
                raise Failure(f"{path}:{number}: not a msgid, msgstr or continued text: {line}")
            if m.group(1) == "msgid":
                flush()
                key, field, current = m.group(2), "id", None
            elif m.group(1) == "msgstr":
                if field != "id":
                    raise Failure(f"{path}:{number}: msgstr without msgid")
                field, current = "str", m.group(2)
            elif field == "id":
                key += m.group(2)
            elif field == "str":
                current += m.group(2)
            else:
                raise Failure(f"{path}:{number}: text outside an entry")
            if field == "str" and key in table:
                raise Failure(f"{path}:{number}: \"{key}\" translated twice")
    flush()
    return table


def mnemonics(text):
    """The characters after single ampersands (&& is a literal ampersand)."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "&":
            if text[i + 1:i + 2] == "&":
                i += 2
                continue
            if i + 1 < len(text):
                out.append(text[i + 1].lower())
        i += 1
    return out


def check_translation(source, target):
    """Why target may not stand for source, or None."""
    if PRINTF.findall(source) != PRINTF.findall(target):
        return "format specifiers differ"
    if sorted(INSERT.findall(source)) != sorted(INSERT.findall(target)):
        return "inserts (%1..%9) differ"
    if len(mnemonics(source)) != len(mnemonics(target)):
        return "mnemonic (&) added or lost"
    if source.count("\\t") != target.count("\\t"):
        return "shortcut after \\t added or lost"
    if source.count("\\n") != target.count("\\n"):
        return "line or field breaks (\\n) differ"
    if "|" in source:
        a, b = source.split("|"), target.split("|")
        if len(a) != len(b) or a[1::2] != b[1::2]:
            return "file filter patterns differ"
    return None


def needs_translation(text):
    return any(c.isalpha() for c in text)


class Generator:
    def __init__(self, table, omit, allow_missing=False):
        self.table = table
        self.omit = omit                    # (first, last) string ids left out
        self.allow_missing = allow_missing
        self.missing = []
        self.errors = []

    def translate(self, literal, line):
        """The literal (with its quotes) in the target language."""
        if literal.startswith("L"):
            literal = literal[1:]
        source = literal[1:-1]
        if not needs_translation(source):
            return literal
        target = self.table.get(source)
        if target is None:
            (self.missing if self.allow_missing else self.errors).append(f"{line}: no translation of \"{source}\"")
            return literal
        problem = check_translation(source, target)
        if problem:
            self.errors.append(f"{line}: \"{source}\" -> \"{target}\": {problem}")
        return '"' + target + '"'

    def run(self, text, lang):
        out = [f"#pragma code_page(1252)\nLANGUAGE 0x{lang & 0x3FF:02X}, 0x{lang >> 10:02X}\n"]
        file, line = "?", 1
        depth = 0
        kind = None                 # the resource being read: strings, dialog, menu, other
        statement = []              # significant tokens of the current statement
        groups = []                 # per open menu level or dialog: (English mnemonics, translated ones)
        skip = False                # the string-table entry being read is left out
        language = 0                # LANGUAGE statement being dropped: 1 first argument, 2 second
        for m in TOKEN.finditer(text):
            group, value = m.lastgroup, m.group()
            here = f"{file}:{line}"
            if group == "marker":
                marker = re.match(r'#\s*(?:line\s+)?(\d+)\s+"([^"]*)"', value)
                if marker:
                    line, file = int(marker.group(1)) - 1, marker.group(2)
                # The texts are written in code page 1252, whatever the owner's script used.
                if not re.match(r"#\s*pragma\s+code_page", value):
                    out.append(value)
                continue
            if group in ("newline", "space"):
                line += group == "newline"
                out.append(value)
                continue
            upper = value.upper() if group == "word" else value
            # The owner's LANGUAGE statements give way to the one above.
            if upper == "LANGUAGE":
                language = 1
                continue
            if language:
                if value == ",":
                    language = 2
                elif language == 2 and group in ("number", "word"):
                    language = 0
                continue
            if upper in ("BEGIN", "{"):
                depth += 1
                if kind == "menu" or (kind == "dialog" and depth == 1):
                    groups.append(([], []))
                statement = []
                out.append(value)
                continue
            if upper in ("END", "}"):
                if kind in ("menu", "dialog") and groups:
                    self.check_group(groups.pop(), here)
                depth = max(depth - 1, 0)
                if depth == 0:
                    kind = None
                statement = []
                out.append(value)
                continue
            if group == "word":
                if depth == 0 and kind in (None, "other") and upper in RESOURCE_TYPES:
                    kind = RESOURCE_TYPES[upper]
                    statement = []
                elif (kind == "dialog" and upper in DIALOG_KEYWORDS) or (kind == "menu" and upper in MENU_KEYWORDS):
                    statement = []
            statement.append((group, upper))
            if group == "number" and kind == "strings" and depth == 1 and len(statement) == 1:
                skip = self.omitted(value)
            if group != "string":
                out.append(value)
                continue
            out.append(self.string(kind, depth, statement, value, here, groups, skip, file))
            if kind == "strings":
                statement = []
        if self.errors:
            raise Failure("\n".join(self.errors))
        for missing in self.missing:
            print(f"warning: {missing} (English kept)", file=sys.stderr)
        return "".join(out)

    def omitted(self, number):
        try:
            n = int(number.rstrip("lLuU"), 0)
        except ValueError:
            return False
        return any(lo <= n <= hi for lo, hi in self.omit)

    def string(self, kind, depth, statement, literal, here, groups, skip, file):
        strings_before = sum(1 for g, _ in statement[:-1] if g == "string")
        first = statement[0][1] if statement else ""
        if kind == "strings" and depth == 1:
            if skip:
                return '""'
            return self.translate(literal, here)
        if kind == "dialog" and depth == 0 and first == "CAPTION":
            return self.translate(literal, here)
        if (kind == "dialog" and depth == 1 and first in TEXT_CONTROLS and strings_before == 0) or (
                kind == "menu" and first in MENU_KEYWORDS and strings_before == 0):
            result = self.translate(literal, here)
            if groups:
                groups[-1][0].extend(mnemonics(literal[1:-1]))
                groups[-1][1].extend((m, result[1:-1]) for m in mnemonics(result[1:-1]))
            return result
        if kind == "other" and depth == 0:
            # A file the owner names beside its script (bitmap, icon): the same file here.
            beside = os.path.join(os.path.dirname(file), literal[1:-1])
            if literal[1:-1] and os.path.isfile(beside):
                return '"' + os.path.abspath(beside).replace("\\", "/") + '"'
        return literal

    def check_group(self, group, here):
        """Alt+letter must still reach one item of a menu or one control of a dialog."""
        english, translated = group
        if len(set(english)) < len(english):
            return      # the owner's own shares one
        texts = {}
        for letter, text in translated:
            texts.setdefault(letter, []).append(text)
        for letter, same in texts.items():
            if len(same) > 1:
                self.errors.append(f"{here}: a translated menu or dialog gives the mnemonic {letter} to "
                                   + " and ".join(f'"{t}"' for t in same))


def parse_ranges(text):
    ranges = []
    for part in filter(None, (text or "").split(",")):
        lo, _, hi = part.partition("-")
        ranges.append((int(lo, 0), int(hi or lo, 0)))
    return ranges


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--input", required=True, help="the owner's preprocessed resource script")
    ap.add_argument("--table", required=True, help="the translation table (LANG.po)")
    ap.add_argument("--lang", required=True, help="LANGID, e.g. 0x407")
    ap.add_argument("--omit", default="", help="string ids not carried, e.g. 320-337,29078-29199")
    ap.add_argument("--output", required=True)
    ap.add_argument("--allow-missing", action="store_true", help="keep English where a translation is missing")
    args = ap.parse_args()
    try:
        table = read_table(args.table)
        with open(args.input, encoding="cp1252") as f:
            text = f.read()
        gen = Generator(table, parse_ranges(args.omit), args.allow_missing)
        script = gen.run(text, int(args.lang, 0))
        try:
            encoded = script.encode("cp1252")
        except UnicodeEncodeError as e:
            raise Failure(f"{args.table}: a translation has a character outside code page 1252: {e}")
    except Failure as e:
        print(f"{args.output}: the language module cannot be made:\n{e}", file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(encoded)
    return 0


if __name__ == "__main__":
    sys.exit(main())
