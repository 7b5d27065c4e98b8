/*
 * Runs the capture and paste file dialogs, which add a conversion check, its explanatory text and
 * buttons into the session options to the standard controls. The caller sets m_convert before
 * DoModal and reads it back afterwards; in between, OnCommand flips it and RefreshConversionText
 * rewrites the text from it. The derived dialogs supply string IDs, help map and properties page,
 * and the capture dialog adds a copy-screen check. The event manager is borrowed, so it must
 * outlive the dialog.
 */
#include "capturedlg.h"
#include "captureres.h"

#include <modstart.h>
#include <events.h>
#include <orvaview.h>

#include <dlgs.h>

namespace {

// Pairs of a control ID and a number, closed by two zeros; SetHelpMap receives no count, so new
// pairs go before the zeros.
const DWORD kCaptureHelp[] = {IDC_CAPTURE_COPY_SCREEN, 152010, IDC_CAPTURE_MODIFY, 152030,
                              IDC_CAPTURE_PROPERTIES, 152040, IDC_CAPTURE_CONVERT, 152020,
                              IDOK, 152045, 0, 0};
const DWORD kPasteHelp[] = {IDC_CAPTURE_PROPERTIES, 152006, IDC_CAPTURE_MODIFY, 152007,
                            IDC_CAPTURE_CONVERT, 152008, 0, 0};
// Page opened by the modify button in both dialogs; the properties button uses page 0 for capture
// and 1 for paste.
const int kPageConversion = 2;

}  // namespace

CConvertFileDlg::CConvertFileDlg(BOOL open, LPCSTR defExt, LPCSTR filter, LPCSTR fileName, CWnd* parent,
                                 UINT fullTemplate, UINT childTemplate, IEventManager* events, UINT captionID,
                                 UINT okID, UINT convertedID)
    : CLocalizedFileDialog(open, defExt, fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, parent,
                           g_moduleDescriptor.moduleKey, 0, fullTemplate),
      m_events(events),
      m_captionID(captionID),
      m_okID(okID),
      m_convertedID(convertedID)
{
    SetChildTemplate(childTemplate);
}

BOOL CConvertFileDlg::OnInitDialog()
{
    CLocalizedFileDialog::OnInitDialog();
    CLocalizedString caption(m_captionID, m_strModuleKey, m_langID);
    // The template window is a child of the real file dialog, so the visible caption belongs to
    // the parent.
    if (CWnd* frame = GetParent())
        frame->SetWindowText(caption);
    HideControl(chx1);   // "&Read only"
    SetControlText(IDOK, CLocalizedString(m_okID, m_strModuleKey, m_langID));
    // The check must start equal to m_convert, because later clicks flip the member without
    // reading the button.
    CheckDlgButton(IDC_CAPTURE_CONVERT, m_convert ? BST_CHECKED : BST_UNCHECKED);
    RefreshConversionText();
    return TRUE;
}

void CConvertFileDlg::RefreshConversionText()
{
    CString text;
    if (m_convert) {
        CString name;
        // The handler writes the character set's name straight into name; without a handler it
        // stays empty. Asking on each refresh picks up a change made meanwhile.
        if (m_events)
            FireNamedEvent(m_events, "XlateGetType", reinterpret_cast<EVENTWORD>(&name));
        text.Format(CLocalizedString(m_convertedID, m_strModuleKey, m_langID), (LPCSTR)name);
    } else {
        text = CLocalizedString(IDS_NOT_CONVERTED, m_strModuleKey, m_langID);
    }
    SetDlgItemText(IDC_CAPTURE_CONVERT_TEXT, text);
}

void CConvertFileDlg::OpenSessionOptions(int page, UINT button)
{
    CWnd* main = AfxGetMainWnd();
    // A missing link in this chain, such as a main window that is not an MDI frame or no active
    // child, yields null and skips the sheet; the focus still returns to the button.
    CMDIFrameWnd* frame = main ? DYNAMIC_DOWNCAST(CMDIFrameWnd, main) : nullptr;
    CFrameWnd* child = frame ? frame->MDIGetActive() : nullptr;
    CView* view = child ? child->GetActiveView() : nullptr;
    if (COrvaBaseView* session = view ? DYNAMIC_DOWNCAST(COrvaBaseView, view) : nullptr)
        session->DoSessionOptionsDialog(this, page);
    if (CWnd* pressed = GetDlgItem(int(button)))
        pressed->SetFocus();
}

BOOL CConvertFileDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_CAPTURE_PROPERTIES:
            OpenSessionOptions(PropertiesPage(), IDC_CAPTURE_PROPERTIES);
            return TRUE;
        case IDC_CAPTURE_MODIFY:
            OpenSessionOptions(kPageConversion, IDC_CAPTURE_MODIFY);
            // The options just shown may have changed the character set named in the text.
            RefreshConversionText();
            return TRUE;
        case IDC_CAPTURE_CONVERT:
            m_convert = !m_convert;
            RefreshConversionText();
            return TRUE;
        }
    }
    return CLocalizedFileDialog::OnCommand(wParam, lParam);
}

CCaptureFileDlg::CCaptureFileDlg(BOOL open, LPCSTR defExt, LPCSTR filter, LPCSTR fileName, CWnd* parent,
                                 UINT fullTemplate, UINT childTemplate, IEventManager* events,
                                 BOOL conversionAvailable)
    : CConvertFileDlg(open, defExt, filter, fileName, parent, fullTemplate, childTemplate, events,
                      IDS_CAPTURE_CAPTION, IDS_CAPTURE_OK, IDS_CAPTURE_CONVERTED),
      m_conversionAvailable(conversionAvailable)
{
    SetHelpMap(IDS_CAPTURE_HELP_FILE, kCaptureHelp);
}

BOOL CCaptureFileDlg::OnInitDialog()
{
    CConvertFileDlg::OnInitDialog();
    CheckDlgButton(IDC_CAPTURE_COPY_SCREEN, m_copyScreen ? BST_CHECKED : BST_UNCHECKED);
    // m_convert keeps the caller's value even when these controls are disabled.
    if (!m_conversionAvailable) {
        for (int id : {IDC_CAPTURE_CONVERT, IDC_CAPTURE_CONVERT_TEXT, IDC_CAPTURE_MODIFY})
            if (CWnd* control = GetDlgItem(id))
                control->EnableWindow(FALSE);
    }
    return TRUE;
}

BOOL CCaptureFileDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_CAPTURE_COPY_SCREEN && HIWORD(wParam) == BN_CLICKED) {
        // Kept in a member because DoCaptureDialog reads it after DoModal, when the button no
        // longer exists.
        m_copyScreen = IsDlgButtonChecked(IDC_CAPTURE_COPY_SCREEN) == BST_CHECKED;
        return TRUE;
    }
    return CConvertFileDlg::OnCommand(wParam, lParam);
}

CPasteFileDlg::CPasteFileDlg(BOOL open, LPCSTR defExt, LPCSTR filter, LPCSTR fileName, CWnd* parent,
                             UINT fullTemplate, UINT childTemplate, IEventManager* events)
    : CConvertFileDlg(open, defExt, filter, fileName, parent, fullTemplate, childTemplate, events,
                      IDS_PASTE_CAPTION, IDS_PASTE_OK, IDS_PASTE_CONVERTED)
{
}

BOOL CPasteFileDlg::OnInitDialog()
{
    SetHelpMap(IDS_CAPTURE_HELP_FILE, kPasteHelp);
    return CConvertFileDlg::OnInitDialog();
}
