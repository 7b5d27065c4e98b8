/*
 * Turns mouse messages on a terminal view into configurable actions: typing text or keys, running
 * macros, moving the cursor, showing a menu. OnMouseMessage offers a message first to
 * DispatchMouseEvent, which picks an entry of m_entries by button and modifier keys and runs it; a
 * result of 0 lets the built-in selection and drag handling go on. ExchangeConfig and
 * SetEventAction fill the entries. SetEventAction also runs ApplyEvents to repair its entry, while
 * after ExchangeConfig that is left to the caller. Attach supplies the view through which the
 * document, its script and the menus are reached.
 */
#include "mouseactions.h"

#include <allemview.h>
#include <host/configstore.h>
#include <host/cvutil32.h>
#include <host/hostapp.h>
#include <host/script.h>
#include <modstart.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mouseres.h"
#include "xferdlg.h"
#include "xferdlgres.h"

namespace {
// The position in this table is the event number, and it must agree with kEventSubs, kDefaults,
// the numbers in EventOf and those in DispatchMouseEvent. The strings are also the names the
// settings are stored under, so changing one loses the saved mapping.
const char* const kEventKeys[MOUSE_EVENT_COUNT] = {
    "LeftButtonDblClick", "AltLeftButtonDblClick", "MiddleButtonClick", "ShiftMiddleButtonClick",
    "CtlMiddleButtonClick", "AltMiddleButtonClick", "MiddleButtonDblClick", "ShiftMiddleButtonDblClick",
    "CtlMiddleButtonDblClick", "AltMiddleButtonDblClick", "RightButtonClick", "ShiftRightButtonClick",
    "CtlRightButtonClick", "AltRightButtonClick", "RightButtonDblClick", "ShiftRightButtonDblClick",
    "CtlRightButtonDblClick", "AltRightButtonDblClick"};
const char* const kEventSubs[MOUSE_EVENT_COUNT] = {
    "Session_Mouse_LeftDoubleClick", "Session_Mouse_AltLeftDoubleClick", "Session_Mouse_MiddleClick",
    "Session_Mouse_ShiftMiddleClick", "Session_Mouse_ControlMiddleClick", "Session_Mouse_AltMiddleClick",
    "Session_Mouse_MiddleDoubleClick", "Session_Mouse_ShiftMiddleDoubleClick",
    "Session_Mouse_ControlMiddleDoubleClick", "Session_Mouse_AltMiddleDoubleClick", "Session_Mouse_RightClick",
    "Session_Mouse_ShiftRightClick", "Session_Mouse_ControlRightClick", "Session_Mouse_AltRightClick",
    "Session_Mouse_RightDoubleClick", "Session_Mouse_ShiftRightDoubleClick",
    "Session_Mouse_ControlRightDoubleClick", "Session_Mouse_AltRightDoubleClick"};
// Plain right click (10) and its Shift (11), Control (12) and Shift double click (15) forms have a
// default action; the other events start with 0.
const int kDefaults[MOUSE_EVENT_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 3, 5, 0, 0, 7, 0, 0};

// Events of SetEventAction by modifier bits (1 double, 2 Shift, 4 Control, 8 Alt) and button.
int EventOf(int button, int modifiers)
{
    // The modifiers must match a row exactly. Button 3 with 3 (double and Shift) gives 15, the
    // Shift right double click, while 6 (Shift and Control) has no row and gives MOUSE_NO_EVENT.
    static const struct { int modifiers, left, middle, right; } kTable[] = {
        {0, -1, 2, 10}, {1, 0, 6, 14}, {2, -1, 3, 11}, {3, -1, 7, 15},
        {4, -1, 4, 12}, {5, -1, 8, 16}, {8, -1, 5, 13}, {9, 1, 9, 17}};
    for (const auto& row : kTable)
        if (row.modifiers == modifiers)
            return button == 1 ? row.left : button == 2 ? row.middle : row.right;
    return MOUSE_NO_EVENT;
}

void CopyName(char* to, const char* from)
{
    // The target must hold 260 bytes. strncpy writes no terminator when the source fills all 259,
    // so the last byte is set by hand; a null source gives an empty name.
    std::strncpy(to, from ? from : "", 259);
    to[259] = '\0';
}

// Returns the comma itself, not the character after it, so callers step over it. Null passes
// through.
const char* SkipField(const char* p) { return p ? std::strchr(p, ',') : nullptr; }
}  // namespace

// ---- drop target ----------------------------------------------------------------------

BOOL CDragDropHelper::Register(CAllEmView* view)
{
    m_view = view;
    return view && COleDropTarget::Register(view);
}

BOOL CDragDropHelper::StartDrag(HGLOBAL data)
{
    // Drops what an earlier drag left cached before the new handle is put in. From CacheGlobalData
    // on, the data source owns the handle and the caller must not free it.
    m_source.Empty();
    m_source.CacheGlobalData(CF_TEXT, data);
    return m_source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK) != DROPEFFECT_NONE;
}

DROPEFFECT CDragDropHelper::GetDropEffect(DWORD keyState) const
{
    // Relies on the answer OnDragEnter stored, so the data object is not asked again on each move
    // of the drag.
    if (!m_textAvailable)
        return DROPEFFECT_NONE;
    // Both keys together must be tested before Control alone, or a link would come out as a copy.
    if ((keyState & MK_SHIFT) && (keyState & MK_CONTROL))
        return DROPEFFECT_LINK;
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CDragDropHelper::OnDragEnter(CWnd*, COleDataObject* data, DWORD keyState, CPoint)
{
    m_textAvailable = data && data->IsDataAvailable(CF_TEXT);
    return GetDropEffect(keyState);
}

DROPEFFECT CDragDropHelper::OnDragOver(CWnd*, COleDataObject*, DWORD keyState, CPoint) { return GetDropEffect(keyState); }

BOOL CDragDropHelper::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint)
{
    // The handle from GetGlobalData belongs to this method, so both ways out below free it, the
    // one without a view included.
    HGLOBAL text = data ? data->GetGlobalData(CF_TEXT) : nullptr;
    if (!text)
        return FALSE;
    if (!m_view) {
        ::GlobalFree(text);
        return FALSE;
    }
    m_map->EndSelection();
    m_view->PasteGlobalMemory(text);
    ::GlobalFree(text);
    return TRUE;
}

// ---- the map --------------------------------------------------------------------------

CMouseActionMap::CMouseActionMap(const MouseNamedKey* table, int count) : m_dropTarget(this)
{
    // Leaves about a fifth more slots than keys to keep collisions down: 50 keys give 50 * 12 / 10
    // + 1 = 61.
    m_namedKeys.InitHashTable(count > 0 ? UINT(count * 12 / 10 + 1) : 10);
    for (int i = 0; table && i < count; ++i)
        m_namedKeys.SetAt(table[i].name, const_cast<MouseNamedKey*>(&table[i]));
    SetMouseButtons(::GetSystemMetrics(SM_CMOUSEBUTTONS));
    std::memset(m_entries, 0, sizeof m_entries);
}

CMouseActionMap::~CMouseActionMap()
{
    ReleaseDragData();
    m_dropTarget.Revoke();
}

void CMouseActionMap::Attach(CAllEmView* view)
{
    // The first view given stays for good; later calls and a null view change nothing.
    if (m_view || !view)
        return;
    m_view = view;
    m_dropTarget.Register(view);
}

int CMouseActionMap::DefaultAction(int event) { return event >= 0 && event < MOUSE_EVENT_COUNT ? kDefaults[event] : 0; }
const char* CMouseActionMap::GetEventKey(int event) { return event >= 0 && event < MOUSE_EVENT_COUNT ? kEventKeys[event] : ""; }
CString CMouseActionMap::GetEventSubName(int event) { return event >= 0 && event < MOUSE_EVENT_COUNT ? kEventSubs[event] : ""; }

void CMouseActionMap::SetAction(int event, int action)
{
    if (event < 0 || event >= MOUSE_EVENT_COUNT)
        return;
    // The flags follow from the action, so one set by number alone behaves fully: the two end of
    // line actions get typeEndOfLine, and the range from MA_TYPE_CHAR to MA_TYPE_WORD gets screen
    // hot keys. Any macro name is dropped.
    MouseActionEntry& e = m_entries[event];
    e.action = action;
    e.typeEndOfLine = action == MA_TYPE_EOL || action == MA_TYPE_ENTER;
    e.buttonsHotkeys = FALSE;
    e.screenHotkeys = action >= MA_TYPE_CHAR && action <= MA_TYPE_WORD;
    e.macroName[0] = '\0';
}

void CMouseActionMap::ClearAll()
{
    for (MouseActionEntry& e : m_entries) {
        std::memset(&e, 0, sizeof e);
    }
}

int CMouseActionMap::ExchangeConfig(IConfigReadWrite* store, const int* overrides)
{
    if (store) {
        store->SelectSection("Mouse");
        // A read starts with the popup question on and the answer to convert all forgotten, so
        // what was chosen for an earlier configuration does not carry over. This has to come
        // before the copies below are taken.
        if (!store->IsWriting()) {
            m_queryPopupMenu = TRUE;
            m_convertAll = FALSE;
        }
        // The exchange works on DWORDs, so the members are copied out here and copied back only
        // when reading.
        DWORD query = DWORD(m_queryPopupMenu), slow = DWORD(m_mouseMoveSlow);
        store->ExchangeIntByName("QueryPopupMenu", &query);
        store->ExchangeIntByName("MouseMoveSlow", &slow);
        if (!store->IsWriting()) {
            m_queryPopupMenu = query != 0;
            m_mouseMoveSlow = slow != 0;
        }
    } else {
        // Without a store nothing is asked on a right click, and the events take the overrides or
        // the built-in defaults.
        m_queryPopupMenu = FALSE;
        m_mouseMoveSlow = FALSE;
    }
    for (int event = 0; event < MOUSE_EVENT_COUNT; ++event)
        ExchangeEvent(store, event, kDefaults[event], overrides);
    return 1;
}

void CMouseActionMap::ExchangeEvent(IConfigReadWrite* store, int event, int defaultAction, const int* overrides)
{
    if (store && store->IsWriting())
        WriteEvent(store, event);
    else if (store)
        ReadEvent(store, event, defaultAction, overrides);
    else
        SetAction(event, overrides && overrides[event] >= 0 ? overrides[event] : defaultAction);
}

void CMouseActionMap::WriteEvent(IConfigReadWrite* store, int event)
{
    const MouseActionEntry& e = m_entries[event];
    char text[400];
    // Gives for example "5, 1, 0, 0", with ", name" added only when there is a macro. ReadEvent
    // depends on this order of fields, and on the name being last, since it takes everything to
    // the end as the name.
    std::snprintf(text, sizeof text, "%d, %d, %d, %d", e.action, e.typeEndOfLine ? 1 : 0, e.buttonsHotkeys ? 1 : 0,
                  e.screenHotkeys ? 1 : 0);
    CString value(text);
    if (e.macroName[0]) {
        value += ", ";
        value += e.macroName;
    }
    store->ExchangeStringByName(kEventKeys[event], &value);
}

void CMouseActionMap::ReadEvent(IConfigReadWrite* store, int event, int defaultAction, const int* overrides)
{
    // The default goes in first, so an absent or empty value leaves a complete entry, and a short
    // value leaves the remaining flags as SetAction set them.
    SetAction(event, overrides && overrides[event] >= 0 ? overrides[event] : defaultAction);
    CString value;
    if (!store->ReadString(kEventKeys[event], value) || value.IsEmpty())
        return;
    MouseActionEntry& e = m_entries[event];
    const char* p = value;
    e.action = std::atoi(p);
    BOOL* flags[3] = {&e.typeEndOfLine, &e.buttonsHotkeys, &e.screenHotkeys};
    // For "5, 1, 0, 1, Login" the action is 5, then each round finds the next comma and reads the
    // number after it, giving 1, 0 and 1. atoi skips the blank after the comma. A value that ends
    // early stops the parsing there.
    for (BOOL* flag : flags) {
        if (!(p = SkipField(p)))
            return;
        *flag = std::atoi(++p) != 0;
    }
    if (!(p = SkipField(p)))
        return;
    ++p;
    // The blank written after the comma is not part of the name. Commas within the name are kept,
    // because it is not split further.
    while (*p == ' ')
        ++p;
    CopyName(e.macroName, p);
}

void CMouseActionMap::ApplyEvents(int event)
{
    // -1 goes through all events and may ask about old macros; a single event is converted without
    // a question.
    if (event == -1) {
        for (int i = 0; i < MOUSE_EVENT_COUNT; ++i)
            FixupEvent(i);
    } else if (event >= 0 && event < MOUSE_EVENT_COUNT) {
        // FixupEvent reads m_convertAll through ConvertOSLMacro, so it is raised just for this
        // call and then put back, keeping the user's own answer for the other events.
        BOOL keep = m_convertAll;
        m_convertAll = TRUE;
        FixupEvent(event);
        m_convertAll = keep;
    }
}

void CMouseActionMap::FixupEvent(int event)
{
    if (event < 0 || event >= MOUSE_EVENT_COUNT)
        return;
    MouseActionEntry& e = m_entries[event];
    // The old number must be replaced before the range check.
    if (e.action == MA_MOVE_CURSOR_OLD)
        e.action = MA_MOVE_CURSOR;
    // Out-of-range actions fall back to the event's default.
    if (e.action < MA_NONE || e.action > MA_LAST)
        SetAction(event, kDefaults[event]);
    // The lower case copy serves only the search, so ".OSL" is found too while the stored name
    // keeps its case.
    CString name = e.macroName;
    name.MakeLower();
    if (name.Find(".osl") >= 0)
        ConvertOSLMacro(&e, event);
}

void CMouseActionMap::ConvertOSLMacro(MouseActionEntry* entry, int event)
{
    if (!m_convertAll) {
        // A host without a user is not asked: the mapping stays for a session that has one.
        CHostApp* app = OrvaGetHostApp();
        if (app && app->IsQuietMode())
            return;
        CQuestionDlg question(Text(IDS_MOUSE_CONVERT_OSL), m_view);
        switch (question.DoModal()) {
        case IDC_YES_TO_ALL:
            // Stays set after this event, so the rest of a pass over all events converts without
            // asking again.
            m_convertAll = TRUE;
            break;
        case IDYES:
            break;
        case IDNO:
            entry->action = MA_NONE;
            entry->macroName[0] = '\0';
            return;
        default:
            return;  // closed without an answer: the mapping stays for next time
        }
    }
    CAllEmDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    CString path, text;
    // When the script cannot be located or converted, the entry stays as it was and the next
    // ApplyEvents tries again.
    if (!doc || !doc->GetOSLPathFromName(entry->macroName, path, FALSE))
        return;
    // On success the entry is named after the event's sub, which has no ".osl" in it, so a later
    // pass does not convert it twice.
    if (doc->ConvertOSLText(path, entry->macroName, text))
        StoreEventMacro(entry, event, text);
}

LANGID CMouseActionMap::Language() const
{
    CAllEmDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    // The session's language comes first, so texts match the document rather than the program;
    // without a document the current language is used.
    return doc ? doc->GetSessionLangID() : GetCurrentLangID();
}

CString CMouseActionMap::Text(UINT id) const
{
    CLocalizedString text(id, g_moduleDescriptor.moduleKey, Language());
    return CString(static_cast<LPCSTR>(text));
}

int CMouseActionMap::ShowPopupMenu(UINT menuId, POINT* point)
{
    if (!m_view || !point)
        return 1;
    CMenuMulti menu;
    if (!menu.LoadMenuById(menuId, g_moduleDescriptor.moduleKey, Language()))
        AfxThrowResourceException();
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        AfxThrowResourceException();
    // Brings the frame forward before the menu opens; -1 leaves the frame shown as it is.
    if (CFrameWnd* frame = m_view->GetParentFrame())
        frame->ActivateFrame(-1);
    std::string word;
    CString text;
    // Item 3902 of the menu is rewritten to suit the click: with a selection it becomes 3903, on a
    // word it stays 3902 with the word in its label, and elsewhere it becomes 3901.
    UINT command = 3902;
    if (HasSelection()) {
        text = Text(IDS_MOUSE_SEND_SELECTION);
        command = 3903;
    } else if (GetWordAt(point, &word)) {
        popup->GetMenuString(3902, text, MF_BYCOMMAND);
        std::string label = static_cast<LPCSTR>(text);
        // With the word READY, a label holding %1 shows "READY" in quotes at that place. Only the
        // first %1 is replaced.
        const size_t at = label.find("%1");
        if (at != std::string::npos)
            label.replace(at, 2, "\"" + word + "\"");
        text = label.c_str();
    } else {
        text = Text(IDS_MOUSE_SEND_CURRENT_WORD);
        command = 3901;
    }
    popup->ModifyMenu(3902, MF_BYCOMMAND | MF_STRING, command, text);
    // Kept in client coordinates, before the conversion to screen, because OnMoveCursorHere,
    // OnSendWordToHost and OnSendToHost use it after the menu has closed.
    m_popupPoint = *point;
    CPoint screen(*point);
    m_view->ClientToScreen(&screen);
    CWnd* owner = AfxGetMainWnd() ? AfxGetMainWnd() : m_view;
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, owner);
    return 1;
}

IVBAScript* CMouseActionMap::GetSessionScript()
{
    CAllEmDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    return doc ? doc->GetSessionScript() : nullptr;
}

void CMouseActionMap::StoreEventMacro(MouseActionEntry* entry, int event, const char* text)
{
    IVBAScript* script = GetSessionScript();
    if (!script || !entry || !text)
        return;
    CString name = GetEventSubName(event);
    // An existing sub is overwritten, otherwise one is added, so each event owns a single macro in
    // the session script.
    int ok = script->MacroExists(name, nullptr, nullptr, nullptr) ? script->SetMacroText(name, 0, text)
                                                                  : script->AddMacro(name, nullptr, text, 0);
    if (ok) {
        CopyName(entry->macroName, name);
    } else {
        // If the script refuses the text, the event is turned off rather than left pointing at a
        // macro that was not stored.
        entry->action = MA_NONE;
        entry->macroName[0] = '\0';
    }
}

void CMouseActionMap::SetEventAction(int button, int modifiers, int action, BOOL eol, BOOL buttons, BOOL screen,
                                     const char* macroName, const char* macroText)
{
    // Button 0 is the request to clear the whole map; the other arguments are then ignored.
    if (button == 0) {
        ClearAll();
        return;
    }
    if (button < 1 || button > 3 || modifiers < 0 || modifiers > 15 || action < 0 || action > MA_LAST)
        return;
    int event = EventOf(button, modifiers);
    if (event == MOUSE_NO_EVENT)
        return;
    MouseActionEntry& e = m_entries[event];
    e.action = action;
    e.typeEndOfLine = eol;
    e.buttonsHotkeys = buttons;
    e.screenHotkeys = screen;
    // Cleared first, so a call with neither name nor text leaves no macro behind. A name wins over
    // a text when both are given.
    e.macroName[0] = '\0';
    if (macroName && *macroName)
        CopyName(e.macroName, macroName);
    else if (macroText && *macroText)
        StoreEventMacro(&e, event, macroText);
    // Runs after the macro is in place, since the repair looks at both the action and the name.
    ApplyEvents(event);
    if (CDocument* doc = m_view ? m_view->GetDocument() : nullptr)
        doc->SetModifiedFlag(TRUE);
}

const MouseNamedKey* CMouseActionMap::LookupNamedKey(const char* word)
{
    if (!word)
        return nullptr;
    CString key(word);
    // The search uses the upper case form, so the names in the constructor's table must be in
    // upper case to be found.
    key.MakeUpper();
    void* found = nullptr;
    return m_namedKeys.Lookup(key, found) ? static_cast<const MouseNamedKey*>(found) : nullptr;
}

int CMouseActionMap::RunAction(MouseActionEntry* e, POINT* point)
{
    switch (e->action) {
    case MA_NONE: return ActionNone(e);
    case MA_TYPE_CHAR: return ActionTypeSelectedChar(e, point);
    case MA_TYPE_FIRST_CHAR: return ActionTypeFirstChar(e, point);
    case MA_TYPE_WORD: return ActionTypeSelectedWord(e, point);
    case MA_TYPE_REGION: return ActionTypeMarkedRegion(e, point);
    case MA_MOVE_CURSOR:
    case MA_MOVE_CURSOR_OLD: return ActionMoveCursor(e, point);
    case MA_TYPE_EOL: return ActionTypeEndOfLine(e);
    case MA_RUN_MACRO: return ActionRunMacro(e, point);
    case MA_POPUP_MENU: return ActionPopupMenu(e, point);
    case MA_TYPE_WORD_AS_KEY: return ActionTypeWordAsKey(e, point);
    case MA_TYPE_ENTER: return ActionTypeEnterKey(e);
    default: return 0;
    }
}

int CMouseActionMap::DispatchMouseEvent(UINT message, UINT keyFlags, POINT* point)
{
    const bool control = (keyFlags & MK_CONTROL) != 0, shift = (keyFlags & MK_SHIFT) != 0;
    // Mouse messages carry no flag for Alt, so the key state is asked; the high bit means the key
    // is down.
    const bool alt = (::GetKeyState(VK_MENU) & 0x8000) != 0;
    // Only one modifier counts, in the order Control, Shift, Alt: Control and Shift with a right
    // click give 12, the Control event.
    auto pick = [&](int c, int s, int a, int none) { return control ? c : shift ? s : alt ? a : none; };
    int event = MOUSE_NO_EVENT;
    switch (message) {
    // A left double click with Shift or Control has no event of its own, unless Alt is down too,
    // which gives 1.
    case WM_LBUTTONDBLCLK: event = alt ? 1 : (control || shift) ? MOUSE_NO_EVENT : 0; break;
    case WM_RBUTTONDOWN: event = pick(12, 11, 13, 10); break;
    case WM_RBUTTONDBLCLK: event = pick(16, 15, 17, 14); break;
    case WM_MBUTTONDOWN: event = pick(4, 3, 5, 2); break;
    case WM_MBUTTONDBLCLK: event = pick(8, 7, 9, 6); break;
    default: break;
    }
    if (event == MOUSE_NO_EVENT)
        return 0;
    MouseActionEntry& e = m_entries[event];
    // Asked on a plain right click while it is not mapped to the menu. Yes maps it, No keeps the
    // present action, and both turn the question off. Cancel runs nothing and the question comes
    // again next time.
    if (event == MOUSE_RIGHT && e.action != MA_POPUP_MENU && m_queryPopupMenu) {
        const CString question = Text(IDS_MOUSE_QUERY_POPUP);
        CHostApp* app = OrvaGetHostApp();
        int answer = app ? app->MessageBoxWnd(m_view, question, nullptr, MB_YESNOCANCEL | MB_ICONQUESTION)
                         : AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return 0;
        if (answer == IDYES) {
            e.action = MA_POPUP_MENU;
            if (CDocument* doc = m_view ? m_view->GetDocument() : nullptr)
                doc->SetModifiedFlag(TRUE);
        }
        m_queryPopupMenu = FALSE;
    }
    return RunAction(&e, point);
}

BOOL CMouseActionMap::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Coordinates go through short because they are signed: with the mouse captured left of the
    // window, 0xFFFE must become -2, not 65534.
    POINT point = {short(LOWORD(lParam)), short(HIWORD(lParam))};
    UINT flags = UINT(wParam);
    // Mapped actions go first. Since TypeCharAction returns 0 even after typing, a left double
    // click mapped to it still reaches SelectWordAt below.
    if (DispatchMouseEvent(message, flags, &point))
        return TRUE;
    switch (message) {
    case WM_MOUSEMOVE: OnMouseMove(point); return TRUE;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, point); return TRUE;
    case WM_LBUTTONUP: OnLButtonUp(flags, point); return TRUE;
    case WM_LBUTTONDBLCLK:
        if (flags & (MK_SHIFT | MK_CONTROL))
            return FALSE;
        SelectWordAt(&point);
        return TRUE;
    default: return FALSE;
    }
}

void CMouseActionMap::ReleaseDragData()
{
    if (m_dragData)
        ::GlobalFree(m_dragData);
    m_dragData = nullptr;
}

void CMouseActionMap::OnLButtonDown(UINT keyFlags, POINT point)
{
    // A press may be the start of dragging the selection. If there is data for this point it is
    // held in m_dragData, and whether this is a drag or a click is settled by OnMouseMove or
    // OnLButtonUp.
    if (HasSelection()) {
        ReleaseDragData();
        m_dragData = GetSelectionDataAt(&point);
        if (m_dragData)
            ::SetRect(&m_dragRect, point.x - 16, point.y - 16, point.x + 16, point.y + 16);
    }
    m_tracking = TRUE;
    if (m_view && m_view->m_hWnd)
        ::SetCapture(m_view->m_hWnd);
    // The selection must stay untouched while it may still be dragged.
    if (m_dragData)
        return;
    // Shift stretches the existing selection to this point; without it a new one is started, and
    // whether Control was down is remembered for it.
    if (keyFlags & MK_SHIFT) {
        ExtendSelection(&point, FALSE);
    } else {
        m_selectControl = int(keyFlags & MK_CONTROL);
        ExtendSelection(&point, TRUE);
    }
}

void CMouseActionMap::OnMouseMove(POINT point)
{
    if (m_dragData) {
        if (::PtInRect(&m_dragRect, point))
            return;
        // Tracking and capture end before DoDragDrop, which runs its own mouse loop and does not
        // return until the drop or the cancel.
        m_tracking = FALSE;
        ::ReleaseCapture();
        HGLOBAL data = m_dragData;
        m_dragData = nullptr;  // the data source owns it now
        if (!m_dropTarget.StartDrag(data))
            EndSelection();
        return;
    }
    if (m_tracking)
        ExtendSelection(&point, FALSE);
}

void CMouseActionMap::OnLButtonUp(UINT, POINT point)
{
    m_tracking = FALSE;
    StopTracking();
    ::ReleaseCapture();
    // Drag data still held here means the press was on the selection and the mouse never left the
    // square. That counts as a click: the selection goes and the point is tried as a hotlink, as
    // for a click that selected nothing.
    if (m_dragData || !HasSelection()) {
        EndSelection();
        if (m_view)
            m_view->HotlinkHitTest(point);
    }
    ReleaseDragData();
}

void CMouseActionMap::OnMoveCursorHere()
{
    // The menu commands use a temporary entry with no flags and no macro, so what is configured
    // for the mouse events does not affect them.
    MouseActionEntry e = {MA_MOVE_CURSOR, 0, 0, 0, ""};
    ActionMoveCursor(&e, &m_popupPoint);
}

void CMouseActionMap::OnSendWordToHost()
{
    MouseActionEntry e = {MA_TYPE_WORD, 0, 0, 0, ""};
    ActionTypeSelectedWord(&e, &m_popupPoint);
}

void CMouseActionMap::OnSendToHost()
{
    MouseActionEntry e = {MA_TYPE_REGION, 0, 0, 0, ""};
    ActionTypeMarkedRegion(&e, &m_popupPoint);
}

// ---- typing actions ---------------------------------------------------------------------

BOOL CMouseActionMap::TypeNamedKey(const char* word, BOOL keysOnly)
{
    const MouseNamedKey* key = LookupNamedKey(word);
    if (!key)
        return FALSE;
    // A nonzero kind marks a key sent by number. Otherwise the low byte of the value is a
    // character to type, which keysOnly refuses.
    if (key->kind) {
        SendKeyNumber(key->value);
        return TRUE;
    }
    if (keysOnly)
        return FALSE;
    char byte = char(key->value & 0xFF);
    return TypeBytes(&byte, 1);
}

bool CMouseActionMap::HotkeyHandled(MouseActionEntry* entry, const std::string& word)
{
    // Screen hot keys are the personality's key names; buttons hot keys the palette's words.
    if (entry->screenHotkeys)
        return TypeNamedKey(word.c_str(), FALSE) != FALSE;
    CAllEmDoc* doc = entry->buttonsHotkeys && m_view ? m_view->GetDocument() : nullptr;
    return doc && doc->Commands().SendWordToButtons(word.c_str());
}

int CMouseActionMap::TypeCharAction(MouseActionEntry* entry, POINT* point, bool returnWithoutChar)
{
    std::string word;
    bool handled = false, typed = false;
    // The whole word under the mouse is tried as a hot key before the single character is typed.
    if ((entry->screenHotkeys || entry->buttonsHotkeys) && GetWordAt(point, &word) && HotkeyHandled(entry, word)) {
        handled = true;
        EndSelection();
    }
    char c = 0;
    if (!handled && GetCharAt(point, &c)) {
        EndSelection();
        // Character and return go out in one call; the length of 2 or 1 decides whether the return
        // is included.
        char text[2] = {c, '\r'};
        typed = TypeBytes(text, entry->typeEndOfLine ? 2 : 1) != FALSE;
    } else if (!handled && returnWithoutChar && entry->typeEndOfLine) {
        SendEndOfLineKey();
    }
    if (handled && entry->typeEndOfLine)
        SendEndOfLineKey();
    if (handled || typed)
        RunEventMacro(entry->macroName, point);
    return 0;  // a left double click goes on to select the word
}

int CMouseActionMap::TypeWordAction(MouseActionEntry* entry, POINT* point, bool firstOnly)
{
    std::string word;
    // Returns 1 even when there is no word, so the click counts as used and no built-in handling
    // follows.
    if (!GetWordAt(point, &word) || word.empty())
        return 1;
    EndSelection();
    if (HotkeyHandled(entry, word)) {
        if (entry->typeEndOfLine)
            SendEndOfLineKey();
    } else {
        // For the word LOGOFF with firstOnly and end of line, "L" and a return are sent.
        std::string text = firstOnly ? word.substr(0, 1) : word;
        if (entry->typeEndOfLine)
            text += '\r';
        TypeBytes(text.data(), int(text.size()));
    }
    RunEventMacro(entry->macroName, point);
    return 1;
}

int CMouseActionMap::TypeMarkedAction(MouseActionEntry* entry, POINT* point)
{
    // The text is copied before EndSelection drops the marking. With nothing marked, 0 lets the
    // message go on to the default handling.
    std::string text = GetMarkedText();
    if (text.empty())
        return 0;
    EndSelection();
    if (entry->typeEndOfLine)
        text += '\r';
    TypeBytes(text.data(), int(text.size()));
    RunEventMacro(entry->macroName, point);
    return 1;
}

void CMouseActionMap::EndCursorMove(bool finished, const MouseActionEntry& entry)
{
    // A move that gave up sends neither the end of line nor the macro, since they would act at the
    // wrong cell.
    if (!finished)
        return;
    if (entry.typeEndOfLine)
        SendEndOfLineKey();
    // No point is passed, so the clicked cell stored earlier stays as it is.
    RunEventMacro(entry.macroName, nullptr);
}

int CMouseActionMap::RunEventMacro(const char* name, POINT* point)
{
    IVBAScript* script = name && *name ? GetSessionScript() : nullptr;
    if (!script)
        return 0;
    int row = 0, column = 0;
    // The cell is stored before the macro starts, and also when the macro is then turned away as
    // busy. Negative positions become 0.
    if (point && ClickedCellAt(point, &row, &column)) {
        m_clickedRow = row < 0 ? 0 : row;
        m_clickedColumn = column < 0 ? 0 : column;
    }
    // A second macro is not queued while one is running: the user is told and the request is
    // dropped.
    if (script->IsRunning(0)) {
        LocalizedMessageBox(IDS_MOUSE_MACRO_BUSY, g_moduleDescriptor.moduleKey, Language(), MB_OK, -1);
        return 0;
    }
    int result = 0;
    return script->RunMacro(name, 0, &result, 0, 0);
}
