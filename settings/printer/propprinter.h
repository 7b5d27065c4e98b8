// The Printer page of the emulation property sheet: the normal and
// compressed printer fonts (each the default font or a chosen face, style and
// size), the form feed at the end of a print job and the print mode.
#pragma once

#include <propbase.h>

#include "printset.h"

class CPropPrinter : public CPropBase {
    DECLARE_DYNCREATE(CPropPrinter)
public:
    enum { IDD = 2103, SIZE_MAX_POINTS = 80 };
    CPropPrinter();

    void ExchangeSettings(PRINTER_SETTINGS* settings, BOOL toRecord);
    void ExchangeNormalFont(CPrinterFontInfo* font, BOOL toRecord);
    void ExchangeCompressedFont(CPrinterFontInfo* font, BOOL toRecord);
    void EnableNormalFontControls(BOOL useDefault);
    void EnableCompressedFontControls(BOOL useDefault);
    // A Wyse session's printer settings (nothing for other records).
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;

    CString m_normalSize, m_normalStyle, m_normalFace;
    CString m_compressedSize, m_compressedStyle, m_compressedFace;
    BOOL m_formFeed = 1;
    BOOL m_compressedDefault = 1;
    BOOL m_normalDefault = 1;
    int m_printerMode = -1;
    LOGFONTA m_compressedLogFont{};
    LOGFONTA m_normalLogFont{};

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnNormalDefault();
    afx_msg void OnCompressedDefault();
    afx_msg void OnSetNormalFont() { ChooseFont(0); }
    afx_msg void OnSetCompressedFont() { ChooseFont(1); }
    // which: 0 the normal font, 1 the compressed one.
    void ChooseFont(int which);
    DECLARE_MESSAGE_MAP()

private:
    struct FontFields {
        BOOL* useDefault;
        CString *face, *style, *size;
        LOGFONTA* logFont;
        const UINT* controls;  // the six controls that follow the Default check
    };
    FontFields Fields(int which);
    void ExchangeFont(const FontFields& f, CPrinterFontInfo* font, BOOL toRecord);
    void EnableFontControls(const FontFields& f, BOOL useDefault);
};
