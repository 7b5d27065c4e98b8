/*
 * Carries the printer settings from the session's live printer to the page's controls and back.
 * ExchangeRecords copies the printer's settings into the page members or the reverse, and
 * DoDataExchange moves those members to and from the controls. Both fonts share the same code:
 * Fields picks the members and control ids of one font, and the exchange, enabling and font choice
 * work through it. The members are the meeting point, so handlers refresh them from the controls
 * before using them.
 */
#include "propprinter.h"

#include <text_engine.h>
#include <textprint.h>

#include <cstdlib>

#include "printerres.h"
#include "printfont.h"

namespace {

// EnableFontControls walks exactly six ids, so both tables must keep that length. The Default
// check and the Set Font button are left out on purpose of staying usable while the rest is
// disabled.
const UINT kNormalControls[6] = {IDC_PRN_NORMAL_FACE, IDC_PRN_NORMAL_STYLE, IDC_PRN_NORMAL_SIZE,
                                 IDC_PRN_NORMAL_FONT_LBL, IDC_PRN_NORMAL_STYLE_LBL, IDC_PRN_NORMAL_SIZE_LBL};
const UINT kCompressedControls[6] = {IDC_PRN_COMPRESSED_FACE, IDC_PRN_COMPRESSED_STYLE, IDC_PRN_COMPRESSED_SIZE,
                                     IDC_PRN_COMPRESSED_FONT_LBL, IDC_PRN_COMPRESSED_STYLE_LBL,
                                     IDC_PRN_COMPRESSED_SIZE_LBL};
// The position in this table is both the list index and the printerMode value, so the order must
// stay 0 normal, 1 controller, 2 auto print.
const UINT kModeNames[3] = {IDS_PRINTER_MODE_NORMAL, IDS_PRINTER_MODE_CONTROLLER, IDS_PRINTER_MODE_AUTOPRINT};

enum { IDS_HELP_FILE_NAME = 5122 };
// Pairs of control id and help id, closed by a pair of zeros; new pairs go before it.
const DWORD kPageHelp[] = {
    IDC_PRN_NORMAL_DEFAULT, 9354, IDC_PRN_SET_NORMAL, 9355, IDC_PRN_NORMAL_FONT_LBL, 9356, IDC_PRN_NORMAL_FACE, 9356,
    IDC_PRN_NORMAL_SIZE_LBL, 9356, IDC_PRN_NORMAL_SIZE, 9356, IDC_PRN_NORMAL_STYLE_LBL, 9356, IDC_PRN_NORMAL_STYLE, 9356,
    IDC_PRN_FORM_FEED, 9353, IDC_PRN_COMPRESSED_DEFAULT, 9357, IDC_PRN_SET_COMPRESSED, 9358,
    IDC_PRN_COMPRESSED_FONT_LBL, 9359, IDC_PRN_COMPRESSED_FACE, 9359, IDC_PRN_COMPRESSED_SIZE_LBL, 9359,
    IDC_PRN_COMPRESSED_SIZE, 9359, IDC_PRN_COMPRESSED_STYLE_LBL, 9359, IDC_PRN_COMPRESSED_STYLE, 9359,
    IDC_PRN_MODE, 9351, IDC_PRN_MODE_LABEL, 9351, 0, 0};

}  // namespace

IMPLEMENT_DYNCREATE(CPropPrinter, CPropBase)

BEGIN_MESSAGE_MAP(CPropPrinter, CPropBase)
    ON_BN_CLICKED(IDC_PRN_NORMAL_DEFAULT, OnNormalDefault)
    ON_BN_CLICKED(IDC_PRN_COMPRESSED_DEFAULT, OnCompressedDefault)
    ON_BN_CLICKED(IDC_PRN_SET_NORMAL, OnSetNormalFont)
    ON_BN_CLICKED(IDC_PRN_SET_COMPRESSED, OnSetCompressedFont)
END_MESSAGE_MAP()

CPropPrinter::CPropPrinter() : CPropBase(IDD) { SetHelpMap(IDS_HELP_FILE_NAME, kPageHelp); }

// The result points into this page's own members, so writing through it changes the page. A which
// other than 0 selects the compressed font.
CPropPrinter::FontFields CPropPrinter::Fields(int which)
{
    if (which == 0)
        return {&m_normalDefault, &m_normalFace, &m_normalStyle, &m_normalSize, &m_normalLogFont, kNormalControls};
    return {&m_compressedDefault, &m_compressedFace, &m_compressedStyle, &m_compressedSize, &m_compressedLogFont,
            kCompressedControls};
}

void CPropPrinter::ExchangeFont(const FontFields& f, CPrinterFontInfo* font, BOOL toRecord)
{
    if (toRecord) {
        font->useDefault = *f.useDefault;
        font->faceName = *f.face;
        font->style = *f.style;
        font->logFont = *f.logFont;
        // An empty size gives 0. A stored 80 is shown and returns as 80, while a stored 81 is
        // shown empty and returns as 0.
        font->pointSize = atoi(*f.size);
        return;
    }
    *f.useDefault = font->useDefault;
    *f.face = font->faceName;
    *f.style = font->style;
    *f.logFont = font->logFont;
    // A size the page cannot offer shows as none (and goes back as 0).
    if (font->pointSize <= 0 || font->pointSize > SIZE_MAX_POINTS)
        f.size->Empty();
    else
        f.size->Format("%d", font->pointSize);
}

void CPropPrinter::ExchangeNormalFont(CPrinterFontInfo* font, BOOL toRecord) { ExchangeFont(Fields(0), font, toRecord); }

void CPropPrinter::ExchangeCompressedFont(CPrinterFontInfo* font, BOOL toRecord)
{
    ExchangeFont(Fields(1), font, toRecord);
}

void CPropPrinter::ExchangeSettings(PRINTER_SETTINGS* s, BOOL toRecord)
{
    ExchangeNormalFont(&s->normalFont, toRecord);
    ExchangeCompressedFont(&s->compressedFont, toRecord);
    if (toRecord) {
        s->formFeedAtEnd = m_formFeed;
        // A page without a selected mode holds -1, and then the record keeps the mode it had.
        if (m_printerMode >= 0)
            s->printerMode = m_printerMode;
    } else {
        m_formFeed = s->formFeedAtEnd;
        m_printerMode = s->printerMode;
    }
}

void CPropPrinter::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    // The cast gives null for an engine without a printer or with one of another class; the page
    // then keeps its initial values and nothing is written.
    CWinTextPrinter* printer = records.engine ? dynamic_cast<CWinTextPrinter*>(records.engine->Printer()) : nullptr;
    if (!printer)
        return;
    // Starting from the printer's present settings carries the fields the page does not show, such
    // as reserved, through OK unchanged.
    PRINTER_SETTINGS s = printer->GetSettings();
    ExchangeSettings(&s, toRecords);
    if (toRecords)
        printer->SetSettings(s);
}

void CPropPrinter::EnableFontControls(const FontFields& f, BOOL useDefault)
{
    *f.useDefault = useDefault;
    // The flag above is set even before the window exists; OnInitDialog applies it to the controls
    // later.
    if (!m_hWnd)
        return;
    for (int i = 0; i < 6; ++i)
        if (CWnd* control = GetDlgItem(f.controls[i]))
            control->EnableWindow(!useDefault);
}

void CPropPrinter::EnableNormalFontControls(BOOL useDefault) { EnableFontControls(Fields(0), useDefault); }
void CPropPrinter::EnableCompressedFontControls(BOOL useDefault) { EnableFontControls(Fields(1), useDefault); }

void CPropPrinter::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PRN_NORMAL_SIZE, m_normalSize);
    DDX_Text(pDX, IDC_PRN_NORMAL_STYLE, m_normalStyle);
    DDX_Text(pDX, IDC_PRN_NORMAL_FACE, m_normalFace);
    DDX_Text(pDX, IDC_PRN_COMPRESSED_SIZE, m_compressedSize);
    DDX_Text(pDX, IDC_PRN_COMPRESSED_STYLE, m_compressedStyle);
    DDX_Text(pDX, IDC_PRN_COMPRESSED_FACE, m_compressedFace);
    DDX_Check(pDX, IDC_PRN_FORM_FEED, m_formFeed);
    DDX_Check(pDX, IDC_PRN_COMPRESSED_DEFAULT, m_compressedDefault);
    DDX_Check(pDX, IDC_PRN_NORMAL_DEFAULT, m_normalDefault);
    DDX_CBIndex(pDX, IDC_PRN_MODE, m_printerMode);
}

BOOL CPropPrinter::OnInitDialog()
{
    // The list is filled before the base call, because MFC's dialog initialization sends the
    // members to the controls, and a mode index can be selected just when its entry exists.
    FillComboFromTable(IDC_PRN_MODE, kModeNames, 3);
    EnableNormalFontControls(m_normalDefault);
    EnableCompressedFontControls(m_compressedDefault);
    return CPropBase::OnInitDialog();
}

void CPropPrinter::OnNormalDefault()
{
    // This reads every control of the page, not the check alone, so typed values reach the members
    // too.
    UpdateData(TRUE);
    EnableNormalFontControls(m_normalDefault);
}

void CPropPrinter::OnCompressedDefault()
{
    UpdateData(TRUE);
    EnableCompressedFontControls(m_compressedDefault);
}

void CPropPrinter::ChooseFont(int which)
{
    const FontFields f = Fields(which);
    // Pending edits are taken in first, because the UpdateData(FALSE) below rewrites all the
    // controls from the members and would otherwise undo them, for example a form feed check just
    // set.
    UpdateData(TRUE);
    CPrinterFontInfo choice;
    ExchangeFont(f, &choice, TRUE);
    // Without an application printer this is null and the dialog offers the screen's fonts.
    HDC printer = CreateAppPrinterDC();
    if (ChoosePrinterFont(this, printer, &choice, GetLangID())) {
        EnableFontControls(f, FALSE);
        // The choice arrives with its default flag cleared, which agrees with the enabling above.
        // A chosen size over 80 points leaves the size field empty.
        ExchangeFont(f, &choice, FALSE);
        UpdateData(FALSE);
    }
    if (printer)
        ::DeleteDC(printer);
}
