// The unattended test hook (see afx/testhook.h).
#include "afx/testhook.h"
#include <atomic>
#include <list>
#include <mutex>
#include <commctrl.h>
#include <string>
#include <vector>

namespace {

struct Queued {
  int seq;
  AfxTestAnswer answer;
};

// Answers and records are per process; the installing thread watches every
// dialog window of the process (other threads' are answered by messages).
std::mutex g_lock;
std::list<Queued> g_answers;
std::vector<AfxTestRecord> g_records;
int g_nextSeq = 0;
std::atomic<bool> g_installed{false};
std::atomic<DWORD> g_timeout{5000};

// A real window being watched.
struct Watched {
  HWND hWnd;
  AfxTestKind kind;
  UINT nTemplate;
  std::string text;  // message box text
  DWORD dwSince;     // when it last got an answer (or appeared)
  bool busy;         // an answer is being applied
  bool modal;        // unanswered modal windows are cancelled after the timeout
  int nFallbacks;
};

thread_local HHOOK t_hCbt = nullptr;
thread_local UINT_PTR t_nTimer = 0;
// Per-thread lists live behind a plain pointer: thread_local objects with
// destructors crash at thread exit inside the DLL. The installing thread frees
// its block at Uninstall; another thread that showed a box keeps a small one.
struct HookThreadState {
  std::vector<Watched> watched;
  std::string pendingMessageText;
};
thread_local HookThreadState* t_pHookState = nullptr;
HookThreadState& HookState() {
  if (!t_pHookState) t_pHookState = new HookThreadState;
  return *t_pHookState;
}

constexpr UINT kTickMs = 50;
constexpr DWORD kOtherThreadSettleMs = 250;

bool IsDialogClass(HWND hWnd) {
  char cls[16];
  return ::GetClassNameA(hWnd, cls, sizeof cls) && lstrcmpA(cls, "#32770") == 0;
}

bool OtherThread(HWND hWnd) { return ::GetWindowThreadProcessId(hWnd, nullptr) != ::GetCurrentThreadId(); }

// A window's text; a window of a thread that does not answer gives "".
std::string TextOf(HWND hWnd) {
  char buf[1024];
  DWORD_PTR n = 0;
  if (!::SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof buf, (LPARAM)buf, SMTO_ABORTIFHUNG, 1000, &n)) n = 0;
  return std::string(buf, n < sizeof buf ? (size_t)n : sizeof buf - 1);
}

struct FindChild {
  const char* cls;  // by class, or
  int id;           // by id among visible windows
  HWND found;
};

BOOL CALLBACK FindChildProc(HWND h, LPARAM l) {
  auto* pf = reinterpret_cast<FindChild*>(l);
  char c[32];
  bool hit = pf->cls ? (::GetClassNameA(h, c, sizeof c) && lstrcmpiA(c, pf->cls) == 0)
                     : (::GetDlgCtrlID(h) == pf->id && ::IsWindowVisible(h));
  if (!hit) return TRUE;
  pf->found = h;
  return FALSE;
}

bool HasChildOfClass(HWND hWnd, const char* cls) {
  FindChild f = {cls, 0, nullptr};
  ::EnumChildWindows(hWnd, FindChildProc, (LPARAM)&f);
  return f.found != nullptr;
}

Watched* FindWatched(HWND hWnd) {
  for (Watched& w : HookState().watched)
    if (w.hWnd == hWnd) return &w;
  return nullptr;
}

Watched& Watch(HWND hWnd) {
  if (Watched* w = FindWatched(hWnd)) return *w;
  Watched w = {hWnd, AfxTestKind::Dialog, 0, {}, ::GetTickCount(), false, true, 0};
  // A message box: the system's template has its text in static 0xFFFF and
  // nothing but buttons, the icon and that text.
  HWND hText = ::GetDlgItem(hWnd, 0xFFFF);
  if (hText && !HasChildOfClass(hWnd, "Edit") && !HasChildOfClass(hWnd, "ComboBox") &&
      !HasChildOfClass(hWnd, "ListBox") && !HasChildOfClass(hWnd, "SysTabControl32") &&
      !HasChildOfClass(hWnd, "SysListView32")) {
    w.kind = AfxTestKind::MessageBox;
    w.text = TextOf(hText);
    if (w.text.empty()) w.text = HookState().pendingMessageText;
    HookState().pendingMessageText.clear();
  }
  HookState().watched.push_back(w);
  return HookState().watched.back();
}

bool Matches(const AfxTestAnswer& a, AfxTestKind kind, const std::string& caption, UINT nTemplate,
             const std::string& text) {
  if (a.m_kind != AfxTestKind::Any && a.m_kind != kind) return false;
  if (!a.m_caption.empty() && caption.find(a.m_caption) == std::string::npos) return false;
  if (a.m_nTemplate && a.m_nTemplate != nTemplate) return false;
  if (!a.m_text.empty() && text.find(a.m_text) == std::string::npos) return false;
  return true;
}

// Takes the first matching answer out of the queue.
bool Take(AfxTestKind kind, const std::string& caption, UINT nTemplate, const std::string& text,
          AfxTestAnswer& out, int& seq) {
  std::lock_guard<std::mutex> lock(g_lock);
  for (auto it = g_answers.begin(); it != g_answers.end(); ++it) {
    if (Matches(it->answer, kind, caption, nTemplate, text)) {
      out = it->answer;
      seq = it->seq;
      g_answers.erase(it);
      return true;
    }
  }
  return false;
}

void AddRecord(AfxTestKind kind, const std::string& caption, const std::string& text, UINT nTemplate, int seq,
               int nResult) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_records.push_back({kind, caption, text, nTemplate, seq, nResult});
}

// ---- acting on a real window ------------------------------------------------
// The control nID of the window: a direct child first, else the first visible
// descendant with that id (the active page of a property sheet).
HWND FindControl(HWND hTop, int nID) {
  HWND h = ::GetDlgItem(hTop, nID);
  if (h) return h;
  FindChild f = {nullptr, nID, nullptr};
  ::EnumChildWindows(hTop, FindChildProc, (LPARAM)&f);
  return f.found;
}

void Notify(HWND hCtrl, UINT code) {
  ::SendMessageA(::GetParent(hCtrl), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hCtrl), code), (LPARAM)hCtrl);
}

std::string ClassOf(HWND h) {
  char c[32] = {};
  ::GetClassNameA(h, c, sizeof c);
  return c;
}

void CheckButton(HWND hCtrl, int nState) {
  UINT type = (UINT)::GetWindowLongA(hCtrl, GWL_STYLE) & BS_TYPEMASK;
  bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  if (radio && nState == BST_CHECKED) {
    HWND hDlg = ::GetParent(hCtrl);
    HWND hFirst = hCtrl;
    while (!(::GetWindowLongA(hFirst, GWL_STYLE) & WS_GROUP)) {
      HWND hPrev = ::GetWindow(hFirst, GW_HWNDPREV);
      if (!hPrev) break;
      hFirst = hPrev;
    }
    for (HWND h = hFirst; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      if (h != hFirst && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP)) break;
      if (h != hCtrl && ClassOf(h) == "Button") ::SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    (void)hDlg;
  }
  ::SendMessageA(hCtrl, BM_SETCHECK, (WPARAM)nState, 0);
  Notify(hCtrl, BN_CLICKED);
}

void Select(HWND hCtrl, int nIndex, const std::string* text) {
  std::string cls = ClassOf(hCtrl);
  if (lstrcmpiA(cls.c_str(), "ComboBox") == 0) {
    if (text) nIndex = (int)::SendMessageA(hCtrl, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text->c_str());
    if (nIndex < 0 && text) {
      ::SetWindowTextA(hCtrl, text->c_str());
      Notify(hCtrl, CBN_EDITCHANGE);
      return;
    }
    ::SendMessageA(hCtrl, CB_SETCURSEL, (WPARAM)nIndex, 0);
    Notify(hCtrl, CBN_SELCHANGE);
  } else if (lstrcmpiA(cls.c_str(), "ListBox") == 0) {
    if (text) nIndex = (int)::SendMessageA(hCtrl, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text->c_str());
    LONG style = ::GetWindowLongA(hCtrl, GWL_STYLE);
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
      ::SendMessageA(hCtrl, LB_SETSEL, TRUE, nIndex);
    else
      ::SendMessageA(hCtrl, LB_SETCURSEL, (WPARAM)nIndex, 0);
    Notify(hCtrl, LBN_SELCHANGE);
  } else if (lstrcmpiA(cls.c_str(), "SysListView32") == 0) {
    LVITEMA item = {};
    item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(hCtrl, LVM_SETITEMSTATE, (WPARAM)nIndex, (LPARAM)&item);
  }
}

bool IsSheet(HWND hWnd) { return ::SendMessageA(hWnd, PSM_GETTABCONTROL, 0, 0) != 0; }

// Another thread's window gets the press posted, so its handler never holds up this thread.
void Press(HWND hTop, int nID) {
  HWND hBtn = FindControl(hTop, nID);
  HWND hTarget = hBtn ? ::GetParent(hBtn) : hTop;
  if (OtherThread(hTarget))
    ::PostMessageA(hTarget, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)hBtn);
  else
    ::SendMessageA(hTarget, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)hBtn);
}

void Apply(HWND hTop, const AfxTestAnswer& a) {
  for (const AfxTestStep& s : a.m_steps) {
    if (!::IsWindow(hTop)) return;
    if (s.op == AfxTestStep::SelectPage) {
      ::SendMessageA(hTop, PSM_SETCURSEL, (WPARAM)s.nID, 0);
      continue;
    }
    if (s.op == AfxTestStep::Press) {
      Press(hTop, s.nID);
      continue;
    }
    HWND hCtrl = FindControl(hTop, s.nID);
    if (!hCtrl) {
      AfxTrace("test hook: no control %d in \"%s\"\n", s.nID, TextOf(hTop).c_str());
      continue;
    }
    switch (s.op) {
      case AfxTestStep::SetText: ::SetWindowTextA(hCtrl, s.text.c_str()); break;
      case AfxTestStep::Check: CheckButton(hCtrl, s.nValue); break;
      case AfxTestStep::SelectIndex: Select(hCtrl, s.nValue, nullptr); break;
      case AfxTestStep::SelectString: Select(hCtrl, 0, &s.text); break;
      default: break;
    }
  }
  // A message box answer is just the button.
  if (a.m_steps.empty() && ::IsWindow(hTop)) Press(hTop, a.m_nResult);
}

void Cancel(Watched& w) {
  HWND h = w.hWnd;
  if (w.nFallbacks++ == 0) {
    if (IsSheet(h))
      ::SendMessageA(h, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    else
      Press(h, IDCANCEL);
  } else {
    // Cancel was refused: end it regardless.
    if (IsSheet(h))
      ::DestroyWindow(h);
    else
      ::EndDialog(h, IDCANCEL);
  }
}

void Service(HWND hWnd) {
  Watched* pw = FindWatched(hWnd);
  if (!pw || pw->busy) return;
  DWORD now = ::GetTickCount();
  // Waiting behind a modal window of its own, or not shown yet: not its turn.
  if (!::IsWindowVisible(hWnd) || !::IsWindowEnabled(hWnd)) {
    pw->dwSince = now;
    return;
  }
  // Another thread's window gets its presses posted: give each one time to
  // land before the window can take the next answer.
  if (OtherThread(hWnd) && now - pw->dwSince < kOtherThreadSettleMs) return;
  std::string caption = TextOf(hWnd);
  AfxTestAnswer answer(AfxTestKind::Any);
  int seq = -1;
  AfxTestKind kind = pw->kind;
  UINT nTemplate = pw->nTemplate;
  std::string text = pw->text;
  if (Take(kind, caption, nTemplate, text, answer, seq)) {
    AddRecord(kind, caption, text, nTemplate, seq, answer.m_nResult);
    pw->busy = true;
    Apply(hWnd, answer);  // may run nested modal loops; HookState().watched may change
    if ((pw = FindWatched(hWnd)) != nullptr) {
      pw->busy = false;
      pw->dwSince = ::GetTickCount();
    }
    return;
  }
  if (!pw->modal || now - pw->dwSince < g_timeout.load()) return;
  AddRecord(kind, caption, text, nTemplate, -1, IDCANCEL);
  AfxTrace("test hook: \"%s\" had no answer; cancelled\n", caption.c_str());
  pw->busy = true;
  Cancel(*pw);
  if ((pw = FindWatched(hWnd)) != nullptr) {
    pw->busy = false;
    pw->dwSince = ::GetTickCount();
  }
}

BOOL CALLBACK WatchProc(HWND h, LPARAM) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(h, &pid);
  if (pid == ::GetCurrentProcessId() && IsDialogClass(h) && ::IsWindowVisible(h)) Watch(h);
  return TRUE;
}

void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  // Pick up what the activation hook did not see, including the dialogs and
  // message boxes of this process's other threads.
  ::EnumWindows(WatchProc, 0);
  for (size_t i = 0; i < HookState().watched.size();) {
    if (!::IsWindow(HookState().watched[i].hWnd) && !HookState().watched[i].busy)
      HookState().watched.erase(HookState().watched.begin() + i);
    else
      ++i;
  }
  std::vector<HWND> hwnds;
  for (const Watched& w : HookState().watched) hwnds.push_back(w.hWnd);
  for (HWND h : hwnds)
    if (::IsWindow(h)) Service(h);
}

LRESULT CALLBACK CbtProc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode == HCBT_ACTIVATE && IsDialogClass((HWND)wParam) && !(::GetWindowLongA((HWND)wParam, GWL_STYLE) & WS_CHILD))
    Watch((HWND)wParam);
  return ::CallNextHookEx(t_hCbt, nCode, wParam, lParam);
}

}  // namespace

AfxTestAnswer& AfxTestAnswer::Font(const std::string& face, int nPointSize10, int nWeight, BOOL bItalic,
                                   COLORREF clr) {
  m_fontFace = face;
  m_nPointSize = nPointSize10;
  m_nWeight = nWeight;
  m_bItalic = bItalic;
  m_color = clr;
  m_nResult = IDOK;
  return *this;
}

void AfxTestHook::Install() {
  if (t_hCbt) return;
  t_hCbt = ::SetWindowsHookExA(WH_CBT, CbtProc, nullptr, ::GetCurrentThreadId());
  t_nTimer = ::SetTimer(nullptr, 0, kTickMs, TimerProc);
  g_installed = true;
}

void AfxTestHook::Uninstall() {
  if (t_hCbt) ::UnhookWindowsHookEx(t_hCbt);
  if (t_nTimer) ::KillTimer(nullptr, t_nTimer);
  t_hCbt = nullptr;
  t_nTimer = 0;
  delete t_pHookState;
  t_pHookState = nullptr;
  g_installed = false;
}

BOOL AfxTestHook::IsInstalled() { return g_installed.load(); }

AfxTestAnswer& AfxTestHook::Expect(AfxTestKind kind) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_answers.push_back({g_nextSeq++, AfxTestAnswer(kind)});
  return g_answers.back().answer;
}

void AfxTestHook::Reset() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_answers.clear();
  g_records.clear();
  g_nextSeq = 0;
}

void AfxTestHook::SetTimeout(DWORD dwMilliseconds) { g_timeout = dwMilliseconds; }

std::vector<AfxTestRecord> AfxTestHook::Records() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_records;
}

size_t AfxTestHook::PendingAnswers() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_answers.size();
}

void AfxTestHook::NoteDialog(HWND hWnd, UINT nTemplate, BOOL bModal) {
  if (!g_installed || !hWnd) return;
  Watched& w = Watch(hWnd);
  w.kind = AfxTestKind::Dialog;
  w.nTemplate = nTemplate;
  w.modal = bModal != FALSE;
  w.text.clear();
}

void AfxTestHook::NoteMessageBox(LPCTSTR lpszText) {
  if (g_installed) HookState().pendingMessageText = lpszText ? lpszText : "";
}

BOOL AfxTestHook::TakeAnswer(AfxTestKind kind, LPCTSTR lpszCaption, UINT nTemplate, LPCTSTR lpszText,
                             AfxTestAnswer& answer) {
  if (!g_installed) return FALSE;
  std::string caption = lpszCaption ? lpszCaption : "", text = lpszText ? lpszText : "";
  int seq = -1;
  if (!Take(kind, caption, nTemplate, text, answer, seq)) return FALSE;
  AddRecord(kind, caption, text, nTemplate, seq, answer.m_nResult);
  return TRUE;
}

void AfxTestHook::Record(const AfxTestRecord& rec) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_records.push_back(rec);
}
