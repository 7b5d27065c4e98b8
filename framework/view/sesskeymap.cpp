/*
 * Holds one session's keymap engine with the document, view and terminal family it serves, and
 * carries the map name from and to the session store. The event manager and the engine are
 * reference counted and released on destruction, while document and view are plain pointers.
 * Reading fills the holder's own name, but writing asks the document for the current one.
 */
#include "sesskeymap.h"

#include "../doc/allemdoc.h"
#include "../startup/modstart.h"
#include "viewres.h"

CSessionKeymap::CSessionKeymap(IEventManager* events)
    : m_events(events), m_displayName(IDS_DEFAULT_KEYMAP, g_moduleDescriptor.moduleKey, GetCurrentLangID()) {
    if (m_events) m_events->AddRef();
}

CSessionKeymap::~CSessionKeymap() {
    if (m_events) m_events->Release();
    m_events = nullptr;
    if (m_engine) m_engine->Release();
    m_engine = nullptr;
}

BOOL CSessionKeymap::CreateEngine(CAllEmDoc* document, CView* view, int terminalFamily) {
    m_document = document;
    m_view = view;
    m_family = terminalFamily;
    // An existing engine is kept on a repeated call, but Init below runs again with the new
    // document's event manager.
    if (!m_engine &&
        FAILED(CoCreateInstance(CLSID_KeymapEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IKeymapEngine,
                                reinterpret_cast<void**>(&m_engine))))
        m_engine = nullptr;
    if (!m_engine) return FALSE;
    return m_engine->Init(document ? document->GetEventManager() : nullptr) == 0;
}

void CSessionKeymap::ReadConfig(IConfigReadWrite* store) {
    if (!store) {
        m_mapName.Empty();
        return;
    }
    CString name;
    store->GetString("Keymap", "AuxiliaryMap", "", name, 0);
    m_mapName = name;
}

int CSessionKeymap::WriteConfig(IConfigReadWrite* store) {
    CString name;
    if (m_document) m_document->GetAuxiliaryMapName(name);
    if (store) store->WriteString("Keymap", "AuxiliaryMap", name);
    return 1;
}
