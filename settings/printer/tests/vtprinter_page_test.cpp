// The VT420 Printer page's exchange with the session's CPrinterData, from the
// page library alone: the lists by the record's values, the font entry the
// session's columns choose, sizes shown only from 1 to 80 points, and a
// record read and written back unchanged.
#include <gtest/gtest.h>

#include <host/scan420.h>
#include <testsupport/testmain.h>

#include "vtpropprinter.h"

// The test program stands in as a module of its own, so it needs an id to put in the descriptor
// that follows.
ORVA_GUID(CLSID_VtPrinterTestModule, 0x5B2A9C31, 0x4E07, 0x4B6D, 0x8F, 0x12, 0x7A, 0x90, 0x3C, 0xD4, 0x61, 0x2E);
// CPropBase's constructor reads moduleKey from g_moduleDescriptor, so a program that links the
// page library has to define one. The extern gives this const object external linkage, which the
// library needs to find it.
extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_VtPrinterTestModule, "VTPRNTEST", "Personality\\VTPRNTEST",
                                                    "VT printer page test", -1, "Personality\\VTPRNTEST", 0};

namespace {

// Sets the four members that StoreEntry and ShowEntry move; logFont is left as CPrinterFontInfo
// constructs it.
CPrinterFontInfo Font(BOOL useDefault, const char* face, int size, const char* style)
{
    CPrinterFontInfo f;
    f.useDefault = useDefault;
    f.faceName = face;
    f.pointSize = size;
    f.style = style;
    return f;
}

TEST(VtPrinterPage, ListsFollowTheRecordsValuesAndComeBackValid)
{
    // Each row holds the record's values, the combo indexes they show as, and the values written
    // back. In the last row mode 0 shows index 0 and returns as 1, while extent 7 shows index 1
    // and returns as 0.
    const struct {
        int mode, extent, handling;
        int shownMode, shownExtent, shownHandling;
        int mode2, extent2, handling2;
    } table[] = {
        {1, 1, 1, 0, 0, 0, 1, 1, 1}, {2, 0, 2, 1, 1, 1, 2, 0, 2}, {3, 1, 1, 2, 0, 0, 3, 1, 1},
        {0, 7, 0, 0, 1, 0, 1, 0, 1},  // values without a row show the first choice (extent: not "entire page")
    };
    for (const auto& row : table) {
        CPrinterData record;
        record.mode = row.mode;
        record.extent = row.extent;
        record.controllerHandling = row.handling;
        CPropPrinter page;
        // No window is created: ExchangeSettings moves values between record and fields without
        // touching a control.
        page.ExchangeSettings(&record, FALSE);
        EXPECT_EQ(row.shownMode, page.m_mode) << row.mode;
        EXPECT_EQ(row.shownExtent, page.m_extent) << row.extent;
        EXPECT_EQ(row.shownHandling, page.m_controller) << row.handling;
        page.ExchangeSettings(&record, TRUE);
        EXPECT_EQ(row.mode2, record.mode);
        EXPECT_EQ(row.extent2, record.extent);
        EXPECT_EQ(row.handling2, record.controllerHandling);
    }
}

TEST(VtPrinterPage, TheSessionsColumnsChooseTheFontEntryShown)
{
    // 131 and 132 stand on either side of the limit at which the page turns to the second font.
    const struct { int columns, entry; const char* face; const char* size; } table[] = {
        {80, 0, "Courier", "10"}, {131, 0, "Courier", "10"}, {132, 1, "Lucida", ""}};
    for (const auto& row : table) {
        CPrinterData record;
        record.font80 = Font(0, "Courier", 10, "Regular");
        record.font132 = Font(0, "Lucida", 96, "Bold");  // a size the page does not offer
        record.columns = row.columns;
        CPropPrinter page;
        page.ExchangeSettings(&record, FALSE);
        EXPECT_EQ(row.entry, page.m_entry) << row.columns;
        // The CString is turned into a std::string so that the text is compared and not two
        // pointers.
        EXPECT_EQ(row.face, std::string(page.m_face)) << row.columns;
        EXPECT_EQ(row.size, std::string(page.m_size)) << row.columns;
        EXPECT_EQ(0, page.m_useDefault);
    }
}

TEST(VtPrinterPage, ARecordReadAndWrittenBackStaysAsItWas)
{
    CPrinterData record;
    record.mode = 3;
    record.extent = 0;
    record.controllerHandling = 2;
    record.formFeedBetweenPages = 1;
    record.formFeedAtEnd = 0;
    record.emulateLA210 = 1;
    record.font80 = Font(1, "", 0, "");
    record.font132 = Font(0, "Lucida", 8, "Italic");
    // No field of the page shows the weight. It survives because the page copies the whole font
    // entry and StoreEntry overwrites just four members of it.
    record.font132.logFont.lfWeight = 700;
    // With 132 columns font132 is the entry shown, so its size goes through the text field, 8 to
    // "8" and back to 8, while font80 is carried in m_fonts unshown.
    record.columns = 132;
    CPropPrinter page;
    page.ExchangeSettings(&record, FALSE);
    // A fresh record proves that the values come from the page; writing into the first record
    // would also pass if nothing were written.
    CPrinterData out;
    page.ExchangeSettings(&out, TRUE);
    EXPECT_EQ(3, out.mode);
    EXPECT_EQ(0, out.extent);
    EXPECT_EQ(2, out.controllerHandling);
    EXPECT_EQ(1, out.formFeedBetweenPages);
    EXPECT_EQ(0, out.formFeedAtEnd);
    EXPECT_EQ(1, out.emulateLA210);
    EXPECT_EQ(1, out.font80.useDefault);
    EXPECT_EQ(0, out.font132.useDefault);
    EXPECT_EQ("Lucida", std::string(out.font132.faceName));
    EXPECT_EQ(8, out.font132.pointSize);
    EXPECT_EQ("Italic", std::string(out.font132.style));
    EXPECT_EQ(700, out.font132.logFont.lfWeight);
}

}  // namespace
