// The session's capture object: its text-transfer object, the settings
// record exchanged with it, and the file dialogs that start capture and
// paste from file.
#pragma once

#include <host/textxfer.h>

class CAllEmDoc;
class CView;

class CCaptureSession {
public:
    explicit CCaptureSession(IEventManager* manager);
    ~CCaptureSession();
    CCaptureSession(const CCaptureSession&) = delete;
    CCaptureSession& operator=(const CCaptureSession&) = delete;

    // Makes and initializes the text-transfer object; FALSE when it cannot be made.
    BOOL Create(CAllEmDoc* document, CView* view);
    // Ask for the capture file / the files to send; FALSE when cancelled.
    BOOL DoCaptureDialog();
    BOOL DoPasteFileDialog();

    // Job modes of m_mode.
    enum { MODE_NONE = 0, MODE_PASTE = 1, MODE_CAPTURE = 2 };

    IEventManager* m_events = nullptr;      // one reference
    CAllEmDoc* m_document = nullptr;
    CView* m_view = nullptr;
    int m_mode = MODE_NONE;
    ITextTransfer* m_transfer = nullptr;    // one reference
    CTextxferConfig m_settings;
    CString m_pasteDirectory;
    CString m_pasteFileName;

private:
    void FetchSettings();
    CString StartDirectory(const CString& remembered) const;
    BOOL TextTranslate() const;
};
