// The Fonts page of the emulation property sheet: the character cell of the
// session's screen font, fixed or fitted to the window within minimums, the
// frame snapped to the text, and a preview of the terminal font at that size.
#pragma once

#include <propbase.h>


class CPropFonts : public CPropBase {
    DECLARE_DYNCREATE(CPropFonts)
public:
    enum { IDD = 2862 };
    // The settings block: [0] auto-size fonts to the window, [1] snap the
    // window to the font size, [2] width, [3] height, [4] minimum width,
    // [5] minimum height, [6] sizes adjustable (read only).
    enum { AUTO_SIZE, SNAP, WIDTH, HEIGHT, MIN_WIDTH, MIN_HEIGHT, ADJUSTABLE, SETTINGS };
    CPropFonts();
    void ExchangeSettings(int* settings, BOOL toRecord);
    // The Wyse session's screen or the VT420 session's font record (one of
    // them is linked into each personality).
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;
    void ValidateSizes(BOOL repaint);
    void InvalidatePreview();
    void DrawPreview(CDC* dc);
    const LOGFONTA& PreviewFont() const { return m_preview; }
    // The preview's box in page client coordinates.
    CRect PreviewBox() const;

    int m_width = 8, m_height = 14, m_minHeight = 4, m_minWidth = 6, m_autoSize = 0, m_snap = 0;
    int m_computedHeight = 0, m_computedWidth = 0;
    BOOL m_ready = FALSE;
    BOOL m_adjustable = TRUE;
    // What the automatic size fills, from the exchange: the window (null: the
    // session view the sheet belongs to), the screen's rows and columns, and
    // the session's cell-size rule; no rule before the record was read.
    using CalcCell = void (*)(int width, int height, int rows, int columns, int minWidth, int minHeight, int* cellWidth,
                              int* cellHeight);
    CalcCell m_calc = nullptr;
    CWnd* m_window = nullptr;
    int m_rows = 24, m_columns = 80;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    afx_msg void OnAutoSize();
    afx_msg void OnChangeWidth();
    afx_msg void OnChangeHeight();
    afx_msg void OnChangeMinWidth() { OnChangeMinimum(m_minWidth, 15); }
    afx_msg void OnChangeMinHeight() { OnChangeMinimum(m_minHeight, 37); }
    afx_msg void OnKillfocusWidth() { OnKillfocusSize(m_width, 3, 15); }
    afx_msg void OnKillfocusHeight() { OnKillfocusSize(m_height, 4, 37); }
    afx_msg void OnKillfocusMinWidth() { OnKillfocusMinimum(m_minWidth, 3, 15); }
    afx_msg void OnKillfocusMinHeight() { OnKillfocusMinimum(m_minHeight, 4, 37); }
    DECLARE_MESSAGE_MAP()
    void OnChangeMinimum(int& value, int limit);
    void OnKillfocusSize(int& value, int low, int high);
    void OnKillfocusMinimum(int& value, int low, int high);
    void SetPreviewSize(int width, int height);
    // The client size of the window the cells fill, or FALSE.
    BOOL ViewClientSize(CSize* size);
    // The fields into the controls (UpdateData(FALSE) that leaves alone an
    // edit already showing its value).
    void ShowFields();
    // UpdateData(TRUE) that keeps the last good values of edits that hold no number.
    void ReadFields();

    CSpinButtonCtrl m_minWidthSpin, m_minHeightSpin, m_widthSpin, m_heightSpin;
    LOGFONTA m_preview{};
};
