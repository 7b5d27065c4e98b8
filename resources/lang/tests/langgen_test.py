"""The resource-script translator: what it translates, what it keeps, and
the translations it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "langgen.py")

# An owner's script as the preprocessor leaves it: numbers for ids, macros
# expanded over several lines, line markers.
OWNER = '''# 1 "/src/owner/owner.rc"
#pragma code_page(65001)
LANGUAGE
 0x09
   ,
     0x01
STRINGTABLE
BEGIN
    100 "Connected to %1"
    101 "&Save Session\\tCtrl+S"
    320 "LeftButtonClick"
    102, "Text Files|*.txt||"
END
7 DIALOGEX 0, 0, 100, 50
STYLE 0x80L | 0x80000000L
CAPTION "Properties"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "&Name:", -1, 7, 7, 40, 9
    CONTROL "Pause", 1001, "Button", 0x3L, 7, 20, 40, 10
    EDITTEXT 1002, 50, 7, 40, 12
    PUSHBUTTON "&Browse...", 1003, 50, 20, 40, 14
    DEFPUSHBUTTON "OK", 1, 7, 34, 40, 14
END
9 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", 57601
        MENUITEM "E&xit", 57665
    END
    POPUP "&Edit"
    BEGIN
        MENUITEM "&Copy", 57634
    END
END
9 ACCELERATORS
BEGIN
    "A", 32780, VIRTKEY, CONTROL
END
'''

GOOD = {
    "Connected to %1": "Verbunden mit %1",
    "&Save Session\\tCtrl+S": "Sitzung &speichern\\tStrg+S",
    "LeftButtonClick": "LINKS",
    "Text Files|*.txt||": "Textdateien|*.txt||",
    "Properties": "Eigenschaften",
    "&Name:": "&Name:",
    "Pause": "Pause",
    "OK": "OK",
    "&Browse...": "&Durchsuchen...",
    "&File": "&Datei",
    "&Open": "\u00d6&ffnen",
    "E&xit": "&Beenden",
    "&Edit": "&Bearbeiten",
    "&Copy": "&Kopieren",
}


def write_table(path, table):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# test table\n")
        for k, v in table.items():
            f.write(f'\nmsgid "{k}"\nmsgstr "{v}"\n')


class Translator(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.input = os.path.join(self.dir.name, "owner.rc.i")
        with open(self.input, "w", encoding="cp1252") as f:
            f.write(OWNER)

    def tearDown(self):
        self.dir.cleanup()

    def run_generator(self, table, *extra):
        po = os.path.join(self.dir.name, "xx.po")
        if isinstance(table, dict):
            write_table(po, table)
        else:
            with open(po, "w", encoding="utf-8") as f:
                f.write(table)
        out = os.path.join(self.dir.name, "out.rc")
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run([sys.executable, GENERATOR, "--input", self.input, "--table", po, "--lang", "0x407",
                              "--output", out, *extra], capture_output=True, text=True)
        text = None
        if os.path.exists(out):
            with open(out, encoding="cp1252") as f:
                text = f.read()
        return run.returncode, text, run.stderr

    def test_texts_are_translated_and_everything_else_kept(self):
        code, text, err = self.run_generator(GOOD, "--omit=320-337")
        self.assertEqual(0, code, err)
        for translated in ('100 "Verbunden mit %1"', '"Sitzung &speichern\\tStrg+S"', '102, "Textdateien|*.txt||"',
                           'CAPTION "Eigenschaften"', 'POPUP "&Datei"', 'MENUITEM "\u00d6&ffnen", 57601',
                           'MENUITEM "&Kopieren", 57634'):
            self.assertIn(translated, text)
        # Face names, control classes, accelerator keys and ids stay the owner's.
        for kept in ('FONT 8, "MS Shell Dlg"', '"Pause", 1001, "Button", 0x3L', '"A", 32780, VIRTKEY',
                     "EDITTEXT 1002, 50, 7, 40, 12", "7 DIALOGEX 0, 0, 100, 50", "STYLE 0x80L | 0x80000000L"):
            self.assertIn(kept, text)
        # A name left out is an empty entry, so lookups fall back to the owner.
        self.assertIn('320 ""', text)
        # One language: the owner's statement (spread over lines) is gone.
        self.assertEqual(1, text.count("LANGUAGE"))
        self.assertIn("LANGUAGE 0x07, 0x01", text)
        self.assertNotIn("0x09", text)
        self.assertEqual(["#pragma code_page(1252)"], [l for l in text.splitlines() if "code_page" in l])

    def test_refused_translations_name_the_owner_line(self):
        cases = [
            # (text, translation or None for missing, what the message says)
            ("Connected to %1", None, "no translation"),
            ("Connected to %1", "Verbunden", "inserts"),
            ("&Save Session\\tCtrl+S", "Sitzung speichern\\tStrg+S", "mnemonic"),
            ("&Save Session\\tCtrl+S", "Sitzung &speichern", "shortcut"),
            ("Text Files|*.txt||", "Textdateien|*.text||", "filter"),
            ("E&xit", "&Fertig", 'mnemonic f to "\u00d6&ffnen" and "&Fertig"'),
            ("&Name:", "&Dateiname:", 'mnemonic d to "&Dateiname:" and "&Durchsuchen..."'),
        ]
        for source, target, message in cases:
            with self.subTest(source=source, target=target):
                table = dict(GOOD)
                if target is None:
                    del table[source]
                else:
                    table[source] = target
                code, text, err = self.run_generator(table)
                self.assertNotEqual(0, code)
                self.assertIsNone(text, "no script is written")
                self.assertIn(message, err)
                self.assertIn("/src/owner/owner.rc:", err)

    def test_printf_specifiers_must_stay_in_order(self):
        source = OWNER.replace('"Connected to %1"', '"%s of %d"')
        with open(self.input, "w", encoding="cp1252") as f:
            f.write(source)
        table = dict(GOOD)
        del table["Connected to %1"]
        for target, ok in (("%s von %d", True), ("%d von %s", False), ("%s von", False)):
            with self.subTest(target=target):
                table["%s of %d"] = target
                code, _, err = self.run_generator(table)
                self.assertEqual(ok, code == 0, err)

    def test_missing_texts_may_be_allowed_to_stay_english(self):
        table = dict(GOOD)
        del table["Properties"]
        code, text, err = self.run_generator(table, "--allow-missing")
        self.assertEqual(0, code, err)
        self.assertIn('CAPTION "Properties"', text)
        self.assertIn("English kept", err)

    def test_bad_tables_are_refused(self):
        for table, message in (
            ('msgid "OK"\nmsgstr "OK"\nmsgid "OK"\nmsgstr "Gut"\n', "translated twice"),
            ('msgstr "OK"\n', "without msgid"),
            ('msgid "OK"\nmsgstr "OK"\nnonsense\n', "not a msgid"),
        ):
            with self.subTest(message=message):
                code, text, err = self.run_generator(table)
                self.assertNotEqual(0, code)
                self.assertIn(message, err)
        table = dict(GOOD)
        table["Properties"] = "\u03a9igenschaften"
        code, _, err = self.run_generator(table)
        self.assertNotEqual(0, code)
        self.assertIn("code page 1252", err)


if __name__ == "__main__":
    unittest.main()
