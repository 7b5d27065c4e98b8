// Older scripts converted once into macro files: the macro file written
// byte for byte (fixtures of old scripts and the macro files they give), a
// script newer than its macro file converted again and an older one not,
// the script found by name and run, and host-sent texts run only where the
// user allows host commands.
#include "macro_fixture.h"

#include <host/script.h>

namespace {

std::string Fixture(const std::string& name) { return ReadFile(std::string(MACRO_FIXTURES "/") + name); }

// The expected files hold %SOURCE% where the converter writes the script's path, which differs
// from run to run. The search restarts at the beginning after each replacement, so source must not
// contain the mark itself; 8 is the mark's length.
std::string Expected(const std::string& name, const std::string& source)
{
    std::string text = Fixture(name);
    for (size_t at; (at = text.find("%SOURCE%")) != std::string::npos;)
        text.replace(at, 8, source);
    return text;
}

// Stamps the file relative to now; a negative offset lies in the past. FILETIME counts units of
// 100 ns, so -60 becomes 600,000,000 units, subtracted through unsigned wrap-around.
void SetWriteTime(const std::string& path, LONGLONG offsetSeconds)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t = {{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart += ULONGLONG(offsetSeconds * 10000000LL);
    FILETIME when = {t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &when);
    CloseHandle(h);
}

// Each test gets a session that is opened but not connected, since conversion needs only the
// document. Files a test makes go into the list and are removed afterwards, so a macro file left
// by one test cannot pass for up to date in the next.
class Osl : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.reset(new MacroSession("", false));
        ASSERT_TRUE(session->Opened());
    }
    void TearDown() override
    {
        // The session goes first, so that its document is closed before the files it worked with
        // are removed.
        session.reset();
        for (const std::string& f : files)
            RemoveFile(f);
        // theHost is shared by the whole program, so a test that allowed host commands must not
        // leave them on.
        theHost.hostCommands = FALSE;
    }
    std::string Place(const std::string& fixture, const std::string& dir)
    {
        files.push_back(WriteFile(dir + fixture, Fixture(fixture)));
        return files.back();
    }
    // Cuts four characters, so the name must end in an extension such as .osl: login.osl gives
    // login.CVM. The capitals matter to the string comparison in the first test.
    std::string MacroFileOf(const std::string& source) { return source.substr(0, source.size() - 4) + ".CVM"; }
    std::unique_ptr<MacroSession> session;
    std::vector<std::string> files;
};

}  // namespace

TEST_F(Osl, ConversionWritesTheMacroFileByteForByte)
{
    for (const char* name : {"login", "tail"}) {
        const std::string source = Place(std::string(name) + ".osl", UserDir());
        CString file, macro;
        ASSERT_TRUE(session->doc->TranslateOSLScriptFile(source.c_str(), &file, &macro)) << name;
        // Listed before the checks, so that TearDown removes the file even when one of them fails.
        files.push_back((LPCSTR)file);
        EXPECT_EQ(std::string(file), MacroFileOf(source));
        EXPECT_EQ(std::string(macro), std::string("OSLFILE_") + name);
        EXPECT_EQ(ReadFile((LPCSTR)file), Expected(std::string(name) + ".cvm.expected", source)) << name;
    }
}

TEST_F(Osl, AScriptThatCannotBeReadBecomesAnErrorLine)
{
    const std::string source = Place("locked.osl", WorkgroupDir());
    // Share mode 0 makes every other attempt to open the script fail until the handle is closed.
    HANDLE lock = CreateFileA(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    CString file;
    // The unreadable script still counts as converted; what went wrong shows only in the macro
    // file's text.
    EXPECT_TRUE(session->doc->TranslateOSLScriptFile(source.c_str(), &file, nullptr));
    CloseHandle(lock);
    files.push_back((LPCSTR)file);
    EXPECT_EQ(ReadFile((LPCSTR)file), Expected("locked.cvm.expected", source));
}

TEST_F(Osl, OnlyAScriptNewerThanItsMacroFileIsConvertedAgain)
{
    const std::string source = Place("login.osl", UserDir());
    const std::string macroFile = MacroFileOf(source);
    files.push_back(macroFile);
    // Differs from anything the fixture converts to, so the file's content alone tells whether it
    // was written again.
    const std::string mine = "Sub OSLFILE_login()\r\n  Probe.Note \"kept\"\r\nEnd Sub\r\n";
    // A script 60 seconds old with a macro file 30 seconds old is left alone; the reverse
    // converts. In the row of equal ages the script is stamped first, so the macro file is the
    // same age or a moment newer, and is kept.
    const struct {
        LONGLONG sourceAge, macroAge;   // seconds from now
        bool converted;
    } cases[] = {{-60, -30, false}, {-30, -60, true}, {-60, -60, false}};
    for (const auto& c : cases) {
        // Must come before the stamping, since writing sets a new time.
        WriteFile(macroFile, mine);
        SetWriteTime(source, c.sourceAge);
        SetWriteTime(macroFile, c.macroAge);
        EXPECT_TRUE(session->doc->TranslateOSLScriptFile(source.c_str(), nullptr, nullptr));
        EXPECT_EQ(ReadFile(macroFile) != mine, c.converted) << c.sourceAge << " " << c.macroAge;
    }
    // Only the macro file: used as it is. Neither file: nothing to run.
    WriteFile(macroFile, mine);
    RemoveFile(source);
    EXPECT_TRUE(session->doc->TranslateOSLScriptFile(source.c_str(), nullptr, nullptr));
    EXPECT_EQ(ReadFile(macroFile), mine);
    RemoveFile(macroFile);
    EXPECT_FALSE(session->doc->TranslateOSLScriptFile(source.c_str(), nullptr, nullptr));
}

TEST_F(Osl, WithoutTheTranslatorNoMacroFileIsWritten)
{
    const std::string source = Place("login.osl", UserDir());
    {
        // The inner block ends the refusal, so the same session can convert the same script right
        // after it.
        AbsentClass absent(CLSID_OSL);
        EXPECT_FALSE(session->doc->TranslateOSLScriptFile(source.c_str(), nullptr, nullptr));
        // A failed attempt must not leave even an empty file, which would be newer than the script
        // and so be used in place of a conversion.
        EXPECT_EQ(GetFileAttributesA(MacroFileOf(source).c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // Once the translator is there the script converts.
    EXPECT_TRUE(session->doc->TranslateOSLScriptFile(source.c_str(), nullptr, nullptr));
    files.push_back(MacroFileOf(source));
    EXPECT_EQ(ReadFile(MacroFileOf(source)), Expected("login.cvm.expected", source));
}

TEST_F(Osl, AScriptNamedWithoutADirectoryIsFoundConvertedAndRun)
{
    const std::string source = Place("login.osl", WorkgroupDir());
    files.push_back(MacroFileOf(source));
    CString path;
    EXPECT_TRUE(session->doc->GetOSLPathFromName("login", path, FALSE));
    EXPECT_EQ(std::string(path), WorkgroupDir() + "login.osl");
    EXPECT_FALSE(session->doc->GetOSLPathFromName("absent", path, TRUE));
    // path still held the result for login, so this shows that a failed search clears it.
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_FALSE(session->doc->GetOSLPathFromName("", path, TRUE));

    // The first pass converts the script; the second finds the macro file already there and not
    // older. Each must run the macro exactly once.
    for (const char* name : {"login", "login.osl"}) {
        session->probe.notes.clear();
        EXPECT_TRUE(session->doc->RunOSLScriptFile(name)) << name;
        EXPECT_EQ(session->probe.notes, std::vector<std::string>{"converted ran"}) << name;
    }
    EXPECT_FALSE(session->doc->RunOSLScriptFile("absent"));
}

TEST_F(Osl, HostSentTextsRunOnlyWhereTheUserAllowsHostCommands)
{
    COrvaBaseDoc* doc = session->doc;
    const char* osl = "SEND \"x\"\n::Probe.Note \"host osl\"";
    const char* vba = "  Probe.Note \"host macro\" & Chr(65)";
    // SetUp leaves the option at its default of FALSE, so both kinds of text are refused and the
    // probe hears nothing.
    EXPECT_FALSE(doc->RunOSLScript(osl));
    EXPECT_FALSE(doc->RunVBAMacroBuffer(vba));
    EXPECT_TRUE(session->probe.notes.empty());

    theHost.hostCommands = TRUE;
    EXPECT_TRUE(doc->RunOSLScript(osl));
    EXPECT_TRUE(doc->RunVBAMacroBuffer(vba));
    // \x21 is the exclamation mark, so the note reads second!. The next text has a single digit
    // after \x and is refused whole, adding no note.
    EXPECT_TRUE(doc->RunVBAMacroBuffer("  Probe.Note \"second\\x21\""));   // the key notation's \xHH
    EXPECT_FALSE(doc->RunVBAMacroBuffer("  Probe.Note \"\\x4\""));        // bad notation
    EXPECT_EQ(session->probe.notes, (std::vector<std::string>{"host osl", "host macroA", "second!"}));
}
