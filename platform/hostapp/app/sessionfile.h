// Session files (.cvw, INI text) as the host program reads them before a
// personality opens them, and file names given on the command line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/cmdline.h"

// The section and key that name a session's personality module (a base name).
#define SESSION_SECTION "Session Settings"
#define SESSION_KEY_PERSONALITY "Personality"

class SessionFile {
public:
    // Reads and checks the whole file: at most 1 MB of text, every line a
    // [section], a KEY=VALUE, a ;comment or blank; at least one section.
    // False with a one-line reason.
    bool Load(const std::string& path, std::string& error);
    std::string Get(const std::string& section, const std::string& key) const;  // "" when absent
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Writes the text back with the changes (other lines kept as they were).
    bool Save(const std::string& path, std::string& error) const;

private:
    struct Line {
        std::string text;      // the line as read, for untouched lines
        std::string section;   // the section it belongs to
        std::string key;       // "" unless a KEY=VALUE line
        std::string value;
    };
    std::vector<Line> m_lines;
    static std::string Lower(const std::string& s);
};

// Puts the command line's --set values and --connect connection into the
// file ("Session Settings"/"Communication Method" with the method's "Host"
// and "Port" keys) and writes it as a new temporary file, whose path is
// answered in tempPath. False with a reason.
bool WriteSessionCopy(const HostOptions& options, SessionFile& file, std::string& tempPath, std::string& error);

// A file name from the command line as a Windows path: Linux absolute paths
// ("/tmp/x") become their DOS names under Wine; relative names are taken from
// the current directory. Empty when the name cannot be converted.
std::string HostPathFromArgument(const std::string& arg);
