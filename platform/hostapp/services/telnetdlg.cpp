/*
 * Shows the modal address dialog, and from it the options dialog, and checks what the user enters.
 * AddressDialog passes a state object holding a copy of the settings as the creation parameter,
 * and each dialog procedure keeps its pointer in DWLP_USER. The options dialog writes into the
 * address dialog's copy, so its OK counts only once the address dialog is confirmed as well. Texts
 * and templates are looked up by one resource key and the session's language.
 */
#include <host/cvutil32.h>

#include "telnetdlg.h"
#include "telnetres.h"

namespace svc {
namespace {

const ModuleDescriptor kTelnetResources = {nullptr, "Telnet", TELNET_RESOURCE_KEY, "Telnet communication method",
                                           -1, TELNET_RESOURCE_KEY, 6};

struct DialogState {
    AddressSettings* settings;
    LANGID language;
};

std::string Text(UINT id, LANGID language)
{
    CLocalizedString s;
    s.LoadString(id, TELNET_RESOURCE_KEY, language);
    // The std::string is a copy, so it outlives the local s that holds the loaded text.
    return LPCSTR(s);
}

std::string ItemText(HWND dlg, int id)
{
    // The extra byte is for the terminator: "vt100" has n = 5 and a buffer of 6. The reported
    // length may exceed the real one, hence the cut at the first null.
    int n = GetWindowTextLengthA(GetDlgItem(dlg, id));
    std::string s(size_t(n) + 1, '\0');
    GetDlgItemTextA(dlg, id, &s[0], n + 1);
    s.resize(strlen(s.c_str()));
    return s;
}

// Shows why an entry is refused and puts the caret into it.
void Refuse(HWND dlg, int errorItem, UINT text, LANGID language, int field)
{
    SetDlgItemTextA(dlg, errorItem, Text(text, language).c_str());
    HWND f = GetDlgItem(dlg, field);
    // With TRUE as lParam, wParam is the window to focus. Going through the dialog manager also
    // keeps the default button right, which a bare SetFocus would not. The selection of the whole
    // text then lets typing replace it.
    SendMessageA(dlg, WM_NEXTDLGCTL, WPARAM(f), TRUE);
    SendMessageA(f, EM_SETSEL, 0, -1);
    MessageBeep(MB_ICONEXCLAMATION);
}

INT_PTR CALLBACK OptionsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null until WM_INITDIALOG has stored the pointer; some messages arrive before that.
    auto* d = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        d = reinterpret_cast<DialogState*>(lp);
        // The same 40 as in ValidTermType. The control limits only what the user enters, not text
        // set by the program, so OK checks the length again.
        SendDlgItemMessageA(dlg, IDC_OPTIONS_TERMTYPE, EM_LIMITTEXT, 40, 0);
        SetDlgItemTextA(dlg, IDC_OPTIONS_TERMTYPE, d->settings->termType.c_str());
        CLocalizedString hint(IDS_SESSION_TERMTYPE, TELNET_RESOURCE_KEY, d->language);
        const std::string session =
            d->settings->sessionType.empty() ? Text(IDS_NO_TERMTYPE, d->language) : d->settings->sessionType;
        hint.Insert(session.c_str(), 1);
        SetDlgItemTextA(dlg, IDC_OPTIONS_SESSIONTYPE, hint);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            const std::string type = ItemText(dlg, IDC_OPTIONS_TERMTYPE);
            // An empty entry is allowed and means the session's own type. It is tested apart
            // because ValidTermType refuses it.
            if (!type.empty() && !ValidTermType(type)) {
                Refuse(dlg, IDC_OPTIONS_ERROR, IDS_TERMTYPE_INVALID, d->language, IDC_OPTIONS_TERMTYPE);
                return TRUE;
            }
            d->settings->termType = type;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR ShowDialog(UINT id, HWND owner, LANGID language, DLGPROC proc, DialogState* state)
{
    // Without a module that has the dialog the answer is -1, which is neither IDOK nor IDCANCEL,
    // so AddressDialog treats it as not confirmed.
    HINSTANCE from = FindLocalizedDialog(id, TELNET_RESOURCE_KEY, language);
    if (!from)
        return -1;
    // The call returns only after the dialog has ended, so state may live on the caller's stack.
    return DialogBoxParamA(from, MAKEINTRESOURCEA(id), owner, proc, reinterpret_cast<LPARAM>(state));
}

// The address dialog works on a copy; OK hands it back.
struct AddressState : DialogState {
    AddressSettings edited;
};

INT_PTR CALLBACK AddressProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* d = reinterpret_cast<AddressState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        d = reinterpret_cast<AddressState*>(lp);
        SetWindowTextA(dlg, Text(d->edited.telnet ? IDS_TELNET_CAPTION : IDS_TCP_CAPTION, d->language).c_str());
        // Wider than the 255 that OK accepts: a pasted name of 300 characters stays visible and is
        // refused with a reason, where a limit of 255 would cut it silently.
        SendDlgItemMessageA(dlg, IDC_ADDRESS_HOST, EM_LIMITTEXT, 512, 0);
        SetDlgItemTextA(dlg, IDC_ADDRESS_HOST, d->edited.host.c_str());
        SetDlgItemInt(dlg, IDC_ADDRESS_PORT, d->edited.port, FALSE);
        if (!d->edited.telnet)
            ShowWindow(GetDlgItem(dlg, IDC_ADDRESS_OPTIONS), SW_HIDE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            const std::string host = ItemText(dlg, IDC_ADDRESS_HOST);
            BOOL ok = FALSE;
            // ok tells an entry that is no number from a real 0. "12x" fails through ok, while
            // 70000 converts and fails the range test below.
            UINT port = GetDlgItemInt(dlg, IDC_ADDRESS_PORT, &ok, FALSE);
            if (host.empty()) {
                Refuse(dlg, IDC_ADDRESS_ERROR, IDS_HOST_MISSING, d->language, IDC_ADDRESS_HOST);
            } else if (host.size() > 255) {
                Refuse(dlg, IDC_ADDRESS_ERROR, IDS_HOST_TOO_LONG, d->language, IDC_ADDRESS_HOST);
            } else if (!ok || port == 0 || port > 65535) {
                Refuse(dlg, IDC_ADDRESS_ERROR, IDS_PORT_INVALID, d->language, IDC_ADDRESS_PORT);
            } else {
                // The copy takes host and port together, after all checks have passed; a refused
                // entry leaves both as they were.
                d->edited.host = host;
                d->edited.port = port;
                EndDialog(dlg, IDOK);
            }
            return TRUE;
        }
        case IDC_ADDRESS_OPTIONS: {
            DialogState options{&d->edited, d->language};
            // The result is not needed: on OK the procedure has already stored the type in the
            // copy, and on Cancel it has changed nothing.
            ShowDialog(IDD_TELNET_OPTIONS, dlg, d->language, OptionsProc, &options);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

bool ValidTermType(const std::string& name)
{
    if (name.empty() || name.size() > 40)
        return false;
    // Passes '!' (0x21) to '~' (0x7E). "VT 220" fails on its space, and bytes from 0x80 up fail
    // the second test because c is unsigned.
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7F)
            return false;
    return true;
}

bool AddressDialog(HWND owner, LANGID language, AddressSettings& settings)
{
    AddressState state;
    state.settings = &settings;
    state.language = language;
    state.edited = settings;
    // Cancel and a dialog that could not be shown both end here, with the caller's settings
    // untouched.
    if (ShowDialog(IDD_TELNET_ADDRESS, owner, language, AddressProc, &state) != IDOK)
        return false;
    settings = state.edited;
    return true;
}

void RegisterTelnetResources(HINSTANCE instance) { RegisterModule(1, &kTelnetResources, instance); }
void UnregisterTelnetResources(HINSTANCE instance) { UnregisterModule(1, &kTelnetResources, instance); }

}  // namespace svc
