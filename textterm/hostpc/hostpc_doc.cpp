/*
 * Connects the extension commands to a session document: requests go out to the document, its view
 * and the host program, and transfer results come back as events. The factory makes the session
 * link and gives it to the command object, which owns it and calls Attach during its construction.
 */
#include "hostpc_doc.h"

#include <allemdoc.h>
#include <allemview.h>
#include <events.h>
#include <mouseactions.h>
#include <host/hostapp.h>

#include <memory>

#include "hostpc.h"

namespace {
ORVA_EVENT_HANDLER(CXferSetLastErrorHandler, OnXferSetLastError, int, EVENTWORD);

class CDocHostPCSession : public IHostPCSession, public CXferSetLastErrorHandler {
public:
    explicit CDocHostPCSession(CAllEmDoc* doc) : m_doc(doc) {}

    void Attach(CHostExtCommandsImpl* commands) override
    {
        // The pointer is set before subscribing, so an event that arrives at once finds the
        // command object. Without an event manager there is no subscription, and results come from
        // the query alone.
        m_commands = commands;
        if (IEventManager* events = m_doc->GetEventManager())
            m_lastError.reset(new CEventSubscription(events, "XferSetLastError", this));
    }
    EVENTWORD OnXferSetLastError(int result) override
    {
        return m_commands ? EVENTWORD(m_commands->OnSetLastError(result)) : 0;
    }
    bool AreHostCommandsEnabled() override
    {
        CHostApp* app = OrvaGetHostApp();
        // Without a host program object the commands count as off.
        return app && app->AreHostCommandsEnabled();
    }
    int QueryLastTransferError() override
    {
        IEventManager* events = m_doc->GetEventManager();
        return events ? int(FireNamedEvent(events, "XferLastError", 0)) : 0;
    }
    // The host sets an event of the view's mouse-action map; it names no macro.
    void SetEventAction(int button, int modifiers, int action, BOOL eol, BOOL buttons, BOOL screen) override
    {
        // The downcast gives null for a view of another class, and the request is then dropped
        // silently.
        CAllEmView* view = DYNAMIC_DOWNCAST(CAllEmView, m_doc->GetView());
        if (CMouseActionMap* map = view ? view->GetMouseActions() : nullptr)
            map->SetEventAction(button, modifiers, action, eol, buttons, screen, nullptr, nullptr);
    }
    BOOL LoadButtons(LPCSTR name) override { return m_doc->Commands().LoadCorvalinButtons(name); }
    BOOL UnloadButtons() override { return m_doc->Commands().UnloadCorvalinButtons(); }
    // A macro of the session's macro files by name: host data never names a macro file.
    void RunMacro(const std::string& name, const std::string&) override { m_doc->RunVBAMacro(name.c_str(), ""); }
    void RunMacroBuffer(const std::string& text) override { m_doc->RunVBAMacroBuffer(text.c_str()); }

private:
    // Not owned; the document has to outlive this link.
    CAllEmDoc* m_doc;
    CHostExtCommandsImpl* m_commands = nullptr;
    // Declared last, so the subscription is destroyed before the pointers its handler uses.
    std::unique_ptr<CEventSubscription> m_lastError;
};
}  // namespace

CHostExtCommands* CreateDocHostExtCommands(CAllEmDoc* document, CTextEngine* engine)
{
    // Without a document the caller gets null and must do without commands.
    return document ? new CHostExtCommandsImpl(engine, new CDocHostPCSession(document)) : nullptr;
}
