// Document templates.
#include "afximpl.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate()
{
  // CMultiDocTemplate::LoadTemplate fills this handle with LoadMenuA, and Windows frees such a
  // menu by itself only while it is attached to a window, so the template has to destroy it.
  if (m_hMenuShared)
    ::DestroyMenu(m_hMenuShared);
  // Accelerator tables from resources need no freeing.
}

void CDocTemplate::LoadTemplate()
{
  if (m_strDocStrings.IsEmpty())
    m_strDocStrings.LoadString(m_nIDResource);
}

// Picks one field out of a resource string whose fields are separated by '\n'. For "\nDoc\nMy
// files" and index 1, the loop steps past the newline at 0, start becomes 1, the next newline is
// at 4, and Mid(1, 3) gives "Doc". Too few fields gives FALSE, but an empty field gives TRUE with
// an empty string, which is why callers test IsEmpty as well.
BOOL CDocTemplate::GetDocString(CString& rString, enum DocStringIndex index) const
{
  rString.Empty();
  // The method is const, so a string loaded here stays local; only LoadTemplate caches it.
  CString all = m_strDocStrings;
  if (all.IsEmpty())
    all.LoadString(m_nIDResource);
  int start = 0;
  for (int i = 0; i < (int)index; i++) {
    int nl = all.Find('\n', start);
    if (nl < 0)
      return FALSE;
    start = nl + 1;
  }
  int end = all.Find('\n', start);
  rString = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
  return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
  // A document that has since joined another template keeps that link.
  if (pDoc->m_pDocTemplate == this)
    pDoc->m_pDocTemplate = nullptr;
}

// Tests run from strongest to weakest: an open document with the same path wins over a matching
// extension, and anything else is still offered as foreign. rpDocMatch is set only for
// yesAlreadyOpen.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch)
{
  rpDocMatch = nullptr;
  if (!lpszPathName)
    return maybeAttemptForeign;
  char full[MAX_PATH];
  DWORD n = ::GetFullPathNameA(lpszPathName, MAX_PATH, full, nullptr);
  // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small; in
  // both cases the name is compared as it was passed in.
  CString path = (n > 0 && n < MAX_PATH) ? full : lpszPathName;
  for (POSITION pos = GetFirstDocPosition(); pos;) {
    CDocument* pDoc = GetNextDoc(pos);
    if (!pDoc->GetPathName().IsEmpty() && pDoc->GetPathName().CompareNoCase(path) == 0) {
      rpDocMatch = pDoc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
    int dot = path.ReverseFind('.');
    // Mid(dot) keeps the dot, so the filterExt field must carry one too: "C:\a\b.TXT" yields
    // ".TXT", which matches ".txt" but not "txt".
    if (dot >= 0 && path.Mid(dot).CompareNoCase(ext) == 0)
      return yesAttemptNative;
  }
  return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument()
{
  if (!m_pDocClass)
    return nullptr;
  CObject* pObj = m_pDocClass->CreateObject();
  CDocument* pDoc = static_cast<CDocument*>(AfxDynamicDownCast(RUNTIME_CLASS(CDocument), pObj));
  if (!pDoc) {
    TRACE("CreateNewDocument: %s is not a dyncreate document class\n", m_pDocClass->m_lpszClassName);
    // The down-cast gives null both for a failed creation and for an object of the wrong class;
    // deleting covers both, since deleting null does nothing.
    delete pObj;
    return nullptr;
  }
  AddDocument(pDoc);
  return pDoc;
}

// The context travels through LoadFrame to the windows being created, where CView::OnCreate reads
// it to join the document. It lives on this stack frame, so nobody may keep a pointer to it after
// the call.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!m_pFrameClass)
    return nullptr;
  CObject* pObj = m_pFrameClass->CreateObject();
  CFrameWnd* pFrame = static_cast<CFrameWnd*>(AfxDynamicDownCast(RUNTIME_CLASS(CFrameWnd), pObj));
  if (!pFrame) {
    TRACE("CreateNewFrame: %s is not a dyncreate frame class\n", m_pFrameClass->m_lpszClassName);
    delete pObj;
    return nullptr;
  }
  // LoadFrame deletes the frame when it fails (PostNcDestroy).
  if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
    return nullptr;
  return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified()
{
  // The first document that refuses ends the walk, and those before it have already been asked.
  for (POSITION pos = GetFirstDocPosition(); pos;)
    if (!GetNextDoc(pos)->SaveModified())
      return FALSE;
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
  // Closing a document changes the list: work from a copy.
  CPtrList docs;
  for (POSITION pos = GetFirstDocPosition(); pos;)
    docs.AddTail(GetNextDoc(pos));
  while (!docs.IsEmpty())
    static_cast<CDocument*>(docs.RemoveHead())->OnCloseDocument();
}

// ---- many documents ------------------------------------------------------------
CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CMultiDocTemplate::~CMultiDocTemplate()
{
  // Documents still open when the template goes no longer point at it.
  while (!m_docList.IsEmpty())
    static_cast<CDocument*>(m_docList.RemoveHead())->m_pDocTemplate = nullptr;
}

void CMultiDocTemplate::LoadTemplate()
{
  CDocTemplate::LoadTemplate();
  // Without the handle test a second call would load another menu and lose the first one. The
  // accelerators are loaded under the same test, so they are fetched again only if the menu load
  // failed.
  if (m_nIDResource && !m_hMenuShared) {
    LPCSTR name = MAKEINTRESOURCEA(m_nIDResource);
    m_hMenuShared = ::LoadMenuA(AfxFindResourceHandle(name, RT_MENU), name);
    m_hAccelTable = ::LoadAcceleratorsA(AfxFindResourceHandle(name, RT_ACCELERATOR), name);
  }
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
  CDocTemplate::AddDocument(pDoc);
  m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
  CDocTemplate::RemoveDocument(pDoc);
  // Find gives null for a document that is not listed, so removing one twice is harmless.
  if (POSITION pos = m_docList.Find(pDoc))
    m_docList.RemoveAt(pos);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
  CString name;
  if (!GetDocString(name, docName) || name.IsEmpty())
    if (!name.LoadString(AFX_IDS_UNTITLED) || name.IsEmpty())
      name = "Untitled";
  CString title;
  // The counter is raised before use: with the name "Sheet" and a counter of 2 the title becomes
  // "Sheet3". Numbers are not handed back when the new document later fails.
  title.Format("%s%u", (LPCSTR)name, ++m_nUntitledCount);
  pDocument->SetTitle(title);
}

// Builds document, frame and view first, then fills the document, and shows the result last. Until
// the frame exists a failure deletes the document directly; afterwards destroying the frame is
// what takes it down.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
  CDocument* pDoc = CreateNewDocument();
  if (!pDoc) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return nullptr;
  }
  BOOL bAutoDelete = pDoc->m_bAutoDelete;
  pDoc->m_bAutoDelete = FALSE;  // a failed frame must not take the document with it
  CFrameWnd* pFrame = CreateNewFrame(pDoc, nullptr);
  // The flag must be back before the failure paths below, which rely on the closing view to
  // dispose of the document.
  pDoc->m_bAutoDelete = bAutoDelete;
  if (!pFrame) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    delete pDoc;
    return nullptr;
  }
  if (!lpszPathName) {
    SetDefaultTitle(pDoc);
    if (!pDoc->OnNewDocument()) {
      TRACE("OnNewDocument failed\n");
      pFrame->DestroyWindow();  // the last view closes the document
      return nullptr;
    }
  } else {
    BeginWaitCursor();
    BOOL ok = pDoc->OnOpenDocument(lpszPathName);
    EndWaitCursor();
    if (!ok) {
      pFrame->DestroyWindow();
      return nullptr;
    }
    // The path is recorded only once loading has succeeded.
    pDoc->SetPathName(lpszPathName);
  }
  // Comes after the content is in place, because the views' first update should find a filled
  // document.
  InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
  return pDoc;
}
