/*
 * Checks rectangle, point and size arithmetic against results worked out by hand. One table drives
 * the intersect, union and subtract operations, each through its member function and, for the
 * first two, also through its operator. The other tests chain changes on a few variables, so a
 * step's expected value depends on the steps before it, and inserting or reordering a step shifts
 * the later numbers. The Is helper compares four edges and prints the edges it got on failure.
 */
#include <afx.h>

#include <gtest/gtest.h>

namespace {
::testing::AssertionResult Is(const CRect& r, int l, int t, int rt, int b)
{
    if (r.left == l && r.top == t && r.right == rt && r.bottom == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
} // namespace

TEST(RectTest, IntersectUnionSubtractAgainstHandComputedCases)
{
    // Each flag is the expected return value of the call whose result rectangle follows it. A
    // false flag is paired with an all-zero rectangle, so failure must also clear the output.
    struct Case {
        CRect a, b;
        bool intersects; CRect inter;
        bool unionNonEmpty; CRect uni;
        bool subtractLeft; CRect sub;
    };
    const Case cases[] = {
        // overlapping corners
        { { 0, 0, 10, 10 }, { 5, 5, 15, 15 }, true, { 5, 5, 10, 10 }, true, { 0, 0, 15, 15 }, true, { 0, 0, 10, 10 } },
        // touching edges do not overlap (right/bottom are exclusive)
        { { 0, 0, 10, 10 }, { 10, 0, 20, 10 }, false, {}, true, { 0, 0, 20, 10 }, true, { 0, 0, 10, 10 } },
        // b covers the right half across the full height: subtract trims it
        { { 0, 0, 10, 10 }, { 6, -5, 20, 20 }, true, { 6, 0, 10, 10 }, true, { 0, -5, 20, 20 }, true, { 0, 0, 6, 10 } },
        // b covers the top across the full width
        { { 0, 0, 10, 10 }, { -1, -1, 11, 4 }, true, { 0, 0, 10, 4 }, true, { -1, -1, 11, 10 }, true, { 0, 4, 10, 10 } },
        // b in the middle: the rest is no rectangle, a is kept
        { { 0, 0, 10, 10 }, { 3, 3, 6, 6 }, true, { 3, 3, 6, 6 }, true, { 0, 0, 10, 10 }, true, { 0, 0, 10, 10 } },
        // b covers a: nothing is left
        { { 2, 2, 4, 4 }, { 0, 0, 10, 10 }, true, { 2, 2, 4, 4 }, true, { 0, 0, 10, 10 }, false, {} },
        // an empty rectangle takes no part in a union
        { { 0, 0, 0, 5 }, { 1, 1, 2, 2 }, false, {}, true, { 1, 1, 2, 2 }, false, {} },
        { { 5, 5, 1, 1 }, { 3, 3, 3, 9 }, false, {}, false, {}, false, {} },
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        // The same r receives three results in turn, so an operation that left it untouched on
        // failure would show the previous call's edges.
        CRect r;
        EXPECT_EQ(r.IntersectRect(c.a, c.b) != FALSE, c.intersects) << i;
        EXPECT_EQ(r, c.inter) << i;
        EXPECT_EQ(c.a & c.b, c.inter) << i;
        EXPECT_EQ(r.UnionRect(c.a, c.b) != FALSE, c.unionNonEmpty) << i;
        EXPECT_EQ(r, c.uni) << i;
        EXPECT_EQ(c.a | c.b, c.uni) << i;
        EXPECT_EQ(r.SubtractRect(c.a, c.b) != FALSE, c.subtractLeft) << i;
        EXPECT_EQ(r, c.sub) << i;
    }
}

TEST(RectTest, SizingMovingAndTesting)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.Size(), CSize(100, 50));
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
    // BottomRight gives access to the stored corner itself, so assigning to it changes r while
    // left and top stay at 10, 20.
    r.BottomRight() = CPoint(30, 40);
    EXPECT_TRUE(Is(r, 10, 20, 30, 40));

    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(30, 39)));  // right edge is outside
    EXPECT_FALSE(r.PtInRect(CPoint(29, 40)));  // bottom edge is outside

    CRect g(r);
    g.InflateRect(1, 2);
    EXPECT_TRUE(Is(g, 9, 18, 31, 42));
    // Four margins move the edges inwards one by one: 9+1, 18+2, 31-3 and 42-4 give 10, 20, 28,
    // 38.
    g.DeflateRect(1, 2, 3, 4);
    EXPECT_TRUE(Is(g, 10, 20, 28, 38));
    // The rectangle argument holds four margins, not a position: 10-1, 20-1, 28+2 and 38+2 give 9,
    // 19, 30, 40.
    g.InflateRect(CRect(1, 1, 2, 2));
    EXPECT_TRUE(Is(g, 9, 19, 30, 40));
    g.DeflateRect(CSize(9, 19));
    // Deflating by more than half the height lets the edges cross: top is 19+19=38 and bottom is
    // 40-19=21. The width is still 3, yet one crossed pair is enough to make the rectangle empty.
    EXPECT_TRUE(Is(g, 18, 38, 21, 21));
    EXPECT_TRUE(g.IsRectEmpty());
    // Only the crossed pair is swapped, so left and right keep 18 and 21.
    g.NormalizeRect();
    EXPECT_TRUE(Is(g, 18, 21, 21, 38));

    CRect m = r + CPoint(5, -5);
    EXPECT_TRUE(Is(m, 15, 15, 35, 35));
    m -= CSize(5, 5);
    EXPECT_TRUE(Is(m, 10, 10, 30, 30));
    m.OffsetRect(-10, -10);
    EXPECT_TRUE(Is(m, 0, 0, 20, 20));
    m &= CRect(10, 10, 40, 40);
    EXPECT_TRUE(Is(m, 10, 10, 20, 20));
    // The union is the bounding box of both, so it also takes in the gap between (1,1) and
    // (10,10).
    m |= CRect(0, 0, 1, 1);
    EXPECT_TRUE(Is(m, 0, 0, 20, 20));
    // Moving sets the top left corner and keeps the 20 by 20 size, which puts the far corner at
    // 23, 24.
    m.MoveToXY(3, 4);
    EXPECT_TRUE(Is(m, 3, 4, 23, 24));

    EXPECT_TRUE(CRect().IsRectNull());
    EXPECT_TRUE(CRect().IsRectEmpty());
    EXPECT_FALSE(CRect(0, 0, 1, 1).IsRectEmpty());
    LPCRECT lp = m;
    EXPECT_EQ(lp->left, 3);
    // The cast selects the pointer constructor, which must turn null into a zero rectangle instead
    // of reading through it.
    CRect fromNull((LPCRECT) nullptr);
    EXPECT_TRUE(fromNull.IsRectNull());
}

TEST(PointSizeTest, Arithmetic)
{
    CPoint p(3, 4);
    p += CSize(1, 1);
    p -= CPoint(2, 2);
    EXPECT_EQ(p, CPoint(2, 3));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 3), CSize(3, 2));
    EXPECT_EQ(-p, CPoint(-2, -3));
    EXPECT_EQ(CSize(1, 2) + CSize(3, 4), CSize(4, 6));
    // The high word 0xFFFE is 65534 unsigned and -2 as a signed 16-bit value; the low word is 5.
    EXPECT_EQ(CPoint(LPARAM(0xFFFE0005)), CPoint(5, -2));  // packed: low x, high y, both signed
    EXPECT_TRUE(Is(CPoint(1, 1) + CRect(0, 0, 2, 2), 1, 1, 3, 3));
}
