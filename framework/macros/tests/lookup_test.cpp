// Macros found by name: the user file before the workgroup file, files named
// without a directory in the user and then the workgroup macro directory,
// the other macro file, the session's predefined macros, and macro file
// names from the session file kept inside the macro directories.
#include "macro_fixture.h"

namespace {

// Builds a macro that only leaves a note, so the note tells which file's version ran. The texts
// are inserted without escaping, so a quote in either would break the macro source.
std::string Macro(const std::string& name, const std::string& note)
{
    return "Sub " + name + "()\r\n  Probe.Note \"" + note + "\"\r\nEnd Sub\r\n";
}

// Sets up macro files whose names overlap on purpose: Both is in the user and workgroup files, and
// Extra is in both.cvm in each directory as well as in extra.cvm. The session is configured with
// lookup.cvm and lookwg.cvm only; the other files have to be asked for by name. Paths a test adds
// to the list are removed with the rest.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = {WriteFile(UserDir() + "lookup.cvm", Macro("Alpha", "user alpha") + Macro("Both", "user both")),
                 WriteFile(WorkgroupDir() + "lookwg.cvm", Macro("Both", "workgroup both") + Macro("Gamma", "workgroup gamma")),
                 WriteFile(WorkgroupDir() + "extra.cvm", Macro("Extra", "workgroup extra")),
                 WriteFile(UserDir() + "both.cvm", Macro("Extra", "user extra")),
                 WriteFile(WorkgroupDir() + "both.cvm", Macro("Extra", "workgroup both.cvm")),
                 WriteFile(TempDir() + "elsewhere.cvm", Macro("Far", "full path") +
                                                            "Sub Fails()\r\n  Err.Raise 5001\r\nEnd Sub\r\n")};
        session.reset(new MacroSession("[Macro]\r\nUserFileName=lookup.cvm\r\nWorkgroupFileName=lookwg.cvm\r\n", false));
        ASSERT_TRUE(session->Opened());
    }
    void TearDown() override
    {
        // The session goes first, so no macro file is deleted while a session still has it loaded.
        session.reset();
        for (const std::string& f : files)
            RemoveFile(f);
    }
    std::vector<std::string>& Notes() { return session->probe.notes; }
    std::vector<std::string> files;
    std::unique_ptr<MacroSession> session;
};

}  // namespace

// Runs one table through RunVBAMacro. A null or empty file name searches the configured files, a
// bare name searches the two macro directories, and a full path is taken as it is. Blanks around
// macro and file names are ignored, as "  Both " and " both.cvm " show.
TEST_F(Lookup, NamedMacrosComeFromTheUserFileBeforeTheWorkgroupFile)
{
    COrvaBaseDoc* doc = session->doc;
    EXPECT_EQ(*doc->GetUserScriptFileName(), (UserDir() + "lookup.cvm").c_str());
    EXPECT_EQ(*doc->GetWorkgroupScriptFileName(), (WorkgroupDir() + "lookwg.cvm").c_str());
    // Kept in a variable because the table holds pointers into it.
    const std::string farFile = TempDir() + "elsewhere.cvm";
    // A null note means that no macro may leave one. "Fails" raises an error before noting
    // anything, so it expects FALSE and no notes even though the macro is found.
    const struct {
        const char* macro;
        const char* file;
        BOOL ran;
        const char* note;
    } cases[] = {
        {"Alpha", nullptr, TRUE, "user alpha"},
        {"  Both ", "", TRUE, "user both"},
        {"Gamma", nullptr, TRUE, "workgroup gamma"},
        {"Missing", nullptr, FALSE, nullptr},
        {"Extra", "extra.cvm", TRUE, "workgroup extra"},       // only in the workgroup directory
        {"Extra", " both.cvm ", TRUE, "user extra"},          // the user directory first
        {"Extra", "nowhere.cvm", FALSE, nullptr},
        {"Far", farFile.c_str(), TRUE, "full path"},
        {"Fails", farFile.c_str(), FALSE, nullptr},   // a failed run is no success
        {"", nullptr, FALSE, nullptr},
    };
    for (const auto& c : cases) {
        // The cases share one session, so notes of the previous case would otherwise be counted
        // again.
        Notes().clear();
        EXPECT_EQ(doc->RunVBAMacro(c.macro, c.file), c.ran) << c.macro << " " << (c.file ? c.file : "");
        EXPECT_EQ(Notes(), c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{})
            << c.macro << " " << (c.file ? c.file : "");
    }
}

TEST_F(Lookup, TheOtherMacroFileIsFoundAndReplaced)
{
    COrvaBaseDoc* doc = session->doc;
    // Written before the first GetOtherFileScript call, which loads the file under its default
    // name, Default.cvm.
    const std::string def = WriteFile(UserDir() + "Default.cvm", Macro("Other", "default other"));
    files.push_back(def);
    IVBAScript* other = doc->GetOtherFileScript();
    ASSERT_TRUE(other);
    int result = 0;
    EXPECT_TRUE(other->RunMacro("Other", 0, &result, 0, 0));
    CString chosen = (TempDir() + "elsewhere.cvm").c_str();
    // The new file replaces the old one instead of being added to it, so Other is gone afterwards.
    // The returned pointer is the one to use from here on.
    other = doc->UpdateOtherFileScript(chosen);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->MacroExists("Other", nullptr, nullptr, nullptr));
    EXPECT_TRUE(other->RunMacro("Far", 0, &result, 0, 0));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"default other", "full path"}));
    CString missing = (TempDir() + "absent.cvm").c_str();
    // A file that does not exist gives null instead of an empty script.
    EXPECT_EQ(doc->UpdateOtherFileScript(missing), nullptr);
}

TEST_F(Lookup, TheSessionScriptHoldsEveryLoadedFilesMacros)
{
    IVBAScript* script = session->doc->GetSessionScript();
    ASSERT_TRUE(script);
    CStringArray names;
    script->GetMacroNames(names);
    std::vector<std::string> list;
    for (int i = 0; i < names.GetSize(); ++i)
        list.push_back((LPCSTR)names[i]);
    // Both is defined in two files but listed once, with the user file's macros ahead of the
    // workgroup's. Extra is absent because its files are not configured for this session.
    EXPECT_EQ(list, (std::vector<std::string>{"Alpha", "Both", "Gamma"}));
    int result = 0;
    // Lower case on purpose: macro names are matched without regard to case, and the user file's
    // version is the one that runs.
    EXPECT_TRUE(script->RunMacro("both", 0, &result, 0, 0));
    EXPECT_EQ(Notes(), std::vector<std::string>{"user both"});
}

// The macro's return value of 1 refuses the close, so CanCloseFrame answers FALSE and the
// connection stays up. The single note shows that the macro was asked exactly once.
TEST(Predefined, SessionQueryCloseKeepsAConnectedSessionWithoutAsking)
{
    const std::string file =
        WriteFile(UserDir() + "query.cvm",
                  "Function Session_QueryClose()\r\n  Probe.Note \"asked\"\r\n  Session_QueryClose = 1\r\nEnd Function\r\n");
    MacroSession s("[Macro]\r\nUserFileName=query.cvm\r\n");
    ASSERT_TRUE(s.Opened());
    s.InitialUpdate();
    EXPECT_FALSE(s.doc->CanCloseFrame(s.frame));
    EXPECT_EQ(s.probe.notes, std::vector<std::string>{"asked"});
    EXPECT_TRUE(s.doc->IsConnected());
    RemoveFile(file);
}

// Each case gives the configured names and the paths expected from them. Only the part after the
// last slash, backslash or drive colon counts: "..\..\evil.cvm" becomes evil.cvm in the user
// directory and "D:y.cvm" becomes y.cvm in the workgroup directory. When nothing usable is left,
// as with "..", "sub/" or an empty name, the defaults User.cvm and Workgrp.cvm apply.
TEST(MacroFiles, NamesFromTheSessionFileStayInTheMacroDirectories)
{
    const struct {
        const char* user;
        const char* workgroup;
        std::string userPath, workgroupPath;
    } cases[] = {
        {"", "", UserDir() + "User.cvm", WorkgroupDir() + "Workgrp.cvm"},
        {"..\\..\\evil.cvm", "C:\\windows\\system.cvm", UserDir() + "evil.cvm", WorkgroupDir() + "system.cvm"},
        {"\\\\server\\share\\x.cvm", "D:y.cvm", UserDir() + "x.cvm", WorkgroupDir() + "y.cvm"},
        {"..", "sub/", UserDir() + "User.cvm", WorkgroupDir() + "Workgrp.cvm"},
    };
    for (const auto& c : cases) {
        // A new session for each case, as the names come from its session text. The test writes no
        // macro files; just the resulting paths are compared.
        MacroSession s(std::string("[Macro]\r\nUserFileName=") + c.user + "\r\nWorkgroupFileName=" + c.workgroup + "\r\n",
                       false);
        ASSERT_TRUE(s.Opened());
        EXPECT_EQ(std::string(*s.doc->GetUserScriptFileName()), c.userPath) << c.user;
        EXPECT_EQ(std::string(*s.doc->GetWorkgroupScriptFileName()), c.workgroupPath) << c.workgroup;
    }
}

TEST_F(Lookup, ChangedMacroFilesAreLoadedAgain)
{
    COrvaBaseDoc* doc = session->doc;
    files.push_back(WriteFile(UserDir() + "second.cvm", Macro("Delta", "second user")));
    // Alpha now exists only in the workgroup file, whereas before it was in the user file. Its
    // note therefore shows which files are in use.
    files.push_back(WriteFile(WorkgroupDir() + "secondwg.cvm", Macro("Alpha", "second workgroup")));
    CString user = (UserDir() + "second.cvm").c_str(), workgroup = (WorkgroupDir() + "secondwg.cvm").c_str();
    doc->SetUserScriptFileName(user);
    doc->SetWorkgroupScriptFileName(workgroup);
    EXPECT_EQ(*doc->GetUserScriptFileName(), user);
    EXPECT_TRUE(doc->RunVBAMacro("Delta", nullptr));
    EXPECT_TRUE(doc->RunVBAMacro("Alpha", nullptr));   // the old user file's macro is gone
    // Gamma was only in the first workgroup file, so finding it would mean that file was still
    // loaded.
    EXPECT_FALSE(doc->RunVBAMacro("Gamma", nullptr));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"second user", "second workgroup"}));
    // The session script, which gathers the macros of the loaded files, has to follow the change
    // as well.
    EXPECT_TRUE(doc->GetSessionScript()->MacroExists("Delta", nullptr, nullptr, nullptr));
}

// The last macro name is stored separately for each source, while the last used type, the other
// file's name and the compatible script are single values that each call overwrites.
TEST_F(Lookup, TheLastMacroIsKeptPerSource)
{
    COrvaBaseDoc* doc = session->doc;
    const struct {
        MacroType type;
        const char* macro;
    } uses[] = {{MACROTYPE_USER, "Alpha"}, {MACROTYPE_WORKGROUP, "Gamma"}, {MACROTYPE_COMPATIBLE, "Ignored"}};
    for (const auto& u : uses) {
        CString macro = u.macro, other = "other.cvm", compatible = "old.osl";
        doc->SetMRUScriptInfo(u.type, macro, other, compatible);
    }
    MacroType type = MACROTYPE_USER;
    CString macro, other, compatible;
    doc->GetMRUScriptInfo(type, macro, other, compatible);
    // The last call decides the type, even for a source whose macro name is not kept.
    EXPECT_EQ(type, MACROTYPE_COMPATIBLE);
    EXPECT_EQ(macro, "");   // a source beyond the session's macros keeps no name
    EXPECT_EQ(other, "other.cvm");
    EXPECT_EQ(compatible, "old.osl");
    // Alpha and Gamma survive the later calls for other sources, and sources never used give an
    // empty name.
    for (const auto& expect : {std::make_pair(MACROTYPE_USER, "Alpha"), std::make_pair(MACROTYPE_WORKGROUP, "Gamma"),
                               std::make_pair(MACROTYPE_OTHER, ""), std::make_pair(MACROTYPE_SESSION, "")}) {
        doc->GetMRUMacroName(expect.first, macro);
        EXPECT_EQ(macro, expect.second) << expect.first;
    }
}
