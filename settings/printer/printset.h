// The printer settings of a text session: the fonts of normal and compressed
// printing, the form feed at the end of a print job and the print mode, with
// their session-file form.
#pragma once

#include <afxwin.h>
#include <host/scan420.h>

class ISettingsStore;

struct PRINTER_SETTINGS {
    CPrinterFontInfo normalFont;
    CPrinterFontInfo compressedFont;
    BOOL formFeedAtEnd = 0;
    int printerMode = 0;               // 0 off, 1 print controller, 2 auto print; not stored
    int reserved[5] = {0, 1, 0, 0, 0};  // read by the screen operations, not by the printer

    // Sections "Printer132" (compressed) and "Printer80" (normal), then
    // "PrintFormFeed" in the last. Nothing without a store; answers 1.
    int Exchange(ISettingsStore* store);
};

// The keys of one font choice in its own section.
void ExchangePrinterFont(ISettingsStore* store, const char* section, CPrinterFontInfo* font);
