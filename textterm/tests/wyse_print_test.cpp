// The print modes and host print commands of the Wyse engine: what is shown,
// what is collected for the printer and when the print job is asked for.
#include <gtest/gtest.h>

#include "wyse_harness.h"

namespace {

// The tests compare the whole list of pane changes, so a change too many fails as well.
const int kOff = CTextPrinter::PANE_IDLE, kController = CTextPrinter::PANE_CONTROLLER,
          kAuto = CTextPrinter::PANE_AUTOPRINT;

TEST(WysePrint, AutoPrintShowsAndPrintsTheLinesInOneJobAtDC4) {
    WyseTerminal t;
    t.Feed("\x12one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(t.Text(0), "one");
    EXPECT_EQ(t.Text(2), "three");
    EXPECT_EQ(t.host.printJobs, 0) << "nothing prints while the mode lasts";
    // The literal is split because a hex escape takes every hex digit that follows: the a of after
    // would be read as part of the DC4 byte.
    t.Feed("\x14" "after");
    EXPECT_EQ(t.host.printJobs, 1);
    EXPECT_EQ(t.host.printed, "one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(t.Text(3), "after");
    EXPECT_EQ(t.host.panes, (std::vector<int>{kAuto, kOff}));
}

TEST(WysePrint, ControllerTextReachesOnlyThePrinter) {
    WyseTerminal t;
    t.Feed("\x18hidden\r\ntext\x14shown");
    EXPECT_EQ(t.Text(0), "shown") << "neither the text nor its line feed reached the screen";
    EXPECT_EQ(t.Cursor().row, 0);
    EXPECT_EQ(t.host.printed, "hidden\r\ntext");
    EXPECT_EQ(t.host.panes, (std::vector<int>{kController, kOff}));
}

TEST(WysePrint, AutoPrintInControllerModeGoesOnCollectingForOneJob) {
    WyseTerminal t;
    t.Feed("\x18" "first ");
    t.Feed("\x12second");
    EXPECT_TRUE(t.engine.Printer()->IsAutoPrintMode());
    EXPECT_EQ(t.Text(0), "second") << "auto print shows the text again";
    t.Feed("\x14");
    // The switch from controller to auto print keeps the buffer and asks for no job, so both parts
    // come out together at DC4.
    EXPECT_EQ(t.host.printJobs, 1);
    EXPECT_EQ(t.host.printed, "first second");
    EXPECT_EQ(t.host.panes, (std::vector<int>{kController, kAuto, kOff}));
}

TEST(WysePrint, LeavingAModeWithNothingCollectedPrintsNothing) {
    WyseTerminal t;
    // Both modes are entered and left with an empty buffer: four pane changes, no job.
    t.Feed("\x12\x14\x18\x14");
    EXPECT_EQ(t.host.printJobs, 0);
    EXPECT_EQ(t.host.panes, (std::vector<int>{kAuto, kOff, kController, kOff}));
}

TEST(WysePrint, ResetEndsControllerModeAndPrintsTheCollectedText) {
    WyseTerminal t;
    // ESC d # starts controller mode, as CAN does in the tests above.
    t.Feed("\x1b" "d#kept");
    t.engine.HardReset();
    EXPECT_FALSE(t.engine.Printer()->IsControllerMode());
    EXPECT_EQ(t.host.printed, "kept");
}

// An outside display target keeps the host's text on its screen.
class CTargetHost : public CRecordingHost {
public:
    int OutsideDisplayTarget() override { return 7; }
    CDisplayCallback* CreateDisplayAdapter(CScreenTextSource* source, int) override {
        struct Target : CDisplayCallback {
            using CDisplayCallback::CDisplayCallback;
            int HasTarget() override { return 1; }
        };
        return new Target(source);
    }
};

TEST(WysePrint, ControllerModeStaysOffWithAnOutsideDisplay) {
    CTargetHost host;
    CWyseEngine engine;
    // WyseTerminal brings its own host, so host and engine are joined by hand here. The host is
    // declared first and thus outlives the engine that uses it.
    host.engine = &engine;
    ASSERT_TRUE(engine.Init(&host));
    engine.OnDocumentLoaded();
    engine.SetActive(true);
    const std::string data = "\x18visible";
    engine.HostDataReceived(data.data(), int(data.size()));
    EXPECT_EQ(engine.Printer()->Mode(), CTextPrinter::MODE_OFF);
    EXPECT_TRUE(host.panes.empty());
    const SCREEN_CELL* c = engine.Screen()->GetCellAt(0, 0);
    ASSERT_NE(c, nullptr);
    // The first cell holds v, so CAN was consumed without starting the mode or taking a cell.
    EXPECT_EQ(c->ch, 'v');
    // Auto print has no such test.
    engine.Printer()->SetAutoPrintMode(true);
    EXPECT_TRUE(engine.Printer()->IsAutoPrintMode());
}

TEST(WysePrint, TheBufferDropsARunThatDoesNotFitWhole) {
    struct Case {
        int collected, run;
        bool kept;
    } cases[] = {{8190, 2, false}, {8190, 1, true}, {8189, 2, true}, {0, 8192, false}, {0, 8191, true}};
    // The limit is 8191 bytes. With 8190 collected, a run of 1 fits, but a run of 2 is dropped
    // whole instead of being cut to the byte that is left.
    for (const Case& c : cases) {
        WyseTerminal t;
        CTextPrinter& p = *t.engine.Printer();
        p.SetControllerMode(true);
        std::string fill(size_t(c.collected), 'a'), run(size_t(c.run), 'b');
        if (c.collected) {
            ASSERT_FALSE(p.AppendPrintData(fill.data(), c.collected));
        }
        EXPECT_FALSE(p.AppendPrintData(run.data(), c.run)) << "controller mode hides the run";
        EXPECT_EQ(p.Buffered(), c.collected + (c.kept ? c.run : 0)) << c.collected << " + " << c.run;
    }
    // A line end needs room for both bytes.
    WyseTerminal t;
    CTextPrinter& p = *t.engine.Printer();
    p.SetAutoPrintMode(true);
    std::string fill(8189, 'a');
    // The result says whether the screen shows the data too; it does not tell whether the buffer
    // took it.
    EXPECT_TRUE(p.AppendPrintData(fill.data(), 8189));
    EXPECT_TRUE(p.AppendLineEnd()) << "auto print carries the line feed out";
    EXPECT_EQ(p.Buffered(), 8191);
    // 8189 + 2 has filled the buffer to 8191, so this line end adds nothing, yet the result stays
    // true.
    EXPECT_TRUE(p.AppendLineEnd());
    EXPECT_EQ(p.Buffered(), 8191) << "no room for both bytes";
    p.SetMode(CTextPrinter::MODE_CONTROLLER);
    EXPECT_FALSE(p.AppendLineEnd()) << "controller mode keeps the line feed off the screen";
}

TEST(WysePrint, HostPrintCommandPreparesThePageInPrinterForm) {
    WyseTerminal t;
    t.Feed("ab\x1bH2c");  // a line-drawing character between ASCII ones
    t.Feed("\x1bP");
    EXPECT_EQ(t.TakeSent(), "\x06") << "the print command is acknowledged";
    EXPECT_EQ(t.host.printJobs, 1);
    // The harness took the job; prepare again and read the text itself.
    t.host.engine = nullptr;
    t.Feed("\x1bP");
    std::string text;
    bool rows = false;
    ASSERT_TRUE(t.engine.Printer()->TakeDirectText(&text, &rows));
    EXPECT_TRUE(rows);
    const int columns = t.Screen().Columns(), rowsOnScreen = t.Screen().Rows();
    // One leading byte, then two bytes per cell (set and character) and three between rows. A
    // screen of 24 rows and 80 columns would give 1 + 3840 + 69 = 3910 bytes.
    ASSERT_EQ(int(text.size()), 1 + rowsOnScreen * columns * 2 + (rowsOnScreen - 1) * 3);
    EXPECT_EQ(text[0], '\0');
    // These six bytes are columns 0 to 2; column 3 follows at offset 1 + 2 * 3 = 7.
    EXPECT_EQ(text.substr(1, 6), std::string("\x01" "a\x01" "b", 4) + char(t.Cell(0, 2).set) + char(t.Cell(0, 2).ch));
    EXPECT_NE(t.Cell(0, 2).set, 1) << "the graphics character keeps its own set";
    EXPECT_EQ(text.substr(7, 2), "\x01" "c");
    EXPECT_EQ(text.substr(1 + 2 * columns + 1, 2), "\r\n") << "a row ends with a set byte and CR LF";
    EXPECT_FALSE(t.engine.Printer()->TakeDirectText(&text)) << "taken once";
}

TEST(WysePrint, PreparedRowsPrintBeforeCollectedText) {
    WyseTerminal t;
    t.host.engine = nullptr;  // the jobs stay waiting
    t.Feed("\x12row\x14");
    t.Feed("\x1bP");
    CTextPrinter& p = *t.engine.Printer();
    std::string first, second;
    bool rows = false;
    // The page was requested after the row was collected, yet it is taken first. The flag tells
    // the forms apart: true for set and character pairs, false for plain text.
    ASSERT_TRUE(p.TakeDirectText(&first, &rows));
    EXPECT_TRUE(rows);
    ASSERT_TRUE(p.TakeDirectText(&second, &rows));
    EXPECT_FALSE(rows);
    EXPECT_EQ(second, "row");
}

TEST(WysePrint, AModeChosenInTheSettingsTakesEffectWhenTheyApply) {
    WyseTerminal t;
    t.engine.Printer()->SetMode(CTextPrinter::MODE_CONTROLLER);
    t.engine.ApplySettings();
    // One entry: choosing the mode and applying it report the pane once between them.
    EXPECT_EQ(t.host.panes, (std::vector<int>{kController}));
    t.Feed("away");
    EXPECT_EQ(t.Text(0), "");
    // Leaving controller mode through the settings prints the collected text too, as DC4 does.
    t.engine.Printer()->SetMode(99);
    t.engine.ApplySettings();
    EXPECT_EQ(t.host.printed, "away");
}

}  // namespace
