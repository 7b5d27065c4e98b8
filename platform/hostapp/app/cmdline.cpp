/*
 * Splits a raw command line into arguments and turns an argument list into a checked HostOptions.
 * The parser goes through the list once, reading each option's value with a small helper that
 * either stores it or sets a one-line error. Checks that involve several options wait until the
 * loop has ended, because options may come in any order. A windowed run returns early there, while
 * a headless run goes on to the rules for feeds, transfers and macros. On failure the options may
 * be partly filled, so a caller should use them only after a true result.
 */
#include "app/cmdline.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts plain decimal digits, so a sign, a blank or a suffix is refused. The output is untouched
// on failure.
bool ParseCount(const std::string& text, long minimum, long& out)
{
    // Ten digits are enough for the largest accepted value, 2147483647, and even 9999999999 fits a
    // long long, so the range check below sees the true number.
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno || v < minimum || v > 0x7FFFFFFF)
        return false;
    out = static_cast<long>(v);
    return true;
}

bool IsModuleName(const std::string& s)
{
    if (s.empty() || s.size() > 32)
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return false;
    return true;
}

// A colon isn't in the accepted set, so an address with several colons fails here after
// ParseConnect has split off the last part.
bool IsHostName(const std::string& s)
{
    if (s.empty() || s.size() > 255)
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    return true;
}

bool ParseConnect(const std::string& url, HostOptions& o, std::string& error)
{
    if (url == "loopback") {
        o.connect = "loopback";
        return true;
    }
    std::string rest;
    if (url.compare(0, 9, "telnet://") == 0) {
        o.connect = "telnet";
        rest = url.substr(9);
    } else if (url.compare(0, 6, "tcp://") == 0) {
        o.connect = "tcp";
        rest = url.substr(6);
    } else {
        error = "--connect " + url + ": use telnet://HOST:PORT, tcp://HOST:PORT or loopback";
        return false;
    }
    size_t colon = rest.rfind(':');
    std::string host = colon == std::string::npos ? rest : rest.substr(0, colon);
    if (!IsHostName(host)) {
        error = "--connect " + url + ": bad host name";
        return false;
    }
    o.host = host;
    if (colon == std::string::npos) {
        if (o.connect == "tcp") {
            error = "--connect " + url + ": tcp:// needs a port";
            return false;
        }
        o.port = 23;
        return true;
    }
    long port = 0;
    if (!ParseCount(rest.substr(colon + 1), 1, port) || port > 65535) {
        error = "--connect " + url + ": the port must be 1 to 65535";
        return false;
    }
    o.port = static_cast<unsigned>(port);
    return true;
}

bool ParseSetting(const std::string& text, HostOptions& o, std::string& error)
{
    size_t slash = text.find('/');
    // The equals sign is searched from the slash on, so the value may hold more of them: "A/B=c=d"
    // gives section A, key B and value "c=d".
    size_t eq = text.find('=', slash == std::string::npos ? 0 : slash);
    if (slash == std::string::npos || eq == std::string::npos || slash == 0 || eq == slash + 1) {
        error = "--set " + text + ": use SECTION/KEY=VALUE";
        return false;
    }
    // An empty value is accepted; an empty section or key was refused above.
    HostSetting s{text.substr(0, slash), text.substr(slash + 1, eq - slash - 1), text.substr(eq + 1)};
    // A line break or bracket could start a new line or section once the setting is written to a
    // session file.
    if (s.section.find_first_of("[]\r\n") != std::string::npos || s.key.find_first_of("[]\r\n") != std::string::npos ||
        s.value.find_first_of("\r\n") != std::string::npos) {
        error = "--set " + text + ": brackets and line breaks are not allowed";
        return false;
    }
    o.settings.push_back(s);
    return true;
}

const char* const kProtocols[] = {"ZMODEM", "YMODEM", "YMODEM-G", "XMODEM", "XMODEM-CRC", "XMODEM-1K", "XMODEM-1K-G"};

// Only s is lowered, so tail must be given in lower case.
bool EndsWithNoCase(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    return true;
}

}  // namespace

bool ParseHostCommandLine(const std::vector<std::string>& args, HostOptions& o, std::string& error)
{
    // Starts from the defaults, so nothing stays from an earlier parse into the same object.
    o = HostOptions();
    bool sawTimeout = false;
    std::vector<std::string> stepOptions;  // options that only a headless run takes
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            o.headless = true;
            continue;
        }
        if (a.compare(0, 2, "--") != 0) {
            if (!o.session.empty()) {
                error = "more than one session file (" + o.session + ", " + a + ")";
                return false;
            }
            o.session = a;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        // The next argument is the value whatever it looks like: "--feed --keys" feeds from a file
        // called "--keys".
        const std::string& v = args[++i];
        // Stores a value that may be given once. An empty slot means not given yet, which is why
        // an empty value has to be refused.
        auto once = [&](std::string& slot) {
            if (!slot.empty()) {
                error = a + " given twice";
                return false;
            }
            if (v.empty()) {
                error = a + " needs a value";
                return false;
            }
            slot = v;
            return true;
        };
        bool ok = true;
        if (a == "--personality") {
            ok = once(o.personality);
            if (ok && !IsModuleName(v)) {
                error = "--personality " + v + ": a module name such as wyemul or vtemul";
                ok = false;
            }
        } else if (a == "--session") {
            // Shares its slot with the bare file argument, so naming a session both ways is an
            // error in either order.
            ok = once(o.session);
        } else if (a == "--set") {
            ok = ParseSetting(v, o, error);
        } else if (a == "--connect") {
            if (!o.connect.empty()) {
                error = "--connect given twice";
                ok = false;
            } else {
                ok = ParseConnect(v, o, error);
            }
        } else if (a == "--feed") {
            ok = once(o.feed);
        } else if (a == "--keys") {
            ok = once(o.keys);
        } else if (a == "--wait-for") {
            ok = once(o.waitFor);
        } else if (a == "--wait-ms" || a == "--timeout-ms" || a == "--exit-after") {
            long n = 0;
            // A timeout of 0 would leave a run no time at all, so its minimum is 1; the other two
            // accept 0.
            ok = ParseCount(v, a == "--timeout-ms" ? 1 : 0, n);
            if (!ok)
                error = a + " " + v + ": a whole number of milliseconds" + (a == "--timeout-ms" ? " above 0" : "");
            else if (a == "--wait-ms")
                o.waitMs = n;
            else if (a == "--timeout-ms")
                o.timeoutMs = n, sawTimeout = true;
            else
                o.exitAfterMs = n;
        } else if (a == "--send") {
            o.sendFiles.push_back(v);
        } else if (a == "--receive") {
            ok = once(o.receiveDir);
        } else if (a == "--protocol") {
            ok = once(o.protocol);
            if (ok) {
                std::string up;
                for (char c : v)
                    up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                ok = false;
                for (const char* p : kProtocols)
                    ok = ok || up == p;
                if (!ok)
                    error = "--protocol " + v + ": one of ZMODEM, YMODEM, YMODEM-G, XMODEM, XMODEM-CRC, XMODEM-1K, XMODEM-1K-G";
                // Kept in upper case, because the checks below and the transfer steps compare the
                // name exactly.
                o.protocol = up;
            }
        } else if (a == "--capture") {
            ok = once(o.capture);
        } else if (a == "--send-text") {
            ok = once(o.sendText);
        } else if (a == "--run-macro") {
            ok = once(o.runMacro);
        } else if (a == "--macro") {
            ok = once(o.macroName);
        } else if (a == "--screen-text") {
            ok = once(o.screenText);
        } else if (a == "--screen-attrs") {
            ok = once(o.screenAttrs);
        } else if (a == "--sent") {
            ok = once(o.sent);
        } else if (a == "--screenshot") {
            ok = once(o.screenshot);
            if (ok && !EndsWithNoCase(v, ".png")) {
                error = "--screenshot " + v + ": the file name must end in .png";
                ok = false;
            }
        } else {
            error = "unknown option " + a;
            ok = false;
        }
        if (!ok)
            return false;
        // Everything but these five is recorded, so a windowed start can name the first option
        // that needs --headless.
        if (a != "--personality" && a != "--session" && a != "--set" && a != "--connect" && a != "--exit-after")
            stepOptions.push_back(a);
    }

    if (!o.headless) {
        if (!stepOptions.empty() || sawTimeout) {
            error = (stepOptions.empty() ? std::string("--timeout-ms") : stepOptions.front()) + " needs --headless";
            return false;
        }
        return true;
    }
    if (o.exitAfterMs) {
        error = "--exit-after is for the windowed program, not --headless";
        return false;
    }
    if (o.personality.empty() && o.session.empty()) {
        error = "--headless needs --personality or --session";
        return false;
    }
    // A feed goes through the loopback method, so leaving out --connect selects it, while a real
    // connection is refused.
    if (!o.feed.empty()) {
        if (o.connect.empty())
            o.connect = "loopback";
        else if (o.connect != "loopback") {
            error = "--feed needs --connect loopback";
            return false;
        }
    }
    bool transfer = !o.sendFiles.empty() || !o.receiveDir.empty();
    if (transfer && o.protocol.empty()) {
        error = std::string(o.sendFiles.empty() ? "--receive" : "--send") + " needs --protocol";
        return false;
    }
    if (!transfer && !o.protocol.empty()) {
        error = "--protocol needs --send or --receive";
        return false;
    }
    // The prefix covers all XMODEM variants. XMODEM carries no file name, so a receiver couldn't
    // tell several files apart.
    if (o.sendFiles.size() > 1 && o.protocol.compare(0, 6, "XMODEM") == 0) {
        error = "--protocol " + o.protocol + " sends one file; give one --send";
        return false;
    }
    if (!o.macroName.empty() && o.runMacro.empty()) {
        error = "--macro needs --run-macro";
        return false;
    }
    return true;
}

// Returns the pieces in order, and an empty list for a null or blank line.
std::vector<std::string> SplitCommandLine(const char* line)
{
    // Backslashes are literal unless they precede a quote: 2n+1 of them give
    // n and a quote, 2n give n and toggle quoting.
    std::vector<std::string> out;
    const char* p = line ? line : "";
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        // A blank ends the argument only outside quotes; a quote that is never closed runs to the
        // end of the line.
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t n = 0;
                while (*p == '\\')
                    ++n, ++p;
                if (*p == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote. With
                    // four, two backslashes are kept and the quote is left for the next round,
                    // which toggles quoting.
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (*p == '"') {
                // Inside quotes a doubled quote stands for one literal quote, and quoting goes on.
                if (quoted && p[1] == '"') {
                    arg += '"';
                    p += 2;
                    continue;
                }
                quoted = !quoted;
                ++p;
                continue;
            }
            arg += *p++;
        }
        // Pushed even when empty, so "" on the command line yields an empty argument.
        out.push_back(arg);
    }
    return out;
}
