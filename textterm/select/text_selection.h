// The selection of a screen page and the screen's text as bytes: as lines or as a
// table for the clipboard, for a file, for the automation model and the printer.
// Positions count rows from the page's top row (history rows are negative).
#pragma once
#include <string>

#include "screen_types.h"

class CTextScreen;
class CCharsetTranslator;

class CTextSelection {
public:
    CTextSelection(CTextScreen* screen, CCharsetTranslator* translator) : m_screen(screen), m_translator(translator) {}

    void Select(const SCREEN_POS& from, const SCREEN_POS& to, bool block = false);
    void SetEnd(const SCREEN_POS& pos);
    void Clear(bool redraw);
    bool HasSelection() const { return m_hasSelection; }
    bool IsBlock() const { return m_block; }
    SCREEN_POS First() const { return m_first; }
    SCREEN_POS Last() const { return m_last; }
    // A drag reaching a cell (the view turns the mouse point into the cell and says
    // whether it lies within the first cell width of the left edge); answers has selection.
    bool TrackCell(const SCREEN_POS& cell, bool nearLeftEdge);
    void MarkRange(int row, int from, int to, bool on, bool invalidate);
    void MarkSelection(const SCREEN_POS& from, const SCREEN_POS& to, bool on, bool invalidate);

    // Text of from .. to (reading order): line ends after the first row, after the
    // middle rows when asked, none after the last; table mode turns runs of blanks into TABs.
    std::string BuildText(const SCREEN_POS& from, const SCREEN_POS& to, bool middleLineEnds, bool table,
                          bool firstLineEnd = true);
    void AppendRowText(std::string& out, int row, int from, int to, bool lineEnd, bool table);

    // Empty when there is no selection.
    std::string GetSelectedText(bool table);
    std::string GetScreenText(bool withHistory);
    std::string GetRowsText(int firstRow, bool protectedAsBlank, bool lineEnds);
    // length cells from the position in reading order, wrapping at the row width.
    std::string RowText(const SCREEN_POS& pos, int length, bool lineEnds);
    bool CopyToFile(const std::string& path);

    // The word around a cell: start and end columns on its row.
    bool WordBounds(const SCREEN_POS& pos, int* start, int* end);
    bool SelectWordAt(const SCREEN_POS& pos);
    bool WordAt(const SCREEN_POS& pos, std::string* word);

    static bool Before(const SCREEN_POS& a, const SCREEN_POS& b) { return (a.row - b.row) * 208 + a.column - b.column < 0; }
    bool printerForm = false;

private:
    std::string Build(const SCREEN_POS& from, const SCREEN_POS& to, bool middleLineEnds, bool table, bool firstLineEnd,
                      bool block);
    const SCREEN_CELL* CellAt(int row, int column) const;
    bool ValidRow(int row) const;

    CTextScreen* m_screen;
    CCharsetTranslator* m_translator;
    bool m_anchored = false;
    bool m_hasSelection = false;
    bool m_block = false;
    SCREEN_POS m_anchor{0, 0, 0}, m_end{0, 0, 0}, m_first{0, 0, 0}, m_last{0, 0, 0};
    bool m_protectedAsBlank = false;
};
