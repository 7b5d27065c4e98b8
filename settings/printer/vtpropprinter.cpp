/*
 * Edits a session's printer settings through two stages of copying: ExchangeSettings moves them
 * between record and fields, DoDataExchange between fields and controls. Both fonts stay in
 * m_fonts, but one set of face, size, style and default fields serves whichever entry m_entry
 * selects. StoreEntry therefore has to run before m_entry changes or the fonts are used, and
 * ShowEntry after the entry or its font has changed.
 */
#include "vtpropprinter.h"

#include <cstdlib>

#include "printfont.h"
#include "vtprinterres.h"

IMPLEMENT_DYNCREATE(CPropPrinter, CPropBase)

BEGIN_MESSAGE_MAP(CPropPrinter, CPropBase)
    ON_BN_CLICKED(IDC_VTPRN_USE_DEFAULT, OnUseDefault)
    ON_CBN_SELCHANGE(IDC_VTPRN_ENTRY, OnEntryChanged)
    ON_BN_CLICKED(IDC_VTPRN_SET_FONT, OnSetFont)
END_MESSAGE_MAP()

CPropPrinter::CPropPrinter() : CPropBase(IDD) {}

void CPropPrinter::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    if (records.vtData)
        ExchangeSettings(&records.vtData->m_printer, toRecords);
}

void CPropPrinter::ExchangeSettings(CPrinterData* p, BOOL toRecord)
{
    if (toRecord) {
        // Edits to the shown font are still in the text fields, so they go into m_fonts before the
        // fonts are copied out.
        StoreEntry();
        p->mode = m_mode + 1;
        // The combo runs opposite to the record: index 0 is stored as 1 and index 1 as 0.
        p->extent = m_extent == 0 ? 1 : 0;
        p->controllerHandling = m_controller + 1;
        p->formFeedBetweenPages = m_formFeedBetween;
        p->formFeedAtEnd = m_formFeedAtEnd;
        p->emulateLA210 = m_la210;
        p->font80 = m_fonts[0];
        p->font132 = m_fonts[1];
        return;
    }
    // Record values count from 1 and combo indexes from 0, so mode 3 becomes index 2; zero or less
    // shows index 0.
    m_mode = p->mode >= 1 ? p->mode - 1 : 0;
    m_extent = p->extent == 1 ? 0 : 1;
    m_controller = p->controllerHandling >= 1 ? p->controllerHandling - 1 : 0;
    m_formFeedBetween = p->formFeedBetweenPages;
    m_formFeedAtEnd = p->formFeedAtEnd;
    m_la210 = p->emulateLA210;
    m_fonts[0] = p->font80;
    m_fonts[1] = p->font132;
    m_driver = p->driverName;
    m_device = p->deviceName;
    m_output = p->outputPort;
    m_devMode = p->hDevMode;
    // Must be set before ShowEntry, which picks the font by it: 131 columns give entry 0, 132 give
    // entry 1.
    m_entry = p->columns > 131 ? 1 : 0;
    ShowEntry();
}

void CPropPrinter::StoreEntry()
{
    CPrinterFontInfo& f = m_fonts[m_entry];
    f.useDefault = m_useDefault;
    f.faceName = m_face;
    f.style = m_style;
    // atoi returns 0 for an empty field, so a size of 0, shown as empty, is stored as 0 again.
    f.pointSize = atoi(m_size);
}

void CPropPrinter::ShowEntry()
{
    const CPrinterFontInfo& f = m_fonts[m_entry];
    m_useDefault = f.useDefault;
    m_face = f.faceName;
    m_style = f.style;
    if (f.pointSize < 1 || f.pointSize > SIZE_MAX_POINTS)
        m_size.Empty();
    else
        m_size.Format("%d", f.pointSize);
}

void CPropPrinter::EnableFontControls()
{
    for (UINT id : {IDC_VTPRN_FACE, IDC_VTPRN_SIZE, IDC_VTPRN_STYLE})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(!m_useDefault);
}

void CPropPrinter::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_VTPRN_MODE, m_mode);
    DDX_CBIndex(pDX, IDC_VTPRN_EXTENT, m_extent);
    DDX_CBIndex(pDX, IDC_VTPRN_CONTROLLER, m_controller);
    DDX_Check(pDX, IDC_VTPRN_FORM_FEED_BETWEEN, m_formFeedBetween);
    DDX_Check(pDX, IDC_VTPRN_FORM_FEED_END, m_formFeedAtEnd);
    DDX_Check(pDX, IDC_VTPRN_LA210, m_la210);
    DDX_CBIndex(pDX, IDC_VTPRN_ENTRY, m_entry);
    DDX_Check(pDX, IDC_VTPRN_USE_DEFAULT, m_useDefault);
    DDX_Text(pDX, IDC_VTPRN_FACE, m_face);
    DDX_Text(pDX, IDC_VTPRN_SIZE, m_size);
    DDX_Text(pDX, IDC_VTPRN_STYLE, m_style);
}

BOOL CPropPrinter::OnInitDialog()
{
    // The combos are filled before the base call because the dialog's first data transfer selects
    // rows by index, which fails in an empty list.
    FillComboRange(IDC_VTPRN_MODE, IDS_VTPRN_MODE_FIRST, 3);
    FillComboRange(IDC_VTPRN_EXTENT, IDS_VTPRN_EXTENT_FIRST, 2);
    FillComboRange(IDC_VTPRN_CONTROLLER, IDS_VTPRN_CONTROLLER_FIRST, 2);
    FillComboRange(IDC_VTPRN_ENTRY, IDS_VTPRN_ENTRY_FIRST, 2);
    BOOL focus = CPropBase::OnInitDialog();
    EnableFontControls();
    return focus;
}

void CPropPrinter::OnUseDefault()
{
    UpdateData(TRUE);
    EnableFontControls();
}

void CPropPrinter::OnEntryChanged()
{
    // The controls still show the entry chosen before.
    const int chosen = m_entry;
    // This reads the new m_entry together with the old entry's texts. Going from 80 to 132
    // columns, m_entry becomes 1 and is put back to 0 so that the texts are stored in m_fonts[0];
    // then entry 1 is shown.
    UpdateData(TRUE);
    const int next = m_entry;
    m_entry = chosen;
    StoreEntry();
    m_entry = next;
    ShowEntry();
    UpdateData(FALSE);
    EnableFontControls();
}

void CPropPrinter::OnSetFont()
{
    UpdateData(TRUE);
    StoreEntry();
    HDC printer = CreatePrinterDC(m_device, m_output, m_devMode);
    // The chooser gets the entry in m_fonts itself, hence the StoreEntry before it and the
    // ShowEntry when it returns true.
    if (ChoosePrinterFont(this, printer, &m_fonts[m_entry], GetLangID())) {
        ShowEntry();
        UpdateData(FALSE);
        EnableFontControls();
    }
    if (printer)
        ::DeleteDC(printer);
}
