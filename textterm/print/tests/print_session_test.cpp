// Printing from Wyse sessions of wyemul.dll on the loopback method, on a real
// printer of this process whose port is a file: the host's print commands and
// print modes, the session's printer device and its printer settings.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <host/configstore.h>
#include <testsupport/printer.h>

#include <allemdoc.h>
#include <allemview.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../mouse/tests/wyse_session.h"

namespace {

// MFC expects one application object, constructed before main runs; main hands it to the session
// runner.
CWinApp theApp("print session test");
using orvatest::FilePrinter;
using wysetest::Session;
using Lines = std::vector<std::string>;

std::string PrinterSection(const FilePrinter& printer)
{
    // Ends with a line break so that settings appended by the caller begin on a line of their own.
    return "[Printer Device]\r\nPrinterName=" + printer.Name() + "\r\nPrinterDriver=winspool\r\nPrinterPort=" +
           printer.Port() + "\r\n";
}

// A session printing on a printer of its own.
struct PrintingSession {
    explicit PrintingSession(const std::string& settings = "") : printer("wyseprint"), session(Setup(settings)) {}
    std::string Setup(const std::string& settings)
    {
        EXPECT_TRUE(printer.Installed()) << "no test printer";
        return PrinterSection(printer) + settings;
    }
    // A failed feed is recorded with its error text and the test goes on, so callers may ignore
    // the result.
    bool Feed(const std::string& bytes)
    {
        std::string error;
        bool ok = sessionpipe::Feed(session.doc, bytes, 10000, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // The pages of the job the session printed.
    std::vector<Lines> Printed(int pages = 1)
    {
        // The raw job stays in last, because the font test needs it after the text has been
        // extracted.
        last = printer.WaitForJob(pages);
        EXPECT_FALSE(last.empty()) << "no print job reached the printer's port";
        return FilePrinter::PrintedText(last);
    }
    Lines Screen() { return sessionpipe::ScreenText(session.doc); }
    Lines ScreenRows(size_t n)
    {
        Lines rows = Screen();
        // A screen with fewer than n rows is padded with empty ones, so callers may index up to n
        // - 1. For a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, which
        // erases the whole row; "ab  " gives 1 + 1 = 2 and keeps "ab".
        rows.resize(n);
        for (std::string& r : rows)
            r.erase(r.find_last_not_of(' ') + 1);
        return rows;
    }
    // The order of these members matters. The printer is built first because Setup reads its name
    // and port while the session is being initialised, and it is destroyed after the session that
    // prints on it.
    FilePrinter printer;
    Session session;
    std::string last;
};

TEST(WysePrinting, TheHostsPrintCommandPrintsTheScreen)
{
    PrintingSession p;
    ASSERT_NE(nullptr, p.session.doc);
    p.Feed("first row\r\nsecond row");
    const Lines before = p.Screen();
    p.Feed("\x1bP");
    std::vector<Lines> pages = p.Printed();
    ASSERT_EQ(1u, pages.size()) << "24 rows in the default font fit one page";
    Lines rows = pages[0];
    // Blank rows are printed too, so the page has as many lines as the screen has rows.
    ASSERT_EQ(p.Screen().size(), rows.size());
    EXPECT_EQ("first row", rows[0]);
    EXPECT_EQ("second row", rows[1]);
    EXPECT_EQ("", rows[2]);
    EXPECT_EQ(before, p.Screen()) << "printing leaves the screen alone";
    EXPECT_EQ("\x06", p.session.Sent()) << "the print command is acknowledged";
}

// What an outside client of the view asks, and the view's own screen commands.
TEST(WysePrinting, OutsideClientCommandsAndTheScreenCommands)
{
    PrintingSession p;
    ASSERT_NE(nullptr, p.session.doc);
    CView* view = p.session.view;
    // Registering the same string gives the same message number throughout a Windows session, so
    // the test reaches the view's handler without sharing a constant with it.
    const UINT client = RegisterWindowMessageA("WM_WGCLIENTCOMMAND");
    p.Feed("printed by the client");
    EXPECT_EQ(0, view->SendMessage(client, 3, 0));
    std::vector<Lines> pages = p.Printed();
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ("printed by the client", pages[0][0]);
    EXPECT_EQ("printed by the client", p.ScreenRows(1)[0]) << "printing leaves the screen alone";

    // Copy Screen to History keeps the rows above the screen (the scroll bar
    // reaches them); Clear Screen (codes 1 and 2) empties the screen only;
    // unknown codes do nothing.
    auto scrollRows = [&] {
        // Only the growth of this range is compared, so it does not matter that nMax is itself a
        // valid position.
        SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE};
        view->GetScrollInfo(SB_VERT, &info);
        return info.nMax - info.nMin;
    };
    const int before = scrollRows();
    view->SendMessage(WM_COMMAND, 32760, 0);
    EXPECT_GT(scrollRows(), before);
    for (WPARAM code : {1, 2}) {
        // Each code needs fresh text on the screen, or the empty rows checked below would prove
        // nothing.
        p.Feed("\r\ntext");
        EXPECT_EQ(0, view->SendMessage(client, code, 0));
        EXPECT_EQ(Lines(3, ""), p.ScreenRows(3)) << "code " << code;
    }
    p.Feed("\x1e" "kept");
    for (WPARAM code : {0, 6, 99})
        EXPECT_EQ(0, view->SendMessage(client, code, 0));
    EXPECT_EQ("kept", p.ScreenRows(1)[0]);

    // 80/132 columns, and Hard Reset (as code 5) clears the screen and the modes.
    view->SendMessage(WM_COMMAND, 32905, 0);
    // One command switches both ways: the first send gives 132 columns, the second returns to 80,
    // and the rest of the test runs at that width.
    EXPECT_EQ(132, p.session.doc->GetTotalColumns());
    view->SendMessage(WM_COMMAND, 32905, 0);
    EXPECT_EQ(80, p.session.doc->GetTotalColumns());
    p.Feed("\x1bG4reverse");
    EXPECT_EQ(0, view->SendMessage(client, 5, 0));
    EXPECT_EQ(Lines(2, ""), p.ScreenRows(2));
    // Text arriving at the start of row 0 shows that the reset moved the cursor back as well.
    p.Feed("after");
    EXPECT_EQ("after", p.ScreenRows(1)[0]);
}

// Whether a Print Direct job would start now.
bool DirectJobStarts(CView* view)
{
    // Runs just the preparing step of a direct print, the point at which the view can refuse a
    // job.
    CPrintInfo info;
    info.m_bDirect = TRUE;
    const bool starts = static_cast<CAllEmView*>(view)->OnPreparePrinting(&info) != FALSE;
    // No print job follows to take over the printer context that preparing may have created, so it
    // is deleted here.
    if (info.m_pPD && info.m_pPD->m_pd.hDC)
        DeleteDC(info.m_pPD->m_pd.hDC);
    return starts;
}

TEST(WysePrinting, PrintDirectWithNothingLeftToPrintStartsNoJob)
{
    PrintingSession p;
    ASSERT_NE(nullptr, p.session.doc);
    // Each print command posts a job; the first one prints the page.
    p.Feed("once\x1bP\x1bP");
    std::vector<Lines> pages = p.Printed();
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ("once", pages[0][0]);
    EXPECT_FALSE(DirectJobStarts(p.session.view)) << "an empty page would be printed";
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // \x18 escape.
    p.Feed("\x18" "collected");
    EXPECT_TRUE(DirectJobStarts(p.session.view)) << "controller text waits for its job";
}

TEST(WysePrinting, AutoPrintShowsTheLinesAndPrintsThemInOneJob)
{
    PrintingSession p;
    ASSERT_NE(nullptr, p.session.doc);
    // \x12 switches the mode on and the \x14 further down ends it, which is what releases the
    // collected lines as a job.
    p.Feed("\x12one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ((Lines{"one", "two", "three"}), p.ScreenRows(3));
    // Pumping messages gives a job started too early time to reach the port. Without it the file
    // would be missing simply because nothing had run yet.
    orvatest::PumpFor(300);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(p.printer.Port().c_str())) << "nothing prints in the mode";
    p.Feed("\x14");
    std::vector<Lines> pages = p.Printed();
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ((Lines{"one", "two", "three"}), pages[0]);
}

TEST(WysePrinting, ControllerTextGoesToThePrinterOnly)
{
    PrintingSession p;
    ASSERT_NE(nullptr, p.session.doc);
    // Text between \x18 and \x14 is meant for the printer, and what follows \x14 for the screen
    // again.
    p.Feed("\x18secret\r\ndata\x14shown");
    EXPECT_EQ((Lines{"shown", ""}), p.ScreenRows(2)) << "neither the text nor its line feed reached the screen";
    std::vector<Lines> pages = p.Printed();
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ((Lines{"secret", "data"}), pages[0]);
}

TEST(WysePrinting, ALongLineGoesOnAtTheScreensWidthAndNothingIsLost)
{
    PrintingSession p;
    ASSERT_NE(nullptr, p.session.doc);
    std::string line;
    // 300 letters at 80 columns make rows of 80, 80, 80 and 60. The alphabet repeats after 26, so
    // the rows begin with a, c, e and g, and a lost or doubled letter at a row's end shows up in
    // the comparison.
    for (int i = 0; i < 300; ++i)
        line.push_back(char('a' + i % 26));
    // The split keeps the hex digit d out of the \x1b escape.
    p.Feed("\x1b" "d#" + line + "\x14");
    std::vector<Lines> pages = p.Printed();
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ((Lines{line.substr(0, 80), line.substr(80, 80), line.substr(160, 80), line.substr(240)}), pages[0]);
}

TEST(WysePrinting, FormFeedAtTheEndFeedsABlankPage)
{
    // The value serves as the setting and as the number of extra pages: 0 expects one page, 1
    // expects two.
    for (int formFeed : {0, 1}) {
        PrintingSession p("[Printer80]\r\nPrintFormFeed=" + std::to_string(formFeed) + "\r\n");
        ASSERT_NE(nullptr, p.session.doc);
        p.Feed("\x18page\x14");
        std::vector<Lines> pages = p.Printed(1 + formFeed);
        ASSERT_EQ(size_t(1 + formFeed), pages.size()) << "form feed " << formFeed;
        EXPECT_EQ(Lines{"page"}, pages[0]);
        if (formFeed) {
            EXPECT_TRUE(pages[1].empty());
        }
    }
}

TEST(WysePrinting, AChosenFontPrintsEverySetAndTheDefaultOneDoesNot)
{
    // Filled by one session per setting and compared after the loop, when both sessions are gone.
    std::vector<std::string> fonts[2];
    for (int chosen : {0, 1}) {
        PrintingSession p(chosen ? "[Printer80]\r\nUseDefaultFont=0\r\nFaceName=Liberation Serif\r\nPointSize=12\r\n"
                                 : "");
        ASSERT_NE(nullptr, p.session.doc);
        p.Feed("ab\x1bH2cd\x1bP");
        Lines rows = p.Printed()[0];
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ("ab", rows[0].substr(0, 2)) << "the sets' runs continue on one line";
        // "ab" fills columns 0 and 1 and "cd" starts at 3. Column 2 comes from the \x1bH2 sequence
        // and is not compared.
        EXPECT_EQ("cd", rows[0].substr(3, 2));
        fonts[chosen] = FilePrinter::Fonts(p.last);
    }
    // The job lists the font without the space of its face name, so "Liberation Serif" is looked
    // for as "LiberationSerif".
    EXPECT_EQ(std::vector<std::string>{"LiberationSerif"}, fonts[1]) << "one chosen font serves every set";
    EXPECT_EQ(0, std::count(fonts[0].begin(), fonts[0].end(), "LiberationSerif"));
}

TEST(WysePrinting, ThePrintDialogsPrinterPrintsTheHistoryAndBecomesTheSessions)
{
    PrintingSession p;
    ASSERT_NE(nullptr, p.session.doc);
    FilePrinter other("wyseother");
    ASSERT_TRUE(other.Installed());
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += "\r\nline " + std::to_string(i);
    p.Feed(lines);
    // The dialog offers "Screen + History" first; its printer is the one chosen.
    AfxTestHook::Expect(AfxTestKind::PrintDialog).Printer(other.Name());
    // The dialog's answer has to be queued before this command, which is what opens the dialog.
    p.session.Command(ID_FILE_PRINT);
    std::string ps = other.WaitForJob();
    std::vector<Lines> pages = FilePrinter::PrintedText(ps);
    ASSERT_FALSE(pages.empty());
    Lines all;
    // The history may run over several pages, so the lines are joined before the search.
    for (const Lines& page : pages)
        all.insert(all.end(), page.begin(), page.end());
    for (int i = 1; i <= 30; ++i)
        EXPECT_NE(all.end(), std::find(all.begin(), all.end(), "line " + std::to_string(i))) << i;
    // The port is a file that a job creates, so its absence shows that the session's first printer
    // was left out.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(p.printer.Port().c_str()));

    // The session keeps the chosen printer: the host's next print goes there too.
    auto* view = static_cast<CAllEmView*>(p.session.view);
    EXPECT_EQ(other.Name(), std::string(view->GetPrinterDevice().m_name));
    // Removes the output of the first job; otherwise the wait below could be satisfied by the old
    // file.
    DeleteFileA(other.Port().c_str());
    p.Feed("\x1bP");
    EXPECT_FALSE(other.WaitForJob().empty()) << "the host's print went elsewhere";
}

TEST(WysePrinting, TheSelectionIsOfferedAndPrintedAsItsOwnLines)
{
    FilePrinter printer("wyseselect");
    ASSERT_TRUE(printer.Installed());
    wysetest::ClickSession s(PrinterSection(printer));
    ASSERT_NE(nullptr, s.text);
    // Both end columns belong to the drag: 2 to 6 are the five letters.
    s.Drag(0, 2, 6);  // "LOGIN" of row 0
    ASSERT_EQ("LOGIN", s.SelectedText());
    AfxTestHook::Expect(AfxTestKind::PrintDialog).Printer();
    s.Command(ID_FILE_PRINT);
    std::vector<Lines> pages = FilePrinter::PrintedText(printer.WaitForJob());
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ(Lines{"LOGIN"}, pages[0]) << "only the selection prints";
}

// The session file the document writes, as text.
std::string SavedSession(CBaseDocInfo* doc)
{
    const std::string saved = orvatest::TempPath("printsaved.cvw");
    IConfigReadWrite* store = orvatest::Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    // Create may return null, and a store that was created but failed to open still holds a
    // reference, so the failure path releases it before giving up.
    if (!store || store->Open(saved.c_str(), CONFIG_WRITE, "Personality\\WYSE", nullptr) != S_OK) {
        ADD_FAILURE() << "no session file store";
        if (store)
            store->Release();
        return {};
    }
    EXPECT_TRUE(static_cast<CAllEmDoc*>(static_cast<CDocument*>(doc))->SaveDocument(store));
    // The store is closed and released before the file is read back, so that what it wrote is
    // complete on disk.
    store->Close();
    store->Release();
    std::string text = orvatest::ReadFile(saved);
    DeleteFileA(saved.c_str());
    return text;
}

// The keys of a section in file order.
Lines SectionKeys(const std::string& file, const std::string& section)
{
    Lines keys;
    size_t at = file.find("[" + section + "]");
    if (at == std::string::npos)
        return keys;
    at = file.find('\n', at);
    // At the top of the loop, at is the line break before the next line. The section ends at a
    // line starting with '[' or at the end of the file.
    while (at != std::string::npos && at + 1 < file.size() && file[at + 1] != '[') {
        size_t end = file.find('\n', at + 1);
        std::string line = file.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        // The key is what stands before the first '=', so a carriage return at the end of the line
        // goes away with the value. Lines without '=' are skipped. "A=1" followed by "B=2" gives
        // A, B.
        if (line.find('=') != std::string::npos)
            keys.push_back(line.substr(0, line.find('=')));
        at = end;
    }
    return keys;
}

TEST(WysePrinting, SettingsAndPrinterGoBackToTheSessionFile)
{
    // The DEVMODE keys continue the printer's section.
    PrintingSession p("IsDevModeInfo=1\r\nPrnPaperWidth;=2100\r\n[Printer80]\r\nUseDefaultFont=0\r\n"
                      "FaceName=Liberation Serif\r\nPointSize=12\r\nPrintFormFeed=1\r\n");
    ASSERT_NE(nullptr, p.session.doc);
    std::string file = SavedSession(p.session.doc);
    // Whole lists are compared, so a missing, extra or reordered key fails the test.
    const Lines font = {"UseDefaultFont", "FaceName", "PointSize", "FontType", "Height", "Weight", "Italic",
                        "CharSet", "OutPrecis", "ClipPrecis", "Quality", "PitchAndFamily"};
    Lines normal = font;
    normal.push_back("PrintFormFeed");
    // Printer132 got no settings above, yet it must be written with the full set of font keys.
    // PrintFormFeed is expected in Printer80 alone.
    EXPECT_EQ(font, SectionKeys(file, "Printer132"));
    EXPECT_EQ(normal, SectionKeys(file, "Printer80"));
    EXPECT_NE(std::string::npos, file.find("FaceName=Liberation Serif")) << file;
    EXPECT_NE(std::string::npos, file.find("PrintFormFeed=1"));
    EXPECT_NE(std::string::npos, file.find("PrinterName=" + p.printer.Name()));
    EXPECT_NE(std::string::npos, file.find("PrnPaperWidth;=2100")) << "the key keeps its semicolon";
}

TEST(WysePrinting, APrinterGoneSinceTheSessionOpenedIsReportedNotWaitedFor)
{
    // Allocated on the heap so that the printer can be removed while the session is still open.
    auto* printer = new FilePrinter("wysegone");
    ASSERT_TRUE(printer->Installed());
    // Copied now because the last check needs the name after the printer object is gone.
    const std::string name = printer->Name();
    Session s(PrinterSection(*printer));
    ASSERT_NE(nullptr, s.doc);
    delete printer;  // the session still names it
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "\x18lost?\x14", 10000, &error)) << error;
    // The queued answer is used up when the message box appears, so zero pending answers means
    // that the message was shown.
    ASSERT_TRUE(orvatest::PumpUntil([] { return AfxTestHook::PendingAnswers() == 0; }, 20000))
        << "no message about the printer";
    std::vector<AfxTestRecord> records = AfxTestHook::Records();
    ASSERT_FALSE(records.empty());
    EXPECT_NE(std::string::npos, records.back().text.find(name)) << records.back().text;
    // Clears the hook's state so that it does not carry over into another test.
    AfxTestHook::Reset();
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }
