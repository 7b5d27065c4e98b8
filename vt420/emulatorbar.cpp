/*
 * Draws a control bar with self-drawn buttons, and on top of it a bar that shows a terminal status
 * line with its caret. COldToolBar keeps an array of Button records in the control bar's element
 * storage, and layout, hit testing, painting and command updates all walk that array. A mouse
 * press lives in m_pressed from button down until release, cancel or lost capture, and only a
 * release over the same button sends the command. CEmulatorBar takes its height and status line
 * picture from the CScan420 given to SetParse, and its HitTest returns -1, so its buttons ignore
 * the mouse. Two registered messages drive the caret through CVTDisplaySurface.
 */
#include "emulatorbar.h"

#include <host/scan420.h>
#include <orvaview.h>

#include <cstdlib>
#include <vector>

ORVA_REGISTERED(VTMsgCaretVisible, "VTCaretVisible")
ORVA_REGISTERED(VTMsgCaretMove, "VTCaretMove")
ORVA_REGISTERED(VTMsgApplyProperties, "ApplyProperties")
ORVA_REGISTERED(VTMsgSizeFrame, "SizeFrame")
ORVA_REGISTERED(VTMsgForceSize, "ForceSize")
ORVA_REGISTERED(VTMsgClientCommand, "WM_WGCLIENTCOMMAND")

namespace {
// The message map stores the address of the variable holding a registered message number, so the
// results need variables of their own.
UINT s_msgCaretVisible = VTMsgCaretVisible();
UINT s_msgCaretMove = VTMsgCaretMove();

// Per button: command id, style flags, image index (a separator: its width).
struct Button {
    UINT id;
    UINT style;
    int image;
};

// The low bits say what kind of item it is, the bits from 0x10000 up its current state.
const UINT kStyleSeparator = 0x1, kStyleCheckBox = 0x2, kStyleChecked = 0x10000, kStylePressed = 0x20000,
           kStyleDisabled = 0x40000, kStyleIndeterminate = 0x100000;

BOOL NewLook()
{
    OSVERSIONINFOA info = {sizeof info};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return ::GetVersionExA(&info) && info.dwMajorVersion >= 4;
#pragma GCC diagnostic pop
}

// A bitmap resource drawn with the system's button colours in place of
// black, dark grey, light grey and white.
HBITMAP LoadSysColorBitmap(HINSTANCE instance, UINT id)
{
    // A bitmap resource is a DIB without a file header: info header, colour table, then pixels.
    // Depths above 8 bits have no table to recolour and are refused.
    HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));
    HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
    auto* header = loaded ? static_cast<const BITMAPINFOHEADER*>(::LockResource(loaded)) : nullptr;
    DWORD bytes = found ? ::SizeofResource(instance, found) : 0;
    if (!header || bytes < sizeof(BITMAPINFOHEADER) || header->biSize < sizeof(BITMAPINFOHEADER) ||
        header->biBitCount > 8 || header->biWidth <= 0 || header->biHeight == 0)
        return nullptr;
    // A biClrUsed of zero means the full table for the depth, so 4 bits per pixel give 1 << 4 = 16
    // entries. The pixels start right after the table, so this count also fixes the offset of bits
    // below.
    int colours = header->biClrUsed ? int(header->biClrUsed) : 1 << header->biBitCount;
    if (colours > 256 || header->biSize + colours * sizeof(RGBQUAD) > bytes)
        return nullptr;
    // Resource memory is read-only, so the colour table is changed in a copy.
    std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(header), reinterpret_cast<const BYTE*>(header) + bytes);
    auto* info = reinterpret_cast<BITMAPINFO*>(copy.data());
    auto* table = reinterpret_cast<RGBQUAD*>(copy.data() + header->biSize);
    const struct {
        COLORREF from;
        int to;
    } map[] = {{RGB(0, 0, 0), COLOR_BTNTEXT},
               {RGB(0x80, 0x80, 0x80), COLOR_BTNSHADOW},
               {RGB(0xC0, 0xC0, 0xC0), COLOR_BTNFACE},
               {RGB(0xFF, 0xFF, 0xFF), COLOR_BTNHIGHLIGHT}};
    // Only the first 16 entries are looked at, and only exact matches change. An entry of C0C0C0
    // becomes the current button face colour. RGBQUAD stores blue first, hence the reversed order
    // when writing back.
    for (int i = 0; i < colours && i < 16; ++i) {
        COLORREF c = RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        for (const auto& m : map)
            if (c == m.from) {
                COLORREF sys = ::GetSysColor(m.to);
                table[i] = RGBQUAD{GetBValue(sys), GetGValue(sys), GetRValue(sys), 0};
            }
    }
    const BYTE* bits = copy.data() + header->biSize + colours * sizeof(RGBQUAD);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with that would lose the colours. The height may be negative in a top-down
    // DIB, hence the absolute value.
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, header->biWidth, std::abs(header->biHeight));
    HDC mem = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    ::StretchDIBits(mem, 0, 0, header->biWidth, std::abs(header->biHeight), 0, 0, header->biWidth,
                    std::abs(header->biHeight), bits, info, DIB_RGB_COLORS, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    // The caller owns the bitmap and must delete it.
    return bitmap;
}
}  // namespace

// ---- CVTDisplaySurface ------------------------------------------------------

void CVTDisplaySurface::Attach(CWnd* window, CScan420* scan)
{
    // Both pointers are borrowed; either may be null, and CaretInfo then reports no caret.
    m_window = window;
    m_scan = scan;
}

// While the scan is active in special mode the flag is stored as TRUE whatever is passed.
// CaretInfo gives no caret in that mode, so the stored value matters to it only after the mode has
// ended.
void CVTDisplaySurface::SetFocusState(BOOL focus)
{
    m_focus = (m_scan && m_scan->IsActive() && m_scan->IsSpecialMode()) ? TRUE : focus;
}

BOOL CVTDisplaySurface::CaretInfo(POINT* position, SIZE* size)
{
    if (!m_scan || !m_scan->IsActive() || !m_window || !m_window->GetSafeHwnd())
        return FALSE;
    if (m_scan->IsSpecialMode() || !m_focus)
        return FALSE;
    BOOL visible = FALSE;
    m_scan->GetCaretInfo(m_window, position, size, &visible);
    return visible;
}

// A caret made by CreateCaret starts hidden, so it is placed first and shown last and never
// flashes at an old position.
void CVTDisplaySurface::ShowCaret(BOOL show, BOOL recreate)
{
    POINT position = {};
    SIZE size = {};
    if (!show || !CaretInfo(&position, &size))
        return;
    if (recreate)
        ::DestroyCaret();
    ::CreateCaret(m_window->m_hWnd, nullptr, size.cx, size.cy);
    ::SetCaretPos(position.x, position.y);
    ::ShowCaret(m_window->m_hWnd);
}

// Hide calls add up in Windows, so each HideCaret here is matched by one ShowCaret. Hiding first
// keeps the old caret image from staying on the screen.
void CVTDisplaySurface::MoveCaret()
{
    POINT position = {};
    SIZE size = {};
    if (!CaretInfo(&position, &size))
        return;
    ::HideCaret(m_window->m_hWnd);
    ::SetCaretPos(position.x, position.y);
    ::ShowCaret(m_window->m_hWnd);
}

// ---- COldToolBar ------------------------------------------------------------

IMPLEMENT_DYNAMIC(COldToolBar, CControlBar)

BEGIN_MESSAGE_MAP(COldToolBar, CControlBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CANCELMODE()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

COldToolBar::COldToolBar()
{
    // Without these values the defaults hold: buttons 24 wide, gaps of 6, and an overlap of 1 that
    // makes neighbours share an edge.
    if (NewLook()) {
        m_button.cx = 23;
        m_gap = 8;
        m_overlap = 0;
    }
    m_cxLeftBorder = m_cxRightBorder = 3;
}

COldToolBar::~COldToolBar()
{
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
}

// Replaces the whole button array. Separators use up no image: ids 10, 0, 11 get image 0, a gap of
// m_gap pixels, and image 1.
BOOL COldToolBar::SetButtons(const UINT* ids, int count)
{
    if (!AllocElements(count, sizeof(Button)))
        return FALSE;
    auto* buttons = static_cast<Button*>(m_pData);
    for (int i = 0, image = 0; i < count; ++i) {
        buttons[i].id = ids[i];
        if (ids[i] == 0) {
            buttons[i].style = kStyleSeparator;
            buttons[i].image = m_gap;
        } else {
            buttons[i].style = 0;
            buttons[i].image = image++;
        }
    }
    return TRUE;
}

// The old bitmap is deleted only once the new one exists, so a failed load leaves the bar as it
// was. Instance and id are kept so that OnSysColorChange can load the same resource again.
BOOL COldToolBar::LoadBitmap(UINT resourceId)
{
    HINSTANCE instance = AfxFindResourceHandle(MAKEINTRESOURCE(resourceId), MAKEINTRESOURCE(2));
    HBITMAP bitmap = LoadSysColorBitmap(instance, resourceId);
    if (!bitmap)
        return FALSE;
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    m_bitmap = bitmap;
    m_resourceInstance = instance;
    m_resourceId = resourceId;
    return TRUE;
}

// Returns 0 for an index out of range, which is also the id of a separator.
UINT COldToolBar::GetItemID(int index) const
{
    return index >= 0 && index < m_nCount ? static_cast<const Button*>(m_pData)[index].id : 0;
}

UINT COldToolBar::GetButtonStyle(int index) const
{
    return index >= 0 && index < m_nCount ? static_cast<const Button*>(m_pData)[index].style : 0;
}

// The style is stored in any case; only the redraw depends on what changed.
void COldToolBar::SetButtonStyle(int index, UINT style)
{
    if (index < 0 || index >= m_nCount)
        return;
    Button& b = static_cast<Button*>(m_pData)[index];
    UINT old = b.style;
    b.style = style;
    // A pressed button keeps its look until it is released.
    if (old != style && !((old & kStylePressed) && (style & kStylePressed)))
        InvalidateButton(index);
}

// Adds up the steps of the items before the index. With 24-wide buttons, a gap of 6, an overlap of
// 1 and a left border of 3, the button after one button and one separator starts at 3 + 23 + 5 =
// 31 and ends at 55. An index out of range leaves the rectangle empty.
void COldToolBar::GetItemRect(int index, RECT* rect) const
{
    ::SetRectEmpty(rect);
    if (index < 0 || index >= m_nCount)
        return;
    const BOOL vertical = (m_dwStyle & CBRS_ORIENT_VERT) != 0;
    const auto* buttons = static_cast<const Button*>(m_pData);
    int at = vertical ? m_cyTopBorder : m_cxLeftBorder;
    for (int i = 0; i < index; ++i)
        at += ((buttons[i].style & kStyleSeparator) ? buttons[i].image : (vertical ? m_button.cy : m_button.cx)) - m_overlap;
    int along = (buttons[index].style & kStyleSeparator) ? buttons[index].image : (vertical ? m_button.cy : m_button.cx);
    if (vertical)
        ::SetRect(rect, m_cxLeftBorder, at, m_cxLeftBorder + m_button.cx, at + along);
    else
        ::SetRect(rect, at, m_cyTopBorder, at + along, m_cyTopBorder + m_button.cy);
}

// The first match wins, so a pixel column shared by two overlapping buttons belongs to the earlier
// one. A separator counts as a miss.
int COldToolBar::HitTest(CPoint point) const
{
    for (int i = 0; i < m_nCount; ++i) {
        RECT r;
        GetItemRect(i, &r);
        if (::PtInRect(&r, point))
            return (GetButtonStyle(i) & kStyleSeparator) ? -1 : i;
    }
    return -1;
}

// The background is not erased because DrawButton fills the whole face. Styles may be set before
// the window exists, hence the handle check.
void COldToolBar::InvalidateButton(int index)
{
    RECT r;
    GetItemRect(index, &r);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, &r, FALSE);
}

// Uses the same step per item as GetItemRect; change the two together or buttons and bar size
// drift apart.
CSize COldToolBar::CalcFixedLayout(BOOL, BOOL horizontal)
{
    int along = 0;
    const auto* buttons = static_cast<const Button*>(m_pData);
    for (int i = 0; i < m_nCount; ++i)
        along += ((buttons[i].style & kStyleSeparator) ? buttons[i].image : (horizontal ? m_button.cx : m_button.cy)) -
                 m_overlap;
    if (horizontal)
        return CSize(along + m_cxLeftBorder + m_cxRightBorder, m_button.cy + m_cyTopBorder + m_cyBottomBorder);
    return CSize(m_button.cx + m_cxLeftBorder + m_cxRightBorder, along + m_cyTopBorder + m_cyBottomBorder);
}

// A disabled button that is not pressed shows only its face and edge. In a 24 by 22 button the
// image sits at offset 4, 3, and at 5, 4 when pressed or checked. Image n is cut from the strip at
// x = n * 16.
void COldToolBar::DrawButton(CDC* dc, int x, int y, int image, UINT style)
{
    HDC hdc = dc->GetSafeHdc();
    RECT face = {x, y, x + m_button.cx, y + m_button.cy};
    ::FillRect(hdc, &face, ::GetSysColorBrush(COLOR_BTNFACE));
    const BOOL down = (style & (kStylePressed | kStyleChecked)) != 0;
    ::DrawEdge(hdc, &face, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    if (!m_bitmap || (!(style & kStylePressed) && (style & kStyleDisabled)))
        return;
    int dx = (m_button.cx - IMAGE_WIDTH) / 2 + (down ? 1 : 0), dy = (m_button.cy - IMAGE_HEIGHT) / 2 + (down ? 1 : 0);
    HDC mem = ::CreateCompatibleDC(hdc);
    HGDIOBJ old = ::SelectObject(mem, m_bitmap);
    ::BitBlt(hdc, x + dx, y + dy, IMAGE_WIDTH, IMAGE_HEIGHT, mem, image * IMAGE_WIDTH, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

void COldToolBar::DoPaint(CDC* dc)
{
    CControlBar::DoPaint(dc);
    const auto* buttons = static_cast<const Button*>(m_pData);
    for (int i = 0; i < m_nCount; ++i) {
        if (buttons[i].style & kStyleSeparator)
            continue;
        RECT r;
        GetItemRect(i, &r);
        DrawButton(dc, r.left, r.top, buttons[i].image, buttons[i].style);
    }
}

namespace {
// Command updates of one button.
class CButtonCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override
    {
        UINT style = m_bar->GetButtonStyle(m_nIndex);
        m_bar->SetButtonStyle(int(m_nIndex), on ? (style & ~kStyleDisabled) : (style | kStyleDisabled));
    }
    // The first call turns the button into a check box, which is what makes OnLButtonUp toggle it
    // from then on. A value other than 1 or 2 clears both marks.
    void SetCheck(int check) override
    {
        UINT style = m_bar->GetButtonStyle(m_nIndex) & ~(kStyleChecked | kStyleIndeterminate);
        style |= kStyleCheckBox | (check == 1 ? kStyleChecked : check == 2 ? kStyleIndeterminate : 0);
        m_bar->SetButtonStyle(int(m_nIndex), style);
    }
    void SetText(LPCTSTR) override {}
    COldToolBar* m_bar = nullptr;
};
}  // namespace

// DoUpdate finds the handler for each id, which answers through CButtonCmdUI; with
// disableIfNoHandler set, a button whose command nobody handles is disabled.
void COldToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    CButtonCmdUI state;
    state.m_bar = this;
    state.m_nIndexMax = UINT(m_nCount);
    for (int i = 0; i < m_nCount; ++i) {
        if (GetButtonStyle(i) & kStyleSeparator)
            continue;
        state.m_nIndex = UINT(i);
        state.m_nID = GetItemID(i);
        state.DoUpdate(target, disableIfNoHandler);
    }
}

// A child window has no owner, so its parent is used. FromHandle may return a temporary object, so
// fetch the pointer anew in each handler and do not store it.
CWnd* COldToolBar::CommandTarget() const
{
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    return CWnd::FromHandle(owner ? owner : ::GetParent(m_hWnd));
}

// A click on a disabled button is swallowed, while a miss gets default handling. Capture brings
// the later moves and the release here even when the pointer has left the bar.
void COldToolBar::OnLButtonDown(UINT flags, CPoint point)
{
    int hit = HitTest(point);
    if (hit < 0 || (GetButtonStyle(hit) & kStyleDisabled)) {
        if (hit < 0)
            CControlBar::Default();
        return;
    }
    m_pressed = hit;
    SetButtonStyle(hit, GetButtonStyle(hit) | kStylePressed);
    SetCapture();
    if (CWnd* target = CommandTarget())
        target->SendMessage(0x362, GetItemID(hit));
}

void COldToolBar::OnMouseMove(UINT, CPoint point)
{
    if (m_pressed < 0)
        return;
    // Another window took the capture, so no release will arrive here; the press is dropped
    // without a command.
    if (::GetCapture() != m_hWnd) {
        SetButtonStyle(m_pressed, GetButtonStyle(m_pressed) & ~kStylePressed);
        m_pressed = -1;
        if (CWnd* target = CommandTarget())
            target->SendMessage(0x362, 0xE001);
        return;
    }
    UINT style = GetButtonStyle(m_pressed);
    // m_pressed stays set while the pointer is elsewhere, so the button goes down again when the
    // pointer returns.
    BOOL over = HitTest(point) == m_pressed;
    SetButtonStyle(m_pressed, over ? (style | kStylePressed) : (style & ~kStylePressed));
}

void COldToolBar::OnLButtonUp(UINT, CPoint point)
{
    if (m_pressed < 0)
        return;
    int pressed = m_pressed;
    // Cleared before the capture is released and messages are sent, so that a handler entered
    // meanwhile finds no press in progress.
    m_pressed = -1;
    ::ReleaseCapture();
    UINT style = GetButtonStyle(pressed) & ~kStylePressed;
    CWnd* target = CommandTarget();
    if (target)
        target->SendMessage(0x362, 0xE001);
    // The button may have been disabled by a command update during the press; then no command is
    // sent.
    if (HitTest(point) == pressed && !(style & kStyleDisabled)) {
        if (style & kStyleCheckBox) {
            // An indeterminate box becomes checked; otherwise the check flips, for example 0x10002
            // to 0x2.
            if (style & kStyleIndeterminate)
                style = (style & ~kStyleIndeterminate) | kStyleChecked;
            else
                style ^= kStyleChecked;
        }
        // The new state is stored before the command goes out, so the handler sees it. Nothing
        // touches the bar after the command.
        SetButtonStyle(pressed, style);
        if (target)
            target->SendMessage(WM_COMMAND, GetItemID(pressed));
        return;
    }
    SetButtonStyle(pressed, style);
}

void COldToolBar::OnCancelMode()
{
    if (m_pressed >= 0) {
        SetButtonStyle(m_pressed, GetButtonStyle(m_pressed) & ~kStylePressed);
        m_pressed = -1;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
}

void COldToolBar::OnSysColorChange()
{
    // The bitmap has the former system colours drawn into it, so it is built again; if that fails,
    // the old one stays in use.
    if (m_resourceId) {
        if (HBITMAP bitmap = LoadSysColorBitmap(m_resourceInstance, m_resourceId)) {
            ::DeleteObject(m_bitmap);
            m_bitmap = bitmap;
        }
    }
    Invalidate();
}

// ---- CEmulatorBar -----------------------------------------------------------

IMPLEMENT_DYNAMIC(CEmulatorBar, COldToolBar)

BEGIN_MESSAGE_MAP(CEmulatorBar, COldToolBar)
    ON_REGISTERED_MESSAGE(s_msgCaretVisible, OnCaretVisible)
    ON_REGISTERED_MESSAGE(s_msgCaretMove, OnCaretMove)
END_MESSAGE_MAP()

BOOL CEmulatorBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // The CBRS_ flags belong to the control bar and are kept in m_dwStyle, while the remaining
    // bits go to the window. The window starts empty and gets its size from the frame's layout.
    m_parent = parent;
    m_dwStyle = (style & CBRS_ALL) | (id == 0xE800 ? CBRS_HIDE_INPLACE : 0);
    if (!AfxDeferRegisterClass(AFX_WNDCONTROLBAR_REG))
        return FALSE;
    CRect empty(0, 0, 0, 0);
    return CWnd::Create(AFX_WNDCONTROLBAR, nullptr, (style & ~CBRS_ALL) | WS_CHILD, empty, parent, id);
}

// The test reads bits 8 to 15 of the style: 0x8200 matches and becomes 0x8000. This comes first so
// that the base class sees the changed style.
BOOL CEmulatorBar::PreCreateWindow(CREATESTRUCT& cs)
{
    // Docked at the bottom with a top border: the bar draws no border of its own.
    if (((m_dwStyle >> 8) & 0xFF) == 0x82)
        m_dwStyle &= ~0xF80;
    return COldToolBar::PreCreateWindow(cs);
}

CSize CEmulatorBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    CSize size = COldToolBar::CalcFixedLayout(stretch, horizontal);
    if (m_scan) {
        // One pixel is added to the status line, so a height of 16 gives 17. A status line height
        // of 0 gives 1, which is turned into 0 so that the bar takes no room. The width stays that
        // of the buttons.
        int height = m_scan->GetStatusLineHeight(m_parent) + 1;
        size.cy = height <= 1 ? 0 : height;
    }
    return size;
}

void CEmulatorBar::DoPaint(CDC* dc)
{
    // The tool bar paints first, since the status line is drawn over it.
    COldToolBar::DoPaint(dc);
    if (m_scan)
        m_scan->Paint(this, dc, 1);
}

// The scan is borrowed, so pass null before it is destroyed; the bar then acts as a plain tool bar
// without a caret. Bar and surface must hold the same scan. No layout or repaint is requested
// here.
void CEmulatorBar::SetParse(CScan420* scan)
{
    m_scan = scan;
    m_surface.Attach(this, scan);
}

// The message carries no position or size: the surface asks the scan for them, so the scan must be
// up to date before the message is sent.
LRESULT CEmulatorBar::OnCaretVisible(WPARAM show, LPARAM recreate)
{
    m_surface.ShowCaret(BOOL(show), BOOL(recreate));
    return 0;
}

LRESULT CEmulatorBar::OnCaretMove(WPARAM, LPARAM)
{
    m_surface.MoveCaret();
    return 0;
}
