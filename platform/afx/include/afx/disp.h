// Automation: dispatch maps, interface maps and automation errors.
//
// Dispatch maps
//   A class declares DECLARE_DISPATCH_MAP() and defines its entries between
//   BEGIN_DISPATCH_MAP(theClass, baseClass) and END_DISPATCH_MAP(). Each entry
//   macro expands to a small template thunk that knows the member's C++ type,
//   so the call itself is an ordinary typed C++ call (no hand-built stack
//   frames): Invoke decodes each argument into a slot of its declared VTS_
//   type (VariantChangeType), and the thunk converts the slots to the
//   member's parameter types and the member's result to a VARIANT, which
//   Invoke coerces to the declared VT_ type.
//
//   DISPIDs: an entry with an explicit DISPID (the *_ID macros) answers to it
//   (choose explicit DISPIDs outside the positional range, or the explicit
//   entry hides the positional one).
//   Every other entry is numbered by position, from 1, counting the base
//   maps' entries first: a class derived from CCmdTarget numbers its entries
//   1..n, and a class deriving from it continues at n+1. Every entry takes a
//   position, also those with an explicit DISPID. Names are matched without
//   regard to case; the most derived map is searched first.
//
//   Handler types by VTS_ code: I2 short, I4 long, R4 float, R8 double,
//   DATE DATE, CY CY, BSTR LPCTSTR (ANSI, CP_ACP; valid during the call),
//   DISPATCH LPDISPATCH, UNKNOWN LPUNKNOWN (no reference given: AddRef to
//   keep), BOOL BOOL (TRUE/FALSE), SCODE SCODE, VARIANT const VARIANT*
//   (by-reference VARIANTs are followed; a missing optional argument is
//   VT_ERROR with DISP_E_PARAMNOTFOUND), PVARIANT VARIANT* (the caller's own
//   variable where it passed one by reference, so the handler may change it).
//   Results: BSTR and LPDISPATCH returned by a handler are handed to the
//   caller (the handler gives up its reference); CString and LPCTSTR are
//   converted; BOOL is VARIANT_BOOL for VT_BOOL.
//
// Automation errors
//   A handler raises an error with AfxThrowOleDispatchException(wCode, text)
//   or AfxThrowOleException(scode). Invoke catches every exception in its own
//   frame and answers DISP_E_EXCEPTION with EXCEPINFO filled:
//     wCode w   -> EXCEPINFO.scode = MAKE_HRESULT(1, FACILITY_CONTROL, w),
//                  wCode 0, so VBScript's Err.Number is w itself (Wine's
//                  VBScript ignores EXCEPINFO.wCode: Err.Number would be 0);
//     scode s   -> EXCEPINFO.scode = s (Err.Number is s, or its low word for
//                  FACILITY_CONTROL codes);
//   bstrSource is the program's name, bstrDescription the text.
//   Refused accessors: a read-only property (SetNotSupported) raises 383
//   "Property is read-only", a write-only one (GetNotSupported) 394
//   "Property is write-only".
#pragma once

#include "afx/afxdefs.h"
#include "afx/cmdtarget.h"
#include "afx/except.h"
#include "afx/string.h"
#include <oleauto.h>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// ---- VTS_ parameter strings: one byte per parameter, its VARTYPE ----------
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_CY "\x06"
#define VTS_DATE "\x07"
#define VTS_BSTR "\x08"
#define VTS_WBSTR VTS_BSTR
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"
#define VTS_PVARIANT "\x4C"  // VT_VARIANT with the by-reference marker 0x40
#define AFX_VTS_BYREF 0x40

// ---- Automation exceptions -------------------------------------------------
class AFX_API COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(SCODE sc = E_FAIL) : m_sc(sc) {}
  SCODE m_sc;
  // The SCODE that stands for any exception (E_OUTOFMEMORY for a memory
  // exception, E_UNEXPECTED for an unknown one).
  static SCODE PASCAL Process(const CException* pAnyException);
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class AFX_API COleDispatchException : public CException {
  DECLARE_DYNAMIC(COleDispatchException)
 public:
  COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode);
  WORD m_wCode;           // the error number scripts see (0: m_scError holds it)
  SCODE m_scError;        // an SCODE instead of a number
  DWORD m_dwHelpContext;  // 0 for none
  CString m_strHelpFile;
  CString m_strDescription;
  CString m_strSource;    // empty: the program's name
  // Fills EXCEPINFO for any exception (see the mapping above).
  static void PASCAL Process(EXCEPINFO* pInfo, const CException* pAnyException);
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

[[noreturn]] AFX_API void AFXAPI AfxThrowOleException(SCODE sc);
[[noreturn]] AFX_API void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription,
                                                               UINT nHelpID = 0);

// Error numbers of the refused accessors.
#define AFX_DISP_E_SETNOTSUPPORTED 383
#define AFX_DISP_E_GETNOTSUPPORTED 394

// ---- Dispatch map structures ----------------------------------------------
// One decoded argument, in the form its declared VTS_ type gives the handler.
struct AFX_DISPARG {
  VARTYPE vt;  // the declared type (VT_VARIANT | AFX_VTS_BYREF for VTS_PVARIANT)
  union {
    short i2;
    long i4;
    BOOL b;
    float r4;
    double r8;  // also DATE
    CY cy;
    SCODE sc;
    BYTE ui1;
    LPCSTR psz;
    LPDISPATCH pdisp;
    LPUNKNOWN punk;
    const VARIANT* pvar;
    VARIANT* ppvar;
  };
};

// Calls one member with decoded arguments and stores its result (VT_EMPTY
// for none). May throw; Invoke catches.
typedef void (*AFX_DISPTHUNK)(CCmdTarget* pTarget, const AFX_DISPARG* pArgs, VARIANT* pResult);

enum AfxDispKind : UINT {
  afxDispEnd = 0,
  afxDispMethod,        // pfnGet is the method
  afxDispProperty,      // pfnGet/pfnSet: no parameters (set: the value)
  afxDispParamProperty, // pfnGet(params...), pfnSet(params..., value)
  afxDispDefValue,      // DISPID_VALUE stands for the entry named lpszName (or lDispID)
};

struct AFX_DISPMAP_ENTRY {
  LPCTSTR lpszName;
  DISPID lDispID;         // DISPID_UNKNOWN: numbered by position
  LPCSTR lpszParams;      // VTS_ string of the parameters (not the put value)
  VARTYPE vt;             // method result or property type
  AFX_DISPTHUNK pfnGet;   // method, or property get; null: reading is refused
  AFX_DISPTHUNK pfnSet;   // property put; null: writing is refused
  UINT nKind;             // AfxDispKind
};

struct AFX_DISPMAP {
  const AFX_DISPMAP* (*pfnGetBaseMap)();
  const AFX_DISPMAP_ENTRY* lpEntries;
};

// ---- Thunks ------------------------------------------------------------------
namespace afxdisp {

template <class T> struct always_false : std::false_type {};

template <class F> struct Pmf;
template <class C, class R, class... A> struct Pmf<R (C::*)(A...)> {
  typedef R Result;
  typedef std::tuple<A...> Args;
  static constexpr size_t arity = sizeof...(A);
};
template <class C, class R, class... A> struct Pmf<R (C::*)(A...) const> : Pmf<R (C::*)(A...)> {};
template <class C, class R, class... A> struct Pmf<R (C::*)(A...) noexcept> : Pmf<R (C::*)(A...)> {};

// Result helpers (ole_dispatch.cpp). Owned: the VARIANT takes the reference.
AFX_API void SetBstr(VARIANT* pv, LPCSTR psz);
AFX_API void SetBstrOwned(VARIANT* pv, BSTR bstr);
AFX_API void SetDispatch(VARIANT* pv, LPDISPATCH p, bool bOwned);
AFX_API void SetUnknown(VARIANT* pv, LPUNKNOWN p, bool bOwned);
AFX_API void SetVariant(VARIANT* pv, const VARIANT& v, bool bOwned);

// The handler's parameter from a decoded slot.
template <class T> std::decay_t<T> ArgAs(const AFX_DISPARG& a) {
  typedef std::remove_cv_t<std::remove_reference_t<T>> U;
  if constexpr (std::is_arithmetic_v<U>) {
    switch (a.vt) {
      case VT_I2: return static_cast<U>(a.i2);
      case VT_I4: return static_cast<U>(a.i4);
      case VT_BOOL: return static_cast<U>(a.b);
      case VT_R4: return static_cast<U>(a.r4);
      case VT_R8:
      case VT_DATE: return static_cast<U>(a.r8);
      case VT_ERROR: return static_cast<U>(a.sc);
      case VT_UI1: return static_cast<U>(a.ui1);
      default: return U();
    }
  } else if constexpr (std::is_same_v<U, CY>) {
    return a.cy;
  } else if constexpr (std::is_same_v<U, LPDISPATCH>) {
    return a.vt == VT_DISPATCH ? a.pdisp : nullptr;
  } else if constexpr (std::is_same_v<U, LPUNKNOWN>) {
    return a.vt == VT_DISPATCH ? static_cast<LPUNKNOWN>(a.pdisp) : (a.vt == VT_UNKNOWN ? a.punk : nullptr);
  } else if constexpr (std::is_same_v<U, const VARIANT*>) {
    return a.pvar;
  } else if constexpr (std::is_same_v<U, VARIANT*>) {
    return a.ppvar;
  } else if constexpr (std::is_same_v<U, VARIANT>) {
    return *a.pvar;  // shallow: the handler borrows it
  } else if constexpr (std::is_constructible_v<U, LPCSTR>) {
    return U(a.vt == VT_BSTR ? a.psz : "");
  } else {
    static_assert(always_false<U>::value, "unsupported dispatch parameter type");
  }
}

// Stores a handler's result (bOwned: a BSTR or interface pointer is handed over).
template <class R> void SetResult(VARIANT* pv, const R& r, bool bOwned) {
  typedef std::remove_cv_t<R> U;
  if constexpr (std::is_same_v<U, bool>) {
    pv->vt = VT_BOOL; pv->boolVal = r ? VARIANT_TRUE : VARIANT_FALSE;
  } else if constexpr (std::is_same_v<U, short>) {
    pv->vt = VT_I2; pv->iVal = r;
  } else if constexpr (std::is_same_v<U, BYTE>) {
    pv->vt = VT_UI1; pv->bVal = r;
  } else if constexpr (std::is_integral_v<U>) {
    pv->vt = VT_I4; pv->lVal = static_cast<LONG>(r);
  } else if constexpr (std::is_same_v<U, float>) {
    pv->vt = VT_R4; pv->fltVal = r;
  } else if constexpr (std::is_floating_point_v<U>) {
    pv->vt = VT_R8; pv->dblVal = static_cast<double>(r);
  } else if constexpr (std::is_same_v<U, CY>) {
    pv->vt = VT_CY; pv->cyVal = r;
  } else if constexpr (std::is_same_v<U, BSTR>) {
    if (bOwned) SetBstrOwned(pv, r); else SetBstrOwned(pv, r ? SysAllocStringLen(r, SysStringLen(r)) : nullptr);
  } else if constexpr (std::is_same_v<U, LPDISPATCH>) {
    SetDispatch(pv, r, bOwned);
  } else if constexpr (std::is_same_v<U, LPUNKNOWN>) {
    SetUnknown(pv, r, bOwned);
  } else if constexpr (std::is_same_v<U, VARIANT>) {
    SetVariant(pv, r, bOwned);
  } else if constexpr (std::is_convertible_v<const U&, LPCSTR>) {
    SetBstr(pv, static_cast<LPCSTR>(r));
  } else {
    static_assert(always_false<U>::value, "unsupported dispatch result type");
  }
}

template <class C, auto PMF, size_t... I>
void CallWith(C* p, const AFX_DISPARG* a, VARIANT* r, std::index_sequence<I...>) {
  typedef Pmf<decltype(PMF)> T;
  (void)a;
  if constexpr (std::is_void_v<typename T::Result>) {
    (p->*PMF)(ArgAs<std::tuple_element_t<I, typename T::Args>>(a[I])...);
  } else {
    SetResult(r, (p->*PMF)(ArgAs<std::tuple_element_t<I, typename T::Args>>(a[I])...), true);
  }
}

// A method called with its N decoded arguments (N: the VTS_ string's count).
template <class C, auto PMF, size_t N>
void Call(CCmdTarget* pTarget, const AFX_DISPARG* a, VARIANT* r) {
  typedef Pmf<decltype(PMF)> T;
  static_assert(T::arity == N, "the handler's parameters do not match its VTS_ string");
  CallWith<C, PMF>(static_cast<C*>(pTarget), a, r, std::make_index_sequence<T::arity>());
}

// A property accessor: the getter takes the N parameters, the setter those
// and the value; a refusing accessor (GetNotSupported, SetNotSupported) takes none.
template <class C, auto PMF, size_t N, bool bSetter = false>
void Access(CCmdTarget* pTarget, const AFX_DISPARG* a, VARIANT* r) {
  typedef Pmf<decltype(PMF)> T;
  static_assert(T::arity == N + (bSetter ? 1 : 0) || T::arity == 0,
                "the accessor's parameters do not match its VTS_ string");
  CallWith<C, PMF>(static_cast<C*>(pTarget), a, r, std::make_index_sequence<T::arity>());
}

template <class C, auto PM> void GetMember(CCmdTarget* pTarget, const AFX_DISPARG*, VARIANT* r) {
  SetResult(r, static_cast<C*>(pTarget)->*PM, false);
}
template <class C, auto PM> void SetMember(CCmdTarget* pTarget, const AFX_DISPARG* a, VARIANT*) {
  auto& m = static_cast<C*>(pTarget)->*PM;
  m = ArgAs<std::remove_reference_t<decltype(m)>>(a[0]);
}
template <class C, auto PM, auto PNOTIFY> void SetMemberNotify(CCmdTarget* pTarget, const AFX_DISPARG* a, VARIANT* r) {
  SetMember<C, PM>(pTarget, a, r);
  (static_cast<C*>(pTarget)->*PNOTIFY)();
}

}  // namespace afxdisp

// Parameter count of a VTS_ string literal.
#define AFX_VTS_COUNT(vts) (sizeof(vts) - 1)

// ---- Dispatch map macros -------------------------------------------------------
#define DECLARE_DISPATCH_MAP() \
 public: \
  static const AFX_DISPMAP* GetThisDispatchMap(); \
  const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass) \
  const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); } \
  const AFX_DISPMAP* theClass::GetThisDispatchMap() { \
    typedef baseClass TheBaseClass; \
    static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {

#define END_DISPATCH_MAP() \
      {nullptr, DISPID_UNKNOWN, nullptr, VT_EMPTY, nullptr, nullptr, afxDispEnd}}; \
    static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0]}; \
    return &dispatchMap; \
  }

#define DISP_FUNCTION_ID(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams) \
  {_T(szExternalName), (DISPID)(dispid), vtsParams, (VARTYPE)(vtRetVal), \
   &afxdisp::Call<theClass, &theClass::pfnMember, AFX_VTS_COUNT(vtsParams)>, nullptr, afxDispMethod},
#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams) \
  DISP_FUNCTION_ID(theClass, szExternalName, DISPID_UNKNOWN, pfnMember, vtRetVal, vtsParams)

#define DISP_PROPERTY_EX_ID(theClass, szExternalName, dispid, pfnGet, pfnSet, vtPropType) \
  {_T(szExternalName), (DISPID)(dispid), VTS_NONE, (VARTYPE)(vtPropType), \
   &afxdisp::Access<theClass, &theClass::pfnGet, 0>, &afxdisp::Access<theClass, &theClass::pfnSet, 0, true>, \
   afxDispProperty},
#define DISP_PROPERTY_EX(theClass, szExternalName, pfnGet, pfnSet, vtPropType) \
  DISP_PROPERTY_EX_ID(theClass, szExternalName, DISPID_UNKNOWN, pfnGet, pfnSet, vtPropType)

#define DISP_PROPERTY_ID(theClass, szExternalName, dispid, memberName, vtPropType) \
  {_T(szExternalName), (DISPID)(dispid), VTS_NONE, (VARTYPE)(vtPropType), \
   &afxdisp::GetMember<theClass, &theClass::memberName>, &afxdisp::SetMember<theClass, &theClass::memberName>, \
   afxDispProperty},
#define DISP_PROPERTY(theClass, szExternalName, memberName, vtPropType) \
  DISP_PROPERTY_ID(theClass, szExternalName, DISPID_UNKNOWN, memberName, vtPropType)

#define DISP_PROPERTY_NOTIFY_ID(theClass, szExternalName, dispid, memberName, pfnAfterSet, vtPropType) \
  {_T(szExternalName), (DISPID)(dispid), VTS_NONE, (VARTYPE)(vtPropType), \
   &afxdisp::GetMember<theClass, &theClass::memberName>, \
   &afxdisp::SetMemberNotify<theClass, &theClass::memberName, &theClass::pfnAfterSet>, afxDispProperty},
#define DISP_PROPERTY_NOTIFY(theClass, szExternalName, memberName, pfnAfterSet, vtPropType) \
  DISP_PROPERTY_NOTIFY_ID(theClass, szExternalName, DISPID_UNKNOWN, memberName, pfnAfterSet, vtPropType)

#define DISP_PROPERTY_PARAM_ID(theClass, szExternalName, dispid, pfnGet, pfnSet, vtPropType, vtsParams) \
  {_T(szExternalName), (DISPID)(dispid), vtsParams, (VARTYPE)(vtPropType), \
   &afxdisp::Access<theClass, &theClass::pfnGet, AFX_VTS_COUNT(vtsParams)>, \
   &afxdisp::Access<theClass, &theClass::pfnSet, AFX_VTS_COUNT(vtsParams), true>, afxDispParamProperty},
#define DISP_PROPERTY_PARAM(theClass, szExternalName, pfnGet, pfnSet, vtPropType, vtsParams) \
  DISP_PROPERTY_PARAM_ID(theClass, szExternalName, DISPID_UNKNOWN, pfnGet, pfnSet, vtPropType, vtsParams)

// DISPID_VALUE (the object's default member) stands for another entry.
#define DISP_DEFVALUE(theClass, szExternalName) \
  {_T(szExternalName), DISPID_UNKNOWN, VTS_NONE, VT_EMPTY, nullptr, nullptr, afxDispDefValue},
#define DISP_DEFVALUE_ID(theClass, dispid) \
  {nullptr, (DISPID)(dispid), VTS_NONE, VT_EMPTY, nullptr, nullptr, afxDispDefValue},

// ---- Interface maps -----------------------------------------------------------
// Each part is a nested class deriving from its interface; the map records
// the part's offset in the object, so METHOD_PROLOGUE finds pThis from it.
struct AFX_INTERFACEMAP_ENTRY {
  const void* piid;  // null: an aggregate (the member at nOffset is its LPUNKNOWN)
  size_t nOffset;    // (size_t)-1 ends the map
};

struct AFX_INTERFACEMAP {
  const AFX_INTERFACEMAP* (*pfnGetBaseMap)();
  const AFX_INTERFACEMAP_ENTRY* pEntry;
};

#define DECLARE_INTERFACE_MAP() \
 public: \
  static const AFX_INTERFACEMAP* GetThisInterfaceMap(); \
  const AFX_INTERFACEMAP* GetInterfaceMap() const override;

#define BEGIN_INTERFACE_MAP(theClass, theBase) \
  const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); } \
  const AFX_INTERFACEMAP* theClass::GetThisInterfaceMap() { \
    typedef theBase TheBaseClass; \
    static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {

#define INTERFACE_PART(theClass, iid, localClass) {&(iid), offsetof(theClass, m_x##localClass)},
#define INTERFACE_AGGREGATE(theClass, theAggr) {nullptr, offsetof(theClass, theAggr)},

#define END_INTERFACE_MAP() \
      {nullptr, (size_t)-1}}; \
    static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap, &_interfaceEntries[0]}; \
    return &interfaceMap; \
  }

#define BEGIN_INTERFACE_PART(localClass, baseInterface) \
  class X##localClass : public baseInterface { \
   public: \
    STDMETHOD_(ULONG, AddRef)(); \
    STDMETHOD_(ULONG, Release)(); \
    STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj);

#define BEGIN_INTERFACE_PART_DERIVE(localClass, baseClass) \
  class X##localClass : public baseClass { \
   public:

// Nothing to do at run time: the part's offset is known when compiling.
#define INIT_INTERFACE_PART(theClass, localClass)
#define INIT_INTERFACE_PART_DERIVE(theClass, localClass)

#define END_INTERFACE_PART(localClass) \
  } m_x##localClass; \
  friend class X##localClass;
#define END_INTERFACE_PART_STATIC END_INTERFACE_PART

// In a part's method: pThis is the object holding the part.
#define METHOD_PROLOGUE(theClass, localClass) \
  theClass* pThis = reinterpret_cast<theClass*>(reinterpret_cast<BYTE*>(this) - offsetof(theClass, m_x##localClass)); \
  (void)pThis;
#define METHOD_PROLOGUE_EX(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)
#define METHOD_PROLOGUE_EX_(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)

// The three IUnknown methods of a part, forwarded to the object's external forms.
#define IMPLEMENT_PART_IUNKNOWN(theClass, localClass) \
  STDMETHODIMP_(ULONG) theClass::X##localClass::AddRef() { \
    METHOD_PROLOGUE(theClass, localClass) return pThis->ExternalAddRef(); } \
  STDMETHODIMP_(ULONG) theClass::X##localClass::Release() { \
    METHOD_PROLOGUE(theClass, localClass) return pThis->ExternalRelease(); } \
  STDMETHODIMP theClass::X##localClass::QueryInterface(REFIID iid, LPVOID* ppvObj) { \
    METHOD_PROLOGUE(theClass, localClass) return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj); }

// ---- BSTR and ANSI text -------------------------------------------------------
AFX_API BSTR AFXAPI AfxAllocBstrFromAnsi(LPCSTR psz, int nLength = -1);
AFX_API CString AFXAPI AfxAnsiFromBstr(BSTR bstr);
