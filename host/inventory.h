// The host's inventory of installed components, filled from the module
// registry (layout in host/README.md).
#pragma once

#include "hostcom.h"

ORVA_GUID(CLSID_InventoryManager, 0x6EB19BCA, 0x92BB, 0x4B4D, 0x9A, 0xC1, 0x46, 0x53, 0x35, 0x1D, 0xBA, 0xF2);
ORVA_GUID(IID_IInventoryManager2, 0xB7275E5E, 0x0CCF, 0x49B0, 0x98, 0xA8, 0xF8, 0x30, 0xBB, 0x41, 0xC4, 0x85);

// One installed component. The five texts are the inventory's own; callers
// copy them unread.
struct ITEMInfo {
    char name[64];          // item name ("Telnet", "ZMODEM")
    char description[256];  // the module's description
    char moduleKey[128];    // "CommMethod\Telnet"
    char path[MAX_PATH];    // the module file
    char shortName[64];     // the module's short name
    CLSID clsid;            // class to create
};

enum { INVENTORY_CATEGORY = 0, INVENTORY_ITEM = 1 };

struct InventoryKeyStrings {
    CString text[3];
};

struct IInventoryManager2 : public IUnknown {
    // Reads the registry again (handles given out stay valid).
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;                                                     // 3
    // Item index of parent (0: the root's categories); *kind INVENTORY_*.
    // Answers S_FALSE after the last item, S_OK otherwise.
    virtual HRESULT STDMETHODCALLTYPE EnumItem(HANDLE parent, int index, int* kind, CString* name) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE GetItemInfo(HANDLE item, ITEMInfo* out) = 0;                       // 5
    // Name lookup without regard to case; the inventory owns the handles.
    virtual HRESULT STDMETHODCALLTYPE OpenItem(HANDLE parent, LPCSTR name, HANDLE* out) = 0;             // 6
    // A key of the inventory's storage: a category (parent 0), an item of a
    // category's key, or a sub-item of an item's key (a language's as "%4.4x").
    virtual HRESULT STDMETHODCALLTYPE OpenKey(HANDLE parent, LPCSTR name, HANDLE* out) = 0;              // 7
    // A key's three strings: its values "ShortName", "Description" and "Name"
    // (a language sub-item's display name), empty when absent.
    virtual HRESULT STDMETHODCALLTYPE GetKeyStrings(HANDLE key, InventoryKeyStrings* out) = 0;           // 8
};
