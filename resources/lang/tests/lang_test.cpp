// The German, French and Spanish modules of every owner, registered with
// regsvr32: each is found under its owner's resource key and language, the
// utility library's localized loads of the owner's strings, menus and dialogs
// give the translated texts, the templates keep the owner's ids and layout,
// a language without a module falls back to English, and a Wyse session
// switched to German shows German menus.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <events.h>
#include <host/commmethod.h>
#include <host/cvutil32.h>

#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/toolbars.h"
#include "popupkbd.h"
#include "textdoc.h"
#include "wyse_session.h"

namespace {

// MFC expects one application object, constructed before main runs. main hands this one to
// wysetest::SetUpModule.
CWinApp theApp("language modules test");

// One row for each module whose resources are translated. It is an aggregate, so a row with four
// initializers takes the default languages, while a fifth initializer replaces them.
struct Owner {
    const char* dll;
    const char* module;     // the language modules' name before the language
    const char* key;        // the owner's module key
    const char* langKey;    // the resource key its language modules write
    const char* languages = "de fr es";
    // "zmodem" gives "zmodem.dll" and "orvahost" gives "orvahost.exe". The extension has to be
    // exact because the result goes straight to LoadLibrary.
    std::string File() const { return std::string(dll) + (strcmp(dll, "orvahost") == 0 ? ".exe" : ".dll"); }
    // A plain substring search is enough because the suffixes are two letters long and parted by
    // blanks, so none can match across two neighbours. For the toolbar row, "de" is not found in
    // "fr" and the module is skipped.
    bool Has(const char* suffix) const { return strstr(languages, suffix) != nullptr; }
    // The owner is the host program, whose own resources beside the component's stay English.
    bool Shared() const { return strcmp(dll, "orvahost") == 0; }
};
// key and langKey differ in the Wyse row, WYSE against Wyse. The registration test needs that
// difference to show that a lookup ignores case, so do not make the two spellings equal. In the
// last three rows the DLL name and the module name differ as well.
const Owner kOwners[] = {
    {"zmodem", "zmodem", "TransferMethod\\ZMODEM", "TransferMethod\\ZMODEM"},
    {"ymodem", "ymodem", "TransferMethod\\YMODEM", "TransferMethod\\YMODEM"},
    {"xmodem", "xmodem", "TransferMethod\\XMODEM", "TransferMethod\\XMODEM"},
    {"textxfer", "textxfer", "Textxfer", "Textxfer"},
    {"vtemul", "vtemul", "Personality\\VT420", "Personality\\VT420"},
    {"wyemul", "wyemul", "Personality\\WYSE", "Personality\\Wyse"},
    // The host's trace utility and telnet method.
    {"orvacomp", "trace", "Utility\\CVTrace", "Utility\\CVTrace"},
    {"orvasvc", "telnet", "CommMethod\\Telnet", "CommMethod\\Telnet"},
    {"orvahost", "toolbar", "Main\\ToolbarManager", "Main\\ToolbarManager", "fr"},
};
struct Language {
    const char* suffix;
    LANGID id;
};
// The suffix is used in file names and the LANGID in registry subkeys and lookups, so the two must
// stay paired. Tests walk this table together with kOwners and skip the pairs that Has refuses.
const Language kLanguages[] = {{"de", 0x407}, {"fr", 0x40C}, {"es", 0x40A}};
const LANGID kItalian = 0x410;   // no module exists for it

// Builds file names such as "zmodem_de.dll". Eight owners with three languages and one with French
// alone give 25 names, which main adds to the servers of the test run.
std::vector<std::string> LanguageModules()
{
    std::vector<std::string> out;
    for (const Owner& o : kOwners)
        for (const Language& l : kLanguages)
            if (o.Has(l.suffix))
                out.push_back(std::string(o.module) + "_" + l.suffix + ".dll");
    return out;
}

std::string RegString(const std::string& subkey, const char* name)
{
    char buf[MAX_PATH * 2] = "";
    DWORD size = sizeof buf - 1;
    // A failed read gives a marker instead of an empty string, so a missing value and a value
    // registered as empty look different in a failed comparison.
    if (RegGetValueA(HKEY_LOCAL_MACHINE, subkey.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return "<absent>";
    return buf;
}

std::string LangSubkey(const char* key, LANGID lang)
{
    char sub[16];
    // The language subkey is four upper-case hexadecimal digits, zero-padded: 0x40C becomes
    // "040C", and the French ZMODEM module is looked for under
    // TransferMethod\ZMODEM\Languages\040C below CVU_MODULES_KEY.
    snprintf(sub, sizeof sub, "%04X", unsigned(lang));
    return std::string(CVU_MODULES_KEY) + "\\" + key + "\\Languages\\" + sub;
}

std::string Text(UINT id, const char* key, LANGID lang)
{
    CLocalizedString s;
    return s.LoadString(id, key, lang) ? std::string(LPCSTR(s)) : "<none>";
}

// Texts of the menu bar's items, and of the items of popup `popup` (-1: none).
std::string MenuItems(HMENU menu, int popup = -1)
{
    std::string out;
    // From here on menu is the popup. GetSubMenu returns null when that position holds no popup,
    // and the loop below then yields an empty text.
    if (popup >= 0)
        menu = GetSubMenu(menu, popup);
    // GetMenuItemCount returns -1 for a bad handle, which also ends the loop at once.
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        char text[256] = "";
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        // A separator has no text, so it shows up as two bars in a row: Copy, a separator and
        // Print give "Copy|Print" with an empty entry between, that is "Copy||Print".
        out += (i ? "|" : "") + std::string(text);
    }
    return out;
}

// The start of text as long as expected (menus may grow at their ends).
std::string Prefix(const std::string& text, const std::string& expected)
{
    // A text shorter than expected comes back whole and so still compares unequal. With
    // "&File|&Edit" expected, "&File|&Edit|&View" is cut to "&File|&Edit" and passes, while
    // "&File" stays as it is and fails.
    return text.substr(0, expected.size());
}

std::string LocalizedMenu(UINT id, const char* key, LANGID lang, int popup = -1)
{
    CMenuMulti menu;
    // The texts are copied into a string while the local menu object still exists, so the result
    // does not depend on the menu's handle.
    return menu.LoadMenu(id, key, lang) ? MenuItems(menu.GetSafeHmenu(), popup) : "<none>";
}

// A dialog of the owner shown through the utility library: its caption and the text of one control.
class CProbeDialog : public CLocalizedDialog {
public:
    CProbeDialog(UINT id, const char* key, LANGID lang, int control)
        : CLocalizedDialog(id, key, lang), m_control(control)
    {
    }
    BOOL OnInitDialog() override
    {
        // The base class goes first so that the control is read after the library's own
        // initialization of the dialog.
        CLocalizedDialog::OnInitDialog();
        // The text has to be copied here, because the controls no longer exist once DoModal has
        // returned.
        GetDlgItemText(m_control, m_text);
        return TRUE;
    }
    int m_control;
    // Stays empty if the dialog never reaches OnInitDialog, so a dialog that was not shown fails
    // the text comparison too.
    CString m_text;
};

std::pair<std::string, std::string> ShownDialog(UINT id, const char* key, LANGID lang, int control)
{
    // The first record is taken below as this dialog's, so records of earlier dialogs must be
    // dropped first.
    AfxTestHook::Reset();
    // The expectation has to be in place before DoModal, which would otherwise wait for a user. It
    // names the template and has the hook press Cancel.
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(id).Press(IDCANCEL);
    CProbeDialog dlg(id, key, lang, control);
    dlg.DoModal();
    std::vector<AfxTestRecord> records = AfxTestHook::Records();
    return {records.empty() ? "<not shown>" : records[0].caption, LPCSTR(dlg.m_text)};
}

class LanguageModules : public ::testing::Test {
protected:
    // The owners are loaded, as the host loads them: each registers its English resources.
    static void SetUpTestSuite()
    {
        // The host program is mapped as data, since its resources are needed and its code must not
        // run in the test process. The others are loaded normally, so that their start-up code
        // runs and registers them.
        for (const Owner& o : kOwners)
            Handles()[o.dll] = o.Shared() ? LoadLibraryExA(o.File().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)
                                          : LoadLibraryA(o.File().c_str());
    }
    // The owners are deliberately left loaded here: nothing in the suite frees the handles kept in
    // the map.
    static void TearDownTestSuite() {}
    static std::map<std::string, HMODULE>& Handles()
    {
        // Created on first use and shared by the tests of the suite. Indexing with a DLL name that
        // is not in the map adds a null handle, which SetUp would report as a failed load.
        static std::map<std::string, HMODULE> h;
        return h;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // handles without checking them again.
        for (const Owner& o : kOwners)
            ASSERT_NE(nullptr, Handles()[o.dll]) << o.dll << ".dll did not load";
    }
};

TEST_F(LanguageModules, EachRegistersUnderItsOwnersKeyAndLanguageWithItsDescription)
{
    // Keyed by module name without extension and compared word for word, so the shorter wording of
    // ymodem_es matters. A module added to kOwners needs an entry here, because at() throws for a
    // name it does not find.
    const std::map<std::string, std::string> descriptions = {
        {"zmodem_de", "German resources for ZModem file transfer method"},
        {"zmodem_fr", "French resources for ZModem file transfer method"},
        {"zmodem_es", "Spanish resources for ZModem file transfer method"},
        {"ymodem_de", "German resources for YModem file transfer method"},
        {"ymodem_fr", "French resources for YModem file transfer method"},
        {"ymodem_es", "Spanish resources for YModem transfer method"},
        {"xmodem_de", "German resources for XModem file transfer method"},
        {"xmodem_fr", "French resources for XModem file transfer method"},
        {"xmodem_es", "Spanish resources for XModem file transfer method"},
        {"textxfer_de", "German resources for text transfer module"},
        {"textxfer_fr", "French resources for text transfer module"},
        {"textxfer_es", "Spanish resources for text transfer module"},
        {"vtemul_de", "German resources for vtemul emulator"},
        {"vtemul_fr", "French resources for vtemul emulator"},
        {"vtemul_es", "Spanish resources for vtemul emulator"},
        {"wyemul_de", "German resources for Wyse emulator"},
        {"wyemul_fr", "French resources for Wyse emulator"},
        {"wyemul_es", "Spanish resources for Wyse emulator"},
        {"trace_de", "German resources for trace utility"},
        {"trace_fr", "French resources for trace utility"},
        {"trace_es", "Spanish resources for trace utility"},
        {"telnet_de", "German resources for telnet communication method"},
        {"telnet_fr", "French resources for telnet communication method"},
        {"telnet_es", "Spanish resources for telnet communication method"},
        {"toolbar_fr", "French resources for toolbar manager"},
    };
    for (const Owner& o : kOwners)
        for (const Language& l : kLanguages) {
            if (!o.Has(l.suffix))
                continue;
            const std::string module = std::string(o.module) + "_" + l.suffix;
            const std::string subkey = LangSubkey(o.langKey, l.id);
            std::string path = RegString(subkey, "Path");
            // The path may have been registered in any case, while the names in kOwners are
            // lower-case, so it is lowered before the search. The leading backslash in the search
            // makes the whole file name match and not just its end.
            CharLowerA(&path[0]);
            EXPECT_NE(std::string::npos, path.find("\\" + module + ".dll")) << subkey << ": " << path;
            EXPECT_EQ(descriptions.at(module), RegString(subkey, "Description")) << module;
            // A language module has no class, short name or module numbers of its own.
            HKEY k;
            // Starts at zero so that a failed query cannot pass for the expected count of two.
            DWORD values = 0;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ, &k)) << subkey;
            RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr);
            RegCloseKey(k);
            // Path and Description were both read above, so a count of two proves that no further
            // value exists under the subkey.
            EXPECT_EQ(2u, values) << module << ": only Path and Description";
            // Found by the owner's key whatever its case.
            EXPECT_TRUE(IsLanguageModuleAvailable(o.key, l.id)) << module;
            EXPECT_TRUE(IsLanguageModuleAvailable(o.langKey, l.id)) << module;
        }
}

TEST_F(LanguageModules, StringsMenusAndDialogsOfEachOwnerComeTranslated)
{
    // Used by three tables. In strings and menus id is a resource id, but in popups it is the
    // position of a popup inside menu 133.
    struct Case {
        const char* key;
        LANGID lang;
        UINT id;
        const char* text;
    };
    // A hexadecimal escape swallows every hexadecimal digit after it, so a literal is split where
    // the next letter is one of a to f: "R\xE9" "ception" gives R, the byte E9 and then "ception".
    // Joined, the escape would run on into the c and no longer be one byte. Keep such splits when
    // editing the texts.
    const Case strings[] = {
        {"TransferMethod\\ZMODEM", 0x407, 2012, "ZMODEM senden"},
        {"TransferMethod\\ZMODEM", 0x40C, 2012, "Envoi ZMODEM"},
        {"TransferMethod\\ZMODEM", 0x40A, 2012, "Env\xEDo ZMODEM"},
        {"TransferMethod\\YMODEM", 0x407, 2019, "YMODEM empfangen"},
        {"TransferMethod\\YMODEM", 0x40C, 2019, "R\xE9" "ception YMODEM"},
        {"TransferMethod\\YMODEM", 0x40A, 2019, "Recepci\xF3n YMODEM"},
        {"TransferMethod\\XMODEM", 0x407, 30007, "Wird abgebrochen..."},
        {"TransferMethod\\XMODEM", 0x40C, 30000, "%s %d sur %d"},
        {"TransferMethod\\XMODEM", 0x40A, 2016, "Recepci\xF3n XMODEM"},
        {"Textxfer", 0x407, 4, "Die Datei %s ist bereits vorhanden."},
        {"Textxfer", 0x40C, 4, "Le fichier %s existe d\xE9j\xE0."},
        {"Textxfer", 0x40A, 4, "El archivo %s ya existe."},
        {"Personality\\VT420", 0x407, 2480, "Deutsch"},
        {"Personality\\VT420", 0x40C, 2480, "Allemand"},
        {"Personality\\VT420", 0x40A, 2480, "Alem\xE1n"},
        {"Personality\\WYSE", 0x407, 318, "&Trennen"},
        {"Personality\\WYSE", 0x40C, 318, "&D\xE9" "connecter"},
        {"Personality\\WYSE", 0x40A, 318, "&Desconectar"},
        // The session's own texts shared by both personalities.
        {"Personality\\WYSE", 0x407, 258, "Die E-Mail-Anwendung kann nicht gestartet werden.  Vergewissern Sie sich, "
                                          "dass Ihre E-Mail-Anwendung richtig installiert ist."},
        {"Personality\\WYSE", 0x40C, 33334, "Toutes les donn\xE9" "es re\xE7ues|*.CAP|Fichiers texte|*.TXT|"
                                            "Tous les fichiers|*.*|"},
        {"Personality\\WYSE", 0x40A, 260, "Esta sesi\xF3n contiene un script de una versi\xF3n anterior de Corvalin. "
                                          "\xBF" "Desea convertirlo?  Si responde \"No\" se eliminar\xE1 la asignaci\xF3n "
                                          "del script."},
        {"Personality\\VT420", 0x407, 3925, "Ein anderes Makro ist bereits aktiv."},
        {"Personality\\VT420", 0x40C, 3904, "&Envoyer \xE0 l'h\xF4te"},
        {"Personality\\VT420", 0x40A, 32806, "Pantalla + &historial"},
        {"Utility\\CVTrace", 0x407, 1404, "Empfangen"},
        {"Utility\\CVTrace", 0x40C, 1400, "Trace de la session %1"},
        {"Utility\\CVTrace", 0x40A, 1406, "No se puede crear el archivo de seguimiento %1."},
        {"CommMethod\\Telnet", 0x407, 1304, "Der Port muss eine Zahl von 1 bis 65535 sein."},
        {"CommMethod\\Telnet", 0x40C, 1300, "Connexion Telnet"},
        {"CommMethod\\Telnet", 0x40A, 1301, "Conexi\xF3n TCP"},
        {"Main\\ToolbarManager", 0x40C, 0xE132, "Disposer les fen\xEAtres de session en cascade\nCascade"},
    };
    // The ids in the table are mostly decimal and the languages hexadecimal, so the message
    // switches the stream back to decimal before it prints the id.
    for (const Case& c : strings)
        EXPECT_EQ(c.text, Text(c.id, c.key, c.lang)) << c.key << " " << std::hex << c.lang << std::dec << " " << c.id;

    const Case menus[] = {
        {"Personality\\WYSE", 0x407, 1799, "&Datei|&Bearbeiten|&Ansicht"},
        {"Personality\\WYSE", 0x40C, 1799, "&Fichier|&\xC9" "dition|&Affichage"},
        {"Personality\\WYSE", 0x40A, 1799, "&Archivo|&Edici\xF3n|&Ver"},
        {"Personality\\VT420", 0x407, 1599, "&Datei|&Bearbeiten|&Ansicht|&Verbindung"},
        {"Personality\\VT420", 0x40C, 1599, "&Fichier|&\xC9" "dition|&Affichage|&Connexion"},
        {"Personality\\VT420", 0x40A, 1599, "&Archivo|&Edici\xF3n|&Ver|&Conexi\xF3n"},
    };
    // Just the leading items are compared, so further menus after the listed ones do not break the
    // test.
    for (const Case& c : menus)
        EXPECT_EQ(c.text, Prefix(LocalizedMenu(c.id, c.key, c.lang), c.text)) << c.key << " " << std::hex << c.lang;
    // The text view's pop-up menu with the forms of its Send item.
    const Case popups[] = {
        {"Personality\\WYSE", 0x407, 0, "&Kopieren|&Einf\xFCgen|&Bildschirm markieren||In Da&tei kopieren...|"
                                        "A&us Datei einf\xFCgen...||&Cursor hierher setzen|%1 an Host &senden||&Drucken..."},
        {"Personality\\WYSE", 0x40C, 1, "&Envoyer \xE0 l'h\xF4te|&Envoyer le mot courant \xE0 l'h\xF4te"},
        {"Personality\\WYSE", 0x40A, 0, "&Copiar|&Pegar|Seleccio&nar pantalla||Copiar a &archivo...|"
                                        "Pegar &desde archivo..."},
    };
    // The id column goes in as the popup's position. Read directly from the resource, the Send
    // item still holds its %1 placeholder; the pop-up menu test further down sees it with a word
    // filled in.
    for (const Case& c : popups)
        EXPECT_EQ(c.text, Prefix(LocalizedMenu(133, c.key, c.lang, int(c.id)), c.text)) << std::hex << c.lang;
    // A popup's items with their shortcuts.
    const std::string file = "&Neu...\tStrg+N|\xD6&" "ffnen...\tStrg+O|Sitzung &speichern\tStrg+S|Sitzung speichern &unter...|Sch&lie\xDF" "en";
    // The shortcut is part of the item's text, after a tab, so "Strg+N" in place of "Ctrl+N" shows
    // that it is translated along with the name.
    EXPECT_EQ(file, Prefix(LocalizedMenu(1799, "Personality\\WYSE", 0x407, 0), file));

    // control is the id of the control whose text is compared, and caption is the title the test
    // hook recorded for the whole dialog.
    struct DialogCase {
        const char* key;
        LANGID lang;
        UINT id;
        int control;
        const char* caption;
        const char* text;
    };
    // Some rows check IDOK or IDCANCEL, since the labels of these buttons come from the template
    // and have to be translated like any other text.
    const DialogCase dialogs[] = {
        {"TransferMethod\\ZMODEM", 0x407, 1, 104, "ZMODEM-Eigenschaften", "&Automatische Downloads zulassen"},
        {"TransferMethod\\ZMODEM", 0x40C, 1, 104, "Propri\xE9t\xE9s ZMODEM",
         "Autoriser les t\xE9l\xE9" "chargements &automatiques"},
        {"TransferMethod\\ZMODEM", 0x40A, 1, 104, "Propiedades de ZMODEM", "Permitir descargas &autom\xE1ticas"},
        {"TransferMethod\\YMODEM", 0x407, 105, IDCANCEL, "YMODEM-Eigenschaften", "Abbrechen"},
        {"TransferMethod\\XMODEM", 0x40C, 101, IDCANCEL, "Propri\xE9t\xE9s XMODEM", "Annuler"},
        {"TransferMethod\\XMODEM", 0x40A, 101, IDOK, "Propiedades de XMODEM", "Aceptar"},
        {"Textxfer", 0x407, 101, 1001, "Corvalin", "&Anh\xE4ngen"},
        {"Textxfer", 0x40A, 101, 1001, "Corvalin", "&Anexar"},
        {"Personality\\WYSE", 0x407, 285, IDCANCEL, "Datei\xFC" "bertragungsprotokoll", "Abbrechen"},
        {"Personality\\VT420", 0x40C, 285, IDCANCEL, "Protocole de transfert de fichiers", "Annuler"},
        {"CommMethod\\Telnet", 0x407, 130, 103, "Telnet-Verbindung", "&Optionen..."},
        {"CommMethod\\Telnet", 0x40C, 132, IDCANCEL, "Options Telnet", "Annuler"},
        {"CommMethod\\Telnet", 0x40A, 132, IDOK, "Opciones de Telnet", "Aceptar"},
        {"Main\\ToolbarManager", 0x40C, 137, 1372, "Barres d'outils", "&Fen\xEAtres"},
    };
    // Caption and control text are checked separately, so a dialog that was not shown fails both,
    // with "<not shown>" as its caption.
    for (const DialogCase& d : dialogs) {
        std::pair<std::string, std::string> shown = ShownDialog(d.id, d.key, d.lang, d.control);
        EXPECT_EQ(d.caption, shown.first) << d.key << " " << std::hex << d.lang << std::dec << " dialog " << d.id;
        EXPECT_EQ(d.text, shown.second) << d.key << " " << std::hex << d.lang << std::dec << " dialog " << d.id;
    }
}

TEST_F(LanguageModules, ALanguageWithoutAModuleFallsBackToEnglish)
{
    // The premise of the rest of the test: if a module answered for this language, the English
    // texts below would prove nothing about the fallback.
    for (const Owner& o : kOwners)
        EXPECT_FALSE(IsLanguageModuleAvailable(o.key, kItalian)) << o.key;
    EXPECT_EQ("ZMODEM Send", Text(2012, "TransferMethod\\ZMODEM", kItalian));
    EXPECT_EQ("File %s already exists.", Text(4, "Textxfer", kItalian));
    EXPECT_EQ("&File|&Edit|&View", Prefix(LocalizedMenu(1799, "Personality\\WYSE", kItalian), "&File|&Edit|&View"));
    // The control's text is not looked at here. The caption alone tells which language the
    // template came from.
    EXPECT_EQ("ZMODEM Properties", ShownDialog(1, "TransferMethod\\ZMODEM", kItalian, 104).first);
    EXPECT_EQ("Telnet Connection", Text(1300, "CommMethod\\Telnet", kItalian));
    // The session's own texts are in both personalities.
    for (const char* key : {"Personality\\WYSE", "Personality\\VT420"}) {
        EXPECT_EQ("Unable to start Mail application.  Make sure your mail application is installed correctly.",
                  Text(258, key, kItalian)) << key;
        EXPECT_EQ("Another macro is already active.", Text(3925, key, kItalian)) << key;
        EXPECT_EQ("Scr&een", Text(32807, key, kItalian)) << key;
        EXPECT_EQ("Start &Capture...", Text(32830, key, kItalian)) << key;
        EXPECT_EQ("This session contains a script from a previous version of Corvalin. Should it be converted?  "
                  "Answering \"No\" will remove the script mapping.", Text(260, key, kItalian)) << key;
    }
    EXPECT_EQ("&Copy|&Paste|Select Scree&n||Copy &to File...",
              Prefix(LocalizedMenu(133, "Personality\\WYSE", kItalian, 0), "&Copy|&Paste|Select Scree&n||Copy &to File..."));
    // A name the language modules leave out comes from the owner in every language.
    for (const Language& l : kLanguages)
        EXPECT_EQ("User-defined", Text(30583, "Personality\\VT420", l.id)) << l.suffix;
}

// The parts of a dialog template that must stay the owner's: everything but texts.
struct DialogShape {
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    // Records whether there is a caption and not what it says, since the wording is expected to
    // differ between the languages.
    bool hasCaption = false;
    // Point size, weight, italic flag and face joined by slashes, for example "8/400/0/MS Shell
    // Dlg". A translated template with another font would give the dialog another size on screen,
    // because dialog units depend on the font.
    std::string font;
    // The control's own text is left out on purpose, being the one thing a translation may change.
    // Anything added here must also be added to operator==, or a difference in it goes unnoticed.
    struct Item {
        DWORD id, style, exStyle;
        short x, y, cx, cy;
        std::string cls;
        bool operator==(const Item& o) const
        {
            return id == o.id && style == o.style && exStyle == o.exStyle && x == o.x && y == o.y && cx == o.cx &&
                   cy == o.cy && cls == o.cls;
        }
    };
    // Kept in template order and compared in that order, so two controls that swap places count as
    // a difference. That order is also the tab order of the dialog.
    std::vector<Item> items;
    bool operator==(const DialogShape& o) const
    {
        return style == o.style && exStyle == o.exStyle && x == o.x && y == o.y && cx == o.cx && cy == o.cy &&
               hasCaption == o.hasCaption && font == o.font && items == o.items;
    }
};

// Reads a name or an ordinal of a template; false past the end.
bool ReadSzOrOrd(const WORD*& p, const WORD* end, std::string& out)
{
    out.clear();
    if (p >= end)
        return false;
    // The word 0xFFFF announces an ordinal in the word after it. The words FFFF 0080, the
    // predefined button class, give "#128".
    if (*p == 0xFFFF) {
        if (p + 2 > end)
            return false;
        out = "#" + std::to_string(p[1]);
        p += 2;
        return true;
    }
    // Takes the low byte of each UTF-16 unit, which is enough for ASCII class and face names. An
    // empty string is a lone zero word: the loop does not run, out stays empty and the function
    // still succeeds.
    while (p < end && *p)
        out += char(*p++ & 0xFF);
    // The data ended before a terminating zero, so the template is cut short.
    if (p >= end)
        return false;
    ++p;
    return true;
}

bool ParseDialog(const void* data, DWORD size, DialogShape& d)
{
    const WORD* p = static_cast<const WORD*>(data);
    const WORD* end = p + size / 2;
    // The fixed header of an extended template is 26 bytes, and version 1 with signature 0xFFFF
    // identifies the format. The size is tested first, so the empty data of a resource that was
    // not found is refused without being read.
    if (size < 26 || p[0] != 1 || p[1] != 0xFFFF)
        return false;   // the resource compiler writes extended templates
    const BYTE* b = static_cast<const BYTE*>(data);
    d.exStyle = *reinterpret_cast<const DWORD*>(b + 8);
    d.style = *reinterpret_cast<const DWORD*>(b + 12);
    // Byte offset 16, after the help id and the two styles. The position and size follow as words
    // 9 to 12, which completes the 13 words skipped next.
    WORD count = p[8];
    d.x = short(p[9]), d.y = short(p[10]), d.cx = short(p[11]), d.cy = short(p[12]);
    p += 13;
    std::string menu, cls, caption;
    // Menu, window class and caption follow in this fixed order and have variable lengths, so each
    // must be read to find the next, even though only the caption is used.
    if (!ReadSzOrOrd(p, end, menu) || !ReadSzOrOrd(p, end, cls) || !ReadSzOrOrd(p, end, caption))
        return false;
    d.hasCaption = !caption.empty();
    // The font block is present only when the style asks for a font. Reading it regardless would
    // take the first control's data for a font.
    if (d.style & (DS_SETFONT | DS_SHELLFONT)) {
        if (p + 3 > end)
            return false;
        // The low byte of the third word is the italic flag. The high byte is the character set,
        // which is left out of the comparison.
        d.font = std::to_string(p[0]) + "/" + std::to_string(p[1]) + "/" + std::to_string(p[2] & 0xFF);
        p += 3;
        std::string face;
        if (!ReadSzOrOrd(p, end, face))
            return false;
        d.font += "/" + face;
    }
    for (WORD i = 0; i < count; ++i) {
        // Each control starts on a DWORD boundary: an address ending in 6 moves up to 8, and one
        // ending in 8 stays. The rounding works on the address, so the buffer itself must begin on
        // such a boundary for this to agree with the offsets in the template.
        p = reinterpret_cast<const WORD*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
        // 12 words are the 24 fixed bytes of a control: help id, two styles, four shorts and the
        // id.
        if (p + 12 > end)
            return false;
        const DWORD* w = reinterpret_cast<const DWORD*>(p);
        DialogShape::Item item{w[4], w[2], w[1], short(p[6]), short(p[7]), short(p[8]), short(p[9]), {}};
        // The id comes after the four shorts, at byte 20, and is therefore the sixth DWORD. This
        // assignment gives the item the id that is compared.
        item.id = w[5];
        p += 12;
        // Read to get past it and then dropped, since titles are translated.
        std::string title;
        if (!ReadSzOrOrd(p, end, item.cls) || !ReadSzOrOrd(p, end, title) || p >= end)
            return false;
        // After the title comes a word with the byte length of the creation data, which does not
        // count the word itself. A length of 0 moves p just past the word, and 6 moves it 6 bytes
        // further. The check for p >= end above makes sure the word can be read.
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p + 1) + *p);
        d.items.push_back(item);
    }
    return true;
}

// The structure of a menu: ids, flags and nesting, without texts.
std::string MenuShape(HMENU menu)
{
    // A menu with one popup holding a plain item 100 gives "[popup:0:0[100:0:0,],]": id, type and
    // state for each item, with a popup's items in brackets behind it. A null menu gives "[]".
    std::string out = "[";
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // The structure's size must be set or the query fails. The remaining members start at
        // zero.
        MENUITEMINFOA info = {sizeof info, MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU};
        GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
        // A popup's id is its menu handle: its items stand for it.
        out += (info.hSubMenu ? std::string("popup") : std::to_string(info.wID)) + ":" + std::to_string(info.fType) +
               ":" + std::to_string(info.fState);
        if (info.hSubMenu)
            out += MenuShape(info.hSubMenu);
        out += ",";
    }
    return out + "]";
}

// Strings that are names rather than texts (mouse-event names, the VT colour
// and setting key names and terminal model names): the owner's serve every language.
bool IsName(const std::string& owner, UINT id)
{
    // The argument is the owner's DLL name, not its registry key. Both emulators exempt 320 to 337
    // and vtemul exempts two more ranges. String 30583, which the fallback test expects as
    // "User-defined" in every language, lies in the last of them.
    if (owner == "wyemul" || owner == "vtemul")
        if (id >= 320 && id <= 337)
            return true;
    return owner == "vtemul" && ((id >= 29078 && id <= 29299) || (id >= 30550 && id <= 30599));
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    auto* names = reinterpret_cast<std::vector<std::string>*>(param);
    // The name of a resource with a numeric id is that number inside the pointer and must not be
    // read as text. It is stored as "#12", a form that Bytes turns back into an id.
    names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<UINT_PTR>(name)) : name);
    return TRUE;
}

std::vector<std::string> Names(HMODULE module, LPCSTR type)
{
    std::vector<std::string> names;
    // The callback is not called when the module has no resource of the type, so the result is
    // then an empty list and the loops over it do nothing.
    EnumResourceNamesA(module, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

// The resource `name` of the given type in exactly the language, as bytes.
std::string Bytes(HMODULE module, LPCSTR type, const std::string& name, LANGID lang)
{
    // The reverse of CollectName: "#12" becomes the integer resource 12, and other names are
    // passed as text.
    LPCSTR id = name[0] == '#' ? MAKEINTRESOURCEA(std::stoi(name.substr(1))) : name.c_str();
    // A lang of 0 means the module's default choice, which is how the owner's English is read. The
    // two functions take type and name in opposite order.
    HRSRC res = lang ? FindResourceExA(module, type, id, lang) : FindResourceA(module, id, type);
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const char* p = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    // The bytes are copied, so they outlive the module. An empty string stands for a resource that
    // was not found, which callers test for or let fail in a comparison.
    return p ? std::string(p, SizeofResource(module, res)) : std::string();
}

TEST_F(LanguageModules, TemplatesMenusAcceleratorsAndStringIdsStayTheOwners)
{
    for (const Owner& o : kOwners) {
        // Mapped as data, the modules run no start-up code, so this test registers nothing while
        // it compares resources.
        HMODULE owner = LoadLibraryExA(o.File().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, owner) << o.dll;
        for (const Language& l : kLanguages) {
            if (!o.Has(l.suffix))
                continue;
            const std::string module = std::string(o.module) + "_" + l.suffix;
            HMODULE lang = LoadLibraryExA((module + ".dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            ASSERT_NE(nullptr, lang) << module;
            // A component of the host program: what its module carries is the program's.
            const HMODULE listed = o.Shared() ? lang : owner;
            const std::vector<std::string> dialogs = Names(listed, (LPCSTR)RT_DIALOG);
            const std::vector<std::string> menus = Names(listed, (LPCSTR)RT_MENU);
            const std::vector<std::string> strings = Names(listed, (LPCSTR)RT_STRING);
            EXPECT_FALSE(strings.empty()) << o.dll;
            for (const std::string& name : dialogs) {
                DialogShape a, b;
                const std::string english = Bytes(owner, (LPCSTR)RT_DIALOG, name, 0);
                const std::string local = Bytes(lang, (LPCSTR)RT_DIALOG, name, l.id);
                ASSERT_TRUE(ParseDialog(english.data(), DWORD(english.size()), a)) << o.dll << " dialog " << name;
                ASSERT_TRUE(ParseDialog(local.data(), DWORD(local.size()), b)) << module << " dialog " << name;
                EXPECT_TRUE(a == b) << module << " dialog " << name << " differs from the owner's but in its texts";
            }
            for (const std::string& name : menus) {
                const std::string english = Bytes(owner, (LPCSTR)RT_MENU, name, 0);
                const std::string local = Bytes(lang, (LPCSTR)RT_MENU, name, l.id);
                // Must come before LoadMenuIndirectA, which reads the template through a bare
                // pointer and is told no length.
                ASSERT_FALSE(local.empty()) << module << " menu " << name;
                HMENU a = LoadMenuIndirectA(english.data()), b = LoadMenuIndirectA(local.data());
                // The two checks belong together: ids, flags and nesting must agree, while the
                // texts must differ somewhere on the top level. A menu copied over in English
                // would pass the first and fail the second.
                EXPECT_EQ(MenuShape(a), MenuShape(b)) << module << " menu " << name;
                EXPECT_NE(MenuItems(a), MenuItems(b)) << module << " menu " << name << " is not translated";
                // These menus belong to no window, so nothing else would destroy them.
                DestroyMenu(a);
                DestroyMenu(b);
            }
            // Accelerators, character tables, bitmaps and dialog data are carried as they are.
            const LPCSTR carried[] = {(LPCSTR)RT_ACCELERATOR, (LPCSTR)RT_RCDATA, (LPCSTR)RT_BITMAP,
                                      MAKEINTRESOURCEA(240), MAKEINTRESOURCEA(241)};
            // The names come from the listed module, so at least one side has data, and a resource
            // missing on the other side shows up as empty and fails.
            for (LPCSTR type : carried)
                for (const std::string& name : Names(listed, type))
                    EXPECT_EQ(Bytes(owner, type, name, 0), Bytes(lang, type, name, l.id))
                        << module << " resource " << name << " of type " << reinterpret_cast<UINT_PTR>(type);
            // Every string of the owner is in the module, in its language.
            for (const std::string& block : strings) {
                // Strings are stored in blocks of 16, and block n starts at id (n - 1) * 16. Block
                // "#126" holds 2000 to 2015 and with them 2012, the title of the ZMODEM send
                // dialog.
                const UINT first = (UINT(std::stoi(block.substr(1))) - 1) * 16;
                for (UINT id = first; id < first + 16; ++id) {
                    char english[1024] = "", local[1024] = "";
                    // For the host program the block may also hold strings that its language
                    // module does not carry, and these are passed over.
                    if (o.Shared() && !LoadStringA(lang, id, local, sizeof local))
                        continue;
                    // Blocks may have unused slots. For a component with its own DLL such a slot
                    // is skipped, but for the host program the module has just delivered the
                    // string, so its absence from the program is an error.
                    if (!LoadStringA(owner, id, english, sizeof english)) {
                        EXPECT_FALSE(o.Shared()) << module << ": string " << id << " is not the owner's";
                        continue;
                    }
                    // The way back from id to block: 2012 / 16 + 1 is 126. The lookup names the
                    // language, so it tests the language the block is filed under as well as its
                    // presence.
                    const std::string bytes = Bytes(lang, (LPCSTR)RT_STRING, "#" + std::to_string(id / 16 + 1), l.id);
                    EXPECT_FALSE(bytes.empty()) << module << ": string block of " << id;
                    // The block must be there even for a name, but the name itself may be left out
                    // of it, as the owner's string then serves.
                    if (!IsName(o.dll, id))
                        EXPECT_NE(0, LoadStringA(lang, id, local, sizeof local))
                            << module << ": string " << id << " \"" << english << "\" is missing";
                }
            }
            FreeLibrary(lang);
        }
        FreeLibrary(owner);
    }
}

// What the utility library is told by a language module at load and by its DllRegisterServer.
struct Observed {
    // Kept in order of arrival, because the test compares the whole sequence and not just the
    // number of events.
    std::vector<CVU_REG_EVENT> events;
    ModuleDescriptor descriptor = {};
    // Copies of the descriptor's texts, since its pointers may lead into a module that has been
    // freed by the time the test looks at them.
    std::string shortName, moduleKey, resourceKey;
    static void Record(CVU_REG_EVENT event, const ModuleDescriptor* d, HINSTANCE, LPCSTR, void* context)
    {
        // The callback is a plain function, so the object to fill travels through the context
        // pointer given to SetRegistrationObserver.
        auto* self = static_cast<Observed*>(context);
        self->events.push_back(event);
        if (d && event == CVU_REG_MODULE) {
            self->descriptor = *d;
            // A null pointer is recorded as "<null>", so the empty strings the test expects prove
            // that the module passes empty texts and not null ones.
            self->shortName = d->shortName ? d->shortName : "<null>";
            self->moduleKey = d->moduleKey ? d->moduleKey : "<null>";
            self->resourceKey = d->resourceKey ? d->resourceKey : "<null>";
        }
    }
};

// The calling convention must match that of the exported functions, or on 32-bit Windows a call
// through the pointer would corrupt the stack.
typedef HRESULT(STDAPICALLTYPE* Export)();

TEST_F(LanguageModules, DescriptorsHaveNoClassNameOrKeyAndRegisterNoClasses)
{
    // Keyed by the owner's DLL, so the telnet modules are found under orvasvc. An owner that is
    // not listed is expected to have module number 0.
    const std::map<std::string, INT_PTR> numbers = {{"vtemul", 889}, {"wyemul", 27507}, {"orvasvc", 6}};
    // One event for the load, one for each of the two exports called below and one for the unload.
    // A module that also registered a class would add to this sequence.
    const std::vector<CVU_REG_EVENT> once = {CVU_REG_MODULE, CVU_REG_REGISTER, CVU_REG_REGISTER, CVU_UNREG_MODULE};
    for (const Owner& o : kOwners)
        for (const Language& l : kLanguages) {
            if (!o.Has(l.suffix))
                continue;
            const std::string module = std::string(o.module) + "_" + l.suffix + ".dll";
            Observed seen;
            // Set before the load and removed after FreeLibrary, because the first and last
            // expected events occur in those two calls. The module must not be loaded already, or
            // LoadLibrary would merely raise its reference count and report nothing.
            SetRegistrationObserver(Observed::Record, &seen);
            HMODULE h = LoadLibraryA(module.c_str());
            auto registerServer = h ? reinterpret_cast<Export>(GetProcAddress(h, "DllRegisterServer")) : nullptr;
            auto registerSelf = h ? reinterpret_cast<Export>(GetProcAddress(h, "OrvanelRegisterSelf")) : nullptr;
            ASSERT_TRUE(registerServer && registerSelf) << module;
            EXPECT_EQ(S_OK, registerServer());
            EXPECT_EQ(S_OK, registerSelf());
            FreeLibrary(h);
            SetRegistrationObserver(nullptr, nullptr);
            EXPECT_EQ(once, seen.events) << module << ": registered once, no classes";
            EXPECT_EQ(nullptr, seen.descriptor.clsid) << module;
            EXPECT_EQ("", seen.shortName) << module;
            EXPECT_EQ("", seen.moduleKey) << module;
            EXPECT_EQ(o.langKey, seen.resourceKey) << module;
            EXPECT_EQ(-1, seen.descriptor.typeCode) << module;
            EXPECT_EQ(numbers.count(o.dll) ? numbers.at(o.dll) : 0, seen.descriptor.moduleNumber) << module;
        }
}

TEST_F(LanguageModules, ALoadedModuleIsTheOneFoundForItsKeyAndLanguageUntilFreed)
{
    HMODULE module = LoadLibraryA("zmodem_fr.dll");
    ASSERT_NE(nullptr, module);
    // With the module loaded, the lookup must return this very handle. For English, 0x409, the
    // next line expects the owner's handle under the same key.
    EXPECT_EQ(module, FindModuleInstance("TransferMethod\\ZMODEM", 0x40C));
    EXPECT_EQ(Handles()["zmodem"], FindModuleInstance("TransferMethod\\ZMODEM", 0x409));
    HINSTANCE found = nullptr;
    HRSRC res = nullptr;
    // Also returns the instance that holds the resource, which shows that the dialog comes from
    // the loaded module and not from the owner.
    EXPECT_TRUE(
        FindLocalizedResource(MAKEINTRESOURCEA(1), (LPCSTR)RT_DIALOG, "TransferMethod\\ZMODEM", 0x40C, &found, &res));
    EXPECT_EQ(module, found);
    EXPECT_EQ("Envoi ZMODEM", Text(2012, "TransferMethod\\ZMODEM", 0x40C));
    FreeLibrary(module);
    // The module must leave the lookup as it is unloaded, or later searches would get a handle to
    // memory that is gone.
    EXPECT_EQ(nullptr, FindModuleInstance("TransferMethod\\ZMODEM", 0x40C));
    // Then the registered file serves, loaded as data.
    EXPECT_EQ("Envoi ZMODEM", Text(2012, "TransferMethod\\ZMODEM", 0x40C));
}

// A Wyse session of wyemul.dll follows the host's language change.
TEST(WyseSessionLanguage, SwitchedToGermanTheSessionShowsGermanMenus)
{
    wysetest::Session s;
    ASSERT_NE(nullptr, s.doc);
    CWnd* main = AfxGetMainWnd();
    ASSERT_NE(nullptr, main);
    // Asks the window for its menu on every call, so that a menu replaced by a language change is
    // the one being read.
    auto menuBar = [&] { return MenuItems(::GetMenu(main->m_hWnd)); };
    auto fire = [&](LANGID lang) { FireNamedEvent(s.doc->GetEventManager(), DOC_EVENT_LANGCHANGE, lang); };

    const std::string german = "&Datei|&Bearbeiten|&Ansicht", spanish = "&Archivo|&Edici\xF3n|&Ver";
    fire(0x407);
    EXPECT_EQ(0x407, s.doc->GetSessionLangID());
    EXPECT_EQ(german, Prefix(menuBar(), german));
    const std::string edit = "&Kopieren\tStrg+C|Als &Tabelle kopieren|In &Datei kopieren...|&Einf\xFCgen\tStrg+V";
    // Position 1 of the menu bar is the Edit menu, so the items inside a popup are checked as well
    // as the bar.
    EXPECT_EQ(edit, Prefix(MenuItems(::GetMenu(main->m_hWnd), 1), edit));
    // The session's dialogs come in its language: File Transfer Protocol (command 1103).
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(285).Press(IDCANCEL);
    s.Command(1103);
    std::vector<AfxTestRecord> shown = AfxTestHook::Records();
    // The command may show other dialogs too, so the record is looked up by template instead of
    // being taken from the front. The iterator is checked before the caption is read.
    auto dialog = std::find_if(shown.begin(), shown.end(), [](const AfxTestRecord& r) { return r.nTemplate == 285; });
    ASSERT_NE(shown.end(), dialog) << "the dialog was not shown";
    EXPECT_EQ("Datei\xFC" "bertragungsprotokoll", dialog->caption);
    fire(0x40A);
    EXPECT_EQ(spanish, Prefix(menuBar(), spanish));
    // Italian has no module: the session keeps the menus it shows.
    fire(kItalian);
    EXPECT_EQ(spanish, Prefix(menuBar(), spanish));
    fire(0x409);
    EXPECT_EQ("&File|&Edit|&View", Prefix(menuBar(), "&File|&Edit|&View"));
}

// The status panes and the items naming the terminal's shortcuts follow the session's language.
TEST(WyseSessionLanguage, SwitchedToGermanTheStatusPanesAndShortcutTextsFollow)
{
    // The settings text makes the session use the shortcuts expected below, Ctrl+Shift+C for Copy,
    // where the German Edit menu in the test above reads Strg+C.
    wysetest::Session s("[Dec]\r\nUseWinStdKeys=1\r\n");
    ASSERT_NE(nullptr, s.view);
    auto* frame = static_cast<CTextDispFrameWnd*>(s.view->GetParentFrame());
    CTextStatBarChild* group = frame->GetStatBarChild();
    ASSERT_NE(nullptr, group);
    // Callers compare just the beginning, since the name of what the session is connected to
    // follows in the same pane.
    auto connection = [&] { return std::string(static_cast<LPCSTR>(group->Pane(0)->GetText())); };
    auto copyText = [&] {
        // Stands in for a menu item: the view's update handler sets the text on it, and the
        // override keeps it. If no handler answers, the text stays empty and the comparison fails.
        struct Probe : CCmdUI {
            std::string text;
            void SetText(LPCTSTR t) override { text = t ? t : ""; }
            // Overridden to do nothing because MFC's version works on a menu or a control, and
            // this probe has neither.
            void Enable(BOOL) override {}
        } probe;
        probe.m_nID = 57634;
        // FALSE keeps DoUpdate from disabling the item when it finds no handler.
        probe.DoUpdate(s.view, FALSE);
        return probe.text;
    };
    auto fire = [&](LANGID lang) { FireNamedEvent(s.doc->GetEventManager(), DOC_EVENT_LANGCHANGE, lang); };
    EXPECT_EQ(0u, connection().find("Connected to ")) << connection();
    fire(0x407);
    EXPECT_EQ(0u, connection().find("Verbunden mit ")) << connection();
    EXPECT_EQ("&Kopieren\tStrg+Umschalt+C", copyText());
    fire(0x409);
    EXPECT_EQ(0u, connection().find("Connected to ")) << connection();
    EXPECT_EQ("&Copy\tCtrl+Shift+C", copyText());
}

// A right click in a German Wyse session shows the pop-up menu in German.
TEST(WyseSessionLanguage, AGermanSessionShowsThePopupMenuInGerman)
{
    wysetest::ClickSession s;
    ASSERT_NE(nullptr, s.text);
    FireNamedEvent(s.doc->GetEventManager(), DOC_EVENT_LANGCHANGE, 0x407);
    // A menu with too few items gives "?" and a readable mismatch instead of a read past the end.
    auto item = [](const std::vector<std::string>& items, size_t i) { return i < items.size() ? items[i] : "?"; };
    std::vector<std::string> items = wysetest::PopupItemsAt(s, 0, 4);
    // Separators count as positions: three items, a separator and then "In Datei kopieren" at 4.
    // After the next item and another separator come 7 and 8. The number in front of the text is
    // the command id.
    EXPECT_EQ("32802 In Da&tei kopieren...", item(items, 4));
    EXPECT_EQ("3900 &Cursor hierher setzen", item(items, 7));
    // The click lands on the word LOGIN, which takes the place of %1 in the menu's text. Over
    // blank cells there is no word, and the item at the same position is command 3901 with a
    // general wording.
    EXPECT_EQ("3902 \"LOGIN\" an Host &senden", item(items, 8));
    EXPECT_EQ("3901 Aktuelles Wort an Host &senden", item(wysetest::PopupItemsAt(s, 5, 30), 8)) << "over blank cells";
    FireNamedEvent(s.doc->GetEventManager(), DOC_EVENT_LANGCHANGE, 0x409);
    EXPECT_EQ("3900 &Move Cursor Here", item(wysetest::PopupItemsAt(s, 0, 4), 7));
}

// A German Wyse session names keys (the on-screen keyboard's key texts) in German.
TEST(WyseSessionLanguage, AGermanSessionNamesKeysInGerman)
{
    wysetest::Session s;
    ASSERT_NE(nullptr, s.doc);
    // Neither cast is checked at run time, so this relies on the session's document really being a
    // CTextDispDoc.
    CPopupKeyboard* popup = static_cast<CTextDispDoc*>(static_cast<CDocument*>(s.doc))->GetPopupKeyboard();
    ASSERT_NE(nullptr, popup) << "no on-screen keyboard component";
    auto name = [&](int key, int flags) {
        POPUP_KEY_RECORD record = {0, key, flags, 1};
        CString out;
        // The text is copied into a std::string while out, which GetKeyText fills, is still alive.
        return std::string(LPCSTR(popup->GetKeyText(out, &record)));
    };
    const int kLeftShift = 0x0004;
    // Every part of the name is followed by a blank, the last one too, so the blank at the end
    // belongs to the expected text. The shift flag adds "Shift " in front of the key's own name.
    EXPECT_EQ("Shift Auxiliary Keypad Up ", name(69, kLeftShift));
    FireNamedEvent(s.doc->GetEventManager(), DOC_EVENT_LANGCHANGE, 0x407);
    EXPECT_EQ("Umschalt Zusatzblock Oben ", name(69, kLeftShift));
    EXPECT_EQ("Ziffernblock 1 ", name(91, 0));
    FireNamedEvent(s.doc->GetEventManager(), DOC_EVENT_LANGCHANGE, 0x409);
    EXPECT_EQ("Keypad 1 ", name(91, 0));
}

// The host's language for new sessions (its Language command) gives a new
// session its language and menus.
TEST(WyseSessionLanguage, ANewSessionOpensInTheHostsLanguage)
{
    // Must be set before the session is created, because this test fires no language change and
    // relies on the default alone.
    SetDefaultLangID(0x40C);
    {
        wysetest::Session s;
        ASSERT_NE(nullptr, s.doc);
        EXPECT_EQ(0x40C, s.doc->GetSessionLangID());
        const std::string french = "&Fichier|&\xC9" "dition|&Affichage";
        EXPECT_EQ(french, Prefix(MenuItems(::GetMenu(AfxGetMainWnd()->m_hWnd)), french));
    }
    // The inner block has closed the session by now. The default outlives the test, so without
    // this line sessions of later tests would open in French.
    SetDefaultLangID(0x409);
}

// The telnet method itself shows its dialog in the language its session gives it.
TEST_F(LanguageModules, TheTelnetMethodsDialogIsInItsSessionsLanguage)
{
    IEventManager* events = nullptr;
    ICommMethod* method = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_EventManager, nullptr, CLSCTX_INPROC_SERVER, IID_IEventManager,
                                     reinterpret_cast<void**>(&events)));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TelnetCommMethod, nullptr, CLSCTX_INPROC_SERVER, IID_ICommMethod,
                                     reinterpret_cast<void**>(&method)));
    // The language is passed here, once, and the dialog below has to follow it without any
    // language change event.
    ASSERT_EQ(0, method->Initialize(events, 0x407, nullptr, COMM_TERM_WY60, nullptr));
    // Taken on this thread, which will own the dialog. Inside the worker the same call would give
    // the worker's own id, and no window would be found.
    const DWORD ui = GetCurrentThreadId();
    std::string options, refused;
    struct German {
        static BOOL CALLBACK Find(HWND h, LPARAM p)
        {
            char title[64] = "";
            GetWindowTextA(h, title, sizeof title);
            // Returning TRUE goes on to the next window and FALSE ends the search, with the handle
            // stored through p. The German title is thus itself the condition for finding the
            // dialog.
            if (strcmp(title, "Telnet-Verbindung") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(p) = h;
            return FALSE;
        }
    };
    // SettingsDialog blocks this thread until its dialog closes, so a second thread has to play
    // the user.
    std::thread user([&] {
        HWND dlg = nullptr;
        // Tries up to 1000 times, 10 ms apart, so it waits about ten seconds for the dialog. The
        // handle ends the loop as soon as it is set.
        for (int i = 0; i < 1000 && !dlg; ++i, Sleep(10))
            EnumThreadWindows(ui, German::Find, reinterpret_cast<LPARAM>(&dlg));
        if (!dlg)
            return;
        char text[256] = "";
        GetDlgItemTextA(dlg, 103, text, sizeof text);
        options = text;
        SetDlgItemTextA(dlg, 101, "");
        SendMessageA(dlg, WM_COMMAND, IDOK, 0);   // no host: refused, with the reason
        // SendMessage returns after the dialog has handled OK, so the reason is already in the
        // control. The refusal keeps the dialog open, which is why Cancel has to follow.
        GetDlgItemTextA(dlg, 104, text, sizeof text);
        refused = text;
        SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(0, method->SettingsDialog(nullptr));
    // The worker writes to options and refused, which live on this stack, so it must have finished
    // before they are read or go out of scope.
    user.join();
    EXPECT_EQ("&Optionen...", options) << "the dialog was not shown in German";
    EXPECT_EQ("Geben Sie den Namen oder die Adresse des Hosts ein.", refused);
    // The method was given the event manager in Initialize, so it is released first.
    method->Release();
    events->Release();
}

// The host's toolbars give their tips and their dialog in the host's language.
TEST_F(LanguageModules, TheHostsToolbarsSpeakTheHostsLanguage)
{
    CToolbarManager::RegisterResources(Handles()["orvahost"]);   // as the host registers its own
    // The dialog language is shared beyond this test, so it is saved here and put back at the end.
    const LANGID before = GetDialogLangID();
    SetDialogLangID(0x40C);
    // A command's string holds the prompt, a newline and the tip, as the 0xE132 entry in the
    // string table above shows. Tip and Prompt are checked with one command each.
    EXPECT_EQ("Ouvrir une session", std::string(CToolbarManager::Tip(ID_FILE_OPEN)));
    EXPECT_EQ("Disposer les fen\xEAtres de session c\xF4te \xE0 c\xF4te",
              std::string(CToolbarManager::Prompt(ID_WINDOW_TILE_HORZ)));
    CToolbarManager bars;
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::Dialog).Template(137).Press(IDCANCEL);
    // The hook presses Cancel, and a cancelled dialog must report that nothing was chosen.
    EXPECT_FALSE(bars.ChooseToolbars(nullptr));
    std::vector<AfxTestRecord> shown = AfxTestHook::Records();
    EXPECT_EQ("Barres d'outils", shown.empty() ? "<not shown>" : shown[0].caption);
    // German has no toolbar module: English.
    SetDialogLangID(0x407);
    // The same command as above, now in English, shows that the tip follows the language at the
    // time of the call and is not kept from the French one.
    EXPECT_EQ("Open Session", std::string(CToolbarManager::Tip(ID_FILE_OPEN)));
    SetDialogLangID(before);
    CToolbarManager::UnregisterResources(Handles()["orvahost"]);
}

// A trace started in a session switched to French writes its file in French.
TEST(WyseSessionLanguage, ATraceOfAFrenchSessionIsWrittenInFrench)
{
    wysetest::Session s;
    ASSERT_NE(nullptr, s.doc);
    // The process id makes the title unique to this run, so the file search below does not pick up
    // a trace left by another.
    const std::string title = "Trace fr " + std::to_string(GetCurrentProcessId());
    FireNamedEvent(s.doc->GetEventManager(), DOC_EVENT_LANGCHANGE, 0x40C);
    s.doc->SetTitle(title.c_str());   // after the change, which names the session anew
    s.Command(3778);   // start
    std::string error;
    // The trace records what the session receives, so the bytes must have gone through before the
    // second command ends it.
    EXPECT_TRUE(sessionpipe::Feed(s.doc, "abc", 5000, &error)) << error;
    s.Command(3778);   // stop
    FireNamedEvent(s.doc->GetEventManager(), DOC_EVENT_LANGCHANGE, 0x409);
    char folder[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    // The trace's file name starts with the session's title, then a blank and a part that is not
    // known here, hence the wildcard.
    const std::string pattern = std::string(folder) + "\\Orvanel\\Traces\\" + title + " *.txt";
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << "no trace file " << pattern;
    FindClose(h);
    // FindFirstFile returns a bare file name, so the folder has to be put in front again.
    const std::string path = std::string(folder) + "\\Orvanel\\Traces\\" + found.cFileName;
    std::stringstream text;
    // Binary mode keeps the carriage returns the checks look for. The stream is a temporary that
    // closes at the end of this statement, so the file can be deleted on the next line.
    text << std::ifstream(path, std::ios::binary).rdbuf();
    // Deleted before the checks, so a failing check leaves no trace file behind.
    DeleteFileA(path.c_str());
    EXPECT_EQ(0u, text.str().find("Trace de la session " + title + "\r\nD\xE9marr\xE9" "e le ")) << text.str();
    // The three bytes of "abc" appear as 61 62 63 at offset 0000, behind the French word for
    // received.
    EXPECT_NE(std::string::npos, text.str().find("  Re\xE7u    0000  61 62 63 ")) << text.str();
    EXPECT_NE(std::string::npos, text.str().find("\r\nArr\xEAt\xE9" "e le ")) << text.str();
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll", "textxfer.dll"};
    // Taken from the same table the tests walk, so a module added to kOwners joins the run's
    // servers without a change here.
    for (const std::string& dll : LanguageModules())
        options.servers.push_back(dll);
    // The transfer methods, so that the protocol dialog has methods to offer.
    options.optionalServers = {"orvacomp.dll", "zmodem.dll", "xmodem.dll", "ymodem.dll"};
    options.winInit = true;
    // The application object is handed over through a callback, so this set-up happens when
    // RunTests calls it and not while the options are being filled in.
    options.setUp = [] { return wysetest::SetUpModule(theApp); };
    options.tearDown = orvatest::CloseMainWindow;
    return orvatest::RunTests(argc, argv, options);
}
