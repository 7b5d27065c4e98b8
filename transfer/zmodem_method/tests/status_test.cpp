// The progress window as the ZMODEM module shows it: the status window fed
// from a worker thread, the dialog it creates, the texts and the messages to
// the session view.
#include "xfer_session.h"

#include <xferstatus.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks the status window by what comes out of it: the text of the dialog's controls, the
// percents and -1 collected in g_viewMessages, and the two counters of this owner. Tests call
// Reset, then Start, before they look at the dialog or feed it figures. Figures go in through
// FromWorker, which pumps messages afterwards so that the dialog and the view can catch up before
// anything is compared.
class Owner : public CXferStatusOwner {
public:
    void AbortTransfer() override { ++aborts; }
    void StatusClosed() override { ++closed; }
    int aborts = 0, closed = 0;
};

class StatusWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryA("zmodem.dll");   // the templates and texts
        ASSERT_NE(module, nullptr);
        view = CreateTestView();
        // The list is global and outlives a test, so what the previous test left has to go before
        // back() or empty() means anything.
        g_viewMessages.clear();
        status = new CXferStatus(CWnd::FromHandle(view), &owner, "TransferMethod\\ZMODEM", 0x409, 2014);
        ASSERT_NE(status->GetSafeHwnd(), nullptr);
    }
    void TearDown() override
    {
        // The status window goes first, while the view it was built on and the library with its
        // templates still exist.
        delete status;
        DestroyWindow(view);
        FreeLibrary(module);
    }
    // Calls from another thread, as the worker makes them, then lets the UI thread run.
    void FromWorker(const std::function<void()>& f)
    {
        // The join comes before any pumping, so f must not wait for the UI thread: a SendMessage
        // to one of its windows would hang the test here.
        std::thread t(f);
        t.join();
        PumpFor(150);
    }
    std::string Item(int id)
    {
        char text[256] = {0};
        GetDlgItemTextA(status->GetDialog()->GetSafeHwnd(), id, text, sizeof text);
        return text;
    }

    HMODULE module = nullptr;
    HWND view = nullptr;
    Owner owner;
    CXferStatus* status = nullptr;
};

TEST_F(StatusWindow, OneFileSentShowsTheSmallDialogOthersTheBatchDialog)
{
    struct { BOOL sending; int files; bool batchBar; } cases[] = {{TRUE, 1, false}, {TRUE, 2, true}, {FALSE, 0, true}};
    for (auto& c : cases) {
        status->Reset(c.files, 0);
        status->Start(c.sending, 115, TRUE);
        ASSERT_NE(status->GetDialog(), nullptr);
        HWND dlg = status->GetDialog()->GetSafeHwnd();
        // The batch bar exists in only one of the two templates, so its presence tells which one
        // was loaded.
        EXPECT_EQ(GetDlgItem(dlg, IDC_XFER_BATCHBAR) != nullptr, c.batchBar) << c.files;
        char caption[64] = {0};
        GetWindowTextA(dlg, caption, sizeof caption);
        EXPECT_STREQ(caption, "ZMODEM Transfer Status");
        EXPECT_EQ(Item(IDC_XFER_STATE), "Waiting...");
        status->Close(FALSE);
        PumpFor(50);
        EXPECT_EQ(status->GetDialog(), nullptr);
    }
}

TEST_F(StatusWindow, FiguresFromTheWorkerReachTheDialogAndTheView)
{
    status->Reset(1, 1000);
    status->Start(TRUE, 115, TRUE);
    FromWorker([&] {
        // The group title checked below shows how the path is reduced: directory dropped, name in
        // lower case.
        status->SetFile("C:\\Dir\\File.TXT", 1000, 1);
        status->Update(500, 2, 1);
    });
    ASSERT_NE(status->GetDialog(), nullptr);
    EXPECT_EQ(Item(IDC_XFER_FILETEXT), "500 of 1000 characters sent");
    EXPECT_EQ(Item(IDC_XFER_RETRIES), "2 total retries, 1 consecutive");
    EXPECT_EQ(Item(IDC_XFER_FILEGROUP), "Current File -  file.txt");
    EXPECT_EQ(Item(IDC_XFER_FILENUMBER), "Sending file 1 of 1");
    EXPECT_EQ(Item(IDC_XFER_STATE), "Sending...");
    ASSERT_FALSE(g_viewMessages.empty());
    // 500 of 1000 bytes is 50 percent.
    EXPECT_EQ(g_viewMessages.back(), 50);
    // More bytes than announced: the view hears 100 at most.
    FromWorker([&] { status->Update(1500, 2, 0); });
    EXPECT_EQ(g_viewMessages.back(), 100);

    // Minimizing the session hides the dialog; restoring shows it again.
    status->HideDialog(TRUE);
    EXPECT_FALSE(status->GetDialog()->IsWindowVisible());
    status->HideDialog(FALSE);
    EXPECT_TRUE(status->GetDialog()->IsWindowVisible());

    // Closing tells the view, and the owner 800 ms later.
    FromWorker([&] { status->Close(TRUE); });
    EXPECT_EQ(g_viewMessages.back(), -1);
    // FromWorker has pumped for about 150 of the 800 ms, so the owner must not have heard yet.
    EXPECT_EQ(owner.closed, 0);
    DWORD start = GetTickCount();
    while (owner.closed == 0 && GetTickCount() - start < 5000)
        PumpFor(20);
    // About 650 ms of the delay remain when the clock starts; 600 leaves room for coarse ticks.
    EXPECT_GE(GetTickCount() - start, 600u);
    EXPECT_EQ(owner.closed, 1);
}

TEST_F(StatusWindow, UnknownSizeCountsCharactersAndPostsNoPercent)
{
    status->Reset(0, 0);
    status->Start(FALSE, 115, TRUE);
    FromWorker([&] {
        status->SetFile("incoming.bin", 0, 1);
        status->Update(300, 0, 0);
    });
    EXPECT_EQ(Item(IDC_XFER_FILETEXT), "300 characters received");
    EXPECT_EQ(Item(IDC_XFER_FILENUMBER), "Receiving file 1 of 1");
    EXPECT_TRUE(g_viewMessages.empty());
}

TEST_F(StatusWindow, AbortIsTakenOnce)
{
    status->Reset(1, 10);
    status->Start(TRUE, 115, TRUE);
    HWND dlg = status->GetDialog()->GetSafeHwnd();
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    // A message sent straight to the dialog bypasses the disabled button, so this proves that the
    // handler itself ignores a second abort.
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(owner.aborts, 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDCANCEL)));
    EXPECT_EQ(Item(IDC_XFER_FILETEXT), "Aborting...");
}

}  // namespace
