// The transfer-method COM object.
#include "xferob.h"

#include <modstart.h>

// An automation object that owns one CXferImp and opens it to three kinds of caller: scripts
// through the dispatch map, the host through ITransferMethod, and an export dispatch through
// IScriptOwnerLink. Calls on the two nested interfaces find the outer object with METHOD_PROLOGUE
// and share its reference count, and the work itself is forwarded to the implementation. Script
// settings become SetProperty calls on XferProperty slots, either from a single property or from
// the list that Setup takes apart. Initialize hands over the event manager and the queues, so it
// belongs before a transfer is asked for. The functions at the end connect the module to COM class
// creation and unloading.
IMPLEMENT_DYNCREATE(CXferOb, CCmdTarget)

CXferOb::CXferOb()
{
    EnableAutomation();
    // The lock keeps AfxOleCanExitApp false, and with it XferDllCanUnloadNow at S_FALSE, for as
    // long as this object lives. The destructor gives it back.
    AfxOleLockApp();
    implementation = CreateXferImp();
}

CXferOb::~CXferOb()
{
    AfxOleUnlockApp();
    delete implementation;
    implementation = nullptr;
    events = nullptr;
    // A set link holds a reference on this object, so a destruction through the last Release finds
    // the link already null and this call has nothing left to do.
    m_xScriptOwnerLink.SetLink(nullptr);
}

BOOL CXferOb::Command(LPCSTR text)
{
    CWinThread* thread = AfxGetThread();
    // OpenCommandMode answers 0 for success. The base class answers 1, so with a protocol that has
    // no command mode Command returns FALSE and ExecuteCommand is not reached.
    if (implementation->OpenCommandMode(thread ? thread->GetMainWnd() : nullptr))
        return FALSE;
    return implementation->ExecuteCommand(text);
}

BSTR CXferOb::GetProtocolName()
{
    return CString(g_xferModuleInfo.protocolName).AllocSysString();
}

// Takes a comma-separated list of key=value items. With "PacketSize = 1024,Streaming=yes" the
// first item becomes "packetsize = 1024" with eq at 11, which gives the key "packetsize" and the
// value "1024" once the blanks are trimmed; the second sets both streaming slots to TRUE. Null
// text counts as an empty list.
void CXferOb::Setup(LPCSTR text)
{
    CString list = text ? text : "";
    // The last item has no comma, so comma becomes the length and start ends one past it, which
    // stops the loop. A start equal to the length follows a trailing comma and gives an empty
    // item, skipped below.
    for (int start = 0; start <= list.GetLength();) {
        int comma = list.Find(',', start);
        if (comma < 0)
            comma = list.GetLength();
        CString item = list.Mid(start, comma - start);
        start = comma + 1;
        item.Trim();
        // This lowers the value along with the key: "YES" matches "yes", and SetupOption also
        // receives lower-case text.
        item.MakeLower();
        // The search begins at index 1 because a key needs at least one character. An item such as
        // "=a=b" would still find its second sign at 2, so the first character is tested as well.
        int eq = item.Find('=', 1);
        if (item.IsEmpty() || item[0] == '=' || eq < 0)
            continue;
        CString key = item.Left(eq), value = item.Mid(eq + 1);
        key.TrimRight();
        value.TrimLeft();
        CXferImp* imp = implementation;
        if (key == "duplicatefilewarning") {
            // Only "yes" switches the setting on; "true", "1" or an empty value switch it off.
            imp->SetProperty(XP_KermitDuplicateFileWarning, value == "yes", nullptr);
        } else if (key == "sendpacketsize" || key == "receivepacketsize") {
            // Text without a number gives 0, and sizes of 0 or below are dropped, so SetProperty
            // is not called for them.
            short size = short(atoi(value));
            if (size > 0)
                imp->SetProperty(XP_KermitPacketSize, size, nullptr);
        } else if (key == "checksumtype") {
            // The key names no protocol, so the value goes to the slots of all three. The default
            // SetProperty does nothing, which leaves a module free to react to its own slots only.
            for (XferProperty p : {XP_KermitCheckSumType, XP_XMODEMCheckSumType, XP_YMODEMCheckSumType})
                imp->SetProperty(p, 0, value);
        } else if (key == "packetsize") {
            short size = short(atoi(value));
            for (XferProperty p : {XP_XMODEMPacketSize, XP_YMODEMPacketSize, XP_IndFilePacketSize})
                imp->SetProperty(p, size, nullptr);
        } else if (key == "streaming") {
            for (XferProperty p : {XP_XMODEMStreaming, XP_YMODEMStreaming})
                imp->SetProperty(p, value == "yes", nullptr);
        } else {
            // Keys unknown here are the protocol's own business; the base class ignores them.
            imp->SetupOption(key, value);
        }
    }
}

// These macros tie a property name and its dispatch id to one template instance per slot. The VT
// code has to agree with the C++ type of the accessor (VT_I2 with short, for example), because MFC
// converts the values by that code.
#define XFER_BOOL(name, id, p) DISP_PROPERTY_EX_ID(CXferOb, name, id, GetBoolProp<p>, SetBoolProp<p>, VT_BOOL)
#define XFER_SHORT(name, id, p) DISP_PROPERTY_EX_ID(CXferOb, name, id, GetShortProp<p>, SetShortProp<p>, VT_I2)
#define XFER_TEXT(name, id, p) DISP_PROPERTY_EX_ID(CXferOb, name, id, GetTextProp<p>, SetTextProp<p>, VT_BSTR)

// A client that bound early calls by number, so an id in use must keep its meaning; new members
// take new numbers.
BEGIN_DISPATCH_MAP(CXferOb, CCmdTarget)
    DISP_FUNCTION_ID(CXferOb, "Command", 1, Command, VT_BOOL, VTS_BSTR)
    DISP_PROPERTY_EX_ID(CXferOb, "ProtocolName", 2, GetProtocolName, SetIgnoredText, VT_BSTR)
    DISP_FUNCTION_ID(CXferOb, "Setup", 3, Setup, VT_EMPTY, VTS_BSTR)
    XFER_BOOL("KermitDuplicateFileWarning", 4, XP_KermitDuplicateFileWarning)
    XFER_TEXT("KermitCheckSumType", 5, XP_KermitCheckSumType)
    XFER_SHORT("KermitPacketSize", 6, XP_KermitPacketSize)
    XFER_SHORT("XMODEMPacketSize", 7, XP_XMODEMPacketSize)
    XFER_TEXT("XMODEMCheckSumType", 8, XP_XMODEMCheckSumType)
    XFER_BOOL("XMODEMStreaming", 9, XP_XMODEMStreaming)
    XFER_SHORT("YMODEMPacketSize", 10, XP_YMODEMPacketSize)
    XFER_TEXT("YMODEMCheckSumType", 11, XP_YMODEMCheckSumType)
    XFER_BOOL("YMODEMStreaming", 12, XP_YMODEMStreaming)
    XFER_SHORT("IndFilePacketSize", 13, XP_IndFilePacketSize)
    XFER_TEXT("IndFileHostEnvironment", 14, XP_IndFileHostEnvironment)
    XFER_TEXT("IndFileRecordFormat", 15, XP_IndFileRecordFormat)
    XFER_SHORT("IndFileLogicalRecordLength", 16, XP_IndFileLogicalRecordLength)
    XFER_TEXT("IndFileLocalFileFormat", 17, XP_IndFileLocalFileFormat)
    XFER_BOOL("IndFileEnableCRLFHandling", 18, XP_IndFileEnableCRLFHandling)
    XFER_BOOL("IndFilePromptBeforeOverwrite", 19, XP_IndFilePromptBeforeOverwrite)
    XFER_SHORT("IndFileStartupTimeout", 20, XP_IndFileStartupTimeout)
    XFER_SHORT("IndFileResponseTimeout", 21, XP_IndFileResponseTimeout)
    XFER_TEXT("IndFileAdditionalCommands", 22, XP_IndFileAdditionalCommands)
    XFER_SHORT("IndFileTSOBlockSize", 23, XP_IndFileTSOBlockSize)
    XFER_TEXT("IndFileTSOAllocationUnits", 24, XP_IndFileTSOAllocationUnits)
    XFER_SHORT("IndFileTSOAUPrimary", 25, XP_IndFileTSOAUPrimary)
    XFER_SHORT("IndFileTSOAUSecondary", 26, XP_IndFileTSOAUSecondary)
    XFER_SHORT("IndFileTSOAverageBlockSize", 27, XP_IndFileTSOAverageBlockSize)
    DISP_FUNCTION_ID(CXferOb, "SendFile", 28, SendFile, VT_BOOL, VTS_BSTR)
    DISP_FUNCTION_ID(CXferOb, "SendFileAs", 29, SendFileAs, VT_BOOL, VTS_BSTR VTS_BSTR)
    DISP_FUNCTION_ID(CXferOb, "ReceiveFile", 30, ReceiveFile, VT_BOOL, VTS_BSTR)
    DISP_FUNCTION_ID(CXferOb, "ReceiveFileAs", 31, ReceiveFileAs, VT_BOOL, VTS_BSTR VTS_BSTR)
    DISP_PROPERTY_EX_ID(CXferOb, "FTPHostName", 32, GetEmptyText, SetIgnoredText, VT_BSTR)
    DISP_PROPERTY_EX_ID(CXferOb, "FTPUserName", 33, GetEmptyText, SetIgnoredText, VT_BSTR)
    DISP_PROPERTY_EX_ID(CXferOb, "FTPUserPassword", 34, GetEmptyText, SetIgnoredText, VT_BSTR)
    DISP_PROPERTY_EX_ID(CXferOb, "FTPAutoConnect", 35, GetFalse, SetIgnoredBool, VT_BOOL)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CXferOb, CCmdTarget)
    INTERFACE_PART(CXferOb, IID_IScriptOwnerLink, ScriptOwnerLink)
    INTERFACE_PART(CXferOb, IID_ITransferMethod, TransferMethod)
END_INTERFACE_MAP()

// ---- IScriptOwnerLink -----------------------------------------------------------

#define XFER_IUNKNOWN(part)                                                                       \
    STDMETHODIMP_(ULONG) CXferOb::X##part::AddRef()                                                \
    {                                                                                             \
        METHOD_PROLOGUE(CXferOb, part)                                                            \
        return pThis->ExternalAddRef();                                                           \
    }                                                                                             \
    STDMETHODIMP_(ULONG) CXferOb::X##part::Release()                                               \
    {                                                                                             \
        METHOD_PROLOGUE(CXferOb, part)                                                            \
        return pThis->ExternalRelease();                                                          \
    }                                                                                             \
    STDMETHODIMP CXferOb::X##part::QueryInterface(REFIID iid, LPVOID* out)                         \
    {                                                                                             \
        METHOD_PROLOGUE(CXferOb, part)                                                            \
        return HRESULT(pThis->ExternalQueryInterface(&iid, out));                                 \
    }

XFER_IUNKNOWN(ScriptOwnerLink)
XFER_IUNKNOWN(TransferMethod)

STDMETHODIMP CXferOb::XScriptOwnerLink::GetLink(IDispatch** out)
{
    if (!out)
        return E_POINTER;
    // The link is made when it is first asked for. SetLink adds a reference of its own, so the one
    // from creation is dropped whether SetLink succeeds or not.
    if (!link) {
        IExportDispatch* created = CreateExportDispatch();
        if (!created)
            return E_OUTOFMEMORY;
        HRESULT hr = SetLink(created);
        created->Release();
        if (hr != S_OK)
            return E_UNEXPECTED;
    }
    *out = QueryDispatch(link);
    return *out ? S_OK : E_UNEXPECTED;
}

// Ties the object and an export dispatch to each other: the exporter is told this object's
// IDispatch as its owner, and link keeps the exporter. While a link is set, the object also holds
// one reference on itself, taken with the first link and given back when the link is cleared. Null
// clears the link, and clearing twice is harmless.
STDMETHODIMP CXferOb::XScriptOwnerLink::SetLink(IUnknown* object)
{
    METHOD_PROLOGUE(CXferOb, ScriptOwnerLink)
    if (object) {
        IExportDispatch* exporter = nullptr;
        // Both checks come before link is touched, so a refused object leaves an existing link in
        // place.
        if (FAILED(object->QueryInterface(IID_IExportDispatch, reinterpret_cast<void**>(&exporter))))
            return E_UNEXPECTED;
        // FALSE asks for the pointer without an added reference, so there is nothing to release
        // here.
        IDispatch* self = pThis->GetIDispatch(FALSE);
        HRESULT hr = exporter->SetOwner(self);
        exporter->Release();
        if (FAILED(hr))
            return E_UNEXPECTED;
        // Must be read before link changes: replacing one link by another must not take a second
        // reference on this object, since clearing gives back only one.
        bool first = !link;
        // AddRef comes before the old link's Release, so that setting the same object again cannot
        // drop its count to zero in between.
        object->AddRef();
        if (link)
            link->Release();
        link = object;
        if (first)
            pThis->ExportDispatch_InitialAddRef();
    } else if (link) {
        IUnknown* old = link;
        // Cleared before the calls out, so a nested SetLink(nullptr), such as the destructor's,
        // finds nothing to do.
        link = nullptr;
        IExportDispatch* exporter = nullptr;
        if (SUCCEEDED(old->QueryInterface(IID_IExportDispatch, reinterpret_cast<void**>(&exporter)))) {
            exporter->SetOwner(nullptr);
            exporter->Release();
        }
        old->Release();
        // This may be the last reference and destroy the object, so it has to stay behind the last
        // use of a member.
        pThis->ExportDispatch_FinalRelease();
    }
    return S_OK;
}

// ---- ITransferMethod -------------------------------------------------------------
// Nothing may leave these frames: COM called them.
#define XFER_CALL(expr)                                                          \
    METHOD_PROLOGUE(CXferOb, TransferMethod)                                     \
    AFX_MANAGE_STATE(AfxGetStaticModuleState());                                 \
    try {                                                                        \
        return (expr);                                                           \
    } catch (...) {                                                              \
        return 1;                                                                \
    }

long CXferOb::XTransferMethod::Initialize(IEventManager* em, IBlockQueue* sq, IBlockQueue* rq, HWND view, LANGID lang)
{
    METHOD_PROLOGUE(CXferOb, TransferMethod)
    pThis->events = em;
    try {
        return pThis->implementation->Initialize(view, em, sq, rq, lang);
    } catch (...) {
        return 1;
    }
}
long CXferOb::XTransferMethod::GetInitOnCreate(long* out) { if (out) *out = 1; return 0; }
long CXferOb::XTransferMethod::Reserved1(long* out) { if (out) *out = 0; return 0; }
long CXferOb::XTransferMethod::Send(BOOL convert) { XFER_CALL(pThis->implementation->StartSend(convert)) }
long CXferOb::XTransferMethod::Receive(BOOL convert) { XFER_CALL(pThis->implementation->StartReceive(convert)) }
// CXferImp::GetState writes through its pointer unchecked, so null is caught here and answered
// with 0.
long CXferOb::XTransferMethod::GetState(long* out) { XFER_CALL(out ? pThis->implementation->GetState(out) : 0) }
long CXferOb::XTransferMethod::Abort() { XFER_CALL(pThis->implementation->Abort()) }
long CXferOb::XTransferMethod::LoadConfig(IConfigReadWrite* store)
{
    // DoConfig reports success as nonzero while this interface uses 0 for success, hence the swap.
    // The cast names which of the implementation's many bases is meant.
    XFER_CALL(static_cast<CConfigUsingFileHandler*>(pThis->implementation)->DoConfig(store) ? 0 : 1)
}
long CXferOb::XTransferMethod::Properties(CWnd* parent) { XFER_CALL(long(pThis->implementation->Properties(parent))) }
long CXferOb::XTransferMethod::UpdateMenu(long reserved) { XFER_CALL(pThis->implementation->UpdateMenu(reserved)) }
long CXferOb::XTransferMethod::CommandMode(CWnd* parent) { XFER_CALL(pThis->implementation->OpenCommandMode(parent)) }
long CXferOb::XTransferMethod::Reserved2(long, long, long) { return 0; }
// Nonzero means yes here, the reverse of the long methods, where 0 is success.
BOOL CXferOb::XTransferMethod::IsCommandSupported(UINT command)
{
    METHOD_PROLOGUE(CXferOb, TransferMethod)
    return pThis->implementation->IsCommandSupported(command);
}

// ---- Module entry ----------------------------------------------------------------

HRESULT XferDllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out)
{
    if (out)
        *out = nullptr;
    COleObjectFactory* factory = COleObjectFactory::Find(clsid);
    // Find can also match a class registered by another module that shares the MFC state, so the
    // handle is compared too.
    if (!factory || factory->m_hModule != OrvaModuleHandle())
        return E_FAIL;
    return HRESULT(factory->ExternalQueryInterface(&iid, out));
}

HRESULT XferDllCanUnloadNow()
{
    return AfxOleCanExitApp() ? S_OK : S_FALSE;
}
