/*
 * Joins the text terminal engine to the MFC document, so that a session's settings, keys, host
 * data, automation calls and status panes meet in one object. Loading creates the engine, then the
 * keymap set, mouse actions and popup keyboard, and the methods that use these check for null
 * because they may run before that or after a failed load. Keys pass through the keymaps and host
 * data through the engine, after which the views are told to redraw. The engine calls back through
 * the nested host object, which forwards to this document and its view. Screen positions are
 * zero-based inside, and the coordinate base is added or taken away where rows and columns cross
 * to callers.
 */
#include "textdoc.h"

#include <algorithm>

#include "propcolors.h"
#include "text_screen.h"
#include "text_selection.h"
#include "textmouse.h"
#include "textview.h"

#include <popupkbd.h>
#include <waits.h>
#include <textprint.h>
#include <display_sink.h>
#include "charset.h"

// MFC derives the dispatch ID of such an entry from its position in the map, so inserting or
// reordering entries changes the IDs that early-bound automation clients hold; add new ones at the
// end.
IMPLEMENT_DYNAMIC(CTextDispDoc, CAllEmDoc)

BEGIN_DISPATCH_MAP(CTextDispDoc, CAllEmDoc)
    DISP_PROPERTY_EX(CTextDispDoc, "Bold", GetBold, SetBold, VT_BOOL)
    DISP_PROPERTY_EX(CTextDispDoc, "Blink", GetBlink, SetBlink, VT_BOOL)
    DISP_PROPERTY_EX(CTextDispDoc, "Underline", GetUnderline, SetUnderline, VT_BOOL)
    DISP_PROPERTY_EX(CTextDispDoc, "Inverse", GetInverse, SetInverse, VT_BOOL)
    DISP_PROPERTY_EX(CTextDispDoc, "Concealed", GetConcealed, SetConcealed, VT_BOOL)
    DISP_PROPERTY_EX(CTextDispDoc, "Normal", GetNormal, SetNormal, VT_BOOL)
    DISP_FUNCTION(CTextDispDoc, "ClearScreen", ClearScreenMethod, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

CTextDispDoc::CTextDispDoc() : m_engineHost(*this) {}

// The engine was given a reference to m_engineHost in Init. Deleting it here in the body means
// that member still exists while the engine shuts down, since members are destroyed only after the
// body ends.
CTextDispDoc::~CTextDispDoc()
{
    delete m_popup;
    m_popup = nullptr;
    delete m_keymaps;
    m_keymaps = nullptr;
    delete m_engine;
    m_engine = nullptr;
}

// An empty buffer is dropped here, so the document never gets a zero-length send from the engine.
// The cast removes const only because the document's SendData takes a plain BYTE pointer.
void CTextDispDoc::CEngineHost::SendData(const char* bytes, size_t length)
{
    if (length)
        m_doc.SendData(reinterpret_cast<BYTE*>(const_cast<char*>(bytes)), DWORD(length));
}

// The printer is allocated here and no pointer to it is kept on this side, so its lifetime is in
// the hands of whoever receives it.
CTextPrinter* CTextDispDoc::CEngineHost::CreatePrinter(CTextEngine* engine)
{
    return new CWinTextPrinter(engine, ScreenFaceOfSet);
}

// KeystrokeToWait copies the engine's flags into the wait's structure unchanged, so the two sets
// of constants must have equal values; a mismatch stops the build here.
static_assert(KEYWAIT_CHAR == WAITKEY_CHAR && KEYWAIT_CODE == WAITKEY_CODE && KEYWAIT_VK == WAITKEY_VK,
              "the engine's key-wait flags are the wait's");

// The document takes two pointers, one for a keystroke and one for a key record, and each of these
// two callbacks fills just one and passes null for the other. The structure lives on the stack, so
// it is valid only during the call.
void CTextDispDoc::CEngineHost::KeystrokeToWait(int character, int code, int flags, int virtualKey)
{
    const WAIT_KEYSTROKE key = {character, code, flags, 0, virtualKey};
    m_doc.KeystrokeToWait(&key, nullptr);
}

void CTextDispDoc::CEngineHost::KeyRecordToWait(const KEY_RECORD& record)
{
    const WAIT_KEYRECORD wait = {record.ch, record.key, record.flags, record.count};
    m_doc.KeystrokeToWait(nullptr, &wait);
}

// The command is posted, not sent, so this returns to the engine at once and printing starts later
// from the message loop. Without a live view window the request is dropped.
void CTextDispDoc::CEngineHost::PostPrintCommand()
{
    CView* view = m_doc.GetView();
    if (view && ::IsWindow(view->GetSafeHwnd()))
        view->PostMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
}

// Works in both directions. The store is offered the current value, and the result is copied back
// only when loading and only on S_OK, so a key that can't be read leaves the caller's default. A
// negative value survives the trip: -1 goes out as 0xFFFFFFFF and is cast back to -1.
void CConfigSettingsStore::ExchangeInt(const char* key, int& value)
{
    DWORD word = DWORD(value);
    if (m_store->ExchangeIntByName(key, &word) == S_OK && IsLoading())
        value = int(word);
}

// Follows the same rule as ExchangeInt, with a temporary CString because the store works on that
// type; value is untouched on saving and on failure.
void CConfigSettingsStore::ExchangeString(const char* key, std::string& value)
{
    CString text(value.c_str());
    if (m_store->ExchangeStringByName(key, &text) == S_OK && IsLoading())
        value = static_cast<LPCSTR>(text);
}

// The order matters: the base class loads first, the engine must be initialised before settings go
// into it, and keymap settings are read before ApplyKeymap uses the set. With a null store the
// settings are skipped, but keymap, mouse actions and popup keyboard are still set up.
BOOL CTextDispDoc::LoadDocument(IConfigReadWrite* store)
{
    BOOL loaded = CAllEmDoc::LoadDocument(store);
    if (loaded) {
        // An engine left from an earlier load is used again and only initialised anew, while the
        // keymap set is always replaced.
        if (!m_engine)
            m_engine = CreateTextEngine();
        if (m_engine && m_engine->Init(&m_engineHost)) {
            delete m_keymaps;
            m_keymaps = CreateKeymapSet();
            if (store) {
                CConfigSettingsStore settings(store);
                m_engine->SerializeSettings(&settings);
                // A colour scheme the session file names replaces the colours read.
                std::string scheme;
                // This has to come after SerializeSettings, which would otherwise overwrite the
                // scheme's colours with the ones stored one by one.
                settings.SelectSection("Terminal Color Scheme");
                settings.ExchangeString("Scheme", scheme);
                if (!scheme.empty() && m_engine->Screen())
                    GetSchemeColors(scheme.c_str(), &m_engine->Screen()->Colors());
                if (m_keymaps)
                    m_keymaps->SerializeSettings(&settings);
            }
            ApplyKeymap();
            LoadMouseActions(store);
            m_engine->OnDocumentLoaded();
            StartPopupKeyboard(store);
            if (CTextEmulator* emulator = m_engine->Emulator())
                UpdateModelPane(emulator->GetTerminalModel());
            ReloadAccelerators();
            return loaded;
        }
    }
    // Reached when the base load, the engine's creation or its Init fails. The engine is shut down
    // but not deleted, so a later load can initialise it again and the destructor frees it.
    if (m_engine)
        m_engine->Term();
    return FALSE;
}

// A failed base save stops everything. A missing engine or store counts as success, as there is
// nothing more to write. Otherwise the result is that of the engine's own settings, which are
// written last.
BOOL CTextDispDoc::SaveDocument(IConfigReadWrite* store)
{
    if (!CAllEmDoc::SaveDocument(store))
        return FALSE;
    if (!m_engine || !store)
        return TRUE;
    CConfigSettingsStore settings(store);
    if (m_keymaps)
        m_keymaps->SerializeSettings(&settings);
    if (m_popup)
        m_popup->ExchangeConfig(store);
    // Null is passed for the defaults here, whereas LoadMouseActions passes the map's default
    // actions.
    if (auto* view = DYNAMIC_DOWNCAST(CAllEmView, GetView()))
        if (CMouseActionMap* map = view->GetMouseActions())
            map->ExchangeConfig(store, nullptr);
    return m_engine->SerializeSettings(&settings);
}

CMouseActionMap* CTextDispDoc::CreateMouseActions() { return new CTextMouseActions(m_engine, nullptr, 0); }

// Returns FALSE when there is no text view, no selection object or no path, as well as when the
// copy itself fails.
BOOL CTextDispDoc::CopySelectionToFile(const char* path)
{
    auto* view = DYNAMIC_DOWNCAST(CTextDispView, GetView());
    CTextSelection* selection = view ? view->Selection() : nullptr;
    return path && selection && selection->CopyToFile(path);
}

void CTextDispDoc::LoadMouseActions(IConfigReadWrite* store)
{
    // The first view gets the map once; a new session (no store) takes the defaults.
    auto* view = DYNAMIC_DOWNCAST(CAllEmView, GetView());
    if (!view)
        return;
    // A map already on the view is kept, so loading again refreshes its actions without attaching
    // a second one.
    CMouseActionMap* map = view->GetMouseActions();
    if (!map && (map = CreateMouseActions()) != nullptr) {
        view->SetMouseActions(map);
        map->Attach(view);
    }
    if (map) {
        map->ExchangeConfig(store, map->GetDefaultActions());
        map->ApplyEvents(-1);
    }
}

// Any earlier keyboard is deleted first, so a repeated load doesn't leave two. The configuration
// must be read before Create, because the position and visible flag passed to it come from there.
void CTextDispDoc::StartPopupKeyboard(IConfigReadWrite* store)
{
    delete m_popup;
    int keyboardId = 0;
    m_popup = CreatePopupKeyboard(&keyboardId);
    if (!m_popup)
        return;
    m_popup->ExchangeConfig(store);
    // Opened again where it was when the session was saved with it shown.
    if (m_popup->Create(this, GetView(), keyboardId, m_popup->Left(), m_popup->Top(), m_popup->VisibleFlag()) != 0) {
        // A non-zero result from Create means failure. Clearing the pointer lets SaveDocument skip
        // the popup and keeps the destructor from deleting it twice.
        delete m_popup;
        m_popup = nullptr;
    }
}

// A null name clears the stored one. The result is TRUE even if the map can't be loaded, since
// ApplyKeymap then warns the user and falls back by itself.
BOOL CTextDispDoc::LoadKeymap(CString* name)
{
    m_keymapName = name ? *name : CString();
    ApplyKeymap();
    return TRUE;
}

void CTextDispDoc::ApplyKeymap()
{
    if (!m_keymaps)
        return;
    std::string error;
    const std::string path = static_cast<LPCSTR>(m_keymapName);
    if (!m_keymaps->LoadMapFile(path, &error)) {
        // A map that cannot be used leaves the built-in one in force.
        m_keymaps->FreeMap();
        CString text;
        text.Format("The keyboard map %s cannot be used: %s. The built-in keyboard map is used.", path.c_str(),
                    error.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    }
}

// Until a connection begins the engine is inactive and keys go to the base class. After that they
// are translated here, and key->handled tells the caller whether the key was used up.
void CTextDispDoc::KeyboardReceive(CKey* key)
{
    if (!key)
        return;
    if (!m_engine || !m_keymaps || !m_engine->IsActive()) {
        CAllEmDoc::KeyboardReceive(key);
        return;
    }
    KEY_MESSAGE message{key->message, key->wParam, key->lParam, key->keyState};
    KEY_EVENT event;
    if (!m_keymaps->BuildKeyEvent(message, &event))
        return;
    try {
        // TranslateKey runs first in every case. A WM_CHAR is then marked handled even if it
        // translated to nothing, so it isn't processed a second time as ordinary input.
        if (m_keymaps->TranslateKey(event) || key->message == WM_CHAR)
            key->handled = TRUE;
    } catch (const std::exception&) {
        // A key that could not be carried out is dropped; the window procedure goes on.
        return;
    }
    // A key for the host brings the view back from the history.
    if (key->handled)
        if (auto* view = DYNAMIC_DOWNCAST(CTextDispView, GetView()))
            view->RevealLive();
}

// The engine takes the data before the views are told to redraw and before the cursor pane is
// read, so both show the state after this block. The base class gets the same buffer last, even
// when there is no engine.
void CTextDispDoc::ProcessHostData(void* buffer, int length)
{
    if (m_engine && buffer && length > 0) {
        m_engine->HostDataReceived(static_cast<const char*>(buffer), length);
        UpdateAllViews(nullptr);
        if (CTextScreen* screen = m_engine->Screen())
            UpdateRowColPane(screen->Cursor().row, screen->Cursor().column);
    }
    CAllEmDoc::ProcessHostData(buffer, length);
}

int CTextDispDoc::GetTotalRows()
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    return screen ? screen->Rows() : 0;
}

int CTextDispDoc::GetTotalColumns()
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    return screen ? screen->Columns() : 0;
}

int CTextDispDoc::GetTotalPages()
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    if (!screen)
        return 0;
    return screen->PageCount();
}

// Limits are inclusive and in the caller's numbering: 24 rows give a last row of 24 with base 1
// and 23 with base 0. Each pointer may be null. Without a screen the row and column limits come
// out as base - 1, below the first valid position.
void CTextDispDoc::GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage)
{
    int base = GetCoordinateBase();
    if (lastRow)
        *lastRow = base + GetTotalRows() - 1;
    if (lastColumn)
        *lastColumn = base + GetTotalColumns() - 1;
    if (lastPage)
        *lastPage = base;
}

// Without a screen this reports the home position in the caller's numbering, not an error.
void CTextDispDoc::GetCursorPosition(int* row, int* column, int* page)
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    SCREEN_POS pos = screen ? screen->Cursor() : SCREEN_POS{0, 0, 0};
    int base = GetCoordinateBase();
    if (row)
        *row = pos.row + base;
    if (column)
        *column = pos.column + base;
    if (page)
        *page = pos.page + base;
}

// A position past a limit is ignored as a whole, while one below the base is pulled up to it. With
// base 1 and 24 rows, row 25 changes nothing, but row 0 becomes max(0, -1) = 0, the first row.
void CTextDispDoc::SetCursorPosition(int row, int column, int page)
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    if (!screen)
        return;
    int lastRow = 0, lastColumn = 0, lastPage = 0;
    GetScreenLimits(&lastRow, &lastColumn, &lastPage);
    if (row > lastRow || column > lastColumn || page > lastPage)
        return;
    int base = GetCoordinateBase();
    SCREEN_POS pos = {std::max(0, row - base), std::max(0, column - base), std::max(0, page - base)};
    // The page is selected before the cursor moves, so the move applies to the page asked for.
    screen->SelectPage(pos.page);
    screen->MoveCursorTo(pos);
    UpdateAllViews(nullptr);
}

BOOL CTextDispDoc::GetAttributeBit(uint16_t bit)
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    return screen && (screen->Attributes().attr & bit) ? TRUE : FALSE;
}

// Attributes() gives a reference, so the change lands in the screen's current attributes directly,
// and bits other than the given one stay. The casts are needed because the bit operators widen
// uint16_t to int.
void CTextDispDoc::SetAttributeBit(uint16_t bit, BOOL on)
{
    if (CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr) {
        uint16_t& attr = screen->Attributes().attr;
        attr = on ? uint16_t(attr | bit) : uint16_t(attr & ~bit);
    }
}

BOOL CTextDispDoc::GetNormal()
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    return screen && screen->Attributes().attr == 0 ? TRUE : FALSE;
}

// Passing FALSE does nothing, because there is no earlier attribute set to go back to.
void CTextDispDoc::SetNormal(BOOL on)
{
    // The host's colours stay; every other attribute goes.
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    if (on && screen)
        screen->Attributes().attr &= CA_HOSTCOLOURS;
}

void CTextDispDoc::ClearScreenMethod()
{
    if (m_engine) {
        m_engine->ClearScreen();
        UpdateAllViews(nullptr);
    }
}

// The screen's rows written as lines of a text file.
BOOL CTextDispDoc::ScreenToFile(const char* path)
{
    if (!path || !*path)
        return FALSE;
    CStdioFile file;
    // An existing file is emptied on opening. Text mode turns each "\n" written below into the
    // Windows line ending.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeText))
        return FALSE;
    try {
        const int base = GetCoordinateBase(), columns = GetTotalColumns();
        for (int r = 0; r < GetTotalRows(); ++r) {
            CString text;
            // The loop counts from zero, but GetDisplayListText expects based numbers, so base is
            // added to the row and passed as it is for the first column and first page.
            GetDisplayListText(text, r + base, base, base, columns);
            file.WriteString(text + "\n");
        }
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        // Abort closes the file without throwing, which Close could do again after a write error.
        // The partly written file stays on disk.
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

// Takes based coordinates and returns 1 in every case; a position that can't be read shows only as
// an empty out. The checks come after the base is subtracted, so they compare zero-based values
// with the screen's counts.
int CTextDispDoc::GetDisplayListText(CString& out, int row, int column, int page, int length)
{
    out.Empty();
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    int base = GetCoordinateBase();
    row -= base;
    column -= base;
    page -= base;
    if (!screen || row < 0 || row >= screen->Rows() || column < 0 || column >= screen->Columns() || length <= 0 ||
        page >= screen->PageCount() || !screen->PageAt(page))
        return 1;
    // The text is read from the asked page; the current one stays current.
    int current = screen->CurrentPage();
    if (page != current)
        screen->SelectPage(page);
    CTextSelection text(screen, m_engine->Translator());
    std::string bytes = text.RowText(SCREEN_POS{row, column, page}, length, false);
    // The selected page must be put back, or later work on the current page would go to the one
    // that was only being read.
    if (page != current)
        screen->SelectPage(current);
    out = CString(bytes.c_str());
    return 1;
}

// The attributes of a row of the first page, the one the screen text is read from.
BOOL CTextDispDoc::GetRowAttributes(int row, std::vector<unsigned>& bits)
{
    // Here row is zero-based, unlike in GetDisplayListText. On failure bits is left as it was; on
    // success it has exactly one entry per column.
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    if (!screen || row < 0 || row >= screen->Rows() || !screen->PageAt(0))
        return FALSE;
    int current = screen->CurrentPage();
    if (current != 0)
        screen->SelectPage(0);
    bits.clear();
    for (int c = 0; c < screen->Columns(); ++c) {
        const SCREEN_CELL* cell = screen->GetCellAt(row, c);
        // A missing cell counts as having no attributes, which keeps index and column in step. The
        // engine's bits are mapped one by one to the session's, and two of them share a target: a
        // cell with CA_BOLD and CA_BLANK gives SESSION_ATTR_BOLD | SESSION_ATTR_CONCEALED.
        unsigned a = cell ? cell->attr : 0;
        bits.push_back(((a & CA_BOLD) ? SESSION_ATTR_BOLD : 0) | ((a & CA_UNDERLINE) ? SESSION_ATTR_UNDERLINE : 0) |
                       ((a & CA_BLINK) ? SESSION_ATTR_BLINK : 0) | ((a & CA_REVERSE) ? SESSION_ATTR_REVERSE : 0) |
                       ((a & CA_DIM) ? SESSION_ATTR_DIM : 0) |
                       ((a & (CA_CONCEAL | CA_BLANK)) ? SESSION_ATTR_CONCEALED : 0));
    }
    if (current != 0)
        screen->SelectPage(current);
    return TRUE;
}

// The status bar is reached through the view's frame on each call, so nothing is cached that could
// outlive the window. If any link is absent the update is dropped and 0 returned.
int CTextDispDoc::UpdatePane(int pane, int state, LPCSTR text)
{
    CView* view = GetView();
    auto* frame = view ? DYNAMIC_DOWNCAST(CTextDispFrameWnd, view->GetParentFrame()) : nullptr;
    CTextStatBarChild* group = frame ? frame->GetStatBarChild() : nullptr;
    return group ? group->UpdatePane(pane, state, text) : 0;
}

// Takes the engine's zero-based position: row 4, column 9 with base 1 shows as "5  10".
void CTextDispDoc::UpdateRowColPane(int row, int column)
{
    CString text;
    text.Format("%d  %d", row + GetCoordinateBase(), column + GetCoordinateBase());
    UpdatePane(7, 0, text);
}

void CTextDispDoc::OnNotifyBeginConnect(LPCSTR host)
{
    // The host name is kept because OnNotifyConnected and LangChangeCommand write the pane again
    // later without being given it.
    m_hostText = host ? host : "";
    UpdatePane(0, 1, m_hostText);
    // Activating the engine already here, before the connection stands, is what makes
    // KeyboardReceive and TranslateKeyMessage use the keymaps from now on.
    if (m_engine)
        m_engine->SetActive(true);
    CAllEmDoc::OnNotifyBeginConnect(host);
}

void CTextDispDoc::OnNotifyConnected()
{
    if (m_engine)
        m_engine->SetConnected(true);
    UpdatePane(0, 2, m_hostText);
    UpdatePane(6, 2, nullptr);
    CAllEmDoc::OnNotifyConnected();
}

// Undoes both earlier steps, connected and active, so keys go back to the base class. The engine
// object and its screen remain.
void CTextDispDoc::OnNotifyDisconnected(BOOL byHost)
{
    if (m_engine) {
        m_engine->SetConnected(false);
        m_engine->SetActive(false);
    }
    UpdatePane(0, 0, nullptr);
    UpdatePane(6, 0, nullptr);
    CAllEmDoc::OnNotifyDisconnected(byHost);
}

// ---- Keys, languages and the status panes ----------------------------------------------

int CTextDispDoc::TranslateKeyMessage(MSG* msg)
{
    // Only asks the keymaps how they would class the key; the translation itself is left to
    // KeyboardReceive. 0 is returned for a message that isn't a key event, for an inactive engine
    // and for a key whose classification throws.
    if (!msg || !m_engine || !m_keymaps || !m_engine->IsActive())
        return 0;
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    KEY_MESSAGE message{msg->message, msg->wParam, msg->lParam, state};
    KEY_EVENT event;
    if (!m_keymaps->BuildKeyEvent(message, &event))
        return 0;
    try {
        return m_keymaps->ClassifyKey(event);
    } catch (const std::exception&) {
        return 0;
    }
}

int CTextDispDoc::LangChangeCommand(DWORD language)
{
    const int result = CAllEmDoc::LangChangeCommand(language);
    ReloadAccelerators();
    // A language of 0 stands for the session's own. If that is 0 too, the status bar is left
    // alone.
    const LANGID session = language ? LANGID(language) : GetSessionLangID();
    CView* view = GetView();
    auto* frame = view ? DYNAMIC_DOWNCAST(CTextDispFrameWnd, view->GetParentFrame()) : nullptr;
    if (CTextStatBarChild* group = session && frame ? frame->GetStatBarChild() : nullptr) {
        group->SetLanguage(session);
        // The text naming the host is made again in the new language.
        if (IsConnected())
            UpdatePane(0, 2, m_hostText);
    }
    return result;
}

void CTextDispDoc::OnHoldState(BOOL held)
{
    UpdatePane(4, held ? 1 : 0, nullptr);
    // SetHoldState tells the document again, with the session's hold already changed.
    if ((GetHoldState() != FALSE) != (held != FALSE))
        SetHoldState(held ? TRUE : FALSE);
}

void CTextDispDoc::NotifyTermType(COMM_TERMTYPE type)
{
    // A model of 0 means the type has no counterpart here.
    const int model = ModelOfTermType(type);
    if (!m_engine || !model)
        return;   // a type this terminal does not emulate changes nothing
    UpdateModelPane(model);
    m_engine->SetTermType(model);
}

// Translates in place. A direction of 1 passes true to the translator and every other value false;
// 0 is returned when there is no translator or nothing to translate.
int CTextDispDoc::XlateBuffer(BYTE* buffer, int length, int direction, int pcFileFormat, int)
{
    CCharsetTranslator* translator = m_engine ? m_engine->Translator() : nullptr;
    if (!translator || !buffer || length <= 0)
        return 0;
    return translator->TranslateBuffer(buffer, length, direction == 1, pcFileFormat != 0);
}

// ---- Automation: mouse and font --------------------------------------------------------

void CTextDispDoc::GetMousePosition(int* row, int* column)
{
    // -1 is the answer when there is no window, no screen or no pointer position. It is set before
    // the base is added, so it stays -1 in either numbering.
    int r = -1, c = -1;
    auto* view = DYNAMIC_DOWNCAST(CTextDispView, GetView());
    POINT at;
    RECT box;
    if (view && view->GetSafeHwnd() && m_engine && m_engine->Screen() && ::GetCursorPos(&at)) {
        view->GetClientRect(&box);
        view->ClientToScreen(&box);
        // A pointer outside the window is moved to the nearest edge, then made relative to the
        // client area. With left 100 and right 900, x = 1000 becomes 899 and then 799. The inner
        // max covers an empty client area, where right - 1 would be below left and std::clamp
        // would have undefined behaviour.
        at.x = std::clamp(at.x, box.left, std::max(box.left, box.right - 1)) - box.left;
        at.y = std::clamp(at.y, box.top, std::max(box.top, box.bottom - 1)) - box.top;
        const SCREEN_POS cell = view->PointToCell(at);
        r = cell.row + GetCoordinateBase();
        c = cell.column + GetCoordinateBase();
    }
    if (row)
        *row = r;
    if (column)
        *column = c;
}

// The view's measured cell height wins; until the view has one, the height from the screen's
// settings is used, and 0 without a screen. GetFontWidth follows the same order.
int CTextDispDoc::GetFontHeight()
{
    auto* view = DYNAMIC_DOWNCAST(CTextDispView, GetView());
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    return view && view->CellSize().cy > 0 ? view->CellSize().cy : screen ? screen->fontSizes.cellHeight : 0;
}

int CTextDispDoc::GetFontWidth()
{
    auto* view = DYNAMIC_DOWNCAST(CTextDispView, GetView());
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    return view && view->CellSize().cx > 0 ? view->CellSize().cx : screen ? screen->fontSizes.cellWidth : 0;
}

// Without a screen the answer is TRUE.
BOOL CTextDispDoc::GetFontAutoSize()
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    return !screen || screen->fontSizes.fitToWindow ? TRUE : FALSE;
}

void CTextDispDoc::SetFontSize(int width, int height, BOOL autoSize)
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    if (!screen)
        return;
    // Sizes outside what a session file keeps leave the old one.
    CTextFontSizes& sizes = screen->fontSizes;
    // Width and height are checked separately, so one may be taken while the other is refused.
    if (width >= CTextFontSizes::MIN_WIDTH && width <= CTextFontSizes::MAX_WIDTH)
        sizes.cellWidth = width;
    if (height >= CTextFontSizes::MIN_HEIGHT && height <= CTextFontSizes::MAX_HEIGHT)
        sizes.cellHeight = height;
    sizes.fitToWindow = autoSize ? 1 : 0;
    // The engine takes over the new sizes before the view lays itself out again, and the document
    // is marked modified even if both sizes were refused.
    m_engine->ApplySettings();
    if (auto* view = DYNAMIC_DOWNCAST(CTextDispView, GetView()))
        if (view->GetSafeHwnd())
            view->Relayout();
    SetModifiedFlag(TRUE);
}

// ---- The engine's requests of the window side ------------------------------------------

void CTextDispDoc::CEngineHost::SetCapsLock(bool on)
{
    // The low bit of GetKeyState is the toggle state. The simulated press and release below only
    // flip the key, so sending them when the state is already right would reverse it.
    if (((::GetKeyState(VK_CAPITAL) & 1) != 0) == on)
        return;
    ::keybd_event(VK_CAPITAL, 0x45, KEYEVENTF_EXTENDEDKEY, 0);
    ::keybd_event(VK_CAPITAL, 0x45, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

// -1 means no outside display; a view counts only if it has both a target and an id of 0 or more.
int CTextDispDoc::CEngineHost::OutsideDisplayTarget()
{
    auto* view = DYNAMIC_DOWNCAST(CAllEmView, m_doc.GetView());
    return view && view->GetDisplayTarget() && view->GetDisplayTargetId() >= 0 ? view->GetDisplayTargetId() : -1;
}

CDisplayCallback* CTextDispDoc::CEngineHost::CreateDisplayAdapter(CScreenTextSource* source, int targetId)
{
    auto* view = DYNAMIC_DOWNCAST(CAllEmView, m_doc.GetView());
    IViewRegistry* target = view ? view->GetDisplayTarget() : nullptr;
    // Without a target the call is passed to the interface's own version; the qualified name keeps
    // it from calling this override again.
    if (!target)
        return ITextHost::CreateDisplayAdapter(source, targetId);
    return new CDisplaySinkAdapter(source, target, targetId);
}
