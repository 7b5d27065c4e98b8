/*
 * Attaches an export object to its owner and detaches it: GetLink hands out the attached one or
 * makes one through SetLink, which tells it its owner and takes a single external reference on the
 * owner however often the export object is replaced.
 */
#include "scriptlink.h"

HRESULT CScriptLinkHolder::GetLink(IDispatch** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (m_export) {
        *out = QueryDispatch(m_export);
        return *out ? S_OK : E_UNEXPECTED;
    }
    IExportDispatch* created = CreateExportDispatch();
    if (!created)
        return E_OUTOFMEMORY;
    if (FAILED(SetLink(created))) {
        created->Release();
        return E_UNEXPECTED;
    }
    *out = QueryDispatch(created);
    // The caller's reference is the only one: the last script release detaches.
    created->Release();
    return *out ? S_OK : E_UNEXPECTED;
}

HRESULT CScriptLinkHolder::SetLink(IUnknown* object)
{
    if (object) {
        IExportDispatch* exp = nullptr;
        if (FAILED(object->QueryInterface(IID_IExportDispatch, reinterpret_cast<void**>(&exp))) || !exp)
            return E_UNEXPECTED;
        HRESULT hr = exp->SetOwner(m_owner->GetIDispatch(FALSE));
        exp->Release();
        if (FAILED(hr))
            return E_UNEXPECTED;
        const bool first = m_export == nullptr;
        m_export = exp;   // the held one, if any, is not told
        if (first)
            OnFirstAttach();
        return S_OK;
    }
    if (IExportDispatch* old = m_export) {
        // Cleared first, so that a call back into SetLink during SetOwner finds nothing to detach.
        m_export = nullptr;
        old->SetOwner(nullptr);
        // May drop the owner's last reference, so no member is used after it.
        OnLastDetach();
    }
    return S_OK;
}
