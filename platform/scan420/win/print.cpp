// Printing: the printer port (print screen, printer controller and auto print
// as raw bytes to the session's printer or to a file named as its port) and
// the screen or selection as text on a printer device context.
#include "engine.h"

#include <winspool.h>

#include <algorithm>

namespace {

// A port that names a file: "FILE:" followed by a path, or a path itself
// (device ports such as "LPT1:" end with a colon and are not files).
bool PortFile(const CString& port, CString* path) {
    CString p = port;
    p.TrimLeft();
    p.TrimRight();
    if (p.GetLength() > 5 && p.Left(5).CompareNoCase("FILE:") == 0)
        p = p.Mid(5);
    else if (p.IsEmpty() || p[p.GetLength() - 1] == ':')
        return false;
    *path = p;
    return !p.IsEmpty();
}

}  // namespace

BOOL CPrintJob::Begin(const CString& device, const CString& port, LPCSTR docName) {
    End();
    CString path;
    if (PortFile(port, &path)) {
        m_file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        return m_file != INVALID_HANDLE_VALUE;
    }
    CString name = device;
    if (name.IsEmpty()) {
        char buf[512];
        DWORD len = sizeof buf;
        if (!::GetDefaultPrinterA(buf, &len))
            return FALSE;
        name = buf;
    }
    if (!::OpenPrinterA(const_cast<LPSTR>(static_cast<LPCSTR>(name)), &m_printer, NULL)) {
        m_printer = NULL;
        return FALSE;
    }
    DOC_INFO_1A info = {};
    info.pDocName = const_cast<LPSTR>(docName);
    info.pDatatype = const_cast<LPSTR>("RAW");
    if (!::StartDocPrinterA(m_printer, 1, reinterpret_cast<LPBYTE>(&info))) {
        ::ClosePrinter(m_printer);
        m_printer = NULL;
        return FALSE;
    }
    ::StartPagePrinter(m_printer);
    return TRUE;
}

BOOL CPrintJob::Write(const char* data, size_t len) {
    DWORD written = 0;
    if (m_file != INVALID_HANDLE_VALUE)
        return ::WriteFile(m_file, data, DWORD(len), &written, NULL) && written == len;
    if (m_printer)
        return ::WritePrinter(m_printer, const_cast<char*>(data), DWORD(len), &written) && written == len;
    return FALSE;
}

void CPrintJob::End() {
    if (m_file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    if (m_printer) {
        ::EndPagePrinter(m_printer);
        ::EndDocPrinter(m_printer);
        ::ClosePrinter(m_printer);
        m_printer = NULL;
    }
}

// ---- the printer port --------------------------------------------------------------------------

void CScan420Engine::PrintBytes(const char* data, size_t len) {
    if (m_jobFailed)
        return;  // no printer: the data have nowhere to go
    m_jobData.append(data, len);
    if (m_jobData.size() >= 4096)
        FlushPrintData();
}

void CScan420Engine::FlushPrintData() {
    if (m_jobData.empty())
        return;
    if (!m_job.IsOpen() && !m_job.Begin(m_printer.deviceName, m_printer.outputPort, "VT420 printer port")) {
        m_jobFailed = true;
        m_jobData.clear();
        ::MessageBeep(MB_ICONHAND);
        return;
    }
    m_job.Write(m_jobData.data(), m_jobData.size());
    m_jobData.clear();
    // Auto print and print screen end their job after a pause; the
    // controller ends it when the host leaves controller mode.
    if (!(m_core.PrintMode() & scan420::kPrintController) && m_view && ::IsWindow(m_view) &&
        ::SetTimer(m_view, SCAN420_TIMER_PRINT, 2000, NULL))
        m_jobTimer = true;
}

void CScan420Engine::EndPrintJob() {
    FlushPrintData();
    if (m_jobTimer && m_view)
        ::KillTimer(m_view, SCAN420_TIMER_PRINT);
    m_jobTimer = false;
    m_job.End();
    m_jobFailed = false;
}

void CScan420Engine::OnPrintTimer() {
    if (!(m_core.PrintMode() & scan420::kPrintController))
        EndPrintJob();
}

void CScan420Engine::PrintScreen() {
    m_jobFailed = false;
    m_core.PrintScreen();
    if (m_printer.formFeedAtEnd)
        PrintBytes("\f", 1);
    if (!m_core.PrintMode())
        EndPrintJob();
    else
        FlushPrintData();
}

// ---- printer device contexts ---------------------------------------------------------------------

void CScan420Engine::OnBeginPrinting(HDC) {}

void CScan420Engine::PrintToDC(HDC dc, BOOL selection) {
    if (!dc)
        return;
    std::string text = selection && m_core.HasSelection() ? m_core.SelectedText(false)
                                                          : m_core.ClipboardScreenText(false);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }

    // The font of the column count (80 or 132), or a fixed face that fits the page.
    const int cols = m_core.Columns();
    const CPrinterFontInfo& info = cols > 131 ? m_printer.font132 : m_printer.font80;
    const int pageW = std::max(1, ::GetDeviceCaps(dc, HORZRES));
    const int pageH = std::max(1, ::GetDeviceCaps(dc, VERTRES));
    const int rows = std::max<int>(int(lines.size()), m_core.Rows());
    LOGFONTA lf = {};
    if (!info.useDefault && info.logFont.lfFaceName[0]) {
        lf = info.logFont;
        if (info.pointSize > 0)
            lf.lfHeight = -::MulDiv(info.pointSize, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    } else {
        lf.lfHeight = std::max(1, std::min(pageH / (rows + 2), pageW * 2 / (cols + 2)));
        lf.lfWidth = std::max(1, pageW / (cols + 2));
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        lf.lfCharSet = ANSI_CHARSET;
        lstrcpynA(lf.lfFaceName, "Courier New", LF_FACESIZE);
    }
    HFONT font = ::CreateFontIndirectA(&lf);
    const int saved = ::SaveDC(dc);
    ::SelectObject(dc, font ? font : ::GetStockObject(ANSI_FIXED_FONT));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc, &tm);
    const int lineH = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
    int y = lineH;
    for (const std::string& l : lines) {
        if (!l.empty())
            ::TextOutA(dc, tm.tmAveCharWidth, y, l.data(), int(l.size()));
        y += lineH;
    }
    ::RestoreDC(dc, saved);
    if (font)
        ::DeleteObject(font);
}
