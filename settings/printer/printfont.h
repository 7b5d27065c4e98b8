// The font dialog for one printer font entry, shared by the Printer pages.
#pragma once

#include <afxwin.h>
#include <host/scan420.h>

// A device context of the printer named device (DEVMODE optional); null when
// the spooler does not know it. The driver is the one the spooler has for that
// printer, never a library named by stored settings.
HDC CreatePrinterDC(LPCSTR device, LPCSTR output, HGLOBAL devMode);
// The application's printer (CWinApp::GetPrinterDeviceDefaults), null without one.
HDC CreateAppPrinterDC();
// Runs the font dialog on the fonts of printer (the screen's when it is null),
// starting from the entry's LOGFONT, face and style. On OK the entry takes the
// chosen font, its point size and style, its default flag is cleared, and the
// answer is TRUE. The DC stays the caller's.
BOOL ChoosePrinterFont(CWnd* parent, HDC printer, CPrinterFontInfo* entry, LANGID language);
