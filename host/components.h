// Other outside components a session uses: trace, macro recorder, on-screen
// keyboard, keymap engine, buttons palette and the host's view registry.
// Each is optional: a component that cannot be created leaves its feature absent.
#pragma once

#include "blockqueue.h"
#include "configstore.h"
#include "eventmgr.h"

// Sets out the binary contracts between a session and its helper components: COM interfaces, their
// identifiers and the fixed-layout records they exchange. A session hands over its event manager,
// view or configuration store through the Init, Initialize, Start and SetEventManager methods.
// Later calls on the on-screen keyboard name a handle, and those on the view registry an id. The
// order of the methods fixes their vtable slots and the asserted sizes guard the records, so a
// change on one side alone breaks the calls.
struct IVBAScript;

ORVA_GUID(CLSID_TraceUtility,     0xB866DE40, 0x5E20, 0x11CE, 0xA0, 0xA4, 0x00, 0x00, 0xC0, 0x2C, 0x62, 0x0B);
ORVA_GUID(IID_ITraceUtility,      0xB866DE41, 0x5E20, 0x11CE, 0xA0, 0xA4, 0x00, 0x00, 0xC0, 0x2C, 0x62, 0x0B);
ORVA_GUID(CLSID_MacroRecorder,    0x33F700C0, 0xF1C5, 0x11CE, 0xB3, 0xB1, 0x00, 0x00, 0xC0, 0xC4, 0xCF, 0x0D);
ORVA_GUID(IID_IMacroRecorder,     0x33F700C1, 0xF1C5, 0x11CE, 0xB3, 0xB1, 0x00, 0x00, 0xC0, 0xC4, 0xCF, 0x0D);
ORVA_GUID(CLSID_OnScreenKeyboard, 0xF7EBBE61, 0xAD81, 0x11CE, 0x95, 0xDA, 0x00, 0x00, 0xC0, 0x84, 0x83, 0x0D);
ORVA_GUID(IID_IOnScreenKeyboard,  0xF7EBBE62, 0xAD81, 0x11CE, 0x95, 0xDA, 0x00, 0x00, 0xC0, 0x84, 0x83, 0x0D);
ORVA_GUID(CLSID_KeymapEngine,     0xE24A0601, 0xF4D0, 0x11CE, 0xBD, 0x9B, 0x00, 0x00, 0xC0, 0xAB, 0x24, 0x8B);
ORVA_GUID(IID_IKeymapEngine,      0xE24A0602, 0xF4D0, 0x11CE, 0xBD, 0x9B, 0x00, 0x00, 0xC0, 0xAB, 0x24, 0x8B);
ORVA_GUID(CLSID_ButtonPalette,    0xC04EC760, 0x1D1A, 0x11D0, 0xB2, 0xD0, 0x08, 0x00, 0x09, 0xD1, 0xFA, 0xBD);
ORVA_GUID(IID_IButtonPalette,     0xC04EC761, 0x1D1A, 0x11D0, 0xB2, 0xD0, 0x08, 0x00, 0x09, 0xD1, 0xFA, 0xBD);
// This interface has no class identifier beside it, because the registry belongs to the host and
// is not created from a class listed here.
ORVA_GUID(IID_IViewRegistry,      0x2EC1176A, 0x1AC3, 0x423A, 0x9D, 0xFC, 0x40, 0xAD, 0x48, 0x86, 0xC2, 0x30);

struct ITraceUtility : public IUnknown {
    // Start receives the queues, but Stop is given only the view, so the view is what ties the two
    // calls together.
    virtual int STDMETHODCALLTYPE Start(CView* view, IBlockQueue* sendQueue, IBlockQueue* receiveQueue) = 0;  // 3: 0 started
    virtual int STDMETHODCALLTYPE Stop(CView* view) = 0;                                                      // 4
    virtual int STDMETHODCALLTYPE SetEventManager(IEventManager* events) = 0;                                 // 5
};

// Every operation answers 0 on success.
struct IMacroRecorder : public IUnknown {
    // Must stay although sessions do not call it: IUnknown takes slots 0 to 2 and this takes 3,
    // which puts Init at 4 and GetRecordingState at 17. Removing it would make each later call
    // land one slot too early.
    virtual HRESULT STDMETHODCALLTYPE GetVersion(int* out) = 0;                                    // 3 (not used by sessions)
    virtual HRESULT STDMETHODCALLTYPE Init(IEventManager* events) = 0;
    virtual HRESULT STDMETHODCALLTYPE Record(EVENTWORD script, EVENTWORD name, EVENTWORD description) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop(int discard) = 0;
    // The length travels with the data, so the bytes need no terminator and may include zeros.
    virtual HRESULT STDMETHODCALLTYPE RecordOutgoingData(const BYTE* data, int length) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordIncomingData(const BYTE* data, int length) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordFileSend(EVENTWORD word) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordFileReceive(EVENTWORD word) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordSynchKey(EVENTWORD word) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordNewScreen() = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordCommandMode(EVENTWORD word) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordRawCommand(EVENTWORD word) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordSynchOutgoingData(EVENTWORD a, EVENTWORD b, EVENTWORD c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause(int pause) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecordingState(int* state) = 0;
};

// One object can serve several keyboards: Open writes a handle, and each method declared after it
// takes that handle first. Initialize has no handle because it concerns the object as a whole.
struct IOnScreenKeyboard : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Initialize(IEventManager* events) = 0;                      // 3
    virtual HRESULT STDMETHODCALLTYPE Open(HWND owner, int keyboardId, int languageCode, int size, int left,
                                           int top, int flags, int* handle, int reserved) = 0;   // 4
    virtual HRESULT STDMETHODCALLTYPE Close(int handle) = 0;                                      // 5
    virtual HRESULT STDMETHODCALLTYPE Show(int handle) = 0;                                       // 6
    virtual HRESULT STDMETHODCALLTYPE Hide(int handle) = 0;                                       // 7
    virtual HRESULT STDMETHODCALLTYPE GetPosition(int handle, int* left, int* top) = 0;           // 8
    virtual HRESULT STDMETHODCALLTYPE SetStatusText(int handle, LPCSTR text) = 0;                 // 9
    virtual HRESULT STDMETHODCALLTYPE SetPosition(int handle, int left, int top) = 0;             // 10
    virtual HRESULT STDMETHODCALLTYPE GetSize(int handle, int* size) = 0;                         // 11
    // Answers a BOOL, unlike its neighbours. Test it for nonzero: SUCCEEDED would be true for both
    // 0 and 1 and so would report a hidden keyboard as visible.
    virtual BOOL STDMETHODCALLTYPE IsVisible(int handle) = 0;                                     // 12
    virtual HRESULT STDMETHODCALLTYPE SetLanguage(int handle, int languageCode) = 0;              // 13
    virtual HRESULT STDMETHODCALLTYPE GetKeyboardId(int handle, int* id) = 0;                     // 14
    virtual HRESULT STDMETHODCALLTYPE SetKeyState(int handle, int key, int state) = 0;            // 15
    virtual HRESULT STDMETHODCALLTYPE GetKeyState(int handle, int key, int* state) = 0;           // 16
    virtual HRESULT STDMETHODCALLTYPE SetOwner(int handle, HWND owner) = 0;                       // 17
    virtual HRESULT STDMETHODCALLTYPE GetWindow(int handle, HWND* out) = 0;                       // 18
    virtual HRESULT STDMETHODCALLTYPE Enable(int handle, BOOL enable) = 0;                        // 19
    virtual HRESULT STDMETHODCALLTYPE Refresh(int handle) = 0;                                    // 20
    virtual HRESULT STDMETHODCALLTYPE ToggleSize(int handle, int size) = 0;                       // 21
};

// EditMap is told no buffer size, so the caller must provide the full MAX_PATH characters (260)
// even when the path it expects is short.
struct IKeymapEngine : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Init(IEventManager* events) = 0;                            // 3: 0 ok
    // Runs the keymap editor; leaves the path of the map it worked on in
    // path (a buffer of MAX_PATH characters).
    virtual int STDMETHODCALLTYPE EditMap(HWND owner, int terminalFamily, char* path, int newMap,
                                          CAllEmDoc* document) = 0;                               // 4
};

// Records of the buttons palette.
struct BUTTON_PALETTE_INFO {
    DWORD loaded;          // nonzero when a palette is loaded
    char name[256];
};
// 4 bytes for loaded plus 256 for name; the assertion stops the build if a field changes the size
// that the component fills.
static_assert(sizeof(BUTTON_PALETTE_INFO) == 260, "palette info layout");

struct BUTTON_PALETTE_DATA {
    int a, b, c;
    char text1[260];
    char text2[512];
};
// Three ints take 12 bytes, so text1 starts at 12, text2 at 272, and the end is 272 + 512 = 784.
// No padding is needed, since 784 is a multiple of 4.
static_assert(sizeof(BUTTON_PALETTE_DATA) == 784, "palette data layout");

struct IButtonPalette : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Init(CView* view, IConfigReadWrite* store, IEventManager* events,
                                           LANGID language, IVBAScript* script, CAllEmDoc* document) = 0;
    virtual HRESULT STDMETHODCALLTYPE Show(BOOL show) = 0;
    virtual BOOL STDMETHODCALLTYPE IsShown() = 0;
    // Zero and positive answers both mean success, so compare with >= 0; a plain truth test would
    // take 0 for a failure and a negative answer for a success.
    virtual int STDMETHODCALLTYPE LoadPalette(const char* name) = 0;      // >= 0 on success
    virtual int STDMETHODCALLTYPE GetDockedHeight() = 0;                  // 0 while floating
    // The setting has its own pair of methods, apart from Show and IsShown, so do not read one to
    // learn the other.
    virtual HRESULT STDMETHODCALLTYPE SetShowSetting(BOOL show) = 0;
    virtual BOOL STDMETHODCALLTYPE GetShowSetting() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInfo(BUTTON_PALETTE_INFO* info) = 0;
    virtual BOOL STDMETHODCALLTYPE TranslateKey(WPARAM wParam, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
    virtual BOOL STDMETHODCALLTYPE SendWord(const char* word) = 0;
    virtual BOOL STDMETHODCALLTYPE IsModified() = 0;
    virtual HRESULT STDMETHODCALLTYPE Edit(CView* view) = 0;
    // Takes a store of its own, so the target of a save need not be the store given to Init.
    virtual HRESULT STDMETHODCALLTYPE SaveConfig(IConfigReadWrite* store) = 0;
    virtual HRESULT STDMETHODCALLTYPE ButtonPressed(int id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetButtonData(BUTTON_PALETTE_DATA* data) = 0;
};

// Display cell record handed to IViewRegistry::PutCell.
#pragma pack(push, 1)
struct DISPLAY_CELL_RECORD {
    // The four single bytes fill the first 32-bit word, which puts foreground at offset 4 and
    // background at 8.
    BYTE character;
    BYTE charSet;
    BYTE attributes;
    BYTE zero;
    DWORD foreground;
    DWORD background;
    WORD row;
    WORD column;
    DWORD flag;
    // The region's words do not run left, top, right, bottom: the last column and last row come
    // before the top. Fill them by name, since a positional initializer is easily put in the wrong
    // order.
    WORD regionLeft;
    WORD regionLastColumn;
    WORD regionLastRow;
    WORD regionTop;
};
#pragma pack(pop)
// 4 single bytes, 8 for the colours, 4 for row and column, 4 for flag and 8 for the region make
// 28. PutCell takes the record by value, so its size is part of the call itself.
static_assert(sizeof(DISPLAY_CELL_RECORD) == 28, "display cell layout");

// The host's registry of session views, also the outside display target.
// Every display operation takes the target id first; words described as
// 16-bit pairs carry the low half first.
struct IViewRegistry : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RemoveView(int id) = 0;
    // The caller supplies the id instead of receiving one, and here it comes second, after the
    // window.
    virtual HRESULT STDMETHODCALLTYPE AddView(HWND view, int id) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenSize(int id, int rows, int columns, DWORD blankCell, int w5, int w6) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutCell(int id, DISPLAY_CELL_RECORD cell) = 0;
    // Pairs are packed with the first-named half low: row 5 and column 10 give rowColumn
    // 0x000A0005. The region follows the order of DISPLAY_CELL_RECORD, but count takes a half-word
    // first, so left moves to the high half of countLeft and top ends up in a word of its own.
    virtual HRESULT STDMETHODCALLTYPE CellRunChanged(int id, DWORD rowColumn, DWORD countLeft, DWORD lastColumnLastRow,
                                                     DWORD top, DWORD cell, int w5, int w6) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveCursor(int id, int row, int column) = 0;
    virtual HRESULT STDMETHODCALLTYPE WordNotice(int id, int w) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCaret(int id, BOOL wanted, BOOL block, int one) = 0;
    // Columns come before rows here and in RangeChanged, the reverse of SetScreenSize. The
    // compiler accepts swapped arguments without complaint, because both have the same type.
    virtual HRESULT STDMETHODCALLTYPE AreaChanged(int id, DWORD columns, DWORD rows, DWORD cell, int w4, int w5) = 0;
    virtual HRESULT STDMETHODCALLTYPE EndUpdate(int id) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeChanged(int id, int w1, int w2, DWORD columns, DWORD rows, DWORD cell,
                                                   int w5, int w6) = 0;
    virtual HRESULT STDMETHODCALLTYPE Bell(int id, int kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineSize(int id, DWORD row, DWORD code) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetButtonData(int id, DWORD ab, DWORD c, LPCSTR text1, LPCSTR text2) = 0;
    virtual HRESULT STDMETHODCALLTYPE ByteWordNotice(int id, DWORD b, int w) = 0;
};
