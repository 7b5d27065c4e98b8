/*
 * Ties the component's keyboard window to one session. The constructor subscribes to the events,
 * Create makes the component, and Toggle or a language change opens a window through Open. The
 * component's events come back through CVKEventHandler::Invoke to the OnVK methods, which keep the
 * handle, place and size current. All of it turns on m_handle, where -1 means that no window is
 * open. Close takes everything down in reverse.
 */
#include "popupkbd.h"

#include <host/cvutil32.h>
#include <host/hostapp.h>

#include <basedoc.h>

namespace {
const int kOpenFlags = 23;
const UINT kPcKeyText = 1105;
const UINT kCannotInitialize = 3784;
}  // namespace

// ---- Event dispatch ------------------------------------------------------------------------

const char* CVKEventHandler::EventName(Kind kind)
{
    // Indexed by Kind, so the names must stand in the order of the enum.
    static const char* const kNames[Count] = {"VKPressed",   "VKDestroyed",  "VKMouseOver",
                                              "VKUpdateLoc", "VKUpdateSize", "VKStateReport"};
    return kNames[kind];
}

int CVKEventHandler::Invoke(void** args)
{
    // A missing block answers 0 and reaches no handler; otherwise the answer is 1 and the
    // handler's own result travels in the block.
    EVENTWORD* block = args ? static_cast<EVENTWORD*>(*args) : nullptr;
    if (!block)
        return 0;
    const EVENTWORD w0 = block[0], w1 = block[1];
    int result = 0;
    switch (m_kind) {
    case Pressed: result = m_owner->OnVKPressed(w1, w0); break;
    case Destroyed: result = m_owner->OnVKDestroyed(w1, w0); break;
    case MouseOver: result = m_owner->OnVKMouseOver(w1, w0); break;
    case UpdateLoc: result = m_owner->OnVKUpdateLoc(w1, w0); break;
    case UpdateSize: result = m_owner->OnVKUpdateSize(w1, w0); break;
    default: result = m_owner->OnVKStateReport(w1, w0); break;
    }
    block[2] = EVENTWORD(result);
    return 1;
}

// ---- Life ----------------------------------------------------------------------------------

CPopupKeyboard::CPopupKeyboard(IEventManager* events)
    : m_events(events), m_size(::GetSystemMetrics(SM_CXFULLSCREEN) > 900 ? 3 : 2)
{
    // This reference is held until Close, which gives it back after the subscriptions are gone.
    if (m_events)
        m_events->AddRef();
    // The six kinds fill subscriptions 0 to 5, and the two session events take the fixed slots 6
    // and 7. A further Kind would need a larger array and new numbers for those two.
    for (int k = 0; k < CVKEventHandler::Count; ++k) {
        auto kind = CVKEventHandler::Kind(k);
        m_handlers[k] = new CVKEventHandler(this, kind);
        m_subscriptions[k] = new CEventSubscription(m_events, CVKEventHandler::EventName(kind), m_handlers[k]);
    }
    m_subscriptions[6] = new CEventSubscription(m_events, "MDIActivate", static_cast<CMDIActivateHandler*>(this));
    m_subscriptions[7] =
        new CEventSubscription(m_events, DOC_EVENT_LANGCHANGE, static_cast<CLangChangeEventHandler*>(this));
}

CPopupKeyboard::~CPopupKeyboard() { Close(); }

// Every pointer is nulled once released, so a second call does nothing; that happens when Create
// fails and the destructor follows. Subscriptions are made only in the constructor, so a closed
// keyboard gets no more events.
void CPopupKeyboard::Close()
{
    if (m_component) {
        if (m_handle != -1)
            m_component->Close(m_handle);
        m_handle = -1;
        m_visible = FALSE;
        m_component->Release();
        m_component = nullptr;
    }
    // Subscriptions go before the handlers they were given, so none is left pointing at a deleted
    // handler.
    for (CEventSubscription*& s : m_subscriptions) {
        delete s;
        s = nullptr;
    }
    for (CVKEventHandler*& h : m_handlers) {
        delete h;
        h = nullptr;
    }
    if (m_events) {
        m_events->Release();
        m_events = nullptr;
    }
}

int CPopupKeyboard::Create(COrvaBaseDoc* document, CWnd* view, int keyboardId, int left, int top, BOOL show)
{
    m_document = document;
    m_view = view;
    m_keyboardId = keyboardId;
    // A place of 0, 0 counts as none: a view at 120, 80 puts the keyboard there. A place such as
    // 0, 50 is kept.
    if (left == 0 && top == 0 && view && view->m_hWnd) {
        CRect rc;
        view->GetWindowRect(&rc);
        left = rc.left;
        top = rc.top;
    }
    m_left = left;
    m_top = top;
    if (FAILED(::CoCreateInstance(CLSID_OnScreenKeyboard, nullptr, CLSCTX_INPROC_SERVER, IID_IOnScreenKeyboard,
                                  reinterpret_cast<void**>(&m_component))) ||
        !m_component) {
        m_component = nullptr;
        ShowError(kCannotInitialize);
        Close();
        return 1;
    }
    m_component->Initialize(m_events);
    // Toggle opens here because m_handle is still -1; with a window already open it would close
    // it.
    if (show)
        Toggle();
    return 0;
}

// ---- Window --------------------------------------------------------------------------------

LANGID CPopupKeyboard::SessionLangID() const
{
    return m_document ? m_document->GetSessionLangID() : GetCurrentLangID();
}

// Callers must have checked m_component and left m_handle at -1, since a failed open does not
// touch the handle.
void CPopupKeyboard::Open(int languageCode)
{
    HWND owner = m_view ? m_view->m_hWnd : nullptr;
    int handle = -1;
    if (SUCCEEDED(m_component->Open(owner, m_keyboardId, languageCode, m_size, m_left, m_top, kOpenFlags, &handle, 0)))
        m_handle = handle;
}

void CPopupKeyboard::Toggle()
{
    if (!m_component)
        return;
    // The handle decides, not the visibility, so a hidden window is closed here rather than shown.
    if (m_handle != -1) {
        m_component->Close(m_handle);
        m_visible = FALSE;
        m_handle = -1;
        return;
    }
    Open(LanguageCode(SessionLangID()));
    m_visible = TRUE;
}

BOOL CPopupKeyboard::IsVisible() { return m_component && m_handle != -1 ? m_component->IsVisible(m_handle) : FALSE; }

void CPopupKeyboard::Show()
{
    if (m_component) {
        m_component->Show(m_handle);
        // The flag takes the component's answer, not the wish, in case the window did not appear.
        m_visible = m_component->IsVisible(m_handle);
    }
}

void CPopupKeyboard::Hide()
{
    if (m_component) {
        m_component->Hide(m_handle);
        m_visible = m_component->IsVisible(m_handle);
    }
}

// m_size stays as it is here; it follows when the component reports the new size to
// OnVKUpdateSize.
void CPopupKeyboard::ToggleSize()
{
    if (m_component)
        m_component->ToggleSize(m_handle, -1);
}

void CPopupKeyboard::ShowError(UINT stringId, UINT)
{
    CLocalizedString text(stringId, ModuleKey(), GetCurrentLangID());
    // The built-in text stands in when the string resource cannot be loaded, so the box is not
    // blank.
    if (text.IsEmpty())
        text = "Unable to initialize popup keyboards.";
    CWinApp* app = AfxGetApp();
    CString caption = app && app->m_pszAppName ? app->m_pszAppName : "";
    CHostApp* host = OrvaGetHostApp();
    if (host && m_view)
        host->MessageBoxWnd(m_view, text, caption, MB_OK);
    else if (host)
        host->MessageBoxHwnd(nullptr, text, caption, MB_OK);
    else
        AfxMessageBox(text, MB_OK);
}

// ---- Events of the component and the session ------------------------------------------------

CString& CPopupKeyboard::GetKeyText(CString& out, const POPUP_KEY_RECORD*)
{
    // Without an override no key has a name, and OnVKMouseOver then sets an empty status text.
    out.Empty();
    return out;
}

int CPopupKeyboard::OnVKDestroyed(EVENTWORD, EVENTWORD handle)
{
    // The window is already gone, so the handle is only forgotten; the next Toggle opens a new
    // one.
    if (Mine(handle)) {
        m_handle = -1;
        m_visible = FALSE;
    }
    return 0;
}

// word0 holds the window in its low 16 bits and the key flags in its high 16. For example,
// 0x04000012 is window 0x12 with flag word 0x400, which MakeKeyEvent takes as Caps Lock.
int CPopupKeyboard::OnVKMouseOver(EVENTWORD keyCode, EVENTWORD word0)
{
    if (!Mine(word0) || !m_component)
        return 0;
    CString text, name;
    if (keyCode != 0) {
        POPUP_KEY_RECORD record;
        MakeKeyEvent(&record, int(keyCode), int((word0 >> 16) & 0xFFFF));
        GetKeyText(name, &record);
    }
    if (!name.IsEmpty()) {
        CLocalizedString label(kPcKeyText, ModuleKey(), GetCurrentLangID());
        if (!label.IsEmpty())
            text.Format("%s %s", static_cast<LPCSTR>(label), static_cast<LPCSTR>(name));
    }
    // Set even when empty, so that the text of the previous key goes away once the mouse is over
    // no key or an unnamed one.
    m_component->SetStatusText(m_handle, text);
    return 0;
}

int CPopupKeyboard::OnVKUpdateLoc(EVENTWORD handle, EVENTWORD position)
{
    // The word carries a pointer to two ints, left then top, which are copied at once.
    const int* place = reinterpret_cast<const int*>(position);
    if (int(handle) == m_handle && place) {
        m_left = place[0];
        m_top = place[1];
    }
    return 0;
}

int CPopupKeyboard::OnVKUpdateSize(EVENTWORD handle, EVENTWORD size)
{
    if (int(handle) == m_handle)
        m_size = int(size);
    return 0;
}

EVENTWORD CPopupKeyboard::OnMDIActivate(MDIActivateArgs* args)
{
    CWnd* frame = m_view ? m_view->GetParentFrame() : nullptr;
    if (!args || !frame)
        return 1;
    // Showing needs another frame to have lost the activation and this one not to be minimized.
    // The focus then goes to the frame, wherever Show left it. Messages about other frames change
    // nothing.
    if (args->pActivated == frame) {
        if (args->pDeactivated && !frame->IsIconic()) {
            Show();
            frame->SetFocus();
        }
    } else if (!args->bActivate && args->pDeactivated == frame) {
        Hide();
    }
    return 1;
}

// The language is passed only when a window opens, so the window is closed and opened again at the
// same place and size. A LANGID of 0x0407 has the primary language 7, German, and gives code 3.
int CPopupKeyboard::LangChangeCommand(DWORD langId)
{
    if (!m_component || m_handle == -1 || LANGID(langId) == 0)
        return 0;
    const BOOL wasVisible = m_visible;
    m_component->Close(m_handle);
    m_handle = -1;
    m_visible = FALSE;
    Open(LanguageCode(LANGID(langId)));
    // Open brings up a new window, so one that was hidden before has to be hidden again.
    if (wasVisible)
        m_visible = TRUE;
    else
        Hide();
    return 0;
}

// ---- Settings and key records ----------------------------------------------------------------

int CPopupKeyboard::ExchangeConfig(IConfigReadWrite* store)
{
    if (!store)
        return 0;
    store->SelectSection("Popup Keyboard");
    // The component knows the current state better than the flag, so it is asked before saving.
    if (store->IsWriting() && m_component)
        m_visible = m_component->IsVisible(m_handle);
    // One array serves both directions. Negative places survive the cast: -8 becomes 0xFFFFFFF8
    // and reads back as -8.
    DWORD values[4] = {DWORD(m_visible), DWORD(m_left), DWORD(m_top), DWORD(m_size)};
    static const char* const kKeys[4] = {"Visible", "Left", "Top", "Size"};
    for (int i = 0; i < 4; ++i)
        store->ExchangeIntByName(kKeys[i], &values[i]);
    if (!store->IsWriting()) {
        m_visible = values[0] ? TRUE : FALSE;
        m_left = int(values[1]);
        m_top = int(values[2]);
        m_size = int(values[3]);
    }
    return 1;
}

int CPopupKeyboard::MakeKeyEvent(POPUP_KEY_RECORD* out, int keyCode, int flagWord)
{
    // Without Caps Lock this keeps the raw bits, such as 0x1002, so GetKeyChar has to test shift
    // for nonzero, not for 1.
    int shift = flagWord & 0x1003;
    const int caps = flagWord & 0x400;
    const int ctrlBits = flagWord & 0x4030, altBits = flagWord & 0x200C;
    // Caps Lock works on the letter keys of the layout; the Wyse keyboard
    // numbers its letters from 19 (its keys 45 and 46 are the digits 1 and 2).
    const bool block = m_keyboardId == 4 || m_keyboardId == 3, wyse = m_keyboardId == kWyseKeyboardId;
    // Both ends are included: 64 to 99 for keyboard 4, 64 to 89 for 3, 19 to 44 for Wyse and 21 to
    // 46 for the others.
    const int firstLetter = block ? 64 : wyse ? 19 : 21;
    const int lastLetter = m_keyboardId == 4 ? 99 : m_keyboardId == 3 ? 89 : wyse ? 44 : 46;
    // Caps Lock inverts Shift on letters. On the Wyse keyboard, key 19 with flag word 0x400 asks
    // for the shifted character, and with 0x401 for the unshifted one.
    if (caps && keyCode >= firstLetter && keyCode <= lastLetter)
        shift = shift ? 0 : 1;
    const int character = GetKeyChar(keyCode, shift, ctrlBits, altBits) & 0xFFFF;
    // Bit 1 says that the key yields a character. Keys 48 and 108 with a Ctrl bit count even when
    // that character is 0.
    int flags = (character != 0 || ((keyCode == 48 || keyCode == 108) && ctrlBits)) ? 1 : 0;
    flags |= 2;
    // Taken from the flag word, not from shift, so the inversion by Caps Lock does not show here.
    // Key 19 with 0x401 gives 1 + 2 + 4 + 0x10 = 0x17 if it has a character.
    if (flagWord & 0x1)
        flags |= 4;
    if (caps)
        flags |= 0x10;
    if (ctrlBits)
        flags |= 0x20;
    if (flagWord & 0x4)
        flags |= (m_keyboardId == 3 || m_keyboardId == 4) ? 0x40 : 4;
    if (flagWord & 0x80)
        flags |= 0x800;
    *out = POPUP_KEY_RECORD{character, keyCode, flags, 1};
    return 0;
}
