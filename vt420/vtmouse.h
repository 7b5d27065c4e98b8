// The VT420 session's mouse actions and popup keyboard: the view's mouse-action
// map carried out through the VT420 library (selection, typing words and keys,
// moving the cursor, the pop-up menu), and the on-screen keyboard's keys sent
// as the VT420 keyboard sends them.
#pragma once

#include <cursormove.h>
#include <mouseactions.h>
#include <popupkbd.h>

#include <string>

class CScan420;
class CVT420Doc;

// Key numbers of the VT420 keyboard (the on-screen keyboard's and the named
// keys' numbering), and the library's key code of one (0: none).
enum {
    VTKEYNO_HOLD = 1, VTKEYNO_SETUP = 3, VTKEYNO_SESSION = 4, VTKEYNO_BREAK = 5, VTKEYNO_EXIT = 10,
    VTKEYNO_HELP = 15, VTKEYNO_DO = 16, VTKEYNO_LESS = 68, VTKEYNO_DELETE = 69, VTKEYNO_TAB = 70, VTKEYNO_RETURN = 71,
    VTKEYNO_COMPOSE = 78, VTKEYNO_FIND = 80, VTKEYNO_UP = 86, VTKEYNO_LEFT = 87, VTKEYNO_DOWN = 88,
    VTKEYNO_RIGHT = 89, VTKEYNO_PF1 = 90, VTKEYNO_KP0 = 94, VTKEYNO_KPPERIOD = 104, VTKEYNO_KPMINUS = 105,
    VTKEYNO_KPCOMMA = 106, VTKEYNO_ENTER = 107, VTKEYNO_SPACE = 108, VTKEYNO_COUNT = 128
};
int VTKeyNumberToLibrary(int keyNumber);

class CVTMouseActions : public CMouseActionMap, protected CCursorMover::Owner {
public:
    enum { MOVE_TICK_MS = 200 };
    CVTMouseActions(CScan420* scan, CVT420Doc* doc);

    BOOL OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HGLOBAL GetSelectionDataAt(POINT* point) override;
    BOOL ExtendSelection(POINT* point, BOOL start) override;
    BOOL SelectWordAt(POINT* point) override;
    void EndSelection() override;
    void StopTracking() override;
    BOOL HasSelection() override;
    void FixupEvent(int event) override;
    int ActionTypeSelectedChar(MouseActionEntry* entry, POINT* point) override { return TypeCharAction(entry, point, true); }
    int ActionTypeFirstChar(MouseActionEntry* entry, POINT* point) override { return TypeWordAction(entry, point, true); }
    int ActionTypeSelectedWord(MouseActionEntry* entry, POINT* point) override { return TypeWordAction(entry, point, false); }
    int ActionTypeMarkedRegion(MouseActionEntry* entry, POINT* point) override { return TypeMarkedAction(entry, point); }
    int ActionMoveCursor(MouseActionEntry* entry, POINT* point) override;
    int ActionTypeEndOfLine(MouseActionEntry*) override
    {
        SendEndOfLineKey();
        return 0;
    }
    int ActionRunMacro(MouseActionEntry* entry, POINT* point) override { return RunEventMacro(entry->macroName, point); }
    int ActionPopupMenu(MouseActionEntry* entry, POINT* point) override;
    BOOL OnTimer(UINT_PTR id) override { return m_mover.OnTimer(id); }

    bool GetWordAt(POINT* point, std::string* word) override;
    bool GetCharAt(POINT* point, char* c) override;
    std::string GetMarkedText() override;
    BOOL TypeBytes(const char* bytes, int length) override;
    void SendEndOfLineKey() override { SendKeyNumber(VTKEYNO_RETURN); }
    void SendKeyNumber(int keyNumber) override;
    bool ClickedCellAt(POINT* point, int* row, int* column) override;
    int Phase() const { return m_mover.Phase(); }

protected:
    bool Active() const;
    void GetCursor(int* row, int* column) override;
    void SendCursorKeys(int direction, int count) override;
    void MoveEnded(bool finished) override;

    CScan420* m_scan;
    CVT420Doc* m_doc;
    CCursorMover m_mover{this, MOVE_TICK_MS};
    MouseActionEntry m_eventCopy = {};
    bool m_displayOff = false;  // a fast move turned the library's screen updates off
};

// The on-screen keyboard of a VT420 session: its keys typed through the
// library, the characters of the session language's layout.
class CVTPopupKeyboard : public CPopupKeyboard {
public:
    enum { kKeyboardId = 1 };
    CVTPopupKeyboard(IEventManager* events, CVT420Doc* doc) : CPopupKeyboard(events), m_doc(doc) {}
    int OnVKPressed(EVENTWORD keyCode, EVENTWORD word0) override;
    int GetKeyChar(int keyCode, int shift, int ctrlBits, int altBits) override;
    CString& GetKeyText(CString& out, const POPUP_KEY_RECORD* key) override;
    // The character of a key number in a language's layout (0: none).
    static int LayoutChar(LANGID language, int keyNumber, bool shift, bool control);

protected:
    LPCSTR ModuleKey() const override;

private:
    CVT420Doc* m_doc;
};
