// The Tabs page of the emulation property sheet: a ruler of 132 columns with
// a mark under each tab stop, toggled by a click; "Set Tabs" every n columns
// and "Clear Tabs".
#pragma once

#include "propbase.h"

class CPropTabs;

// Columns are counted from 1; entry 0 of a block is never set.
enum { kTabColumns = 132, kTabBlockSize = kTabColumns + 1, kTabPixels = 7 };

// The ruler: subclasses the template's static control 2130.
class CTabRuler : public CWnd {
public:
    explicit CTabRuler(CPropTabs* owner) : m_owner(owner) {}
    void ClearHighlight();
    void DrawHoverMark(CDC* dc, int column, BOOL draw);
    int HoverColumn() const { return m_hoverColumn; }
    BOOL MarkShown() const { return m_markShown; }

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);

protected:
    DECLARE_MESSAGE_MAP()
    void RepaintColumnMark(int k);

    CPropTabs* m_owner;
    BOOL m_markShown = FALSE;
    CFont m_numberFont;
    CBitmap m_tabBitmap;
    CBitmap m_emptyBitmap;
    int m_hoverColumn = -1;
    int m_middle = 0;
};

class CPropTabs : public CPropBase {
    DECLARE_DYNCREATE(CPropTabs)
public:
    enum { IDD = 2861 };
    CPropTabs();
    ~CPropTabs() override;
    // block: kTabBlockSize entries.
    void ExchangeSettings(int* block, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;
    // Clears every stop; for n > 0 sets columns n + 1, 2n + 1 ... below 133.
    void SetTabsEvery(int n);

    int m_every = 8;
    int m_tabs[kTabBlockSize] = {};
    int m_scrollPos = kTabPixels;   // pixels; the first column shown is m_scrollPos / 7
    CTabRuler* m_ruler = nullptr;
    CRect m_rulerRect;              // in page client coordinates
    int m_scrollMax = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSetTabs();
    afx_msg void OnClearTabs();
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CSpinButtonCtrl m_everySpin;
};
