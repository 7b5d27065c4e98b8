// What the Display pages of both personalities share: the cursor's shape and
// visibility, and the history switch with its size field and spin control.
#pragma once

#include "propbase.h"

class CDisplayPageBase : public CPropBase {
    DECLARE_DYNAMIC(CDisplayPageBase)
public:
    int m_cursorStyle = 0;     // 0 block, 1 underline
    int m_cursorVisible = 1;
    int m_history = 1;
    int m_copyClear = 1;
    int m_historySize = 64;    // K bytes, 4 to 1024

protected:
    // The history field's label and units text differ by template.
    CDisplayPageBase(UINT templateId, int historyLabelId, int historyUnitsId);
    void DoDataExchange(CDataExchange* pDX) override;
    // After CPropBase::OnInitDialog: the spin's buddy and range, the field's
    // limit and the enabled states.
    void InitHistoryControls();
    afx_msg void OnEnableHistory();
    afx_msg void OnVisible();
    afx_msg void OnKillfocusHistorySize();
    DECLARE_MESSAGE_MAP()

    CSpinButtonCtrl m_historySpin;
    int m_historyLabel;
    int m_historyUnits;
};
