// Display sink: hands every screen change of a terminal engine to the host's
// outside display target (the view registry) instead of the session window.
// The plain CDisplayCallback (which ignores every report) is the engine's own.
#pragma once

#include <host/components.h>
#include "display_callback.h"

class CDisplaySinkAdapter : public CDisplayCallback {
public:
    // Nothing is owned; the target and its id never change.
    CDisplaySinkAdapter(CScreenTextSource* source, IViewRegistry* target, int targetId);

    int ScreenSizeChanged(int columns, int rows, const SCREEN_CELL* blank, int extraRow, int w5, int w6) override;
    int AreaChanged(const SCREEN_POS* a, const SCREEN_POS* b, const SCREEN_CELL* cell, int w4, int w5) override;
    int CellChanged(const SCREEN_POS* pos, const SCREEN_CELL* cell, const SCREEN_REGION* region, int flag,
                    int foreground, int background) override;
    int EndUpdate() override;
    int CellRunChanged(const SCREEN_POS* pos, int count, const SCREEN_CELL* cell, const SCREEN_REGION* region,
                       int w5, int w6) override;
    int LineSizeChanged(int row, const SCREEN_ROW* rowRecord) override;
    int CursorMoved(const SCREEN_POS* pos) override;
    int CaretChanged(int wanted, int block) override;
    int Bell(int kind) override;
    int RangeChanged(int w1, int w2, const SCREEN_CELL* cell, const SCREEN_REGION* region, int w5, int w6) override;
    int HasTarget() override { return 1; }
    int WordNotice(int w) override;
    int SetButtonData(int a, int b, int c, const char* text1, const char* text2) override;
    int ByteWordNotice(int b, int w) override;

    // The target's attribute mask of a cell attribute word.
    static BYTE AttributeMask(uint16_t attr);
    // Character, set number and attribute mask packed in one word.
    static DWORD CellWord(const SCREEN_CELL* cell);
    // Target code of a row's line size mode.
    static DWORD LineSizeCode(int lineSize);

    IViewRegistry* Target() const { return m_target; }
    int TargetId() const { return m_targetId; }

private:
    struct RegionWords {
        int left, lastColumn, lastRow, top;
    };
    RegionWords Region(const SCREEN_REGION* region) const;

    IViewRegistry* m_target;  // not owned
    int m_targetId;
};
