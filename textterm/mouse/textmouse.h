// The mouse actions of a text session view: type the character, word or
// marked text under the pointer, move the terminal cursor to a clicked cell by
// cursor keys, run the event's macro, show the view's pop-up menu; named keys
// of the personality typed as keys. The Wyse map adds its key names and types
// Return as the end-of-line key.
#pragma once

#include <cursormove.h>
#include <mouseactions.h>

#include <string>

#include "screen_types.h"

class CTextEngine;
class CTextDispView;
class CTextSelection;

class CTextMouseActions : public CMouseActionMap, protected CCursorMover::Owner {
public:
    enum { MOVE_TICK_MS = 20, TIMER_SELECTION = 17, SELECTION_TICK_MS = 20 };

    CTextMouseActions(CTextEngine* engine, const MouseNamedKey* table, int count);

    HGLOBAL GetSelectionDataAt(POINT* point) override;
    BOOL ExtendSelection(POINT* point, BOOL start) override;
    BOOL SelectWordAt(POINT* point) override;
    void EndSelection() override;
    void StopTracking() override { m_scrollDirection = 0; }
    BOOL HasSelection() override;
    int ActionTypeSelectedChar(MouseActionEntry* entry, POINT* point) override { return TypeCharAction(entry, point, false); }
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
    BOOL OnTimer(UINT_PTR id) override;

    bool GetWordAt(POINT* point, std::string* word) override;
    bool GetCharAt(POINT* point, char* c) override;
    std::string GetMarkedText() override;
    BOOL TypeBytes(const char* bytes, int length) override;
    bool ClickedCellAt(POINT* point, int* row, int* column) override;
    // count cursor keys in a direction (CCursorMover::LEFT ...).
    void SendCursorKeys(int direction, int count) override {}
    int Phase() const { return m_mover.Phase(); }

protected:
    CTextDispView* TextView() const;
    CTextSelection* Selection() const;
    bool CellAt(POINT* point, SCREEN_POS* cell) const;
    void GetCursor(int* row, int* column) override;
    void MoveEnded(bool finished) override;

    CTextEngine* m_engine;
    CCursorMover m_mover{this, MOVE_TICK_MS};
    // A drag beyond the top or bottom of the view scrolls it every tick (-1 up, 1 down).
    UINT_PTR m_selectionTimer = 0;
    int m_scrollDirection = 0;
    POINT m_lastPoint = {0, 0};
    MouseActionEntry m_eventCopy = {};
};

class CWyseMouseActions : public CTextMouseActions {
public:
    explicit CWyseMouseActions(CTextEngine* engine);
    void FixupEvent(int event) override;
    void SendEndOfLineKey() override { SendKeyNumber(65); }
    void SendKeyNumber(int key) override;
    void SendCursorKeys(int direction, int count) override;
};
