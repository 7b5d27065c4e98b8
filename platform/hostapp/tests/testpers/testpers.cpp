// orvatestpers.dll: a small personality module for the host's tests. Its
// document reads the session file and offers it to scripts as "Session".
#include <afxwin.h>
#include <afxdisp.h>
#include <afxdllx.h>

// An MFC extension DLL that hands its caller the runtime classes of a document, a frame and a view
// through one exported function, so that the caller can create them dynamically. DllMain ties
// g_module to MFC on load and releases it on unload. The document keeps no copy of the settings:
// each scripted query reads the session file again through the document's path name.
static AFX_EXTENSION_MODULE g_module = {};

class CTestPersDoc : public CDocument {
    DECLARE_DYNCREATE(CTestPersDoc)
public:
    // Without this call the dispatch map below could not be reached through IDispatch.
    CTestPersDoc() { EnableAutomation(); }
    BOOL OnOpenDocument(LPCTSTR path) override
    {
        // The base class version is not called, so nothing is serialized from the file, and
        // clearing the old contents and the modified flag has to happen here.
        DeleteContents();
        SetModifiedFlag(FALSE);
        // A session that says Refuse=1 is refused with a message, as a module tells its user.
        if (::GetPrivateProfileIntA("Session Settings", "Refuse", 0, path)) {
            AfxMessageBox("This session is refused.", MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        // A missing file reads as Refuse=0 above, so it gets this far and fails here without the
        // message box.
        return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }
    // Gives an empty string for a document without a path and for a missing key; values are cut at
    // 511 characters. The caller owns the returned BSTR.
    BSTR Setting(LPCTSTR section, LPCTSTR key)
    {
        char value[512] = {};
        if (!GetPathName().IsEmpty())
            ::GetPrivateProfileStringA(section, key, "", value, sizeof value, GetPathName());
        return CString(value).AllocSysString();
    }
    BSTR GetKind() { return CString("test personality").AllocSysString(); }
    DECLARE_DISPATCH_MAP()
};

IMPLEMENT_DYNCREATE(CTestPersDoc, CDocument)
BEGIN_DISPATCH_MAP(CTestPersDoc, CDocument)
    DISP_FUNCTION(CTestPersDoc, "Setting", Setting, VT_BSTR, VTS_BSTR VTS_BSTR)
    DISP_PROPERTY_EX(CTestPersDoc, "Kind", GetKind, SetNotSupported, VT_BSTR)
END_DISPATCH_MAP()

class CTestPersView : public CView {
    DECLARE_DYNCREATE(CTestPersView)
public:
    void OnDraw(CDC* dc) override
    {
        CRect rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, RGB(0, 0, 0));
        dc->SetTextColor(RGB(0, 255, 0));
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(4, 4, CString("test session"));
    }
};
IMPLEMENT_DYNCREATE(CTestPersView, CView)

class CTestPersFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CTestPersFrame)
};
IMPLEMENT_DYNCREATE(CTestPersFrame, CMDIChildWnd)

extern "C" BOOL IsOrvanelPersonalityDLL(CRuntimeClass** doc, CRuntimeClass** frame, CRuntimeClass** view, UINT* id)
{
    *doc = RUNTIME_CLASS(CTestPersDoc);
    *frame = RUNTIME_CLASS(CTestPersFrame);
    *view = RUNTIME_CLASS(CTestPersView);
    *id = 1799;
    return TRUE;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        if (!AfxInitExtensionModule(g_module, instance))
            return FALSE;
        // Must follow the initialization, as the object copies the module's handle and class list
        // from g_module. It links itself into MFC's list of libraries, and AfxTermExtensionModule
        // deletes it on unload.
        new CDynLinkLibrary(g_module);
    } else if (reason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(g_module);
    }
    return TRUE;
}
