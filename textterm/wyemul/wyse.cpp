/*
 * Plugs a Wyse terminal into the text terminal framework by supplying its engine, mouse actions,
 * keyboard map, on-screen keyboard and status pane. IsOrvanelPersonalityDLL hands out the
 * document, frame and view classes, and the document's Create methods then build the parts around
 * one shared engine. Presses on the on-screen keyboard go to that engine, while a request for the
 * settings comes back through the document as a command posted to its first view. The view runs
 * the property sheet and has the document reload its accelerators when the Windows-key setting
 * changed. Methods that call into the engine test for it first and fall back to a default.
 */
#include "wyse.h"

#include <modstart.h>

#include "propsheet.h"
#include "text_screen.h"
#include "textmouse.h"
#include "wyse_engine.h"
#include "wyseres.h"

ORVA_GUID(CLSID_WyseModule, 0x851B1D30, 0x0B25, 0x11D0, 0x8C, 0x01, 0x08, 0x00, 0x09, 0xE6, 0xB3, 0x45);

// A namespace-scope const is local to its source file in C++, so extern is what makes the
// descriptor visible to the rest of the module. Its moduleKey also selects the resources for the
// accelerators, the keymap UI and the on-screen keyboard.
extern const ModuleDescriptor g_moduleDescriptor = {
    &CLSID_WyseModule, "WYSE", "Personality\\WYSE", "WYSE emulator module", 5, "Personality\\WYSE", 27507};

IMPLEMENT_DYNCREATE(CWyseDoc, CTextDispDoc)
IMPLEMENT_DYNCREATE(CWyseView, CTextDispView)
IMPLEMENT_DYNCREATE(CWyseFrameWnd, CTextDispFrameWnd)

// Commands of the emulation property sheet: the sheet, and the sheet at its Fonts or Colors page.
enum { ID_PROPERTIES_EMULATION = 32764, ID_PROPERTIES_FONTS = 32906, ID_PROPERTIES_COLORS = 32907 };

BEGIN_MESSAGE_MAP(CWyseView, CTextDispView)
    ON_COMMAND(ID_PROPERTIES_EMULATION, OnPropertiesEmulation)
    ON_COMMAND(ID_PROPERTIES_FONTS, OnPropertiesFonts)
    ON_COMMAND(ID_PROPERTIES_COLORS, OnPropertiesColors)
    ON_UPDATE_COMMAND_UI(ID_PROPERTIES_EMULATION, OnUpdatePropertiesEmulation)
    ON_UPDATE_COMMAND_UI(ID_PROPERTIES_FONTS, OnUpdatePropertiesEmulation)
    ON_UPDATE_COMMAND_UI(ID_PROPERTIES_COLORS, OnUpdatePropertiesEmulation)
    ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateFileItem)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateFileItem)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileItem)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, OnUpdateFileItem)
    ON_UPDATE_COMMAND_UI(ID_TEXT_COPY, OnUpdateCopy)
    ON_UPDATE_COMMAND_UI(ID_TEXT_SELECT_SCREEN, OnUpdateSelectScreenItem)
END_MESSAGE_MAP()

namespace {
// LoadStringA returns 0 for a missing or empty resource, and the fallback is used then. Text
// beyond 127 characters is cut to leave room for the terminator. The caller receives a newly
// allocated BSTR and has to free it.
BSTR ModuleString(UINT id, const char* fallback)
{
    char text[128] = {};
    if (!::LoadStringA(OrvaModuleHandle(), id, text, sizeof text))
        lstrcpynA(text, fallback, sizeof text);
    return CString(text).AllocSysString();
}
}  // namespace

CWyseDoc::CWyseDoc() : m_keymapUi(this, g_moduleDescriptor.moduleKey)
{
    SetTermType(COMM_TERM_WY60);
    m_keymapFamily = 7;   // the Wyse keyboard maps
}

CTextEngine* CWyseDoc::CreateTextEngine() { return new CWyseEngine; }

CMouseActionMap* CWyseDoc::CreateMouseActions() { return new CWyseMouseActions(m_engine); }

// The engine goes active before the base class handles the connection, so whatever the base starts
// finds it active. Until then OnVKPressed drops the on-screen keys.
void CWyseDoc::OnNotifyConnected()
{
    if (m_engine)
        m_engine->SetActive(true);
    CTextDispDoc::OnNotifyConnected();
}

BOOL CWyseDoc::GetDefaultUserScriptFileName(CString& name)
{
    name = "UserWyse.cvm";
    return TRUE;
}

BOOL CWyseDoc::GetDefaultWorkgroupScriptFileName(CString& name)
{
    name = "WrkgWyse.cvm";
    return TRUE;
}

BSTR CWyseDoc::GetEmulationName() { return ModuleString(IDS_WYSE_EMULATION, "DG"); }

// The model is a character code, so '0' (48) means the WY-50, while the number 0 stands for no
// emulator and gives the "Unknown" name.
BSTR CWyseDoc::GetTerminalModelName()
{
    CTextEmulator* emulator = m_engine ? m_engine->Emulator() : nullptr;
    int model = emulator ? emulator->GetTerminalModel() : 0;
    if (model == '0')
        return ModuleString(IDS_WYSE_MODEL50, "WYSE50");
    if (model == '1')
        return ModuleString(IDS_WYSE_MODEL60, "WYSE60");
    return ModuleString(IDS_WYSE_MODEL_UNKNOWN, "Unknown");
}

// Each output is optional and receives the number of the last item, counted from the coordinate
// base. With base 1 and 25 rows including a status row, the last row is 1 + 25 - 2 = 24; without a
// status row it is 25. With no screen, rows and columns count as 0 and give base - 1, but one page
// is assumed, so the last page equals the base.
void CWyseDoc::GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage)
{
    CTextScreen* screen = m_engine ? m_engine->Screen() : nullptr;
    int base = GetCoordinateBase();
    int rows = screen ? screen->Rows() : 0;
    if (lastRow)
        *lastRow = base + rows - (screen && screen->HasStatusRow() ? 2 : 1);
    if (lastColumn)
        *lastColumn = base + (screen ? screen->Columns() : 0) - 1;
    if (lastPage)
        *lastPage = base + (screen ? screen->PageCount() : 1) - 1;
}

CPopupKeyboard* CWyseDoc::CreatePopupKeyboard(int* keyboardId)
{
    *keyboardId = CWysePopupKeyboard::kKeyboardId;
    return new CWysePopupKeyboard(GetEventManager(), this);
}

LPCSTR CWysePopupKeyboard::ModuleKey() const { return g_moduleDescriptor.moduleKey; }

// The modifier bits are reduced to pressed or not, and the Alt bits have no influence on the
// character.
int CWysePopupKeyboard::GetKeyChar(int keyCode, int shift, int ctrlBits, int)
{
    return WysePopupKeyChar(keyCode, shift != 0, ctrlBits != 0);
}

// Returns 0 on every path, whether or not the key was used. Keys meant for another keyboard, or
// arriving while the engine is inactive, are dropped.
int CWysePopupKeyboard::OnVKPressed(EVENTWORD keyCode, EVENTWORD word0)
{
    if (!Mine(word0))
        return 0;
    // The downcast relies on CreateTextEngine, which makes nothing but a CWyseEngine for this
    // document.
    auto* engine = static_cast<CWyseEngine*>(m_doc->GetEngine());
    if (!engine || !engine->IsActive() || !engine->Wyse())
        return 0;
    POPUP_KEY_RECORD record;
    // The high 16 bits of word0 accompany the key code into the record; 0x00030001, for example,
    // passes 3.
    MakeKeyEvent(&record, int(keyCode), int((word0 >> 16) & 0xFFFF));
    KEY_RECORD key;
    key.ch = uint8_t(record.character);
    key.key = record.keyCode;
    key.flags = record.flags;
    key.count = record.repeat;
    engine->VirtualKeyPressed(key);
    return 0;
}

// The text stays empty when there is no key, no keyboard map, or DescribeKey returns anything but
// 0. The returned reference is the caller's own string.
CString& CWysePopupKeyboard::GetKeyText(CString& out, const POPUP_KEY_RECORD* key)
{
    out.Empty();
    CKeymapSet* keymaps = m_doc->GetKeymapSet();
    if (!key || !keymaps)
        return out;
    KEY_RECORD record;
    record.ch = uint8_t(key->character);
    record.key = key->keyCode;
    record.flags = key->flags;
    std::string name;
    if (keymaps->DescribeKey(&name, record) == 0)
        out = name.c_str();
    return out;
}

// Needs the engine to exist already and returns null otherwise. The key encoder and the keymap set
// receive addresses of members of this document, so neither may use them once the document is
// gone.
CKeymapSet* CWyseDoc::CreateKeymapSet()
{
    if (!m_engine)
        return nullptr;
    if (CWyseEmulator* wyse = static_cast<CWyseEngine*>(m_engine)->Wyse())
        wyse->KeyEncoder().SetUi(&m_keyboardUi);
    auto* keymaps = new CWyseKeymapSet(m_engine);
    keymaps->SetUi(&m_keymapUi);
    return keymaps;
}

// The command is posted, not sent, so the key being handled finishes before the modal sheet starts
// its own message loop. Without a view window the request is dropped.
void CWyseDoc::CKeyboardUi::OpenProperties()
{
    POSITION pos = m_doc->GetFirstViewPosition();
    CView* view = pos ? m_doc->GetNextView(pos) : nullptr;
    if (view && view->GetSafeHwnd())
        view->PostMessage(WM_COMMAND, ID_PROPERTIES_EMULATION);
}

BOOL CWyseDoc::CompileKeyMap(int script, int argument)
{
    return m_keymaps && m_keymapUi.CompileMap(m_keymaps, script, argument);
}

BOOL CWyseDoc::fOverrideWinKey()
{
    return m_engine && m_engine->GetKeyboardSettings()[KS_WINDOWSKEYS] != 0;
}

int CWyseDoc::ReloadAccelerators()
{
    CView* view = GetView();
    // The accelerators belong to the frame, so a document without a view, or in a frame of another
    // kind, changes nothing and still returns 1.
    if (auto* frame = view ? dynamic_cast<CSessionFrameLink*>(view->GetParentFrame()) : nullptr)
        frame->LoadAccelTable(fOverrideWinKey() ? IDR_WYSE_SESSION_TERMKEYS : IDR_WYSE_SESSION,
                              g_moduleDescriptor.moduleKey, GetSessionLangID());
    return 1;
}

int CWyseDoc::ModelOfTermType(COMM_TERMTYPE type)
{
    return type == COMM_TERM_WY50 ? '0' : type == COMM_TERM_WY60 ? '1' : 0;
}

// Not an exact inverse of ModelOfTermType: a type that is neither Wyse model becomes 0 there, and
// 0 becomes the WY-60 here.
COMM_TERMTYPE CWyseDoc::TermTypeOfModel(int model) { return model == '0' ? COMM_TERM_WY50 : COMM_TERM_WY60; }

void CWyseDoc::UpdatePasteCommand(CCmdUI* ui)
{
    SetShortcutItemText(ui, IDS_WYSE_MENU_PASTE);
    CTextDispDoc::UpdatePasteCommand(ui);
}

void CWyseView::OnUpdateFileItem(CCmdUI* ui)
{
    auto* doc = DYNAMIC_DOWNCAST(CWyseDoc, GetDocument());
    if (!doc)
        return;
    switch (ui->m_nID) {
    case ID_FILE_NEW: doc->SetShortcutItemText(ui, IDS_WYSE_MENU_NEW); break;
    case ID_FILE_OPEN: doc->SetShortcutItemText(ui, IDS_WYSE_MENU_OPEN); break;
    case ID_FILE_SAVE: doc->SetShortcutItemText(ui, IDS_WYSE_MENU_SAVE); break;
    case ID_FILE_PRINT: doc->SetShortcutItemText(ui, IDS_WYSE_MENU_PRINT); break;
    }
    // The commands themselves stay where the frame and the application route them.
    ui->ContinueRouting();
}

void CWyseView::OnUpdateCopy(CCmdUI* ui)
{
    // Only the label is set here; whether Copy is enabled is decided by OnUpdateNeedsSelection.
    if (auto* doc = DYNAMIC_DOWNCAST(CWyseDoc, GetDocument()))
        doc->SetShortcutItemText(ui, IDS_WYSE_MENU_COPY);
    OnUpdateNeedsSelection(ui);
}

void CWyseView::OnUpdateSelectScreenItem(CCmdUI* ui)
{
    if (auto* doc = DYNAMIC_DOWNCAST(CWyseDoc, GetDocument()))
        doc->SetShortcutItemText(ui, IDS_WYSE_MENU_SELECT_SCREEN);
    OnUpdateNeedsActive(ui);
}

// Uses the same conditions as DoPropertiesDialog, so the items are grey exactly when the sheet
// would refuse to open.
void CWyseView::OnUpdatePropertiesEmulation(CCmdUI* ui)
{
    CTextDispDoc* doc = GetTextDoc();
    ui->Enable(doc && doc->GetEngine() && doc->GetEngine()->Screen());
}

BOOL CWyseView::DoPropertiesDialog(LPCSTR startPage)
{
    CTextDispDoc* doc = GetTextDoc();
    CTextEngine* engine = doc ? doc->GetEngine() : nullptr;
    if (!engine || !engine->Screen())
        return FALSE;
    // Read before the sheet runs, because OK changes the setting and the old value could not be
    // recovered for the comparison.
    const BOOL overrideBefore = doc->fOverrideWinKey();
    if (RunWysePropertiesSheet(this, engine, startPage) != IDOK)
        return FALSE;
    // With the Ctrl keys given to the terminal only the Ctrl+Shift accelerators stay.
    if (doc->fOverrideWinKey() != overrideBefore)
        doc->ReloadAccelerators();
    doc->SetModifiedFlag(TRUE);
    // The new settings can change the geometry, so the layout is redone before the views repaint.
    Layout();
    doc->UpdateAllViews(nullptr);
    return TRUE;
}

int CWyseStatBarChild::UpdatePane(int index, int code, LPCSTR data)
{
    // Pane 5 is the one CWyseDoc::UpdateModelPane addresses. There the code is the model character
    // and the data string is ignored.
    if (index != 5)
        return CTextStatBarChild::UpdatePane(index, code, data);
    CPaneCtrl* pane = Pane(5);
    if (!pane)
        return 0;
    pane->SetTextId(0, code == '0' ? IDS_WYSE_MODEL50 : code == '1' ? IDS_WYSE_MODEL60 : IDS_WYSE_MODEL_UNKNOWN, 0, TRUE);
    return 1;
}

extern "C" __declspec(dllexport) BOOL IsOrvanelPersonalityDLL(CRuntimeClass** doc, CRuntimeClass** frame,
                                                              CRuntimeClass** view, UINT* id)
{
    // Checked before any output is written, so a refused call leaves the caller's variables
    // untouched.
    if (!doc || !frame || !view || !id)
        return FALSE;
    *doc = RUNTIME_CLASS(CWyseDoc);
    *frame = RUNTIME_CLASS(CWyseFrameWnd);
    *view = RUNTIME_CLASS(CWyseView);
    *id = IDR_WYSE_SESSION;
    return TRUE;
}
