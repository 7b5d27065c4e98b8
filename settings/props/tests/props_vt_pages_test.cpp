// The VT420 pages' exchange with the session's settings record, from the
// page library alone: values the lists do not hold show their first entry
// and come back as a valid value; a record read and written back unchanged
// stays as it was.
#include <gtest/gtest.h>

#include <host/scan420.h>
#include <testsupport/testmain.h>

#include "vtpages.h"

ORVA_GUID(CLSID_VtPagesTestModule, 0x3C5E81A4, 0x72B9, 0x4D0E, 0x9A, 0x61, 0x0F, 0x2D, 0xB4, 0x7E, 0x19, 0xC3);
// The extern is needed because a const object at namespace scope otherwise has internal linkage,
// and code in other modules of the program could not link to it.
extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_VtPagesTestModule, "VTPAGESTEST", "Personality\\VTPAGESTEST",
                                                    "VT pages test", -1, "Personality\\VTPAGESTEST", 0};

namespace {

TEST(VtDisplayPage, LinesAndColumnsOutsideTheListsShowTheFirstChoiceAndComeBackValid)
{
    // Lines and columns are matched separately: 36 by 135 keeps 36, entry 2, and shows entry 1 for
    // the columns, which comes back as 132, while 35 by 100 matches neither list and comes back as
    // 24 by 80.
    const struct { int lines, columns, shownLines, shownColumns, writtenLines, writtenColumns; } table[] = {
        {24, 80, 0, 0, 24, 80}, {144, 132, 5, 1, 144, 132}, {36, 135, 2, 1, 36, 132}, {35, 100, 0, 0, 24, 80}};
    for (const auto& row : table) {
        CEmulationPropData data;
        data.m_display.lines = row.lines;
        data.m_display.columns = row.columns;
        // Cleared first, so that the 1 expected at the end of the row must come from the exchange
        // and not from the record's initial state.
        data.m_display.pageWritten = 0;
        // A new page for each row, so that no index from the row before can satisfy a check.
        CPropDisplay page;
        // FALSE moves the record into the page's list indexes, TRUE further down moves the indexes
        // back into the record.
        page.ExchangeSettings(&data.m_display, FALSE);
        EXPECT_EQ(row.shownLines, page.m_lines) << row.lines;
        EXPECT_EQ(row.shownColumns, page.m_columns) << row.columns;
        page.ExchangeSettings(&data.m_display, TRUE);
        EXPECT_EQ(row.writtenLines, data.m_display.lines) << row.lines;
        EXPECT_EQ(row.writtenColumns, data.m_display.columns) << row.columns;
        EXPECT_EQ(1, data.m_display.pageWritten);
    }
}

TEST(VtTerminalPage, TerminalTypeAndDeviceAttributeRowsByTheirValues)
{
    // Level and sevenBit are looked up as a pair. The last two rows match no pair: 52 with
    // sevenBit 0 and level 420 both select row 0, the row that 400 with sevenBit 1 selects.
    const struct { int level, sevenBit, type; } types[] = {
        {400, 1, 0}, {400, 0, 1}, {200, 0, 5}, {100, 1, 6}, {52, 1, 7}, {52, 0, 0}, {420, 1, 0}};
    for (const auto& row : types) {
        CTerminalData record;
        record.level = row.level;
        record.sevenBit = row.sevenBit;
        CPropTerminal page;
        page.ExchangeSettings(&record, FALSE);
        EXPECT_EQ(row.type, page.m_terminalType) << row.level << "/" << row.sevenBit;
        page.ExchangeSettings(&record, TRUE);
        // The expected values come from the library's own table by row, so for the unmatched pairs
        // this checks that row 0's level and sevenBit replace what the record held.
        EXPECT_EQ(kVTTerminalTypes[row.type].level, record.level);
        EXPECT_EQ(kVTTerminalTypes[row.type].sevenBit, record.sevenBit);
    }
    // Code 99 is in no row and falls back to index 0, the index of code 10. Index 6 stands for
    // code 127, which the Device Attributes test of the sheet relies on when it selects entry 6.
    const struct { int code, index; } attributes[] = {{10, 0}, {8, 1}, {6, 2}, {3, 3}, {2, 4}, {1, 5}, {127, 6}, {99, 0}};
    for (const auto& row : attributes)
        EXPECT_EQ(row.index, VTDeviceAttributeIndex(row.code)) << row.code;

    // Strings and choices written back as read.
    CTerminalData record;
    record.level = 300;
    record.sevenBit = 0;
    record.daCode = 127;
    record.userDA = "ABC";
    record.tertiaryDA = "0000FFFF";
    record.answerback = "id";
    record.nrcSet = 11;
    record.charsetMode = 1;
    record.supplemental = 2;
    CPropTerminal page;
    // This has to come before the first exchange, which overwrites the member with the record's
    // text.
    EXPECT_STREQ("00000000", page.m_tertiaryDA) << "before a record is read";
    page.ExchangeSettings(&record, FALSE);
    // The page writes into a second record, so a field it failed to carry cannot pass merely by
    // keeping the value set above.
    CTerminalData out;
    page.ExchangeSettings(&out, TRUE);
    EXPECT_EQ(300, out.level);
    EXPECT_EQ(127, out.daCode);
    EXPECT_STREQ("ABC", out.userDA);
    EXPECT_STREQ("0000FFFF", out.tertiaryDA);
    EXPECT_STREQ("id", out.answerback);
    EXPECT_EQ(11, out.nrcSet);
    EXPECT_EQ(1, out.charsetMode);
    EXPECT_EQ(2, out.supplemental);

    // Texts longer than their fields are cut to what the fields take.
    record.answerback = CString('a', 40);
    record.userDA = CString('b', 60);
    page.ExchangeSettings(&record, FALSE);
    EXPECT_EQ(CPropTerminal::kAnswerbackLength, page.m_answerback.GetLength());
    EXPECT_EQ(CDeviceAttributesDlg::kUserDALength, page.m_userDA.GetLength());
}

TEST(VtTerminalPage, TertiaryAttributeIsEmptyOrEightHexDigits)
{
    // The last row is eight characters long and fails on its leading blank, not on its length; a
    // number parser that skips blanks would not notice it. Upper and lower case digits may be
    // mixed.
    const struct { const char* text; BOOL valid; } table[] = {
        {"", TRUE}, {"0123abCD", TRUE}, {"1234567G", FALSE}, {"1234567", FALSE}, {"123456789", FALSE}, {" 1234567", FALSE}};
    for (const auto& row : table)
        EXPECT_EQ(row.valid, IsValidTertiaryDA(row.text)) << "\"" << row.text << "\"";
}

TEST(VtKeyboardPage, ListIndexesAndTheRecordsSenseOfBackspaceKeypadAndCursorKeys)
{
    // The backspace and keypad lists run opposite to their flags: backspaceSendsBS 1 is entry 0
    // and keypadNumeric 0 is entry 1. The cursor key list has the same sense as its flag, 1 for
    // entry 1.
    CKeyboardData record = {};
    record.backspaceSendsBS = 1;
    record.keypadNumeric = 0;
    record.cursorKeysApp = 1;
    record.enterSends = 3;
    record.keysActAs = 1;
    // The actions become 0, 1, 2, 0, 1, so neighbouring keys differ and an exchange shifted by one
    // key would show.
    for (int i = 0; i < 5; ++i)
        record.fkeyAction[i] = i % 3;
    CPropKeyboard page;
    page.ExchangeSettings(&record, FALSE);
    EXPECT_EQ(0, page.m_backspace);
    EXPECT_EQ(1, page.m_keypad);
    EXPECT_EQ(1, page.m_cursorKeys);
    EXPECT_EQ(3, page.m_enter);
    EXPECT_EQ(1, page.m_keysActAs);
    // Just these three indexes change between reading and writing; the Enter choice and the
    // function key actions must reach the new record as they were read.
    page.m_backspace = 1;
    page.m_keypad = 0;
    page.m_cursorKeys = 0;
    CKeyboardData out = {};
    page.ExchangeSettings(&out, TRUE);
    EXPECT_EQ(0, out.backspaceSendsBS);
    EXPECT_EQ(1, out.keypadNumeric);
    EXPECT_EQ(0, out.cursorKeysApp);
    EXPECT_EQ(3, out.enterSends);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i % 3, out.fkeyAction[i]);
}

TEST(VtTabsPage, SetTabsEveryNCountsColumnsFromZeroWithoutAStopAtZero)
{
    // Stops fall on the multiples of the interval below 132: 8 gives 8 to 128, which is 16 stops,
    // and 100 gives 100 alone since 200 is past the last column. An interval of 132 gives none,
    // because its first multiple is already one past column 131. A -1 means that no such stop is
    // expected.
    const struct { int every; int first, second; int count; } table[] = {
        {8, 8, 16, 16}, {1, 1, 2, 131}, {0, -1, -1, 0}, {132, -1, -1, 0}, {100, 100, -1, 1}};
    for (const auto& row : table) {
        CPropTabs page;
        page.SetTabsEvery(row.every);
        std::vector<int> stops;
        for (int c = 0; c < CPropTabs::kColumns; ++c)
            if (page.IsStop(c))
                stops.push_back(c);
        EXPECT_EQ(size_t(row.count), stops.size()) << row.every;
        EXPECT_FALSE(page.IsStop(0)) << row.every;
        // Rows without a first or second stop skip the lookup; where one is expected but absent,
        // at() throws and the test fails instead of reading past the vector.
        if (row.first >= 0)
            EXPECT_EQ(row.first, stops.at(0)) << row.every;
        if (row.second >= 0)
            EXPECT_EQ(row.second, stops.at(1)) << row.every;
    }
    // A record without the library's array moves nothing.
    CTabData none;
    CPropTabs page;
    page.ExchangeSettings(&none, TRUE);
    EXPECT_EQ(nullptr, none.pTabs);
}

}  // namespace
