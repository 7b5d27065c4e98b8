// The host program's command line: the windowed form (session files, a
// personality and a connection) and the headless options.
#pragma once

#include <string>
#include <vector>

// Exit status of a headless run (and of command-line errors).
enum HostExit {
    HOSTEXIT_OK = 0,
    HOSTEXIT_USAGE = 2,        // a bad option or value
    HOSTEXIT_MODULE = 3,       // the personality module is missing or unusable
    HOSTEXIT_SESSION = 4,      // the session file cannot be used
    HOSTEXIT_CONNECT = 5,      // the connection failed
    HOSTEXIT_UNAVAILABLE = 6,  // a step needs a component that is not there
    HOSTEXIT_TIMEOUT = 7,      // --timeout-ms ran out
    HOSTEXIT_STEP = 8,         // a step ran and failed
};

struct HostSetting {
    std::string section, key, value;
};

struct HostOptions {
    bool headless = false;
    std::string personality;                // module base name ("wyemul")
    std::string session;                    // .cvw file as given
    std::vector<HostSetting> settings;      // --set, in order
    std::string connect;                    // "", "telnet", "tcp" or "loopback"
    std::string host;
    unsigned port = 0;
    std::string feed, keys, waitFor;
    long waitMs = -1;                       // -1: no --wait-ms
    long timeoutMs = 30000;
    std::vector<std::string> sendFiles;
    std::string receiveDir, protocol;
    std::string capture, sendText, runMacro, macroName;
    std::string screenText, screenAttrs, sent, screenshot;
    long exitAfterMs = 0;                   // windowed: close the main window after this long
};

// Parses the arguments after the program name. False with a one-line error
// (no program name, no newline) when an option or a combination is bad.
bool ParseHostCommandLine(const std::vector<std::string>& args, HostOptions& out, std::string& error);

// Splits a Windows command line the way the C runtime does.
std::vector<std::string> SplitCommandLine(const char* line);
