// Screen text as the clipboard, files, the automation model and the printer get it:
// lines and tables of a selection, words, runs of cells and protected cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "text_selection.h"
#include "wyse_harness.h"

namespace {

// Wyse cursor address: ESC = row column, both offset by 32.
std::string At(int row, int column) { return std::string("\x1b=") + char(32 + row) + char(32 + column); }

struct SelectionTest : ::testing::Test {
    WyseTerminal t;
    CTextSelection sel{t.engine.Screen(), t.engine.Translator()};
    int Columns() { return t.Screen().Columns(); }
};

TEST_F(SelectionTest, CopyAndCopyTableOfOneRow) {
    t.Feed(At(0, 0) + "  a   b  x");
    sel.Select({0, 0, 0}, {0, 6, 0});
    EXPECT_EQ(sel.GetSelectedText(false), "  a   b");
    EXPECT_EQ(sel.GetSelectedText(true), "a\tb");
    // Reversed gesture: the same text; the cells are marked and unmarked.
    sel.Select({0, 6, 0}, {0, 0, 0});
    EXPECT_EQ(sel.GetSelectedText(false), "  a   b");
    EXPECT_TRUE(t.Attr(0, 3) & CA_SELECTED);
    EXPECT_FALSE(t.Attr(0, 7) & CA_SELECTED);
    sel.Clear(true);
    EXPECT_FALSE(t.Attr(0, 3) & CA_SELECTED);
    EXPECT_EQ(sel.GetSelectedText(false), "");
}

TEST_F(SelectionTest, StreamAndBlockAcrossRows) {
    ASSERT_EQ(Columns(), 80);
    std::string row2(80, '2'), row3(80, '3'), row4(80, '4');
    row2.replace(70, 3, "end");
    row4.replace(0, 6, "start!");
    t.Feed(At(2, 0) + row2 + At(3, 0) + row3 + At(4, 0) + row4);
    sel.Select({2, 70, 0}, {4, 5, 0});
    EXPECT_EQ(sel.GetSelectedText(false), row2.substr(70) + "\r\n" + row3 + "\r\n" + "start!");
    EXPECT_TRUE(t.Attr(3, 0) & CA_SELECTED);
    EXPECT_FALSE(t.Attr(4, 6) & CA_SELECTED);

    sel.Select({2, 70, 0}, {4, 72, 0}, true);
    EXPECT_EQ(sel.GetSelectedText(false), "end\r\n333\r\n444");
    EXPECT_FALSE(t.Attr(3, 69) & CA_SELECTED);
    EXPECT_TRUE(t.Attr(3, 70) & CA_SELECTED);
}

TEST_F(SelectionTest, DraggingExtendsFromTheAnchor) {
    t.Feed(At(0, 0) + "first line" + At(1, 0) + "second line" + At(2, 0) + "third");
    EXPECT_FALSE(sel.TrackCell({1, 3, 0}, false));  // button down: the anchor, nothing selected
    EXPECT_EQ(sel.GetSelectedText(false), "");
    EXPECT_TRUE(sel.TrackCell({2, 2, 0}, false));
    EXPECT_EQ(sel.GetSelectedText(false), "ond line" + std::string(69, ' ') + "\r\nthi");
    // Back above the anchor: the old marks go, the text runs up from the anchor.
    EXPECT_TRUE(sel.TrackCell({0, 6, 0}, false));
    EXPECT_FALSE(t.Attr(2, 0) & CA_SELECTED);
    EXPECT_TRUE(t.Attr(0, 79) & CA_SELECTED);
    EXPECT_EQ(sel.GetSelectedText(false).substr(0, 4), "line");
    EXPECT_EQ(sel.GetSelectedText(false).substr(sel.GetSelectedText(false).size() - 4), "seco");
    // To column 0 of a later row, at the left edge: up to the end of the row above.
    EXPECT_TRUE(sel.TrackCell({2, 0, 0}, false));
    EXPECT_TRUE(sel.TrackCell({2, 0, 0}, true));
    EXPECT_EQ(sel.Last().row, 2);  // the end was not yet at column 0 when the drag reached it
    EXPECT_TRUE(sel.TrackCell({3, 0, 0}, true));
    EXPECT_EQ(sel.Last().row, 2);
    EXPECT_EQ(sel.Last().column, 79);
    EXPECT_FALSE(t.Attr(3, 0) & CA_SELECTED);
}

TEST_F(SelectionTest, TableOfColumns) {
    t.Feed(At(0, 0) + "name   size" + At(1, 0) + "  a.c    10");
    sel.Select({0, 0, 0}, {1, 10, 0}, true);
    EXPECT_EQ(sel.GetSelectedText(true), "name\tsize\r\na.c\t10");
}

TEST_F(SelectionTest, WritingToTheScreenClearsTheSelection) {
    t.Screen().Page().selection = &sel;
    t.Feed(At(0, 0) + "abc");
    sel.Select({0, 0, 0}, {0, 2, 0});
    t.Feed(At(0, 4) + " ");  // the same cell: nothing changes
    EXPECT_TRUE(sel.HasSelection());
    t.Feed(At(5, 0) + "z");
    EXPECT_FALSE(sel.HasSelection());
    EXPECT_FALSE(t.Attr(0, 1) & CA_SELECTED);
    t.Screen().Page().selection = nullptr;
}

TEST_F(SelectionTest, WordsAroundDelimiters) {
    t.Feed(At(0, 0) + "x foo.bar (q) =");
    struct Case { int column; bool found; const char* word; };
    const Case cases[] = {
        {2, true, "foo"}, {4, true, "foo"}, {6, true, "bar"}, {8, true, "bar"}, {5, true, "bar"},
        {0, true, "x"}, {11, true, "q"}, {1, true, "foo"}, {10, true, "q"}, {13, false, ""}, {14, false, ""},
    };
    for (const Case& c : cases) {
        std::string word;
        EXPECT_EQ(sel.WordAt({0, c.column, 0}, &word), c.found) << c.column;
        if (c.found) {
            EXPECT_EQ(word, c.word) << c.column;
        }
    }
    EXPECT_TRUE(sel.SelectWordAt({0, 7, 0}));
    EXPECT_EQ(sel.GetSelectedText(false), "bar");
    // A word at the row's end ends at the last column.
    t.Feed(At(1, 77) + "end");
    std::string word;
    EXPECT_TRUE(sel.WordAt({1, 78, 0}, &word));
    EXPECT_EQ(word, "end");
    EXPECT_FALSE(sel.WordAt({1, 80, 0}, &word));
    EXPECT_FALSE(sel.WordAt({99, 0, 0}, &word));
}

TEST_F(SelectionTest, RowTextWrapsAtTheRowWidth) {
    std::string row0(80, 'a'), row1(80, 'b');
    t.Feed(At(0, 0) + row0 + At(1, 0) + row1);
    EXPECT_EQ(sel.RowText({0, 0, 0}, 100, false), row0 + std::string(20, 'b'));
    EXPECT_EQ(sel.RowText({0, 0, 0}, 100, true), row0 + "\r\n" + std::string(20, 'b'));
    EXPECT_EQ(sel.RowText({1, 75, 0}, 3, false), "bbb");
    // Past the last row the text stops at the screen's end.
    EXPECT_EQ(sel.RowText({t.Screen().Rows() - 1, 0, 0}, 500, false).size(), 80u);
    EXPECT_EQ(sel.RowText({0, 0, 0}, 0, false), "");
}

TEST_F(SelectionTest, ScreenRowsWithHistoryAndProtection) {
    t.Feed(At(0, 0) + "top line" + At(3, 0) + "pass\x1b&\x1b)word\x1b(\x1b'!");
    // The printer's read: protected cells as blanks; the clipboard's keeps them.
    std::string rows = sel.GetRowsText(3, true, true);
    EXPECT_EQ(rows.substr(0, 10), "pass    !" + std::string(1, ' '));
    EXPECT_EQ(sel.GetRowsText(3, false, true).substr(0, 9), "password!");
    std::string screen = sel.GetScreenText(false);
    EXPECT_EQ(screen.substr(0, 8), "top line");
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), t.Screen().Rows() - 1);

    // Lines scrolled off the top stay readable as history.
    t.Feed(At(23, 0) + std::string(3, '\n'));
    ASSERT_GT(t.Screen().Page().HistoryRows(), 0);
    std::string all = sel.GetScreenText(true);
    EXPECT_NE(all.find("top line"), std::string::npos);
    EXPECT_EQ(sel.GetScreenText(false).find("top line"), std::string::npos);
    sel.Select({-3, 0, 0}, {-3, 7, 0});
    EXPECT_EQ(sel.GetSelectedText(false), "top line");
}

TEST_F(SelectionTest, CopyToFileWritesTheSelection) {
    t.Feed(At(0, 0) + "one" + At(1, 0) + "two");
    const char* path = "/tmp/wyse_selection_test.txt";
    EXPECT_FALSE(sel.CopyToFile(path));  // nothing selected
    sel.Select({0, 0, 0}, {1, 2, 0});
    ASSERT_TRUE(sel.CopyToFile(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "one" + std::string(77, ' ') + "\r\ntwo");
    std::remove(path);
    EXPECT_FALSE(sel.CopyToFile("/nonexistent-dir/x.txt"));
}

}  // namespace
