/*
 * Connects a terminal session's window to its document: window messages arrive here, host data and
 * keys go on to CAllEmDoc, and printing, text capture and link highlighting go out through
 * virtuals that a derived view overrides. Received data stamps a time and sets a rescan flag,
 * which the hotlink timer reads to refresh the link table. OnSetCursor looks up the link under the
 * pointer and HotlinkHitTest opens it. A print job runs inside CView::OnFilePrint, from
 * OnPreparePrinting through OnPrint to OnEndPrinting. Lock-key toggles and the transfer caption
 * span several messages, so their progress is held in members.
 */
#include "allemview.h"
#include <automation.h>

#include <hotlaunch.h>
#include <hotlinks.h>
#include <mouseactions.h>
#include <mousedlg.h>
#include <mousedlgres.h>

#include <host/components.h>
#include <host/configstore.h>
#include <host/hostapp.h>
#include <modstart.h>
#include <cstdlib>
#include <mapi.h>
#include <vector>

ORVA_REGISTERED(OrvaMsgSimulateNumLock, "WM_SIMULATENUMLOCK")
ORVA_REGISTERED(OrvaMsgSimulateScrollLock, "WM_SIMULATESCROLLLOCK")
ORVA_REGISTERED(OrvaMsgSimulateCapsLock, "WM_SIMULATECAPSLOCK")
ORVA_REGISTERED(OrvaMsgUpdateHighlight, "WM_UPDATE_HIGHLIGHT")
ORVA_REGISTERED(OrvaMsgWGKeyChar, "WM_WGKEYCHAR")
ORVA_REGISTERED(OrvaMsgWGKeyVirt, "WM_WGKEYVIRT")
ORVA_REGISTERED(OrvaMsgWGGetFont, "WM_WGGETFONT")
ORVA_REGISTERED(OrvaMsgMSWheel, "MSWHEEL_ROLLMSG")
ORVA_REGISTERED(OrvaMsgWGButtonPress, "WM_WGBUTTONPRESS")

namespace {
// ON_REGISTERED_MESSAGE stores the address of a UINT variable and compares the number at dispatch,
// so the map needs variables with static lifetime rather than the accessor functions themselves.
UINT s_msgCommReceive = OrvaMsgCommReceive();
UINT s_msgNumLock = OrvaMsgSimulateNumLock();
UINT s_msgScrollLock = OrvaMsgSimulateScrollLock();
UINT s_msgCapsLock = OrvaMsgSimulateCapsLock();
UINT s_msgUpdateHighlight = OrvaMsgUpdateHighlight();
UINT s_msgWGKeyChar = OrvaMsgWGKeyChar();
UINT s_msgWGKeyVirt = OrvaMsgWGKeyVirt();
UINT s_msgWGGetFont = OrvaMsgWGGetFont();
UINT s_msgMSWheel = OrvaMsgMSWheel();
UINT s_msgWGButtonPress = OrvaMsgWGButtonPress();

// The row order is shared with m_pendingToggles and with the 0, 1 and 2 that the simulate handlers
// pass to ScheduleToggle. Moving a row means changing those too.
const struct {
    UINT timer;
    BYTE key;
    BYTE scan;
} kLockKeys[3] = {{CAllEmView::TIMER_NUMLOCK, VK_NUMLOCK, 69},
                  {CAllEmView::TIMER_SCROLLLOCK, VK_SCROLL, 70},
                  {CAllEmView::TIMER_CAPSLOCK, VK_CAPITAL, 58}};

// Longest text OnSendNotationText takes from a sender's block; the rest is cut off.
const int kMaxNotationText = 511;
const UINT ID_SEND_MAIL = 57612;
const UINT IDS_MAIL_UNAVAILABLE = 258;
const UINT IDS_PRINT_HISTORY = 32806;  // "Screen + &History"
const UINT IDS_PRINT_SCREEN = 32807;   // "Scr&een"
const DWORD kPrintWithSelection = 0x140009;
const DWORD kPrintWithoutSelection = 0x14000C;

// The session's print dialog: "All" prints screen and history, "Pages" the
// screen; no page range.
class CSessionPrintDialog : public CLocalizedPrintDialog {
public:
    CSessionPrintDialog(DWORD flags, BOOL selection, BOOL history, LANGID language)
        : CLocalizedPrintDialog(FALSE, flags, nullptr, g_moduleDescriptor.moduleKey, language),
          m_selection(selection), m_history(history), m_language(language) {}

    // Relabels the standard print dialog's controls after the base class has set them up, since
    // labels set earlier could be overwritten.
    BOOL OnInitDialog() override {
        BOOL focus = CLocalizedPrintDialog::OnInitDialog();
        HWND dlg = m_hWnd;
        CLocalizedString history(IDS_PRINT_HISTORY, g_moduleDescriptor.moduleKey, m_language);
        CLocalizedString screen(IDS_PRINT_SCREEN, g_moduleDescriptor.moduleKey, m_language);
        if (m_history)
            ::SetDlgItemTextA(dlg, 1056, history);
        else
            ::ShowWindow(::GetDlgItem(dlg, 1056), SW_HIDE);
        ::SetDlgItemTextA(dlg, 1058, screen);
        ::EnableWindow(::GetDlgItem(dlg, 1058), TRUE);
        // The page fields get "1" even where they are hidden on the next line, which agrees with
        // the one-page range set in OnPreparePrinting. Of the three, 1154 stays visible.
        for (int id : {1152, 1153, 1154}) ::SetDlgItemTextA(dlg, id, "1");
        for (int id : {1089, 1152, 1090, 1153}) ::ShowWindow(::GetDlgItem(dlg, id), SW_HIDE);
        if (m_selection) {
            ::SetFocus(::GetDlgItem(dlg, 1057));
            // FALSE tells the dialog manager that the focus was set here; TRUE would move it back
            // to the default control.
            return FALSE;
        }
        return focus;
    }

private:
    BOOL m_selection, m_history;
    LANGID m_language;
};
}  // namespace

IMPLEMENT_DYNCREATE(CAllEmView, COrvaBaseView)

BEGIN_MESSAGE_MAP(CAllEmView, COrvaBaseView)
    ON_REGISTERED_MESSAGE(s_msgCommReceive, OnCommReceive)
    ON_MESSAGE(WM_XFER_PROGRESS, OnXferProgress)
    ON_MESSAGE(WM_XFER_DONE, OnXferDone)
    ON_REGISTERED_MESSAGE(s_msgNumLock, OnSimulateNumLock)
    ON_REGISTERED_MESSAGE(s_msgScrollLock, OnSimulateScrollLock)
    ON_REGISTERED_MESSAGE(s_msgCapsLock, OnSimulateCapsLock)
    ON_REGISTERED_MESSAGE(s_msgUpdateHighlight, OnUpdateHighlight)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(s_msgWGKeyChar, OnWGKeyChar)
    ON_REGISTERED_MESSAGE(s_msgWGKeyVirt, OnWGKeyVirt)
    ON_REGISTERED_MESSAGE(s_msgWGGetFont, OnWGGetFontMsg)
    ON_REGISTERED_MESSAGE(s_msgWGButtonPress, OnWGButtonPress)
    ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheelMsg)
    ON_REGISTERED_MESSAGE(s_msgMSWheel, OnMSWheel)
    ON_MESSAGE(WM_WININICHANGE, OnWinIniChange)
    ON_UPDATE_COMMAND_UI(3901, OnUpdateSendCurrentWord)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrintCmd)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintCmd)
    ON_COMMAND(ID_SEND_MAIL, OnSendMail)
    ON_UPDATE_COMMAND_UI(ID_SEND_MAIL, OnUpdateSendMail)
    ON_MESSAGE(WM_USER + 500, OnSendNotationText)
    ON_MESSAGE(WM_USER + 503, OnMainStatusText)
    ON_MESSAGE(WM_USER + 504, OnResizeRequest)
    ON_MESSAGE(WM_LBUTTONDOWN, OnMouseMsg)
    ON_MESSAGE(WM_LBUTTONUP, OnMouseMsg)
    ON_MESSAGE(WM_LBUTTONDBLCLK, OnMouseMsg)
    ON_MESSAGE(WM_MOUSEMOVE, OnMouseMsg)
    ON_MESSAGE(WM_RBUTTONDOWN, OnMouseMsg)
    ON_MESSAGE(WM_RBUTTONDBLCLK, OnMouseMsg)
    ON_MESSAGE(WM_MBUTTONDOWN, OnMouseMsg)
    ON_MESSAGE(WM_MBUTTONDBLCLK, OnMouseMsg)
    ON_WM_SETCURSOR()
    ON_COMMAND(3900, OnMoveCursorHere)
    ON_COMMAND(3902, OnSendWordToHost)
    ON_COMMAND(3903, OnSendToHost)
    ON_COMMAND(ID_MOUSE_ACTIONS_COMMAND, OnMouseActionsDialog)
    ON_UPDATE_COMMAND_UI(ID_MOUSE_ACTIONS_COMMAND, OnUpdateMouseActionsDialog)
END_MESSAGE_MAP()

void CAllEmView::OnMouseActionsDialog() { RunMouseActionDialog(this, m_mouseActions); }

// Without a host program the registry stays null and the cookie -1, and the view runs
// unregistered. The hotspot table is created here, so other methods use it without a null test.
CAllEmView::CAllEmView() {
    if (CHostApp* app = OrvaGetHostApp()) {
        m_registry = app->GetViewRegistry();
        m_registryCookie = app->GetViewRegistryCookie();
    }
    OSVERSIONINFOA version = {sizeof version};
    // True on the Windows 95 family; ExchangeViewSettings then forces the toggle delay to 0.
    if (GetVersionExA(&version)) m_oldWindows = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    m_wheelLines = GetWheelScrollLines();
    m_hotspots = new CHotspotTable;
}

CAllEmView::~CAllEmView() {
    delete m_mouseActions;
    delete m_hotspots;
}

// Null when no document is attached or when it is of another class, which is why the callers test
// the result.
CAllEmDoc* CAllEmView::GetDocument() const { return DYNAMIC_DOWNCAST(CAllEmDoc, m_pDocument); }

// The base class comes first because the timer and the registry entry both need a working window.
// A failed base create returns before either exists.
int CAllEmView::OnCreate(LPCREATESTRUCT cs) {
    if (COrvaBaseView::OnCreate(cs) == -1) return -1;
    if (UseHotlinkTimer()) m_hotlinkTimer = SetTimer(TIMER_HOTLINK, 1000, nullptr);
    if (m_registry) m_registry->AddView(m_hWnd, m_registryCookie);
    return 0;
}

// The timer is stopped while the window still exists. The registry entry is removed by cookie, so
// that step can follow the base class's cleanup.
void CAllEmView::OnDestroy() {
    if (m_hotlinkTimer) KillTimer(TIMER_HOTLINK);
    m_hotlinkTimer = 0;
    COrvaBaseView::OnDestroy();
    if (m_registry) m_registry->RemoveView(m_registryCookie);
}

void CAllEmView::NoteHostDataTime() {
    m_lastHostData = GetTickCount();
    m_rescanPending = TRUE;
}

// The time is stamped after the document has handled the data, so the quiet second OnHotlinkTimer
// waits for starts when processing ends, however long it took.
LRESULT CAllEmView::OnCommReceive(WPARAM wParam, LPARAM lParam) {
    if (CAllEmDoc* doc = GetDocument()) doc->HandleCommReceive(wParam, lParam);
    NoteHostDataTime();
    return 0;
}

// ---- lock keys ------------------------------------------------------------------------

void CAllEmView::ScheduleToggle(int which, WPARAM wParam) {
    // With no delay configured, a request with wParam 0 is dropped and any other waits 100 ms. A
    // configured delay applies to every request, whatever its wParam.
    int delay = m_toggleTime;
    if (delay == 0) {
        if (!wParam) return;
        delay = 100;
    }
    // Setting a timer that is already running restarts it instead of adding a second one, so the
    // counter remembers how many toggles are owed.
    SetTimer(kLockKeys[which].timer, delay, nullptr);
    ++m_pendingToggles[which];
}

// Hotlink ticks are taken first, then the mouse actions may claim the id, then the lock keys are
// tried. An id nobody knows goes to Default().
void CAllEmView::OnTimer(UINT_PTR id) {
    if (id == TIMER_HOTLINK) {
        OnHotlinkTimer();
        return;
    }
    if (m_mouseActions && m_mouseActions->OnTimer(id)) return;
    for (int i = 0; i < 3; i++) {
        if (id != kLockKeys[i].timer) continue;
        // Each tick presses the key once and uses up one request. With 2 pending, the first tick
        // sees 2, leaves 1 and lets the timer run; the second sees 1 and kills it.
        const int before = m_pendingToggles[i]--;
        keybd_event(kLockKeys[i].key, kLockKeys[i].scan, KEYEVENTF_EXTENDEDKEY, 0);
        keybd_event(kLockKeys[i].key, kLockKeys[i].scan, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
        if (before <= 1) {
            KillTimer(id);
            // Resetting to 0 matters when a tick was already queued as the timer was killed: the
            // decrement would otherwise leave -1 and swallow the next request.
            m_pendingToggles[i] = 0;
        }
        return;
    }
    Default();
}

// Runs in both directions, with the store deciding whether values are read or written. A null
// store skips the toggle time but is still passed on to the printer device.
int CAllEmView::ExchangeViewSettings(IConfigReadWrite* store) {
    if (store) {
        store->SelectSection("Keymap");
        store->ExchangeIntByName("ToggleTime", &m_storedToggleTime);
        // The stored value is kept apart from the one in use, so a delay forced to 0 here, or
        // changed through SetToggleTime, doesn't alter what gets saved.
        if (!store->IsWriting()) m_toggleTime = m_oldWindows ? 0 : (int)m_storedToggleTime;
    }
    const int result = m_printerDevice.ExchangeConfig(store);
    if (result) {
        // A copy is passed because the hook takes a non-const reference; an override can change it
        // without renaming the session's printer.
        CString name = m_printerDevice.m_name;
        OnPrinterDeviceLoaded(name);
    }
    return result;
}

// ---- keys -------------------------------------------------------------------------------

void CAllEmView::BuildInjectedKeyDown(LPARAM lParam, CKey* key) {
    // The high word of lParam is the virtual key. The low word holds flags, which InjectKey hands
    // to MapWGKey.
    const WORD vk = HIWORD(lParam);
    key->wParam = vk;
    key->lParam = 1;
    // Bit 24 is the extended-key flag that a real key message carries for the navigation keys, as
    // opposed to their numeric keypad twins. VK_LEFT (0x25) falls in the range and gives lParam
    // 0x01000001.
    if ((vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE) key->lParam |= 1 << 24;
    key->message = WM_KEYDOWN;
    key->handled = FALSE;
    memset(key->keyState, 0, sizeof key->keyState);
}

void CAllEmView::BuildInjectedChar(WPARAM character, CKey* key) {
    key->wParam = character;
    key->lParam = 1;
    key->message = WM_CHAR;
    key->handled = FALSE;
    memset(key->keyState, 0, sizeof key->keyState);
}

// Hands the built records straight to the document, bypassing the message queue, so
// PreTranslateMessage doesn't see them. No WM_CHAR is derived from the key-down; WM_WGKEYCHAR
// supplies the character itself in wParam, and WM_WGKEYVIRT sends the key-down alone.
void CAllEmView::InjectKey(WPARAM wParam, LPARAM lParam, BOOL withChar) {
    CAllEmDoc* doc = GetDocument();
    if (!doc) return;
    CKey down;
    BuildInjectedKeyDown(lParam, &down);
    // The build functions clear keyState, so this must come after them or the mapped modifiers
    // would be lost.
    MapWGKey(down.keyState, LOWORD(lParam));
    doc->KeyboardReceive(&down);
    if (!withChar) return;
    CKey character;
    BuildInjectedChar(wParam, &character);
    MapWGKey(character.keyState, LOWORD(lParam));
    doc->KeyboardReceive(&character);
}

BOOL CAllEmView::PreTranslateMessage(MSG* msg) {
    // The literal upper bound stops short of WM_UNICHAR (0x109), which WM_KEYLAST includes in
    // newer SDKs.
    if (msg->message >= WM_KEYFIRST && msg->message <= 0x108) {
        CAllEmDoc* doc = GetDocument();
        if (doc && doc->fOverrideWinKey()) {
            // 0 leaves the message to normal handling; anything else dispatches it from here. 2 on
            // a key-down first turns it into a character message.
            int r = doc->TranslateKeyMessage(msg);
            if (r != 0) {
                // Worked out before the message is rewritten below, since it depends on the
                // original WM_KEYDOWN.
                const BOOL lockKey = msg->message == WM_KEYDOWN &&
                                     (msg->wParam == VK_CAPITAL || msg->wParam == VK_NUMLOCK ||
                                      msg->wParam == VK_SCROLL);
                if (r == 2 && msg->message == WM_KEYDOWN) {
                    msg->message = WM_CHAR;
                    // For example, 'C' is 67, so 67 - 64 gives 3, the code of Ctrl+C.
                    msg->wParam -= 64;  // the control character of the letter
                }
                ::DispatchMessageA(msg);
                // A lock key continues to the base class when no toggle delay is set; other
                // dispatched messages end here, so that they are not processed a second time.
                if (!(lockKey && m_toggleTime == 0)) return TRUE;
            }
        } else if (msg->message == WM_SYSKEYDOWN && (msg->lParam & (1 << 29)) && msg->wParam >= 'A' &&
                   msg->wParam <= 'Z') {
            // When the session doesn't override Windows keys, Alt plus a letter opens the matching
            // top-level menu. Bit 29 of lParam says Alt is down. For Alt+F, an item named "&File"
            // matches because the character after '&' is F.
            CFrameWnd* top = GetTopLevelFrame();
            HMENU menu = top ? ::GetMenu(top->m_hWnd) : nullptr;
            const int count = menu ? ::GetMenuItemCount(menu) : 0;
            for (int i = 0; i < count; i++) {
                // Starts empty so that an item without text finds no '&' and is passed over.
                char text[256] = "";
                ::GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
                const char* amp = strchr(text, '&');
                if (amp && (char)toupper((unsigned char)amp[1]) == (char)msg->wParam) {
                    // Posted rather than sent, so the menu's modal loop starts after this message
                    // has been dealt with.
                    top->PostMessage(WM_SYSCOMMAND, SC_KEYMENU, msg->wParam);
                    return TRUE;
                }
            }
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

// ---- wheel ------------------------------------------------------------------------------

int CAllEmView::GetWheelScrollLines() {
    UINT lines = 3;
    if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) return 3;
    // WHEEL_PAGESCROLL is the largest UINT; -1 stands for it in m_wheelLines and means a page per
    // notch.
    return lines == WHEEL_PAGESCROLL ? -1 : (int)lines;
}

// Integer division drops part notches, and they are not carried over. A delta of 240 at 3 lines
// gives 6, a delta of -120 at a page of 24 rows gives -24, and a delta of 60 gives 0.
int CAllEmView::WheelScrollCount(int delta, int linesPerNotch, int pageRows) {
    const int lines = linesPerNotch == -1 ? pageRows : linesPerNotch;
    return lines * (delta / WHEEL_DELTA);
}

void CAllEmView::Wheel(int delta) {
    CAllEmDoc* doc = GetDocument();
    // The document is asked for its rows just when a notch means a page. Without a document the
    // page counts 0 rows and nothing scrolls.
    const int n = WheelScrollCount(delta, m_wheelLines, doc && m_wheelLines == -1 ? doc->GetPageRows() : 0);
    // Direction travels in the code and the distance is unsigned: 0x12 for a positive count, 0x13
    // for a negative one.
    if (n != 0) MouseWheelScroll(n > 0 ? 0x12 : 0x13, (UINT)std::abs(n));
}

LRESULT CAllEmView::OnWinIniChange(WPARAM wParam, LPARAM) {
    // The line count is cached, so it must be read again when the user changes the wheel setting.
    if (wParam == SPI_SETWHEELSCROLLLINES) m_wheelLines = GetWheelScrollLines();
    return 0;
}

// ---- transfer caption -------------------------------------------------------------------

LRESULT CAllEmView::OnXferProgress(WPARAM wParam, LPARAM) {
    CFrameWnd* frame = GetParentFrame();
    // Progress shows in the caption just while the frame is minimised; otherwise the caption is
    // left alone.
    if (!frame || !frame->IsIconic()) return 1;
    // The title is taken once per transfer. A non-empty m_keptCaption also tells OnXferDone that
    // there is a caption to restore.
    if (m_keptCaption.IsEmpty()) {
        if (CAllEmDoc* doc = GetDocument()) m_keptCaption = doc->GetTitle();
    }
    char caption[80];
    // A title of "Host A" at 42 gives "Host A (42%) ". With the title cut to 60 characters, even
    // an 11-character number makes 76, which fits the buffer with its terminator. Keep the two
    // sizes in step.
    _snprintf(caption, sizeof caption, "%.60s (%d%%) ", (LPCSTR)m_keptCaption, (int)wParam);
    caption[sizeof caption - 1] = 0;
    frame->SetWindowText(caption);
    return 1;
}

// Restores the title even if the frame has since been reopened. Emptying the kept copy lets the
// next transfer fetch a fresh title.
LRESULT CAllEmView::OnXferDone(WPARAM, LPARAM) {
    if (!m_keptCaption.IsEmpty()) {
        if (CFrameWnd* frame = GetParentFrame()) frame->SetWindowText(m_keptCaption);
        m_keptCaption.Empty();
    }
    return 1;
}

// ---- outside senders ----------------------------------------------------------------------

LRESULT CAllEmView::OnSendNotationText(WPARAM, LPARAM lParam) {
    CAllEmDoc* doc = GetDocument();
    HGLOBAL memory = reinterpret_cast<HGLOBAL>(lParam);
    // The block stays the sender's: it is locked, copied and unlocked here, but not freed.
    const char* locked = memory ? static_cast<const char*>(GlobalLock(memory)) : nullptr;
    if (!doc || !locked) {
        if (locked) GlobalUnlock(memory);
        return 0;
    }
    const SIZE_T size = GlobalSize(memory);
    // Bounded by both the block size and the 511 limit, so text without a terminator is not read
    // past its end.
    CString text(locked, (int)strnlen(locked, size < (SIZE_T)kMaxNotationText ? size : kMaxNotationText));
    GlobalUnlock(memory);
    // Online, the text goes out to the host. Offline, it is translated to bytes and fed in as if
    // the host had sent it.
    if (doc->IsOnline()) {
        doc->SendString(text);
    } else {
        std::vector<BYTE> bytes(text.GetLength() + 1);
        int position = -1, length = 0;
        TranslateNotationToBytes(text, bytes.data(), (int)bytes.size(), &position, &length, 300, 0, TRUE);
        if (length > 0) doc->ProcessHostData(bytes.data(), length);
    }
    return 1;
}

LRESULT CAllEmView::OnMainStatusText(WPARAM wParam, LPARAM lParam) {
    if (!g_hMainStatusBar) return 1;
    if (wParam == 0 && lParam == 0)
        ::SendMessageA(g_hMainStatusBar, WM_SETTEXT, 0xE001, 0);
    else
        ::SendMessageA(g_hMainStatusBar, WM_SETTEXT, 0, lParam);
    return 1;
}

void CAllEmView::PasteGlobalMemory(HGLOBAL memory) {
    if (CAllEmDoc* doc = GetDocument()) doc->PasteGlobalMemory(memory);
}

BOOL CAllEmView::TranslateDialog(CWnd* parent, CString&) {
    // The name argument is ignored, and the caller gets TRUE however the dialog ends.
    DoSessionOptionsDialog(parent, 2);
    return TRUE;
}

// ---- printing --------------------------------------------------------------------------------

void CAllEmView::OnFilePrintCmd() {
    // The host sees the session's printer before the job; the block is ours again after it.
    HGLOBAL names = m_printerDevice.CreateDevNames();
    if (CHostApp* app = OrvaGetHostApp()) app->OnBeforePrint((DWORD_PTR)names, 0);
    // Returns when the job is over. Both print commands share this handler because CView tells
    // Print Direct apart by the command id in the current message.
    CView::OnFilePrint();
    // This block is separate from the one OnPreparePrinting makes for the dialog, so each is freed
    // on its own.
    if (names) ::GlobalFree(names);
}

BOOL CAllEmView::OnPreparePrinting(CPrintInfo* info) {
    // CPrintInfo comes with a stock dialog, which is replaced here. Its printer DC, if it has one,
    // must be released first because deleting the dialog doesn't do so. The new dialog has to be
    // on the heap, as CPrintInfo deletes it.
    if (info->m_pPD) {
        if (info->m_pPD->m_pd.hDC) ::DeleteDC(info->m_pPD->m_pd.hDC);
        delete info->m_pPD;
        info->m_pPD = nullptr;
    }
    // The selection is offered when the view has one and the personality prints it.
    const BOOL selection = IsPrintSelectOk() && m_mouseActions && m_mouseActions->HasSelection();
    info->m_pPD = new CSessionPrintDialog(selection ? kPrintWithSelection : kPrintWithoutSelection, selection,
                                          CanPrintHistory(), GetSessionLangID());
    // The job counts as one page, so the print loop asks OnPrint for page 1 and DoEmulPrint has to
    // produce the whole output in that call.
    info->SetMinPage(1);
    info->SetMaxPage(1);
    // The dialog starts on the session's printer, and Print Direct prints on it.
    if (!m_printerDevice.m_name.IsEmpty()) info->m_pPD->m_pd.hDevNames = m_printerDevice.CreateDevNames();
    if (!DoPreparePrinting(info)) {
        // The dialog answers for itself; a direct job has no one else to say it.
        if (info->m_bDirect) CPrinterDevice::ReportNoPrinter(m_printerDevice.m_name);
        // OnEndPrinting is not called for a job that fails or is cancelled at this point, so the
        // names block must be freed here.
        if (info->m_pPD->m_pd.hDevNames) ::GlobalFree(info->m_pPD->m_pd.hDevNames);
        info->m_pPD->m_pd.hDevNames = nullptr;
        return FALSE;
    }
    // The printer picked in the dialog becomes the session's printer for later jobs.
    m_printerDevice.SetFromDevNames(info->m_pPD->m_pd.hDevNames);
    return TRUE;
}

// Ends the life of the blocks held during the job; the dialog's destructor doesn't free them.
// Clearing the handles keeps stale ones out of the structure.
void CAllEmView::OnEndPrinting(CDC* dc, CPrintInfo* info) {
    COrvaBaseView::OnEndPrinting(dc, info);
    if (CPrintDialog* dialog = info->m_pPD) {
        if (dialog->m_pd.hDevNames) ::GlobalFree(dialog->m_pd.hDevNames);
        if (dialog->m_pd.hDevMode) ::GlobalFree(dialog->m_pd.hDevMode);
        dialog->m_pd.hDevNames = dialog->m_pd.hDevMode = nullptr;
    }
}

// The direct test comes first because no dialog was shown and the flags hold no user choice. After
// that, "Pages" sets PD_PAGENUMS and means the screen, while "All" sets neither flag and means
// history.
EMPRINT_TYPE CAllEmView::PrintKind(const CPrintInfo* info) {
    if (info->m_bDirect) return EMPRINT_DIRECT;
    const DWORD flags = info->m_pPD ? info->m_pPD->m_pd.Flags : 0;
    if (flags & PD_SELECTION) return EMPRINT_SELECTION;
    if (flags & PD_PAGENUMS) return EMPRINT_SCREEN;
    return EMPRINT_HISTORY;
}

void CAllEmView::OnPrint(CDC* dc, CPrintInfo* info) { DoEmulPrint(PrintKind(info), dc); }

// ---- mail ----------------------------------------------------------------------------------

BOOL CAllEmView::IsMailAvailable() {
    char path[MAX_PATH];
    return GetProfileIntA("MAIL", "MAPI", 0) != 0 && SearchPathA(nullptr, "MAPI32.DLL", nullptr, MAX_PATH, path, nullptr);
}

void CAllEmView::ShowMailError() {
    LocalizedMessageBox(IDS_MAIL_UNAVAILABLE, g_moduleDescriptor.moduleKey, GetSessionLangID(), MB_OK | MB_ICONSTOP, -1);
}

void CAllEmView::OnUpdateSendMail(CCmdUI* ui) {
    if (IsMailAvailable()) {
        ui->Enable(TRUE);
        return;
    }
    ui->Enable(FALSE);
    // A toolbar button has no menu here, so it is merely disabled.
    CMenu* menu = ui->m_pMenu;
    if (!menu || !menu->m_hMenu) return;
    // The item goes, and with it a separator that would be left doubled.
    HMENU h = menu->m_hMenu;
    const int index = (int)ui->m_nIndex;
    // GetMenuItemID gives 0 for a separator; the MF_POPUP test keeps submenus from being mistaken
    // for one.
    auto isSeparator = [h](int i) { return (int)GetMenuItemID(h, i) == 0 && !(GetMenuState(h, i, MF_BYPOSITION) & MF_POPUP); };
    const int count = GetMenuItemCount(h);
    // Both neighbours are checked before the deletion, which shifts the positions after it.
    const bool before = index > 0 && isSeparator(index - 1);
    const bool after = index + 1 < count && isSeparator(index + 1);
    DeleteMenu(h, index, MF_BYPOSITION);
    int removed = 1;
    // With the item gone, the separator that followed it has moved up to position 0 and would head
    // the menu.
    if (index == 0 && after) {
        DeleteMenu(h, 0, MF_BYPOSITION);
        ++removed;
    } else if (before && after) {
        DeleteMenu(h, index - 1, MF_BYPOSITION);
        ++removed;
    }
    // MFC adds 1 to the index after this handler, so it must end just before the next unvisited
    // item. Item 4 between separators 3 and 5 loses itself and 3, so the index becomes 2 and the
    // loop goes on at 3, where old 5 now sits. Lowering the maximum by the same count keeps MFC
    // from correcting the index again.
    ui->m_nIndex = index - (removed == 2 && index > 0 ? 2 : 1);
    ui->m_nIndexMax -= removed;
}

void CAllEmView::SendMail(LPCSTR recipient) {
    // Checked here as well as in the menu update, because a clicked mail link also leads here.
    if (!IsMailAvailable()) {
        ShowMailError();
        return;
    }
    HMODULE mapi = LoadLibraryA("MAPI32.DLL");
    LPMAPISENDMAIL send = mapi ? reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(mapi, "MAPISendMail")) : nullptr;
    if (!send) {
        if (mapi) FreeLibrary(mapi);
        ShowMailError();
        return;
    }
    CString body;
    if (!recipient) {
        int length = 0;
        // A null result means no selection, and the whole screen is taken instead. The block is
        // freed below, so an override of either getter must return one it gives up.
        HGLOBAL text = GetSelectedText(length);
        if (!text) text = GetScreenText(length);
        if (text) {
            if (const char* p = static_cast<const char*>(GlobalLock(text))) {
                body = CString(p, (int)strnlen(p, GlobalSize(text)));
                GlobalUnlock(text);
            }
            GlobalFree(text);
        }
    }
    // The message holds bare pointers into body and address, so both strings must stay alive and
    // unchanged until the send returns.
    MapiRecipDesc to = {};
    MapiMessage message = {};
    CString address = recipient ? recipient : "";
    message.lpszSubject = const_cast<char*>("");
    message.lpszNoteText = body.IsEmpty() ? nullptr : const_cast<char*>((LPCSTR)body);
    if (recipient) {
        to.ulRecipClass = MAPI_TO;
        to.lpszName = const_cast<char*>((LPCSTR)address);
        to.lpszAddress = const_cast<char*>((LPCSTR)address);
        message.nRecipCount = 1;
        message.lpRecips = &to;
    }
    // MAPI_DIALOG lets the user edit or cancel the message. The result is not examined, so a
    // cancelled or failed send raises no message here.
    send(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    EnableWindow(TRUE);
    // Must follow the call, since send points into this library.
    FreeLibrary(mapi);
}

// ---- mouse actions and hotlinks ------------------------------------------------------------

void CAllEmView::SetMouseActions(CMouseActionMap* map) {
    // Attaching the same map again must not delete it. Passing null drops the current map.
    if (map == m_mouseActions) return;
    delete m_mouseActions;
    m_mouseActions = map;
}

LRESULT CAllEmView::OnMouseMsg(WPARAM wParam, LPARAM lParam) {
    // One handler serves several mouse messages, so the actual one has to be read from the current
    // message.
    const MSG* msg = GetCurrentMessage();
    // A pressed button goes to the session's key wait first.
    CAllEmDoc* doc = GetDocument();
    if (msg && doc && doc->GetAutomation()) {
        const UINT m = msg->message;
        // Double clicks and other messages give 0 and are not reported to the key wait.
        const int button = m == WM_LBUTTONDOWN ? 1 : m == WM_MBUTTONDOWN ? 2 : m == WM_RBUTTONDOWN ? 3 : 0;
        if (button) doc->GetAutomation()->OnMouseButton(button);
    }
    // A nonzero result means the mouse actions used the message, and default handling is skipped.
    if (m_mouseActions && msg && m_mouseActions->OnMouseMessage(msg->message, wParam, lParam)) return 0;
    return Default();
}

void CAllEmView::OnMoveCursorHere() {
    if (m_mouseActions) m_mouseActions->OnMoveCursorHere();
}
void CAllEmView::OnSendWordToHost() {
    if (m_mouseActions) m_mouseActions->OnSendWordToHost();
}
void CAllEmView::OnSendToHost() {
    if (m_mouseActions) m_mouseActions->OnSendToHost();
}

void CAllEmView::OnHotlinkTimer() {
    if (!m_rescanPending) return;
    // Without the host program the host's defaults hold: web and mail links on.
    int urls = 1, mail = 1;
    CHostApp* app = OrvaGetHostApp();
    BOOL on = app ? app->GetHotlinkOptions(&urls, &mail) : TRUE;
    // After links are switched off, one more rescan runs with both kinds off; once that is done,
    // later ticks stop here. The pending flag stays set, so switching links on again leads to a
    // scan without new host data.
    if (!on && !m_lastHotlinkSetting) return;
    // Unsigned subtraction stays right when the tick count wraps. With data at 5000, a tick at
    // 5900 sees 900 and waits, while one at 6900 sees 1900 and scans.
    if (GetTickCount() - m_lastHostData <= 1000) return;  // wait for a quiet second
    m_lastHotlinkSetting = on;
    int length = 0;
    HGLOBAL text = GetScreenText(length);
    if (text && length) {
        if (const char* p = static_cast<const char*>(GlobalLock(text))) {
            // A reported length of 1 is replaced by the distance to the terminator, so an override
            // that reports 1 must return terminated text.
            if (length == 1) length = int(strlen(p));
            RescanHotlinks(p, length, on && urls, on && mail);
            GlobalUnlock(text);
        }
    }
    if (text) GlobalFree(text);
    // Cleared even when there was no text; the next scan waits for host data or a highlight update
    // message.
    m_rescanPending = FALSE;
}

void CAllEmView::RescanHotlinks(const char* text, int length, BOOL urls, BOOL mail) {
    CHostApp* app = OrvaGetHostApp();
    // The table reports through the callback, which hands each command to the derived view's
    // HighlightLinkCmd, so the table needs no knowledge of the screen.
    m_hotspots->Rescan(text, length, urls != FALSE, mail != FALSE, app && app->IsQuietMode(),
                       [this](int kind, int row, int first, int last) {
                           return HighlightLinkCmd(LINKCMD_TYPE(kind), row, first, last);
                       });
}

BOOL CAllEmView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    // Cleared on each call, so a link the pointer has left can't be opened by a later click.
    m_hoverKind = 0;
    if (m_hotspots->Count() && hitTest == HTCLIENT) {
        int row = 0, column = 0;
        int kind = OnInternetLink(row, column);
        if (kind) {
            m_hoverKind = kind;
            m_hoverRow = row;
            m_hoverColumn = column;
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        }
    }
    return COrvaBaseView::OnSetCursor(wnd, hitTest, message);
}

// Ignores its point and relies on the position OnSetCursor saved, since Windows sends WM_SETCURSOR
// before the click message.
int CAllEmView::HotlinkHitTest(POINT) {
    if (!m_hotspots->Count() || !m_hoverKind) return 0;
    for (const HotspotEntry& link : m_hotspots->Hit(m_hoverRow, m_hoverColumn, m_hoverKind)) {
        if (link.kind == HOTLINK_MAIL) {
            // SendMail is the fallback when the link can't be launched directly, and then just for
            // links that pass IsOpenableMailLink.
            if (!LaunchMailLink(link.text.c_str()) && IsOpenableMailLink(link.text)) SendMail(link.text.c_str());
        } else {
            LaunchWebLink(link.text.c_str());
        }
    }
    return 0;
}
