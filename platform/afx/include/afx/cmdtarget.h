// Command targets: message maps, command routing and the command-UI object.
// The OLE side of CCmdTarget (automation, interface maps, reference counting)
// is declared here and implemented in src/win/ole_*.cpp.
#pragma once
#include "afx/afxdefs.h"
#include "afx/object.h"
#include "afx/string.h"
#include <ole2.h>

class CCmdTarget;
class CWnd;
class CMenu;
class CCmdUI;
struct AFX_DISPMAP;
struct AFX_INTERFACEMAP;
struct AFX_EVENTSINKMAP;

typedef void (CCmdTarget::*AFX_PMSG)(void);

// One entry of a message map. nSig selects the handler's signature (AfxSig).
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;   // window message, or WM_COMMAND/WM_NOTIFY for command entries
  UINT nCode;      // control code, notification code or CN_* command code
  UINT nID;        // control id (or 0 for window messages)
  UINT nLastID;    // last id of a range entry
  UINT_PTR nSig;   // signature: AfxSig_*
  AFX_PMSG pfn;    // handler
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Command codes passed to OnCmdMsg. Control notifications pass their code;
// WM_NOTIFY passes MAKELONG(code, WM_NOTIFY) with an AFX_NOTIFY in pExtra;
// reflected messages pass MAKELONG(code, WM_REFLECT_BASE + msg).
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define CN_OLECOMMAND ((UINT)(-2))

struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

// Handler signatures. The dispatcher (src/win/wnd_dispatch.cpp) calls each
// entry through the member-pointer type its signature names.
enum AfxSig {
  AfxSig_end = 0,
  // commands
  AfxSigCmd_v,          // void ()                        ON_COMMAND
  AfxSigCmd_b,          // BOOL ()                        ON_COMMAND_EX? (id)
  AfxSigCmd_RANGE,      // void (UINT id)                 ON_COMMAND_RANGE
  AfxSigCmd_EX,         // BOOL (UINT id)                 ON_COMMAND_EX, ON_COMMAND_EX_RANGE
  AfxSigCmdUI,          // void (CCmdUI*)                 ON_UPDATE_COMMAND_UI
  AfxSigCmdUI_RANGE,    // void (CCmdUI*)  (range)        ON_UPDATE_COMMAND_UI_RANGE
  AfxSigNotify_v,       // void (NMHDR*, LRESULT*)        ON_NOTIFY, ON_NOTIFY_REFLECT
  AfxSigNotify_b,       // BOOL (NMHDR*, LRESULT*)        ON_NOTIFY_REFLECT_EX
  AfxSigNotify_RANGE,   // void (UINT, NMHDR*, LRESULT*)  ON_NOTIFY_RANGE
  AfxSigNotify_EX,      // BOOL (UINT, NMHDR*, LRESULT*)  ON_NOTIFY_EX, ON_NOTIFY_EX_RANGE
  AfxSigCtl_v,          // void ()   control notification (ON_BN_CLICKED, ON_CONTROL ...)
  AfxSigCtl_b,          // BOOL ()   ON_CONTROL_REFLECT_EX
  AfxSigCtl_RANGE,      // void (UINT id)                 ON_CONTROL_RANGE
  // generic window messages
  AfxSig_lwl,           // LRESULT (WPARAM, LPARAM)       ON_MESSAGE, ON_REGISTERED_MESSAGE
  AfxSig_vv,            // void ()
  AfxSig_bv,            // BOOL ()
  AfxSig_vw,            // void (UINT)
  AfxSig_vwww,          // void (UINT, UINT, UINT)       key messages: OnKeyDown(nChar, nRepCnt, nFlags)
  AfxSig_vwii,          // void (UINT, int, int)         OnSize
  AfxSig_vwp,           // void (UINT, CPoint)           mouse messages
  AfxSig_bwsp,          // BOOL (UINT, short, CPoint)    OnMouseWheel
  AfxSig_vWww,          // void (CWnd*, UINT, UINT)      OnActivate (nState, pOther, bMinimized) -> see dispatcher
  AfxSig_vbWW,          // void (BOOL, CWnd*, CWnd*)     OnMDIActivate
  AfxSig_vW,            // void (CWnd*)                  OnSetFocus, OnKillFocus
  AfxSig_iis,           // int (LPCREATESTRUCT)          OnCreate
  AfxSig_vD,            // void (CDC*)                   (unused by WM_PAINT; OnPaint is vv)
  AfxSig_bD,            // BOOL (CDC*)                   OnEraseBkgnd
  AfxSig_hDWw,          // HBRUSH (CDC*, CWnd*, UINT)    OnCtlColor
  AfxSig_bWww,          // BOOL (CWnd*, UINT, UINT)      OnSetCursor
  AfxSig_vwwW,          // void (UINT, UINT, CScrollBar*) OnHScroll/OnVScroll
  AfxSig_vwwx,          // void (UINT, UINT)             OnSysCommand(nID, lParam) ...
  AfxSig_vs,            // void (LPTSTR)                 OnSettingChange style
  AfxSig_vOWNER,        // void (int, LPDRAWITEMSTRUCT)  OnDrawItem
  AfxSig_vMEASURE,      // void (int, LPMEASUREITEMSTRUCT) OnMeasureItem
  AfxSig_iCOMPARE,      // int (int, LPCOMPAREITEMSTRUCT)
  AfxSig_vDELETE,       // void (int, LPDELETEITEMSTRUCT)
  AfxSig_vDRAWREFLECT,  // void (LPDRAWITEMSTRUCT)       ON_WM_DRAWITEM_REFLECT
  AfxSig_vMEASUREREFLECT, // void (LPMEASUREITEMSTRUCT)  ON_WM_MEASUREITEM_REFLECT
  AfxSig_vGETMINMAX,    // void (MINMAXINFO*)            OnGetMinMaxInfo
  AfxSig_vwwh,          // void (UINT, UINT, HMENU)      OnMenuSelect
  AfxSig_vMwb,          // void (CMenu*, UINT, BOOL)     OnInitMenuPopup
  AfxSig_vWp,           // void (CWnd*, CPoint)          OnContextMenu
  AfxSig_vwh,           // void (UINT, HWND?)            reserved
  AfxSig_uu,            // UINT (UINT)                   reserved
  AfxSig_uv,            // UINT ()                       OnGetDlgCode, OnNcHitTest(point) -> see below
  AfxSig_up,            // UINT/LRESULT (CPoint)         OnNcHitTest
  AfxSig_vPOS,          // void (WINDOWPOS*)             OnWindowPosChanged/Changing
  AfxSig_vbh,           // void (BOOL, HTASK/DWORD)      OnActivateApp
  AfxSig_vbw,           // void (BOOL, UINT)             OnShowWindow
  AfxSig_vHELPINFO,     // BOOL (HELPINFO*)              OnHelpInfo
  AfxSig_vh,            // void (HDROP / HANDLE)         OnDropFiles
  AfxSig_vwwu,          // void (UINT, UINT, UINT)       reserved
  AfxSig_vww,           // void (UINT, UINT)             OnTimer-like with two args
  AfxSig_vt,            // void (UINT_PTR)               OnTimer
  AfxSig_vCALC,         // void (BOOL, NCCALCSIZE_PARAMS*) OnNcCalcSize
  AfxSig_vSTYLE,        // void (int, LPSTYLESTRUCT)
  AfxSig_bwl,           // BOOL (WPARAM, LPARAM)         reserved
  AfxSig_ii,            // int (int)                     reserved
  AfxSig_vv_reflect,    // reserved
  AfxSig_vii,           // void (int, int)               OnMove
  AfxSig_vws,           // void (UINT, LPCTSTR)          OnSettingChange
  AfxSig_vwW,           // void (UINT, CWnd*)            OnEnterIdle
  AfxSig_vW2,           // void (CWnd*) from lParam      OnCaptureChanged
  AfxSig_hDu,           // HBRUSH (CDC*, UINT)           ON_WM_CTLCOLOR_REFLECT
  AfxSig_COUNT
};

// Message-map declaration in a class and its definition in a source file.
#define DECLARE_MESSAGE_MAP() \
 protected: \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  virtual const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() { \
    using ThisClass [[maybe_unused]] = theClass; \
    typedef baseClass TheBaseClass; \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP() \
      {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0} }; \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap; \
  }

// Casts of a handler to the map's common member-pointer type.
#define AFX_MSGCAST(sigtype, fn) \
  reinterpret_cast<AFX_PMSG>(static_cast<sigtype>(&ThisClass::fn))

// Command entries.
#define ON_COMMAND(id, fn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSigCmd_v, AFX_MSGCAST(void (CCmdTarget::*)(), fn)},
#define ON_COMMAND_RANGE(id, idLast, fn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(idLast), AfxSigCmd_RANGE, AFX_MSGCAST(void (CCmdTarget::*)(UINT), fn)},
#define ON_COMMAND_EX(id, fn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSigCmd_EX, AFX_MSGCAST(BOOL (CCmdTarget::*)(UINT), fn)},
#define ON_COMMAND_EX_RANGE(id, idLast, fn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(idLast), AfxSigCmd_EX, AFX_MSGCAST(BOOL (CCmdTarget::*)(UINT), fn)},
#define ON_UPDATE_COMMAND_UI(id, fn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)(id), (WORD)(id), AfxSigCmdUI, AFX_MSGCAST(void (CCmdTarget::*)(CCmdUI*), fn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, fn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)(id), (WORD)(idLast), AfxSigCmdUI_RANGE, AFX_MSGCAST(void (CCmdTarget::*)(CCmdUI*), fn)},

// Messages handled by a member with the (WPARAM, LPARAM) signature.
#define ON_MESSAGE(msg, fn) \
  {(UINT)(msg), 0, 0, 0, AfxSig_lwl, AFX_MSGCAST(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), fn)},
// Registered messages: nSig carries the address of the UINT holding the number.
#define ON_REGISTERED_MESSAGE(nMessageVariable, fn) \
  {0xC000, 0, 0, 0, (UINT_PTR)(UINT*)(&nMessageVariable), AFX_MSGCAST(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), fn)},
// Thread messages (CWinThread): (WPARAM, LPARAM) returning void.
#define ON_THREAD_MESSAGE(msg, fn) \
  {(UINT)(msg), 0, 0, 0, AfxSig_vwl_thread, AFX_MSGCAST(void (CCmdTarget::*)(WPARAM, LPARAM), fn)},
#define AfxSig_vwl_thread ((UINT_PTR)AfxSig_COUNT + 1)

// The command-UI object: one menu item, tool-bar button, status pane or dialog
// control being asked whether it is enabled, checked and what it says.
class AFX_API CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;          // menu item or other index
  CMenu* m_pMenu = nullptr;   // the menu being updated, or null
  CMenu* m_pSubMenu = nullptr;
  CWnd* m_pOther = nullptr;   // the control or bar being updated, or null
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  UINT m_nIndexMax = 0;
  CMenu* m_pParentMenu = nullptr;

  CCmdUI() = default;
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);  // 0 unchecked, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCTSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Routes the update through pTarget; disables the item when nobody handles it
  // and bDisableIfNoHndler is set. Returns whether someone handled it.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// The root of everything that receives commands, messages or automation calls.
class AFX_API CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget();
  virtual ~CCmdTarget();

  // Command routing: finds a handler for (nID, nCode) in this object's message
  // map chain and calls it, or (pHandlerInfo non-null) only reports it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // ---- OLE: automation and COM identity (src/win/ole_*.cpp) -------------
  void EnableAutomation();
  void EnableAggregation();
  LPDISPATCH GetIDispatch(BOOL bAddRef);
  static CCmdTarget* PASCAL FromIDispatch(LPDISPATCH lpDispatch);
  BOOL IsResultExpected();
  LPUNKNOWN GetControllingUnknown();
  // Reference counting and QueryInterface of the object's COM identity.
  DWORD InternalQueryInterface(const void* iid, LPVOID* ppvObj);
  DWORD InternalAddRef();
  DWORD InternalRelease();
  DWORD ExternalQueryInterface(const void* iid, LPVOID* ppvObj);
  DWORD ExternalAddRef();
  DWORD ExternalRelease();
  // Called when the last COM reference goes: deletes the object by default.
  virtual void OnFinalRelease();
  virtual LPUNKNOWN GetInterfaceHook(const void* piid);
  // Automation helpers for dispatch maps.
  virtual BOOL GetDispatchIID(IID* pIID);
  virtual UINT GetTypeInfoCount();
  virtual HRESULT GetTypeInfoOfGuid(LCID lcid, const GUID& guid, LPTYPEINFO* ppTypeInfo);
  virtual BOOL OnCreateAggregates();
  // Refusing accessors for dispatch-map properties: read-only properties
  // name SetNotSupported as their setter, write-only ones GetNotSupported.
  void GetNotSupported();
  void SetNotSupported();

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  static const AFX_DISPMAP* GetThisDispatchMap();
  virtual const AFX_DISPMAP* GetDispatchMap() const;
  static const AFX_INTERFACEMAP* GetThisInterfaceMap();
  virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;

  // COM state (public so the nested interface implementations can reach it).
  long m_dwRef = 1;
  LPUNKNOWN m_pOuterUnknown = nullptr;
  DWORD_PTR m_xInnerUnknown = 0;  // the inner IUnknown's vtable pointer when aggregatable
  // The IDispatch the dispatch map serves: a vtable pointer followed by nothing,
  // found from the object by offset (METHOD_PROLOGUE style).
  struct XDispatch { DWORD_PTR m_vtbl; } m_xDispatch;
  BOOL m_bResultExpected = TRUE;

 protected:
  // Looks up a message-map entry; shared with the window dispatcher.
  static const AFX_MSGMAP_ENTRY* PASCAL FindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg,
                                                         UINT nCode, UINT nID);
  friend class CWnd;
  friend class CWinThread;
};

// Calls one command entry (used by OnCmdMsg and the window dispatcher).
AFX_API BOOL AfxDispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra,
                               UINT_PTR nSig, AFX_CMDHANDLERINFO* pHandlerInfo);
