/*
 * Owns a session's text-transfer object and turns the answers of two file dialogs into its
 * settings record. Create comes first, since it makes the object that answers the settings event.
 * Each dialog run then fetches m_settings anew, picks a start directory and name, and writes the
 * user's choice into m_settings only after OK; handing the record on is left to the caller. A null
 * event manager or document is tolerated.
 */
#include "capture.h"
#include "capturedlg.h"
#include "captureres.h"

#include <allemdoc.h>
#include <events.h>
#include <host/hostapp.h>
#include <modstart.h>

#include <cstdlib>

namespace {

// Drive + directory, and name + extension, of a path.
void SplitPath(const CString& path, CString& directory, CString& name)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(path, drive, dir, fname, ext);
    directory = CString(drive) + dir;
    name = CString(fname) + ext;
}

}  // namespace

CCaptureSession::CCaptureSession(IEventManager* manager) : m_events(manager)
{
    if (m_events)
        m_events->AddRef();
}

CCaptureSession::~CCaptureSession()
{
    if (m_events)
        m_events->Release();
    m_events = nullptr;
    if (m_transfer)
        m_transfer->Release();
    m_transfer = nullptr;
}

BOOL CCaptureSession::Create(CAllEmDoc* document, CView* view)
{
    m_document = document;
    m_view = view;
    if (FAILED(::CoCreateInstance(CLSID_TextTransfer, nullptr, CLSCTX_INPROC_SERVER, IID_ITextTransfer,
                                  reinterpret_cast<void**>(&m_transfer))) ||
        !m_transfer) {
        m_transfer = nullptr;
        return FALSE;
    }
    // Without a document the object listens on the session's manager, the one FetchSettings fires
    // on.
    m_transfer->Initialize(document ? document->GetEventManager() : m_events);
    return TRUE;
}

void CCaptureSession::FetchSettings()
{
    // The record's address travels as the event argument and is filled before the call returns;
    // with no manager m_settings keeps its old values.
    if (m_events)
        FireNamedEvent(m_events, TEXTXFER_EVENT_GETCONFIG, reinterpret_cast<EVENTWORD>(&m_settings));
}

CString CCaptureSession::StartDirectory(const CString& remembered) const
{
    CString directory = remembered;
    if (directory.IsEmpty()) {
        if (CHostApp* host = OrvaGetHostApp())
            host->GetDirectory(directory, HOSTDIR_FILES, "");
    }
    return directory;
}

BOOL CCaptureSession::TextTranslate() const
{
    return m_document ? m_document->GetTextTranslate() : FALSE;
}

BOOL CCaptureSession::DoCaptureDialog()
{
    CLocalizedString filter(IDS_CAPTURE_FILTER, g_moduleDescriptor.moduleKey, 0);
    FetchSettings();
    CString directory, name;
    if (m_settings.capturePath.IsEmpty())
        name = m_settings.CapDefFileName;
    else
        SplitPath(m_settings.capturePath, directory, name);
    directory = StartDirectory(directory);

    CCaptureFileDlg dlg(FALSE, nullptr, filter, name, m_view, IDD_CAPTURE_FILE_FULL, IDD_CAPTURE_FILE, m_events,
                        TRUE);
    dlg.m_convert = TextTranslate();
    // This points into directory's own buffer, so directory must stay alive and unchanged until
    // DoModal returns.
    dlg.m_ofn.lpstrInitialDir = directory.IsEmpty() ? nullptr : (LPCSTR)directory;
    // The standard overwrite prompt would test the name as typed, before the extension is appended
    // below.
    dlg.m_ofn.Flags = (dlg.m_ofn.Flags | OFN_NOREADONLYRETURN) & ~DWORD(OFN_OVERWRITEPROMPT);
    // Filter indexes count from 1: type 1 selects the first, .CAP, and other values the second,
    // .TXT.
    dlg.m_ofn.nFilterIndex = m_settings.CapFileType == 1 ? 1 : 2;
    if (dlg.DoModal() != IDOK)
        return FALSE;

    CString path = dlg.GetPathName();
    m_settings.CapCopyScreen = dlg.m_copyScreen ? 1 : 0;
    m_settings.convert = dlg.m_convert ? 1 : 0;
    const bool textOnly = dlg.m_ofn.nFilterIndex == 2;
    const char* extension = textOnly ? ".TXT" : ".CAP";
    CString upper = path;
    upper.MakeUpper();
    // Both extensions are four characters long, so comparing the last four suffices: with .CAP
    // chosen, log.txt becomes log.txt.CAP, while all.cap stays as it is.
    if (upper.Right(4) != extension)
        path += extension;
    m_settings.capturePath = path;
    m_settings.CapFileType = textOnly ? 0 : 1;
    return TRUE;
}

BOOL CCaptureSession::DoPasteFileDialog()
{
    CLocalizedString filter(IDS_PASTE_FILTER, g_moduleDescriptor.moduleKey, 0);
    FetchSettings();
    CString directory = StartDirectory(m_pasteDirectory);

    // The class library gives a multi-selection a name buffer for many names.
    CPasteFileDlg dlg(TRUE, nullptr, filter, m_pasteFileName, m_view, IDD_PASTE_FILE_FULL, IDD_PASTE_FILE, m_events);
    dlg.m_convert = TextTranslate();
    dlg.m_ofn.lpstrInitialDir = directory.IsEmpty() ? nullptr : (LPCSTR)directory;
    dlg.m_ofn.Flags |= OFN_ALLOWMULTISELECT;
    if (dlg.DoModal() != IDOK)
        return FALSE;

    CString first;
    for (POSITION pos = dlg.GetStartPosition(); pos;) {
        CString path = dlg.GetNextPathName(pos);
        if (first.IsEmpty())
            first = path;
        // Every name, the last included, ends in a bar, which Windows file names cannot contain;
        // names are added to the fetched list.
        m_settings.sendFileList += path + "|";
    }
    m_settings.convert = dlg.m_convert ? 1 : 0;
    // The next dialog starts where this selection was made, on its first file.
    m_pasteDirectory.Empty();
    m_pasteFileName.Empty();
    if (!first.IsEmpty())
        SplitPath(first, m_pasteDirectory, m_pasteFileName);
    return TRUE;
}
