// The socket methods' dialogs (address, telnet options), shown from the
// method's resources in the session's language.
#pragma once

#include <windows.h>

#include <string>

#define TELNET_RESOURCE_KEY "CommMethod\\Telnet"

namespace svc {

struct AddressSettings {
    std::string host;
    UINT port = 23;
    bool telnet = true;        // the telnet method (else raw TCP: no options)
    std::string termType;      // sent in TERMINAL-TYPE instead of the session's; empty: the session's
    std::string sessionType;   // the session's terminal type name
};

// Modal; TRUE when the user confirmed and `settings` changed as entered.
bool AddressDialog(HWND owner, LANGID language, AddressSettings& settings);

// A terminal type a user may give: 1 to 40 printable characters, no spaces.
bool ValidTermType(const std::string& name);

// The method's resources in the utility library's table of modules.
void RegisterTelnetResources(HINSTANCE instance);
void UnregisterTelnetResources(HINSTANCE instance);

}  // namespace svc
