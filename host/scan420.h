// The VT420 library (scan420.dll) as the modules use it: the engine handle
// CScan420, the callback interface the session document implements, the
// colour table CTextColor and the settings record CEmulationPropData that
// travels through "VTPropGetData" and "VTPropSetData".
#pragma once

#include <afxwin.h>
#include <stddef.h>
#include "hostcom.h"
#include "commtypes.h"

#ifdef _WIN32
#  ifdef SCAN420_BUILDING
#    define SCAN420_API __declspec(dllexport)
#  else
#    define SCAN420_API __declspec(dllimport)
#  endif
#else
#  define SCAN420_API
#endif

struct IConfigReadWrite;
struct IEventManager;
struct IVBAScript;
class CKey;
class CDisplayCallback;
class CDC;
struct CPrintInfo;

// ---- Colour table ----------------------------------------------------------

// Entries of the colour table: 0-15 the combinations of bold 1, underline 2,
// blink 4 and inverse 8; then selection, history, web links, mail links.
enum {
    VTCOLOR_SELECTION = 16,
    VTCOLOR_HISTORY = 17,
    VTCOLOR_LINK = 18,
    VTCOLOR_MAILLINK = 19,
    VTCOLOR_ENTRIES = 20,
};

struct VTColorPair {
    COLORREF fg;
    COLORREF bg;
};

// One colour scheme, 416 bytes copied whole (schemes are stored as bytes).
class SCAN420_API CTextColor {
public:
    CTextColor();  // the terminal's default colours
    CTextColor(const CTextColor& other);
    CTextColor& operator=(const CTextColor& other);
    BOOL operator==(const CTextColor& other) const;
    BOOL operator!=(const CTextColor& other) const { return !(*this == other); }

    // Entries 0-7 and 8-15 are inverse partners of each other.
    BOOL GetInversePartner(int entry, int* partner) const;
    // The partner takes the entry's colours exchanged; nonzero when it changed.
    BOOL SyncInverse(int entry);

    BOOL m_blinkEnabled;            // 0
    int m_reserved4;                // 4
    BOOL m_boldEnabled;             // 8
    BOOL m_underlineEnabled;        // 12
    BOOL m_defaultColors;           // 16
    int m_reserved20;               // 20
    BOOL m_syncInverse;             // 24
    int m_reserved28;               // 28
    VTColorPair m_colors[VTCOLOR_ENTRIES];  // 32..191
    BYTE m_reserved192[164];        // 192..355
    COLORREF m_customFg[4];         // 356..371
    COLORREF m_customBg[4];         // 372..387
    BYTE m_reserved388[28];         // 388..415
};

static_assert(sizeof(CTextColor) == 416, "the colour table is 416 bytes");
static_assert(offsetof(CTextColor, m_boldEnabled) == 8 && offsetof(CTextColor, m_defaultColors) == 16 &&
                  offsetof(CTextColor, m_syncInverse) == 24 && offsetof(CTextColor, m_colors) == 32 &&
                  offsetof(CTextColor, m_customFg) == 356 && offsetof(CTextColor, m_customBg) == 372,
              "colour table field positions");

// ---- Settings record -------------------------------------------------------

class SCAN420_API CDisplayData {
public:
    CDisplayData();
    int statusLineType;      // 0 none, 1 indicator, 2 host-writable
    int lines;               // 24, 25, 36, 48, 72 or 144
    int controlChars;        // 0 interpret, 1 display
    int columns;             // 80 or 132
    int reserved4;
    int cursorStyle;         // 0 block, 1 underline
    BOOL cursorVisible;
    BOOL horzCoupling;
    BOOL vertCoupling;
    BOOL pageCoupling;
    int historySize;         // kilobytes, 4 to 1,024
    BOOL historyEnabled;
    BOOL copyScreenBeforeClear;
    BOOL autoWrap;
    int pageWritten;         // set to 1 by the Display page whenever it writes the record
    BOOL reverseScreen;
    BOOL showConnectTime;
    BOOL border3D;
    int reserved18;
};
static_assert(sizeof(CDisplayData) == 19 * 4, "display data: 19 integers");

class SCAN420_API CColorData {
public:
    CColorData() : pColors(NULL) {}
    CTextColor* pColors;  // the session's colours (shared by copies)
};

class SCAN420_API CFontData {
public:
    CFontData();
    CFontData(const CFontData& other);
    CFontData& operator=(const CFontData& other);
    ~CFontData();
    BOOL snapWindow;
    BOOL autoSize;
    int minWidth;
    int minHeight;
    int width;               // character cell in pixels
    int height;
    CString faceName;
    CWnd* pWnd;              // the window whose client area the automatic size fills
    int columns;
    int rows;
};

class SCAN420_API CTerminalData {
public:
    CTerminalData();
    CTerminalData(const CTerminalData& other);
    CTerminalData& operator=(const CTerminalData& other);
    ~CTerminalData();
    int level;               // 400, 300, 200, 100 or 52
    BOOL sevenBit;
    BOOL lockUdk;
    BOOL lockUserFeatures;
    BOOL locator;
    int daCode;              // 10, 8, 6, 3, 2, 1 or 127 (user-defined)
    CString userDA;          // at most 48 characters
    CString tertiaryDA;      // empty or 8 hexadecimal digits
    BOOL answerbackEnabled;
    CString answerback;
    int nrcSet;              // 0-11: UK, Dutch, Finnish, French, French Canadian, German,
                             // Italian, Norwegian, Portuguese, Spanish, Swedish, Swiss
    int charsetMode;         // 0 multinational, 1 national
    int supplemental;        // 0 DEC Multinational, 1 ISO Latin-1, 2 ISO Latin-2
};

enum { VT_TAB_COLUMNS = 132 };

class SCAN420_API CTabData {
public:
    CTabData() : pTabs(NULL) {}
    int* pTabs;  // VT_TAB_COLUMNS flags, index = column from 0 (shared by copies)
};

class SCAN420_API CKeyboardData {
public:
    CKeyboardData() {}
    int fkeyAction[5];       // F1-F5: 0 disabled, 1 own action, 2 function key
    int keypadNumeric;       // 1 numeric, 0 application
    int cursorKeysApp;       // 1 application, 0 cursor
    BOOL breakEnabled;
    BOOL autoRepeat;
    BOOL marginBell;
    BOOL composeEnabled;
    int enterSends;          // 0 CR, 1 CR-LF, 2 CR-NULL, 3 LF
    int backspaceSendsBS;    // 1 BS, 0 DEL
    BOOL localEcho;
    int keysActAs;           // 0 terminal keys, 1 Windows keys
};
static_assert(sizeof(CKeyboardData) == 15 * 4, "keyboard data: 15 integers");

// One printer font choice: the default font, or a face, style and size.
class SCAN420_API CPrinterFontInfo {
public:
    CPrinterFontInfo();
    CPrinterFontInfo(const CPrinterFontInfo& other);
    CPrinterFontInfo& operator=(const CPrinterFontInfo& other);
    ~CPrinterFontInfo();
    BOOL useDefault;
    CString style;
    CString faceName;
    int pointSize;
    LOGFONTA logFont;
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONT is 60 bytes");
static_assert(sizeof(CPrinterFontInfo) == 68 + 2 * sizeof(CString), "printer font entry (76 bytes in the 32-bit build)");

class SCAN420_API CPrinterData {
public:
    CPrinterData();
    CPrinterData(const CPrinterData& other);
    CPrinterData& operator=(const CPrinterData& other);
    ~CPrinterData();
    CPrinterFontInfo font80;
    CPrinterFontInfo font132;
    int mode;                // 1 normal, 2 auto print, 3 controller
    int extent;              // 1 entire page, 0 scroll region only
    int controllerHandling;  // 1 normal, 2 line by line
    BOOL emulateLA210;
    BOOL formFeedBetweenPages;
    BOOL formFeedAtEnd;
    HGLOBAL hDevMode;        // the printer's DEVMODE, or 0 (not owned by the record)
    CString driverName;
    CString deviceName;
    CString outputPort;
    int columns;             // above 131 the 132-column font applies
};

class SCAN420_API CReGISData {
public:
    CReGISData();
    BYTE data[48];
};
static_assert(sizeof(CReGISData) == 48, "ReGIS block is 48 bytes");

class SCAN420_API CTekData {
public:
    CTekData();
    BYTE data[20];
};
static_assert(sizeof(CTekData) == 20, "Tektronix block is 20 bytes");

class SCAN420_API CEmulationPropData {
public:
    CEmulationPropData();
    CEmulationPropData(const CEmulationPropData& other);
    CEmulationPropData& operator=(const CEmulationPropData& other);
    ~CEmulationPropData();
    void SetWnd(CWnd* wnd) { m_pWnd = wnd; }

    CDisplayData m_display;
    CColorData m_color;
    CFontData m_font;
    CTerminalData m_terminal;
    CTabData m_tabs;
    CKeyboardData m_keyboard;
    CPrinterData m_printer;
    CReGISData m_regis;
    CTekData m_tek;
    CWnd* m_pWnd;
};

// ---- Callback interface ------------------------------------------------------

// What the library asks of the session document. Slots in declaration order;
// SendToHost and IsConnectionOnHold have no default.
class CScan420Callback {
public:
    virtual int SendToHost(const char* bytes, int length) = 0;                  // 0
    virtual BOOL IsTextCaptureActive() { return 0; }                             // 1
    virtual void PrintDirect() {}                                                // 2
    virtual void ShowEmulationProperties() {}                                    // 3
    virtual void NextSession() {}                                                // 4
    virtual void SendBreak() {}                                                  // 5
    virtual int Reserved6(INT_PTR) { return 0; }                                 // 6
    virtual IVBAScript* GetSessionScript() { return NULL; }                      // 7
    virtual void Reserved8() {}                                                  // 8
    virtual void CloseApplication(INT_PTR) {}                                    // 9
    virtual void ResizeFrame() {}                                                // 10
    virtual void ShowEmulatorBar(BOOL show) {}                                   // 11
    virtual void SetCursorStatus(int row, int column) {}                         // 12 (zero-based)
    virtual void OnHoldState(BOOL held) {}                                       // 13
    virtual BOOL IsConnectionOnHold() = 0;                                       // 14
    virtual void Reserved15(INT_PTR) {}                                          // 15
    virtual void SetConnectTimeActive(BOOL active) {}                            // 16
    virtual void SetPrintMode(int mode) {}                                       // 17: 0 none, 1 print, 2 auto, 3 controller
    virtual int RunScript(char* text, unsigned kind) { return 0; }               // 18
    virtual void LoadButtons(const char* name, BOOL load) {}                     // 19
    virtual void MouseEvent(int button, int modifiers, int action, int typeEol, int buttonsHotkeys,
                            int screenHotkeys, const char* macroName, const char* macroText) {}  // 20
    // The script's key wait: 21 a typed key {character, code, VTWAIT_* flags, 0, virtual key};
    // 22 a key record {value, key, flags, repeat count, 0}.
    virtual int NotifyKeystrokeWait(int a, int b, int c, int d, int e) { return 1; }  // 21
    virtual int NotifyKeyRecordWait(int a, int b, int c, int d, int e) { return 1; }  // 22
    virtual int Reserved23(INT_PTR) { return 1; }                                // 23
    virtual void SetTermType(COMM_TERMTYPE type) {}                              // 24
    virtual int GetButtonsHeight() { return 0; }                                 // 25
    virtual void SetPrintableCount(int count) {}                                 // 26
    virtual HGLOBAL CreatePrinterDevNames() { return NULL; }                     // 27
    virtual void SetDefaultPrinter() {}                                          // 28
    virtual void GetSchemeColors(CString* name, CTextColor* out) {}              // 29

protected:
    ~CScan420Callback() {}
};

// ---- The engine handle ---------------------------------------------------------

class CScan420Engine;

// Terminal levels as GetTerminalLevel answers them.
enum { VTLEVEL_VT420 = 1, VTLEVEL_VT320 = 2, VTLEVEL_VT220 = 3, VTLEVEL_VT100 = 4, VTLEVEL_VT52 = 5, VTLEVEL_ANSI = 6 };

// Cell attribute bits of GetDisplayAttributes.
enum { VTATTR_BOLD = 1, VTATTR_UNDERLINE = 2, VTATTR_BLINK = 4, VTATTR_INVERSE = 8, VTATTR_INVISIBLE = 16,
       VTATTR_PROTECTED = 32 };

// SendKey flags.
enum { VTKEY_CHAR = 1, VTKEY_CODE = 2 };
// Which fields of a typed key for the key wait (callback 21) hold a value.
enum { VTWAIT_CHAR = 1, VTWAIT_CODE = 2, VTWAIT_VK = 4 };

// VT key codes for SendKey (flags VTKEY_CODE) and GetKeyText.
enum {
    VK420_UP = 1, VK420_DOWN, VK420_RIGHT, VK420_LEFT,
    VK420_F1, VK420_F2, VK420_F3, VK420_F4, VK420_F5, VK420_F6, VK420_F7, VK420_F8, VK420_F9, VK420_F10,
    VK420_F11, VK420_F12, VK420_F13, VK420_F14, VK420_F15, VK420_F16, VK420_F17, VK420_F18, VK420_F19, VK420_F20,
    VK420_FIND, VK420_INSERT, VK420_REMOVE, VK420_SELECT, VK420_PREV, VK420_NEXT,
    VK420_PF1, VK420_PF2, VK420_PF3, VK420_PF4,
    VK420_KP0, VK420_KP1, VK420_KP2, VK420_KP3, VK420_KP4, VK420_KP5, VK420_KP6, VK420_KP7, VK420_KP8, VK420_KP9,
    VK420_KPMINUS, VK420_KPCOMMA, VK420_KPPERIOD, VK420_KPENTER,
    VK420_RETURN, VK420_BACKSPACE, VK420_TAB, VK420_ESCAPE,
    VK420_BREAK, VK420_HOLD, VK420_PRINT, VK420_SETUP,
    VK420_LAST = VK420_SETUP,
};

class SCAN420_API CScan420 {
public:
    CScan420();
    ~CScan420();
    CScan420(const CScan420&) = delete;
    BOOL IsActive() const { return m_pEngine != NULL && m_serial != 0; }
    CScan420& operator=(const CScan420& other) {
        m_pEngine = other.m_pEngine;
        m_serial = other.m_serial;
        return *this;
    }

    // Life and attachment.
    BOOL Create(CScan420Callback* callback, CWnd* view, IEventManager* events, int flags);
    void Close();
    BOOL ExchangeConfig(IConfigReadWrite* store);
    BOOL SetDisplayCallback(CDisplayCallback* sink);
    void SetSessionScript(IVBAScript* script);
    void AttachWindows(CWnd* view, CWnd* emulatorBar, CString keymapName);
    BOOL IsSpecialMode();
    void StartSpecial();
    void PrintSpecial();

    // Host data and keys.
    void ProcessHostData(const char* data, int length, int flags);
    BOOL ProcessKey(CKey* key, int a, int b);
    BOOL SendKey(int character, int vtKey, int flags, int reserved, int repeat);
    int TranslateKeyMessage(MSG* msg);  // 0 pass on, 1 handled, 2 make the control character
    void SetKeyModifiers(BOOL shift, BOOL control, BOOL alt);
    int XlateBuffer(char* buffer, int length, int toHost, int oemFile);  // toHost: PC to host set, else host to PC
    BOOL TranslateLiteral(BSTR text, int byteLength, char* out, int outSize, int* count);
    void SetOnline(BOOL online);
    BOOL LoadKeymap(LPCSTR name);
    void GetAuxiliaryMapName(CString* name);
    void SetMenuHotKeys(CString letters);
    int GetDefaultKeyMap(EVENTWORD param);
    void GetKeyText(CString* text, int keyCode, int flags, int character);

    // Window and drawing.
    void Paint(CWnd* wnd, CDC* dc, int which);  // 0 the session view, 1 the emulator bar
    void OnSize(UINT type, int cx, int cy);
    void OnFocus(BOOL gained);
    void OnVScroll(UINT code, int pos);
    void OnHScroll(UINT code, int pos);
    BOOL OnEraseBackground(CDC* dc, CWnd* view);
    void OnClockTimer();
    void OnTimerId1();
    void OnTimerId2();
    void GetCaretInfo(CWnd* wnd, POINT* pos, SIZE* size, BOOL* visible);
    int GetStatusLineHeight(CWnd* frame);
    void Relayout(int flags);
    BOOL OnQueryNewPalette();
    void OnPaletteChanged();
    void ToggleStatusLine();
    void ToggleWideDisplay();
    INT_PTR GetClientFont(int charset, int cellWidth, int cellHeight, int* out, int value, int* lastChar);
    BOOL GetSoftFontBitmap(int* glyphWidth, int* glyphHeight, int* glyphCount, HBITMAP* bitmap);

    // Screen, selection and clipboard.
    void ClearScreen();
    void ClearHistory();
    void CopyScreenToHistory();
    BOOL HasHistory();
    void SelectAll(int withHistory);
    BOOL IsSelectionEmpty();
    int GetSelectionKind();  // 0 none, 1 text, 2 bitmap
    BOOL CopyToClipboard(int table);
    BOOL CopySelectionToFile(LPCSTR path);
    void GetSelectedText(HGLOBAL* out);
    void GetScreenText(HGLOBAL* out, int flags);
    BOOL GetDisplayText(int row, int column, int page, int length, CString& out);
    // The cells' attribute bits of a row from column on (VTATTR_*); the number written.
    int GetDisplayAttributes(int row, int column, int page, int length, WORD* out);
    int GetColumns();
    int GetRows();
    void GetCursorPos(int* row, int* column, int* page, CWnd* view);
    void SetCursorPos(int row, int column, int page, CWnd* view);
    void GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage, CWnd* view);
    BOOL PointToCell(POINT* pt, int* row, int* column, CWnd* view);
    BOOL PointToCellPage(POINT* pt, int* row, int* column, int* page, CWnd* view);
    void HardReset();
    void SoftReset();
    int GetTerminalLevel();

    // Attributes, modes and fonts.
    int ModifyAttrib(int bit, int op);
    int SetAttrib(int bit, BOOL on) { return ModifyAttrib(bit, on ? 0 : 1); }
    BOOL GetAutoWrap();
    void SetAutoWrap(BOOL on);
    BOOL GetInterpretControls();
    void SetInterpretControls(BOOL on);
    int GetFontWidth();
    int GetFontHeight();
    BOOL GetFontAutoSize();
    void SetFontWidth(int width);
    void SetFontHeight(int height);
    void SetFontAutoSize(BOOL on);
    static void CalcFontCellSize(int clientWidth, int clientHeight, int columns, int rows, int* cellWidth,
                                 int* cellHeight, int minWidth, int minHeight);

    // Mouse, selection by mouse and hotlinks.
    BOOL HandleMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL TrackSelection(POINT* pt, BOOL control);  // control: a rectangle of columns
    BOOL SelectWordAt(POINT* pt);
    void EndSelection();
    void CancelSelection();
    BOOL IsPointInSelection(POINT* pt);
    BOOL GetCharAt(POINT* pt, char* out);
    BOOL GetWordAt(POINT* pt, CString* out);
    void EnableDisplayUpdate(BOOL on);
    int HighlightLink(int linkCmd, int row, int first, int last);
    int FindLinkAt(int* row, int* column);

    // Printing and settings.
    void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    void Print();
    void PrintToDC(CDC* dc, int selection);
    void GetProperties(CEmulationPropData* data);
    BOOL ApplyProperties(CEmulationPropData* data);  // nonzero: redraw the view; 0: refit the frame

    CScan420Engine* Engine() const { return IsActive() ? m_pEngine : NULL; }

private:
    CScan420Engine* m_pEngine;
    INT_PTR m_serial;
};
