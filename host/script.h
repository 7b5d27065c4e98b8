// Script engines: the session's macro engine, the macro interface of one
// loaded script, the script-storage callback and the older-script translator.
#pragma once

#include "eventmgr.h"

struct IVBAScript;

ORVA_GUID(CLSID_SessionScript,   0xF29E5D04, 0xE15D, 0x11CE, 0x90, 0x7F, 0x00, 0x00, 0xC0, 0xB0, 0x84, 0x0D);
ORVA_GUID(CLSID_KeymapScript,    0xF29E5D05, 0xE15D, 0x11CE, 0x90, 0x7F, 0x00, 0x00, 0xC0, 0xB0, 0x84, 0x0D);
ORVA_GUID(IID_ISessionScript,    0xF29E5D08, 0xE15D, 0x11CE, 0x90, 0x7F, 0x00, 0x00, 0xC0, 0xB0, 0x84, 0x0D);
ORVA_GUID(IID_IVBAScript,        0xF29E5D09, 0xE15D, 0x11CE, 0x90, 0x7F, 0x00, 0x00, 0xC0, 0xB0, 0x84, 0x0D);
ORVA_GUID(IID_IScriptStorage,    0xF29E5D03, 0xE15D, 0x11CE, 0x90, 0x7F, 0x00, 0x00, 0xC0, 0xB0, 0x84, 0x0D);
ORVA_GUID(IID_IMacroDialogLink,  0xF29E5D0D, 0xE15D, 0x11CE, 0x90, 0x7F, 0x00, 0x00, 0xC0, 0xB0, 0x84, 0x0D);
ORVA_GUID(CLSID_OSL,             0xFC64C9A0, 0x0D42, 0x11CF, 0xA1, 0xBB, 0x00, 0x00, 0xC0, 0x09, 0x8B, 0x8A);
ORVA_GUID(IID_IOSL,              0xFC64C9A1, 0x0D42, 0x11CF, 0xA1, 0xBB, 0x00, 0x00, 0xC0, 0x09, 0x8B, 0x8A);

// The host's stand-in engine has no macro editor: it notes each edit request
// under this key of HKEY_CURRENT_USER (values LastMacro, LastPath).
#define MACRO_EDITOR_STANDIN_KEY "Software\\Orvanel\\MacroEditorStandIn"

// Script indexes of a session's engine.
enum { SCRIPT_INDEX_USER = 1, SCRIPT_INDEX_WORKGROUP = 2, SCRIPT_INDEX_OTHER = 3,
       SCRIPT_INDEX_LIBRARY = 5, SCRIPT_INDEX_LIBRARY_FILES = 6 };

struct ISessionScript : public IUnknown {
    virtual BOOL STDMETHODCALLTYPE Init(COrvaBaseDoc* document) = 0;                               // 3: nonzero ok
    // A NULL path unloads the index (*out may then be 0).
    virtual BOOL STDMETHODCALLTYPE LoadScript(int index, LPCSTR path, IVBAScript** out) = 0;       // 4
    virtual BOOL STDMETHODCALLTYPE LoadText(LPCSTR text, IVBAScript** out) = 0;                    // 5
    virtual BOOL STDMETHODCALLTYPE LoadFile(LPCSTR path, IVBAScript** out) = 0;                    // 6
    // Adds an automation object that every script sees by that name.
    virtual BOOL STDMETHODCALLTYPE AddNamedItem(LPCSTR name, IDispatch* object) = 0;               // 7
    virtual BOOL STDMETHODCALLTYPE GetScript(int index, IVBAScript** out) = 0;                     // 8
    virtual void STDMETHODCALLTYPE SetDebugMode(BOOL on) = 0;                                      // 9
    // The last script error as one line ("" when none).
    virtual BOOL STDMETHODCALLTYPE GetLastErrorText(CString& out) = 0;                             // 10
    virtual void STDMETHODCALLTYPE StopAll() = 0;                                                  // 11
    // Runs "Session_QueryClose" of the session script; *cancel nonzero keeps the session.
    virtual BOOL STDMETHODCALLTYPE QueryClose(int* cancel, int flag) = 0;                          // 12
};

struct IScriptStorage;
struct IMacroDialogLink;

struct IVBAScript : public IUnknown {
    virtual BOOL STDMETHODCALLTYPE Init(int script, IScriptStorage* storage, int argument) = 0;     // 3: nonzero ok
    virtual BOOL STDMETHODCALLTYPE GetPath(CString& out) = 0;                                      // 4
    virtual BOOL STDMETHODCALLTYPE Reload() = 0;                                                   // 5
    virtual BOOL STDMETHODCALLTYPE MacroExists(LPCSTR name, int* a, int* b, CString* description) = 0;  // 6
    virtual BOOL STDMETHODCALLTYPE EditMacro(LPCSTR name, int reserved1, int* flag, int reserved2,
                                             int reserved3) = 0;                                   // 7
    virtual BOOL STDMETHODCALLTYPE RunMacro(LPCSTR name, int mode, int* result, int reserved1,
                                            int reserved2) = 0;                                    // 8
    virtual int STDMETHODCALLTYPE AddMacro(LPCSTR name, LPCSTR description, LPCSTR body, int reserved) = 0;  // 9: 0 failed
    virtual int STDMETHODCALLTYPE SetMacroText(LPCSTR name, int reserved, LPCSTR text) = 0;        // 10: 0 failed
    virtual int STDMETHODCALLTYPE DeleteMacro(LPCSTR name) = 0;                                    // 11
    virtual int STDMETHODCALLTYPE RenameMacro(LPCSTR name, LPCSTR newName) = 0;                    // 12
    virtual BOOL STDMETHODCALLTYPE GetMacroText(LPCSTR name, CString& out) = 0;                    // 13
    virtual BOOL STDMETHODCALLTYPE GetMacroDescription(LPCSTR name, CString& out) = 0;             // 14
    virtual int STDMETHODCALLTYPE GetMacroNames(CStringArray& out) = 0;                            // 15: count
    virtual BOOL STDMETHODCALLTYPE IsRunning(int reserved) = 0;                                    // 16
    virtual BOOL STDMETHODCALLTYPE Save() = 0;                                                     // 17
    // The object told of the end of a run or an edit (the dialog's), or NULL.
    virtual void STDMETHODCALLTYPE SetSink(IUnknown* sink) = 0;                                    // 18
    virtual void STDMETHODCALLTYPE Stop(int flag, int reserved) = 0;                               // 19
    virtual BOOL STDMETHODCALLTYPE SetRecorderLink(IMacroDialogLink* link, DWORD* cookie) = 0;     // 20
    virtual BOOL STDMETHODCALLTYPE RemoveRecorderLink(DWORD cookie) = 0;                           // 21
};

// The keyboard-map compiler's storage callback (implemented by the module).
struct IScriptStorage : public IUnknown {
    virtual int STDMETHODCALLTYPE ReadText(int a, int b, CString& out) = 0;    // 3
    virtual int STDMETHODCALLTYPE WriteText(int a, int b, LPCSTR text) = 0;    // 4
    virtual int STDMETHODCALLTYPE CanWrite() = 0;                              // 5
    virtual int STDMETHODCALLTYPE IsModified() = 0;                            // 6
};

// Implemented by the Macros dialog; the recorder refreshes it.
struct IMacroDialogLink : public IUnknown {
    virtual void STDMETHODCALLTYPE Refresh() = 0;    // 3
};

// Translator of the older script language into macros.
struct IOSL : public IUnknown {
    virtual int STDMETHODCALLTYPE GetVersion() = 0;                                               // 3
    virtual int STDMETHODCALLTYPE Init(IEventManager* events, COrvaBaseDoc* document) = 0;       // 4: 0 ok
    virtual int STDMETHODCALLTYPE Translate(const CString& source, CString& out, int reserved) = 0;  // 5: 0 ok
};
