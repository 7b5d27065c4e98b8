// New Wyse sessions of wyemul.dll without a session file: the New Session
// dialog lists the inventory's methods, and the one chosen becomes the
// session's method, which connects (loopback, and telnet and raw TCP to a
// listening socket of this test); Back leaves the session without a method.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <afx/testhook.h>
#include <basedoc.h>
#include <host/hostapp.h>

#include <newsessionres.h>

#include <string>

#include "wyse_session.h"

namespace {

// The host program without a default method, so the dialog waits for the user.
class CNewSessionHostApp : public CHostApp {
public:
    CNewSessionHostApp() : CHostApp("New session test") {}
    BOOL GetDefaultCommMethod(CString& out) override
    {
        out.Empty();
        return FALSE;
    }
};

}  // namespace

CNewSessionHostApp theApp;

namespace {

// A listening socket on a free loopback port; connections wait in its backlog.
struct Listener {
    SOCKET socket = INVALID_SOCKET;
    int port = 0;
    Listener()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(socket, 4) == 0 &&
            getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        closesocket(socket);
        WSACleanup();
    }
};

// A new session whose method is chosen in the New Session dialog by its listed name.
struct NewSession {
    CBaseDocInfo* doc = nullptr;
    BOOL opened = FALSE;
    explicit NewSession(const char* method, int port = 0, int button = IDC_NEWSESSION_NEXT)
    {
        AfxTestHook::Reset();
        AfxTestHook::Expect(AfxTestKind::Dialog).Template(IDD_NEW_SESSION).Select(IDC_NEWSESSION_LIST, method).Press(button);
        if (port)
            AfxTestHook::Expect(AfxTestKind::Dialog)
                .SetText(101, "127.0.0.1")
                .SetText(102, std::to_string(port))
                .Press(IDOK);
        CDocument* created = wysetest::Template()->CreateNewDocument();
        if (!created)
            return;
        doc = static_cast<CBaseDocInfo*>(created);
        orvatest::GiveInventory(doc);
        CFrameWnd* frame = wysetest::Template()->CreateNewFrame(doc, nullptr);
        opened = frame && doc->OnNewDocument();
        EXPECT_EQ(0u, AfxTestHook::PendingAnswers()) << "a dialog did not show";
        if (opened)
            wysetest::Template()->InitialUpdateFrame(frame, doc, TRUE);
    }
    ~NewSession()
    {
        if (doc) {
            doc->SetModifiedFlag(FALSE);
            doc->OnCloseDocument();
        }
    }
    COrvaBaseDoc* Session() { return static_cast<COrvaBaseDoc*>(static_cast<CDocument*>(doc)); }
    bool Connects()
    {
        doc->SetStartupMode(2, TRUE);
        return orvatest::PumpUntil([&] { return Session()->IsOnline() != FALSE; }, 20000);
    }
};

TEST(NewSession, TheChosenMethodBecomesTheSessionsAndConnects)
{
    Listener listener;
    ASSERT_NE(0, listener.port);
    struct Case {
        const char* method;
        int port;
    } cases[] = {{"Loopback", 0}, {"Telnet", listener.port}, {"TCP", listener.port}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        NewSession s(c.method, c.port);
        ASSERT_TRUE(s.opened) << "the new session did not open";
        EXPECT_TRUE(s.Connects()) << "not connected";
        std::string saved = orvatest::TempPath(std::string("newsession_") + c.method + ".cvw");
        ASSERT_TRUE(s.doc->OnSaveDocument(saved.c_str()));
        std::string text = orvatest::ReadFile(saved);
        DeleteFileA(saved.c_str());
        EXPECT_NE(std::string::npos, text.find(std::string("Communication Method=") + c.method)) << text;
    }
}

TEST(NewSession, BackLeavesTheSessionWithoutAMethod)
{
    NewSession s("Loopback", 0, IDC_NEWSESSION_BACK);
    EXPECT_FALSE(s.opened) << "a session without a method opened";
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }
