// The tab ruler of the Tabs pages: 132 columns with a mark under each tab
// stop, toggled by a click; "Set Tabs" every n columns and "Clear Tabs".
#pragma once

#include "propbase.h"

class CTabRulerPage;

// The Wyse block counts columns from 1 (entry 0 is never set).
enum { kTabColumns = 132, kTabBlockSize = kTabColumns + 1, kTabPixels = 7 };

// The ruler: subclasses the template's static control 2130.
class CTabRuler : public CWnd {
public:
    explicit CTabRuler(CTabRulerPage* owner) : m_owner(owner) {}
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

    CTabRulerPage* m_owner;
    BOOL m_markShown = FALSE;
    CFont m_numberFont;
    CBitmap m_tabBitmap;
    CBitmap m_emptyBitmap;
    int m_hoverColumn = -1;
    int m_middle = 0;
};

// A tabs page: the ruler over 132 columns, its scroll bar, "Set Tabs" every
// n columns and "Clear Tabs". firstColumn: the number of the leftmost column.
class CTabRulerPage : public CPropBase {
    DECLARE_DYNAMIC(CTabRulerPage)
public:
    CTabRulerPage(UINT templateId, int firstColumn);
    ~CTabRulerPage() override;
    virtual BOOL IsStop(int column) const = 0;
    // FALSE when the column cannot take a stop.
    virtual BOOL ToggleStop(int column) = 0;
    virtual void SetTabsEvery(int n) = 0;
    // The column shown at the ruler's left edge, and the last one.
    int FirstShownColumn() const { return m_scrollPos / kTabPixels - 1 + m_firstColumn; }
    int LastColumn() const { return m_firstColumn + kTabColumns - 1; }

    int m_every = 8;
    int m_scrollPos = kTabPixels;   // pixels, from 7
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
    int m_firstColumn;
};
