/*
 * Builds a property sheet from a list of run-time classes and carries settings between its pages
 * and the session. The constructor creates the pages and m_pages owns them, while the sheet refers
 * to the same objects by plain pointer, so they must outlive its window. The engine and VT420
 * forms of ExchangeSettings wrap their argument in a CPropRecords and hand it to the third form,
 * which visits the pages in tab order.
 */
#include "propsheet.h"

#include <modstart.h>

namespace {

const DWORD kSheetHelp[] = {IDOK, 156200, IDCANCEL, 156201, 0, 0};
enum { IDS_SHEET_HELP_FILE = 5119 };

// Walks up the base classes, so a derived page also answers to its base's name. The comparison is
// exact, case included.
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

CDialogProperties::CDialogProperties(CWnd* view, CRuntimeClass* const* pages, int count, UINT applyMessage)
    : CLocalizedPropertySheet(IDS_CAPTION, g_moduleDescriptor.moduleKey, GetCurrentLangID(), view, 0),
      m_applyMessage(applyMessage)
{
    for (int i = 0; i < count; ++i) {
        CObject* made = pages[i] ? pages[i]->CreateObject() : nullptr;
        CPropBase* page = made && made->IsKindOf(RUNTIME_CLASS(CPropBase)) ? static_cast<CPropBase*>(made) : nullptr;
        // A null entry, a failed creation or a class that is no CPropBase is dropped, and the
        // later pages move up one tab.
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
    // The window goes first, because it still uses the page objects freed below.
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

void CDialogProperties::ExchangeSettings(CEmulationPropData* data, int direction)
{
    CPropRecords records;
    records.vtData = data;
    ExchangeSettings(records, direction != 0);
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
    CWinApp* app = AfxGetApp();
    CMDIFrameWnd* main = app ? DYNAMIC_DOWNCAST(CMDIFrameWnd, app->m_pMainWnd) : nullptr;
    CMDIChildWnd* child = main && main->GetSafeHwnd() ? main->MDIGetActive() : nullptr;
    CView* view = child ? child->GetActiveView() : nullptr;
    if (!m_applyMessage || !view || !view->GetSafeHwnd())
        return;
    // The shown page's controls first, so that the view takes what is on screen.
    if (CPropertyPage* page = GetActivePage())
        if (!page->UpdateData(TRUE))
            return;
    // SendMessage returns after the view has handled the message, so the sheet pointer in lParam
    // stays valid throughout.
    view->SendMessage(m_applyMessage, 0, reinterpret_cast<LPARAM>(this));
}
