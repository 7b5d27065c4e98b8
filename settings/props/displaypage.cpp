/*
 * Keeps a display page's controls in step with its history and cursor switches and holds the
 * history size within its limits. The handlers first pull the controls into the fields with
 * UpdateData(TRUE) and then act on the fields. InitHistoryControls runs two of these handlers to
 * set the starting states, so the controls must already hold the page's values by then.
 */
#include "displaypage.h"

#include "propsres.h"

IMPLEMENT_DYNAMIC(CDisplayPageBase, CPropBase)

BEGIN_MESSAGE_MAP(CDisplayPageBase, CPropBase)
    ON_BN_CLICKED(IDC_DSP_HISTORY, OnEnableHistory)
    ON_BN_CLICKED(IDC_DSP_CURSOR_VISIBLE, OnVisible)
    ON_EN_KILLFOCUS(IDC_DSP_HISTORY_SIZE, OnKillfocusHistorySize)
END_MESSAGE_MAP()

CDisplayPageBase::CDisplayPageBase(UINT templateId, int historyLabelId, int historyUnitsId)
    : CPropBase(templateId), m_historyLabel(historyLabelId), m_historyUnits(historyUnitsId)
{
}

void CDisplayPageBase::DoDataExchange(CDataExchange* pDX)
{
    CPropBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DSP_HISTORY_SPIN, m_historySpin);
    DDX_Radio(pDX, IDC_DSP_CURSOR_BLOCK, m_cursorStyle);
    DDX_Check(pDX, IDC_DSP_CURSOR_VISIBLE, m_cursorVisible);
    DDX_Check(pDX, IDC_DSP_HISTORY, m_history);
    DDX_Check(pDX, IDC_DSP_COPY_CLEAR, m_copyClear);
    DDX_Text(pDX, IDC_DSP_HISTORY_SIZE, m_historySize);
}

void CDisplayPageBase::InitHistoryControls()
{
    // Needs the spin control already attached by DDX_Control. The range is that of
    // ClampHistorySize, and four characters are enough for 1024.
    m_historySpin.SetBuddy(GetDlgItem(IDC_DSP_HISTORY_SIZE));
    m_historySpin.SetRange(4, 1024);
    SendDlgItemMessage(IDC_DSP_HISTORY_SIZE, EM_LIMITTEXT, 4, 0);
    OnEnableHistory();
    OnVisible();
}

void CDisplayPageBase::OnEnableHistory()
{
    UpdateData(TRUE);
    // Not static, since the label and units ids differ from page to page.
    const int ids[] = {IDC_DSP_COPY_CLEAR, IDC_DSP_HISTORY_SIZE, IDC_DSP_HISTORY_SPIN, m_historyLabel, m_historyUnits};
    EnableControls(ids, 5, m_history != 0);
    SetModified(FALSE);
}

void CDisplayPageBase::OnVisible()
{
    UpdateData(TRUE);
    static const int ids[] = {IDC_DSP_CURSOR_BLOCK, IDC_DSP_CURSOR_UNDERLINE};
    EnableControls(ids, 2, m_cursorVisible != 0);
    SetModified(FALSE);
}

void CDisplayPageBase::OnKillfocusHistorySize()
{
    UpdateData(TRUE);
    // A typed 2000 becomes 1024 and a 2 becomes 4, and the next line shows the result.
    m_historySize = ClampHistorySize(m_historySize);
    UpdateData(FALSE);
    SetModified(FALSE);
}
