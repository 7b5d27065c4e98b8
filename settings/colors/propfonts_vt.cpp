// The Fonts page in a VT420 session: the font record of the session's
// settings, the automatic size by the VT420 library's rule.
#include "propfonts.h"

#include <algorithm>

#include <host/scan420.h>

namespace {
void CalcVtCell(int width, int height, int rows, int columns, int minWidth, int minHeight, int* cellWidth,
                int* cellHeight)
{
    CScan420::CalcFontCellSize(width, height, columns, rows, cellWidth, cellHeight, minWidth, minHeight);
}
}  // namespace

void CPropFonts::ExchangeRecords(CPropRecords& records, BOOL toRecords)
{
    if (!records.vtData)
        return;
    CFontData& f = records.vtData->m_font;
    int settings[SETTINGS] = {f.autoSize, f.snapWindow, f.width, f.height, f.minWidth, f.minHeight, 1};
    if (!toRecords) {
        // The record's sizes within the fields' ranges, and at least the minimums.
        settings[MIN_WIDTH] = std::clamp(settings[MIN_WIDTH], 3, 15);
        settings[MIN_HEIGHT] = std::clamp(settings[MIN_HEIGHT], 4, 37);
        settings[WIDTH] = std::max(std::clamp(settings[WIDTH], 3, 15), settings[MIN_WIDTH]);
        settings[HEIGHT] = std::max(std::clamp(settings[HEIGHT], 4, 37), settings[MIN_HEIGHT]);
        ExchangeSettings(settings, FALSE);
        if (!f.faceName.IsEmpty())
            lstrcpynA(m_preview.lfFaceName, f.faceName, LF_FACESIZE);
        m_calc = CalcVtCell;
        m_window = f.pWnd;
        m_rows = f.rows > 0 ? f.rows : 24;
        m_columns = f.columns > 0 ? f.columns : 80;
        return;
    }
    ExchangeSettings(settings, TRUE);
    f.autoSize = settings[AUTO_SIZE];
    f.snapWindow = settings[SNAP];
    f.width = settings[WIDTH];
    f.height = settings[HEIGHT];
    f.minWidth = settings[MIN_WIDTH];
    f.minHeight = settings[MIN_HEIGHT];
}
