// The creatable transfer-method object of a method module: ITransferMethod,
// IScriptOwnerLink and the automation dispatch, forwarded to the module's
// framework object.
#pragma once

#include "xferimp.h"

#include <afxdisp.h>
#include <afxole.h>

// Each module defines these.
CXferImp* CreateXferImp();
// CXferImp keeps its module info by reference, so an object given to it, such as this one, must
// outlive the framework object.
extern const XferModuleInfo g_xferModuleInfo;

// Lifetime follows the CCmdTarget reference count, which both nested interfaces share. The
// implementation is created in the constructor and deleted in the destructor.
class CXferOb : public CCmdTarget {
    DECLARE_DYNCREATE(CXferOb)
public:
    CXferOb();
    ~CXferOb() override;

    // The reference that a set link holds on this object. SetLink calls the two as a pair, so an
    // override of one needs the matching override of the other.
    virtual void ExportDispatch_InitialAddRef() { ExternalAddRef(); }
    virtual void ExportDispatch_FinalRelease() { ExternalRelease(); }

    // Borrowed from the host in Initialize; null before that.
    IEventManager* events = nullptr;
    // Owned. The methods use it without a check, so CreateXferImp must not return null.
    CXferImp* implementation = nullptr;

    // Automation.
    BOOL Command(LPCSTR text);
    BSTR GetProtocolName();
    void Setup(LPCSTR text);
    BOOL SendFile(LPCSTR names) { return implementation->AutoSend(names, nullptr); }
    BOOL SendFileAs(LPCSTR names, LPCSTR as) { return implementation->AutoSend(names, as); }
    BOOL ReceiveFile(LPCSTR name) { return implementation->AutoReceive(name, nullptr); }
    BOOL ReceiveFileAs(LPCSTR name, LPCSTR as) { return implementation->AutoReceive(name, as); }
    // Allocates a new string on each call because the automation caller frees what it gets.
    BSTR GetEmptyText() { return SysAllocString(L""); }
    void SetIgnoredText(LPCSTR) {}
    BOOL GetFalse() { return FALSE; }
    void SetIgnoredBool(BOOL) {}
    // The dispatch map needs a separate member function per property, so the slot is a template
    // argument. The null pointer tells GetProperty that only the number is wanted.
    template <XferProperty P> BOOL GetBoolProp() { return BOOL(implementation->GetProperty(P, nullptr)); }
    template <XferProperty P> void SetBoolProp(BOOL v) { implementation->SetProperty(P, v, nullptr); }
    template <XferProperty P> short GetShortProp() { return short(implementation->GetProperty(P, nullptr)); }
    template <XferProperty P> void SetShortProp(short v) { implementation->SetProperty(P, v, nullptr); }
    // The text comes back through the pointer and the number is ignored. A protocol that does not
    // override GetProperty gives an empty text.
    template <XferProperty P> BSTR GetTextProp()
    {
        CString text;
        implementation->GetProperty(P, &text);
        return text.AllocSysString();
    }
    template <XferProperty P> void SetTextProp(LPCSTR v) { implementation->SetProperty(P, 0, v); }

    BEGIN_INTERFACE_PART(ScriptOwnerLink, IScriptOwnerLink)
        STDMETHOD(GetLink)(IDispatch** out) override;
        STDMETHOD(SetLink)(IUnknown* object) override;
        // A counted reference, changed only by SetLink. Non-null also means that the outer object
        // holds a reference on itself.
        IUnknown* link = nullptr;
    END_INTERFACE_PART(ScriptOwnerLink)

    BEGIN_INTERFACE_PART(TransferMethod, ITransferMethod)
        long STDMETHODCALLTYPE Initialize(IEventManager*, IBlockQueue*, IBlockQueue*, HWND, LANGID) override;
        long STDMETHODCALLTYPE GetInitOnCreate(long* out) override;
        long STDMETHODCALLTYPE Reserved1(long* out) override;
        long STDMETHODCALLTYPE Send(BOOL convert) override;
        long STDMETHODCALLTYPE Receive(BOOL convert) override;
        long STDMETHODCALLTYPE GetState(long* out) override;
        long STDMETHODCALLTYPE Abort() override;
        long STDMETHODCALLTYPE LoadConfig(IConfigReadWrite* store) override;
        long STDMETHODCALLTYPE Properties(CWnd* parent) override;
        long STDMETHODCALLTYPE UpdateMenu(long reserved) override;
        long STDMETHODCALLTYPE CommandMode(CWnd* parent) override;
        long STDMETHODCALLTYPE Reserved2(long, long, long) override;
        BOOL STDMETHODCALLTYPE IsCommandSupported(UINT command) override;
    END_INTERFACE_PART(TransferMethod)

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

// The module's exports forward here: the module's own factories only, E_FAIL
// for any other class.
HRESULT XferDllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out);
HRESULT XferDllCanUnloadNow();
