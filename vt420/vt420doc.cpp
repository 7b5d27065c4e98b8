/*
 * Ties one VT terminal session together: the emulation in m_scan, the view, the frame with its
 * status bar, and the automation and connection layers of the base class. Host bytes and keys go
 * into m_scan, which keeps the screen; bytes for the host go out through SendToHost. LoadDocument
 * builds the parts in order, and CloseEmulation or OnCloseDocument takes them down with the users
 * of m_scan detached or destroyed around its closing. Status changes end in numbered panes, which
 * exist only while the session draws in its own window, so pane lookups are tested for null.
 * Screen positions are zero-based inside m_scan and shifted at this boundary.
 */
#include "vt420doc.h"

#include <algorithm>

#include <capture.h>
#include <connection.h>
#include <display_sink.h>
#include <docscripts.h>
#include <host/hostapp.h>
#include <host/components.h>
#include <host/script.h>
#include <modstart.h>
#include <propcolors_vt.h>
#include <statbar.h>
#include <xferclient.h>

#include "vt420frame.h"
#include "vt420view.h"
#include "vtmouse.h"
#include "vtres.h"
#include <viewres.h>
#include <waits.h>

ORVA_GUID(CLSID_VT420Module, 0x2C822DE1, 0x6256, 0x11CF, 0xBF, 0x10, 0x00, 0x00, 0xC0, 0x23, 0x62, 0x0B);

// The extern is needed: a const object at namespace scope otherwise has internal linkage in C++,
// and other source files could not refer to the descriptor.
extern const ModuleDescriptor g_moduleDescriptor = {
    &CLSID_VT420Module, "vtemul", "Personality\\VT420", "Digital VT420 emulator module", 3, "Personality\\VT420", 889};

// Gives the class a runtime class that can create it by its default constructor;
// IsOrvanelPersonalityDLL hands that runtime class out.
IMPLEMENT_DYNCREATE(CVT420Doc, CAllEmDoc)

BEGIN_DISPATCH_MAP(CVT420Doc, CAllEmDoc)
    DISP_PROPERTY_EX(CVT420Doc, "AutoWrap", GetAutoWrap, SetAutoWrap, VT_BOOL)
    DISP_PROPERTY_EX(CVT420Doc, "InterpretControls", GetInterpretControls, SetInterpretControls, VT_BOOL)
    DISP_PROPERTY_EX(CVT420Doc, "Bold", GetBold, SetBold, VT_BOOL)
    DISP_PROPERTY_EX(CVT420Doc, "Blink", GetBlink, SetBlink, VT_BOOL)
    DISP_PROPERTY_EX(CVT420Doc, "Underline", GetUnderline, SetUnderline, VT_BOOL)
    DISP_PROPERTY_EX(CVT420Doc, "Inverse", GetInverse, SetInverse, VT_BOOL)
    DISP_PROPERTY_EX(CVT420Doc, "Concealed", GetConcealed, SetConcealed, VT_BOOL)
    DISP_PROPERTY_EX(CVT420Doc, "Normal", GetNormal, SetNormal, VT_BOOL)
    DISP_PROPERTY_EX(CVT420Doc, "TerminalType", GetTerminalType, SetNotSupported, VT_BSTR)
    DISP_PROPERTY_EX(CVT420Doc, "TerminalFamily", GetTerminalFamily, SetNotSupported, VT_BSTR)
    DISP_FUNCTION(CVT420Doc, "ClearScreen", ClearScreenMethod, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

CVT420Doc::CVT420Doc()
{
    COrvaBaseDoc::SetTermType(COMM_TERM_VT420);
    m_keymapFamily = 1;   // the VT keyboard maps
}

CVT420Doc::~CVT420Doc()
{
    // The pointer is already null if EndMouseAndKeyboard has run, and CloseEmulation clears what
    // it deletes, so the destructor can follow a normal close as well as a failed load.
    delete m_pPopupKeyboard;
    CloseEmulation();
}

CVT420View* CVT420Doc::GetFirstView() const { return DYNAMIC_DOWNCAST(CVT420View, GetView()); }

// A negative display target id means the view paints the session itself. With an id of 0 or more,
// LoadDocument sends the screen to a display sink and creates no status bar. A missing view counts
// as an own window.
BOOL CVT420Doc::ShowsOwnWindow() const
{
    CVT420View* view = GetFirstView();
    return !view || view->GetDisplayTargetId() < 0;
}

// Returns null with no frame, with another display target or before the status bar exists. Callers
// must test the result, and a status change with no pane to show it is simply not drawn.
CPaneCtrl* CVT420Doc::Pane(int index) const
{
    C420StatBarChild* group = m_pFrame && ShowsOwnWindow() ? m_pFrame->GetStatBarChild() : nullptr;
    return group ? group->Pane(index) : nullptr;
}

// Loads the text in the session's language, not the program's. AllocSysString makes a new BSTR,
// which the caller has to free.
BSTR CVT420Doc::SessionString(UINT id) const
{
    CLocalizedString text(id, g_moduleDescriptor.moduleKey, m_language);
    return text.AllocSysString();
}

// ---- Life -------------------------------------------------------------------

BOOL CVT420Doc::CreateEmulation()
{
    return m_scan.Create(this, GetView(), GetEventManager(), 1);
}

void CVT420Doc::StartMouseAndKeyboard(IConfigReadWrite* store)
{
    CVT420View* view = GetFirstView();
    // The mouse map is made once per view, so a second call keeps the existing map and only reads
    // its settings and applies its events again. The popup keyboard below is replaced on each
    // call.
    if (view && !view->GetMouseActions()) {
        auto* map = new CVTMouseActions(&m_scan, this);
        view->SetMouseActions(map);
        map->Attach(view);
    }
    if (CMouseActionMap* map = view ? view->GetMouseActions() : nullptr) {
        map->ExchangeConfig(store, nullptr);
        map->ApplyEvents(-1);
    }
    delete m_pPopupKeyboard;
    m_pPopupKeyboard = new CVTPopupKeyboard(GetEventManager(), this);
    // The settings are read before Create, because the position and the visible flag passed to
    // Create come from them.
    m_pPopupKeyboard->ExchangeConfig(store);
    // Opened again where it was when the session was saved with it shown.
    if (m_pPopupKeyboard->Create(this, view, CVTPopupKeyboard::kKeyboardId, m_pPopupKeyboard->Left(),
                                 m_pPopupKeyboard->Top(), m_pPopupKeyboard->VisibleFlag()) != 0) {
        delete m_pPopupKeyboard;
        m_pPopupKeyboard = nullptr;
    }
}

// Must run while m_scan is still open, which is why OnCloseDocument calls it before closing the
// emulation.
void CVT420Doc::EndMouseAndKeyboard()
{
    delete m_pPopupKeyboard;
    m_pPopupKeyboard = nullptr;
    // The map works on the library handle of this document.
    if (CVT420View* view = GetFirstView())
        view->SetMouseActions(nullptr);
}

// Succeeds only if the base load, the emulation, its settings and the display callback all
// succeed, in that order. After the base load, a failure in any of them falls through to
// CloseEmulation, so no half-built emulation stays behind.
BOOL CVT420Doc::LoadDocument(IConfigReadWrite* store)
{
    BOOL loaded = CAllEmDoc::LoadDocument(store);
    if (!loaded)
        return loaded;
    if (CreateEmulation()) {
        CView* view = GetView();
        // Null if the parent frame is of another class. The session then runs without a frame, and
        // every later use of m_pFrame tests for that.
        m_pFrame = view ? DYNAMIC_DOWNCAST(CVT420FrameWnd, view->GetParentFrame()) : nullptr;
        if (m_pFrame)
            m_pFrame->SetDoc(this);
        if (m_pFrame && ShowsOwnWindow())
            m_pFrame->CreateStatusBar();
        if (m_scan.ExchangeConfig(store)) {
            CVT420View* first = GetFirstView();
            if (first && !ShowsOwnWindow()) {
                // The source reads the screen text out of m_scan and the sink delivers it to the
                // view's display target. Both are made before the callback is set, since m_scan is
                // given the sink.
                m_pScreenSource = new CVTScreenTextSource(&m_scan);
                m_pDisplaySink = new CDisplaySinkAdapter(m_pScreenSource, first->GetDisplayTarget(),
                                                         first->GetDisplayTargetId());
            }
            // In a session with its own window m_pDisplaySink is still null here, and the null is
            // passed on as the callback.
            if (m_scan.SetDisplayCallback(m_pDisplaySink)) {
                m_scan.SetSessionScript(GetSessionScript());
                // Left until the emulation is fully set up, because the mouse map holds a pointer
                // to m_scan and starts applying events at once.
                StartMouseAndKeyboard(store);
                if (m_pFrame) {
                    m_pFrame->SetParse(&m_scan);
                    m_pFrame->RecalcLayout();
                }
                return loaded;
            }
        }
    }
    CloseEmulation();
    return FALSE;
}

// The order matters: m_scan holds the sink as its callback, so it is closed before the sink is
// deleted, and the sink was built on the source, so it goes before the source. Clearing the
// pointers lets this run again from the destructor.
void CVT420Doc::CloseEmulation()
{
    m_scan.Close();
    if (m_pFrame)
        m_pFrame->SetParse(nullptr);
    delete m_pDisplaySink;
    m_pDisplaySink = nullptr;
    delete m_pScreenSource;
    m_pScreenSource = nullptr;
}

// Cuts the link both ways: the frame loses its pointers to the emulation and to this document
// before the document drops the frame.
void CVT420Doc::ForgetFrame()
{
    if (m_pFrame) {
        m_pFrame->SetParse(nullptr);
        m_pFrame->SetDoc(nullptr);
    }
    m_pFrame = nullptr;
}

// The base call comes last because MFC's document close destroys the frame windows and may delete
// the document itself, so no member may be touched after it.
void CVT420Doc::OnCloseDocument()
{
    EndMouseAndKeyboard();
    m_scan.Close();
    ForgetFrame();
    CAllEmDoc::OnCloseDocument();
}

// ExchangeConfig is the same call that LoadDocument uses for reading; the store decides the
// direction. With a null store the popup keyboard and the mouse map are skipped. The result is
// that of the emulation's own settings.
BOOL CVT420Doc::SaveDocument(IConfigReadWrite* store)
{
    if (!CAllEmDoc::SaveDocument(store))
        return FALSE;
    if (m_pPopupKeyboard && store)
        m_pPopupKeyboard->ExchangeConfig(store);
    CVT420View* view = GetFirstView();
    if (CMouseActionMap* map = view && store ? view->GetMouseActions() : nullptr)
        map->ExchangeConfig(store, nullptr);
    return m_scan.ExchangeConfig(store);
}

// ---- Screen -----------------------------------------------------------------

int CVT420Doc::GetDisplayListText(CString& text, int row, int column, int page, int length)
{
    text.Empty();
    m_scan.GetDisplayText(row - 1, column - 1, page - 1, length, text);
    return 1;
}

// The attributes of a row of the first page, the one the screen text is read from.
BOOL CVT420Doc::GetRowAttributes(int row, std::vector<unsigned>& bits)
{
    const int columns = m_scan.GetColumns();
    if (row < 0 || row >= m_scan.GetRows() || columns <= 0)
        return FALSE;
    std::vector<WORD> cells(size_t(columns), 0);
    // Cut to the number of cells the library filled, then padded after the loop. If 60 of 80
    // columns come back, 60 are translated and the last 20 get 0, so the caller gets one entry per
    // column.
    cells.resize(size_t(m_scan.GetDisplayAttributes(row, 0, 0, columns, cells.data())));
    bits.clear();
    for (WORD a : cells)
        bits.push_back(((a & VTATTR_BOLD) ? SESSION_ATTR_BOLD : 0) | ((a & VTATTR_UNDERLINE) ? SESSION_ATTR_UNDERLINE : 0) |
                       ((a & VTATTR_BLINK) ? SESSION_ATTR_BLINK : 0) | ((a & VTATTR_INVERSE) ? SESSION_ATTR_REVERSE : 0) |
                       ((a & VTATTR_INVISIBLE) ? SESSION_ATTR_CONCEALED : 0));
    bits.resize(size_t(columns), 0);
    return TRUE;
}

BOOL CVT420Doc::IsSelectionEmpty() { return m_scan.IsSelectionEmpty(); }

// Adds the session's coordinate base to the zero-based position: with base 1, row 4 inside is
// reported as 5. Any of the three pointers may be null.
void CVT420Doc::GetCursorPosition(int* row, int* column, int* page)
{
    int r = 0, c = 0, p = 0;
    m_scan.GetCursorPos(&r, &c, &p, GetView());
    const int base = GetCoordinateBase();
    if (row)
        *row = r + base;
    if (column)
        *column = c + base;
    if (page)
        *page = p + base;
}

void CVT420Doc::SetCursorPosition(int row, int column, int page)
{
    const int base = GetCoordinateBase();
    // Positions below the base are raised to the first cell: row 0 with base 1 would be -1 and
    // becomes 0. The upper end is not limited here.
    m_scan.SetCursorPos(std::max(0, row - base), std::max(0, column - base), std::max(0, page - base), GetView());
}

void CVT420Doc::GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage)
{
    // Starting from -1 means that a limit the library leaves unset comes out as one less than the
    // base, which no real row, column or page can have.
    int r = -1, c = -1, p = -1;
    m_scan.GetScreenLimits(&r, &c, &p, GetView());
    const int base = GetCoordinateBase();
    if (lastRow)
        *lastRow = r + base;
    if (lastColumn)
        *lastColumn = c + base;
    if (lastPage)
        *lastPage = p + base;
}

// Writes every page in turn, one line of text per row, ended by a bare line feed. An existing file
// is replaced. The first failed or short write stops both loops, and what was written so far stays
// in the file.
BOOL CVT420Doc::ScreenToFile(const char* path)
{
    HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    const int base = GetCoordinateBase(), pages = GetTotalPages(), rows = GetTotalRows(), columns = GetTotalColumns();
    BOOL ok = TRUE;
    for (int p = 0; p < pages && ok; ++p)
        for (int r = 0; r < rows && ok; ++r) {
            CString text;
            if (!GetDisplayListText(text, base + r, base, base + p, columns))
                continue;
            text += "\n";
            DWORD written = 0;
            ok = ::WriteFile(file, static_cast<LPCSTR>(text), DWORD(text.GetLength()), &written, nullptr) &&
                 written == DWORD(text.GetLength());
        }
    // CloseHandle stands first so that it runs even after a failed write; the other way round, the
    // short-circuit would leave the handle open.
    ok = ::CloseHandle(file) && ok;
    return ok;
}

// Both pointers must be valid, as they are written without a test. Without a view window or a
// cursor position, both get -1.
void CVT420Doc::GetMousePosition(int* row, int* column)
{
    POINT at;
    CView* view = GetView();
    if (!view || !view->GetSafeHwnd() || !::GetCursorPos(&at)) {
        *row = *column = -1;
        return;
    }
    RECT box;
    view->GetWindowRect(&box);
    // Pulls a pointer outside the window back to its nearest edge, then makes it relative to the
    // window. The right edge is exclusive, hence the -1: in a window from 100 to 740, a pointer at
    // 800 becomes 739 - 100 = 639.
    at.x = std::min(std::max(at.x, box.left), box.right - 1) - box.left;
    at.y = std::min(std::max(at.y, box.top), box.bottom - 1) - box.top;
    int r = -1, c = -1;
    m_scan.PointToCell(&at, &r, &c, view);
    *row = r + GetCoordinateBase();
    *column = c + GetCoordinateBase();
}

// ---- Keys, host data and translation --------------------------------------

void CVT420Doc::KeyboardReceive(CKey* key)
{
    if (key)
        m_scan.ProcessKey(key, 1, 1);
}

// The emulation sees the bytes first, then the base class gets the same buffer. The base is called
// even for an empty buffer that the emulation is spared.
void CVT420Doc::ProcessHostData(void* buffer, int length)
{
    if (buffer && length > 0)
        m_scan.ProcessHostData(static_cast<const char*>(buffer), length, 1);
    CAllEmDoc::ProcessHostData(buffer, length);
}

int CVT420Doc::TranslateKeyMessage(MSG* msg) { return m_scan.TranslateKeyMessage(msg); }

int CVT420Doc::XlateBuffer(BYTE* buffer, int length, int direction, int pcFileFormat, int)
{
    return m_scan.XlateBuffer(reinterpret_cast<char*>(buffer), length, direction, pcFileFormat);
}

// Works on the BSTR as raw bytes, not wide characters. When there is nothing to translate or a
// step fails, the argument itself comes back, so a caller must compare the pointers before freeing
// both. The argument is not freed here.
BSTR CVT420Doc::TranslateLiteral(BSTR text)
{
    int bytes = text ? int(::SysStringByteLen(text)) : 0;
    if (bytes <= 0)
        return text;
    // Room for each byte to double: 10 bytes in allow 20 out. A count outside that range is
    // treated as a failure.
    int size = bytes * 2, count = 0;
    char* out = static_cast<char*>(malloc(size_t(size)));
    if (!out)
        return text;
    if (!m_scan.TranslateLiteral(text, bytes, out, size, &count) || count < 0 || count > size) {
        free(out);
        return text;
    }
    // The caller owns a BSTR, whatever the library filled.
    BSTR result = ::SysAllocStringByteLen(out, UINT(count));
    free(out);
    return result ? result : text;
}

void CVT420Doc::vSetMenuHotKeys(CString letters)
{
    if (m_scan.IsActive())
        m_scan.SetMenuHotKeys(letters);
}

// Needs an active emulation. The session script is handed to m_scan again after the load, whether
// or not the load succeeded, and the load's own result is returned.
BOOL CVT420Doc::LoadKeymap(CString* name)
{
    if (!m_scan.IsActive())
        return FALSE;
    BOOL loaded = m_scan.LoadKeymap(name ? static_cast<LPCSTR>(*name) : "");
    SetSessionScript(GetSessionScript());
    return loaded;
}

void CVT420Doc::GetAuxiliaryMapName(CString& name)
{
    if (m_scan.IsActive())
        m_scan.GetAuxiliaryMapName(&name);
}

// The answer is delivered through the address passed in; the return value is 0 in every case.
EVENTWORD CVT420Doc::GetDefaultKeyMap(EVENTWORD mapNameAddress)
{
    m_scan.GetDefaultKeyMap(mapNameAddress);
    return 0;
}

void CVT420Doc::SetSessionScript(IVBAScript* script)
{
    if (m_scan.IsActive())
        m_scan.SetSessionScript(script);
}

// Also decides which accelerator table LangChangeCommand loads.
BOOL CVT420Doc::fOverrideWinKey() { return m_propData.m_keyboard.keysActAs == 0; }

// Null for a session that draws in its own window.
CDisplayCallback* CVT420Doc::GetDisplayCallback() { return m_pDisplaySink; }

UINT CVT420Doc::GetCopyToFileFilterID() { return m_scan.GetSelectionKind() == 2 ? 35872 : 32805; }

BOOL CVT420Doc::CopySelectionToFile(const char* path) { return m_scan.CopySelectionToFile(path); }

void CVT420Doc::UpdatePasteCommand(CCmdUI* ui)
{
    if (CVT420View* view = GetFirstView())
        view->OnUpdateEditPasteHandler(ui);
    CAllEmDoc::UpdatePasteCommand(ui);
}

// ---- Names and panes --------------------------------------------------------

UINT CVT420Doc::ModelStringId(int termType)
{
    switch (termType) {
    case COMM_TERM_VT420: return IDS_VT_MODEL_VT420;
    case COMM_TERM_VT320: return IDS_VT_MODEL_VT320;
    case COMM_TERM_VT220: return IDS_VT_MODEL_VT220;
    case COMM_TERM_VT100: return IDS_VT_MODEL_VT100;
    case COMM_TERM_VT52: return IDS_VT_MODEL_VT52;
    case COMM_TERM_ANSI: return IDS_VT_MODEL_ANSI;
    case 47: return IDS_VT_MODEL_OTHER;
    }
    return IDS_PANE_UNKNOWN;
}

// Keyed by the emulation's operating level, where ModelStringId is keyed by the terminal type.
// GetTerminalModelName uses this one, so the name follows the level m_scan reports.
UINT CVT420Doc::LevelStringId(int level)
{
    switch (level) {
    case VTLEVEL_VT420: return IDS_VT_MODEL_VT420;
    case VTLEVEL_VT320: return IDS_VT_MODEL_VT320;
    case VTLEVEL_VT220: return IDS_VT_MODEL_VT220;
    case VTLEVEL_VT100: return IDS_VT_MODEL_VT100;
    case VTLEVEL_VT52: return IDS_VT_MODEL_VT52;
    case VTLEVEL_ANSI: return IDS_VT_MODEL_ANSI;
    }
    return IDS_PANE_UNKNOWN;
}

BSTR CVT420Doc::GetEmulationName() { return SessionString(IDS_VT_EMULATION); }

BSTR CVT420Doc::GetTerminalModelName() { return SessionString(LevelStringId(m_scan.GetTerminalLevel())); }

void CVT420Doc::NotifyTermType(COMM_TERMTYPE type)
{
    if (C420StatBarChild* group = m_pFrame && ShowsOwnWindow() ? m_pFrame->GetStatBarChild() : nullptr)
        group->UpdatePane(5, type, nullptr);
}

void CVT420Doc::OnTraceCap(TRACEACT_TYPE state)
{
    // A repeated state is dropped before the pane is touched, which saves needless redrawing.
    if (int(state) == m_traceState)
        return;
    m_traceState = int(state);
    CPaneCtrl* pane = Pane(3);
    if (!pane)
        return;
    // Pane images: 0 trace, 1 capture, 2 paused.
    int image = state == 0 ? 1 : state == 2 ? 0 : (state == 4 || state == 5) ? 2 : -1;
    pane->SetDimmed(image < 0, FALSE);
    if (image >= 0)
        pane->SetState(image, 0, TRUE);
    else
        pane->Redraw();
}

// The pane is updated before the guard, so a nested call still refreshes it but returns before
// calling SetHoldState again. In special mode the pane is left alone, while the hold itself still
// takes effect.
void CVT420Doc::OnHoldState(BOOL held)
{
    if (!m_scan.IsSpecialMode())
        if (CPaneCtrl* pane = Pane(4))
            pane->SetDimmed(!held, TRUE);
    // The framework's SetHoldState tells this document again: hold the connection once.
    if (m_holdChanging)
        return;
    m_holdChanging = true;
    SetHoldState(held);
    m_holdChanging = false;
}

// Local mode wins over the connection state: an offline session shows it even while connected. The
// host name comes from the connection object, or from the name kept by OnNotifyBeginConnect when
// there is none.
void CVT420Doc::ShowConnectionPane()
{
    CPaneCtrl* pane = Pane(0);
    if (!pane)
        return;
    CConnection* connection = GetConnection();
    CString host = connection ? CString(connection->GetHostName()) : m_hostText;
    if (!m_bOnline)
        pane->SetTextId(0, IDS_PANE_LOCAL_MODE, 0, TRUE);
    else if (IsConnected())
        pane->SetTextId(0, IDS_PANE_CONNECTED_TO, 0, TRUE, host);
    else if (IsConnectPending())
        pane->SetTextId(0, IDS_PANE_CONNECTING_TO, 0, TRUE, host);
    else
        pane->SetTextId(0, IDS_PANE_DISCONNECTED, 0, TRUE);
}

void CVT420Doc::SetOnline(BOOL online)
{
    m_scan.SetOnline(online);
    // Set before ShowConnectionPane, which reads it to choose the text.
    m_bOnline = online;
    ShowConnectionPane();
}

void CVT420Doc::OnNotifyBeginConnect(LPCSTR host)
{
    // Kept because the later pane texts need a host name even when GetConnection returns null.
    m_hostText = host ? host : "";
    if (CPaneCtrl* pane = Pane(0))
        pane->SetTextId(0, IDS_PANE_CONNECTING_TO, 0, TRUE, m_hostText);
    CAllEmDoc::OnNotifyBeginConnect(host);
}

void CVT420Doc::OnNotifyConnected()
{
    CConnection* connection = GetConnection();
    if (CPaneCtrl* pane = Pane(0))
        pane->SetTextId(0, IDS_PANE_CONNECTED_TO, 0, TRUE, connection ? connection->GetHostName() : static_cast<LPCSTR>(m_hostText));
    // DYNAMIC_DOWNCAST gives null for a null pane as well as for one of another class, so no
    // separate test is needed.
    if (auto* time = DYNAMIC_DOWNCAST(CPaneConnTime, Pane(6)))
        time->Start();
    CAllEmDoc::OnNotifyConnected();
}

void CVT420Doc::OnNotifyDisconnected(BOOL byHost)
{
    if (CPaneCtrl* pane = Pane(0))
        pane->SetTextId(0, IDS_PANE_DISCONNECTED, 0, TRUE);
    if (auto* time = DYNAMIC_DOWNCAST(CPaneConnTime, Pane(6)))
        time->Stop();
    CAllEmDoc::OnNotifyDisconnected(byHost);
}

void CVT420Doc::OnNotifyHostNameChanged(LPCSTR host)
{
    if (CPaneCtrl* pane = Pane(0))
        pane->SetTextId(0, IDS_PANE_CONNECTED_TO, 0, TRUE, host);
}

// A language of 0 means the session's own language. The base result is returned in all cases;
// without a language or a frame, the status bar and the accelerators are left as they are.
int CVT420Doc::LangChangeCommand(DWORD language)
{
    int result = COrvaBaseDoc::LangChangeCommand(language);
    LANGID session = language ? LANGID(language) : GetSessionLangID();
    if (!session || !m_pFrame)
        return result;
    C420StatBarChild* group = ShowsOwnWindow() ? m_pFrame->GetStatBarChild() : nullptr;
    if (group)
        group->SetLanguage(session);
    m_pFrame->LoadAccelTable(fOverrideWinKey() ? IDR_VT420_SESSION_TERMKEYS : IDR_VT420_SESSION,
                             g_moduleDescriptor.moduleKey, session);
    return result;
}

// ---- Fonts ------------------------------------------------------------------

int CVT420Doc::GetFontHeight() { return m_scan.GetFontHeight(); }

int CVT420Doc::GetFontWidth() { return m_scan.GetFontWidth(); }

BOOL CVT420Doc::GetFontAutoSize() { return m_scan.GetFontAutoSize(); }

// Width and height are checked separately, so one can be taken while the other is refused and
// keeps its old value. The automatic sizing flag is set either way.
void CVT420Doc::SetFontSize(int width, int height, BOOL autoSize)
{
    CView* view = GetView();
    HDC dc = ::GetDC(view ? view->GetSafeHwnd() : nullptr);
    const int horz = ::GetDeviceCaps(dc, HORZRES), vert = ::GetDeviceCaps(dc, VERTRES);
    // At least 1, since both are divisors below.
    const int columns = std::max(1, GetTotalColumns()), rows = std::max(1, GetTotalRows());
    // On a display 1920 pixels wide with 80 columns, widths from 1920 / 320 = 6 to 1920 / 80 * 3 /
    // 2 = 36 are accepted. The division is in whole numbers, from left to right.
    if (width >= std::max(horz / 320, 1) && width <= horz / columns * 3 / 2)
        m_scan.SetFontWidth(width);
    if (height >= std::max(vert / 160, 1) && height <= vert / rows * 3 / 2)
        m_scan.SetFontHeight(height);
    m_scan.SetFontAutoSize(autoSize);
    ::ReleaseDC(view ? view->GetSafeHwnd() : nullptr, dc);
    ResizeFrame();
}

// ---- Automation -------------------------------------------------------------

void CVT420Doc::SetNormal(BOOL on)
{
    if (on)
        m_scan.ModifyAttrib(0, 2);
}

void CVT420Doc::ClearScreenMethod() { m_scan.ClearScreen(); }

// ---- What the library asks of the session ---------------------------------

int CVT420Doc::SendToHost(const char* bytes, int length)
{
    if (bytes && length > 0)
        SendData(reinterpret_cast<BYTE*>(const_cast<char*>(bytes)), DWORD(length));
    return 0;
}

BOOL CVT420Doc::IsTextCaptureActive()
{
    return m_capture && m_capture->m_mode == CCaptureSession::MODE_CAPTURE && m_capture->m_settings.CapFileType == 0;
}

// Without a transfer object the answer is FALSE and the client is not asked. With one, any state
// other than 0 means busy, and at state 0 the client decides.
BOOL CVT420Doc::IsTransferBusy()
{
    if (!m_capture || !m_capture->m_transfer)
        return FALSE;
    if (m_capture->m_transfer->GetState() != 0)
        return TRUE;
    return m_transferClient && m_transferClient->IsTransferActive();
}

// Posted rather than sent, so the call from the emulation returns before the print command runs.
void CVT420Doc::PrintDirect()
{
    if (CView* view = GetView())
        view->PostMessage(WM_COMMAND, ID_VT_PRINT_DIRECT);
}

void CVT420Doc::ShowEmulationProperties()
{
    // In WM_COMMAND a high word of 1 marks the command as coming from an accelerator; PrintDirect
    // leaves it 0, as a menu does.
    if (CView* view = GetView())
        view->PostMessage(WM_COMMAND, MAKEWPARAM(ID_VT_PROPERTIES_EMULATION, 1));
}

// The frame's parent is the MDI client window. With both parameters 0, WM_MDINEXT moves from the
// active child to the next one.
void CVT420Doc::NextSession()
{
    HWND client = m_pFrame && m_pFrame->GetSafeHwnd() ? ::GetParent(m_pFrame->m_hWnd) : nullptr;
    if (client)
        ::SendMessageA(client, WM_MDINEXT, 0, 0);
}

void CVT420Doc::SendBreak() { COrvaBaseDoc::SendBreak(); }

void CVT420Doc::CloseApplication(INT_PTR)
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd())
        app->m_pMainWnd->PostMessage(WM_CLOSE);
}

// Posts WM_SIZE with the present client size, so that the layout is worked out again although no
// window has changed size. A maximized frame is left out, but its view still gets the message.
void CVT420Doc::ResizeFrame()
{
    if (m_pFrame && m_pFrame->GetSafeHwnd() && !m_pFrame->IsZoomed()) {
        CRect client;
        m_pFrame->GetClientRect(&client);
        m_pFrame->PostMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
    if (CView* view = GetView())
        if (view->GetSafeHwnd()) {
            CRect client;
            view->GetClientRect(&client);
            view->PostMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
        }
}

void CVT420Doc::ShowEmulatorBar(BOOL show)
{
    if (m_pFrame)
        m_pFrame->ShowEmulatorBar(show);
    ResizeFrame();
}

// The pane counts from one whatever the session's coordinate base: row 0, column 9 shows as "1
// 10".
void CVT420Doc::SetCursorStatus(int row, int column)
{
    if (CPaneCtrl* pane = Pane(7)) {
        CString text;
        text.Format("%d  %d", row + 1, column + 1);
        pane->SetText(text);
    }
}

BOOL CVT420Doc::IsConnectionOnHold()
{
    CConnection* connection = GetConnection();
    return connection && connection->IsOnHold();
}

void CVT420Doc::SetConnectTimeActive(BOOL active)
{
    if (auto* time = DYNAMIC_DOWNCAST(CPaneConnTime, Pane(6)))
        time->SetActive(active);
}

void CVT420Doc::SetPrintMode(int mode)
{
    CPaneCtrl* pane = Pane(2);
    if (!pane)
        return;
    // Modes 1 to 3 select images 0 to 2. Any other mode dims the pane and puts it back to image 0.
    const BOOL on = mode >= 1 && mode <= 3;
    pane->SetDimmed(!on, FALSE);
    pane->SetState(on ? mode - 1 : 0, 0, TRUE);
}

// The kind selects the way to run the text: script text, a script file by name, macro text, or a
// macro of the session script. An unknown kind, or a request refused by the test at the top, gives
// 0.
int CVT420Doc::RunScript(char* text, unsigned kind)
{
    // Host data runs scripts only where the user allows host commands, and
    // never names a file's place: a script file is found in the macro
    // directories by its name.
    CHostApp* host = OrvaGetHostApp();
    if (!text || !host || !host->AreHostCommandsEnabled())
        return 0;
    switch (kind) {
    case 0:
        return RunOSLScript(text);
    case 1: {
        CString name = MacroFileBaseName(text, "");
        return !name.IsEmpty() && RunOSLScriptFile(name);
    }
    case 2:
        return RunVBAMacroBuffer(text);
    case 3: {
        // "name;arguments": the session script's run takes the name; it has no
        // way to pass the arguments on.
        IVBAScript* script = GetSessionScript();
        if (!script)
            return 0;
        CString name(text);
        int split = name.Find(';');
        // "Login;a,b" runs "Login". With no semicolon, or with one in first place, the text is
        // used whole.
        if (split > 0)
            name = name.Left(split);
        int result = 0;
        // The macro's result counts only if RunMacro reports success; otherwise 0 is returned.
        return script->RunMacro(name, 0, &result, 0, 0) ? result : 0;
    }
    }
    return 0;
}

// This and NotifyKeyRecordWait feed the same KeystrokeToWait. Each fills one of its two arguments
// and passes null for the other, which tells the two sorts of key event apart.
int CVT420Doc::NotifyKeystrokeWait(int character, int code, int flags, int reserved, int virtualKey)
{
    const WAIT_KEYSTROKE key = {character, code, flags, reserved, virtualKey};
    return KeystrokeToWait(&key, nullptr);
}

int CVT420Doc::NotifyKeyRecordWait(int value, int keyId, int flags, int repeat, int)
{
    const WAIT_KEYRECORD record = {value, keyId, flags, repeat};
    return KeystrokeToWait(nullptr, &record);
}

// The base stores the type before the pane is told. The constructor calls the base version
// directly and so leaves the pane out.
void CVT420Doc::SetTermType(COMM_TERMTYPE type)
{
    COrvaBaseDoc::SetTermType(type);
    NotifyTermType(type);
}

// With a null name the colors in out are not touched.
void CVT420Doc::GetSchemeColors(CString* name, CTextColor* out)
{
    if (name)
        GetVTSchemeColors(*name, out);
}

BOOL CVT420Doc::GetDefaultWorkgroupScriptFileName(CString& name)
{
    name = "WrkgVT.cvm";
    return TRUE;
}

BOOL CVT420Doc::GetDefaultUserScriptFileName(CString& name)
{
    name = "UserVT.cvm";
    return TRUE;
}

// The module's entry point, through which a caller learns the document, frame and view classes and
// the template id. Its extern "C" linkage keeps the exported name free of C++ decoration, so it
// can be looked up by its plain name. If any pointer is null, nothing is written and FALSE is
// returned.
extern "C" __declspec(dllexport) BOOL IsOrvanelPersonalityDLL(CRuntimeClass** doc, CRuntimeClass** frame,
                                                              CRuntimeClass** view, UINT* templateId)
{
    if (!doc || !frame || !view || !templateId)
        return FALSE;
    *doc = RUNTIME_CLASS(CVT420Doc);
    *frame = RUNTIME_CLASS(CVT420FrameWnd);
    *view = RUNTIME_CLASS(CVT420View);
    *templateId = IDR_VT420_SESSION;
    return TRUE;
}
