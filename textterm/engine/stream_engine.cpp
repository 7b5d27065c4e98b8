/*
 * Turns host data into screen changes. ProcessData alternates between ScanPrintable, which feeds
 * the parser until a byte is left over as text, and ClipToRightMargin with WritePrintable, which
 * put that text on the screen one piece at a time. CreateParts has to run first, as without a
 * parser no data is taken. Partial sequences and parameters stay in the parser between blocks, and
 * pendingWrap carries a margin hit from clipping to writing.
 */
#include "stream_engine.h"

#include <algorithm>

#include "charset.h"
#include "screen_ops.h"
#include "text_engine.h"
#include "text_screen.h"

CStreamParserState::CStreamParserState(CTextEngine* e, CScreenOps* o, const CEscCommandEntry* table)
    : engine(e), ops(o), matcher(this, table) {}

int CStreamParserState::OnByte(unsigned char byte) {
    // Collecting comes first, so a control byte inside parameters is data; an open sequence comes
    // next, and only then do controls act. A result of 0 leaves the byte to be printed.
    if (matcher.IsCollecting()) {
        matcher.CollectParam(byte);
        return 1;
    }
    if (matcher.IsOpen()) {
        matcher.AddChar(byte);
        return 1;
    }
    if (IsControl(byte)) {
        DispatchControl(byte);
        return 1;
    }
    return 0;
}

void CStreamParserState::DispatchControl(unsigned char byte) {
    if (controlTable && IsControl(byte) && byte < 32 && controlTable[byte]) controlTable[byte](this);
}

CWyseParserState::CWyseParserState(CTextEngine* e, CScreenOps* o)
    : CStreamParserState(e, o, WyseEscapeTable()), m_modes(&e->GetTerminalModes()) {
    controlTable = WyseControlTable();
    controlsBelow32 = true;
}

int CWyseParserState::OnByte(unsigned char byte) {
    TERMINAL_MODES& modes = *m_modes;
    if (modes[TM_MONITOR]) {
        if (monitorEscape) {
            monitorEscape = false;
            if (byte == 'X' || byte == 'u') {
                modes[TM_MONITOR] = 0;
                engine->Screen()->ApplyTerminalModes();
                return 1;
            }
            // The held ESC did not begin an exit command, so it is shown. Returning 0 leaves the
            // current byte unread: text is printed, while a byte below 32 gives an empty run and
            // comes back here on the next pass.
            ops->PutChar(0x1B);
            return 0;
        }
        if (byte == 0x1B) {
            monitorEscape = true;
            return 1;
        }
    }
    return CStreamParserState::OnByte(byte);
}

// ---- stream engine -------------------------------------------------------------------

CStreamEngine::CStreamEngine(CTextEngine* engine) : m_engine(engine) {}
CWyseStreamEngine::CWyseStreamEngine(CTextEngine* engine) : CStreamEngine(engine) {}
CWyseStreamEngine::~CWyseStreamEngine() = default;

CStreamEngine::~CStreamEngine() {
    // The parser keeps a pointer to the operations, so it goes first.
    m_parser.reset();
    m_ops.reset();
}

void CStreamEngine::CreateParts() {
    if (m_ops) return;
    // The operations come first because the parser is built with their pointer. Both factories are
    // virtual, so calling this from the base constructor would build the base parts.
    m_ops.reset(CreateScreenOps());
    m_parser.reset(CreateParserState());
}

CStreamParserState* CStreamEngine::CreateParserState() { return new CStreamParserState(m_engine, m_ops.get(), nullptr); }
CScreenOps* CStreamEngine::CreateScreenOps() { return new CScreenOps(m_engine, m_engine->Screen()); }

CStreamParserState* CWyseStreamEngine::CreateParserState() { return new CWyseParserState(m_engine, m_ops.get()); }
CScreenOps* CWyseStreamEngine::CreateScreenOps() { return new CWyseScreenOps(m_engine, m_engine->Screen()); }

int CStreamEngine::ProcessData(const char* data, int length) {
    if (!m_parser || !data || length <= 0) return 0;
    const char* p = data;
    const char* end = data + length;
    int printed = 0;
    while (p < end) {
        const char* e = end;
        ScanPrintable(&p, &e);
        // When scanning is stopped, a run already found is neither written nor counted, and the
        // returned offset stops at its first byte.
        if (!ContinueScan()) break;
        if (p < e) {
            const char* q;
            do {
                q = e;
                ClipToRightMargin(&p, &q);
                printed += int(q - p);
                WritePrintable(&p, &q);
                p = q;
            } while (q < e);
        }
        p = e;
    }
    m_engine->SetPrintableCount(printed);
    return int(p - data);
}

void CStreamEngine::ScanPrintable(const char** p, const char** e) {
    CStreamParserState* ps = m_parser.get();
    while (*p < *e) {
        if (ps->OnByte(static_cast<unsigned char>(**p))) {
            ++*p;
            if (!ContinueScan()) return;
            continue;
        }
        const char* q = *p;
        if (ps->controlsBelow32) {
            while (q < *e && static_cast<unsigned char>(*q) >= 32) ++q;
        } else {
            while (q < *e && !ps->IsControl(static_cast<unsigned char>(*q))) ++q;
        }
        *e = q;
        return;
    }
}

void CStreamEngine::ClipToRightMargin(const char** start, const char** end) {
    int right = m_ops->GetRegion().right;
    int c = m_engine->Screen()->Cursor().column;
    // At or past the margin the piece stays whole; WritePrintable then shows only its last byte,
    // in the last column.
    if (c >= right) return;
    // With the margin at 80 and the cursor at 75, twelve bytes are cut to five and the wrap is
    // noted; the other seven are left for the next turn of the caller's loop.
    if (*end - *start > right - c) *end = *start + (right - c);
    if (c + (*end - *start) >= right) m_ops->pendingWrap = true;
}

void CStreamEngine::WritePrintable(const char** start, const char** end) {
    int n = int(*end - *start);
    if (n <= 0) return;
    CTextEngine* eng = m_engine;
    CTextScreen* s = eng->Screen();
    CScreenOps* ops = m_ops.get();
    const SCREEN_REGION& r = ops->GetRegion();
    SCREEN_POS cur = s->Cursor();
    const bool protect = s->Page().protectMode;
    if (protect) s->NextUnprotected(&cur, &r, true);

    if (eng->GetKeyboardSettings()[KS_MARGINBELL] && s->revealOnOutput) {
        int bell = s->Columns() < 82 ? s->marginBell80 : s->marginBell132;
        // Rings when the piece reaches the bell column: from column 70, two characters reach bell
        // column 72, one does not.
        if (cur.column < bell && bell <= cur.column + n) ops->Bell(2);
    }
    const char* p = *start;
    if (cur.column >= r.right) {
        p = *end - 1;
        n = 1;
        cur.column = r.right - 1;
    }
    CELL_ATTR a = ops->GetAttributes();
    if (a.attr & CA_PROTECT) {
        a = ops->wpAttr;
        a.attr |= CA_PROTECT;
    }
    if (ITextHost* h = eng->Host()) h->CaptureText(p, size_t(n));
    // A false result from the printer ends the call before any cell is written; the capture above
    // has already happened.
    if (CTextPrinter* pr = eng->Printer())
        if (!pr->AppendPrintData(p, n)) return;

    const int row = cur.row;
    const int from = cur.column;
    if (s->insertMode) {
        // Insert mode: the characters push the rest of the line to the right.
        int width = n;
        if (SCREEN_ROW* rr = s->RowAt(row))
            if (IsDoubleWidth(rr->lineSize)) width *= 2;
        s->InsertCells(row, cur.column, s->NextProtectedColumn(row, cur.column, r.right), width);
    }
    CCharsetTranslator* t = eng->Translator();
    const int primary = t->PrimarySet(), secondary = t->SecondarySet();
    const bool remap = primary >= 14 && primary <= 26;
    SCREEN_CELL cell = MakeScreenCell(' ', a);
    // PlainCell gets a copy to change, which leaves cell as it is for the other two paths.
    SCREEN_CELL plain = cell;
    if (!protect && !remap && t->PlainCell(&plain)) {
        // The common case: the whole piece is translated and stored in one pass.
        s->PutTextRun(&cur, reinterpret_cast<const uint8_t*>(p), n, plain, t);
    } else if (!protect && !remap) {
        SCREEN_CELL cells[256];
        for (int done = 0; done < n;) {
            // 600 characters go in runs of 256, 256 and 88.
            int k = std::min(n - done, 256);
            t->MakeCellRun(reinterpret_cast<const uint8_t*>(p + done), k, cell, cells);
            s->PutCellRun(&cur, cells, k);
            done += k;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            t->MakeCellChar(static_cast<uint8_t>(p[i]), &cell, primary, secondary);
            if (remap) {
                SCREEN_CELL mapped;
                t->SelectSets(1, 4);
                t->MapChar(cell, &mapped);
                cell = mapped;
            }
            if (protect) {
                // Protected cells are skipped: the text continues in the next unprotected cell.
                if (cur.column >= r.right) {
                    // The bottom is exclusive: with bottom 24, text leaving row 23 goes on at the
                    // region's top row.
                    cur.column = r.left;
                    cur.row = cur.row + 1 >= r.bottom ? r.top : cur.row + 1;
                }
                s->NextUnprotected(&cur, &r, true);
                const SCREEN_CELL* at = s->GetCellAt(cur.row, cur.column);
                if (at && (at->attr & CA_PROTECT)) break;  // no unprotected cell is left
            }
            s->PutCellAdvance(&cur, cell, protect);
            // Each character starts from the same attribute, whatever translation did to the last
            // one.
            cell.attr = a.attr;
        }
    }
    // Clipping counted bytes and knew nothing of skipped protected cells, so its result is
    // replaced by where the cursor really ended.
    if (protect) ops->pendingWrap = cur.column >= r.right;
    if (ops->pendingWrap) {
        ops->pendingWrap = false;
        if (!s->Modes()[TM_LINEWRAP]) {
            cur.column = r.right - 1;
        } else {
            cur.column = std::min(cur.column, s->AllocColumns() - 1);
            // The carriage return and IndexLine take no position, so the screen's own cursor must
            // be current first; cur is read back below.
            s->MoveCursorTo(cur);
            ops->DoCarriageReturn();
            if (cur.row + 1 < r.bottom || ops->IsAutoscroll()) {
                ops->IndexLine(false);
            } else {
                s->MoveCursorTo(SCREEN_POS{r.top, r.left, s->CurrentPage()});
            }
            cur = s->Cursor();
            ops->pendingWrap = false;
        }
    }
    ops->MoveCursor(cur, true);
    s->InvalidateCells(row, from, from + n);
}
