// Screen-change reports of a text engine. The base class ignores every report
// (a session drawing in its own window); an adapter for an outside display
// target derives from it.
#pragma once
#include "screen_types.h"

// What a display target may ask of the screen.
class CScreenTextSource {
public:
    virtual ~CScreenTextSource() = default;
    // Writes -1 to both results, so a caller gets defined values even from a source that does not
    // override this. Both pointers must be valid, as they are not checked.
    virtual void GetCellColors(const uint8_t* attributes, int* foreground, int* background, int row) {
        (void)attributes; (void)row;
        *foreground = -1;
        *background = -1;
    }
    // A source that does not override these two reports an empty screen of 0 by 0.
    virtual int GetColumns() { return 0; }
    virtual int GetRows() { return 0; }
};

// Every report here has an empty body and answers 0, so an adapter overrides just the ones its
// target needs. An override must match the parameter list exactly, otherwise it becomes a separate
// method and the empty one still runs.
class CDisplayCallback {
public:
    // The source may be left out, and TextSource then answers nullptr, so an adapter must check
    // before it asks for colours or sizes. The pointer is merely kept, so the source has to
    // outlive its use here.
    explicit CDisplayCallback(CScreenTextSource* source = nullptr) : m_source(source) {}
    virtual ~CDisplayCallback() = default;
    virtual int ScreenSizeChanged(int columns, int rows, const SCREEN_CELL* blank, int extraRow, int w5, int w6) { return 0; }
    virtual int Spare1(int, int, int, int, int) { return 0; }
    virtual int Spare2(int, int) { return 0; }
    virtual int AreaChanged(const SCREEN_POS* a, const SCREEN_POS* b, const SCREEN_CELL* cell, int w4, int w5) { return 0; }
    virtual int CellChanged(const SCREEN_POS* pos, const SCREEN_CELL* cell, const SCREEN_REGION* region, int flag,
                            int foreground, int background) { return 0; }
    virtual int EndUpdate() { return 0; }
    virtual int CellRunChanged(const SCREEN_POS* pos, int count, const SCREEN_CELL* cell, const SCREEN_REGION* region,
                               int w5, int w6) { return 0; }
    virtual int Spare3(int, int, int, int, int) { return 0; }
    virtual int LineSizeChanged(int row, const SCREEN_ROW* rowRecord) { return 0; }
    virtual int CursorMoved(const SCREEN_POS* pos) { return 0; }
    virtual int CaretChanged(int wanted, int block) { return 0; }
    virtual int Bell(int kind) { return 0; }
    virtual int RangeChanged(int w1, int w2, const SCREEN_CELL* cell, const SCREEN_REGION* region, int w5, int w6) { return 0; }
    virtual int Scrolled(int columns, int rows, const SCREEN_REGION* region, int w4, int w5) { return 0; }
    // The base answers 0; an adapter that stands for a real target has to override this to say so.
    virtual int HasTarget() { return 0; }
    virtual int WordNotice(int w) { return 0; }
    virtual int SetButtonData(int a, int b, int c, const char* text1, const char* text2) { return 0; }
    virtual int ByteWordNotice(int b, int w) { return 0; }

    CScreenTextSource* TextSource() const { return m_source; }

protected:
    CScreenTextSource* m_source;  // not owned
};
