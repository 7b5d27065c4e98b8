// CPoint, CSize and CRect over the Win32 POINT, SIZE and RECT. The rectangle
// operations are computed here (not by user32) so both builds agree; they
// follow the Win32 rules: a rectangle includes its left and top edges but not
// its right and bottom ones, and one with no area is empty.
#pragma once

#include "afxdefs.h"

// Gives the Win32 point, size and rectangle structures constructors, operators and rectangle
// arithmetic without adding any data. Most operations come down to a few primitives: offsets add
// to coordinates, InflateRect moves the four edges outward, and SetRect stores all four edges.
// Edges are kept exactly as given, so a CRect may be inverted until NormalizeRect is called, and
// the set operations treat such a rectangle as empty. The three classes refer to one another, so
// operators returning a later class are defined after CRect is complete.
class CSize;
class CRect;

class CPoint : public tagPOINT {
public:
    // Unlike a plain POINT, a default CPoint starts at the origin and is never uninitialised.
    CPoint() { x = 0; y = 0; }
    CPoint(int initX, int initY) { x = initX; y = initY; }
    CPoint(POINT initPt) { x = initPt.x; y = initPt.y; }
    CPoint(SIZE initSize) { x = initSize.cx; y = initSize.cy; }
    // From a packed lParam: signed low word x, signed high word y.
    explicit CPoint(LPARAM dwPoint) { x = short(dwPoint & 0xFFFF); y = short((dwPoint >> 16) & 0xFFFF); }

    void Offset(int xOffset, int yOffset) { x += xOffset; y += yOffset; }
    void Offset(POINT point) { Offset(point.x, point.y); }
    void Offset(SIZE size) { Offset(size.cx, size.cy); }
    void SetPoint(int X, int Y) { x = X; y = Y; }

    bool operator==(POINT point) const { return x == point.x && y == point.y; }
    bool operator!=(POINT point) const { return !(*this == point); }
    void operator+=(SIZE size) { Offset(size); }
    void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
    void operator+=(POINT point) { Offset(point); }
    void operator-=(POINT point) { Offset(-point.x, -point.y); }

    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
    // The difference of two points is a distance, hence a CSize; subtracting a SIZE instead gives
    // another CPoint. The body has to wait until CSize is a complete type.
    inline CSize operator-(POINT point) const;
    inline CRect operator+(const RECT* lpRect) const;
    inline CRect operator-(const RECT* lpRect) const;
};

class CSize : public tagSIZE {
public:
    CSize() { cx = 0; cy = 0; }
    CSize(int initCX, int initCY) { cx = initCX; cy = initCY; }
    CSize(SIZE initSize) { cx = initSize.cx; cy = initSize.cy; }
    CSize(POINT initPt) { cx = initPt.x; cy = initPt.y; }

    void SetSize(int CX, int CY) { cx = CX; cy = CY; }
    bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    bool operator!=(SIZE size) const { return !(*this == size); }
    void operator+=(SIZE size) { cx += size.cx; cy += size.cy; }
    void operator-=(SIZE size) { cx -= size.cx; cy -= size.cy; }

    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    // Adding a point yields a position, so size + point and point + size both give a CPoint.
    CPoint operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
    CPoint operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
    inline CRect operator+(const RECT* lpRect) const;
    inline CRect operator-(const RECT* lpRect) const;
};

class CRect : public tagRECT {
public:
    CRect() { SetRectEmpty(); }
    CRect(int l, int t, int r, int b) { SetRect(l, t, r, b); }
    CRect(const RECT& srcRect) { CopyRect(&srcRect); }
    // A null pointer gives the all-zero rectangle. The set operations build their operands this
    // way, so they accept null as an empty rectangle.
    CRect(const RECT* lpSrcRect) { if (lpSrcRect) CopyRect(lpSrcRect); else SetRectEmpty(); }
    // The size is added to the corner: point (10,20) with size (30,40) gives (10,20,40,60).
    CRect(POINT point, SIZE size) { SetRect(point.x, point.y, point.x + size.cx, point.y + size.cy); }
    CRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // A view into this rectangle, not a copy: writing through it moves the left and top edges and
    // leaves the other two, so the size changes. It relies on left and top lying together just
    // like the x and y of a POINT, so CPoint must gain no data members or virtual functions.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division drops the fraction toward zero: edges 0 and 5 give 2, while -5 and 0 give
    // -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    void SwapLeftRight() { LONG t = left; left = right; right = t; }

    // The pointer is to this object itself, so a function that fills in a RECT through it changes
    // this rectangle.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Inverted edges count as empty too: (30,0,10,20) has width -20. Call NormalizeRect first if
    // the edges may be crossed.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    // Stricter than IsRectEmpty: (5,5,5,5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT point) const
    {
        // For (0,0,10,10) the point (9,9) is inside and (10,9) is not. With crossed edges no point
        // can pass both tests of an axis.
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    void SetRect(int x1, int y1, int x2, int y2) { left = x1; top = y1; right = x2; bottom = y2; }
    void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // The pointer is read without a check, so it must not be null.
    void CopyRect(LPCRECT lpSrcRect) { SetRect(lpSrcRect->left, lpSrcRect->top, lpSrcRect->right, lpSrcRect->bottom); }
    // Compares edges, not area, so two empty rectangles at different places are unequal.
    BOOL EqualRect(LPCRECT lpRect) const
    {
        return left == lpRect->left && top == lpRect->top && right == lpRect->right && bottom == lpRect->bottom;
    }

    // Each amount applies to both sides, so the width grows by 2x and the height by 2y.
    void InflateRect(int x, int y) { InflateRect(x, y, x, y); }
    void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
    // Here the RECT is not an area but four separate amounts, one for each edge.
    void InflateRect(LPCRECT lpRect) { InflateRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    // Positive amounts push every edge outward: (10,10,20,20) with amounts 1, 2, 3, 4 becomes
    // (9,8,23,24).
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // Nothing stops the edges from crossing: deflating (0,0,10,10) by 6 and 6 gives (6,6,4,4),
    // which counts as empty.
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    void DeflateRect(LPCRECT lpRect) { DeflateRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }

    void OffsetRect(int x, int y) { left += x; top += y; right += x; bottom += y; }
    void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    // The bottom must be set first, because Height() still needs the old top. Moving top 10,
    // bottom 30 to y = 50 gives bottom 70; setting top first would leave bottom at 30.
    void MoveToY(int y) { bottom = Height() + y; top = y; }
    void MoveToX(int x) { right = Width() + x; left = x; }
    void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
    void MoveToXY(POINT point) { MoveToXY(point.x, point.y); }

    void NormalizeRect()
    {
        // Swaps only the axis that is crossed: (30,5,10,25) becomes (10,5,30,25).
        if (left > right) { LONG t = left; left = right; right = t; }
        if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
    }

    // The overlap; empty (all zero) and FALSE when there is none.
    BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2)
    {
        // Both operands are copied before anything is stored, so either may be this rectangle.
        CRect a(lpRect1), b(lpRect2);
        // The comparisons include equality because right and bottom edges are exclusive:
        // rectangles that merely touch, one ending at 10 and the other starting at 10, do not
        // overlap.
        if (a.IsRectEmpty() || b.IsRectEmpty() || a.left >= b.right || b.left >= a.right ||
            a.top >= b.bottom || b.top >= a.bottom) {
            SetRectEmpty();
            return FALSE;
        }
        // The inner edges win: (0,0,10,10) and (5,5,20,20) give (5,5,10,10).
        SetRect(Max(a.left, b.left), Max(a.top, b.top), Min(a.right, b.right), Min(a.bottom, b.bottom));
        return TRUE;
    }

    // The smallest rectangle holding both; empty rectangles do not count.
    BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2)
    {
        CRect a(lpRect1), b(lpRect2);
        // An empty operand is left out rather than merged, otherwise an all-zero rectangle would
        // stretch the result to the origin. FALSE comes back only when both are empty.
        if (a.IsRectEmpty()) {
            if (b.IsRectEmpty()) {
                SetRectEmpty();
                return FALSE;
            }
            *this = b;
        } else if (b.IsRectEmpty()) {
            *this = a;
        } else {
            // The result can cover area in neither operand: (0,0,2,2) and (8,8,10,10) give
            // (0,0,10,10).
            SetRect(Min(a.left, b.left), Min(a.top, b.top), Max(a.right, b.right), Max(a.bottom, b.bottom));
        }
        return TRUE;
    }

    // lpRectSrc1 less lpRectSrc2 where the rest is still a rectangle (the
    // second covers the first across a whole side); otherwise lpRectSrc1.
    // FALSE when nothing is left.
    BOOL SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2)
    {
        CRect src(lpRectSrc1), cut;
        if (src.IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        *this = src;
        // Clipping the second rectangle to the source first lets the tests below use plain
        // equality to see which sides it reaches. Without overlap the source stands unchanged.
        if (cut.IntersectRect(src, lpRectSrc2)) {
            if (cut.EqualRect(src)) {
                SetRectEmpty();
                return FALSE;
            }
            // A full-height cut can trim the left or right side. From (0,0,10,10) less
            // (6,-5,20,15) the cut is (6,0,10,10), so right becomes 6. A cut touching neither side
            // would split the source in two, so nothing is trimmed.
            if (cut.top == top && cut.bottom == bottom) {
                if (cut.left == left)
                    left = cut.right;
                else if (cut.right == right)
                    right = cut.left;
            } else if (cut.left == left && cut.right == right) {
                if (cut.top == top)
                    top = cut.bottom;
                else if (cut.bottom == bottom)
                    bottom = cut.top;
            }
        }
        return TRUE;
    }

    CRect& operator=(const RECT& srcRect) { CopyRect(&srcRect); return *this; }
    bool operator==(const RECT& rect) const { return EqualRect(&rect) != FALSE; }
    bool operator!=(const RECT& rect) const { return !EqualRect(&rect); }
    void operator+=(POINT point) { OffsetRect(point); }
    void operator+=(SIZE size) { OffsetRect(size); }
    // Beware the overloads: adding a POINT or SIZE moves the rectangle, while adding a RECT
    // pointer inflates it by four edge amounts.
    void operator+=(LPCRECT lpRect) { InflateRect(lpRect); }
    void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
    void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
    void operator-=(LPCRECT lpRect) { DeflateRect(lpRect); }
    // Without an overlap this rectangle becomes all zero, and the FALSE result is dropped; test
    // IsRectEmpty afterwards.
    void operator&=(const RECT& rect) { CRect a(*this); IntersectRect(a, &rect); }
    void operator|=(const RECT& rect) { CRect a(*this); UnionRect(a, &rect); }

    CRect operator+(POINT pt) const { CRect r(*this); r.OffsetRect(pt); return r; }
    CRect operator-(POINT pt) const { CRect r(*this); r.OffsetRect(-pt.x, -pt.y); return r; }
    CRect operator+(SIZE size) const { CRect r(*this); r.OffsetRect(size); return r; }
    CRect operator-(SIZE size) const { CRect r(*this); r.OffsetRect(-size.cx, -size.cy); return r; }
    CRect operator+(LPCRECT lpRect) const { CRect r(*this); r.InflateRect(lpRect); return r; }
    CRect operator-(LPCRECT lpRect) const { CRect r(*this); r.DeflateRect(lpRect); return r; }
    CRect operator&(const RECT& rect2) const { CRect r; r.IntersectRect(this, &rect2); return r; }
    CRect operator|(const RECT& rect2) const { CRect r; r.UnionRect(this, &rect2); return r; }

private:
    static LONG Min(LONG a, LONG b) { return a < b ? a : b; }
    static LONG Max(LONG a, LONG b) { return a > b ? a : b; }
};

inline CSize CPoint::operator-(POINT point) const { return CSize(x - point.x, y - point.y); }
// A null lpRect counts as the all-zero rectangle, so the result is an empty one at the offset:
// (3,4) plus null gives (3,4,3,4).
inline CRect CPoint::operator+(const RECT* lpRect) const { CRect r(lpRect); r.OffsetRect(x, y); return r; }
inline CRect CPoint::operator-(const RECT* lpRect) const { CRect r(lpRect); r.OffsetRect(-x, -y); return r; }
inline CRect CSize::operator+(const RECT* lpRect) const { CRect r(lpRect); r.OffsetRect(cx, cy); return r; }
inline CRect CSize::operator-(const RECT* lpRect) const { CRect r(lpRect); r.OffsetRect(-cx, -cy); return r; }

// Arrays of these are handed to Win32 as arrays of POINT, SIZE and RECT.
static_assert(sizeof(CPoint) == sizeof(POINT) && sizeof(CSize) == sizeof(SIZE) && sizeof(CRect) == sizeof(RECT),
              "the geometry classes must keep the Win32 layouts");
