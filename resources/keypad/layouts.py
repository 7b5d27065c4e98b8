"""The keyboards of the keypad modules, as readable tables.

A template is a list of rows; a row is a string of items:
    ID          a key of the key table, width 3 (a normal key)
    ID:W        a key of width W (4 to 8 wider keys, 19 to 30 a space bar)
    ID:T        a key two rows high (Return, Enter, keypad +); the row below
                leaves its place free with a gap of 3
    |           a gap of 2 between key groups
    _N          a gap of N
    ^N          (first item of a row) a vertical gap of N before the row
A key is (code, label class, font, first, second, third label); the typewriter
keys of each language come from NATIONAL below.
"""

# Modifier bits of a key code.
LSHIFT, RSHIFT, LALT, RALT, CTRL, RCTRL, LOCK, ALTGR = (1 << 16, 1 << 17, 1 << 18, 1 << 19, 1 << 20, 1 << 21,
                                                       1 << 26, 1 << 27)
TWICE = 1 << 31   # keypad_pc: a key a PC keyboard has twice

# Label classes.
LETTER, OTHER, ONE, SYMBOL, FUNCTION, ALTGR_THIRD = 1, 2, 4, 8, 16, 32

# Glyph codes of the keyboard's symbol font (font 0).
G_UP, G_DOWN, G_RIGHT, G_LEFT = "\x18", "\x19", "\x1a", "\x1b"
G_BACKSPACE, G_RETURN, G_TAB, G_SHIFT, G_DELETE, G_TOLEFT = "\x11", "\x12", "\x13", "\x14", "\x15", "\x16"

LANGUAGES = ["en", "de", "fr", "es"]   # layouts 1-2, 3-4, 5-6, 7-8

# Typewriter positions by their US legend, row by row.
DIGITS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0"]
LETTERS = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
PUNCT = ["GRV", "MINUS", "EQUAL", "LBR", "RBR", "SEMI", "QUOT", "BSL", "LT", "COMMA", "DOT", "SLASH"]

# Unshifted, shifted and AltGr characters of each position, per language
# (letters not listed are themselves).
NATIONAL = {
    "en": {"GRV": "`~", "1": "1!", "2": "2@", "3": "3#", "4": "4$", "5": "5%", "6": "6^", "7": "7&",
           "8": "8*", "9": "9(", "0": "0)", "MINUS": "-_", "EQUAL": "=+", "LBR": "[{", "RBR": "]}",
           "SEMI": ";:", "QUOT": "'\"", "BSL": "\\|", "LT": "<>", "COMMA": ",<", "DOT": ".>", "SLASH": "/?"},
    "de": {"GRV": "^\xb0", "1": "1!", "2": "2\"\xb2", "3": "3\xa7\xb3", "4": "4$", "5": "5%", "6": "6&",
           "7": "7/{", "8": "8([", "9": "9)]", "0": "0=}", "MINUS": "\xdf?\\", "EQUAL": "\xb4`",
           "LBR": "\xfc\xdc", "RBR": "+*~", "SEMI": "\xf6\xd6", "QUOT": "\xe4\xc4", "BSL": "#'",
           "LT": "<>|", "COMMA": ",;", "DOT": ".:", "SLASH": "-_", "Y": "zZ", "Z": "yY", "Q": "qQ@",
           "E": "eE\u20ac", "M": "mM\xb5"},
    "fr": {"GRV": "\xb2 ", "1": "&1", "2": "\xe92~", "3": "\"3#", "4": "'4{", "5": "(5[", "6": "-6|",
           "7": "\xe87`", "8": "_8\\", "9": "\xe79^", "0": "\xe00@", "MINUS": ")\xb0]", "EQUAL": "=+}",
           "LBR": "^\xa8", "RBR": "$\xa3\xa4", "SEMI": "mM", "QUOT": "\xf9%", "BSL": "*\xb5", "LT": "<>",
           "COMMA": ";.", "DOT": ":/", "SLASH": "!\xa7", "A": "qQ", "Q": "aA", "W": "zZ", "Z": "wW",
           "M": ",?", "E": "eE\u20ac"},
    "es": {"GRV": "\xba\xaa\\", "1": "1!|", "2": "2\"@", "3": "3\xb7#", "4": "4$~", "5": "5%", "6": "6&\xac",
           "7": "7/", "8": "8(", "9": "9)", "0": "0=", "MINUS": "'?", "EQUAL": "\xa1\xbf", "LBR": "`^[",
           "RBR": "+*]", "SEMI": "\xf1\xd1", "QUOT": "\xb4\xa8{", "BSL": "\xe7\xc7}", "LT": "<>",
           "COMMA": ",;", "DOT": ".:", "SLASH": "-_", "E": "eE\u20ac"},
}

# Names of the named keys per language (English is the key table's own).
NAMES = {
    "de": {"Shift": "Umsch", "Ctrl": "Strg", "Lock": "Fests", "Caps": "Fests", "Comp": "Komp",
           "Find": "Suche", "Insert": "Einfg", "Remov": "Entf", "Selct": "Ausw", "Prev": "Vorh",
           "Next": "N\xe4chs", "Help": "Hilfe", "Do": "Ausf", "Home": "Pos1", "End": "Ende", "PgUp": "Bild^",
           "PgDn": "Bildv", "Del": "Entf", "Ins": "Einfg", "Print": "Druck", "Scrl": "Roll", "Pause": "Pause",
           "Num": "Num", "Break": "Untbr", "SetUp": "Setup", "Send": "Send", "Reset": "Reset",
           "Alt": "Alt", "AltGr": "AltGr", "Enter": "Enter", "Esc": "Esc", "Funct": "Funkt",
           "Up": "Auf", "Down": "Ab", "Left": "Links", "Right": "Recht"},
    "fr": {"Shift": "Maj", "Ctrl": "Ctrl", "Lock": "VerrM", "Caps": "VerrM", "Comp": "Comp",
           "Find": "Rech", "Insert": "Inser", "Remov": "Suppr", "Selct": "S\xe9lec", "Prev": "Pr\xe9c",
           "Next": "Suiv", "Help": "Aide", "Do": "Ex\xe9c", "Home": "D\xe9but", "End": "Fin", "PgUp": "PgPr",
           "PgDn": "PgSv", "Del": "Suppr", "Ins": "Inser", "Print": "Impr", "Scrl": "ArrD", "Pause": "Pause",
           "Num": "Num", "Break": "Attn", "SetUp": "Conf", "Send": "Envoi", "Reset": "Reset",
           "Alt": "Alt", "AltGr": "AltGr", "Enter": "Entr\xe9", "Esc": "\xc9chap", "Funct": "Fonct",
           "Up": "Haut", "Down": "Bas", "Left": "Gauch", "Right": "Droit"},
    "es": {"Shift": "May\xfas", "Ctrl": "Ctrl", "Lock": "BloqM", "Caps": "BloqM", "Comp": "Comp",
           "Find": "Busca", "Insert": "Ins", "Remov": "Supr", "Selct": "Selec", "Prev": "Ant",
           "Next": "Sig", "Help": "Ayuda", "Do": "Ejec", "Home": "Inic", "End": "Fin", "PgUp": "ReP\xe1g",
           "PgDn": "AvP\xe1g", "Del": "Supr", "Ins": "Ins", "Print": "Impr", "Scrl": "BloqD", "Pause": "Pausa",
           "Num": "BloqN", "Break": "Inter", "SetUp": "Conf", "Send": "Envi", "Reset": "Reset",
           "Alt": "Alt", "AltGr": "AltGr", "Enter": "Intro", "Esc": "Esc", "Funct": "Func",
           "Up": "Arrib", "Down": "Abajo", "Left": "Izq", "Right": "Der"},
}


def key(code, cls, first, second=None, third="", font=1):
    return (code, cls, font, first, first if second is None else second, third)


def one(code, label):
    return key(code, ONE, label)


def glyph(code, g, second=None):
    return key(code, ONE, g, second, font=0)


# ---------------------------------------------------------------------------
# keypad_vt: the VT420 keyboard (terminal key numbers of the session side).

def vt_keys():
    k = {}
    for i in range(20):
        k["F%d" % (i + 1)] = one(i + 1, "F%d" % (i + 1))
    k["F15"] = one(15, "Help")
    k["F16"] = one(16, "Do")
    for i, c in enumerate(LETTERS):
        k[c] = ("typewriter", 21 + i)
    for i, c in enumerate(DIGITS):
        k[c] = ("typewriter", 47 + i)
    for i, p in enumerate(["MINUS", "EQUAL", "LBR", "RBR", "SEMI", "QUOT", "COMMA", "DOT", "SLASH", "BSL", "GRV"]):
        k[p] = ("typewriter", 57 + i)
    k["LT"] = ("typewriter", 68)
    k.update({
        "Delete": glyph(69, G_DELETE), "Tab": glyph(70, G_TAB), "Return": glyph(71, G_RETURN),
        "Ctrl": one(72 | CTRL, "Ctrl"), "Lock": one(73 | LOCK, "Lock"),
        "LShift": glyph(74 | LSHIFT, G_SHIFT), "RShift": glyph(75 | RSHIFT, G_SHIFT),
        "LAlt": one(76 | LALT, "Alt"), "RAlt": one(77 | RALT, "Alt"),
        "LCompose": one(78, "Comp"), "RCompose": one(79, "Comp"),
        "Find": one(80, "Find"), "Insert": one(81, "Ins"), "Remove": one(82, "Remov"),
        "Select": one(83, "Selct"), "Prev": one(84, "Prev"), "Next": one(85, "Next"),
        "Up": glyph(86, G_UP), "Left": glyph(87, G_LEFT), "Down": glyph(88, G_DOWN), "Right": glyph(89, G_RIGHT),
        "PF1": one(90, "PF1"), "PF2": one(91, "PF2"), "PF3": one(92, "PF3"), "PF4": one(93, "PF4"),
        "KP.": one(104, "."), "KP-": one(105, "-"), "KP,": one(106, ","), "KPEnter": one(107, "Enter"),
        "Space": one(108, ""),
    })
    for i in range(10):
        k["KP%d" % i] = one(94 + i, str(i))
    return k


VT_FULL = [
    "F1 F2 F3 F4 F5 | F6 F7 F8 F9 F10 | F11 F12 F13 F14 | F15:6 F16 | F17 F18 F19 F20",
    "^2 GRV 1 2 3 4 5 6 7 8 9 0 MINUS EQUAL Delete:5 _3 | Find Insert Remove | PF1 PF2 PF3 PF4",
    "Tab:5 Q W E R T Y U I O P LBR RBR _3 Return:T | Select Prev Next | KP7 KP8 KP9 KP-",
    "Ctrl Lock:5 A S D F G H J K L SEMI QUOT BSL _3 | _3 Up _3 | KP4 KP5 KP6 KP,",
    "LShift:6 LT Z X C V B N M COMMA DOT SLASH RShift:6 _2 | Left Down Right | KP1 KP2 KP3 KPEnter:T",
    "LCompose:5 LAlt:5 Space:19 RAlt:5 RCompose:5 _8 | _9 | KP0:6 KP.",
]
VT_ABBREVIATED = [
    "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10",
    "F11 F12 F13 F14 F15 F16 F17 F18 F19 F20",
    "Find Insert Remove Up PF1 PF2 PF3 PF4",
    "Select Prev Next Left Down Right",
]

# ---------------------------------------------------------------------------
# keypad_wyse: the WY-60 ASCII keyboard (the session's Wyse key numbers).

def wyse_keys():
    k = {}
    for i in range(16):
        k["F%d" % (i + 1)] = one(i + 1, "F%d" % (i + 1))
    for i, c in enumerate(LETTERS):
        k[c] = ("typewriter", 19 + i)
    for i, c in enumerate(DIGITS):
        k[c] = ("typewriter", 45 + i)
    for i, p in enumerate(["MINUS", "EQUAL", "LBR", "RBR", "GRV", "SEMI", "QUOT", "COMMA", "DOT", "SLASH", "BSL"]):
        k[p] = ("typewriter", 73 + i)
    k.update({
        "SetUp": one(17, "SetUp"), "Break": one(18, "Break"), "Esc": one(55, "Esc"), "Tab": glyph(56, G_TAB),
        "LShift": glyph(57 | LSHIFT, G_SHIFT), "Funct": one(58, "Funct"), "RShift": glyph(59 | RSHIFT, G_SHIFT),
        "Caps": one(60 | LOCK, "Caps"), "Space": one(61, ""), "Backspace": glyph(62, G_BACKSPACE),
        "Del": one(63, "Del"), "Send": key(64, OTHER, "Send", "Print"), "Return": glyph(65, G_RETURN),
        "NextPage": key(66, OTHER, "NxtPg", "PrvPg"), "Ctrl": one(67 | CTRL, "Ctrl"), "Home": one(68, "Home"),
        "Up": glyph(69, G_UP), "Down": glyph(70, G_DOWN), "Left": glyph(71, G_LEFT), "Right": glyph(72, G_RIGHT),
        "InsChar": key(84, OTHER, "InsCh", "InsLn"), "DelChar": key(85, OTHER, "DelCh", "DelLn"),
        "ClrScrn": key(86, OTHER, "ClrLn", "ClrSc"), "Replace": key(87, OTHER, "Repl", "Ins"),
        "KP-": one(88, "-"), "KP,": one(89, ","), "KPEnter": one(90, "Enter"), "KP0": one(100, "0"),
        "KP.": one(101, "."),
    })
    for i in range(1, 10):
        k["KP%d" % i] = one(90 + i, str(i))
    return k


WYSE_FULL = [
    "F1 F2 F3 F4 | F5 F6 F7 F8 | F9 F10 F11 F12 | F13 F14 F15 F16 | SetUp Break",
    "^2 Esc 1 2 3 4 5 6 7 8 9 0 MINUS EQUAL Backspace:6 Del | InsChar DelChar ClrScrn Replace",
    "Tab:5 Q W E R T Y U I O P LBR RBR GRV Send:4 _4 | KP7 KP8 KP9 KP-",
    "Ctrl:6 A S D F G H J K L SEMI QUOT Return:6 NextPage _4 | KP4 KP5 KP6 KP,",
    "Funct LShift:4 Z X C V B N M COMMA DOT SLASH RShift:5 Up Home _4 | KP1 KP2 KP3 KPEnter:T",
    "Caps:6 Space:30 BSL Left Down Right _4 | KP0:6 KP.",
]
WYSE_ABBREVIATED = [
    "F1:4 F2:4 F3:4 F4:4 F5:4 F6:4 F7:4 F8:4 | SetUp:4 Break:4",
    "F9:4 F10:4 F11:4 F12:4 F13:4 F14:4 F15:4 F16:4 | Funct:4 Home:4",
    "^2 _4 Up:4",
    "Left:4 Down:4 Right:4",
]

# ---------------------------------------------------------------------------
# keypad_3270 and keypad_5250: the 122-key typewriter keyboards. Letters are
# key numbers 64-89 and digits 90-99; the other keys take free numbers.

def host_keys(pf, pairs, group, editing, enter):
    k = {}
    for i in range(24):
        k["PF%d" % (i + 1)] = key(i + 1, FUNCTION, "%s%d" % (pf, i + 1))
    for i, c in enumerate(LETTERS):
        k[c] = ("typewriter", 64 + i)
    for i, c in enumerate(DIGITS):
        k[c] = ("typewriter", 90 + i)
    free = iter(list(range(25, 64)) + list(range(100, 200)))
    named = lambda label, bits=0: one(next(free) | bits, label)
    for i, label in enumerate(group):
        k["G%d" % i] = named(label)
    for i, label in enumerate(pairs):
        k["P%d" % i] = named(label)
    for i, label in enumerate(editing):
        k["E%d" % i] = named(label)
    for p in PUNCT:
        if p not in ("LBR", "RBR", "GRV"):
            k[p] = ("typewriter", next(free))
    k["GRV"] = ("typewriter", next(free))
    k["CENT"] = key(next(free), SYMBOL, "\xa2", "!")
    k["LBRACE"] = key(next(free), SYMBOL, "{", "}")
    k.update({
        "Backspace": glyph(next(free), G_BACKSPACE), "Tab": glyph(next(free), G_TAB),
        "Return": glyph(next(free), G_RETURN), "Lock": one(next(free) | LOCK, "Lock"),
        "LShift": glyph(next(free) | LSHIFT, G_SHIFT), "RShift": glyph(next(free) | RSHIFT, G_SHIFT),
        "Reset": one(next(free), "Reset"), "LAlt": one(next(free) | LALT, "Alt"),
        "RAlt": one(next(free) | RALT, "Alt"), "Enter": one(next(free), "Enter"),
        "Space": one(next(free), ""), "Up": glyph(next(free), G_UP), "Down": glyph(next(free), G_DOWN),
        "Left": glyph(next(free), G_LEFT), "Right": glyph(next(free), G_RIGHT), "Blank": one(next(free), ""),
        "KPBlank1": one(next(free), ""), "KPBlank2": one(next(free), ""), "KP,": one(next(free), ","),
        "KPSpc": one(next(free), "Spc"), "KPTab": glyph(next(free), G_TOLEFT), "KP-": one(next(free), "-"),
        "KPEnter": enter(next(free)), "KP.": one(next(free), "."),
    })
    for i in range(10):
        k["KP%d" % i] = one(next(free), str(i))
    return k


def host_full(pf):
    return [
        " ".join("PF%d:4" % i for i in range(13, 25)),
        " ".join("PF%d:4" % i for i in range(1, 13)),
        "^2 P0:4 P1:4 | GRV 1 2 3 4 5 6 7 8 9 0 MINUS EQUAL Backspace:6 | G0 G1 G2 | KPBlank1 KPBlank2 KP, KPSpc",
        "P2:4 P3:4 | Tab:5 Q W E R T Y U I O P CENT BSL _1 Return:T | E0 E1 E2 | KP7 KP8 KP9 KPTab",
        "P4:4 P5:4 | Lock:6 A S D F G H J K L SEMI QUOT LBRACE _3 | _3 Up _3 | KP4 KP5 KP6 KP-",
        "P6:4 P7:4 | LShift:4 LT Z X C V B N M COMMA DOT SLASH RShift:8 | Left Blank Right | KP1 KP2 KP3 KPEnter:T",
        "P8:4 P9:4 | Reset:5 LAlt:5 Space:19 RAlt:5 Enter:5 _6 | _3 Down _3 | KP0:6 KP.",
    ]


HOST_ABBREVIATED_3270 = [
    " ".join("PF%d:4" % i for i in range(13, 25)),
    " ".join("PF%d:4" % i for i in range(1, 13)),
    "^2 P0:4 P1:4 | G0 G1 G2 | E0 E1 E2",
    "P2:4 P3:4 | _9 | _3 Up _3",
    "P4:4 P5:4 | _9 | Left Blank Right",
    "P6:4 P7:4 | Reset:5 LAlt:5 | _3 Down _3",
    "P8:4 P9:4 | RAlt:5 Enter:5",
]
HOST_ABBREVIATED_5250 = HOST_ABBREVIATED_3270[:-1] + [
    "P8:4 P9:4 | RAlt:5 Enter:5 | X0:4 X1:4 X2:4 X3:4 X4:4 X5:4"]


def keys_3270():
    return host_keys("PF", ["Attn", "Clr", "Cur", "ErFd", "ExSel", "Eof", "", "", "", ""],
                     ["PA1", "PA2", "PA3"], ["Ins", "Home", "Del"], lambda c: one(c, "Enter"))


def keys_5250():
    k = host_keys("F", ["Attn", "SysRq", "Help", "ErIn", "Print", "FdExt", "", "", "", ""],
                  ["Dup", "PA1", "PA2"], ["Ins", "Home", "Del"], lambda c: key(c, OTHER, "Fd+", "Fd-"))
    extra = iter(range(200, 300))
    for i, label in enumerate(["RollU", "RollD", "Fd+", "Fd-", "Rec", "PA3"]):
        k["X%d" % i] = one(next(extra), label)
    return k


# ---------------------------------------------------------------------------
# keypad_pc: the PC 101/102-key keyboard (Windows virtual-key codes).

PC_POSITION_VK = {"GRV": 0xC0, "MINUS": 0xBD, "EQUAL": 0xBB, "LBR": 0xDB, "RBR": 0xDD, "BSL": 0xDC,
                  "SEMI": 0xBA, "QUOT": 0xDE, "LT": 0xE2, "COMMA": 0xBC, "DOT": 0xBE, "SLASH": 0xBF}


def pc_keys():
    k = {}
    for i in range(12):
        k["F%d" % (i + 1)] = one(0x70 + i, "F%d" % (i + 1))
    for c in LETTERS + DIGITS + PUNCT:
        k[c] = ("pc-typewriter", c)
    k.update({
        "Esc": one(0x1B, "Esc"), "Print": one(0x2C | TWICE, "Print"), "Scrl": one(0x91, "Scrl"),
        "Pause": one(0x13, "Pause"), "Backspace": glyph(0x08, G_BACKSPACE), "Insert": one(0x2D | TWICE, "Ins"),
        "Home": one(0x24 | TWICE, "Home"), "PgUp": one(0x21 | TWICE, "PgUp"), "Num": one(0x90, "Num"),
        "KP/": one(0x6F | TWICE, "/"), "KP*": one(0x6A, "*"), "KP-": one(0x6D, "-"), "Tab": glyph(0x09, G_TAB),
        "Delete": one(0x2E | TWICE, "Del"), "End": one(0x23 | TWICE, "End"), "PgDn": one(0x22 | TWICE, "PgDn"),
        "KP+": one(0x6B, "+"), "Caps": one(0x14 | LOCK, "Caps"), "Enter": glyph(0x0D, G_RETURN),
        "LShift": glyph(0x10 | LSHIFT, G_SHIFT), "RShift": glyph(0x10 | RSHIFT, G_SHIFT),
        "Up": glyph(0x26 | TWICE, G_UP), "KPEnter": one(0x0D | TWICE, "Enter"), "LCtrl": one(0x11 | CTRL, "Ctrl"),
        "LAlt": one(0x12 | LALT, "Alt"), "Space": one(0x20, ""), "RAlt": one(0x12 | RALT | TWICE, "Alt"),
        "AltGr": one(0x12 | ALTGR | TWICE, "AltGr"), "RCtrl": one(0x11 | RCTRL | TWICE, "Ctrl"),
        "Left": glyph(0x25 | TWICE, G_LEFT), "Down": glyph(0x28 | TWICE, G_DOWN),
        "Right": glyph(0x27 | TWICE, G_RIGHT), "KP0": key(0x60, OTHER, "Ins", "0"),
        "KP.": key(0x6E, OTHER, "Del", "."), "LWin": one(0x5B, "Win"), "RWin": one(0x5C, "Win"),
        "Apps": one(0x5D, "Menu"), "SysRq": one(0x2C, "SysRq"),
    })
    # The keypad: its editing function, the digit with Shift (or Num Lock).
    for i, first in zip(range(1, 10), ["End", "Down", "PgDn", "Left", "", "Right", "Home", "Up", "PgUp"]):
        k["KP%d" % i] = key(0x60 + i, OTHER, first, str(i))
    return k


PC_TOP = [
    "Esc _3 F1 F2 F3 F4 _2 F5 F6 F7 F8 _2 F9 F10 F11 F12 | Print Scrl Pause",
    "^2 GRV 1 2 3 4 5 6 7 8 9 0 MINUS EQUAL Backspace:6 | Insert Home PgUp | Num KP/ KP* KP-",
]
PC_101 = PC_TOP + [
    "Tab:5 Q W E R T Y U I O P LBR RBR BSL:4 | Delete End PgDn | KP7 KP8 KP9 KP+:T",
    "Caps:6 A S D F G H J K L SEMI QUOT Enter:6 | _9 | KP4 KP5 KP6",
    "LShift:7 Z X C V B N M COMMA DOT SLASH RShift:8 | _3 Up _3 | KP1 KP2 KP3 KPEnter:T",
    "LCtrl:5 LAlt:5 Space:19 RAlt:5 RCtrl:5 _6 | Left Down Right | KP0:6 KP.",
]
PC_102 = PC_TOP + [
    "Tab:5 Q W E R T Y U I O P LBR RBR _1 Enter:T | Delete End PgDn | KP7 KP8 KP9 KP+:T",
    "Caps:6 A S D F G H J K L SEMI QUOT BSL _3 | _9 | KP4 KP5 KP6",
    "LShift:4 LT Z X C V B N M COMMA DOT SLASH RShift:8 | _3 Up _3 | KP1 KP2 KP3 KPEnter:T",
    "LCtrl:5 LAlt:5 Space:19 AltGr:5 RCtrl:5 _6 | Left Down Right | KP0:6 KP.",
]
PC_105 = PC_102[:-1] + [
    "LCtrl:4 LWin LAlt:4 Space:19 AltGr:4 RWin Apps RCtrl:5 | Left Down Right | KP0:6 KP."]
PC_84 = [
    "F1 F2 | Esc 1 2 3 4 5 6 7 8 9 0 MINUS EQUAL BSL Backspace:5 | Num Scrl",
    "F3 F4 | Tab:5 Q W E R T Y U I O P LBR RBR Enter:T | KP7 KP8 KP9 KP-",
    "F5 F6 | LCtrl:5 A S D F G H J K L SEMI QUOT GRV _3 | KP4 KP5 KP6 KP+:T",
    "F7 F8 | LShift:5 Z X C V B N M COMMA DOT SLASH RShift:5 KP* _1 | KP1 KP2 KP3",
    "F9 F10 | LAlt:5 Space:30 Caps:5 _9 | KP0:6 KP. SysRq",
]
PC_PLACEHOLDER = ("KP.", 1)

# ---------------------------------------------------------------------------

MODULES = {
    "keypad_vt": {
        "keys": vt_keys, "templates": {1: VT_FULL, 2: VT_ABBREVIATED}, "national": True,
        "names": ["DEC US vtemul Keyboard", "DEC US vtemul - Abbreviated Keyboard",
                  "Deutsche DEC vtemul -Tastatur", "Verk\xfcrzte Deutsche DEC vtemul -Tastatur",
                  "Clavier fran\xe7ais DEC vtemul", "Clavier fran\xe7ais simple DEC vtemul",
                  "Teclado DEC espa\xf1ol vtemul", "Teclado DEC espa\xf1ol vtemul - Teclado abreviado"],
    },
    "keypad_wyse": {
        # The session sends the US characters of the typewriter keys in every
        # language, so only the named keys are translated.
        "keys": wyse_keys, "templates": {1: WYSE_FULL, 2: WYSE_ABBREVIATED}, "national": False,
        "names": ["WY-60 ASCII Keyboard", "WY-60 ASCII - Abbreviated Keyboard",
                  "Deutsche WY-60 ASCII -Tastatur", "Verk\xfcrzte Deutsche WY-60 ASCII -Tastatur",
                  "Clavier fran\xe7ais WY-60 ASCII", "Clavier fran\xe7ais simple WY-60 ASCII",
                  "Teclado WY-60 ASCII espa\xf1ol", "Teclado WY-60 ASCII espa\xf1ol - Teclado abreviado"],
    },
    "keypad_3270": {
        "keys": keys_3270, "templates": {1: host_full("PF"), 2: HOST_ABBREVIATED_3270}, "national": True,
        "names": ["3270 US English Typewriter Keyboard", "3270 US English Abbreviated Keyboard",
                  "Deutsche 3270 Schreibmaschinen-Tastatur", "Verk\xfcrzte Deutsche 3270 -Tastatur",
                  "Clavier fran\xe7ais 3270", "Clavier fran\xe7ais simple 3270",
                  "Teclado espa\xf1ol 3270 de m\xe1quina de escribir", "Teclado espa\xf1ol 3270 abreviado"],
    },
    "keypad_5250": {
        "keys": keys_5250, "templates": {1: host_full("F"), 2: HOST_ABBREVIATED_5250}, "national": True,
        "names": ["5250 US English Typewriter Keyboard", "5250 US English Abbreviated Keyboard",
                  "Deutsche 5250 Schreibmaschinen-Tastatur", "Verk\xfcrzte Deutsche 5250 -Tastatur",
                  "Clavier fran\xe7ais 5250", "Clavier fran\xe7ais simple 5250",
                  "Teclado espa\xf1ol 5250 de m\xe1quina de escribir", "Teclado espa\xf1ol 5250 abreviado"],
    },
    "keypad_pc": {
        "keys": pc_keys, "national": True, "pc": True,
        "templates": {1: PC_101, 2: PC_84, 3: PC_102, 4: VT_FULL, 5: PC_105},
        # Layout number: template, or the placeholder of the abbreviated ones.
        "layouts": {1: 1, 2: PC_PLACEHOLDER, 3: 3, 4: PC_PLACEHOLDER, 5: 3, 6: PC_PLACEHOLDER, 7: 3,
                    8: PC_PLACEHOLDER},
        "names": ["US Enhanced 101/102 Keyboard", "English Abbrev placeholder",
                  "Deutsche erweiterte Tastatur (102-Tasten)", "Abbrev placeholder",
                  "Clavier fran\xe7ais 102 touches", "Abbrev placeholder",
                  "Teclado espa\xf1ol 102 ampliado", "Abbrev placeholder"],
    },
}
