// The Printer page of a Wyse session's emulation property sheet, opened by the
// session's command on the loopback method and driven by real messages to its
// controls: what it shows of the session's printer settings, the font chosen
// through the font dialog, OK into the live printer, the session file and the
// next print job, and Cancel that changes nothing.
#include <gtest/gtest.h>

#include <afx/testhook.h>
#include <testsupport/printer.h>

#include <functional>
#include <string>
#include <vector>

#include "printerres.h"
#include "sheet_driver.h"
#include "textdoc.h"
#include "textprint.h"
#include "text_screen.h"
#include "wyse_session.h"

CWinApp theApp;

namespace {

using orvatest::FilePrinter;
using proptest::Sheet;
using proptest::SheetDriver;

const UINT kEmulationCommand = 32764;
// The page's own tables are private to its source file. Listing the ids again here also catches a
// control that drops out of those tables.
const UINT kNormalDetails[] = {IDC_PRN_NORMAL_FACE, IDC_PRN_NORMAL_STYLE, IDC_PRN_NORMAL_SIZE,
                               IDC_PRN_NORMAL_FONT_LBL, IDC_PRN_NORMAL_STYLE_LBL, IDC_PRN_NORMAL_SIZE_LBL};
const UINT kCompressedDetails[] = {IDC_PRN_COMPRESSED_FACE, IDC_PRN_COMPRESSED_STYLE, IDC_PRN_COMPRESSED_SIZE,
                                   IDC_PRN_COMPRESSED_FONT_LBL, IDC_PRN_COMPRESSED_STYLE_LBL,
                                   IDC_PRN_COMPRESSED_SIZE_LBL};

// The Printer page of the sheet (found by its mode list).
HWND PrinterPage(Sheet& sheet)
{
    // The page's position in the sheet is not assumed: up to twelve indexes are tried, and those
    // without a page are passed over.
    for (int i = 0; i < 12; ++i) {
        HWND page = sheet.Page(i);
        if (page && GetDlgItem(page, IDC_PRN_MODE))
            return page;
    }
    // The failure is recorded here, and the callers stop their script on the null.
    ADD_FAILURE() << "the sheet has no Printer page";
    return nullptr;
}

// Each group's details are enabled exactly while its Default check is clear.
void ExpectDetailsFollowDefault(HWND page)
{
    // Comparing with the negated check covers both states, so this can be called before and after
    // each click.
    for (UINT id : kNormalDetails)
        EXPECT_EQ(!Sheet::Checked(page, IDC_PRN_NORMAL_DEFAULT), Sheet::Enabled(page, id)) << id;
    for (UINT id : kCompressedDetails)
        EXPECT_EQ(!Sheet::Checked(page, IDC_PRN_COMPRESSED_DEFAULT), Sheet::Enabled(page, id)) << id;
    EXPECT_TRUE(Sheet::Enabled(page, IDC_PRN_SET_NORMAL)) << "Set Font stays enabled";
    EXPECT_TRUE(Sheet::Enabled(page, IDC_PRN_SET_COMPRESSED));
}

// A Wyse session whose sheet a script answers.
struct PrinterSession : wysetest::Session {
    explicit PrinterSession(const std::string& settings = "") : wysetest::Session(settings) {}
    ~PrinterSession()
    {
        // A modified MFC document asks whether to save when it is closed, and no one would answer
        // in a test.
        if (doc)
            doc->SetModifiedFlag(FALSE);
    }
    // The casts are unchecked and take the session's document to be a CTextDispDoc, so tests make
    // sure that doc is not null before they get here.
    CTextEngine* Engine() { return static_cast<CTextDispDoc*>(static_cast<CDocument*>(doc))->GetEngine(); }
    CWinTextPrinter* Printer() { return dynamic_cast<CWinTextPrinter*>(Engine()->Printer()); }
    void Open(std::function<void(Sheet&)> script)
    {
        // The script is armed before the command that shows the sheet. Ran() is asked as soon as
        // Command returns, so the script has to run within that call; this is also why scripts may
        // capture a test's locals by reference. A script ends with Ok or Cancel.
        SheetDriver::Arm("Wyse Emulation Properties", [script](HWND h) {
            Sheet sheet{h};
            script(sheet);
        });
        Command(kEmulationCommand);
        EXPECT_TRUE(SheetDriver::Ran()) << "the sheet did not show";
    }
    std::string Saved()
    {
        const std::string path = orvatest::TempPath("printersaved.cvw");
        EXPECT_TRUE(doc->OnSaveDocument(path.c_str()));
        std::string text = orvatest::ReadFile(path);
        DeleteFileA(path.c_str());
        return text;
    }
    void Feed(const std::string& bytes)
    {
        std::string error;
        EXPECT_TRUE(sessionpipe::Feed(doc, bytes, 10000, &error)) << error;
    }
    char CellAt(int row, int column)
    {
        const SCREEN_CELL* cell = Engine()->Screen()->GetCellAt(row, column);
        // A missing cell gives NUL, which keeps it apart from a blank cell, whose character is a
        // space.
        return cell ? char(cell->ch) : '\0';
    }
};

TEST(PrinterPage, ANewSessionShowsTheDefaultFontsAndTheModes)
{
    PrinterSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = PrinterPage(sheet);
        ASSERT_NE(nullptr, page);
        EXPECT_TRUE(Sheet::Checked(page, IDC_PRN_NORMAL_DEFAULT));
        EXPECT_TRUE(Sheet::Checked(page, IDC_PRN_COMPRESSED_DEFAULT));
        ExpectDetailsFollowDefault(page);
        // The page's own member starts as 1, so a clear check shows that the value came from the
        // session's printer settings. The mode list is similar: its member starts at -1, and 0
        // comes from the printer.
        EXPECT_FALSE(Sheet::Checked(page, IDC_PRN_FORM_FEED));
        EXPECT_EQ(0, Sheet::Selected(page, IDC_PRN_MODE));
        EXPECT_EQ("Normal", Sheet::ComboText(page, IDC_PRN_MODE, 0));
        EXPECT_EQ("Transparent", Sheet::ComboText(page, IDC_PRN_MODE, 1));
        EXPECT_EQ("Auxiliary", Sheet::ComboText(page, IDC_PRN_MODE, 2));
        // Context help of the page's controls.
        auto* base = dynamic_cast<CLocalizedBase*>(CWnd::FromHandlePermanent(page));
        ASSERT_NE(nullptr, base);
        // A sample from each help topic of the page; the list and its label share one.
        const struct { UINT control; DWORD help; } helps[] = {
            {IDC_PRN_NORMAL_DEFAULT, 9354}, {IDC_PRN_SET_NORMAL, 9355}, {IDC_PRN_NORMAL_FACE, 9356},
            {IDC_PRN_FORM_FEED, 9353}, {IDC_PRN_COMPRESSED_DEFAULT, 9357}, {IDC_PRN_SET_COMPRESSED, 9358},
            {IDC_PRN_COMPRESSED_SIZE, 9359}, {IDC_PRN_MODE, 9351}, {IDC_PRN_MODE_LABEL, 9351}};
        for (const auto& h : helps)
            EXPECT_EQ(h.help, base->FindHelpID(h.control)) << h.control;
        // The Default checks switch their groups' details.
        Sheet::Click(page, IDC_PRN_COMPRESSED_DEFAULT);
        // One click must both clear the check and enable the details; the second click below takes
        // the page back to its first state.
        EXPECT_FALSE(Sheet::Checked(page, IDC_PRN_COMPRESSED_DEFAULT));
        ExpectDetailsFollowDefault(page);
        Sheet::Click(page, IDC_PRN_COMPRESSED_DEFAULT);
        ExpectDetailsFollowDefault(page);
        sheet.Cancel();
    });
}

// The range is tried at its upper end, above it, at zero and below. For 96 the page shows an empty
// field, OK turns the empty text into 0, and the printer ends up with 0 although nothing was
// typed.
TEST(PrinterPage, StoredSizesShowOnlyFromOneTo80Points)
{
    struct Case {
        int stored;
        const char* shown;
        int back;
    } cases[] = {{10, "10", 10}, {80, "80", 80}, {96, "", 0}, {0, "", 0}, {-3, "", 0}};
    for (const Case& c : cases) {
        // Each case needs a session of its own, since the size is read from the settings the
        // session starts with.
        PrinterSession s("[Printer80]\r\nUseDefaultFont=0\r\nFaceName=Liberation Mono\r\nFontType=Bold\r\nPointSize=" +
                         std::to_string(c.stored) + "\r\n");
        ASSERT_NE(nullptr, s.doc);
        s.Open([&](Sheet& sheet) {
            HWND page = PrinterPage(sheet);
            ASSERT_NE(nullptr, page);
            EXPECT_FALSE(Sheet::Checked(page, IDC_PRN_NORMAL_DEFAULT));
            ExpectDetailsFollowDefault(page);
            EXPECT_EQ("Liberation Mono", Sheet::Text(page, IDC_PRN_NORMAL_FACE));
            EXPECT_EQ("Bold", Sheet::Text(page, IDC_PRN_NORMAL_STYLE));
            EXPECT_EQ(c.shown, Sheet::Text(page, IDC_PRN_NORMAL_SIZE)) << c.stored;
            sheet.Ok();
        });
        EXPECT_EQ(c.back, s.Printer()->Settings().normalFont.pointSize) << c.stored;
    }
}

TEST(PrinterPage, AChosenFontReachesThePrinterTheSessionFileAndThePrintJob)
{
    FilePrinter printer("pageprint");
    ASSERT_TRUE(printer.Installed());
    PrinterSession s("[Printer Device]\r\nPrinterName=" + printer.Name() + "\r\nPrinterDriver=winspool\r\nPrinterPort=" +
                     printer.Port() + "\r\n");
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = PrinterPage(sheet);
        ASSERT_NE(nullptr, page);
        // The answer for the font dialog is prepared before the click, because the click handler
        // runs the dialog and returns after it. The size is in tenths of a point, so 120 appears
        // below as 12.
        AfxTestHook::Expect(AfxTestKind::FontDialog).Font("Liberation Serif", 120);
        Sheet::Click(page, IDC_PRN_SET_NORMAL);
        EXPECT_FALSE(Sheet::Checked(page, IDC_PRN_NORMAL_DEFAULT)) << "choosing a font clears Default";
        ExpectDetailsFollowDefault(page);
        EXPECT_EQ("Liberation Serif", Sheet::Text(page, IDC_PRN_NORMAL_FACE));
        EXPECT_EQ("12", Sheet::Text(page, IDC_PRN_NORMAL_SIZE));
        EXPECT_TRUE(Sheet::Checked(page, IDC_PRN_COMPRESSED_DEFAULT)) << "the other group keeps its font";
        Sheet::SetCheck(page, IDC_PRN_FORM_FEED, true);
        sheet.Ok();
    });
    const PRINTER_SETTINGS& set = s.Printer()->Settings();
    EXPECT_EQ(0, set.normalFont.useDefault);
    EXPECT_EQ("Liberation Serif", std::string(set.normalFont.faceName));
    EXPECT_EQ(12, set.normalFont.pointSize);
    EXPECT_EQ(1, set.compressedFont.useDefault);
    EXPECT_EQ(1, set.formFeedAtEnd);
    // The settings are checked in three places: in the live printer above, in the saved file here
    // and in the printed job below.
    std::string file = s.Saved();
    EXPECT_NE(std::string::npos, file.find("FaceName=Liberation Serif")) << file;
    EXPECT_NE(std::string::npos, file.find("PointSize=12"));
    EXPECT_NE(std::string::npos, file.find("PrintFormFeed=1"));

    // The text goes to the screen, and the escape sequence after it makes the session print the
    // page.
    s.Feed("chosen\x1bP");
    std::string ps = printer.WaitForJob(2);
    // The job names the font in its PostScript form, without the space. A single entry means that
    // no other font was used.
    EXPECT_EQ(std::vector<std::string>{"LiberationSerif"}, FilePrinter::Fonts(ps));
    std::vector<std::vector<std::string>> pages = FilePrinter::PrintedText(ps);
    ASSERT_EQ(2u, pages.size()) << "the page and the form feed's blank one";
    ASSERT_FALSE(pages[0].empty());
    EXPECT_EQ("chosen", pages[0][0]);
}

TEST(PrinterPage, AModeChosenOnThePageTakesEffectAtOnce)
{
    PrinterSession s;
    ASSERT_NE(nullptr, s.doc);
    s.Open([](Sheet& sheet) {
        HWND page = PrinterPage(sheet);
        ASSERT_NE(nullptr, page);
        Sheet::Select(page, IDC_PRN_MODE, 1);  // Transparent
        sheet.Ok();
    });
    // The mode is active as soon as OK has closed the sheet, before any data arrives.
    EXPECT_TRUE(s.Printer()->IsControllerMode());
    s.Feed("unseen");
    EXPECT_EQ(' ', s.CellAt(0, 0)) << "the text went to the printer only";
    // The six characters of "unseen" wait in the printer, which together with the blank cell shows
    // where the text went.
    EXPECT_EQ(6, s.Printer()->Buffered());
    // The page shows the mode the host set.
    s.Feed("\x12");
    // The sheet is opened anew because the page takes the mode from the printer when it is filled.
    // The control character fed above moved the session from mode 1 to mode 2.
    s.Open([](Sheet& sheet) {
        HWND page = PrinterPage(sheet);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(2, Sheet::Selected(page, IDC_PRN_MODE));
        sheet.Cancel();
    });
    EXPECT_TRUE(s.Printer()->IsAutoPrintMode());
}

TEST(PrinterPage, CancelLeavesTheSettingsAsTheyWere)
{
    // The compressed font starts as a chosen one, the opposite of the default, so a click on its
    // check that survived Cancel would show.
    PrinterSession s("[Printer132]\r\nUseDefaultFont=0\r\nFaceName=Liberation Mono\r\nPointSize=8\r\n");
    ASSERT_NE(nullptr, s.doc);
    const std::string before = s.Saved();
    s.Open([](Sheet& sheet) {
        HWND page = PrinterPage(sheet);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ("8", Sheet::Text(page, IDC_PRN_COMPRESSED_SIZE));
        // Each kind of setting is changed once: a Default check, the form feed, the mode and a
        // font from the dialog.
        Sheet::Click(page, IDC_PRN_COMPRESSED_DEFAULT);
        Sheet::SetCheck(page, IDC_PRN_FORM_FEED, true);
        Sheet::Select(page, IDC_PRN_MODE, 2);
        AfxTestHook::Expect(AfxTestKind::FontDialog).Font("Liberation Serif", 100);
        Sheet::Click(page, IDC_PRN_SET_NORMAL);
        sheet.Cancel();
    });
    // The mode is not stored in the session file, so it has to be checked on the printer; the
    // comparison of the saved texts below cannot notice it.
    EXPECT_EQ(0, s.Printer()->Mode());
    EXPECT_EQ(0, s.Printer()->Settings().compressedFont.useDefault);
    EXPECT_EQ(1, s.Printer()->Settings().normalFont.useDefault);
    // Comparing the whole file also covers settings that are not checked one by one, such as the
    // form feed.
    EXPECT_EQ(before, s.Saved());
}

}  // namespace

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }
