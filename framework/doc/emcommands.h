// The menu commands every emulator document handles, with their update
// handlers: file transfer, capture, paste from the clipboard and from a file,
// copy to file, replay of a captured file, the FTP hand-over. The document
// routes its commands here first (CAllEmDoc::OnCmdMsg).
#pragma once

#include <afxwin.h>
#include <events.h>

#include <atomic>
#include <string>
#include <thread>

class CAllEmDoc;
struct IConfigReadWrite;

// Menu command ids of the session menu.
enum {
    ID_EM_XFER_SEND = 1101,
    ID_EM_XFER_PROTOCOL = 1103,
    ID_EM_XFER_PROPERTIES = 1104,
    ID_EM_XFER_RECEIVE = 1106,
    ID_EM_FTP_DRAGDROP = 11101,
    ID_EM_FTP_COMMAND = 11102,
    ID_EM_CAPTURE = 13512,
    ID_EM_PASTE_FILE = 32803,
    ID_EM_PASTE = 57637,
    ID_EM_COPY_TO_FILE = 32802,
    ID_EM_REPLAY = 13798,
    ID_EM_KEYBOARD_MAPS = 13788,
    ID_EM_BUTTONS_EDIT = 13791,
    ID_EM_BUTTONS_SHOW = 13792,
};

class CEmDocCommands : public CCmdTarget, public CMDIActivateHandler {
public:
    explicit CEmDocCommands(CAllEmDoc* document) : m_doc(document) {}
    ~CEmDocCommands() override;

    // Replays a captured file as host data, in blocks of REPLAY_BLOCK bytes,
    // on a thread of its own; FALSE when a replay runs already.
    BOOL StartReplay(LPCSTR path);
    // Ends a running replay: the thread stops at its next block; waits (and
    // dispatches this thread's messages) at most ms. The destructor waits for it.
    void StopReplay(DWORD ms = 5000);
    BOOL IsReplaying() const { return m_replaying; }
    enum { REPLAY_BLOCK = 1024, REPLAY_PAUSE_MS = 25 };

    // "online": connected and the document says so.
    BOOL IsSessionOnline() const;
    // The FTP utility started with the session's host name through the volatile settings key.
    void StartFtpUtility(int mode);

    // The session's buttons palette (the host's component; none when it cannot be made).
    void CreateButtonsPalette(IConfigReadWrite* store);
    void SaveButtonsPalette(IConfigReadWrite* store);
    void ReleaseButtonsPalette();
    BOOL IsButtonsPaletteLoaded();
    int GetButtonsHeight();
    // The word of a mouse action offered to the palette; TRUE when it used it.
    BOOL SendWordToButtons(LPCSTR word);
    // An empty name shows the loaded palette; another name loads that palette.
    BOOL LoadCorvalinButtons(LPCSTR name);
    BOOL UnloadCorvalinButtons();
    void PassButtonData();
    void ClearButtonData();
    // "MDIActivate": a floating palette shows with its session's frame and hides when it goes.
    EVENTWORD OnMDIActivate(MDIActivateArgs* args) override;

protected:
    afx_msg void OnXferSend();
    afx_msg void OnXferReceive();
    afx_msg void OnFtpDragDrop();
    afx_msg void OnFtpCommand();
    afx_msg void OnUpdateTransfer(CCmdUI* ui);
    afx_msg void OnXferProperties();
    afx_msg void OnUpdateXferProperties(CCmdUI* ui);
    afx_msg void OnXferProtocol();
    afx_msg void OnUpdateXferProtocol(CCmdUI* ui);
    afx_msg void OnKeyboardMaps();
    afx_msg void OnUpdateKeyboardMaps(CCmdUI* ui);
    afx_msg void OnCapture();
    afx_msg void OnUpdateCapture(CCmdUI* ui);
    afx_msg void OnPasteFromFile();
    afx_msg void OnUpdatePasteFromFile(CCmdUI* ui);
    afx_msg void OnPaste();
    afx_msg void OnUpdatePaste(CCmdUI* ui);
    afx_msg void OnCopyToFile();
    afx_msg void OnReplay();
    afx_msg void OnButtonsEdit();
    afx_msg void OnButtonsShow();
    afx_msg void OnUpdateButtonsEdit(CCmdUI* ui);
    afx_msg void OnUpdateButtonsShow(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    void FireTransfer(const char* event);
    void ReplayThread(std::string path);
    BOOL TransferCommandSupported(UINT id);

    CAllEmDoc* m_doc;
    std::thread m_replay;
    std::atomic<bool> m_stopReplay{false};
    std::atomic<bool> m_replaying{false};
    CEventSubscription* m_activation = nullptr;
};
