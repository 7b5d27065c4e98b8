// The INI settings store: both directions, what survives a rewrite, what is
// refused, keys by string id, and files another INI reader shares.
#include "svc_fixture.h"

#include <afxcoll.h>

#include <fstream>
#include <sstream>

namespace {

// Checks the INI settings store through its interface: the tests open a file for reading or
// writing, exchange values, and compare the values or the exact bytes of the file. ReadFile and
// WriteFile go around the store, in binary mode so that line ends stay as they are. The selected
// section is state of the store, and the Exchange calls work on it. Output is due on disk at Close
// or the last Release, so a test closes or releases its writer before it looks at the file. The
// interop tests run only when the environment names a file.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is on file before a
    // store opens it.
    std::ofstream(path, std::ios::binary) << text;
}

IConfigReadWrite* OpenStore(const std::string& path, int mode, const char* key = "")
{
    // The caller owns the reference and must release it. A failed Open is reported but does not
    // stop the test here.
    IConfigReadWrite* s = Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    HRESULT hr = s->Open(path.c_str(), mode, key, "");
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    return s;
}

TEST(ConfigStore, RoundTripsSectionsAndKeys)
{
    std::string path = TempPath("roundtrip.cvw");
    // A writing store keeps what the file already holds, so a leftover from an earlier run would
    // upset the section count below.
    DeleteFileA(path.c_str());
    {
        IConfigReadWrite* s = OpenStore(path, CONFIG_WRITE);
        EXPECT_TRUE(s->IsWriting());
        EXPECT_EQ(s->WriteString("Session Settings", "Communication Method", "Telnet"), S_OK);
        EXPECT_EQ(s->WriteInt("Session Settings", "Language", 0x407), S_OK);
        EXPECT_EQ(s->WriteString("Shell", "Icon", "C:\\orva\\orvahost.exe| 1"), S_OK);
        s->SelectSection("WYSE");
        DWORD cols = 132;
        BOOL on = TRUE;
        // INI readers commonly strip outer blanks and quotes; both must come back intact.
        CString spaced("  padded  "), quoted("\"quoted\"");
        // The Exchange calls go both ways: a writing store takes the value from the variable, a
        // reading store puts it there. The same calls are repeated below on the reading side.
        EXPECT_EQ(s->ExchangeIntByName("Columns", &cols), S_OK);
        EXPECT_EQ(s->ExchangeBoolByName("AutoWrap", &on), S_OK);
        EXPECT_EQ(s->ExchangeStringByName("Padded", &spaced), S_OK);
        EXPECT_EQ(s->ExchangeStringByName("Quoted", &quoted), S_OK);
        CONFIG_COLOR_TABLE colors{3, {RGB(255, 0, 0), RGB(0, 128, 0), RGB(1, 2, 3)}};
        EXPECT_EQ(s->ExchangeColorTable("Colors", &colors), S_OK);
        s->Release();   // the last release writes the file
    }
    IConfigReadWrite* s = OpenStore(path, CONFIG_READ);
    EXPECT_FALSE(s->IsWriting());
    CString text;
    s->GetString("session settings", "COMMUNICATION METHOD", "", text, 0);   // names ignore case
    EXPECT_STREQ(text, "Telnet");
    EXPECT_EQ(s->GetInt("Session Settings", "Language", 0, 0), 0x407);
    EXPECT_EQ(s->GetInt("Session Settings", "Missing", -5, 0), -5);
    s->GetString("Shell", "Icon", "", text, 0);
    EXPECT_STREQ(text, "C:\\orva\\orvahost.exe| 1");

    s->SelectSection("WYSE");
    // The start values differ from those written, so a call that stored nothing would be noticed.
    DWORD cols = 0;
    BOOL on = FALSE;
    CString spaced, quoted;
    EXPECT_EQ(s->ExchangeIntByName("Columns", &cols), S_OK);
    EXPECT_EQ(cols, 132u);
    EXPECT_EQ(s->ExchangeBoolByName("AutoWrap", &on), S_OK);
    EXPECT_TRUE(on);
    s->ExchangeStringByName("Padded", &spaced);
    s->ExchangeStringByName("Quoted", &quoted);
    EXPECT_STREQ(spaced, "  padded  ");
    EXPECT_STREQ(quoted, "\"quoted\"");
    CONFIG_COLOR_TABLE colors{};
    EXPECT_EQ(s->ExchangeColorTable("Colors", &colors), S_OK);
    ASSERT_EQ(colors.count, 3);
    EXPECT_EQ(colors.colors[1], RGB(0, 128, 0));
    EXPECT_EQ(colors.colors[2], RGB(1, 2, 3));
    // A value written as a number can be read as text, in decimal.
    EXPECT_TRUE(s->ReadString("Columns", text));
    EXPECT_STREQ(text, "132");

    CStringArray names;
    s->GetSections(names);
    // Session Settings, Shell and WYSE, in the order they were first written.
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_STREQ(names[2], "WYSE");
    s->Release();
    DeleteFileA(path.c_str());
}

// Reading leaves the caller's value alone where the file has nothing usable.
TEST(ConfigStore, MalformedOrMissingValuesLeaveDefaults)
{
    std::string path = TempPath("malformed.ini");
    // The second [S] repeats Num with a usable 7. The test expects neither that 7 nor the leading
    // 12 of "12abc": the first entry counts, and it is malformed as a whole.
    WriteFile(path, "[S]\nNum=12abc\nHex=0x1F\nBig=99999999999\nFlag=maybe\nColors=FF0000,zz\n[S]\nNum=7\n");
    IConfigReadWrite* s = OpenStore(path, CONFIG_READ);
    s->SelectSection("S");
    // 555 stands in no entry, so finding it afterwards proves that the variable was left alone.
    // Big fails because 99999999999 does not fit into 32 bits.
    struct { const char* key; DWORD want; HRESULT hr; } ints[] = {
        {"Num", 555, S_FALSE}, {"Hex", 0x1F, S_OK}, {"Big", 555, S_FALSE}, {"Absent", 555, S_FALSE}};
    for (auto& c : ints) {
        DWORD v = 555;
        EXPECT_EQ(s->ExchangeIntByName(c.key, &v), c.hr) << c.key;
        EXPECT_EQ(v, c.want) << c.key;
    }
    BOOL flag = TRUE;
    EXPECT_EQ(s->ExchangeBoolByName("Flag", &flag), S_FALSE);
    EXPECT_TRUE(flag);
    // The first colour in the file is well formed and only the second is not. The old table of one
    // entry must survive whole, not take over FF0000.
    CONFIG_COLOR_TABLE colors{1, {RGB(9, 9, 9)}};
    EXPECT_EQ(s->ExchangeColorTable("Colors", &colors), S_FALSE);
    EXPECT_EQ(colors.count, 1);
    EXPECT_EQ(colors.colors[0], RGB(9, 9, 9));
    // Writing through a reading store is refused.
    EXPECT_EQ(s->WriteInt("S", "Num", 1), E_ACCESSDENIED);
    s->Release();
    // Neither the refused write nor the release may alter a file opened for reading.
    EXPECT_EQ(ReadFile(path), "[S]\nNum=12abc\nHex=0x1F\nBig=99999999999\nFlag=maybe\nColors=FF0000,zz\n[S]\nNum=7\n");

    IConfigReadWrite* none = OpenStore(TempPath("does-not-exist.ini"), CONFIG_READ);
    EXPECT_EQ(none->GetInt("A", "B", 3, 0), 3);
    none->Release();
}

TEST(ConfigStore, RewriteKeepsWhatItDoesNotChange)
{
    std::string path = TempPath("keep.cvw");
    WriteFile(path, "; session file\r\n[Placement]\r\nx=1\r\n\r\n[Other]\r\n; note\r\nkeep=yes\r\n");
    IConfigReadWrite* s = OpenStore(path, CONFIG_WRITE);
    // This call names its section and needs no selection, while ClearSection and WriteKey below
    // work on the selected one.
    s->WriteInt("Placement", "y", 2);
    s->SelectSection("Other");
    s->ClearSection();
    s->WriteKey("fresh", "1");
    // Text that INI lines cannot carry is refused, not written half.
    EXPECT_EQ(s->WriteString("Placement", "evil", "a\r\n[Injected]\r\nk=v"), E_INVALIDARG);
    // An equals sign in a key would move the split: "a=b=v" reads back as key a with value "b=v".
    // A closing bracket would likewise end a section header early.
    EXPECT_EQ(s->WriteString("Placement", "a=b", "v"), E_INVALIDARG);
    EXPECT_EQ(s->WriteString("Bad]Section", "k", "v"), E_INVALIDARG);
    // A refused selection also drops the former one, so the calls that follow fail until a valid
    // section is selected.
    EXPECT_EQ(s->SelectSection("Bad]Section"), E_INVALIDARG);
    DWORD n = 5;
    EXPECT_EQ(s->ExchangeIntByName("stray", &n), E_INVALIDARG);   // not into "Other"
    EXPECT_EQ(s->ClearSection(), E_UNEXPECTED);
    // Close writes the file and reports the outcome as an HRESULT; Release returns no such result.
    EXPECT_EQ(s->Close(), S_OK);
    s->Release();
    // The new y joins its section ahead of the blank line. Clearing Other took its "; note" along
    // with the key, but the comment above the first section stays.
    EXPECT_EQ(ReadFile(path), "; session file\r\n[Placement]\r\nx=1\r\ny=2\r\n\r\n[Other]\r\nfresh=1\r\n");
    DeleteFileA(path.c_str());
}

TEST(ConfigStore, KeysByStringIdOfTheModule)
{
    char exe[MAX_PATH];
    // The test program registers itself as the module, so the ids below are looked up in its own
    // string table.
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // A module key of this process alone: other test programs may run at the same time.
    const std::string category = "Test" + std::to_string(GetCurrentProcessId());
    const std::string moduleKey = category + "\\Strings";
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("Software\\Orvanel\\Modules\\" + moduleKey).c_str(), 0, nullptr,
                              0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The size of REG_SZ data includes the terminating null, hence the + 1.
    RegSetValueExA(k, "Path", 0, REG_SZ, reinterpret_cast<BYTE*>(exe), DWORD(strlen(exe) + 1));
    RegCloseKey(k);

    std::string path = TempPath("byid.ini");
    IConfigReadWrite* w = OpenStore(path, CONFIG_WRITE, moduleKey.c_str());
    w->SelectSection("Dec");
    BOOL use = TRUE;
    DWORD height = 18;
    EXPECT_EQ(w->ExchangeBool(1001, &use), S_OK);
    EXPECT_EQ(w->ExchangeInt(1002, &height), S_OK);
    EXPECT_EQ(w->ExchangeInt(1003, &height), E_INVALIDARG);   // not a usable key name
    EXPECT_EQ(w->ExchangeInt(4242, &height), E_INVALIDARG);   // no such string
    w->Release();
    // 1001 and 1002 became the key names from the string table; the two refused ids left no line
    // behind.
    EXPECT_EQ(ReadFile(path), "[Dec]\r\nUseDefaultFontSize=1\r\nFontHeight=18\r\n");

    IConfigReadWrite* r = OpenStore(path, CONFIG_READ, moduleKey.c_str());
    r->SelectSection("Dec");
    DWORD got = 0;
    EXPECT_EQ(r->ExchangeInt(1002, &got), S_OK);
    EXPECT_EQ(got, 18u);
    r->Release();
    DeleteFileA(path.c_str());
    // Deletes the category key with Strings below it; removing moduleKey alone would leave an
    // empty parent in the registry.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("Software\\Orvanel\\Modules\\" + category).c_str());
}

// Driven by svc_peer_driver.py, which reads the file with Python's configparser
// and writes one for us to read.
TEST(ConfigInterop, WriteForAnotherReader)
{
    const char* out = getenv("ORVA_INI_OUT");
    if (!out)
        GTEST_SKIP() << "run by svc_peer_driver.py";
    IConfigReadWrite* s = OpenStore(out, CONFIG_WRITE);
    s->WriteString("Session Settings", "Communication Method", "Telnet");
    s->WriteInt("Session Settings", "Language", 1031);
    s->WriteString("Telnet", "Host", "127.0.0.1");
    s->WriteInt("Telnet", "Port", 2323);
    s->WriteString("Shell", "Icon", "C:\\orva\\orvahost.exe| 1");
    s->WriteString("Text", "Padded", "  two words  ");
    // The release writes the file, which is then left in place for the other reader.
    s->Release();
}

TEST(ConfigInterop, ReadFromAnotherWriter)
{
    const char* in = getenv("ORVA_INI_IN");
    if (!in)
        GTEST_SKIP() << "run by svc_peer_driver.py";
    IConfigReadWrite* s = OpenStore(in, CONFIG_READ);
    CString v;
    s->GetString("Keymap", "AuxiliaryMap", "", v, 0);
    EXPECT_STREQ(v, "C:\\maps\\wy60.kbo");
    // A signed value: the minus sign in the text must survive the conversion.
    EXPECT_EQ(s->GetInt("Popup Keyboard", "Left", 0, 0), -20);
    EXPECT_EQ(s->GetInt("Popup Keyboard", "Visible", 0, 0), 1);
    s->Release();
}

}  // namespace
