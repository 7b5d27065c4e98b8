// The Fonts page in a Wyse session: the cell-size settings of the text screen.
#include "propfonts.h"

#include "text_engine.h"
#include "text_screen.h"

void CPropFonts::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    CTextScreen* screen = records.engine ? records.engine->Screen() : nullptr;
    if (!screen)
        return;
    CTextFontSizes& f = screen->fontSizes;
    // The order is that of the AUTO_SIZE to ADJUSTABLE enum, by which the page indexes the block.
    int settings[SETTINGS] = {f.fitToWindow, screen->autoSizeWindow, f.cellWidth, f.cellHeight,
                              f.minWidth,    f.minHeight,            f.sizeAdjustable};
    // Serves both directions: loading reads the array into the page, saving overwrites it for the
    // assignments below.
    ExchangeSettings(settings, toRecords);
    if (!toRecords) {
        // ValidateSizes does nothing until this is set. m_window is left alone here.
        m_calc = CalcCellSize;
        m_rows = screen->Rows();
        m_columns = screen->Columns();
        return;
    }
    f.fitToWindow = settings[AUTO_SIZE];
    screen->autoSizeWindow = settings[SNAP];
    f.cellWidth = settings[WIDTH];
    f.cellHeight = settings[HEIGHT];
    f.minWidth = settings[MIN_WIDTH];
    f.minHeight = settings[MIN_HEIGHT];
}
