// The mouse-action map of a session view: 18 mouse events (double, middle and
// right clicks with their modifiers), each bound to an action, stored in the
// session file's "Mouse" section; left-button selection tracking, the OLE drag
// of the selection and text dropped on the view. Every action and selection
// step is a hook that a personality's map carries out.
#pragma once

#include <afxwin.h>
#include <afxole.h>

#include <string>

struct IConfigReadWrite;
struct IVBAScript;
class CAllEmView;

enum MOUSEEVENT_TYPE {
    MOUSE_LEFT_DBLCLK = 0, MOUSE_ALT_LEFT_DBLCLK, MOUSE_MIDDLE, MOUSE_SHIFT_MIDDLE, MOUSE_CTL_MIDDLE,
    MOUSE_ALT_MIDDLE, MOUSE_MIDDLE_DBLCLK, MOUSE_SHIFT_MIDDLE_DBLCLK, MOUSE_CTL_MIDDLE_DBLCLK,
    MOUSE_ALT_MIDDLE_DBLCLK, MOUSE_RIGHT, MOUSE_SHIFT_RIGHT, MOUSE_CTL_RIGHT, MOUSE_ALT_RIGHT,
    MOUSE_RIGHT_DBLCLK, MOUSE_SHIFT_RIGHT_DBLCLK, MOUSE_CTL_RIGHT_DBLCLK, MOUSE_ALT_RIGHT_DBLCLK,
    MOUSE_EVENT_COUNT, MOUSE_NO_EVENT = -1
};

enum MOUSEACTION_TYPE {
    MA_NONE = 0, MA_TYPE_CHAR, MA_TYPE_FIRST_CHAR, MA_TYPE_WORD, MA_TYPE_REGION, MA_MOVE_CURSOR,
    MA_MOVE_CURSOR_OLD, MA_TYPE_EOL, MA_RUN_MACRO, MA_POPUP_MENU, MA_TYPE_WORD_AS_KEY, MA_TYPE_ENTER,
    MA_LAST = MA_TYPE_ENTER
};

// One event's binding; the mouse-action dialog copies it as a block.
struct MouseActionEntry {
    int action;
    BOOL typeEndOfLine;
    BOOL buttonsHotkeys;
    BOOL screenHotkeys;
    char macroName[260];  // byte 259 is always 0
};

// A subclass's named key: name (upper case), kind (nonzero: a terminal key number), value.
struct MouseNamedKey {
    const char* name;
    int kind;
    int value;
};

class CMouseActionMap;

class CDragDropHelper : public COleDropTarget {
public:
    explicit CDragDropHelper(CMouseActionMap* map) : m_map(map) {}
    BOOL Register(CAllEmView* view);
    // Offers the text (the data source owns it from now on); TRUE when it was dropped.
    BOOL StartDrag(HGLOBAL data);
    DROPEFFECT GetDropEffect(DWORD keyState) const;
    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

private:
    CMouseActionMap* m_map;
    COleDataSource m_source;
    CAllEmView* m_view = nullptr;
    BOOL m_textAvailable = FALSE;
};

class CMouseActionMap {
public:
    CMouseActionMap(const MouseNamedKey* table, int count);
    virtual ~CMouseActionMap();
    CMouseActionMap(const CMouseActionMap&) = delete;
    CMouseActionMap& operator=(const CMouseActionMap&) = delete;

    virtual void SetAction(int event, int action);
    virtual void ReadEvent(IConfigReadWrite* store, int event, int defaultAction, const int* overrides);
    virtual void WriteEvent(IConfigReadWrite* store, int event);
    virtual int DispatchMouseEvent(UINT message, UINT keyFlags, POINT* point);
    virtual BOOL OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual HGLOBAL GetSelectionDataAt(POINT*) { return nullptr; }
    virtual BOOL ExtendSelection(POINT*, BOOL start) { return FALSE; }
    virtual BOOL SelectWordAt(POINT*) { return FALSE; }
    virtual void EndSelection() {}
    virtual void StopTracking() {}
    virtual BOOL TypeNamedKey(const char* word, BOOL keysOnly);
    virtual BOOL HasSelection() { return m_hasSelection; }
    virtual const int* GetDefaultActions() { return nullptr; }
    virtual void OnMoveCursorHere();
    virtual void OnSendWordToHost();
    virtual void OnSendToHost();
    virtual void SetEventAction(int button, int modifiers, int action, BOOL eol, BOOL buttons, BOOL screen,
                                const char* macroName, const char* macroText);
    virtual void FixupEvent(int event);
    // An event bound to a script of the older language: asked, its script
    // translated into the event's sub, or the mapping removed.
    virtual void ConvertOSLMacro(MouseActionEntry* entry, int event);
    virtual const MouseNamedKey* LookupNamedKey(const char* word);
    virtual int ActionNone(MouseActionEntry*) { return 0; }
    virtual int ActionTypeSelectedChar(MouseActionEntry*, POINT*) { return 0; }
    virtual int ActionTypeFirstChar(MouseActionEntry*, POINT*) { return 0; }
    virtual int ActionTypeSelectedWord(MouseActionEntry*, POINT*) { return 0; }
    virtual int ActionTypeMarkedRegion(MouseActionEntry*, POINT*) { return 0; }
    virtual int ActionMoveCursor(MouseActionEntry*, POINT*) { return 0; }
    virtual int ActionTypeEndOfLine(MouseActionEntry*) { return 0; }
    virtual int ActionRunMacro(MouseActionEntry*, POINT*) { return 0; }
    virtual int ActionPopupMenu(MouseActionEntry*, POINT*) { return 0; }
    virtual int ActionTypeWordAsKey(MouseActionEntry*, POINT*) { return 0; }
    virtual int ActionTypeEnterKey(MouseActionEntry*) { return 0; }
    // A timer of the view that the view itself does not use; TRUE when it was the map's.
    virtual BOOL OnTimer(UINT_PTR id) { return FALSE; }

    // What the personality's map gives the typing actions (nothing here).
    virtual bool GetWordAt(POINT*, std::string*) { return false; }
    virtual bool GetCharAt(POINT*, char*) { return false; }
    virtual std::string GetMarkedText() { return std::string(); }
    // Bytes to the host as pasted text.
    virtual BOOL TypeBytes(const char*, int) { return FALSE; }
    virtual void SendEndOfLineKey() {}
    // A terminal key of the personality's named-key table.
    virtual void SendKeyNumber(int) {}
    // The screen cell under a point, for the last clicked row and column.
    virtual bool ClickedCellAt(POINT*, int* row, int* column) { return false; }

    void Attach(CAllEmView* view);
    int ExchangeConfig(IConfigReadWrite* store, const int* overrides);
    void ApplyEvents(int event);
    void StoreEventMacro(MouseActionEntry* entry, int event, const char* text);
    IVBAScript* GetSessionScript();
    static CString GetEventSubName(int event);
    static const char* GetEventKey(int event);
    void ClearAll();

    MouseActionEntry& Entry(int event) { return m_entries[event]; }
    CAllEmView* GetView() const { return m_view; }
    BOOL IsTracking() const { return m_tracking; }
    // The mouse's button count, 0 when the system reports none or more than 3.
    int GetMouseButtons() const { return m_mouseButtons; }
    void SetMouseButtons(int buttons) { m_mouseButtons = buttons < 0 || buttons > 3 ? 0 : buttons; }
    BOOL GetQueryPopupMenu() const { return m_queryPopupMenu; }
    BOOL GetMouseMoveSlow() const { return m_mouseMoveSlow; }
    void SetMouseMoveSlow(BOOL slow) { m_mouseMoveSlow = slow; }
    POINT GetPopupPoint() const { return m_popupPoint; }
    CDragDropHelper& DropTarget() { return m_dropTarget; }
    // The built-in default action of an event.
    static int DefaultAction(int event);

    // The typing actions over those: the character (actions 1), the word or
    // its first byte (2, 3), the marked text (4); each answers as the action.
    int TypeCharAction(MouseActionEntry* entry, POINT* point, bool returnWithoutChar);
    int TypeWordAction(MouseActionEntry* entry, POINT* point, bool firstOnly);
    int TypeMarkedAction(MouseActionEntry* entry, POINT* point);
    // The event's macro of the session script (action 8 and after the others).
    int RunEventMacro(const char* name, POINT* point);
    // After a cursor move of entry's event: on reaching the cell, its end of line and macro.
    void EndCursorMove(bool finished, const MouseActionEntry& entry);
    int ClickedRow() const { return m_clickedRow; }
    int ClickedColumn() const { return m_clickedColumn; }

protected:
    // The session's language and a text of the module in it.
    LANGID Language() const;
    CString Text(UINT id) const;
    // Action 9 over the module's menu menuId: its first sub-menu at the point,
    // item 3902 rewritten for the selection or the word at the point.
    int ShowPopupMenu(UINT menuId, POINT* point);
    bool HotkeyHandled(MouseActionEntry* entry, const std::string& word);
    void OnLButtonDown(UINT keyFlags, POINT point);
    void OnMouseMove(POINT point);
    void OnLButtonUp(UINT keyFlags, POINT point);
    void ExchangeEvent(IConfigReadWrite* store, int event, int defaultAction, const int* overrides);
    int RunAction(MouseActionEntry* entry, POINT* point);
    void ReleaseDragData();

    CAllEmView* m_view = nullptr;
    BOOL m_tracking = FALSE;
    int m_selectControl = 0;        // MK_CONTROL of the press that started the selection
    BOOL m_hasSelection = FALSE;
    RECT m_dragRect = {0, 0, 0, 0};
    HGLOBAL m_dragData = nullptr;
    int m_clickedColumn = 0;        // the last clicked cell, for the subclass
    int m_clickedRow = 0;
    int m_mouseButtons = 0;
    BOOL m_mouseMoveSlow = FALSE;
    BOOL m_queryPopupMenu = FALSE;
    BOOL m_convertAll = FALSE;
    CMapStringToPtr m_namedKeys;
    MouseActionEntry m_entries[MOUSE_EVENT_COUNT];
    POINT m_popupPoint = {0, 0};
    CDragDropHelper m_dropTarget;
};
