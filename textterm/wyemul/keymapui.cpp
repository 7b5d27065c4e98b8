#include "keymapui.h"

#include <allemview.h>
#include <host/cvutil32.h>
#include <host/hostapp.h>
#include <host/script.h>

#include "textdoc.h"
#include "wyseres.h"

void CTextKeymapUi::SimulateLockKey(int vk, bool force)
{
    UINT message = vk == VK_NUMLOCK ? OrvaMsgSimulateNumLock()
                 : vk == VK_CAPITAL ? OrvaMsgSimulateCapsLock()
                 : vk == VK_SCROLL  ? OrvaMsgSimulateScrollLock()
                                    : 0;
    CView* view = m_doc->GetView();
    if (message && view && view->GetSafeHwnd())
        view->PostMessage(message, force ? 1 : 0, 0);
}

bool CTextKeymapUi::IsLockKeyOn(int vk) { return (::GetKeyState(vk) & 1) != 0; }

void CTextKeymapUi::SendStringEvent(const std::string& text)
{
    if (IEventManager* events = m_doc->GetEventManager())
        FireNamedEvent(events, "SendStringEvent", EVENTWORD(text.c_str()));
}

void CTextKeymapUi::RunMacro(const std::string& name)
{
    IVBAScript* script = m_doc->GetSessionScript();
    if (script && script->IsRunning(0)) {
        CLocalizedString text(IDS_MACRO_ALREADY_ACTIVE, m_moduleKey, m_doc->GetSessionLangID());
        if (text.IsEmpty())
            text = "Another macro is already active.";
        if (CHostApp* app = OrvaGetHostApp())
            app->MessageBoxWnd(m_doc->GetView(), text, nullptr, MB_OK);
        else
            AfxMessageBox(text, MB_OK);
        return;
    }
    m_doc->RunVBAMacro(name.c_str(), "");
}
