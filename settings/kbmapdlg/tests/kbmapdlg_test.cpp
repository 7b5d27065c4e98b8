// The Keyboard Maps command of a Wyse session under a host program whose
// user and workgroup map folders are temporary folders holding .kbo files: the
// maps of the Wyse family are offered, the choice becomes the session's map,
// Cancel keeps it, Delete removes a file, Edit keeps the map the editor
// leaves.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <allemdoc.h>
#include <host/hostapp.h>
#include <sesskeymap.h>

#include <fstream>
#include <iterator>
#include <string>

#include "wyse_session.h"

namespace {

// The host program with the map folders the test sets.
class CMapsHostApp : public CHostApp {
public:
    CMapsHostApp() : CHostApp("Keyboard maps test") {}
    BOOL GetDirectory(CString& out, int kind, LPCSTR def) override
    {
        if (kind == HOSTDIR_KEYMAP)
            out = user.c_str();
        else if (kind == HOSTDIR_KEYMAP_ALT)
            out = workgroup.c_str();
        else
            return CHostApp::GetDirectory(out, kind, def);
        return TRUE;
    }
    std::string user = ".", workgroup = "<NONE>";
};

}  // namespace

CMapsHostApp theApp;

namespace {

const UINT kMapsCommand = 13788;
const UINT kMapsDialog = 132;
const int kMapList = 1019, kEdit = 1015, kDelete = 1017;

// A Wyse session in a fresh map folder: office.kbo (a Wyse map) and vt.kbo
// (the same map marked for the VT family).
struct MapSession : wysetest::Session {
    std::string folder;
    MapSession()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int count = 0;
        folder = std::string(temp) + "kbmaps" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++count);
        CreateDirectoryA(folder.c_str(), nullptr);
        std::ifstream in(KBO_SAMPLE, std::ios::binary);
        std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GT(map.size(), 190u) << KBO_SAMPLE;
        orvatest::WriteFile(folder + "\\office.kbo", map);
        map[189] = 1;
        orvatest::WriteFile(folder + "\\vt.kbo", map);
        theApp.user = folder;
        theApp.workgroup = "<NONE>";
    }
    ~MapSession()
    {
        if (doc)
            doc->SetModifiedFlag(FALSE);
        Close();
        for (const std::string& dir : {folder, Workgroup()}) {
            for (const char* name : {"\\office.kbo", "\\vt.kbo", "\\OFFICE.KBO", "\\team.kbo"})
                DeleteFileA((dir + name).c_str());
            RemoveDirectoryA(dir.c_str());
        }
    }
    std::string Workgroup() { return folder + "_team"; }
    std::string Path(const char* name) { return folder + "\\" + name; }
    CAllEmDoc* Em() { return static_cast<CAllEmDoc*>(static_cast<COrvaBaseDoc*>(doc)); }
    std::string MapName() { return std::string(Em()->GetSessionKeymap()->MapName()); }
    // The name of the map the session uses.
    std::string LoadedMap()
    {
        CString name;
        Em()->GetAuxiliaryMapName(name);
        return std::string(name);
    }
    // Runs the command; answer (queued already) answers its dialog.
    void Run(const AfxTestAnswer&)
    {
        Command(kMapsCommand);
        EXPECT_EQ(0u, AfxTestHook::PendingAnswers()) << "a dialog or message box did not show";
        AfxTestHook::Reset();
    }
    AfxTestAnswer& Dialog() { return AfxTestHook::Expect(AfxTestKind::Dialog).Template(kMapsDialog); }
    bool Exists(const char* name) { return GetFileAttributesA((folder + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES; }
};

TEST(KeyboardMapsCommand, AWyseMapChosenBecomesTheSessionsMapAndOnlyWyseMapsAreOffered)
{
    MapSession s;
    ASSERT_NE(nullptr, s.doc);
    ASSERT_NE(nullptr, s.Em()->GetSessionKeymap());
    EXPECT_TRUE(s.Enabled(kMapsCommand));
    s.Run(s.Dialog().Select(kMapList, "office").Press(IDOK));
    EXPECT_EQ(s.Path("office.kbo"), s.MapName());
    EXPECT_EQ(s.Path("office.kbo"), s.LoadedMap());
    EXPECT_TRUE(s.doc->IsModified());

    // The VT family's map is not in the list: selecting it selects nothing and the map stays.
    s.Run(s.Dialog().Select(kMapList, "vt").Press(IDOK));
    EXPECT_EQ(s.Path("office.kbo"), s.MapName());

    // The built-in map's entry has no file.
    s.Run(s.Dialog().Select(kMapList, "<Default keyboard map>").Press(IDOK));
    EXPECT_EQ("", s.MapName());
    EXPECT_EQ("", s.LoadedMap());
}

// The workgroup folder's OFFICE.KBO is left out for the user's office.kbo;
// its other maps are offered, and none while the folder is "<NONE>".
TEST(KeyboardMapsCommand, AWorkgroupMapOfAUserMapsNameIsLeftOut)
{
    MapSession s;
    ASSERT_NE(nullptr, s.doc);
    CreateDirectoryA(s.Workgroup().c_str(), nullptr);
    std::ifstream in(KBO_SAMPLE, std::ios::binary);
    std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    orvatest::WriteFile(s.Workgroup() + "\\OFFICE.KBO", map);
    orvatest::WriteFile(s.Workgroup() + "\\team.kbo", map);

    s.Run(s.Dialog().Select(kMapList, "team").Press(IDOK));
    EXPECT_EQ("", s.MapName()) << "a workgroup folder of <NONE> is searched";

    theApp.workgroup = s.Workgroup();
    s.Run(s.Dialog().Select(kMapList, "team").Press(IDOK));
    EXPECT_EQ(s.Workgroup() + "\\team.kbo", s.MapName());
    // The one entry of that name, found without regard to case, is the user's file.
    s.Run(s.Dialog().Select(kMapList, "OFFICE").Press(IDOK));
    EXPECT_EQ(s.Path("office.kbo"), s.MapName());
}

TEST(KeyboardMapsCommand, CancelKeepsTheMapAndTheFile)
{
    MapSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Run(s.Dialog().Select(kMapList, "office").Press(IDOK));
    s.doc->SetModifiedFlag(FALSE);
    s.Run(s.Dialog().Select(kMapList, "<Default keyboard map>").Press(IDCANCEL));
    EXPECT_EQ(s.Path("office.kbo"), s.MapName());
    EXPECT_EQ(s.Path("office.kbo"), s.LoadedMap());
    EXPECT_FALSE(s.doc->IsModified());
}

TEST(KeyboardMapsCommand, DeleteAsksAndOnYesRemovesTheFileAndReturnsToTheBuiltInMap)
{
    MapSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Run(s.Dialog().Select(kMapList, "office").Press(IDOK));

    AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Permanently delete office?").Result(IDNO);
    s.Run(s.Dialog().Press(kDelete).Press(IDCANCEL));
    EXPECT_TRUE(s.Exists("office.kbo"));
    EXPECT_EQ(s.Path("office.kbo"), s.LoadedMap());

    AfxTestHook::Expect(AfxTestKind::MessageBox).Text("Permanently delete office?").Result(IDYES);
    s.Run(s.Dialog().Press(kDelete).Press(IDOK));
    EXPECT_FALSE(s.Exists("office.kbo"));
    EXPECT_TRUE(s.Exists("vt.kbo"));
    EXPECT_EQ("", s.MapName());
    EXPECT_EQ("", s.LoadedMap());
}

TEST(KeyboardMapsCommand, EditEndsTheDialogWithTheMapTheEditorLeft)
{
    MapSession s;
    ASSERT_NE(nullptr, s.doc);
    if (!s.Em()->GetSessionKeymap()->GetEngine())
        GTEST_SKIP() << "no keymap engine: Edit is disabled";
    // The host's editor stand-in leaves the map as it is.
    s.Run(s.Dialog().Select(kMapList, "office").Press(kEdit));
    EXPECT_EQ(s.Path("office.kbo"), s.MapName());
    EXPECT_TRUE(s.doc->IsModified());
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }
