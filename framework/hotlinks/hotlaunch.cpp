/*
 * Checks a link's form and passes it to the shell. A web address goes to ShellExecute directly; if
 * that fails, two registry reads find the program registered for .html, which is started with the
 * address as its argument. Each public function makes the check itself, so none relies on its
 * caller.
 */
#include "hotlaunch.h"

#include <shellapi.h>

#include <cstring>
#include <string>

#include "hotlinks.h"

namespace {
bool ShellOpen(const std::string& file, const char* parameters)
{
    HINSTANCE h = ::ShellExecuteA(nullptr, "open", file.c_str(), parameters, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success as a value above 32; lower ones are error codes.
    return reinterpret_cast<INT_PTR>(h) > 32;
}

// The default value of an HKEY_CLASSES_ROOT key as text, at most 255 bytes.
bool ClassesDefault(const std::string& key, std::string* value)
{
    HKEY h = nullptr;
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    char text[256] = {};
    // One byte is held back because a registry string may be stored without its terminator. A
    // longer value makes the query fail.
    DWORD type = 0, size = sizeof text - 1;
    LONG r = ::RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    ::RegCloseKey(h);
    if (r != ERROR_SUCCESS || type != REG_SZ)
        return false;
    text[size < sizeof text ? size : sizeof text - 1] = '\0';
    *value = text;
    return true;
}
}  // namespace

BOOL LaunchMailLink(LPCSTR address)
{
    if (!address || !IsOpenableMailLink(address))
        return FALSE;
    return ShellOpen(std::string("mailto:") + address, nullptr);
}

BOOL LaunchWebLink(LPCSTR url)
{
    if (!url || !IsOpenableWebLink(url))
        return FALSE;
    return ShellOpen(url, nullptr) || OpenWithHtmlHandler(url);
}

BOOL OpenWithHtmlHandler(LPCSTR url)
{
    if (!url || !IsOpenableWebLink(url))
        return FALSE;
    std::string type, command;
    if (!ClassesDefault(".html", &type) || type.empty() || !ClassesDefault(type + "\\shell\\open\\command", &command))
        return FALSE;
    size_t exe = command.find(".exe");
    if (exe == std::string::npos)
        exe = command.find(".EXE");
    if (exe == std::string::npos)
        return FALSE;
    // Cuts off the arguments: "C:\b.exe" "%1" becomes "C:\b.exe, still with its opening quote.
    command.resize(exe + 4);
    // A program path given in quotes keeps only its own name.
    if (!command.empty() && command[0] == '"')
        command.erase(0, 1);
    // The check above refused quotes inside url, so this pair encloses all of it.
    std::string argument = "\"" + std::string(url) + "\"";
    return ShellOpen(command, argument.c_str());
}
