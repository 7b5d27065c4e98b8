/*
 * Tracks the print mode and holds text until the session fetches it. There are two stores: a fixed
 * buffer for bytes appended while a mode is on, and a string for rows read from the screen.
 * PostPrintCommand asks the host for a print job, and TakeDirectText hands the text over and
 * empties the store it came from. Mode changes pass through UpdatePrintMode, which reports them
 * and asks for a job for buffered bytes when printing ends.
 */
#include "text_printer.h"

#include <cstring>

#include "text_engine.h"
#include "text_screen.h"
#include "text_selection.h"

void CTextPrinter::PostPrintCommand() {
    if (ITextHost* host = m_engine->Host()) host->PostPrintCommand();
}

void CTextPrinter::SetControllerMode(bool on) {
    if (on == IsControllerMode()) return;
    // An outside display target keeps the text on its screen.
    if (m_engine->HasExternalDisplay()) return;
    if (!on && IsAutoPrintMode()) return;
    // One variable holds the mode, so turning this on replaces auto print.
    m_mode = on ? MODE_CONTROLLER : MODE_OFF;
    UpdatePrintMode();
}

void CTextPrinter::SetAutoPrintMode(bool on) {
    if (on == IsAutoPrintMode()) return;
    if (!on && IsControllerMode()) return;
    m_mode = on ? MODE_AUTOPRINT : MODE_OFF;
    UpdatePrintMode();
}

void CTextPrinter::PrintModesOff() {
    SetAutoPrintMode(false);
    SetControllerMode(false);
}

void CTextPrinter::UpdatePrintMode() {
    // Repeated calls, such as those from ApplySettings, report an unchanged mode only once.
    if (m_mode == m_reported) return;
    if (ITextHost* host = m_engine->Host())
        host->UpdatePrintPane(m_mode == MODE_CONTROLLER ? PANE_CONTROLLER : m_mode == MODE_AUTOPRINT ? PANE_AUTOPRINT
                                                                                                     : PANE_IDLE);
    const bool left = m_mode == MODE_OFF;
    // Updated before the flush, so a nested call finds nothing left to report.
    m_reported = m_mode;
    if (left) FlushPrintData();
}

void CTextPrinter::FlushPrintData() {
    if (m_buffered > 0) PostPrintCommand();
}

bool CTextPrinter::AppendPrintData(const char* bytes, int n) {
    // The result is false in controller mode and true otherwise, even when the bytes were dropped.
    if (m_mode == MODE_OFF) return true;
    // A run that does not fit is dropped whole.
    if (n > 0 && m_buffered + n < BUFFER_SIZE) {
        std::memcpy(m_buffer + m_buffered, bytes, size_t(n));
        m_buffered += n;
    }
    return m_mode == MODE_AUTOPRINT;
}

bool CTextPrinter::AppendLineEnd() {
    if (m_mode == MODE_OFF) return true;
    // Both bytes go in or neither, so a full buffer never ends in a lone carriage return.
    if (m_buffered + 2 < BUFFER_SIZE) {
        m_buffer[m_buffered++] = '\r';
        m_buffer[m_buffered++] = '\n';
    }
    return m_mode != MODE_CONTROLLER;
}

void CTextPrinter::PrintRows(int firstRow, bool protectedAsBlank) {
    CTextScreen* screen = m_engine->Screen();
    if (!screen) return;
    // The view's selection of the page when it has one, else one for this text only.
    CTextSelection own(screen, m_engine->Translator());
    CTextSelection* selection = screen->Page().selection ? screen->Page().selection : &own;
    // The selection may belong to the view, so its flag is put back after the text is read.
    const bool form = selection->printerForm;
    selection->printerForm = true;
    std::string text = selection->GetRowsText(firstRow, protectedAsBlank, true);
    selection->printerForm = form;
    // Text that was not printed yet is replaced.
    m_hostText = text.size() > 1 ? text : std::string();
    // Text of a single character or less counts as empty and asks for no job.
    if (!m_hostText.empty()) PostPrintCommand();
}

bool CTextPrinter::TakeDirectText(std::string* text, bool* rows) {
    // Rows come first: with rows and 5 buffered bytes waiting, the first call returns the rows,
    // the second the 5 bytes and the third false.
    if (rows) *rows = !m_hostText.empty();
    if (!m_hostText.empty()) {
        text->swap(m_hostText);
        m_hostText.clear();
        return true;
    }
    if (m_buffered <= 0) return false;
    text->assign(m_buffer, size_t(m_buffered));
    m_buffered = 0;
    return true;
}
