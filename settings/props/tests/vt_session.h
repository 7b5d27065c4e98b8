// A VT420 session of vtemul.dll on the loopback method, for tests that open
// its emulation property sheet by the session's commands, and the main of
// such a test program (RunSessionTests).
#pragma once

#include <host/inventory.h>
#include <host/scan420.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <functional>
#include <string>

#include "session_pipeline.h"
#include "sheet_driver.h"
#include "vt420doc.h"
#include "vt420view.h"
#include "vtres.h"

namespace vttest {

// Filled by the setUp step of RunSessionTests before the tests run; a VtSession cannot be built
// without it.
inline CMultiDocTemplate* g_template = nullptr;
// SheetDriver compares this with the window's whole title, so it must be exactly the caption the
// sheet shows.
inline const char kCaption[] = "VT Emulation Properties";

using proptest::Sheet;
using proptest::SheetDriver;

struct VtSession {
    CVT420Doc* doc = nullptr;
    CVT420View* view = nullptr;
    std::string file = orvatest::TempPath("vtsheet.cvw");

    // settings: more of the session file.
    explicit VtSession(const std::string& settings = "")
    {
        // The extra settings continue the section opened here, so they are given as further
        // key=value lines with their own line ends.
        orvatest::WriteFile(file, "[Session Settings]\r\nPersonality=vtemul\r\nCommunication Method=Loopback\r\n" + settings);
        auto* session = dynamic_cast<CVT420Doc*>(g_template->CreateNewDocument());
        if (!session)
            return;
        orvatest::GiveInventory(session);
        CFrameWnd* frame = g_template->CreateNewFrame(session, nullptr);
        if (!frame || !session->OnOpenDocument(file.c_str())) {
            ADD_FAILURE() << "the session did not open";
            return;
        }
        g_template->InitialUpdateFrame(frame, session, TRUE);
        // Assigned once the document is open and its frame is up; the early returns above leave it
        // null, which is how the tests and the destructor recognise a failed start.
        doc = session;
        view = doc->GetFirstView();
        orvatest::PumpFor(300);
        doc->SetStartupMode(2, TRUE);
        // The connection is completed while messages are being handled, so this pumps them for up
        // to 5 seconds instead of simply sleeping.
        EXPECT_TRUE(sessionpipe::PumpUntil(5000, [&] { return doc->IsOnline() != FALSE; })) << "not connected";
    }
    ~VtSession()
    {
        if (doc) {
            doc->SetModifiedFlag(FALSE);
            doc->OnCloseDocument();
        }
        DeleteFileA(file.c_str());
    }
    CEmulationPropData Library()
    {
        // A new record for each call. Its plain fields are a snapshot, but the tab stops are
        // reached through a pointer and need not stay as they were.
        CEmulationPropData data;
        doc->Scan().GetProperties(&data);
        return data;
    }
    void Open(std::function<void(Sheet&)> script, UINT command = ID_VT_PROPERTIES_EMULATION)
    {
        // Armed first, because the SendMessage below stays inside the sheet's modal loop until the
        // sheet closes. The script is captured by value since the driver keeps it in a static
        // member beyond this call.
        SheetDriver::Arm(kCaption, [script](HWND h) {
            Sheet sheet{h};
            script(sheet);
        });
        view->SendMessage(WM_COMMAND, command);
        EXPECT_TRUE(SheetDriver::Ran()) << "the sheet did not show";
        // Longer than the driver's 30 ms interval, so Tick can see that the sheet is gone and stop
        // its timer.
        orvatest::PumpFor(100);
    }
    std::string Saved()
    {
        // Saved under a second name, so the file the session was opened from is not overwritten.
        std::string saved = orvatest::TempPath("vtsaved.cvw");
        EXPECT_TRUE(doc->OnSaveDocument(saved.c_str()));
        std::string text = orvatest::ReadFile(saved);
        DeleteFileA(saved.c_str());
        return text;
    }
};

// The host's servers, vtemul.dll's document template and an MDI main window
// titled title, then the tests.
inline int RunSessionTests(int argc, char** argv, CWinApp& app, const char* title)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll", "textxfer.dll"};
    options.optionalServers = {"orvacomp.dll"};
    options.winInit = true;
    // Runs inside RunTests, while app still exists, so a reference is enough. Returning false
    // reports that the template or the main window could not be made.
    options.setUp = [&app, title] {
        g_template = orvatest::AddPersonalityTemplate(app, "vtemul.dll");
        if (!g_template)
            return false;
        // Not deleted here: an MFC frame window deletes itself once its window is destroyed, which
        // is why it is created with new.
        auto* main = new CMDIFrameWnd;
        return main->Create(nullptr, title) && orvatest::ShowMainWindow(main);
    };
    options.tearDown = [] { orvatest::CloseMainWindow(); };
    return orvatest::RunTests(argc, argv, options);
}

}  // namespace vttest
