/*
 * Opens device contexts for a printer and runs the font dialog on one of them to change a font
 * entry. CreateAppPrinterDC unpacks the application's DEVNAMES block and hands the pieces to
 * CreatePrinterDC; the caller lends the resulting DC to ChoosePrinterFont and deletes it
 * afterwards. A null DC is an ordinary result, not an error.
 */
#include "printfont.h"

#include <commdlg.h>

#include <host/cvutil32.h>
#include <modstart.h>

HDC CreatePrinterDC(LPCSTR device, LPCSTR output, HGLOBAL devMode)
{
    if (!device || !*device)
        return nullptr;
    auto* mode = devMode ? static_cast<DEVMODEA*>(::GlobalLock(devMode)) : nullptr;
    // A DEVMODE that is absent or cannot be locked goes in as null, which gives the printer's own
    // defaults.
    HDC dc = ::CreateDCA(nullptr, device, output, mode);
    if (mode)
        ::GlobalUnlock(devMode);
    return dc;
}

HDC CreateAppPrinterDC()
{
    PRINTDLGA pd = {};
    if (!AfxGetApp() || !AfxGetApp()->GetPrinterDeviceDefaults(&pd))
        return nullptr;
    auto* names = static_cast<DEVNAMES*>(::GlobalLock(pd.hDevNames));
    if (!names)
        return nullptr;
    // The name offsets count from the start of the block, so the strings can be used just while it
    // is locked.
    const char* base = reinterpret_cast<const char*>(names);
    HDC dc = CreatePrinterDC(base + names->wDeviceOffset, base + names->wOutputOffset, pd.hDevMode);
    ::GlobalUnlock(pd.hDevNames);
    return dc;
}

namespace {

enum { IDS_FONT_HELP_FILE = 5119 };
const DWORD kFontDialogHelp[] = {1136, 156400, 1088, 156400, 1137, 156401, 1089, 156401, 1138, 156402, 1090, 156402,
                                 1073, 156403, 1092, 156403, 1093, 156403, 1140, 156404, 1094, 156404,
                                 IDOK, 156200, IDCANCEL, 156201, 0, 0};

}  // namespace

BOOL ChoosePrinterFont(CWnd* parent, HDC printer, CPrinterFontInfo* entry, LANGID language)
{
    LOGFONTA lf = entry->logFont;
    // The entry keeps the face apart from its LOGFONT, and the separate one wins; it is cut to 31
    // characters and the terminator.
    lstrcpynA(lf.lfFaceName, entry->faceName, LF_FACESIZE);
    const DWORD flags = (printer ? CF_PRINTERFONTS : CF_SCREENFONTS) | CF_INITTOLOGFONTSTRUCT | CF_USESTYLE |
                        CF_FORCEFONTEXIST;
    CLocalizedFontDialog dialog(&lf, flags, parent, g_moduleDescriptor.moduleKey, language);
    dialog.SetHelpMap(IDS_FONT_HELP_FILE, kFontDialogHelp);
    char style[LF_FACESIZE * 2] = {};
    lstrcpynA(style, entry->style, sizeof style);
    dialog.m_cf.lpszStyle = style;
    dialog.m_cf.hDC = printer;
    dialog.m_cf.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    entry->logFont = dialog.m_lf;
    // iPointSize is in tenths of a point: 120 becomes 12, and 105 becomes 10.
    entry->pointSize = dialog.m_cf.iPointSize / 10;
    entry->faceName = dialog.m_lf.lfFaceName;
    entry->style = style;
    entry->useDefault = 0;
    return TRUE;
}
