#include "propsheet.h"

#include "propcolors.h"
#include "propfonts.h"
#include "proppages.h"
#include "propprinter.h"
#include "proptabs.h"
#include "text_engine.h"

namespace {

// The tabs of a Wyse session's sheet, in order.
CRuntimeClass* const kWysePages[] = {
    RUNTIME_CLASS(CPropDisplay),
    RUNTIME_CLASS(CPropTerminal),
    RUNTIME_CLASS(CPropKeyboard),
    RUNTIME_CLASS(CPropTabs),
    RUNTIME_CLASS(CPropFonts),
    RUNTIME_CLASS(CPropColors),
    RUNTIME_CLASS(CPropPrinter),
};

}  // namespace

// Apply sends nothing: settings reach a Wyse session only through OK.
CDialogProperties::CDialogProperties(CWnd* view)
    : CDialogProperties(view, kWysePages, int(sizeof kWysePages / sizeof kWysePages[0]), 0)
{
}

INT_PTR RunWysePropertiesSheet(CWnd* view, CTextEngine* engine, LPCSTR startPage)
{
    if (!engine || !engine->Screen())
        return IDCANCEL;
    CDialogProperties sheet(view);
    sheet.ExchangeSettings(engine, FALSE);
    if (startPage)
        sheet.SetStartPage(startPage);
    INT_PTR result = sheet.DoModal();
    if (result != IDOK)
        return result;
    sheet.ExchangeSettings(engine, TRUE);
    engine->ApplySettings();
    return result;
}
