// The session document's Macros command and the Existing Macros dialog it
// shows for the host's macro editor.
#include "macrodlg.h"

#include <basedoc.h>

void COrvaBaseDoc::OnToolsScripts()
{
    GetCreateScript();
    if (!m_sessionScript)
        return;   // without the host's script engine there are no macros
    CMacrosDlg dialog(GetView(), m_userMacroFile, m_workgroupMacroFile, this);
    dialog.DoModal();
}

void COrvaBaseDoc::ShowMacroExistDlg(CString& name, CString& text)
{
    GetCreateScript();
    CExistingMacrosDlg dialog(this, GetView(), m_userMacroFile, m_workgroupMacroFile, nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    name = dialog.m_resultName;
    if (name.IsEmpty())
        text = dialog.m_resultText;
}
