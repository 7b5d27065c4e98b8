/*
 * Lists the inventory's transfer methods and hands back the one picked, and asks a question whose
 * answer is DoModal's result. The current method's name goes in with the constructor, OnInitDialog
 * selects it, and OnOK first brings the list's text back through DoDataExchange and then looks up
 * its record. The caller reads m_bFound and m_chosenInfo after IDOK; the dialog itself does not
 * switch the document's method.
 */
#include "xferdlg.h"
#include "xferdlgres.h"

#include <host/hostapp.h>
#include <modstart.h>

#include <allemdoc.h>
#include <basedoc.h>
#include <docinternal.h>
#include <xferclient.h>

namespace {

const DWORD kProtocolHelp[] = {IDOK, 152002, IDCANCEL, 152003, IDC_XFER_PROTOCOL_LIST, 152001, 0, 0};

// The language of the document's session, else the current one.
LANGID SessionLanguage(COrvaBaseDoc* document) { return document ? document->GetSessionLangID() : 0; }

// Empty without a document, for one that is no CAllEmDoc, or without a transfer client;
// OnInitDialog then finds no match and selects the first item.
CString CurrentMethodName(COrvaBaseDoc* document)
{
    CAllEmDoc* em = document ? DYNAMIC_DOWNCAST(CAllEmDoc, document) : nullptr;
    CTransferClient* client = em ? em->GetTransferClient() : nullptr;
    return client ? client->GetName() : CString();
}

}  // namespace

// ---- protocol choice ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTransferProtocolDlg, CLocalizedDialog)
    ON_LBN_DBLCLK(IDC_XFER_PROTOCOL_LIST, OnDblclkList)
END_MESSAGE_MAP()

CTransferProtocolDlg::CTransferProtocolDlg(IInventoryManager2* inventory, COrvaBaseDoc* document, CWnd* parent)
    : CLocalizedDialog(IDD_XFER_PROTOCOL, g_moduleDescriptor.moduleKey, SessionLanguage(document), parent),
      m_chosenName(CurrentMethodName(document)),
      m_chosenInfo(),
      m_inventory(inventory),
      m_document(document)
{
    SetHelpMap(IDS_XFER_HELP_FILE, kProtocolHelp);
}

void CTransferProtocolDlg::DoDataExchange(CDataExchange* pDX)
{
    // The name is exchanged only on the way out, because the base OnInitDialog runs the inward
    // exchange while the list is still unfilled. Without a selection DDX_LBString leaves the name
    // empty.
    CLocalizedDialog::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate)
        DDX_LBString(pDX, IDC_XFER_PROTOCOL_LIST, m_chosenName);
}

BOOL CTransferProtocolDlg::OnInitDialog()
{
    CLocalizedDialog::OnInitDialog();
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_XFER_PROTOCOL_LIST));
    if (!list)
        return TRUE;
    list->ResetContent();
    HANDLE category = nullptr;
    if (m_inventory && SUCCEEDED(m_inventory->OpenItem(nullptr, "TransferMethod", &category))) {
        for (int index = 0;; ++index) {
            int kind = 0;
            CString name;
            // Anything but S_OK ends the loop, so a success code such as S_FALSE cannot keep it
            // running.
            if (m_inventory->EnumItem(category, index, &kind, &name) != S_OK)
                break;
            if (!name.IsEmpty() && name.CompareNoCase("Ind$File") != 0)
                list->AddString(name);
        }
    }
    int count = list->GetCount();
    if (count > 0) {
        // Index 0 stands unless a text equals the name exactly, case included: "ymodem" does not
        // match "YMODEM". OK therefore has a selection whenever the list has items.
        int selected = 0;
        for (int i = 0; i < count; ++i) {
            CString text;
            list->GetText(i, text);
            if (text == m_chosenName) {
                selected = i;
                break;
            }
        }
        list->SetCurSel(selected);
    } else {
        // The dialog stays open after this message; OK on the empty list then yields an empty name
        // and m_bFound FALSE.
        CLocalizedString text(IDS_NO_XFER_PROTOCOLS, m_strModuleKey, m_langID);
        DocMessageBoxHwnd(nullptr, text, DocAppName(), 0);
    }
    return TRUE;
}

void CTransferProtocolDlg::OnOK()
{
    // Must come first: it copies the selected text into m_chosenName, and the lookup below would
    // otherwise use the name from before.
    CLocalizedDialog::OnOK();
    m_bFound = m_document && !m_chosenName.IsEmpty() &&
               m_document->GetCOMItemInfo(m_chosenName, "TransferMethod", &m_chosenInfo);
}

void CTransferProtocolDlg::OnDblclkList() { OnOK(); }

// ---- question -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CQuestionDlg::CIconButton, CButton)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CQuestionDlg::CQuestionDlg(LPCSTR question, CWnd* parent)
    : CLocalizedDialog(IDD_QUESTION, g_moduleDescriptor.moduleKey, 0, parent), m_question(question ? question : "")
{
}

BOOL CQuestionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_QUESTION_TEXT, m_question);
    // Subclassing routes the button's drawing to DrawItem. The 8 extra pixels hold a margin of 2
    // on each side and a shadow of 4, so a 32-pixel icon gets a 40-pixel button.
    if (m_icon.SubclassDlgItem(IDC_QUESTION_ICON, this))
        m_icon.SetWindowPos(nullptr, 0, 0, ::GetSystemMetrics(SM_CXICON) + 8, ::GetSystemMetrics(SM_CYICON) + 8,
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CQuestionDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Each answer ends the dialog with its own id; Enter gives the default, Yes.
    UINT id = LOWORD(wParam);
    // CDialog ends by itself only on IDOK and IDCANCEL, so these ids are ended here.
    if (HIWORD(wParam) == BN_CLICKED && (id == IDYES || id == IDNO || id == IDC_YES_TO_ALL)) {
        EndDialog(int(id));
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && id == IDOK) {
        EndDialog(IDYES);
        return TRUE;
    }
    return CLocalizedDialog::OnCommand(wParam, lParam);
}

// Copies the background into a memory bitmap, draws the icon over it and copies the result back,
// so the icon's transparent parts show what was there.
void CQuestionDlg::CIconButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    HDC dc = item->hDC;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int w = client.right, h = client.bottom;
    int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    HICON icon = ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_QUESTION));
    // Each handle depends on the one before, so a valid bitmap proves all three.
    HDC memory = icon ? ::CreateCompatibleDC(dc) : nullptr;
    HBITMAP bitmap = memory ? ::CreateCompatibleBitmap(dc, cx, cy) : nullptr;
    if (bitmap) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::StretchBlt(memory, 0, 0, cx, cy, dc, 2, 2, w - 8, h - 8, SRCCOPY);
        ::DrawIcon(memory, 0, 0, icon);
        RECT frame = {0, 0, w - 4, h - 4};
        ::FrameRect(dc, &frame, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        // With w = h = 40 the strips cover x 36 to 40 and y 36 to 40, both starting 4 pixels in,
        // which sets the shadow off from the frame.
        RECT right = {w - 4, 4, w, h}, bottom = {4, h - 4, w, h};
        HBRUSH shadow = static_cast<HBRUSH>(::GetStockObject(DKGRAY_BRUSH));
        ::FillRect(dc, &right, shadow);
        ::FillRect(dc, &bottom, shadow);
        ::StretchBlt(dc, 2, 2, w - 8, h - 8, memory, 0, 0, cx, cy, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
    }
    if (memory)
        ::DeleteDC(memory);
}
