// The host's abstract session document: the operations the host application
// calls on every session (slots 46 to 70 after CDocument's own).
#pragma once

#include <afxwin.h>
#include <host/configstore.h>
#include <host/eventmgr.h>
#include <host/inventory.h>
#include <host/script.h>

// Fixes the order of the virtual functions through which the host drives a session. Each
// declaration takes the next slot after CDocument's, so inserting, removing or moving one shifts
// those behind it and breaks callers built against the old order.
class CBaseDocInfo : public CDocument {
public:
    virtual BOOL LoadDocument(IConfigReadWrite* store) = 0;
    virtual IEventManager* GetEventManager() = 0;
    virtual void SetInventoryManager(IInventoryManager2* inventory) = 0;
    virtual int PromptForCommMethod() = 0;
    virtual void SetStartupMode(int mode, BOOL connect) = 0;
    virtual int GetStartupMode() = 0;
    virtual LANGID GetSessionLangID() = 0;
    virtual const char* GetSessionResourceType() = 0;
    virtual IVBAScript* GetSessionScript() = 0;
    virtual IDispatch* GetCircuit() = 0;
    // Slot 56, counting from LoadDocument at 46. COrvaBaseDoc does not implement it, so a derived
    // document has to.
    virtual IDispatch* GetTransfer() = 0;
    virtual BOOL FileSave() = 0;
    virtual BOOL UpdateMenu(CWnd* window) = 0;
    virtual void HostHook(int, int, int) = 0;
    virtual BOOL SendData(BYTE* data, DWORD length) = 0;
    virtual int GetDisplayListText(CString& out, int row, int column, int page, int length) = 0;
    virtual void DDESetCommInAdvise(BOOL advise) = 0;
    virtual void AbortScripting(int how) = 0;
    virtual BOOL RunOSLScriptFile(const char* path) = 0;
    virtual void ShowMacroExistDlg(CString& file, CString& macro) = 0;
    virtual BOOL IsSelectionEmpty() = 0;
    // COrvaBaseDoc leaves this and the three functions below pure as well, which keeps it
    // abstract.
    virtual int GetCoordinateBase() = 0;
    virtual int GetTotalRows() = 0;
    virtual int GetTotalColumns() = 0;
    virtual int GetTotalPages() = 0;
};
