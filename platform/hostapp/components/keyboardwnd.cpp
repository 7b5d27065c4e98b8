/*
 * Shows a pop-up keyboard whose layout comes from a keypad module, and reports what the user does
 * on it as named events. Open picks and loads the module, creates the window and lets Fit size it.
 * Proc passes messages to Handle, which finds the key under the mouse, and Click and Fire turn it
 * into an event. Click and Paint share m_flags, the modifiers now held down. After a successful
 * Open, object and window end together: destroying the window makes the outermost Proc call delete
 * the object.
 */
#include "components/keyboardwnd.h"

#include <afxwin.h>

namespace {

const char kClassName[] = "OrvaOnScreenKeyboard";

HMODULE ThisModule()
{
    HMODULE module = nullptr;
    // The function's own address identifies the module that contains this code, not the program
    // that loaded it. The reference count is left alone, so nobody has to free the handle.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

// The flag word bits of a modifier key's marks, as the session reads them.
int ModifierFlags(DWORD code)
{
    // Marks add up: a code with both KEYPAD_LSHIFT and KEYPAD_LOCK gives 0x401.
    int flags = 0;
    if (code & KEYPAD_LSHIFT) flags |= 0x1;
    if (code & KEYPAD_RSHIFT) flags |= 0x2;
    if (code & KEYPAD_LALT) flags |= 0x4;
    if (code & KEYPAD_RALT) flags |= 0x8;
    if (code & KEYPAD_CTRL) flags |= 0x10;
    if (code & KEYPAD_RCTRL) flags |= 0x20;
    if (code & KEYPAD_LOCK) flags |= 0x400;
    if (code & KEYPAD_ALTGR) flags |= 0x6000;
    return flags;
}

}  // namespace

const char* KeyboardWindow::ModuleName(int keyboardId)
{
    switch (keyboardId) {
    case 1: return "keypad_vt.dll";
    case 2: return "keypad_pc.dll";
    case 3: return "keypad_3270.dll";
    case 4: return "keypad_5250.dll";
    case 7: return "keypad_wyse.dll";
    // Other ids, such as 5 and 6, have no module, and Open then returns null.
    default: return nullptr;
    }
}

KeyboardWindow* KeyboardWindow::Open(HWND owner, int keyboardId, int language, int size, int left, int top,
                                     int handle, IEventManager* events)
{
    const char* file = ModuleName(keyboardId);
    if (!file)
        return nullptr;
    // The modules are looked for beside this component only.
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(ThisModule(), path, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return nullptr;
    char* slash = strrchr(path, '\\');
    // Leaves room for the terminator: a folder part of 250 characters plus the 13 of
    // "keypad_vt.dll" would make 263 and is refused.
    if (!slash || size_t(slash + 1 - path) + strlen(file) >= MAX_PATH)
        return nullptr;
    lstrcpyA(slash + 1, file);
    // With a full path, this flag makes Windows look for the module's own dependencies in the
    // module's folder.
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return nullptr;
    auto* w = new KeyboardWindow;
    // From here on the object owns the module, so each later failure only has to delete w.
    w->m_module = module;
    w->m_handle = handle;
    // Layout numbers from 1 to 8 are taken as they are; others fall back to 1.
    w->m_language = language >= 1 && language <= 8 ? language : 1;
    if (!w->LoadLayout(w->m_language)) {
        delete w;
        return nullptr;
    }
    w->SetSize(size);   // a module without abbreviated layouts keeps the full one
    // The window class is registered once per process, by the first Open that gets this far; later
    // calls reuse the result.
    static ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = Proc;
        wc.hInstance = ThisModule();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClassName;
        return RegisterClassA(&wc);
    }();
    if (!atom) {
        delete w;
        return nullptr;
    }
    // The 100 by 100 size is provisional, and Fit replaces it. The window is created hidden, and
    // WS_EX_NOACTIVATE keeps a click from taking the focus away from the window the user types in.
    w->m_hwnd = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, w->m_layout.name.c_str(),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, left, top, 100, 100, owner, nullptr,
                                ThisModule(), w);
    if (!w->m_hwnd) {
        delete w;
        return nullptr;
    }
    // Set only after success. If creation fails halfway, WM_NCDESTROY then leaves the object alone
    // and the delete above is the only one.
    w->m_created = true;
    if (events)
        (w->m_events = events)->AddRef();
    w->Fit();
    return w;
}

KeyboardWindow::~KeyboardWindow()
{
    // Clears the pointer kept elsewhere to this object, so that its holder does not use a deleted
    // window.
    if (m_slot)
        *m_slot = nullptr;
    if (m_events)
        m_events->Release();
    if (m_module)
        FreeLibrary(m_module);
}

// Callers must not use the object afterwards: outside a message handler it is already deleted on
// return. m_closing is set first so that WM_DESTROY does not report the closing as the user's.
void KeyboardWindow::Close()
{
    m_closing = true;
    if (m_hwnd)
        DestroyWindow(m_hwnd);   // deletes this at WM_NCDESTROY
    else
        delete this;
}

bool KeyboardWindow::LoadLayout(int n)
{
    // Loaded into a local first, so a failure, or a layout without keys, leaves the current one in
    // place.
    KeypadLayout layout;
    std::string error;
    if (!LoadKeypadLayout(m_module, n, layout, error) || layout.keys.empty())
        return false;
    m_layout = layout;
    return true;
}

bool KeyboardWindow::SetSize(int size)
{
    auto large = reinterpret_cast<PFN_fVKLarge>(GetProcAddress(m_module, "fVKLarge"));
    auto toggle = reinterpret_cast<PFN_nGetVKToggle>(GetProcAddress(m_module, "nGetVKToggle"));
    if (!large || !toggle)
        return false;
    // Sizes from 3 up ask for the large layout, smaller ones for the abbreviated one. The module's
    // toggle function gives the number of the counterpart to load.
    const bool wantLarge = size >= 3;
    if ((large(m_layout.number) != FALSE) == wantLarge)
        return true;
    if (!LoadLayout(toggle(m_layout.number)))
        return false;
    // Open calls this before the window exists; the chosen layout then supplies the title and size
    // at creation.
    if (m_hwnd) {
        SetWindowTextA(m_hwnd, m_layout.name.c_str());
        Fit();
    }
    return true;
}

void KeyboardWindow::Fit()
{
    RECT r = {0, 0, m_layout.width * kUnit + 2 * kMargin, m_layout.height * kUnit + 2 * kMargin + kStatusHeight};
    // Grows the client area by caption and border, which makes left and top negative; the outer
    // size is therefore a difference.
    AdjustWindowRectEx(&r, DWORD(GetWindowLongA(m_hwnd, GWL_STYLE)), FALSE, DWORD(GetWindowLongA(m_hwnd, GWL_EXSTYLE)));
    SetWindowPos(m_hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

const KeypadKey* KeyboardWindow::KeyAtPixel(int x, int y) const
{
    // Tested before dividing, because integer division rounds toward zero: a pixel just inside the
    // margin would otherwise land in column or row 0.
    if (x < kMargin || y < kMargin)
        return nullptr;
    return m_layout.KeyAt((x - kMargin) / kUnit, (y - kMargin) / kUnit);
}

void KeyboardWindow::SetStatus(const std::string& text)
{
    m_status = text;
    if (m_hwnd)
        InvalidateRect(m_hwnd, nullptr, TRUE);
}

// Registers the name, fires and unregisters within one call. Without an event manager, or if
// registering fails, the event is dropped silently.
void KeyboardWindow::Fire(const char* name, EVENTWORD word0, EVENTWORD word1)
{
    DWORD cookie = 0;
    EVENTWORD block[3] = {word0, word1, 0};
    if (!m_events || FAILED(m_events->RegisterEvent(&cookie, name)))
        return;
    m_events->FireEvent(cookie, 0, block);
    m_events->UnregisterEvent(cookie);
}

void KeyboardWindow::Click(const KeypadKey& key)
{
    // Copied first, because key belongs to m_layout, which an event handler could replace through
    // SetSize.
    const DWORD code = key.record.code;
    if (code & KEYPAD_MODIFIERS) {
        // A second click on the same modifier flips its bits back and releases it.
        m_flags ^= ModifierFlags(code);
        InvalidateRect(m_hwnd, nullptr, TRUE);
        Fire("VKStateReport", EVENTWORD(m_handle), EVENTWORD(m_flags));
        return;
    }
    const int flags = m_flags;
    m_flags &= 0x400;   // Shift, Ctrl and Alt hold for one key, Lock until clicked again
    if (flags != m_flags)
        InvalidateRect(m_hwnd, nullptr, TRUE);
    // Packs the handle in the low half and the flags in the high half: handle 5 with Lock and left
    // Shift (0x401) gives 0x04010005. The flags are those from before the release, so the key
    // still counts as shifted.
    Fire("VKPressed", EVENTWORD(m_handle & 0xFFFF) | (EVENTWORD(flags & 0xFFFF) << 16), EVENTWORD(code & 0xFFFF));
}

void KeyboardWindow::Paint(HDC dc)
{
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // Either Shift bit switches the labels to their shifted form.
    const bool shifted = (m_flags & 0x3) != 0;
    for (const KeypadKey& key : m_layout.keys) {
        RECT r = KeyRect(key);
        InflateRect(&r, -1, -1);
        const bool latched = (key.record.code & KEYPAD_MODIFIERS) && (ModifierFlags(key.record.code) & m_flags);
        DrawEdge(dc, &r, latched ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        std::string label = KeypadLabelText(key.record, shifted ? 1 : 0);
        DrawTextA(dc, label.c_str(), int(label.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RECT client;
    GetClientRect(m_hwnd, &client);
    client.top = client.bottom - kStatusHeight;
    DrawTextA(dc, m_status.c_str(), int(m_status.size()), &client, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The old font goes back in because the DC belongs to the caller.
    SelectObject(dc, font);
}

LRESULT CALLBACK KeyboardWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* w = reinterpret_cast<KeyboardWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no object and get default
    // handling.
    if (!w)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    // CreateWindowExA has not returned yet when the first messages come, so the handle is taken
    // from the message.
    if (!w->m_hwnd)
        w->m_hwnd = hwnd;
    LRESULT result = 0;
    ++w->m_depth;   // a handler of a fired event may close this window
    try {
        // Exceptions are stopped here, since they must not run through the system code that called
        // the window procedure.
        result = w->Handle(message, wParam, lParam);
    } catch (...) {
        result = 0;
    }
    // If a handler closes the window during a click, the nested calls end at depth 1 and only mark
    // the object. The click's own call brings the depth to 0 and deletes it, so its code never
    // runs on freed memory.
    if (--w->m_depth == 0 && w->m_deleteLater)
        delete w;
    return result;
}

LRESULT KeyboardWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        Paint(dc);
        EndPaint(m_hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
        if (const KeypadKey* key = KeyAtPixel(short(LOWORD(lParam)), short(HIWORD(lParam))))
            Click(*key);
        return 0;
    case WM_MOUSEMOVE: {
        // Windows sends WM_MOUSELEAVE once per request, so tracking is asked for again after each
        // leave.
        if (!m_tracking) {
            TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hwnd, 0};
            m_tracking = TrackMouseEvent(&track) != FALSE;
        }
        const KeypadKey* key = KeyAtPixel(short(LOWORD(lParam)), short(HIWORD(lParam)));
        const DWORD code = key ? key->record.code & 0xFFFF : 0;
        // Fires only when the code under the mouse changes; 0 stands for no key.
        if (code != m_overCode) {
            m_overCode = code;
            Fire("VKMouseOver", EVENTWORD(m_handle & 0xFFFF) | (EVENTWORD(m_flags & 0xFFFF) << 16), EVENTWORD(code));
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        m_tracking = false;
        if (m_overCode) {
            m_overCode = 0;
            Fire("VKMouseOver", EVENTWORD(m_handle & 0xFFFF) | (EVENTWORD(m_flags & 0xFFFF) << 16), 0);
        }
        return 0;
    case WM_EXITSIZEMOVE: {   // the user moved the window
        RECT r;
        GetWindowRect(m_hwnd, &r);
        int place[2] = {int(r.left), int(r.top)};
        // Here the first word is a pointer to left and top on this stack frame, valid only until
        // Fire returns, and the handle goes second.
        Fire("VKUpdateLoc", EVENTWORD(place), EVENTWORD(m_handle));
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(m_hwnd);
        return 0;
    case WM_DESTROY:
        // Only a closing by the user or the system is reported; Close has set m_closing
        // beforehand.
        if (!m_closing)
            Fire("VKDestroyed", EVENTWORD(m_handle), 0);
        return 0;
    case WM_NCDESTROY:
        // Detaches the object so that a late message cannot reach it; the deletion itself is left
        // to Proc.
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
        m_hwnd = nullptr;
        m_deleteLater = m_created;
        return 0;
    default:
        return DefWindowProcA(m_hwnd, message, wParam, lParam);
    }
}
