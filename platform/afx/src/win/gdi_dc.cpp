// Device contexts.
#include "afximpl.h"

// Wraps Windows device contexts behind two handles: m_hDC takes the drawing, and m_hAttribDC
// answers questions about colours, mapping and text. Usually both hold the same DC; SetAttribDC
// and SetOutputDC can split them, after which state setters update each side and return the
// attribute side's old value. Ownership is separate state: Attach turns m_bOwned on, so the
// destructor deletes the DC, while temporary wrappers and the paint, client and window classes
// fill the handles directly. Those classes give their DC back in their own destructors and clear
// both handles before the base destructor runs.
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {
CDC* NewTempDC(HDC hDC)
{
  // The handles are set directly instead of through Attach, because Attach would turn m_bOwned on
  // and the wrapper would then delete a DC that belongs to someone else.
  CDC* p = new CDC;
  p->m_hDC = p->m_hAttribDC = hDC;
  return p;
}
}  // namespace

CDC::~CDC()
{
  // Deletes m_hDC alone; a different handle in m_hAttribDC stays the business of whoever set it.
  // Derived destructors run first and leave null here, so a DC from BeginPaint or GetDC never
  // reaches DeleteDC.
  if (m_bOwned && m_hDC)
    ::DeleteDC(m_hDC);
}

CDC* PASCAL CDC::FromHandle(HDC hDC)
{
  if (!hDC)
    return nullptr;
  // NewTempDC is the factory for the calling thread's temporary wrappers. Don't store the returned
  // pointer, since DeleteTempMap gives the wrappers up.
  return AfxTempObject(AfxGetThreadState()->tempDC, hDC, NewTempDC);
}

void PASCAL CDC::DeleteTempMap()
{
  // Clearing the handles first means the destructor's m_hDC test fails, so freeing a wrapper
  // cannot delete the DC it pointed to.
  AfxFreeTempObjects(AfxGetThreadState()->tempDC, [](CDC* p) { p->m_hDC = p->m_hAttribDC = nullptr; });
}

BOOL CDC::Attach(HDC hDC)
{
  // Refusing null lets the Create functions below pass a GDI result straight in and report a
  // failed creation as FALSE. An object that already has an output DC keeps it.
  if (!hDC || m_hDC)
    return FALSE;
  m_hDC = m_hAttribDC = hDC;
  m_bOwned = TRUE;
  return TRUE;
}

// Ownership goes to the caller along with the handle. A separate attribute handle is dropped, not
// returned, so a caller who needs it must read it first.
HDC CDC::Detach()
{
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  m_bOwned = FALSE;
  return h;
}

// These four change one side each and leave m_bOwned alone, so on an owning object the destructor
// acts on whatever m_hDC holds at the end.
void CDC::SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }
void CDC::SetOutputDC(HDC hDC) { m_hDC = hDC; }
void CDC::ReleaseAttribDC() { m_hAttribDC = nullptr; }
void CDC::ReleaseOutputDC() { m_hDC = nullptr; }

BOOL CDC::CreateDC(LPCTSTR a, LPCTSTR b, LPCTSTR c, const void* d) { return Attach(::CreateDCA(a, b, c, (const DEVMODEA*)d)); }
BOOL CDC::CreateIC(LPCTSTR a, LPCTSTR b, LPCTSTR c, const void* d) { return Attach(::CreateICA(a, b, c, (const DEVMODEA*)d)); }
// A new memory DC starts with a one-by-one monochrome bitmap, so select a real bitmap into it
// before drawing. A null source handle makes GDI match the screen.
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC->GetSafeHdc())); }
BOOL CDC::DeleteDC()
{
  if (!m_hDC)
    return FALSE;
  // Ownership has to be read before Detach, which resets it. A DC that is not owned is merely let
  // go, and that counts as success.
  BOOL owned = m_bOwned;
  HDC h = Detach();
  return owned ? ::DeleteDC(h) : TRUE;
}
int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int n) { return ::RestoreDC(m_hDC, n); }
// Falls back to the output DC, so the query still works after ReleaseAttribDC.
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC ? m_hAttribDC : m_hDC, nIndex); }
CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

HGDIOBJ CDC::SelectObject(HGDIOBJ h)
{
  HGDIOBJ old = nullptr;
  // The output DC is handled here only when it differs from the attribute DC. Selecting twice into
  // one DC would make the second call return h itself, and the caller would lose the object it
  // must select back later. With two DCs, the attribute DC's old object is the one returned.
  if (m_hDC != m_hAttribDC && m_hDC)
    old = ::SelectObject(m_hDC, h);
  if (m_hAttribDC)
    old = ::SelectObject(m_hAttribDC, h);
  return old;
}
CGdiObject* CDC::SelectObject(CGdiObject* p) { return CGdiObject::FromHandle(SelectObject(p->GetSafeHandle())); }
// The downcast holds because GDI replaces an object with one of the same kind, and
// CGdiObject::FromHandle picks the wrapper class from the handle's real type.
CPen* CDC::SelectObject(CPen* p) { return static_cast<CPen*>(CGdiObject::FromHandle(SelectObject(p->GetSafeHandle()))); }
CBrush* CDC::SelectObject(CBrush* p) { return static_cast<CBrush*>(CGdiObject::FromHandle(SelectObject(p->GetSafeHandle()))); }
CFont* CDC::SelectObject(CFont* p) { return static_cast<CFont*>(CGdiObject::FromHandle(SelectObject(p->GetSafeHandle()))); }
CBitmap* CDC::SelectObject(CBitmap* p) { return static_cast<CBitmap*>(CGdiObject::FromHandle(SelectObject(p->GetSafeHandle()))); }
// For a region GDI returns a complexity code such as SIMPLEREGION in place of a handle, so the
// result is cast to a number and never wrapped.
int CDC::SelectObject(CRgn* pRgn) { return (int)(INT_PTR)SelectObject(pRgn->GetSafeHandle()); }
CGdiObject* CDC::SelectStockObject(int nIndex) { return CGdiObject::FromHandle(SelectObject(::GetStockObject(nIndex))); }
CPalette* CDC::SelectPalette(CPalette* p, BOOL bForce)
{
  // Selecting does not map any colours yet; RealizePalette has to follow before the palette takes
  // effect.
  return CPalette::FromHandle(::SelectPalette(m_hDC, (HPALETTE)p->GetSafeHandle(), bForce));
}
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle((HPEN)::GetCurrentObject(m_hAttribDC, OBJ_PEN)); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle((HBRUSH)::GetCurrentObject(m_hAttribDC, OBJ_BRUSH)); }
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hAttribDC, OBJ_FONT)); }
CBitmap* CDC::GetCurrentBitmap() const { return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hAttribDC, OBJ_BITMAP)); }

// Setters go to both DCs; getters ask the attribute DC.
#define AFX_BOTH(call) \
  do { if (m_hDC != m_hAttribDC && m_hDC) (void)::call; } while (0)
// AFX_BOTH covers just the output side, and only if it is a different DC; the return statement
// does the attribute side. With one shared DC the call therefore runs once: going from red to
// white returns red, where a second call would return white. The macro puts :: before its
// argument, so the name means the GDI function and not this class's method.
COLORREF CDC::SetBkColor(COLORREF c) { AFX_BOTH(SetBkColor(m_hDC, c)); return ::SetBkColor(m_hAttribDC, c); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
int CDC::SetBkMode(int n) { AFX_BOTH(SetBkMode(m_hDC, n)); return ::SetBkMode(m_hAttribDC, n); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
COLORREF CDC::SetTextColor(COLORREF c) { AFX_BOTH(SetTextColor(m_hDC, c)); return ::SetTextColor(m_hAttribDC, c); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
int CDC::SetROP2(int n) { AFX_BOTH(SetROP2(m_hDC, n)); return ::SetROP2(m_hAttribDC, n); }
int CDC::SetPolyFillMode(int n) { AFX_BOTH(SetPolyFillMode(m_hDC, n)); return ::SetPolyFillMode(m_hAttribDC, n); }
int CDC::SetStretchBltMode(int n) { AFX_BOTH(SetStretchBltMode(m_hDC, n)); return ::SetStretchBltMode(m_hAttribDC, n); }
UINT CDC::SetTextAlign(UINT n) { AFX_BOTH(SetTextAlign(m_hDC, n)); return ::SetTextAlign(m_hAttribDC, n); }
int CDC::SetTextCharacterExtra(int n) { AFX_BOTH(SetTextCharacterExtra(m_hDC, n)); return ::SetTextCharacterExtra(m_hAttribDC, n); }
COLORREF CDC::GetNearestColor(COLORREF c) const { return ::GetNearestColor(m_hAttribDC, c); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

// Both DCs need the same mapping, because coordinates are converted with the attribute DC but
// drawn through the output DC.
int CDC::SetMapMode(int n) { AFX_BOTH(SetMapMode(m_hDC, n)); return ::SetMapMode(m_hAttribDC, n); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
CPoint CDC::SetViewportOrg(int x, int y)
{
  // Zeroed so that a failed call returns (0, 0) and not stack garbage. The same holds for the
  // other origin, extent and position methods.
  POINT p = {};
  AFX_BOTH(SetViewportOrgEx(m_hDC, x, y, nullptr));
  ::SetViewportOrgEx(m_hAttribDC, x, y, &p);
  return CPoint(p.x, p.y);
}
CPoint CDC::GetViewportOrg() const { POINT p = {}; ::GetViewportOrgEx(m_hAttribDC, &p); return CPoint(p.x, p.y); }
CPoint CDC::SetWindowOrg(int x, int y)
{
  POINT p = {};
  AFX_BOTH(SetWindowOrgEx(m_hDC, x, y, nullptr));
  ::SetWindowOrgEx(m_hAttribDC, x, y, &p);
  return CPoint(p.x, p.y);
}
CPoint CDC::GetWindowOrg() const { POINT p = {}; ::GetWindowOrgEx(m_hAttribDC, &p); return CPoint(p.x, p.y); }
// Extents count only in the isotropic and anisotropic modes, so call SetMapMode first. In
// isotropic mode set the window extent before this one, since GDI adjusts the viewport to keep the
// units square.
CSize CDC::SetViewportExt(int cx, int cy)
{
  SIZE s = {};
  AFX_BOTH(SetViewportExtEx(m_hDC, cx, cy, nullptr));
  ::SetViewportExtEx(m_hAttribDC, cx, cy, &s);
  return CSize(s.cx, s.cy);
}
CSize CDC::SetWindowExt(int cx, int cy)
{
  SIZE s = {};
  AFX_BOTH(SetWindowExtEx(m_hDC, cx, cy, nullptr));
  ::SetWindowExtEx(m_hAttribDC, cx, cy, &s);
  return CSize(s.cx, s.cy);
}
CSize CDC::GetViewportExt() const { SIZE s = {}; ::GetViewportExtEx(m_hAttribDC, &s); return CSize(s.cx, s.cy); }
CSize CDC::GetWindowExt() const { SIZE s = {}; ::GetWindowExtEx(m_hAttribDC, &s); return CSize(s.cx, s.cy); }
void CDC::LPtoDP(LPPOINT p, int n) const { ::LPtoDP(m_hAttribDC, p, n); }
// A RECT has the memory layout of two POINTs, left-top then right-bottom, so both corners convert
// in one call. If the y axis points up, top and bottom may come out in reverse order.
void CDC::LPtoDP(LPRECT r) const { ::LPtoDP(m_hAttribDC, (LPPOINT)r, 2); }
void CDC::LPtoDP(LPSIZE s) const
{
  // A size has no position, so it is measured between the mapped origin and the mapped corner.
  // With a viewport origin of (10, 20) at 1:1, size (30, 40) maps to (10, 20) and (40, 60), and
  // the difference is (30, 40) again. The absolute value removes the sign when an axis is flipped.
  POINT p[2] = {{0, 0}, {s->cx, s->cy}};
  ::LPtoDP(m_hAttribDC, p, 2);
  s->cx = abs(p[1].x - p[0].x);
  s->cy = abs(p[1].y - p[0].y);
}
void CDC::DPtoLP(LPPOINT p, int n) const { ::DPtoLP(m_hAttribDC, p, n); }
void CDC::DPtoLP(LPRECT r) const { ::DPtoLP(m_hAttribDC, (LPPOINT)r, 2); }
void CDC::DPtoLP(LPSIZE s) const
{
  // Same method in reverse: with viewport origin (10, 20) at 1:1 the points become (-10, -20) and
  // (20, 20), which leaves (30, 40).
  POINT p[2] = {{0, 0}, {s->cx, s->cy}};
  ::DPtoLP(m_hAttribDC, p, 2);
  s->cx = abs(p[1].x - p[0].x);
  s->cy = abs(p[1].y - p[0].y);
}

int CDC::GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
int CDC::IntersectClipRect(int a, int b, int c, int d) { AFX_BOTH(IntersectClipRect(m_hDC, a, b, c, d)); return ::IntersectClipRect(m_hAttribDC, a, b, c, d); }
int CDC::IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
int CDC::ExcludeClipRect(int a, int b, int c, int d) { AFX_BOTH(ExcludeClipRect(m_hDC, a, b, c, d)); return ::ExcludeClipRect(m_hAttribDC, a, b, c, d); }
int CDC::ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
// A null region handle removes the clipping. GDI works on a copy, so the CRgn may be destroyed
// afterwards. The region is in device units, unlike the rectangles above, which are in logical
// units.
int CDC::SelectClipRgn(CRgn* pRgn) { AFX_BOTH(SelectClipRgn(m_hDC, (HRGN)pRgn->GetSafeHandle())); return ::SelectClipRgn(m_hAttribDC, (HRGN)pRgn->GetSafeHandle()); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

CPoint CDC::MoveTo(int x, int y)
{
  POINT p = {};
  AFX_BOTH(MoveToEx(m_hDC, x, y, nullptr));
  ::MoveToEx(m_hAttribDC, x, y, &p);
  return CPoint(p.x, p.y);
}
BOOL CDC::LineTo(int x, int y)
{
  // The line is drawn on the output DC alone, so a separate attribute DC is moved by hand.
  // Otherwise GetCurrentPosition, which asks that DC, would still give the start of the line.
  if (m_hAttribDC && m_hAttribDC != m_hDC)
    ::MoveToEx(m_hAttribDC, x, y, nullptr);
  return ::LineTo(m_hDC, x, y);
}
CPoint CDC::GetCurrentPosition() const { POINT p = {}; ::GetCurrentPositionEx(m_hAttribDC, &p); return CPoint(p.x, p.y); }
BOOL CDC::Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
BOOL CDC::Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
BOOL CDC::Rectangle(int a, int b, int c, int d) { return ::Rectangle(m_hDC, a, b, c, d); }
BOOL CDC::Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::RoundRect(int a, int b, int c, int d, int e, int f) { return ::RoundRect(m_hDC, a, b, c, d, e, f); }
BOOL CDC::Ellipse(int a, int b, int c, int d) { return ::Ellipse(m_hDC, a, b, c, d); }
BOOL CDC::Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
void CDC::FillRect(LPCRECT r, CBrush* pBrush) { ::FillRect(m_hDC, r, (HBRUSH)pBrush->GetSafeHandle()); }
void CDC::FrameRect(LPCRECT r, CBrush* pBrush) { ::FrameRect(m_hDC, r, (HBRUSH)pBrush->GetSafeHandle()); }
void CDC::InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
// Drawn by XOR, so a second call with the same rectangle erases it.
void CDC::DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
// The rectangle is not const because BF_ADJUST shrinks it to the area inside the edge.
BOOL CDC::DrawEdge(LPRECT r, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, r, nEdge, nFlags); }
BOOL CDC::DrawIcon(int x, int y, HICON h) { return ::DrawIcon(m_hDC, x, y, h); }

void CDC::FillSolidRect(LPCRECT r, COLORREF clr)
{
  // An opaque text call with no characters fills the rectangle in the background colour, so no
  // brush has to be created or freed. The old colour is restored on the same DC afterwards.
  COLORREF old = ::SetBkColor(m_hDC, clr);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
  // A negative cx or cy puts the far edge before the near one; Draw3dRect uses this for its right
  // and bottom strips.
  RECT r = {x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}
void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br)
{
  Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br)
{
  // For x = y = 10 and cx = cy = 20, the top strip covers columns 10 to 28 and the left strip rows
  // 10 to 28. The strips of width and height -1 start at 30 and reach back to 29, so the frame
  // stays inside the rectangle and br gets the top-right and bottom-left corners.
  FillSolidRect(x, y, cx - 1, 1, tl);
  FillSolidRect(x, y, 1, cy - 1, tl);
  FillSolidRect(x + cx, y, -1, cy, br);
  FillSolidRect(x, y + cy, cx, -1, br);
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* pSrcDC, int xs, int ys, DWORD rop)
{
  return ::BitBlt(m_hDC, x, y, w, h, pSrcDC->GetSafeHdc(), xs, ys, rop);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* pSrcDC, int xs, int ys, int ws, int hs, DWORD rop)
{
  // Source and destination sizes of opposite sign mirror the image. The stretch mode used is that
  // of the destination DC.
  return ::StretchBlt(m_hDC, x, y, w, h, pSrcDC->GetSafeHdc(), xs, ys, ws, hs, rop);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR s, int n) { return ::TextOutA(m_hDC, x, y, s, n); }
BOOL CDC::ExtTextOut(int x, int y, UINT o, LPCRECT r, LPCTSTR s, UINT n, LPINT dx) { return ::ExtTextOutA(m_hDC, x, y, o, r, s, n, dx); }
// With DT_CALCRECT this draws nothing and writes the needed size into r, which is why r is not
// const.
int CDC::DrawText(LPCTSTR s, int n, LPRECT r, UINT f) { return ::DrawTextA(m_hDC, s, n, r, f); }
CSize CDC::GetTextExtent(LPCTSTR s, int n) const
{
  // Measures with the attribute DC's font, falling back to the output DC; GetOutputTextExtent
  // always measures with the output DC. The two can differ when the DCs are split.
  SIZE sz = {};
  ::GetTextExtentPoint32A(m_hAttribDC ? m_hAttribDC : m_hDC, s, n, &sz);
  return CSize(sz.cx, sz.cy);
}
CSize CDC::GetOutputTextExtent(LPCTSTR s, int n) const
{
  SIZE sz = {};
  ::GetTextExtentPoint32A(m_hDC, s, n, &sz);
  return CSize(sz.cx, sz.cy);
}
BOOL CDC::GetTextMetrics(LPTEXTMETRIC p) const { return ::GetTextMetricsA(m_hAttribDC ? m_hAttribDC : m_hDC, p); }
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRIC p) const { return ::GetTextMetricsA(m_hDC, p); }
int CDC::GetTextFace(int n, LPTSTR s) const { return ::GetTextFaceA(m_hAttribDC, n, s); }
// Both ends of the range count, so p needs b - a + 1 entries: 65 to 90 takes 26.
BOOL CDC::GetCharWidth(UINT a, UINT b, LPINT p) const { return ::GetCharWidthA(m_hAttribDC, a, b, p); }

int CDC::StartDoc(LPDOCINFO p) { return ::StartDocA(m_hDC, p); }
int CDC::StartDoc(LPCTSTR lpszDocName)
{
  // The first member is the structure size, which GDI expects; the rest is zero, so no output file
  // is named.
  DOCINFOA di = {sizeof di};
  di.lpszDocName = lpszDocName;
  return ::StartDocA(m_hDC, &di);
}
// Each page goes between StartPage and EndPage, all between StartDoc and EndDoc. AbortDoc ends the
// job in place of EndDoc.
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
int CDC::SetAbortProc(BOOL (CALLBACK* lpfn)(HDC, int)) { return ::SetAbortProc(m_hDC, lpfn); }
int CDC::Escape(int e, int n, LPCSTR in, LPVOID out) { return ::Escape(m_hDC, e, n, in, out); }

// Reads pWnd->m_hWnd directly, so pWnd must not be null. BeginPaint also validates the update
// region, so this class belongs in WM_PAINT handling.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
  m_hDC = m_hAttribDC = ::BeginPaint(m_hWnd, &m_ps);
  // When a constructor throws, its own destructor does not run, so there is no EndPaint without a
  // matching BeginPaint. The base destructor does run and finds a null handle.
  if (!m_hDC)
    AfxThrowResourceException();
}
CPaintDC::~CPaintDC()
{
  ::EndPaint(m_hWnd, &m_ps);
  // Must come before the base destructor, which would otherwise see a handle already given back.
  m_hDC = m_hAttribDC = nullptr;
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
  // A null window handle makes GetDC return a DC for the whole screen.
  m_hDC = m_hAttribDC = ::GetDC(m_hWnd);
  if (!m_hDC)
    AfxThrowResourceException();
}
CClientDC::~CClientDC()
{
  ::ReleaseDC(m_hWnd, m_hDC);
  // The release above must happen on the thread that called GetDC, so destroy this object on the
  // thread that made it.
  m_hDC = m_hAttribDC = nullptr;
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
  // Covers the whole window with its caption and borders, so (0, 0) is the window's corner and not
  // the client area's.
  m_hDC = m_hAttribDC = ::GetWindowDC(m_hWnd);
  if (!m_hDC)
    AfxThrowResourceException();
}
CWindowDC::~CWindowDC()
{
  ::ReleaseDC(m_hWnd, m_hDC);
  m_hDC = m_hAttribDC = nullptr;
}
