// The owner side of the script link: an automation object keeps the export
// object that stands for it before scripts (made on first request, told of
// its owner, forgotten when the script lets it go) and holds one external
// reference on itself while one is attached.
#pragma once

#include <afxwin.h>
#include <afxdisp.h>
#include <host/cvutil32.h>

class CScriptLinkHolder {
public:
    explicit CScriptLinkHolder(CCmdTarget* owner) : m_owner(owner) {}
    virtual ~CScriptLinkHolder() = default;
    CScriptLinkHolder(const CScriptLinkHolder&) = delete;
    CScriptLinkHolder& operator=(const CScriptLinkHolder&) = delete;

    // The attached export object with one reference for the caller, made
    // and attached when there is none.
    HRESULT GetLink(IDispatch** out);
    // Attaches object (told the owner's dispatch) or, with null, detaches
    // the held one (told it has no owner).
    HRESULT SetLink(IUnknown* object);
    BOOL IsAttached() const { return m_export != nullptr; }

protected:
    // The owner's reference while an export object is attached.
    virtual void OnFirstAttach() { m_owner->ExternalAddRef(); }
    virtual void OnLastDetach() { m_owner->ExternalRelease(); }

private:
    CCmdTarget* m_owner;
    IExportDispatch* m_export = nullptr;   // no reference of its own
};

// The nested IScriptOwnerLink of a class, forwarding to its holder member.
#define DECLARE_SCRIPT_LINK_PART() \
    BEGIN_INTERFACE_PART(ScriptOwnerLink, IScriptOwnerLink) \
        STDMETHOD(GetLink)(IDispatch** out) override; \
        STDMETHOD(SetLink)(IUnknown* object) override; \
    END_INTERFACE_PART(ScriptOwnerLink)

#define IMPLEMENT_SCRIPT_LINK_PART(theClass, holder) \
    IMPLEMENT_PART_IUNKNOWN(theClass, ScriptOwnerLink) \
    STDMETHODIMP theClass::XScriptOwnerLink::GetLink(IDispatch** out) { \
        METHOD_PROLOGUE(theClass, ScriptOwnerLink) return pThis->holder.GetLink(out); } \
    STDMETHODIMP theClass::XScriptOwnerLink::SetLink(IUnknown* object) { \
        METHOD_PROLOGUE(theClass, ScriptOwnerLink) return pThis->holder.SetLink(object); }
