/*
 * Sets up what the sheet's pages have in common and offers them helpers that fill combo boxes from
 * string resources and switch groups of controls. A derived page fills its combos first, then
 * calls OnInitDialog here, and sets enabled states afterwards.
 */
#include "propbase.h"

#include <modstart.h>

IMPLEMENT_DYNAMIC(CPropBase, CLocalizedPropertyPage)

CPropBase::CPropBase(UINT templateId)
    : CLocalizedPropertyPage(templateId, g_moduleDescriptor.moduleKey, GetCurrentLangID(), 0)
{
}

BOOL CPropBase::OnInitDialog()
{
    // The description line keeps the template's face and size at normal weight.
    HWND description = ::GetDlgItem(m_hWnd, IDC_DESCRIPTION);
    HFONT font = description ? reinterpret_cast<HFONT>(::SendMessageA(description, WM_GETFONT, 0, 0)) : nullptr;
    // A null answer to WM_GETFONT means the control uses the system font, so there is no handle to
    // describe.
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (description && ::GetObjectA(font, sizeof m_fontDescription, &m_fontDescription)) {
        m_fontDescription.lfWeight = FW_NORMAL;
        // The CFont must be empty before a new font is created in it, which matters when the page
        // window is created again.
        m_captionFont.DeleteObject();
        if (m_captionFont.CreateFontIndirect(&m_fontDescription))
            ::SendMessageA(description, WM_SETFONT, reinterpret_cast<WPARAM>(m_captionFont.GetSafeHandle()), TRUE);
    }
    CLocalizedPropertyPage::OnInitDialog();
    SetModified(FALSE);
    return TRUE;
}

void CPropBase::FillComboRange(UINT controlId, UINT firstId, int count)
{
    for (int i = 0; i < count; ++i) {
        UINT id = firstId + UINT(i);
        FillComboFromTable(controlId, &id, 1);
    }
}

void CPropBase::FillComboFromTable(UINT controlId, const UINT* ids, int count)
{
    HWND combo = ::GetDlgItem(m_hWnd, int(controlId));
    if (!combo || !ids)
        return;
    // Position -1 appends without sorting, even in a sorted combo, so row numbers follow the order
    // of ids.
    for (int i = 0; i < count; ++i) {
        CLocalizedString text(ids[i], GetModuleKey(), GetLangID());
        ::SendMessageA(combo, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
    }
}

void CPropBase::EnableControls(const int* ids, int count, BOOL on)
{
    for (int i = 0; i < count; ++i)
        if (HWND control = ::GetDlgItem(m_hWnd, ids[i]))
            ::EnableWindow(control, on);
}
