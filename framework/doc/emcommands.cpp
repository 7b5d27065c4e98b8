/*
 * Carries out the session menu's commands for one document, passing each on to the document's
 * transfer client, capture session, keymap or buttons palette. The update handlers work out
 * enabling afresh from the current connection and transfer state instead of storing it. A replay
 * feeds a file through the document's receive path from a worker thread, and two atomic flags tie
 * that thread to the UI thread. The palette pointer sits in the document while its activation
 * subscription sits here, so creating and releasing the palette must handle both together.
 */
#include "emcommands.h"

#include <afxdlgs.h>
#include <host/components.h>
#include <host/cvutil32.h>
#include <host/hostapp.h>
#include <host/textxfer.h>
#include <modstart.h>

#include <cstring>
#include <vector>

#include <capture.h>
#include <xferdlg.h>
#include <kbmapdlg.h>
#include <sesskeymap.h>
#include "../view/allemview.h"
#include "../xferclient/xferclient.h"
#include "allemdoc.h"
#include "connection.h"
#include "docinternal.h"
#include <display_callback.h>
#include <mouseactions.h>

BEGIN_MESSAGE_MAP(CEmDocCommands, CCmdTarget)
    ON_COMMAND(ID_EM_XFER_SEND, OnXferSend)
    ON_COMMAND(ID_EM_XFER_RECEIVE, OnXferReceive)
    ON_COMMAND(ID_EM_FTP_DRAGDROP, OnFtpDragDrop)
    ON_COMMAND(ID_EM_FTP_COMMAND, OnFtpCommand)
    ON_UPDATE_COMMAND_UI(ID_EM_XFER_SEND, OnUpdateTransfer)
    ON_UPDATE_COMMAND_UI(ID_EM_XFER_RECEIVE, OnUpdateTransfer)
    ON_UPDATE_COMMAND_UI(ID_EM_FTP_DRAGDROP, OnUpdateTransfer)
    ON_UPDATE_COMMAND_UI(ID_EM_FTP_COMMAND, OnUpdateTransfer)
    ON_COMMAND(ID_EM_XFER_PROPERTIES, OnXferProperties)
    ON_UPDATE_COMMAND_UI(ID_EM_XFER_PROPERTIES, OnUpdateXferProperties)
    ON_COMMAND(ID_EM_XFER_PROTOCOL, OnXferProtocol)
    ON_UPDATE_COMMAND_UI(ID_EM_XFER_PROTOCOL, OnUpdateXferProtocol)
    ON_COMMAND(ID_EM_KEYBOARD_MAPS, OnKeyboardMaps)
    ON_UPDATE_COMMAND_UI(ID_EM_KEYBOARD_MAPS, OnUpdateKeyboardMaps)
    ON_COMMAND(ID_EM_BUTTONS_EDIT, OnButtonsEdit)
    ON_COMMAND(ID_EM_BUTTONS_SHOW, OnButtonsShow)
    ON_UPDATE_COMMAND_UI(ID_EM_BUTTONS_EDIT, OnUpdateButtonsEdit)
    ON_UPDATE_COMMAND_UI(ID_EM_BUTTONS_SHOW, OnUpdateButtonsShow)
    ON_COMMAND(ID_EM_CAPTURE, OnCapture)
    ON_UPDATE_COMMAND_UI(ID_EM_CAPTURE, OnUpdateCapture)
    ON_COMMAND(ID_EM_PASTE_FILE, OnPasteFromFile)
    ON_UPDATE_COMMAND_UI(ID_EM_PASTE_FILE, OnUpdatePasteFromFile)
    ON_COMMAND(ID_EM_PASTE, OnPaste)
    ON_UPDATE_COMMAND_UI(ID_EM_PASTE, OnUpdatePaste)
    ON_COMMAND(ID_EM_COPY_TO_FILE, OnCopyToFile)
    ON_COMMAND(ID_EM_REPLAY, OnReplay)
END_MESSAGE_MAP()

namespace {
// A string of the personality module in the session language, or the built-in text.
CString SessionString(CAllEmDoc* doc, UINT id, const char* fallback)
{
    CLocalizedString text(id, g_moduleDescriptor.moduleKey, doc->GetSessionLangID());
    CString s(static_cast<LPCSTR>(text));
    // An empty result counts as a missing resource, so a menu item or dialog title still gets
    // readable text.
    return s.IsEmpty() ? CString(fallback) : s;
}
}  // namespace

// ---- the document's side ----------------------------------------------------------------

BOOL CAllEmDoc::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    // Update requests travel this route too, so a command handled here is also enabled here, ahead
    // of the base document's handlers.
    if (m_commands.OnCmdMsg(id, code, extra, info))
        return TRUE;
    return COrvaBaseDoc::OnCmdMsg(id, code, extra, info);
}

// The caller keeps ownership of the memory, which is only locked and unlocked here. A null handle
// or a failed lock returns early with nothing to unlock.
void CAllEmDoc::PasteGlobalMemory(HGLOBAL memory)
{
    const char* text = memory ? static_cast<const char*>(::GlobalLock(memory)) : nullptr;
    if (!text)
        return;
    // The text ends at its terminator or at the end of its block, whichever comes first.
    size_t size = ::GlobalSize(memory);
    // A 16-byte block holding "dir" and its terminator gives 3; a 4-byte block without a
    // terminator gives 4 and nothing past it is read.
    size_t length = 0;
    while (length < size && text[length])
        ++length;
    CAllEmView* view = DYNAMIC_DOWNCAST(CAllEmView, GetView());
    // A mouse selection is ended before the paste, even when the text turns out to be empty. A
    // missing view or action map does not stop the paste.
    if (CMouseActionMap* map = view ? view->GetMouseActions() : nullptr)
        if (map->HasSelection())
            map->EndSelection();
    if (length > 0)
        PasteText(text, int(length));
    ::GlobalUnlock(memory);
}

void CAllEmDoc::UpdatePasteCommand(CCmdUI* ui)
{
    // Requiring the idle state greys Paste during a running capture as well as during a send.
    // CF_TEXT also counts as available when the clipboard holds Unicode text, because Windows
    // converts between the two.
    ui->Enable(m_commands.IsSessionOnline() && m_capture && m_capture->m_transfer &&
               GetTextTransferState() == TEXT_STATE_IDLE && ::IsClipboardFormatAvailable(CF_TEXT));
}

BOOL CAllEmDoc::SetShortcutItemText(CCmdUI* ui, UINT ctrlFormId)
{
    // The two wordings of an item must sit 7 ids apart in the string table: a ctrlFormId of 100
    // loads string 107 when the Windows key is overridden. If the string cannot be loaded, the
    // item keeps its present text.
    const UINT id = fOverrideWinKey() ? ctrlFormId + 7 : ctrlFormId;
    CLocalizedString text;
    if (!ui || !text.LoadString(id, g_moduleDescriptor.moduleKey, GetSessionLangID()))
        return FALSE;
    ui->SetText(text);
    return TRUE;
}

// ---- commands -----------------------------------------------------------------------------

CEmDocCommands::~CEmDocCommands()
{
    // The subscription goes before StopReplay, which dispatches window messages while this object
    // is being torn down. StopReplay can give up after its time limit with the thread still
    // running, so the join that follows has no limit: destroying a std::thread that is still
    // joinable ends the program.
    delete m_activation;
    StopReplay();
    // By now the document's hand-over is closed, so the thread's last block returns at once.
    if (m_replay.joinable())
        m_replay.join();
}

BOOL CEmDocCommands::IsSessionOnline() const { return m_doc->GetCommState() == 1 && m_doc->IsOnline(); }

void CEmDocCommands::FireTransfer(const char* event)
{
    if (!m_doc->GetTransferClient())
        return;
    // The arguments live on this stack frame and the event carries only their address, so a
    // handler must not keep the pointer after FireNamedEvent returns.
    XferCommandArgs args = {m_doc->GetBinaryTranslate() ? 1 : 0, 0};
    FireNamedEvent(m_doc->GetEventManager(), event, EVENTWORD(&args));
}

void CEmDocCommands::OnXferSend() { FireTransfer("XferSend"); }
void CEmDocCommands::OnXferReceive() { FireTransfer("XferReceive"); }

// Uses mode 0 of the FTP utility and does nothing for a method other than FTP, whereas
// OnFtpCommand has a second path for those.
void CEmDocCommands::OnFtpDragDrop()
{
    CTransferClient* client = m_doc->GetTransferClient();
    if (client && client->IsFtp())
        StartFtpUtility(0);
}

void CEmDocCommands::OnFtpCommand()
{
    CTransferClient* client = m_doc->GetTransferClient();
    if (!client)
        return;
    // FTP is handled by the separate utility, here in mode 1; other methods get their command mode
    // inside the session's view.
    if (client->IsFtp())
        StartFtpUtility(1);
    else
        client->CommandMode(m_doc->GetView());
}

void CEmDocCommands::OnUpdateTransfer(CCmdUI* ui)
{
    CTransferClient* client = m_doc->GetTransferClient();
    ITransferMethod* method = client ? client->GetMethod() : nullptr;
    // Four menu items share this handler, so the item's own id is passed on and the method decides
    // which of them it supports. A non-null method implies a non-null client, which is why client
    // needs no test of its own here.
    ui->Enable(method && IsSessionOnline() && !client->IsTransferActive() && method->IsCommandSupported(ui->m_nID));
}

void CEmDocCommands::OnXferProperties()
{
    if (CTransferClient* client = m_doc->GetTransferClient())
        client->Properties(m_doc->GetView());
}

void CEmDocCommands::OnXferProtocol()
{
    if (!m_doc->GetTransferClient())
        return;
    CTransferProtocolDlg dialog(m_doc->GetInventoryManager(), m_doc, m_doc->GetView());
    // OK alone is not enough: the dialog must also have found a protocol, or m_chosenInfo is not
    // used.
    if (dialog.DoModal() != IDOK || !dialog.m_bFound)
        return;
    // The method's inventory name becomes the session's "Xfer Method".
    if (m_doc->TryTransferMethod(dialog.m_chosenInfo.name, dialog.m_chosenInfo.clsid) == 0) {
        // TryTransferMethod reports success as 0. Only then is the menu refreshed and the document
        // marked as changed; a failure just shows the message.
        m_doc->UpdateMenu(m_doc->GetView());
        m_doc->SetModifiedFlag(TRUE);
    } else {
        DocMessageBoxWnd(m_doc->GetView(),
                         SessionString(m_doc, 3781, "Unable to initialize the selected file transfer protocol."), "", 0);
    }
}

void CEmDocCommands::OnUpdateXferProtocol(CCmdUI* ui)
{
    CTransferClient* client = m_doc->GetTransferClient();
    // Stays enabled when the client has no method yet, so a first protocol can be chosen.
    // OnUpdateXferProperties differs in that it needs a method whose properties can be shown.
    ui->Enable(client && !(client->GetMethod() && client->IsTransferActive()));
}

void CEmDocCommands::OnKeyboardMaps()
{
    CSessionKeymap* holder = m_doc->GetSessionKeymap();
    if (!holder)
        return;
    CString name = holder->MapName();
    // The document may replace the name through the reference, and the result goes back into the
    // holder before the dialog reads its settings from there.
    m_doc->GetAuxiliaryMapName(name);
    holder->MapName() = name;
    CView* view = holder->GetView() ? holder->GetView() : m_doc->GetView();
    CKeyboardMapsDlg dialog(holder->GetEngine(), holder->GetTerminalFamily(), view, m_doc);
    // The flag gives the direction: FALSE before the dialog runs, TRUE after acceptance to bring
    // the choices back into the holder.
    dialog.ExchangeSettings(holder, FALSE);
    dialog.DoModal();
    // The dialog's own m_bAccepted decides, not the return value of DoModal.
    if (!dialog.m_bAccepted)
        return;
    dialog.ExchangeSettings(holder, TRUE);
    // LoadKeymap receives the address of this copy, so it does not work directly on the holder's
    // own string.
    CString chosen = holder->MapName();
    m_doc->LoadKeymap(&chosen);
    m_doc->SetModifiedFlag(TRUE);
}

void CEmDocCommands::OnUpdateKeyboardMaps(CCmdUI* ui) { ui->Enable(m_doc->GetSessionKeymap() != nullptr); }

void CEmDocCommands::OnUpdateXferProperties(CCmdUI* ui)
{
    CTransferClient* client = m_doc->GetTransferClient();
    ui->Enable(client && client->GetMethod() && !client->IsTransferActive());
}

// Hands the settings over through registry values that exist only around the launch: they are
// written first, then the utility is started, then the key is deleted. The key is volatile, so
// Windows does not keep it over a restart.
void CEmDocCommands::StartFtpUtility(int mode)
{
    HKEY key = nullptr;
    static const char kKey[] = "Software\\Orvanel\\Corvalin Office\\7.0\\DLLs\\FTP.DLL\\Settings";
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_VOLATILE,
                          KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        CCommMethod* method = m_doc->GetCommMethod();
        CConnection* connection = m_doc->GetConnection();
        // Only a Telnet connection with a known host name supplies a default host; every other
        // case writes an empty string. The size written later counts the terminator, as REG_SZ
        // requires, so a 4-character name takes 5 bytes.
        const char* host = method && method->name == "Telnet" && connection && connection->GetHostName()
                               ? connection->GetHostName()
                               : "";
        DWORD fileMode = DWORD(mode), xferMode = DWORD(m_doc->GetTransferMode());
        ::RegSetValueExA(key, "DefaultHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(host), DWORD(strlen(host) + 1));
        ::RegSetValueExA(key, "DefaultMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fileMode), sizeof fileMode);
        ::RegSetValueExA(key, "DefaultXferMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&xferMode), sizeof xferMode);
        ::RegFlushKey(key);
        ::RegCloseKey(key);
    }
    // The utility is started even when the key could not be created; it then simply gets no
    // defaults from here.
    if (CHostApp* app = OrvaGetHostApp())
        app->StartUtility("FTP", m_doc->GetEventManager(), m_doc->GetSessionLangID(), 0);
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
}

void CEmDocCommands::OnCapture()
{
    CCaptureSession* capture = m_doc->GetCaptureSession();
    if (!capture || !capture->m_transfer)
        return;
    int state = m_doc->GetTextTransferState();
    // One command both starts and stops. While files are being sent neither branch applies, so the
    // command does nothing.
    if (state == TEXT_STATE_CAPTURING) {
        m_doc->StopTextTransfer();
        m_doc->OnTraceCap(TRACEACT_TYPE(3));
    } else if (state == TEXT_STATE_IDLE && capture->DoCaptureDialog()) {
        // A copy: starting the job refreshes the settings record the dialog filled.
        CString path = capture->m_settings.capturePath;
        // The start is traced only when the capture really began, so a failed start leaves no
        // entry.
        if (m_doc->StartCapture(path))
            m_doc->OnTraceCap(TRACEACT_TYPE(2));
    }
}

void CEmDocCommands::OnUpdateCapture(CCmdUI* ui)
{
    CCaptureSession* capture = m_doc->GetCaptureSession();
    bool usable = IsSessionOnline() && capture && capture->m_transfer;
    // An unusable session is treated as if it were sending, which gives the "Start" wording and a
    // disabled item without asking for a state that may not exist.
    int state = usable ? m_doc->GetTextTransferState() : TEXT_STATE_SENDING;
    bool capturing = state == TEXT_STATE_CAPTURING;
    ui->SetText(capturing ? SessionString(m_doc, 32829, "Stop &Capture") : SessionString(m_doc, 32830, "Start &Capture..."));
    ui->Enable(usable && state != TEXT_STATE_SENDING);
}

void CEmDocCommands::OnPasteFromFile()
{
    CCaptureSession* capture = m_doc->GetCaptureSession();
    if (!capture || !capture->m_transfer || m_doc->GetTextTransferState() != TEXT_STATE_IDLE)
        return;
    // Cleared first so that names from an earlier paste cannot be sent again if the dialog adds
    // none.
    capture->m_settings.sendFileList.Empty();
    if (!capture->DoPasteFileDialog())
        return;
    CString files = capture->m_settings.sendFileList;   // the job's start refreshes the record
    if (!files.IsEmpty())
        m_doc->StartSendFiles(files);
}

void CEmDocCommands::OnUpdatePasteFromFile(CCmdUI* ui)
{
    CCaptureSession* capture = m_doc->GetCaptureSession();
    ui->Enable(IsSessionOnline() && capture && capture->m_transfer && m_doc->GetTextTransferState() == TEXT_STATE_IDLE);
}

void CEmDocCommands::OnPaste()
{
    CView* view = m_doc->GetView();
    if (!::OpenClipboard(view ? view->GetSafeHwnd() : nullptr))
        return;
    // The handle belongs to the clipboard, so it is not freed and must be used up before
    // CloseClipboard.
    if (HGLOBAL text = ::GetClipboardData(CF_TEXT))
        m_doc->PasteGlobalMemory(text);
    ::CloseClipboard();
}

void CEmDocCommands::OnUpdatePaste(CCmdUI* ui) { m_doc->UpdatePasteCommand(ui); }

void CEmDocCommands::OnCopyToFile()
{
    CString filter = SessionString(m_doc, m_doc->GetCopyToFileFilterID(), "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT||");
    CString title = SessionString(m_doc, 32804, "Copy to File");
    CFileDialog dlg(FALSE, "TXT", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, m_doc->GetView());
    // The index counts from 1, so 2 preselects the text files entry of the built-in filter.
    dlg.m_ofn.nFilterIndex = 2;
    // The structure stores only a pointer, so title must stay alive and unchanged until DoModal
    // returns.
    dlg.m_ofn.lpstrTitle = title;
    if (dlg.DoModal() == IDOK)
        m_doc->CopySelectionToFile(dlg.GetPathName());
}

void CEmDocCommands::OnReplay()
{
    CString filter = SessionString(m_doc, 33334, "All Incoming Data|*.CAP|Text Files|*.TXT|All Files|*.*|");
    CString title = SessionString(m_doc, 33333, "Replay captured file");
    // Starts in the folder of the last replayed file, or in the host's files directory when none
    // is remembered.
    CString dir = m_doc->m_replayDir;
    if (dir.IsEmpty())
        if (CHostApp* app = OrvaGetHostApp())
            app->GetDirectory(dir, HOSTDIR_FILES, nullptr);
    CFileDialog dlg(TRUE, "*", nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter, m_doc->GetView());
    dlg.m_ofn.lpstrTitle = title;
    dlg.m_ofn.lpstrInitialDir = dir.IsEmpty() ? nullptr : static_cast<LPCSTR>(dir);
    if (dlg.DoModal() != IDOK)
        return;
    CString path = dlg.GetPathName();
    int cut = path.ReverseFind('\\');
    // The backslash stays in the folder: for "C:\cap\a.cap" the cut is at 6 and Left(7) gives
    // "C:\cap\". A path without one clears the remembered folder.
    m_doc->m_replayDir = cut >= 0 ? path.Left(cut + 1) : CString();
    StartReplay(path);
}

// ---- buttons palette ----------------------------------------------------------------------

void CEmDocCommands::CreateButtonsPalette(IConfigReadWrite* store)
{
    // Drops an earlier palette and its subscription first, so repeated calls do not leave two
    // behind.
    ReleaseButtonsPalette();
    IButtonPalette* palette = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ButtonPalette, nullptr, CLSCTX_INPROC_SERVER, IID_IButtonPalette,
                                  reinterpret_cast<void**>(&palette))) ||
        !palette)
        return;
    palette->Init(m_doc->GetView(), store, m_doc->GetEventManager(), m_doc->GetSessionLangID(),
                  m_doc->GetSessionScript(), m_doc);
    // The reference obtained from CoCreateInstance passes to the document as it is;
    // ReleaseButtonsPalette gives it back.
    m_doc->m_buttons = palette;
    if (IEventManager* events = m_doc->GetEventManager())
        m_activation = new CEventSubscription(events, "MDIActivate", this);
}

EVENTWORD CEmDocCommands::OnMDIActivate(MDIActivateArgs* args)
{
    IButtonPalette* palette = m_doc->m_buttons;
    CView* view = m_doc->GetView();
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!args || !palette || !frame || !IsButtonsPaletteLoaded())
        return 0;
    // Floating means no docked height and a show setting that is on. A docked palette is left
    // alone here, and so is one the user has turned off.
    const bool floating = palette->GetDockedHeight() == 0 && palette->GetShowSetting();
    if (args->bActivate && args->pActivated == frame) {
        // A minimized frame does not bring its palette up.
        if (frame->IsIconic())
            return 0;
        if (floating) {
            palette->Show(TRUE);
            frame->SetFocus();   // the session keeps the keys, not the palette's window
        }
    } else if (!args->bActivate && args->pDeactivated == frame && floating) {
        // Only the visibility changes, not the show setting, so the next activation of this frame
        // brings the palette back.
        palette->Show(FALSE);
    }
    return 0;
}

void CEmDocCommands::SaveButtonsPalette(IConfigReadWrite* store)
{
    if (m_doc->m_buttons && store)
        m_doc->m_buttons->SaveConfig(store);
}

void CEmDocCommands::ReleaseButtonsPalette()
{
    delete m_activation;
    m_activation = nullptr;
    IButtonPalette* palette = m_doc->m_buttons;
    if (!palette)
        return;
    if (IsButtonsPaletteLoaded() && palette->GetShowSetting() && palette->GetDockedHeight() == 0)
        palette->Show(FALSE);
    ClearButtonData();
    // The document's pointer is cleared before Release, so code that runs during the release finds
    // no palette. A second call returns early for the same reason.
    m_doc->m_buttons = nullptr;
    palette->Release();
}

BOOL CEmDocCommands::IsButtonsPaletteLoaded()
{
    // The palette object can exist with nothing loaded in it, so the component itself is asked on
    // each call. A failed query counts as not loaded.
    BUTTON_PALETTE_INFO info = {};
    return m_doc->m_buttons && SUCCEEDED(m_doc->m_buttons->GetInfo(&info)) && info.loaded != 0;
}

int CEmDocCommands::GetButtonsHeight() { return m_doc->m_buttons ? m_doc->m_buttons->GetDockedHeight() : 0; }

BOOL CEmDocCommands::SendWordToButtons(LPCSTR word)
{
    return word && IsButtonsPaletteLoaded() && m_doc->m_buttons->SendWord(word);
}

BOOL CEmDocCommands::LoadCorvalinButtons(LPCSTR name)
{
    IButtonPalette* palette = m_doc->m_buttons;
    if (!palette)
        return FALSE;
    // Without a name nothing is loaded: the palette already present is shown, its setting is
    // turned on and its button data goes to the display. This fails when no palette is loaded.
    if (!name || !*name) {
        if (!IsButtonsPaletteLoaded())
            return FALSE;
        palette->Show(TRUE);
        palette->SetShowSetting(TRUE);
        m_doc->SetModifiedFlag(TRUE);
        PassButtonData();
        return TRUE;
    }
    // A negative result means failure and leaves the document unmodified.
    if (palette->LoadPalette(name) < 0)
        return FALSE;
    m_doc->SetModifiedFlag(TRUE);
    return TRUE;
}

BOOL CEmDocCommands::UnloadCorvalinButtons()
{
    if (!IsButtonsPaletteLoaded())
        return FALSE;
    // The palette is hidden and its setting turned off, but the component is not released and
    // m_buttons stays valid.
    m_doc->m_buttons->Show(FALSE);
    m_doc->m_buttons->SetShowSetting(FALSE);
    m_doc->SetModifiedFlag(TRUE);
    ClearButtonData();
    return TRUE;
}

void CEmDocCommands::PassButtonData()
{
    CDisplayCallback* display = m_doc->GetDisplayCallback();
    if (!m_doc->m_buttons || !display)
        return;
    BUTTON_PALETTE_DATA data = {};
    m_doc->m_buttons->GetButtonData(&data);
    // Text that fills its whole array would have no terminator, so the last byte of each is forced
    // to zero before the arrays are passed on as strings.
    data.text1[sizeof data.text1 - 1] = '\0';
    data.text2[sizeof data.text2 - 1] = '\0';
    display->SetButtonData(data.a, data.b, data.c, data.text1, data.text2);
}

void CEmDocCommands::ClearButtonData()
{
    if (CDisplayCallback* display = m_doc->GetDisplayCallback())
        display->SetButtonData(0, 0, 0, nullptr, nullptr);
}

void CEmDocCommands::OnButtonsEdit()
{
    IButtonPalette* palette = m_doc->m_buttons;
    if (!palette)
        return;
    palette->Edit(m_doc->GetView());
    if (palette->IsModified())
        m_doc->SetModifiedFlag(TRUE);
}

void CEmDocCommands::OnButtonsShow()
{
    IButtonPalette* palette = m_doc->m_buttons;
    if (!palette)
        return;
    // With nothing loaded there is nothing to show, so the command opens the editor instead.
    if (!IsButtonsPaletteLoaded()) {
        OnButtonsEdit();
        return;
    }
    // Read once before the change, so the visible state and the saved setting both get the same
    // new value.
    BOOL shown = palette->IsShown();
    palette->Show(!shown);
    palette->SetShowSetting(!shown);
    m_doc->SetModifiedFlag(TRUE);
}

void CEmDocCommands::OnUpdateButtonsEdit(CCmdUI* ui) { ui->Enable(m_doc->m_buttons != nullptr); }

void CEmDocCommands::OnUpdateButtonsShow(CCmdUI* ui)
{
    ui->Enable(m_doc->m_buttons != nullptr);
    // The check mark follows what is on screen, not the saved setting, so it is off for a palette
    // that is hidden for the moment.
    ui->SetCheck(m_doc->m_buttons && IsButtonsPaletteLoaded() && m_doc->m_buttons->IsShown() ? 1 : 0);
}

// ---- replay -----------------------------------------------------------------------------

BOOL CEmDocCommands::StartReplay(LPCSTR path)
{
    if (!path || m_replaying)
        return FALSE;
    // A finished thread stays joinable until it is joined, and assigning a new thread to a
    // joinable std::thread ends the program.
    if (m_replay.joinable())
        m_replay.join();
    m_stopReplay = false;
    // Both flags are set before the thread starts. Set afterwards, this one could overwrite the
    // false that a very short replay had already stored, and the replay would seem to run forever.
    // The path is copied because the caller's pointer may not outlive this call.
    m_replaying = true;
    m_replay = std::thread(&CEmDocCommands::ReplayThread, this, std::string(path));
    return TRUE;
}

void CEmDocCommands::StopReplay(DWORD ms)
{
    m_stopReplay = true;
    if (!m_replay.joinable())
        return;
    // The thread may wait for this thread to take its block: keep dispatching.
    DWORD start = ::GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    while (m_replaying && ::GetTickCount() - start < ms) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // Joins only a thread that has reported its end. After a timeout it stays joinable, and the
    // next StartReplay or the destructor joins it.
    if (!m_replaying)
        m_replay.join();
}

void CEmDocCommands::ReplayThread(std::string path)
{
    // The file is shared for reading only, so opening fails while another handle has it open for
    // writing. The replay then ends without delivering anything.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        // The buffers take turns, so the next read does not overwrite the block that was handed
        // over last.
        std::vector<char> buffers[2] = {std::vector<char>(REPLAY_BLOCK), std::vector<char>(REPLAY_BLOCK)};
        int current = 0;
        auto stopped = [this] { return m_stopReplay || m_doc->GetDocState() == DOCSTATE_CLOSING; };
        m_doc->SetReplayMode(TRUE);
        DWORD got = 0;
        // A short read marks the end of the file: 2500 bytes go out as 1024, 1024 and 452. A file
        // of exactly 2048 bytes needs a third read, which returns 0 and delivers nothing.
        do {
            // A held session pauses the replay between blocks, yet a stop request or a closing
            // document still ends the wait within about 20 ms.
            while (m_doc->GetHoldState() && !stopped())
                ::Sleep(20);
            if (stopped() || !::ReadFile(file, buffers[current].data(), REPLAY_BLOCK, &got, nullptr))
                break;
            if (got > 0) {
                // Exactly as a received block: waits, hand-over and the host's notice.
                m_doc->ProtectedCommReceive(buffers[current].data(), int(got));
                ::Sleep(REPLAY_PAUSE_MS);
            }
            current ^= 1;
        } while (got == REPLAY_BLOCK);
        m_doc->SetReplayMode(FALSE);
        ::CloseHandle(file);
    }
    // Must remain the last use of the object by this thread, since StopReplay takes it as the sign
    // that a join will return promptly. It is reached when the file could not be opened, too.
    m_replaying = false;
}
