// Documents.
#include "afximpl.h"

// Ties a document to its views and frames, and handles closing and saving. AddView and RemoveView
// keep the view list and each view's m_pDocument in step, then OnChangedViewList renumbers the
// frames or, when the last view has left an auto-delete document, closes it. Save commands go
// through DoFileSave and DoSave to OnSaveDocument, while closing asks SaveModified first.
// OnCloseDocument may delete the object, so callers must not touch it afterwards.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
  // Views left over belong to nobody now.
  for (POSITION pos = m_viewList.GetHeadPosition(); pos;)
    static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
  if (m_pDocTemplate)
    m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
  m_strTitle = lpszTitle;
  UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL)
{
  char full[MAX_PATH];
  char* pName = nullptr;
  DWORD n = ::GetFullPathNameA(lpszPathName, MAX_PATH, full, &pName);
  // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small. In
  // both cases the path is kept as given.
  m_strPathName = (n > 0 && n < MAX_PATH) ? full : lpszPathName;
  CString title = m_strPathName;
  int slash = title.ReverseFind('\\');
  int fwd = title.ReverseFind('/');
  if (fwd > slash)
    slash = fwd;
  // For "C:\docs\a.txt" the last separator is at 7, so the title is "a.txt". With no separator the
  // index is -1 and the whole name is used.
  SetTitle(title.Mid(slash + 1));
}

void CDocument::AddView(CView* pView)
{
  if (!pView || pView->m_pDocument == this)
    return;
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
  if (!pView || pView->m_pDocument != this)
    return;
  if (POSITION pos = m_viewList.Find(pView))
    m_viewList.RemoveAt(pos);
  pView->m_pDocument = nullptr;
  // May end in deletion of this document, so it has to stay the last step.
  OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
  if (m_viewList.IsEmpty() && m_bAutoDelete) {
    OnCloseDocument();
    return;
  }
  UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
  // Frames showing this document are numbered ("doc:1", "doc:2") when there are several.
  CPtrList frames;
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    CView* pView = GetNextView(pos);
    if (!pView->m_hWnd)
      continue;
    CFrameWnd* pFrame = pView->GetParentFrame();
    // A frame holding several views of the document, as a splitter does, is counted once.
    if (pFrame && !frames.Find(pFrame))
      frames.AddTail(pFrame);
  }
  int nFrames = (int)frames.GetCount();
  int n = 1;
  for (POSITION pos = frames.GetHeadPosition(); pos; n++) {
    CFrameWnd* pFrame = static_cast<CFrameWnd*>(frames.GetNext(pos));
    // Two frames get 1 and 2; a single frame gets -1, which means no number.
    pFrame->m_nWindow = nFrames > 1 ? n : -1;
    pFrame->OnUpdateFrameTitle(TRUE);
  }
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    CView* pView = GetNextView(pos);
    if (pView != pSender)
      pView->OnUpdate(pSender, lHint, pHint);
  }
}

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument()
{
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
  // The base document holds no data: it checks that the file can be read.
  HANDLE h = ::CreateFileA(lpszPathName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ReportSaveLoadException(lpszPathName, nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  ::CloseHandle(h);
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
  // The base document has nothing to write; a class that saves overrides this.
  // Answering success here would drop the user's changes without a word.
  TRACE("%s: the document class does not save\n", GetRuntimeClass()->m_lpszClassName);
  ReportSaveLoadException(lpszPathName, nullptr, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
  return FALSE;
}

void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault)
{
  char msg[512] = {};
  // The exception's own message wins. The general text, with the path in place of %1, is used when
  // there is no exception or it has nothing to say. The exception is not freed here.
  if (e && e->GetErrorMessage(msg, sizeof msg) && msg[0]) {
    AfxMessageBox(msg, MB_ICONEXCLAMATION);
    return;
  }
  CString text;
  if (!text.LoadString(nIDPDefault) || text.IsEmpty())
    text = bSaving ? "Failed to save document %1." : "Failed to open document %1.";
  CString path(lpszPathName);
  text.Replace("%1", path);
  AfxMessageBox(text, MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument()
{
  BOOL bAutoDelete = m_bAutoDelete;
  // With the flag off, the last RemoveView ends in UpdateFrameCounts and not in a nested
  // OnCloseDocument. The saved value is put back once the list is empty.
  m_bAutoDelete = FALSE;  // closing the frames must not delete us halfway
  while (!m_viewList.IsEmpty()) {
    CView* pView = static_cast<CView*>(m_viewList.GetHead());
    CFrameWnd* pFrame = pView->GetParentFrame();
    if (pFrame) {
      PreCloseFrame(pFrame);
      pFrame->DestroyWindow();  // destroys the view, which leaves the list
    } else {
      pView->DestroyWindow();
    }
    // Compares pointers without reading pView, which may be deleted by now. Taking a leftover view
    // off the list is what lets the loop end.
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView)
      RemoveView(pView);  // a view that outlived its window
  }
  m_bAutoDelete = bAutoDelete;
  DeleteContents();
  if (m_bAutoDelete)
    delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg)
{
  // Only the last frame showing the document asks about saving.
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    CView* pView = GetNextView(pos);
    CFrameWnd* pFrame = pView->GetParentFrame();
    if (pFrame && pFrame != pFrameArg)
      return TRUE;
  }
  // A FALSE from here keeps the frame open: the user cancelled, or the save did not succeed.
  return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

BOOL CDocument::SaveModified()
{
  if (!IsModified())
    return TRUE;
  CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
  if (name.IsEmpty())
    name.LoadString(AFX_IDS_UNTITLED);
  CString prompt;
  if (!prompt.LoadString(AFX_IDP_ASK_TO_SAVE) || prompt.IsEmpty())
    prompt = "Save changes to %1?";
  prompt.Replace("%1", name);
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL)) {
    case IDCANCEL:
      return FALSE;
    case IDYES:
      // A failed save or a cancelled file prompt returns FALSE, so the caller does not go on and
      // lose the changes.
      return DoFileSave();
    default:
      return TRUE;
  }
}

BOOL CDocument::DoFileSave()
{
  DWORD attr = ::GetFileAttributesA(m_strPathName);
  // A document without a path, or whose file is read-only, asks for a new name. A path whose file
  // no longer exists is written again without asking.
  if (m_strPathName.IsEmpty() || (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY)))
    return DoSave(nullptr);
  return DoSave(m_strPathName);
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
  CString newName = lpszPathName;
  if (newName.IsEmpty()) {
    newName = m_strPathName;
    if (newName.IsEmpty()) {
      newName = m_strTitle;
      CString ext;
      // The extension is added just to names without a dot: with ".txt", "Report" becomes
      // "Report.txt" but "v1.2" stays as it is.
      if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty() &&
          newName.Find('.') < 0)
        newName += ext;
    }
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !pApp->DoPromptFileName(newName, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                                          OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, m_pDocTemplate))
      return FALSE;
  }
  if (!OnSaveDocument(newName))
    return FALSE;
  // Saving a copy leaves the document's path and title alone.
  if (bReplace)
    SetPathName(newName);
  return TRUE;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
  // The document's own handlers come first; the template sees just what they leave.
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose()
{
  if (!SaveModified())
    return;
  OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }
