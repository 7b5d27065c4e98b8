// The Tabs page of a Wyse session's sheet over the text screen's tab stops.
#pragma once

#include "tabruler.h"

class CPropTabs : public CTabRulerPage {
    DECLARE_DYNCREATE(CPropTabs)
public:
    enum { IDD = 2861 };
    CPropTabs();
    // block: kTabBlockSize entries.
    void ExchangeSettings(int* block, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;
    // Clears every stop; for n > 0 sets columns n + 1, 2n + 1 ... below 133.
    void SetTabsEvery(int n) override;
    BOOL IsStop(int column) const override { return column > 0 && column <= kTabColumns && m_tabs[column]; }
    BOOL ToggleStop(int column) override;

    int m_tabs[kTabBlockSize] = {};
};
