/*
 * Ties a named event on a manager to an object's lifetime: construction takes a reference and
 * advises a handler or registers a source, destruction unadvises the handler, if there is one, and
 * drops the reference. Firing passes a block by pointer, with the parameter in word 1, and
 * handlers leave their answer in word 0. FireNamedEvent does all of this for a single firing.
 */
#include "events.h"

CEventRegistration::CEventRegistration(IEventManager* pManager) : m_pManager(pManager)
{
    if (m_pManager)
        m_pManager->AddRef();
}

CEventRegistration::~CEventRegistration()
{
    if (m_pManager)
        m_pManager->Release();
}

HRESULT CEventRegistration::Advise(DWORD_PTR context, CEventHandlerBase* handler)
{
    if (!m_pManager)
        return E_POINTER;
    HRESULT hr = m_pManager->Advise(&m_dwCookie, m_strName, context, handler);
    m_bValid = hr == S_OK;
    return hr;
}

HRESULT CEventRegistration::RegisterEvent(LPCSTR lpszName)
{
    m_strName = lpszName ? lpszName : "";
    if (!m_pManager)
        return E_POINTER;
    HRESULT hr = m_pManager->RegisterEvent(&m_dwCookie, m_strName);
    m_bValid = hr == S_OK;
    return hr;
}

HRESULT CEventRegistration::FireBlock(EVENTWORD* pBlock)
{
    if (!m_pManager || !pBlock)
        return E_POINTER;
    return m_pManager->FireEvent(m_dwCookie, 0, pBlock);
}

EVENTWORD CEventRegistration::Fire(EVENTWORD param, EVENTWORD defResult)
{
    // Word 0 starts at 0, so a successful firing that nobody answers yields 0; defResult appears
    // only when registration or firing fails.
    EVENTWORD block[2] = {0, param};
    if (!m_bValid || FireBlock(block) != S_OK)
        return defResult;
    return block[0];
}

CEventSubscription::CEventSubscription(IEventManager* pManager, LPCSTR lpszName, CEventHandlerBase* pHandler,
                                       DWORD_PTR context)
    : CEventRegistration(pManager)
{
    m_strName = lpszName ? lpszName : "";
    m_pHandler = pHandler;
    if (!m_pManager)
        return;
    if (m_pHandler)
        Advise(context, m_pHandler);
    else
        m_bValid = m_pManager->RegisterEvent(&m_dwCookie, m_strName) == S_OK;
}

CEventSubscription::~CEventSubscription()
{
    // Runs before the base destructor, so the reference on the manager is still held here.
    if (m_pHandler && m_bValid)
        m_pManager->Unadvise(m_dwCookie, m_pHandler);
}

EVENTWORD FireNamedEvent(IEventManager* pManager, LPCSTR lpszName, EVENTWORD param, EVENTWORD defResult)
{
    CEventSource source(pManager, lpszName);
    return source.Fire(param, defResult);
}

int CConfigUsingFileHandler::Invoke(void** args)
{
    EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : nullptr;
    if (!block)
        return 0;
    block[0] = DoConfig(reinterpret_cast<IConfigReadWrite*>(block[1]));
    // Says that the block was processed; a FALSE from DoConfig, as for a null store, travels only
    // in word 0.
    return 1;
}

BOOL CConfigUsingFileHandler::DoConfig(IConfigReadWrite* pStore)
{
    if (!pStore)
        return FALSE;
    return pStore->IsWriting() ? WriteConfigToFile(pStore) : ReadConfigFromFile(pStore);
}
