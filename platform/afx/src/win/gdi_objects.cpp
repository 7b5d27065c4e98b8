// GDI objects: pens, brushes, fonts, bitmaps, palettes, regions.
#include "afximpl.h"

// Wraps GDI handles in one class per kind of object, with the single handle kept in
// CGdiObject::m_hObject. The Create functions pass a fresh handle to Attach, which turns a failed
// creation into FALSE, and the constructors that take arguments turn that into an exception. An
// object deletes the handle it still holds when destroyed, unless Detach took it away first.
// FromHandle serves handles made elsewhere through temporary per-thread wrappers, whose handles
// DeleteTempMap clears before they are freed.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject)
{
  if (!hObject)
    return nullptr;
  return AfxTempObject(AfxGetThreadState()->tempGdi, hObject, [](HGDIOBJ h) -> CGdiObject* {
    CGdiObject* p;
    // The class follows the handle's real type, which the casts in CDC::SelectObject depend on.
    // Other kinds of handle get a plain CGdiObject.
    switch (::GetObjectType(h)) {
      case OBJ_PEN: case OBJ_EXTPEN: p = new CPen; break;
      case OBJ_BRUSH: p = new CBrush; break;
      case OBJ_FONT: p = new CFont; break;
      case OBJ_BITMAP: p = new CBitmap; break;
      case OBJ_PAL: p = new CPalette; break;
      case OBJ_REGION: p = new CRgn; break;
      default: p = new CGdiObject; break;
    }
    p->m_hObject = h;
    return p;
  });
}

void PASCAL CGdiObject::DeleteTempMap()
{
  // The handles are not ours to delete.
  AfxFreeTempObjects(AfxGetThreadState()->tempGdi, [](CGdiObject* p) { p->m_hObject = nullptr; });
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
  // An object holds one handle at a time; call DeleteObject or Detach before creating another in
  // it.
  if (!hObject || m_hObject)
    return FALSE;
  m_hObject = hObject;
  return TRUE;
}

// The caller becomes responsible for deleting the returned handle, as the destructor will now find
// null.
HGDIOBJ CGdiObject::Detach()
{
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject()
{
  if (!m_hObject)
    return FALSE;
  // Detach empties the object before GDI is called, so m_hObject is null even if the deletion
  // fails, and a second call returns FALSE. Select the object out of any DC before this runs.
  return ::DeleteObject(Detach());  // stock objects ignore the call
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor)
{
  // After a throw the base destructor still runs, finds no handle and does nothing.
  if (!CreatePen(nPenStyle, nWidth, crColor))
    AfxThrowResourceException();
}
BOOL CPen::CreatePen(int s, int w, COLORREF c) { return Attach(::CreatePen(s, w, c)); }
BOOL CPen::CreatePenIndirect(LPLOGPEN p) { return Attach(::CreatePenIndirect(p)); }

CBrush::CBrush(COLORREF crColor)
{
  if (!CreateSolidBrush(crColor))
    AfxThrowResourceException();
}
// crColor colours the hatch lines; the gaps depend on the background mode and colour of the DC.
CBrush::CBrush(int nIndex, COLORREF crColor)
{
  if (!CreateHatchBrush(nIndex, crColor))
    AfxThrowResourceException();
}
BOOL CBrush::CreateSolidBrush(COLORREF c) { return Attach(::CreateSolidBrush(c)); }
BOOL CBrush::CreateHatchBrush(int i, COLORREF c) { return Attach(::CreateHatchBrush(i, c)); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) { return Attach(::CreatePatternBrush((HBITMAP)pBitmap->GetSafeHandle())); }
// The brush is a shared one that the system owns, so deleting it later has no effect.
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* p) { return Attach(::CreateBrushIndirect(p)); }

// Success does not prove that the face exists: GDI picks the closest real font when this one is
// selected into a DC.
BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }
BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename)
{
  return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                              nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
  LOGFONTA lf = {};
  // Set explicitly because the zero left by the initializer would mean ANSI_CHARSET.
  lf.lfCharSet = DEFAULT_CHARSET;
  // Holds tenths of a point for now, so 120 means 12 points; CreatePointFontIndirect turns it into
  // logical units.
  lf.lfHeight = nPointSize;
  // Cuts a long name to fit LF_FACESIZE with its terminating null; a null name becomes an empty
  // one.
  lstrcpynA(lf.lfFaceName, lpszFaceName ? lpszFaceName : "", LF_FACESIZE);
  return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC)
{
  // Prefers the attribute DC, since that one answers mapping questions. Without pDC the screen DC
  // is borrowed and must be released below.
  HDC hDC = pDC ? (pDC->m_hAttribDC ? pDC->m_hAttribDC : pDC->m_hDC) : ::GetDC(nullptr);
  // Works on a copy, as the caller's structure is const and its height gets replaced.
  LOGFONTA lf = *lpLogFont;
  // Tenths of a point to logical units of the DC.
  POINT pt = {0, ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), lf.lfHeight, 720)};
  ::DPtoLP(hDC, &pt, 1);
  // Mapping the origin as well and subtracting it cancels any window or viewport offset. At 96
  // dpi, 120 gives 96 * 120 / 720 = 16 pixels; with a viewport origin of y = 100 the points map to
  // -84 and -100, still 16 apart.
  POINT ptOrg = {0, 0};
  ::DPtoLP(hDC, &ptOrg, 1);
  // A negative height asks for the character height without internal leading, which is what a
  // point size measures; a positive one would mean the cell height.
  lf.lfHeight = -abs(pt.y - ptOrg.y);
  if (!pDC)
    ::ReleaseDC(nullptr, hDC);
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
  HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
  return Attach(::LoadBitmapA(hInst, lpszResourceName));
}
// A null module makes Windows load one of its own predefined bitmaps.
BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap) { return Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nIDBitmap))); }
BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bits, const void* p) { return Attach(::CreateBitmap(w, h, planes, bits, p)); }
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP p) { return Attach(::CreateBitmapIndirect(p)); }
// The format follows the bitmap selected in pDC. A new memory DC holds a monochrome one, so pass a
// window or screen DC to get colour.
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int w, int h) { return Attach(::CreateCompatibleBitmap(pDC->m_hDC, w, h)); }
// Gives an ordinary compatible bitmap that the system will not discard.
BOOL CBitmap::CreateDiscardableBitmap(CDC* pDC, int w, int h) { return CreateCompatibleBitmap(pDC, w, h); }

BOOL CPalette::CreatePalette(LPLOGPALETTE p) { return Attach(::CreatePalette(p)); }
BOOL CPalette::CreateHalftonePalette(CDC* pDC) { return Attach(::CreateHalftonePalette(pDC->m_hDC)); }
UINT CPalette::GetPaletteEntries(UINT a, UINT n, LPPALETTEENTRY p) const { return ::GetPaletteEntries((HPALETTE)m_hObject, a, n, p); }
UINT CPalette::SetPaletteEntries(UINT a, UINT n, LPPALETTEENTRY p) { return ::SetPaletteEntries((HPALETTE)m_hObject, a, n, p); }
UINT CPalette::GetNearestPaletteIndex(COLORREF c) const { return ::GetNearestPaletteIndex((HPALETTE)m_hObject, c); }
int CPalette::GetEntryCount()
{
  // For a palette GetObject writes just a 16-bit entry count, hence the WORD; it stays 0 if the
  // call fails.
  WORD n = 0;
  ::GetObjectA(m_hObject, sizeof n, &n);
  return n;
}

BOOL CRgn::CreateRectRgn(int a, int b, int c, int d) { return Attach(::CreateRectRgn(a, b, c, d)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
BOOL CRgn::CreateEllipticRgn(int a, int b, int c, int d) { return Attach(::CreateEllipticRgn(a, b, c, d)); }
BOOL CRgn::CreatePolygonRgn(LPPOINT p, int n, int m) { return Attach(::CreatePolygonRgn(p, n, m)); }
BOOL CRgn::CreateRoundRectRgn(int a, int b, int c, int d, int e, int f) { return Attach(::CreateRoundRectRgn(a, b, c, d, e, f)); }
// Changes a region that already exists, so one of the Create functions must have succeeded first.
void CRgn::SetRectRgn(int a, int b, int c, int d) { ::SetRectRgn((HRGN)m_hObject, a, b, c, d); }
void CRgn::SetRectRgn(LPCRECT r) { ::SetRectRgn((HRGN)m_hObject, r->left, r->top, r->right, r->bottom); }
// The result replaces the region in this object, which must already hold one and may also be a or
// b. The return value is the region's complexity, or ERROR.
int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode) { return ::CombineRgn((HRGN)m_hObject, (HRGN)a->GetSafeHandle(), (HRGN)b->GetSafeHandle(), mode); }
// RGN_COPY reads the first source only, so the second is null.
int CRgn::CopyRgn(CRgn* pRgnSrc) { return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgnSrc->GetSafeHandle(), nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(CRgn* pRgn) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)pRgn->GetSafeHandle()); }
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
int CRgn::GetRgnBox(LPRECT r) const { return ::GetRgnBox((HRGN)m_hObject, r); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
BOOL CRgn::RectInRegion(LPCRECT r) const { return ::RectInRegion((HRGN)m_hObject, r); }
