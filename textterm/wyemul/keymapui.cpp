/*
 * Serves a keymap's needs on the desktop side: lock keys, key names, events, and macros in the
 * map's own script. CompileMap creates a script engine and gives it a reference-counted storage
 * object, through which the engine reads and stores the map's source. RunMacro prefers that engine
 * and falls back to the session's script when there is none. The storage keeps a plain pointer to
 * the keymap set, so ReleaseEngine must run before the set is destroyed.
 */
#include "keymapui.h"

#include <allemview.h>
#include <host/cvutil32.h>
#include <host/hostapp.h>
#include <host/script.h>

#include "textdoc.h"
#include "wyseres.h"

// The keymap script engine's view of the map's source text: read, and stored
// back into the map and its file. Detached when the map goes; then it reads
// nothing and stores nothing.
class CKeymapScriptStorage final : public IScriptStorage {
public:
    explicit CKeymapScriptStorage(CKeymapSet* keymaps) : m_keymaps(keymaps) {}
    void Detach() { m_keymaps = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IScriptStorage) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IScriptStorage*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object may be gone when the value is returned.
        const LONG left = InterlockedDecrement(&m_refs);
        if (!left)
            delete this;
        return ULONG(left);
    }
    int STDMETHODCALLTYPE ReadText(int, int, CString& out) override
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        out.Empty();
        if (m_keymaps)
            out = m_keymaps->SourceText().c_str();
        return 1;
    }
    // The text stays in memory also when the file cannot be written.
    int STDMETHODCALLTYPE WriteText(int, int, LPCSTR text) override
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        if (m_keymaps && text)
            m_keymaps->StoreSourceText(text, nullptr);
        return 1;
    }
    int STDMETHODCALLTYPE CanWrite() override { return 1; }
    int STDMETHODCALLTYPE IsModified() override { return 0; }

private:
    ~CKeymapScriptStorage() = default;
    CKeymapSet* m_keymaps;
    // Starts with the creator's reference, which CompileMap passes on to m_storage.
    LONG m_refs = 1;
};

void CTextKeymapUi::SimulateLockKey(int vk, bool force)
{
    UINT message = vk == VK_NUMLOCK ? OrvaMsgSimulateNumLock()
                 : vk == VK_CAPITAL ? OrvaMsgSimulateCapsLock()
                 : vk == VK_SCROLL  ? OrvaMsgSimulateScrollLock()
                                    : 0;
    CView* view = m_doc->GetView();
    // Posting returns at once, so the lock state need not have changed when this method ends.
    // Other keys leave message at 0 and post nothing.
    if (message && view && view->GetSafeHwnd())
        view->PostMessage(message, force ? 1 : 0, 0);
}

// Bit 0 is the toggle state; the high bit would tell whether the key is held down.
bool CTextKeymapUi::IsLockKeyOn(int vk) { return (::GetKeyState(vk) & 1) != 0; }

std::string CTextKeymapUi::KeyName(unsigned id)
{
    CLocalizedString text(id, m_moduleKey, m_doc->GetSessionLangID());
    return static_cast<LPCSTR>(text);
}

void CTextKeymapUi::SendStringEvent(const std::string& text)
{
    if (IEventManager* events = m_doc->GetEventManager())
        FireNamedEvent(events, "SendStringEvent", EVENTWORD(text.c_str()));
}

void CTextKeymapUi::RunMacro(const std::string& name)
{
    IVBAScript* script = m_engine ? m_engine : m_doc->GetSessionScript();
    // While a script runs, a new macro is refused with a message, not queued for later.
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
    if (m_engine) {
        int result = 0;
        m_engine->RunMacro(name.c_str(), 0, &result, 0, 0);
        return;
    }
    m_doc->RunVBAMacro(name.c_str(), "");
}

void CTextKeymapUi::ReleaseEngine()
{
    if (m_storage) {
        // Detach comes first: an engine that still holds a reference to the storage could
        // otherwise reach the map through a stale pointer.
        m_storage->Detach();
        m_storage->Release();
        m_storage = nullptr;
    }
    if (m_engine) {
        // The member is cleared before Release, so a call that comes back in meanwhile finds no
        // engine.
        IVBAScript* engine = m_engine;
        m_engine = nullptr;
        engine->Release();
    }
}

bool CTextKeymapUi::CompileMap(CKeymapSet* keymaps, int script, int argument)
{
    if (!keymaps)
        return false;
    ReleaseEngine();
    IVBAScript* engine = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_KeymapScript, nullptr, CLSCTX_INPROC_SERVER, IID_IVBAScript,
                                  reinterpret_cast<void**>(&engine))) || !engine) {
        // Either failure frees the map and leaves both members null, as ReleaseEngine has already
        // cleared them.
        keymaps->FreeMap();
        return false;
    }
    auto* storage = new CKeymapScriptStorage(keymaps);
    if (!engine->Init(script, storage, argument)) {
        storage->Detach();
        storage->Release();
        engine->Release();
        keymaps->FreeMap();
        return false;
    }
    m_engine = engine;
    m_storage = storage;
    return true;
}
