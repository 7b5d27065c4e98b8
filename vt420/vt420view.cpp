/*
 * Joins a session window to the VT420 library that the document holds: window messages, menu
 * commands and framework calls arrive here and are mostly handed to CScan420. The library is
 * looked up through the document at each use, so handlers test for a missing document, and some
 * also need the library to be active. OnInitialUpdate binds the two, giving the library its
 * windows, then the drawing surface, the settings window and the client size. Settings travel in
 * one record owned by the document: filled from the library, edited in the property sheet and
 * applied by NewVTProperties, through the session's events when subscribed and by direct calls
 * otherwise.
 */
#include "vt420view.h"

#include <algorithm>

#include <host/cvutil32.h>
#include <host/scan420.h>
#include <modstart.h>
#include <orvaframe.h>
#include <propsheet.h>
#include <sesskeymap.h>

#include "vt420doc.h"
#include "vt420frame.h"
#include "vtmouse.h"
#include "vtres.h"
#include <viewres.h>

namespace {
// The ids are obtained at run time and must live in variables, because ON_REGISTERED_MESSAGE
// stores the address of the variable in the message map rather than a value.
UINT s_msgCaretVisible = VTMsgCaretVisible();
UINT s_msgCaretMove = VTMsgCaretMove();
UINT s_msgApplyProperties = VTMsgApplyProperties();
UINT s_msgSizeFrame = VTMsgSizeFrame();
UINT s_msgForceSize = VTMsgForceSize();
UINT s_msgClientCommand = VTMsgClientCommand();

// Host text from an outside client, interpreted as if the host had sent it.
const UINT WM_VT_INTERPRET_TEXT = 0x80FA;

// The frame rectangle "SizeFrame" last produced, for the whole module.
RECT s_lastSizedFrame = {};
}  // namespace

IMPLEMENT_DYNCREATE(CVT420View, CAllEmView)

BEGIN_MESSAGE_MAP(CVT420View, CAllEmView)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_REGISTERED_MESSAGE(s_msgCaretVisible, OnCaretVisible)
    ON_REGISTERED_MESSAGE(s_msgCaretMove, OnCaretMove)
    ON_REGISTERED_MESSAGE(s_msgApplyProperties, OnApplyProperties)
    ON_REGISTERED_MESSAGE(s_msgSizeFrame, OnSizeFrame)
    ON_REGISTERED_MESSAGE(s_msgForceSize, OnForceSize)
    ON_REGISTERED_MESSAGE(s_msgClientCommand, OnClientCommand)
    ON_MESSAGE(WM_VT_INTERPRET_TEXT, OnInterpretText)
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_COMMAND(ID_VT_PROPERTIES_EMULATION, OnSettingsEmulation)
    ON_UPDATE_COMMAND_UI(ID_VT_PROPERTIES_EMULATION, OnUpdateNothing)
    ON_COMMAND(ID_VT_NOTHING, OnNothing)
    ON_UPDATE_COMMAND_UI(ID_VT_NOTHING, OnUpdateNothing)
    ON_COMMAND(57634, OnEditCopy)
    ON_COMMAND(ID_VT_COPY_TABLE, OnCopyTable)
    ON_COMMAND(ID_VT_SELECT_ALL_HISTORY, OnSelectAllHistory)
    ON_COMMAND(ID_VT_SELECT_SCREEN, OnSelectScreen)
    ON_COMMAND(ID_VT_CLEAR_HISTORY, OnClearHistory)
    ON_COMMAND(ID_VT_CLEAR_SCREEN, OnClearScreen)
    ON_COMMAND(ID_VT_COPY_TO_HISTORY, OnCopyScreenToHistory)
    ON_COMMAND(ID_VT_HARD_RESET, OnHardReset)
    ON_COMMAND(ID_VT_SOFT_RESET, OnSoftReset)
    ON_COMMAND(ID_VT_WIDE_DISPLAY, OnToggleWideDisplay)
    ON_COMMAND(ID_VT_STATUS_LINE, OnToggleStatusLine)
    ON_COMMAND(57607, OnFilePrint)
    ON_COMMAND(ID_VT_PRINT_DIRECT, OnFilePrint)
    ON_UPDATE_COMMAND_UI(57600, OnUpdateFileItem)
    ON_UPDATE_COMMAND_UI(57601, OnUpdateFileItem)
    ON_UPDATE_COMMAND_UI(57603, OnUpdateFileItem)
    ON_UPDATE_COMMAND_UI(57607, OnUpdateFileItem)
    ON_UPDATE_COMMAND_UI(57634, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(ID_VT_SELECT_SCREEN, OnUpdateSelectScreen)
    ON_UPDATE_COMMAND_UI(ID_VT_COPY_TO_FILE, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(ID_VT_COPY_TABLE, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(ID_VT_SELECT_ALL_HISTORY, OnUpdateSelectAllHistory)
    ON_UPDATE_COMMAND_UI(ID_VT_CLEAR_HISTORY, OnUpdateClearHistory)
    ON_UPDATE_COMMAND_UI(ID_VT_CLEAR_SCREEN, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_VT_COPY_TO_HISTORY, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_VT_COLORS_PAGE, OnUpdateAlways)
    ON_COMMAND(ID_VT_COLORS_PAGE, OnColorsPage)
    ON_COMMAND(ID_VT_FONTS_PAGE, OnFontsPage)
    ON_UPDATE_COMMAND_UI(ID_VT_HARD_RESET, OnUpdateReset)
    ON_UPDATE_COMMAND_UI(ID_VT_SOFT_RESET, OnUpdateReset)
    ON_COMMAND(ID_VT_TERMINAL_KEYBOARD, OnPopupKeyboard)
    ON_UPDATE_COMMAND_UI(ID_VT_TERMINAL_KEYBOARD, OnUpdatePopupKeyboard)
    ON_COMMAND(ID_VT_KEYBOARD_SIZE, OnPopupKeyboardSize)
    ON_UPDATE_COMMAND_UI(ID_VT_KEYBOARD_SIZE, OnUpdatePopupKeyboard)
END_MESSAGE_MAP()

CVT420View::CVT420View() : m_surface("USER") {}

CVT420View::~CVT420View()
{
    // Loops over the addresses of the members, so that each one is both deleted and cleared.
    // Without an event manager they were never created and are still null.
    for (CEventSubscription** event : {&m_dlgStart, &m_dlgDone, &m_setData, &m_getData}) {
        delete *event;
        *event = nullptr;
    }
}

CVT420Doc* CVT420View::GetVTDoc() const { return DYNAMIC_DOWNCAST(CVT420Doc, m_pDocument); }

// Non-null means only that there is a document. Callers that need a running library use
// LibraryActive instead.
CScan420* CVT420View::Library() const
{
    CVT420Doc* doc = GetVTDoc();
    return doc ? &doc->Scan() : nullptr;
}

BOOL CVT420View::LibraryActive() const
{
    CVT420Doc* doc = GetVTDoc();
    return doc && doc->Scan().IsActive();
}

void CVT420View::LoadAccelerators()
{
    // The document's key override setting selects between two accelerator tables.
    // RunPropertiesSheet calls this again when that setting changes, since the loaded table would
    // otherwise stay in force.
    CVT420Doc* doc = GetVTDoc();
    COrvaBaseFrame* frame = DYNAMIC_DOWNCAST(COrvaBaseFrame, GetParentFrame());
    if (doc && frame)
        frame->LoadAccelTable(doc->fOverrideWinKey() ? IDR_VT420_SESSION_TERMKEYS : IDR_VT420_SESSION,
                              g_moduleDescriptor.moduleKey, doc->GetSessionLangID());
}

void CVT420View::OnInitialUpdate()
{
    CVT420Doc* doc = GetVTDoc();
    if (!doc)
        return;
    if (IEventManager* events = doc->GetEventManager()) {
        // Guards against subscribing twice if the view is initialized again. Only the first
        // subscription has a handler, OnVTPropDlgStart in this view; the other three have none and
        // serve just to fire events.
        if (!m_dlgStart) {
            m_dlgStart = new CEventSubscription(events, "VTPropDlgStart", static_cast<CVTPropDlgStartHandler*>(this));
            m_dlgDone = new CEventSubscription(events, "VTPropDlgDone", nullptr);
            m_setData = new CEventSubscription(events, "VTPropSetData", nullptr);
            m_getData = new CEventSubscription(events, "VTPropGetData", nullptr);
        }
    }
    CScan420& scan = doc->Scan();
    CVT420FrameWnd* frame = DYNAMIC_DOWNCAST(CVT420FrameWnd, GetParentFrame());
    CString keymap;
    // Without a session keymap the name stays empty and is passed on like that.
    if (CSessionKeymap* holder = doc->GetSessionKeymap())
        keymap = holder->MapName();
    // The emulator bar is passed as null when the parent is not a CVT420FrameWnd.
    scan.AttachWindows(this, frame ? frame->pGetEmulatorBarWnd() : nullptr, keymap);
    m_surface.Attach(this, &scan);
    if (scan.IsActive() && scan.IsSpecialMode())
        scan.StartSpecial();
    doc->PropData().SetWnd(this);
    // The event word carries the address of the document's own record, not a copy, so the record
    // must be tied to this window before the event is fired.
    if (m_getData)
        m_getData->Fire(EVENTWORD(&doc->PropData()));
    CRect client;
    GetClientRect(&client);
    // OnSize drops sizes that arrive before the library is active, so the current client size is
    // handed over here.
    scan.OnSize(0, client.Width(), client.Height());
    LoadAccelerators();
    CAllEmView::OnInitialUpdate();
    // Ticks once a second; OnTimer passes it to the library's clock.
    SetTimer(TIMER_CLOCK, 1000, nullptr);
    // Posted rather than sent, so the caret is created after this method has returned and the
    // message loop runs again.
    PostMessage(s_msgCaretVisible, 1, 1);
}

void CVT420View::OnDraw(CDC* dc)
{
    // With no active library the drawing is left to COrvaBaseView, stepping over CAllEmView.
    if (LibraryActive())
        GetVTDoc()->Scan().Paint(this, dc, 0);
    else
        COrvaBaseView::OnDraw(dc);
}

void CVT420View::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    if (CScan420* scan = Library())
        scan->OnBeginPrinting(dc, info);
    // Calls CView directly, so the classes between it and this view do not take part.
    CView::OnBeginPrinting(dc, info);
}

int CVT420View::OnCreate(LPCREATESTRUCT cs)
{
    if (CAllEmView::OnCreate(cs) == -1)
        return -1;
    ShowScrollBar(SB_VERT, TRUE);
    return 0;
}

LRESULT CVT420View::OnWGGetFont(UINT, LONG request)
{
    // The request is both input and output: the caller sets the character set and cell size, and
    // the glyph bits and their layout are written back into the same structure.
    auto* r = reinterpret_cast<VTFontRequest*>(INT_PTR(request));
    CVT420Doc* doc = GetVTDoc();
    if (!r || !doc)
        return 1;
    const int width = r->cellWidth, height = r->cellHeight;
    // The client's sizes are bounded by what a glyph cell can be.
    if (width < 1 || width > 64 || height < 1 || height > 128)
        return 1;
    int out = 0, last = 0;
    INT_PTR font = doc->Scan().GetClientFont(r->charset, width, height, &out, r->value, &last);
    const short bytesPerRow = GlyphBytesPerRow(width);
    // GetClientFont has three outcomes: -1 means the glyphs come from a soft font held as a
    // bitmap, 0 means there is no font, and other values are a GDI font handle.
    if (font == -1) {
        int sourceWidth = -1, sourceHeight = 0, count = 0;
        HBITMAP soft = nullptr;
        if (!doc->Scan().GetSoftFontBitmap(&sourceWidth, &sourceHeight, &count, &soft) || !soft || count < 1 ||
            count > 256 || sourceWidth < 1 || sourceHeight < 1) {
            // The bitmap belongs to this method once returned, so it is freed even when the counts
            // or sizes that came with it are refused.
            if (soft)
                ::DeleteObject(soft);
            return 1;
        }
        r->bytesPerRow = bytesPerRow;
        r->firstChar = 32;
        r->glyphCount = short(count);
        r->limitCode = 255;
        // The soft font is one tall strip with its glyphs stacked downwards, so a single stretch
        // scales them all. With 96 glyphs and a requested cell of 10 by 20, the target is 10 by
        // 1920. NOTSRCCOPY inverts the pixels on the way.
        r->glyphBits = GlyphBits(width, height, count, bytesPerRow, [&](HDC mem) {
            HDC source = ::CreateCompatibleDC(mem);
            // The previous bitmap has to be selected back before the DC goes, because a bitmap
            // still selected into a DC cannot be deleted.
            HGDIOBJ old = ::SelectObject(source, soft);
            ::SetStretchBltMode(mem, BLACKONWHITE);
            ::StretchBlt(mem, 0, 0, width, height * count, source, 0, 0, sourceWidth, sourceHeight * count,
                         NOTSRCCOPY);
            ::SelectObject(source, old);
            ::DeleteDC(source);
        });
        ::DeleteObject(soft);
        return 1;
    }
    if (!font)
        return 1;
    // Counts from code 32 and keeps the result between 0 and 224: a last code of 127 gives 95, 20
    // gives 0 and 300 gives 224.
    const int count = std::min(std::max(last - 32, 0), 256 - 32);
    HFONT hfont = reinterpret_cast<HFONT>(font);
    r->limitCode = short(r->charset == 1 ? 32 : 255);
    // The font handle is owned here and is deleted whether or not the drawing worked; only then is
    // the outcome reported, 0 for success.
    const bool drawn = FontGlyphBits(hfont, count, r);
    ::DeleteObject(hfont);
    return drawn ? 0 : 1;
}

void CVT420View::DoEmulPrint(EMPRINT_TYPE type, CDC* dc)
{
    CVT420Doc* doc = GetVTDoc();
    if (!doc)
        return;
    // Direct printing is treated like a screen print. The selection is printed by the library
    // without the caller's DC, while screen and history are drawn into it.
    switch (type) {
    case EMPRINT_SELECTION:
        doc->Scan().Print();
        break;
    case EMPRINT_SCREEN:
    case EMPRINT_DIRECT:
        doc->Scan().PrintToDC(dc, 0);
        break;
    case EMPRINT_HISTORY:
        doc->Scan().PrintToDC(dc, 1);
        break;
    }
}

void CVT420View::vResize()
{
    // Also reached from outside through the registered force-size message, see OnForceSize.
    if (CScan420* scan = Library())
        scan->Relayout(1);
}

HGLOBAL CVT420View::GetSelectedText(int& length)
{
    HGLOBAL text = nullptr;
    if (CScan420* scan = Library())
        scan->GetSelectedText(&text);
    // The length only tells whether there is text, 1 or 0. It is not a byte count and must not be
    // used as one.
    length = text ? 1 : 0;
    return text;
}

HGLOBAL CVT420View::GetScreenText(int& length)
{
    HGLOBAL text = nullptr;
    // Unlike the selection, the screen text is asked for only while the library is active;
    // otherwise the result is null with length 0. The length is again a flag, not a size.
    if (LibraryActive())
        GetVTDoc()->Scan().GetScreenText(&text, 0);
    length = text ? 1 : 0;
    return text;
}

// Finds the name of the national character set in use. The document's shared record is refilled
// from the library first, so the answer reflects the running session rather than the last dialog.
// The name is left untouched when the set number is out of range or its string cannot be loaded,
// yet the result is TRUE even then, so callers should give it a default beforehand.
BOOL CVT420View::GetTranslateType(CString& name)
{
    CVT420Doc* doc = GetVTDoc();
    if (!doc)
        return TRUE;
    CEmulationPropData& record = doc->PropData();
    record.SetWnd(this);
    doc->Scan().GetProperties(&record);
    int nrc = record.m_terminal.nrcSet;
    CLocalizedString text;
    if (nrc >= 0 && nrc < IDS_VT_NRC_COUNT &&
        text.LoadString(IDS_VT_NRC_FIRST + nrc, g_moduleDescriptor.moduleKey, GetCurrentLangID()))
        name = text;
    return TRUE;
}

BOOL CVT420View::IsPrintSelectOk()
{
    CVT420Doc* doc = GetVTDoc();
    return doc && !doc->Scan().IsSelectionEmpty();
}

int CVT420View::HighlightLinkCmd(LINKCMD_TYPE command, int a, int b, int c)
{
    CVT420Doc* doc = GetVTDoc();
    return doc ? doc->Scan().HighlightLink(command, a, b, c) : 0;
}

LINKCMD_TYPE CVT420View::OnInternetLink(int& row, int& column)
{
    CVT420Doc* doc = GetVTDoc();
    // Row and column go in by address, so the library can change the caller's values as well as
    // read them.
    return doc ? LINKCMD_TYPE(doc->Scan().FindLinkAt(&row, &column)) : LINKCMD_NONE;
}

// Builds a key state array as GetKeyboardState would, where 0x80 marks a key as down. The caller
// must supply 256 bytes, all of which are cleared first. Flags of 0x0C, for instance, give Shift
// and Control. The library is told all three modifiers each time, so those not set in the flags
// are reported as released.
void CVT420View::MapWGKey(BYTE* keyState, WORD flags)
{
    memset(keyState, 0, 256);
    if (flags & 4)
        keyState[VK_SHIFT] = 0x80;
    if (flags & 8)
        keyState[VK_CONTROL] = 0x80;
    if (flags & 0x10)
        keyState[VK_MENU] = 0x80;
    if (CScan420* scan = Library())
        scan->SetKeyModifiers((flags & 4) != 0, (flags & 8) != 0, (flags & 0x10) != 0);
}

void CVT420View::MouseWheelScroll(UINT code, UINT lines)
{
    // The line count travels in the argument that OnVScroll uses for the scroll position.
    if (CScan420* scan = Library())
        scan->OnVScroll(code, int(lines));
}

EVENTWORD CVT420View::OnVTPropDlgStart(EVENTWORD)
{
    // Answers the event that OnSettingsEmulation fires, so the menu command and other senders of
    // the event open the same dialog.
    DoDialog();
    return 0;
}

// Runs the property sheet modally and returns its result, or IDCANCEL without a document. The
// start page can be given as a class or, failing that, by class name; with neither the sheet
// chooses. Cancelling applies nothing to the library, but the "done" event is fired with the
// result in both cases.
int CVT420View::RunPropertiesSheet(CRuntimeClass* page, LPCSTR pageClassName)
{
    CVT420Doc* doc = GetVTDoc();
    if (!doc)
        return IDCANCEL;
    CEmulationPropData& record = doc->PropData();
    record.SetWnd(this);
    CDialogProperties sheet(this);
    if (m_getData)
        m_getData->Fire(EVENTWORD(&record));
    else
        doc->Scan().GetProperties(&record);
    // Remembered before the edit, because applying the record can change it and the accelerators
    // are reloaded only on a real difference.
    const BOOL overrideBefore = doc->fOverrideWinKey();
    // Direction 0 loads the sheet from the record; NewVTProperties uses 1 to read the edited
    // values back.
    sheet.ExchangeSettings(&record, 0);
    if (page)
        sheet.SetStartPage(page);
    else if (pageClassName)
        sheet.SetStartPage(pageClassName);
    int result = int(sheet.DoModal());
    if (result == IDOK) {
        NewVTProperties(&sheet, record);
        Invalidate();
        if (doc->fOverrideWinKey() != overrideBefore)
            LoadAccelerators();
        doc->SetModifiedFlag(TRUE);
    }
    if (m_dlgDone)
        m_dlgDone->Fire(EVENTWORD(result));
    return result;
}

// Applies the record to the session, from the OK button or from an apply message while the sheet
// is still open. Without a sheet the record is applied as it stands.
void CVT420View::NewVTProperties(CDialogProperties* sheet, CEmulationPropData& record)
{
    CVT420Doc* doc = GetVTDoc();
    if (!doc)
        return;
    if (sheet)
        sheet->ExchangeSettings(&record, 1);
    // Whichever path applies the settings, a nonzero answer asks for a repaint, while zero has the
    // document resize the frame instead.
    EVENTWORD redraw = m_setData ? m_setData->Fire(EVENTWORD(&record)) : EVENTWORD(doc->Scan().ApplyProperties(&record));
    if (redraw)
        Invalidate();
    else
        doc->ResizeFrame();
}

void CVT420View::OnSetFocus(CWnd* old)
{
    COrvaBaseView::OnSetFocus(old);
    // In special mode neither the caret surface nor the library hears of focus changes;
    // OnKillFocus keeps the same rule.
    if (LibraryActive() && !GetVTDoc()->Scan().IsSpecialMode()) {
        m_surface.SetFocusState(TRUE);
        GetVTDoc()->Scan().OnFocus(TRUE);
    }
}

void CVT420View::OnKillFocus(CWnd* next)
{
    COrvaBaseView::OnKillFocus(next);
    if (LibraryActive() && !GetVTDoc()->Scan().IsSpecialMode()) {
        m_surface.SetFocusState(FALSE);
        // The surface is updated in any case, but the library is told only while the window still
        // has a handle.
        if (GetSafeHwnd())
            GetVTDoc()->Scan().OnFocus(FALSE);
    }
}

LRESULT CVT420View::OnCaretVisible(WPARAM show, LPARAM recreate)
{
    // The first word shows or hides the caret and the second asks for it to be created anew;
    // OnInitialUpdate posts 1 for both.
    m_surface.ShowCaret(BOOL(show), BOOL(recreate));
    return 0;
}

LRESULT CVT420View::OnCaretMove(WPARAM, LPARAM)
{
    // The message carries no position; the surface, attached to the library in OnInitialUpdate,
    // has to find it itself.
    m_surface.MoveCaret();
    return 0;
}

LRESULT CVT420View::OnApplyProperties(WPARAM, LPARAM sheet)
{
    // The second parameter is the address of the sheet, which must still exist when the message is
    // handled. Zero applies the record without reading a sheet.
    if (CVT420Doc* doc = GetVTDoc())
        NewVTProperties(reinterpret_cast<CDialogProperties*>(sheet), doc->PropData());
    return 0;
}

// Shrinks the parent frame by the given amounts, keeping its top left corner. The amounts are
// signed: for a frame 800 wide, 10 gives 790 and -10 gives 810.
LRESULT CVT420View::OnSizeFrame(WPARAM dx, LPARAM dy)
{
    CVT420Doc* doc = GetVTDoc();
    CFrameWnd* frame = GetParentFrame();
    if (!frame || !frame->GetSafeHwnd())
        return 0;
    RECT rect;
    frame->GetWindowRect(&rect);
    // If the frame still has the rectangle the last request produced, a repeated request is
    // ignored; otherwise each repetition would change the size again.
    if (::EqualRect(&rect, &s_lastSizedFrame))
        return 0;
    rect.right -= LONG(dx);
    rect.bottom -= LONG(dy);
    // Saved before the mapping below, because the comparison above uses screen coordinates from
    // GetWindowRect.
    s_lastSizedFrame = rect;
    // SetWindowPos takes a child window's position relative to its parent's client area, so the
    // rectangle is converted when there is a parent. Without one the screen coordinates are
    // already right.
    if (HWND client = ::GetParent(frame->m_hWnd))
        ::MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&rect), 2);
    frame->SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER);
    if (doc)
        doc->ResizeFrame();
    return 0;
}

LRESULT CVT420View::OnForceSize(WPARAM, LPARAM)
{
    vResize();
    return 0;
}

LRESULT CVT420View::OnClientCommand(WPARAM command, LPARAM)
{
    CVT420Doc* doc = GetVTDoc();
    // Codes other than these four are ignored, and the message returns 0 for them too.
    switch (command) {
    case 1:
        OnClearScreen();
        break;
    case 3:
        OnFilePrint();
        break;
    case 4:
        // The qualified name calls the base document's break directly, bypassing the override in
        // CVT420Doc.
        if (doc)
            doc->COrvaBaseDoc::SendBreak();
        break;
    case 5:
        OnHardReset();
        break;
    }
    return 0;
}

LRESULT CVT420View::OnInterpretText(WPARAM length, LPARAM text)
{
    CVT420Doc* doc = GetVTDoc();
    if (doc && text && int(length) > 0)
        doc->Scan().ProcessHostData(reinterpret_cast<const char*>(text), int(length), 1);
    return 0;
}

void CVT420View::OnSize(UINT type, int cx, int cy)
{
    // Default gives the message to the window's standard procedure, so the OnSize handlers of the
    // base views do not run.
    Default();
    if (LibraryActive())
        GetVTDoc()->Scan().OnSize(type, cx, cy);
}

void CVT420View::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    // The library scrolls first; the base view then gets the same message.
    if (CScan420* scan = Library())
        scan->OnVScroll(code, int(position));
    CAllEmView::OnVScroll(code, position, bar);
}

void CVT420View::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (CScan420* scan = Library())
        scan->OnHScroll(code, int(position));
    CAllEmView::OnHScroll(code, position, bar);
}

BOOL CVT420View::OnEraseBkgnd(CDC* dc)
{
    CVT420Doc* doc = GetVTDoc();
    // The library may paint the background itself; the base class erases only when it declines.
    if (doc && doc->Scan().OnEraseBackground(dc, this))
        return TRUE;
    return CAllEmView::OnEraseBkgnd(dc);
}

void CVT420View::OnTimer(UINT_PTR id)
{
    CVT420Doc* doc = GetVTDoc();
    // When this is true the document is known to exist, which is why the branches below use it
    // without a further test.
    const BOOL active = LibraryActive();
    // The three timers named here are consumed even while the library is inactive; other ids go to
    // the base class.
    if (id == TIMER_CLOCK) {
        if (active)
            doc->Scan().OnClockTimer();
    } else if (id == TIMER_LIBRARY_1) {
        if (active)
            doc->Scan().OnTimerId1();
    } else if (id == TIMER_LIBRARY_2) {
        if (active)
            doc->Scan().OnTimerId2();
    } else {
        CAllEmView::OnTimer(id);
    }
}

void CVT420View::OnSettingsEmulation()
{
    // With a subscription the dialog opens by way of the event and OnVTPropDlgStart; without an
    // event manager it is opened directly.
    if (m_dlgStart)
        m_dlgStart->Fire(0);
    else
        DoDialog();
}

void CVT420View::OnEditCopy()
{
    if (CScan420* scan = Library())
        scan->CopyToClipboard(0);
}

void CVT420View::OnCopyTable()
{
    // The argument selects a copy as a table; OnEditCopy passes 0 for the ordinary copy.
    if (CScan420* scan = Library())
        scan->CopyToClipboard(1);
}

void CVT420View::OnSelectAllHistory()
{
    // The argument 1 includes the history, while OnSelectScreen passes 0 for the screen alone.
    if (CScan420* scan = Library())
        scan->SelectAll(1);
}

void CVT420View::OnSelectScreen()
{
    if (CScan420* scan = Library())
        scan->SelectAll(0);
}

void CVT420View::OnClearHistory()
{
    if (CScan420* scan = Library())
        scan->ClearHistory();
}

void CVT420View::OnClearScreen()
{
    if (CScan420* scan = Library())
        scan->ClearScreen();
}

void CVT420View::OnCopyScreenToHistory()
{
    CVT420Doc* doc = GetVTDoc();
    if (!doc)
        return;
    // A short flash of the window tells the user the screen went to history.
    CRect client;
    GetClientRect(&client);
    // Inverting the same rectangle twice restores the original pixels, so no repaint is needed
    // after the flash.
    if (HDC dc = ::GetDC(m_hWnd)) {
        ::InvertRect(dc, &client);
        // Waits about 100 ms in a loop, during which this thread handles no messages. The unsigned
        // subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
        DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < 100) {
        }
        ::InvertRect(dc, &client);
        ::ReleaseDC(m_hWnd, dc);
    }
    // Runs after the flash and does not depend on it, so the screen is copied even if no DC was
    // available.
    doc->Scan().CopyScreenToHistory();
}

void CVT420View::OnHardReset()
{
    if (CScan420* scan = Library())
        scan->HardReset();
}

void CVT420View::OnSoftReset()
{
    if (CScan420* scan = Library())
        scan->SoftReset();
}

void CVT420View::OnToggleWideDisplay()
{
    if (CScan420* scan = Library())
        scan->ToggleWideDisplay();
}

void CVT420View::OnToggleStatusLine()
{
    if (CScan420* scan = Library())
        scan->ToggleStatusLine();
}

void CVT420View::OnFilePrint()
{
    // In special mode the library prints by itself; otherwise the framework's print command runs.
    // The menu's print and direct print items and client command 3 all end up here.
    if (LibraryActive() && GetVTDoc()->Scan().IsSpecialMode())
        GetVTDoc()->Scan().PrintSpecial();
    else
        CAllEmView::OnFilePrintCmd();
}

void CVT420View::SetItemText(CCmdUI* ui, UINT windowsKeysId)
{
    if (CVT420Doc* doc = GetVTDoc())
        doc->SetShortcutItemText(ui, windowsKeysId);
}

void CVT420View::OnUpdateFileItem(CCmdUI* ui)
{
    // Only the item text is set here; nothing in this method enables or disables the item.
    switch (ui->m_nID) {
    case 57600: SetItemText(ui, IDS_VT_MENU_NEW); break;
    case 57601: SetItemText(ui, IDS_VT_MENU_OPEN); break;
    case 57603: SetItemText(ui, IDS_VT_MENU_SAVE); break;
    case 57607: SetItemText(ui, IDS_VT_MENU_PRINT); break;
    }
}

void CVT420View::OnUpdateEditCopy(CCmdUI* ui)
{
    SetItemText(ui, IDS_VT_MENU_COPY);
    // Shares the enabling rule of the other copy commands, so they become available together.
    OnUpdateHasSelection(ui);
}

void CVT420View::OnUpdateSelectScreen(CCmdUI* ui)
{
    SetItemText(ui, IDS_VT_MENU_SELECT_SCREEN);
    ui->Enable(TRUE);
}

void CVT420View::OnUpdateEditPasteHandler(CCmdUI* ui) { SetItemText(ui, IDS_VT_MENU_PASTE); }

void CVT420View::OnUpdateHasSelection(CCmdUI* ui)
{
    CVT420Doc* doc = GetVTDoc();
    ui->Enable(doc && doc->Scan().GetSelectionKind() != 0);
}

void CVT420View::OnUpdateSelectAllHistory(CCmdUI* ui)
{
    CVT420Doc* doc = GetVTDoc();
    ui->Enable(doc && doc->Scan().HasHistory() && !doc->Scan().IsSelectionEmpty());
}

void CVT420View::OnUpdateClearHistory(CCmdUI* ui)
{
    CVT420Doc* doc = GetVTDoc();
    ui->Enable(doc && doc->Scan().HasHistory());
}

void CVT420View::OnUpdateReset(CCmdUI* ui)
{
    CVT420Doc* doc = GetVTDoc();
    // A reset is offered only while the library is active and no text or file transfer is running.
    ui->Enable(doc && doc->Scan().IsActive() && !doc->IsTransferBusy());
}

// ---- the on-screen keyboard ------------------------------------------------------------

CVTPopupKeyboard* CVT420View::PopupKeyboard() const
{
    // The keyboard belongs to the document and may be absent even when the document exists, so
    // callers test the result.
    CVT420Doc* doc = GetVTDoc();
    return doc ? doc->GetPopupKeyboard() : nullptr;
}

void CVT420View::OnPopupKeyboard()
{
    if (CVTPopupKeyboard* popup = PopupKeyboard())
        popup->Toggle();
}

void CVT420View::OnPopupKeyboardSize()
{
    if (CVTPopupKeyboard* popup = PopupKeyboard())
        popup->ToggleSize();
}

void CVT420View::OnUpdatePopupKeyboard(CCmdUI* ui)
{
    CVTPopupKeyboard* popup = PopupKeyboard();
    // Serves both keyboard items, which are disabled when there is no keyboard. Only the item that
    // shows or hides it carries a check mark, following its visibility.
    ui->Enable(popup != nullptr);
    if (ui->m_nID == ID_VT_TERMINAL_KEYBOARD)
        ui->SetCheck(popup && popup->IsVisible() ? 1 : 0);
}
