// CCaptureSession: its text-transfer object, the settings it fetches from
// it, and what the capture and paste dialogs make of the user's choice.
#include "capture.h"
#include "capturedlg.h"
#include "captureres.h"

#include <afx/testhook.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>
#include <events.h>
#include <host/cvutil32.h>

#include <dlgs.h>

#include <string>
#include <vector>

ORVA_GUID(CLSID_CaptureTestModule, 0x3C8A41D2, 0x66B0, 0x4F2E, 0x9A, 0x51, 0x0E, 0x7D, 0x24, 0xB3, 0x90, 0x1C);
// The dialogs and CCaptureSession take their moduleKey from this descriptor when they load
// strings, so the test program has to define it.
extern const ModuleDescriptor g_moduleDescriptor = {
    &CLSID_CaptureTestModule, "CAPTEST", "Personality\\CAPTEST", "Capture test", -1, "Personality\\CAPTEST", 0};

namespace {

using namespace orvatest;

// Each test gets a fresh event manager and session, with file dialogs answered in advance through
// AfxTestHook. The probe test opens the real dialog instead.
class Capture : public testing::Test {
protected:
    void SetUp() override
    {
        AfxTestHook::Reset();
        em = Create<IEventManager>(CLSID_EventManager, IID_IEventManager);
        capture = new CCaptureSession(em);
        // With a null document the transfer object is initialized on em, and TextTranslate answers
        // FALSE.
        ASSERT_TRUE(capture->Create(nullptr, nullptr));
        ASSERT_NE(capture->m_transfer, nullptr);
    }
    void TearDown() override
    {
        // A queued answer left over means an expected dialog never opened.
        EXPECT_EQ(AfxTestHook::PendingAnswers(), 0u);
        delete capture;
        em->Release();
    }
    // What the module holds now (the dialogs start from it).
    void SetModule(const CTextxferConfig& c)
    {
        // Each dialog run fetches its settings from the module first, so values written straight
        // to m_settings would be overwritten.
        FireNamedEvent(em, TEXTXFER_EVENT_SETCONFIG, reinterpret_cast<EVENTWORD>(&c));
    }
    static void AnswerFile(const std::vector<std::string>& paths)
    {
        AfxTestHook::Expect(AfxTestKind::FileDialog).Paths(paths);
    }

    IEventManager* em = nullptr;
    CCaptureSession* capture = nullptr;
};

TEST_F(Capture, CreateInitializesTheModuleOnTheSessionsEvents)
{
    int handlers = 0;
    em->GetHandlerCount(TEXTXFER_EVENT_GETCONFIG, &handlers);
    // The transfer object is the one listener for this event, which shows it was initialized on
    // em.
    EXPECT_EQ(handlers, 1);
    EXPECT_EQ(capture->m_transfer->GetState(), TEXT_STATE_IDLE);
    // No dialog has run yet, so these are the record's own defaults, not fetched values.
    EXPECT_EQ(std::string(capture->m_settings.CapDefFileName), "Capture");
    EXPECT_EQ(capture->m_settings.CapOverWrite, TEXT_CAP_ASK);
}

// The preselected filter follows the capture type; the extension of the
// chosen filter is added unless the name (in any case) already ends in it.
TEST_F(Capture, CaptureFileGetsTheExtensionOfItsFilter)
{
    struct Case {
        int capFileType;
        const char* typed;
        const char* path;
        int resultType;
    };
    // In the third row type 1 preselects .CAP; the name ends in .txt, which does not match, so
    // .CAP is appended. The second row's .txt equals .TXT once upper-cased, and the typed case is
    // kept.
    const Case cases[] = {
        {0, "C:\\logs\\log", "C:\\logs\\log.TXT", 0},
        {0, "C:\\logs\\LOG.txt", "C:\\logs\\LOG.txt", 0},
        {1, "C:\\logs\\log.txt", "C:\\logs\\log.txt.CAP", 1},
        {1, "C:\\logs\\all.cap", "C:\\logs\\all.cap", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CTextxferConfig module;
        module.CapFileType = c.capFileType;
        SetModule(module);
        AnswerFile({c.typed});
        ASSERT_TRUE(capture->DoCaptureDialog());
        EXPECT_EQ(std::string(capture->m_settings.capturePath), c.path);
        EXPECT_EQ(capture->m_settings.CapFileType, c.resultType);
        EXPECT_EQ(capture->m_settings.CapCopyScreen, 0);
    }
}

TEST_F(Capture, CancelledDialogsChangeNothing)
{
    CTextxferConfig module;
    module.capturePath = "C:\\keep\\cap.CAP";
    module.sendFileList = "C:\\a.txt|";
    SetModule(module);
    AfxTestHook::Expect(AfxTestKind::FileDialog).Cancel();
    EXPECT_FALSE(capture->DoCaptureDialog());
    AfxTestHook::Expect(AfxTestKind::FileDialog).Cancel();
    EXPECT_FALSE(capture->DoPasteFileDialog());
    // The fetch before each dialog has already copied the module's values into m_settings, so
    // these compare with the module's record, not with the defaults.
    EXPECT_EQ(std::string(capture->m_settings.capturePath), "C:\\keep\\cap.CAP");
    EXPECT_EQ(std::string(capture->m_settings.sendFileList), "C:\\a.txt|");
    EXPECT_TRUE(capture->m_pasteDirectory.IsEmpty());
}

TEST_F(Capture, PasteSelectionBecomesTheSendListAndIsRemembered)
{
    AnswerFile({"C:\\texts\\one.txt", "C:\\texts\\two.txt", "C:\\texts\\three.txt"});
    ASSERT_TRUE(capture->DoPasteFileDialog());
    EXPECT_EQ(std::string(capture->m_settings.sendFileList),
              "C:\\texts\\one.txt|C:\\texts\\two.txt|C:\\texts\\three.txt|");
    // Directory and name come from the first file of the selection, and the directory keeps its
    // trailing backslash.
    EXPECT_EQ(std::string(capture->m_pasteDirectory), "C:\\texts\\");
    EXPECT_EQ(std::string(capture->m_pasteFileName), "one.txt");

    // Many long names fit the selection.
    std::vector<std::string> many;
    std::string expected;
    // Each path has 59 or 60 characters, so the 60 paths come to 3590 without separators, far
    // beyond the 260 of a single-path buffer.
    for (int i = 0; i < 60; ++i) {
        many.push_back("C:\\texts\\a-rather-long-file-name-for-the-paste-number-" + std::to_string(i) + ".txt");
        expected += many.back() + "|";
    }
    // Paths are appended to the fetched list, so the module must hold an empty one for the result
    // to equal expected.
    CTextxferConfig empty;
    SetModule(empty);
    AnswerFile(many);
    ASSERT_TRUE(capture->DoPasteFileDialog());
    EXPECT_EQ(std::string(capture->m_settings.sendFileList), expected);
}

// The capture object's record drives a real job: the chosen file is where
// the displayed text goes.
TEST_F(Capture, ChosenCaptureFileReceivesTheDisplayedText)
{
    std::string path = TempPath("chosen.TXT");
    // A file left by an earlier run would end the wait below at once.
    DeleteFileA(path.c_str());
    IBlockWriter* producer = Create<IBlockWriter>(CLSID_BlockQueue, IID_IBlockWriter);
    IBlockQueue* q = Create<IBlockQueue>(CLSID_BlockQueue, IID_IBlockQueue);
    IBlockReader* consumer = Create<IBlockReader>(CLSID_BlockQueue, IID_IBlockReader);
    q->Init(16);
    ASSERT_EQ(q->Connect(producer, consumer), S_OK);
    ASSERT_EQ(capture->m_transfer->Start(FALSE, q), 0);
    AnswerFile({path});
    ASSERT_TRUE(capture->DoCaptureDialog());
    ASSERT_EQ(capture->m_transfer->SetCaptureRequest(&capture->m_settings), 0);
    TextCaptureArgs args{"line\n", 5};
    DWORD start = GetTickCount();
    // The job creates the file in its own time. The loop waits up to 5000 ms for it, so that the
    // text is not fired before capture has begun.
    while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 5000)
        Sleep(10);
    FireNamedEvent(em, TEXTXFER_EVENT_CAPTURE, reinterpret_cast<EVENTWORD>(&args));
    capture->m_transfer->Stop();
    EXPECT_EQ(capture->m_transfer->GetState(), TEXT_STATE_IDLE);
    // Share mode 0 makes this open fail while another handle to the file is open, so Stop has to
    // come first.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD n = 0;
    ReadFile(f, buf, sizeof buf, &n, nullptr);
    CloseHandle(f);
    EXPECT_EQ(std::string(buf, n), "line\n");   // CapEOL 0: as received
    q->Disconnect();
    producer->Release();
    consumer->Release();
    q->Release();
    DeleteFileA(path.c_str());
}

// "XlateGetType": answers the name of the PC character set, which a test may change.
class CXlateName : public CEventHandlerBase {
public:
    int Invoke(void** args) override
    {
        // block[1] is the argument of the event, here the address of the CString that
        // RefreshConversionText passed; block[0] takes the result.
        auto* block = static_cast<EVENTWORD*>(*args);
        *reinterpret_cast<CString*>(block[1]) = name.c_str();
        block[0] = 0;
        return 1;
    }
    std::string name;
};

// The real dialog: on opening it reads what it shows, clicks the conversion
// check twice (the character set changing in between) and closes.
class CProbeCaptureDlg : public CCaptureFileDlg {
public:
    CProbeCaptureDlg(IEventManager* events, CXlateName* xlate)
        : CCaptureFileDlg(FALSE, nullptr, "Text Only|*.TXT|", "cap", nullptr, IDD_CAPTURE_FILE_FULL,
                          IDD_CAPTURE_FILE, events, TRUE),
          m_xlate(xlate)
    {
    }
    std::vector<std::string> texts;
    std::string caption;
    BOOL readOnlyVisible = TRUE;

protected:
    // With m_convert TRUE at the start, the three notes see TRUE, FALSE and TRUE, and only the
    // last sees the new name. The cancel is posted, not sent, so it is handled after
    // initialization has finished.
    BOOL OnInitDialog() override
    {
        CCaptureFileDlg::OnInitDialog();
        Note();
        Click();
        m_xlate->name = "Codepage 850 (International)";
        Click();
        char text[256] = {};
        ::GetWindowTextA(::GetParent(m_hWnd), text, sizeof text);
        caption = text;
        HWND readOnly = ::GetDlgItem(::GetParent(m_hWnd), chx1);
        readOnlyVisible = readOnly && ::IsWindowVisible(readOnly);
        ::PostMessageA(::GetParent(m_hWnd), WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }

private:
    void Click()
    {
        // The message reaches OnCommand before SendMessage returns, so the text is current when
        // noted. The button itself is not pressed; only m_convert flips.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CAPTURE_CONVERT, BN_CLICKED), 0);
        Note();
    }
    void Note()
    {
        char text[256] = {};
        ::GetDlgItemTextA(m_hWnd, IDC_CAPTURE_CONVERT_TEXT, text, sizeof text);
        texts.push_back(text);
    }
    CXlateName* m_xlate;
};

TEST_F(Capture, ConversionTextFollowsTheCheckAndTheCurrentCharacterSet)
{
    CXlateName xlate;
    xlate.name = "Windows text (ANSI)";
    DWORD cookie = 0;
    ASSERT_EQ(em->Advise(&cookie, "XlateGetType", 0, &xlate), S_OK);
    CProbeCaptureDlg dlg(em, &xlate);
    dlg.m_convert = TRUE;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The handler lives on the stack and must be withdrawn before it goes out of scope.
    em->Unadvise(cookie, &xlate);
    const std::vector<std::string> expected = {
        "Characters will be converted from host characters to Windows text (ANSI) characters.",
        "Characters will not be converted.",
        "Characters will be converted from host characters to Codepage 850 (International) characters."};
    EXPECT_EQ(dlg.texts, expected);
    EXPECT_EQ(dlg.caption, "Capture");
    EXPECT_FALSE(dlg.readOnlyVisible);
    // Two flips bring m_convert back to TRUE; cancelling does not reset it.
    EXPECT_TRUE(dlg.m_convert);
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    // The tests create their objects through COM, so the runner is given the servers before it
    // starts.
    options.servers = {"orvasvc.dll", "textxfer.dll"};
    options.module = &g_moduleDescriptor;
    return orvatest::RunTests(argc, argv, options);
}
