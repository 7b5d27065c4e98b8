#include "propsheet.h"

#include <modstart.h>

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
    RUNTIME_CLASS(CPropPrinter),
};

const DWORD kSheetHelp[] = {IDOK, 156200, IDCANCEL, 156201, 0, 0};
enum { IDS_SHEET_HELP_FILE = 5119 };

bool IsOfClassNamed(CRuntimeClass* cls, LPCSTR name)
{
    for (; cls; cls = cls->GetBaseClass())
        if (lstrcmpA(cls->m_lpszClassName, name) == 0)
            return true;
    return false;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDialogProperties, CLocalizedPropertySheet)

BEGIN_MESSAGE_MAP(CDialogProperties, CLocalizedPropertySheet)
    ON_COMMAND(ID_APPLY, OnApplyNow)
END_MESSAGE_MAP()

CDialogProperties::CDialogProperties(CWnd* view)
    : CDialogProperties(view, kWysePages, int(sizeof kWysePages / sizeof kWysePages[0]), IDS_CAPTION)
{
}

CDialogProperties::CDialogProperties(CWnd* view, CRuntimeClass* const* pages, int count, UINT captionId)
    : CLocalizedPropertySheet(captionId, g_moduleDescriptor.moduleKey, GetCurrentLangID(), view, 0)
{
    for (int i = 0; i < count; ++i) {
        CObject* made = pages[i] ? pages[i]->CreateObject() : nullptr;
        CPropBase* page = made && made->IsKindOf(RUNTIME_CLASS(CPropBase)) ? static_cast<CPropBase*>(made) : nullptr;
        if (!page) {
            delete made;
            continue;
        }
        m_pages.emplace_back(page);
        AddPage(page);
    }
    SetHelpMap(IDS_SHEET_HELP_FILE, kSheetHelp);
}

CDialogProperties::~CDialogProperties()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    while (!m_pages.empty())
        m_pages.pop_back();
}

void CDialogProperties::ExchangeSettings(CTextEngine* engine, BOOL toEngine)
{
    CPropRecords records;
    records.engine = engine;
    ExchangeSettings(records, toEngine);
}

void CDialogProperties::ExchangeSettings(CPropRecords& records, BOOL toRecords)
{
    for (auto& page : m_pages)
        page->ExchangeRecords(records, toRecords);
}

CPropBase* CDialogProperties::FindPage(CRuntimeClass* pageClass) const
{
    for (auto& page : m_pages)
        if (pageClass && page->IsKindOf(pageClass))
            return page.get();
    return nullptr;
}

BOOL CDialogProperties::SetStartPage(CRuntimeClass* pageClass)
{
    CPropBase* page = FindPage(pageClass);
    return page ? SetActivePage(page) : FALSE;
}

BOOL CDialogProperties::SetStartPage(LPCSTR pageClassName)
{
    for (auto& page : m_pages)
        if (pageClassName && IsOfClassNamed(page->GetRuntimeClass(), pageClassName))
            return SetActivePage(page.get());
    return FALSE;
}

void CDialogProperties::OnApplyNow()
{
    // Only OK hands the settings to the session.
    CWinApp* app = AfxGetApp();
    CMDIFrameWnd* main = app ? DYNAMIC_DOWNCAST(CMDIFrameWnd, app->m_pMainWnd) : nullptr;
    CMDIChildWnd* child = main && main->GetSafeHwnd() ? main->MDIGetActive() : nullptr;
    (void)(child ? child->GetActiveView() : nullptr);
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
