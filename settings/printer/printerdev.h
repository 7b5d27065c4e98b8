// The session's choice of printer: name, driver and port with some DEVMODE
// values, kept in the session file's "Printer Device" section and handed to
// the print dialog as a DEVNAMES block. It starts as the Windows default
// printer of win.ini.
#pragma once

#include <afxwin.h>

struct IConfigReadWrite;

class CPrinterDevice {
public:
    CPrinterDevice();
    virtual ~CPrinterDevice() = default;

    // Loads or saves the section with a store; without one, returns to the
    // default printer. A stored printer that cannot be opened any more gives
    // the default printer, and its DEVMODE values are not read. Answers 1.
    virtual int ExchangeConfig(IConfigReadWrite* store);

    void SetDefaultPrinter();
    // Takes name, driver and port from a DEVNAMES block (nothing when it is null or cannot be locked).
    void SetFromDevNames(HGLOBAL devNames);
    // A new DEVNAMES block of this printer (the caller owns it), null when out of memory.
    HGLOBAL CreateDevNames() const;
    static CString GetDefaultPrinterName();
    // The default printer of win.ini [windows] "device", null when there is none.
    static HGLOBAL BuildDefaultDevNames();
    // The DEVNAMES block of a "name,driver,port" line, null when it is malformed or too long.
    static HGLOBAL BuildDevNames(const char* deviceLine);
    // Tells the user that a print job found no printer (name: the one it tried, or empty).
    static void ReportNoPrinter(const CString& name);

    CString m_name;
    CString m_driver;
    CString m_port;
    int m_hasDevMode = 0;
    int m_orientation = 0, m_paperSize = 0, m_paperLength = 0, m_paperWidth = 0;
    int m_printQuality = 0, m_duplex = 0, m_yResolution = 0, m_collate = 0;
};
