// A real printer of this process for print tests: a PostScript printer
// (Wine's PostScript driver with a small PPD) whose port is a file, so a print
// job ends up as PostScript in that file. Its name and driver carry the
// process id; the destructor removes both. The default printer is left alone.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace orvatest {

class FilePrinter {
public:
    explicit FilePrinter(const std::string& stem);
    ~FilePrinter();
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;

    bool Installed() const { return m_installed; }
    const std::string& Name() const { return m_name; }
    const std::string& Port() const { return m_port; }  // the file the jobs land in
    // The spooler writes the file on its own time: waits (dispatching messages)
    // until it holds a whole PostScript document with at least pages pages.
    std::string WaitForJob(int pages = 1, DWORD ms = 60000) const;
    // Number of "%%Page:" comments of a PostScript document.
    static int Pages(const std::string& postscript);
    // The text the driver drew, page by page and line by line (glyphs shown by
    // name; pieces on one baseline make one line, trailing blanks dropped).
    static std::vector<std::vector<std::string>> PrintedText(const std::string& postscript);
    // The faces of the fonts the document defines ("LiberationMono" ...).
    static std::vector<std::string> Fonts(const std::string& postscript);

private:
    std::string m_name, m_driver, m_ppd, m_port;
    bool m_installed = false;
};

}  // namespace orvatest
