// The Win32 side of one VT420 session: the portable core with its sinks,
// the session's windows, fonts and colours, keys, hold, selection by mouse,
// printing and the settings. CScan420 forwards every operation here.
#pragma once

#include <host/scan420.h>

#include <memory>
#include <string>
#include <vector>

#include "vt420_colors.h"
#include "vt420_core.h"

#include <host/eventmgr.h>

class CScan420Engine;

// Answers "VTPropGetData" (fills the record) or "VTPropSetData" (applies it).
class CVTPropHandler : public CEventHandlerBase {
public:
    CVTPropHandler(CScan420Engine* engine, bool apply) : m_engine(engine), m_apply(apply) {}
    int Invoke(void** args) override;

private:
    CScan420Engine* m_engine;
    bool m_apply;
};

// Printer output of one job: a file (the port names a path or "FILE:"
// with a path after it) or the named printer in RAW mode.
class CPrintJob {
public:
    ~CPrintJob() { End(); }
    BOOL Begin(const CString& device, const CString& port, LPCSTR docName);
    BOOL Write(const char* data, size_t len);
    void End();
    BOOL IsOpen() const { return m_file != INVALID_HANDLE_VALUE || m_printer != NULL; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_printer = NULL;
};

class CScan420Engine : private scan420::HostSink, private scan420::PrinterSink, private scan420::DisplaySink {
public:
    CScan420Engine(CScan420Callback* callback, HWND view, IEventManager* events);
    ~CScan420Engine() override;

    scan420::Vt420Core& Core() { return m_core; }
    CScan420Callback* Callback() const { return m_callback; }

    // ---- life and attachment (engine.cpp)
    void SetDisplayCallback(CDisplayCallback* sink) { m_sink = sink; }
    void SetSessionScript(IVBAScript* script) { m_script = script; }
    void AttachWindows(HWND view, HWND bar, const CString& keymap);
    void SetViewObject(CWnd* view) { m_viewWnd = view; }

    // ---- host data and keys (engine.cpp)
    void ProcessHostData(const char* data, int length);
    BOOL ProcessKey(CKey* key);
    BOOL SendKey(int character, int vtKey, int flags, int repeat);
    int TranslateKeyMessage(const MSG* msg);
    void SetKeyModifiers(BOOL shift, BOOL control, BOOL alt);
    int XlateBuffer(char* buffer, int length, int toHost, int oemFile);
    BOOL TranslateLiteral(BSTR text, int byteLength, char* out, int outSize, int* count);
    void SetOnline(BOOL online) { m_core.SetOnline(online != 0); }
    BOOL LoadKeymap(LPCSTR name);
    const CString& KeymapName() const { return m_keymap; }
    void SetMenuHotKeys(const CString& letters) { m_menuKeys = letters; }
    void GetKeyText(CString* text, int keyCode, int flags, int character);
    void SetHold(bool held);
    bool Held() const { return m_held; }

    // ---- window and drawing (paint.cpp)
    void Paint(HWND wnd, HDC dc, int which);
    void OnSize(int cx, int cy);
    void OnFocus(BOOL gained);
    void OnVScroll(UINT code, int pos);
    void OnHScroll(UINT code, int pos);
    BOOL OnEraseBackground(HDC dc, HWND wnd);
    void OnClockTimer();
    void OnBlinkTimer();
    void OnPrintTimer();
    void GetCaretInfo(HWND wnd, POINT* pos, SIZE* size, BOOL* visible);
    int StatusLineHeight() const { return m_core.StatusLineType() ? m_cellH : 0; }
    void Relayout();
    void ToggleStatusLine();
    void ToggleWideDisplay();
    INT_PTR GetClientFont(int cellWidth, int cellHeight, int* lastChar);
    BOOL GetSoftFontBitmap(int* glyphWidth, int* glyphHeight, int* glyphCount, HBITMAP* bitmap);
    int CellWidth() const { return m_cellW; }
    int CellHeight() const { return m_cellH; }
    BOOL AutoSize() const { return m_autoSize; }
    void SetCellWidth(int w);
    void SetCellHeight(int h);
    void SetAutoSize(BOOL on);
    void EnableDisplayUpdate(BOOL on);
    // The cell under a client point of the view (line in TextPos numbering).
    bool PointToPos(const POINT& pt, scan420::TextPos* pos) const;
    int TopLine() const { return m_top; }
    void InvalidateAll();

    // ---- hotlink highlights (paint.cpp): kind 1 web, 2 mail
    int HighlightLink(int kind, int row, int first, int last);
    int FindLinkAt(int* row, int* column);

    // ---- selection by mouse (engine.cpp)
    BOOL TrackSelection(const POINT& pt, BOOL block);
    BOOL SelectWordAt(const POINT& pt);
    void EndSelection() { m_dragging = false; }
    void CancelSelection();
    BOOL HandleMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL CopyToClipboard(BOOL table);
    BOOL CopySelectionToFile(LPCSTR path);
    static HGLOBAL TextToGlobal(const std::string& text);

    // ---- printing (print.cpp)
    void OnBeginPrinting(HDC dc);
    void PrintScreen();                        // the screen to the session's printer
    void PrintToDC(HDC dc, BOOL selection);    // the screen or selection as text on a printer DC

    // ---- settings (settings.cpp)
    void GetProperties(CEmulationPropData* data);
    BOOL ApplyProperties(const CEmulationPropData* data);
    BOOL ExchangeConfig(IConfigReadWrite* store);

private:
    // sinks of the core
    void SendToHost(const char* data, size_t len) override;
    void SendBreak() override;
    void PrintBytes(const char* data, size_t len) override;
    void RowChanged(int row, int first_col, int last_col) override;
    void LineSizeChanged(int row, int size) override;
    void CursorMoved(int row, int col) override;
    void EndUpdate() override;
    void Bell() override;
    void ScreenSizeChanged(int cols, int rows) override;
    void StatusLineChanged(int type) override;
    void PrintModeChanged(int mode) override;
    void LevelChanged(int level) override;

    // painting helpers (paint.cpp)
    HFONT Font(bool bold, int lineSize);
    void FreeFonts();
    void PaintLine(HDC dc, const scan420::Line& line, int textLine, int x0, int y, bool status);
    void PaintGlyph(HDC dc, char32_t ch, const RECT& cell, COLORREF fg, int lineSize);
    void InvalidateRow(int row, int first, int last);
    void UpdateScrollBars();
    void CalcCellSizeFor(int clientW, int clientH);
    void NotifyCaret(bool recreate);
    void ScrollToCursor();
    int VisibleRows() const;
    RECT RowRect(int textLine) const;
    bool HasBlink() const;
    int LinkKindAt(int row, int col) const;
    void SetBlinkTimer();

    // keys (engine.cpp)
    bool KeyDown(UINT vk, bool shift, bool ctrl, bool alt);
    bool IsRepeatDropped(LPARAM lParam) const;
    void SendFunctionKey(int index, bool shift);

    // the print job of printer-controller and auto-print data
    void EndPrintJob();
    void FlushPrintData();

    // settings helpers (settings.cpp)
    void SubscribeEvents();
    void UnsubscribeEvents();
    COMM_TERMTYPE TermType() const;

    scan420::Vt420Core m_core;
    CScan420Callback* m_callback;     // not owned; null when the document is gone
    IEventManager* m_events;          // one reference held
    CDisplayCallback* m_sink = nullptr;
    IVBAScript* m_script = nullptr;
    HWND m_view;
    HWND m_bar = NULL;
    CWnd* m_viewWnd = nullptr;        // the session view's object, for the font page's record
    CString m_keymap;
    CString m_menuKeys;
    unsigned m_mods = 0;              // modifiers set by an outside client
    bool m_modsSet = false;
    bool m_dropChar = false;          // the WM_CHAR of a key already sent
    MSG m_translated = {};            // the key-down pre-translation sent, which is dispatched after it

    // hold screen: host data wait while held
    bool m_held = false;
    std::string m_heldData;

    // drawing
    CTextColor m_colors;
    CString m_face = "Courier New";
    int m_cellW = 8, m_cellH = 16;
    int m_minW = 4, m_minH = 8;
    BOOL m_autoSize = FALSE;
    BOOL m_snapWindow = FALSE;
    int m_clientW = 0, m_clientH = 0;
    int m_shownCols = 0, m_shownRows = 0;  // the size the document last learnt
    int m_top = 0;                    // first displayed line (negative: history)
    int m_left = 0;                   // first displayed column
    bool m_blinkOn = true;
    bool m_blinkTimer = false;
    bool m_focus = false;
    bool m_caretOnStatus = false;
    bool m_updates = true;
    bool m_cursorUnderline = false;
    HFONT m_fonts[2][4] = {};         // [bold][line size]

    // highlighted hotlinks of the screen's rows and their sum (the rescan compares it)
    struct Link {
        int row, first, last, kind;
    };
    std::vector<Link> m_links;
    long long m_linkSum = 0;

    // selection by mouse
    bool m_dragging = false;
    scan420::TextPos m_anchor;

    // settings without a place in the core
    CDisplayData m_display;
    CKeyboardData m_keys;
    CTerminalData m_terminal;
    CPrinterData m_printer;
    CReGISData m_regis;
    CTekData m_tek;
    int m_tabs[VT_TAB_COLUMNS] = {};

    // printing
    CPrintJob m_job;
    std::string m_jobData;            // printer-port bytes not yet written
    bool m_jobTimer = false;
    bool m_jobFailed = false;         // no printer for this job: its data are dropped

    // named events "VTPropGetData" and "VTPropSetData"
    std::unique_ptr<CVTPropHandler> m_getHandler, m_setHandler;
    DWORD m_getCookie = 0, m_setCookie = 0;
};

// Timer ids the library sets on the session view.
enum { SCAN420_TIMER_BLINK = 1, SCAN420_TIMER_PRINT = 2 };
