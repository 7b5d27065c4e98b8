/*
 * Keeps the Wyse tab stops as one flag per column, counted from 1, and moves them to and from the
 * text screen, which counts from 0. The ruler page changes the flags through the virtual methods;
 * the screen changes when ExchangeRecords writes back.
 */
#include "proptabs.h"

#include <algorithm>

#include "text_engine.h"
#include "text_screen.h"

// ---- Wyse page -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropTabs, CTabRulerPage)

CPropTabs::CPropTabs() : CTabRulerPage(IDD, 1) { SetTabsEvery(8); }

void CPropTabs::SetTabsEvery(int n)
{
    std::fill(std::begin(m_tabs), std::end(m_tabs), 0);
    // For n = 30 this sets 31, 61, 91 and 121; for n = 133 the first candidate, 134, is already
    // out of range.
    if (n > 0)
        for (int c = n + 1; c < kTabBlockSize; c += n)
            m_tabs[c] = 1;
}

BOOL CPropTabs::ToggleStop(int column)
{
    // Column 1 is where every line starts.
    if (column < 2 || column > kTabColumns)
        return FALSE;
    m_tabs[column] = !m_tabs[column];
    return TRUE;
}

void CPropTabs::ExchangeSettings(int* block, BOOL toRecord)
{
    if (!block)
        return;
    if (toRecord)
        std::copy(std::begin(m_tabs), std::end(m_tabs), block);
    else
        std::copy(block, block + kTabBlockSize, std::begin(m_tabs));
    m_tabs[0] = 0;
}

void CPropTabs::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    CTextScreen* screen = records.engine ? records.engine->Screen() : nullptr;
    if (!screen)
        return;
    // The screen counts its columns from 0.
    int block[kTabBlockSize] = {};
    // This matters when loading; on the way back ExchangeSettings overwrites the whole block.
    for (int c = 1; c < kTabBlockSize; ++c)
        block[c] = screen->TabStop(c - 1) ? 1 : 0;
    ExchangeSettings(block, toRecords);
    if (toRecords)
        for (int c = 1; c < kTabBlockSize; ++c)
            screen->SetTabStop(c - 1, block[c] != 0);
}
