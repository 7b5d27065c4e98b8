// The File Transfer Protocol command of a Wyse session: the dialog lists the
// methods of the inventory, the choice becomes the session's method and its
// "Xfer Method", Cancel keeps everything.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <allemdoc.h>
#include <xferclient.h>

#include <string>

#include "wyse_session.h"

namespace {

CWinApp theApp("transfer protocol dialog test");
// A session that closes without the question to save its changes.
struct Session : wysetest::Session {
    ~Session()
    {
        if (doc)
            doc->SetModifiedFlag(FALSE);
    }
};

const UINT kProtocolCommand = 1103;
const UINT kProtocolDialog = 285;
const int kProtocolList = 1100;

CTransferClient* Client(Session& s)
{
    return static_cast<CAllEmDoc*>(static_cast<COrvaBaseDoc*>(s.doc))->GetTransferClient();
}

// Runs the command with the dialog answered: name selected (empty: as it
// opened), then button pressed. The method's name afterwards.
std::string Choose(Session& s, const std::string& name, int button = IDOK)
{
    AfxTestAnswer& answer = AfxTestHook::Expect(AfxTestKind::Dialog).Template(kProtocolDialog);
    if (!name.empty())
        answer.Select(kProtocolList, name);
    answer.Press(button);
    s.Command(kProtocolCommand);
    EXPECT_EQ(0u, AfxTestHook::PendingAnswers()) << "the dialog did not show";
    AfxTestHook::Reset();
    return std::string(Client(s)->GetName());
}

std::string SavedMethod(Session& s)
{
    std::string saved = orvatest::TempPath("protocol-saved.cvw");
    EXPECT_TRUE(s.doc->OnSaveDocument(saved.c_str()));
    char value[64] = {};
    GetPrivateProfileStringA("Session Settings", "Xfer Method", "<missing>", value, sizeof value, saved.c_str());
    DeleteFileA(saved.c_str());
    return value;
}

TEST(TransferProtocolCommand, EachInstalledMethodIsOfferedAndBecomesTheSessionsMethod)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    ASSERT_NE(nullptr, Client(s));
    EXPECT_TRUE(s.Enabled(kProtocolCommand));
    CLSID previous = Client(s)->GetClassId();
    for (const char* name : {"YMODEM", "ZMODEM", "XMODEM"}) {
        s.doc->SetModifiedFlag(FALSE);
        EXPECT_EQ(name, Choose(s, name));
        // A method of another class each time.
        EXPECT_FALSE(IsEqualCLSID(previous, Client(s)->GetClassId())) << name;
        previous = Client(s)->GetClassId();
        ASSERT_NE(nullptr, Client(s)->GetMethod()) << name;
        EXPECT_TRUE(s.doc->IsModified()) << name;
        EXPECT_EQ(name, SavedMethod(s));
    }
}

TEST(TransferProtocolCommand, CancelKeepsTheMethodAndTheFile)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    ASSERT_EQ("ZMODEM", Choose(s, "ZMODEM"));
    s.doc->SetModifiedFlag(FALSE);
    ITransferMethod* before = Client(s)->GetMethod();
    EXPECT_EQ("ZMODEM", Choose(s, "YMODEM", IDCANCEL));
    EXPECT_EQ(before, Client(s)->GetMethod());
    EXPECT_FALSE(s.doc->IsModified());
    EXPECT_EQ("ZMODEM", SavedMethod(s));
}

TEST(TransferProtocolCommand, TheCurrentMethodIsPreselectedOnlyUnderItsExactName)
{
    Session s;
    ASSERT_NE(nullptr, s.doc);
    ASSERT_EQ("YMODEM", Choose(s, "YMODEM"));
    // OK as the dialog opened keeps the preselected method.
    EXPECT_EQ("YMODEM", Choose(s, ""));
    // A name of another spelling matches no item: the first item is selected,
    // and the sorted list starts before "YMODEM" (XMODEM at the latest).
    Client(s)->SetName("ymodem");
    std::string chosen = Choose(s, "");
    EXPECT_NE("YMODEM", chosen);
    EXPECT_NE("ymodem", chosen);
    EXPECT_LT(chosen, std::string("YMODEM"));
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll", "textxfer.dll", "zmodem.dll", "xmodem.dll", "ymodem.dll"};
    options.optionalServers = {"orvacomp.dll"};
    options.winInit = true;
    options.setUp = [] { return wysetest::SetUpModule(theApp); };
    options.tearDown = orvatest::CloseMainWindow;
    return orvatest::RunTests(argc, argv, options);
}
