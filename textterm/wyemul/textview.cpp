#include "textview.h"

#include <string>

#include "charset.h"
#include "text_screen.h"
#include "textdoc.h"

#include <modstart.h>

IMPLEMENT_DYNAMIC(CTextDispView, CAllEmView)
IMPLEMENT_DYNAMIC(CTextDispFrameWnd, COrvaBaseFrame)

namespace {
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kNormal = RGB(0xE0, 0xE0, 0xE0);
const COLORREF kDim = RGB(0x80, 0x80, 0x80);
const COLORREF kSelection = RGB(0x00, 0x50, 0xC0);
const COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
}  // namespace

CTextDispFrameWnd::~CTextDispFrameWnd() { delete m_statBar; }

void CTextDispFrameWnd::AddEvents(IEventManager* events)
{
    COrvaBaseFrame::AddEvents(events);
    if (m_statBar || !events)
        return;
    CDocument* doc = GetActiveDocument();
    CBaseDocInfo* session = doc && doc->IsKindOf(RUNTIME_CLASS(COrvaBaseDoc)) ? static_cast<CBaseDocInfo*>(doc) : nullptr;
    m_statBar = AllocStatBarChild();
    // Without the host's status bar the session has no panes.
    if (m_statBar && !(m_statBar->Create(g_moduleDescriptor.moduleKey, session ? session->GetSessionLangID() : 0, this,
                                         events) &&
                       m_statBar->InitPanes())) {
        delete m_statBar;
        m_statBar = nullptr;
    }
}

void CTextDispFrameWnd::RemoveEvents()
{
    delete m_statBar;
    m_statBar = nullptr;
    COrvaBaseFrame::RemoveEvents();
}

CTextDispDoc* CTextDispView::GetTextDoc() const { return DYNAMIC_DOWNCAST(CTextDispDoc, m_pDocument); }

void CTextDispView::CellColors(uint16_t attr, COLORREF* foreground, COLORREF* background)
{
    COLORREF fg = (attr & CA_DIM) ? kDim : kNormal, bg = kBlack;
    if (attr & CA_REVERSE)
        std::swap(fg, bg);
    if (attr & CA_SELECTED) {
        fg = kWhite;
        bg = kSelection;
    }
    *foreground = fg;
    *background = bg;
}

CSize CTextDispView::CellSize(CDC* dc) const
{
    TEXTMETRICA tm = {};
    HGDIOBJ old = ::SelectObject(dc->GetSafeHdc(), ::GetStockObject(ANSI_FIXED_FONT));
    ::GetTextMetricsA(dc->GetSafeHdc(), &tm);
    ::SelectObject(dc->GetSafeHdc(), old);
    return CSize(tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8, tm.tmHeight > 0 ? tm.tmHeight : 16);
}

void CTextDispView::OnUpdate(CView*, LPARAM, CObject*)
{
    if (m_hWnd)
        Invalidate(FALSE);
}

void CTextDispView::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    HDC hdc = dc->GetSafeHdc();
    CTextDispDoc* doc = GetTextDoc();
    CTextEngine* engine = doc ? doc->GetEngine() : nullptr;
    CTextScreen* screen = engine ? engine->Screen() : nullptr;
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    ::FillRect(hdc, &client, black);
    if (!screen)
        return;
    CSize cell = CellSize(dc);
    HGDIOBJ oldFont = ::SelectObject(hdc, ::GetStockObject(ANSI_FIXED_FONT));
    int oldMode = ::SetBkMode(hdc, OPAQUE);
    CCharsetTranslator* translator = engine->Translator();
    const int rows = screen->Rows(), columns = screen->Columns();
    for (int r = 0; r < rows; ++r) {
        // Runs of cells with the same colours go out as one call.
        int c = 0;
        while (c < columns) {
            const SCREEN_CELL* first = screen->GetCellAt(r, c);
            uint16_t attr = first ? first->attr : 0;
            std::string run;
            int start = c;
            for (; c < columns; ++c) {
                const SCREEN_CELL* p = screen->GetCellAt(r, c);
                uint16_t a = p ? p->attr : 0;
                if ((a & (CA_DIM | CA_REVERSE | CA_SELECTED)) != (attr & (CA_DIM | CA_REVERSE | CA_SELECTED)))
                    break;
                char ch = ' ';
                if (p && !(a & (CA_BLANK | CA_CONCEAL))) {
                    uint8_t b = translator ? translator->CellToChar(*p) : p->ch;
                    ch = b >= 0x20 && b != 0x7F ? char(b) : ' ';
                }
                run += ch;
            }
            COLORREF fg, bg;
            CellColors(attr, &fg, &bg);
            ::SetTextColor(hdc, fg);
            ::SetBkColor(hdc, bg);
            RECT box = {start * cell.cx, r * cell.cy, c * cell.cx, (r + 1) * cell.cy};
            ::ExtTextOutA(hdc, box.left, box.top, ETO_OPAQUE | ETO_CLIPPED, &box, run.data(), UINT(run.size()), nullptr);
        }
    }
    ::SetBkMode(hdc, oldMode);
    ::SelectObject(hdc, oldFont);
}
