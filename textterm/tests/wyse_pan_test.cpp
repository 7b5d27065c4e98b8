// Panning of a screen that shows fewer columns than it holds: auto pan after
// cursor moves, follow pan for scroll regions and backspace, and the limits.
#include <gtest/gtest.h>

#include "wyse_harness.h"

namespace {

// An 80-column screen on rows of 132 allocated columns.
struct PanTerminal : WyseTerminal {
    PanTerminal() {
        EXPECT_GE(Screen().AllocColumns(), 132);
        EXPECT_EQ(80, Screen().Columns());
    }
    int Pan() { return Screen().GetPanOffset(); }
    void MoveTo(int column) { Ops().GotoCell(3, column, true); }
};

TEST(WysePan, StepHelperMovesByTensWithinItsLimits) {
    struct Case { int offset, column, width, max, expected; };
    const Case cases[] = {
        {0, 79, 80, 52, 0},     // shown already
        {0, 80, 80, 52, 10},    // one past the right edge
        {0, 100, 80, 52, 30},   // far right: as many steps as it takes
        {0, 131, 80, 52, 52},   // never beyond the last offset
        {30, 29, 80, 52, 20},   // left of the window: rounded down to 10
        {30, 5, 80, 52, 0},
        {0, 5, 0, 52, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PanStepTo(c.offset, c.column, c.width, c.max))
            << c.offset << " " << c.column << " " << c.width;
}

TEST(WysePan, AutoPanFollowsTheCursorOnlyWhenOn) {
    PanTerminal t;
    t.MoveTo(100);
    EXPECT_EQ(0, t.Pan()) << "auto pan is off by default";
    t.Screen().autoPan = true;
    t.MoveTo(0);
    t.MoveTo(85);
    EXPECT_EQ(10, t.Pan());
    t.MoveTo(131);
    EXPECT_EQ(52, t.Pan());
    t.MoveTo(47);
    EXPECT_EQ(40, t.Pan());
    EXPECT_TRUE(t.Screen().TakeFullRedraw()) << "a pan redraws the view";
    // The wide screen shows every column: nothing left to pan.
    t.Screen().SetSize(t.Screen().Rows(), 132);
    EXPECT_EQ(0, t.Pan());
}

TEST(WysePan, ScrollRegionOutsideTheShownColumnsPansWithFollowPan) {
    PanTerminal t;
    t.MoveTo(10);
    t.Ops().SetScrollRegion(100, 132);
    EXPECT_EQ(52, t.Pan()) << "the region's right edge comes into view";
    EXPECT_GE(t.Cursor().column, 100);
    EXPECT_LT(t.Cursor().column, 132);
    // A region already shown moves a cursor outside it to its left edge.
    t.Ops().SetScrollRegion(60, 70);
    EXPECT_EQ(60, t.Cursor().column);
    EXPECT_EQ(52, t.Pan());

    PanTerminal still;
    still.Ops().followPan = false;
    still.MoveTo(10);
    still.Ops().SetScrollRegion(100, 132);
    EXPECT_EQ(0, still.Pan());
    EXPECT_EQ(10, still.Cursor().column);
}

TEST(WysePan, BackspaceWrappingBeyondTheShownColumnsPansToTheCursor) {
    PanTerminal t;
    t.Ops().SetScrollRegion(0, 132);
    ASSERT_EQ(0, t.Pan());
    t.Ops().GotoCell(5, 0, true);
    t.Ops().CursorLeft();
    EXPECT_EQ(131, t.Cursor().column);
    EXPECT_EQ(4, t.Cursor().row);
    EXPECT_EQ(52, t.Pan());
}

}  // namespace
