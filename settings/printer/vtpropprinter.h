// The Printer page of a VT420 session's emulation property sheet over the
// session's CPrinterData: print mode, extent and controller handling, the
// form-feed and LA210 checks, and the 80- and 132-column printer fonts, one
// shown at a time.
#pragma once

#include <propbase.h>
#include <host/scan420.h>

class CPropPrinter : public CPropBase {
    DECLARE_DYNCREATE(CPropPrinter)
public:
    enum { IDD = 2103, SIZE_MAX_POINTS = 80 };
    CPropPrinter();

    void ExchangeSettings(CPrinterData* printer, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;

    int m_mode = 0;          // printer mode - 1
    int m_extent = 0;        // 0 entire page, 1 scroll region only
    int m_controller = 0;    // controller handling - 1
    BOOL m_formFeedBetween = 0;
    BOOL m_formFeedAtEnd = 0;
    BOOL m_la210 = 0;
    int m_entry = 0;         // the font entry shown: 0 80 columns, 1 132
    CPrinterFontInfo m_fonts[2];
    CString m_face, m_size, m_style;
    BOOL m_useDefault = 1;
    CString m_driver, m_device, m_output;
    HGLOBAL m_devMode = nullptr;  // the record's, not owned

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnUseDefault();
    afx_msg void OnEntryChanged();
    afx_msg void OnSetFont();
    DECLARE_MESSAGE_MAP()

private:
    // The shown entry's fields to and from its record.
    void StoreEntry();
    void ShowEntry();
    void EnableFontControls();
};
