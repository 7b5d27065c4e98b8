/*
 * Installs a PostScript printer whose port is a temp file, waits for a print job to land in that
 * file, and reads pages, text and fonts back out of the PostScript. The constructor goes from the
 * PPD file to the driver to the printer, since each step names the one before; the destructor
 * takes them down the other way round. A test prints to the installed printer, gets the job's
 * PostScript from WaitForJob and hands that string to the parsing methods, which need no printer
 * themselves.
 */
#include <testsupport/printer.h>
#include <testsupport/wintest.h>

#include <winspool.h>

#include <map>
#include <sstream>

namespace orvatest {
namespace {

// A4, 300 dpi, with the standard Courier as a printer font (its text shows in the PostScript).
const char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"ORVAPRN.PPD\"\n*Manufacturer: \"Orva\"\n*Product: \"(Test)\"\n"
    "*PSVersion: \"(3010) 0\"\n*ModelName: \"Orva Print Test\"\n*ShortNickName: \"Orva Print Test\"\n"
    "*NickName: \"Orva Print Test\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
    "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
    "*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
    "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
    "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n";

// The character of a glyph name (standard names, "uniXXXX", the screen faces'
// "cXX"); 0 for names this reader does not know.
char GlyphChar(const std::string& name)
{
    // The table is searched before the hex forms, so "uni00A0" becomes a plain space and not the
    // character 0xA0.
    static const std::map<std::string, char> names = {
        {"space", ' '}, {"uni00A0", ' '}, {"zero", '0'}, {"one", '1'}, {"two", '2'}, {"three", '3'},
        {"four", '4'}, {"five", '5'}, {"six", '6'}, {"seven", '7'}, {"eight", '8'}, {"nine", '9'},
        {"period", '.'}, {"comma", ','}, {"hyphen", '-'}, {"colon", ':'}, {"exclam", '!'}, {"equal", '='}};
    if (name.size() == 1)
        return name[0];
    auto it = names.find(name);
    if (it != names.end())
        return it->second;
    // Anything but hex digits gives 0 here, because std::stoi would throw on it.
    auto hex = [](const std::string& digits) {
        return digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos ? char(std::stoi(digits, nullptr, 16))
                                                                                      : '\0';
    };
    // Seven characters starting with "uni00" leave two digits: "uni0041" gives "41" and so 'A'.
    if (name.size() == 7 && name.rfind("uni00", 0) == 0)
        return hex(name.substr(5));
    // The generated screen faces name each glyph by its code: "c41".
    if (name.size() == 3 && name[0] == 'c')
        return hex(name.substr(1));
    return 0;
}

}  // namespace

// Rebuilds the text from two kinds of line: "300 450 moveto" makes 450 the current baseline, and
// "/H glyphshow" appends 'H' to the text on it. Lines of a page come out in ascending order of
// that y value, and glyphs within a line in the order they were drawn, as x is not looked at.
std::vector<std::vector<std::string>> FilePrinter::PrintedText(const std::string& ps)
{
    std::vector<std::vector<std::string>> pages;
    std::vector<std::map<long, std::string>> lines;  // by baseline
    std::istringstream in(ps);
    std::string line, x, y;
    long baseline = 0;
    while (std::getline(in, line)) {
        if (line.rfind("%%Page:", 0) == 0) {
            lines.emplace_back();
            continue;
        }
        // Skips the prologue; before the first page there is no map for lines.back() to return.
        if (lines.empty())
            continue;
        std::istringstream words(line);
        std::string a, b, c;
        words >> a >> b >> c;
        // The digit check keeps std::stol from throwing on a moveto whose y is a name or an
        // expression.
        if (c == "moveto" && b.find_first_not_of("-0123456789") == std::string::npos)
            baseline = std::stol(b);
        else if (b == "glyphshow" && a.size() > 1 && a[0] == '/')
            lines.back()[baseline].push_back(GlyphChar(a.substr(1)) ? GlyphChar(a.substr(1)) : '?');
    }
    for (auto& page : lines) {
        pages.emplace_back();
        for (auto& l : page) {
            std::string text = l.second;
            // For a line of blanks find_last_not_of returns npos, and npos + 1 is 0, so the text
            // becomes empty but still counts as a line.
            text.erase(text.find_last_not_of(' ') + 1);
            pages.back().push_back(text);
        }
    }
    return pages;
}

// Takes the word after each "/FontName /": "/FontName /Courier def" gives "Courier". A font named
// twice is listed twice.
std::vector<std::string> FilePrinter::Fonts(const std::string& ps)
{
    std::vector<std::string> fonts;
    const std::string key = "/FontName /";
    for (size_t at = ps.find(key); at != std::string::npos; at = ps.find(key, at + 1)) {
        size_t end = ps.find_first_of(" \r\n", at + key.size());
        fonts.push_back(ps.substr(at + key.size(), end - at - key.size()));
    }
    return fonts;
}

// The process id in the names keeps test programs that run side by side from sharing a printer or
// driver. A failed step returns early, so m_installed is set only when the whole chain worked.
FilePrinter::FilePrinter(const std::string& stem)
{
    const std::string id = stem + "-" + std::to_string(::GetCurrentProcessId());
    m_name = id;
    m_driver = "Orva Print " + id;
    m_port = TempPath(stem + ".ps");
    ::DeleteFileA(m_port.c_str());
    char dir[MAX_PATH] = {};
    DWORD n = 0;
    if (!::GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &n))
        return;
    const std::string ppdName = "orvaprn" + std::to_string(::GetCurrentProcessId()) + ".ppd";
    m_ppd = std::string(dir) + "\\" + ppdName;
    // The size less one leaves the terminating NUL out of the PPD file.
    if (!WriteFile(m_ppd, std::string(kPpd, sizeof kPpd - 1)))
        return;
    DRIVER_INFO_3A di = {};
    di.cVersion = 3;
    di.pName = const_cast<LPSTR>(m_driver.c_str());
    di.pDriverPath = const_cast<LPSTR>("wineps.drv");
    // A bare file name, as the PPD was just written into the driver directory.
    di.pDataFile = const_cast<LPSTR>(ppdName.c_str());
    di.pConfigFile = const_cast<LPSTR>("wineps.drv");
    if (!::AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&di)))
        return;
    PRINTER_INFO_2A pi = {};
    pi.pPrinterName = const_cast<LPSTR>(m_name.c_str());
    // The port is the path of the temp file, which is where WaitForJob looks for the output.
    pi.pPortName = const_cast<LPSTR>(m_port.c_str());
    pi.pDriverName = di.pName;
    pi.pPrintProcessor = const_cast<LPSTR>("WinPrint");
    pi.pDatatype = const_cast<LPSTR>("RAW");
    HANDLE h = ::AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (!h)
        return;
    ::ClosePrinter(h);
    m_installed = true;
}

// Runs the same way after a partial installation: what was not added is simply not found. The
// printer goes first because a driver still used by a printer cannot be deleted.
FilePrinter::~FilePrinter()
{
    HANDLE h = nullptr;
    // DeletePrinter needs a handle opened with more than the default access.
    PRINTER_DEFAULTSA pd = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (::OpenPrinterA(const_cast<LPSTR>(m_name.c_str()), &h, &pd)) {
        ::DeletePrinter(h);
        ::ClosePrinter(h);
    }
    ::DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(m_driver.c_str()));
    if (!m_ppd.empty())
        ::DeleteFileA(m_ppd.c_str());
    ::DeleteFileA(m_port.c_str());
}

// The colon in the key matters: "%%Pages: 2" in the header does not match "%%Page:".
int FilePrinter::Pages(const std::string& ps)
{
    int pages = 0;
    for (size_t at = ps.find("%%Page:"); at != std::string::npos; at = ps.find("%%Page:", at + 1))
        ++pages;
    return pages;
}

// Reads the whole file again at each look, as it may be caught half written. A job counts as done
// with its header, its end mark and at least the given number of pages; on a timeout the caller
// gets whatever was read last.
std::string FilePrinter::WaitForJob(int pages, DWORD ms) const
{
    std::string ps;
    PumpUntil([&] {
        ps = ReadFile(m_port);
        return ps.rfind("%!PS-Adobe", 0) == 0 && ps.find("%%EOF") != std::string::npos && Pages(ps) >= pages;
    }, ms);
    return ps;
}

}  // namespace orvatest
