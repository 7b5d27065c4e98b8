// The sheet of a VT420 session.
#include "propsheet.h"

#include "propcolors.h"
#include "propfonts.h"
#include "vtpages.h"
#include "vtpropprinter.h"

namespace {

// The tabs in order.
CRuntimeClass* const kVTPages[] = {
    RUNTIME_CLASS(CPropDisplay),
    RUNTIME_CLASS(CPropTerminal),
    RUNTIME_CLASS(CPropKeyboard),
    RUNTIME_CLASS(CPropTabs),
    RUNTIME_CLASS(CPropFonts),
    RUNTIME_CLASS(CPropColors),
    RUNTIME_CLASS(CPropPrinter),
};

}  // namespace

// Apply hands the pages to the session view through "ApplyProperties".
CDialogProperties::CDialogProperties(CWnd* view)
    : CDialogProperties(view, kVTPages, int(sizeof kVTPages / sizeof kVTPages[0]),
                        ::RegisterWindowMessageA("ApplyProperties"))
{
}
