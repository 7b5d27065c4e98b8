// Dispatch maps driven by Wine's VBScript engine and by direct IDispatch calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "afx/ole.h"
#include "script_host.h"

namespace {

// The base automation object: every kind of dispatch-map entry.
class CAutoBase : public CCmdTarget {
 public:
  // Without this call GetIDispatch returns null, as the plain CCmdTarget in the identity test
  // shows.
  CAutoBase() { EnableAutomation(); }

  // The starting values feed the expected results: 5 becomes 6 after the script's increment, and
  // Twice(5) plus Extra's 1 gives 11 in the derived class.
  long m_count = 5;
  CString m_name = "base";
  BOOL m_flag = FALSE;
  // Changed only by OnNameChanged, so it shows that one script assignment to Name notifies once
  // and that reading Name does not.
  int m_nameChanges = 0;
  CString m_title = "untitled";
  long m_secret = 0;
  long m_lastError = 0;
  CString m_lastText;
  short m_items[4] = {10, 11, 12, 13};
  bool m_released = false;

  void OnNameChanged() { ++m_nameChanges; }
  // Allocates a new BSTR on each call and passes its ownership to the caller.
  BSTR GetTitle() { return m_title.AllocSysString(); }
  void SetTitle(LPCTSTR text) { m_title = text; }
  long GetVersion() { return 7; }
  void SetSecret(long v) { m_secret = v; }
  // The index is checked before the array is touched. A script reading Item(9) gets a raised error
  // with number 9 instead of a value.
  short GetItem(short i) {
    if (i < 0 || i > 3) AfxThrowOleDispatchException(9, "Subscript out of range");
    return m_items[i];
  }
  void SetItem(short i, short v) {
    if (i < 0 || i > 3) AfxThrowOleDispatchException(9, "Subscript out of range");
    m_items[i] = v;
  }
  // Text, number, flag and an optional value, joined.
  CString Join(LPCTSTR text, long n, BOOL flag, const VARIANT* opt) {
    CString s;
    // The flag is compared with the exact values 1 and 0, so a raw VARIANT_TRUE of -1 would print
    // "?" and expose a missing conversion to BOOL.
    s.Format("%s|%ld|%s|", text, n, flag == TRUE ? "T" : (flag == FALSE ? "F" : "?"));
    // An omitted optional VARIANT still arrives as a pointer to a real VARIANT. Only this pairing
    // of type and scode tells it apart from a supplied value.
    if (opt->vt == VT_ERROR && opt->scode == DISP_E_PARAMNOTFOUND) {
      s += "missing";
    } else {
      VARIANT v;
      VariantInit(&v);
      // Converts into a local VARIANT so the caller's argument keeps its type; 2.5 is appended as
      // "2.5". If the conversion fails, nothing is appended.
      if (SUCCEEDED(VariantChangeType(&v, const_cast<VARIANT*>(opt), 0, VT_BSTR))) s += AfxAnsiFromBstr(v.bstrVal);
      VariantClear(&v);
    }
    return s;
  }
  // The cast keeps the low 16 bits, so a number must fit in a WORD to come back unchanged in the
  // error code.
  void Fail(long number) { AfxThrowOleDispatchException((WORD)number, "failed on purpose"); }
  // Raises a full SCODE rather than a small error number, so it reaches EXCEPINFO as it is and is
  // not packed into a control-facility code.
  void FailScode() { AfxThrowOleException(E_ACCESSDENIED); }
  void FailStd() { throw std::runtime_error("not an automation error"); }
  // Adds one to the caller's VARIANT in place. The sum is built separately, so a failed VarAdd
  // leaves the argument untouched. On success the old value is cleared first, then the plain
  // struct copy hands over whatever the sum owns, which is why the sum itself is not cleared.
  void Bump(VARIANT* v) {
    VARIANT one;
    VariantInit(&one);
    one.vt = VT_I4;
    one.lVal = 1;
    VARIANT sum;
    VariantInit(&sum);
    if (SUCCEEDED(VarAdd(v, &one, &sum))) {
      VariantClear(v);
      *v = sum;
    }
  }
  // TRUE adds a reference for the returned pointer, because whoever receives a dispatch result
  // releases it.
  LPDISPATCH GetSelf() { return GetIDispatch(TRUE); }
  BOOL IsSame(LPDISPATCH p) { return CCmdTarget::FromIDispatch(p) == this; }
  double Half(double d) { return d / 2; }
  // A DATE counts days as a double, so adding 1 moves exactly one day and keeps the time of day.
  DATE NextDay(DATE d) { return d + 1; }
  // A CY is a 64-bit integer in units of 1/10000, so one cent is 100 units.
  CY AddCents(CY c, short cents) {
    c.int64 += cents * 100;
    return c;
  }
  long Ping() { return 100; }
  // The answer concerns the Invoke call in progress, so it has meaning only while the method is
  // being called through the dispatch map.
  BOOL Expected() { return IsResultExpected(); }

  DECLARE_DISPATCH_MAP()
};

// Entry order is part of the contract: an entry's DISPID is its position, counted from 1, unless
// it names its own. Ping answers to 100 yet still occupies position 20, and the default-value
// entry occupies 22. Inserting an entry in the middle shifts the IDs after it and breaks the ID
// checks below.
BEGIN_DISPATCH_MAP(CAutoBase, CCmdTarget)
  DISP_PROPERTY(CAutoBase, "Count", m_count, VT_I4)                                    // 1
  DISP_PROPERTY_NOTIFY(CAutoBase, "Name", m_name, OnNameChanged, VT_BSTR)              // 2
  DISP_PROPERTY(CAutoBase, "Flag", m_flag, VT_BOOL)                                     // 3
  DISP_PROPERTY_EX(CAutoBase, "Title", GetTitle, SetTitle, VT_BSTR)                     // 4
  DISP_PROPERTY_EX(CAutoBase, "Version", GetVersion, SetNotSupported, VT_I4)            // 5
  DISP_PROPERTY_EX(CAutoBase, "Secret", GetNotSupported, SetSecret, VT_I4)              // 6
  DISP_PROPERTY(CAutoBase, "LastError", m_lastError, VT_I4)                             // 7
  DISP_PROPERTY(CAutoBase, "LastText", m_lastText, VT_BSTR)                             // 8
  DISP_PROPERTY_PARAM(CAutoBase, "Item", GetItem, SetItem, VT_I2, VTS_I2)               // 9
  DISP_FUNCTION(CAutoBase, "Join", Join, VT_BSTR, VTS_BSTR VTS_I4 VTS_BOOL VTS_VARIANT) // 10
  DISP_FUNCTION(CAutoBase, "Fail", Fail, VT_EMPTY, VTS_I4)                              // 11
  DISP_FUNCTION(CAutoBase, "FailScode", FailScode, VT_EMPTY, VTS_NONE)                  // 12
  DISP_FUNCTION(CAutoBase, "FailStd", FailStd, VT_EMPTY, VTS_NONE)                      // 13
  DISP_FUNCTION(CAutoBase, "Bump", Bump, VT_EMPTY, VTS_PVARIANT)                        // 14
  DISP_PROPERTY_EX(CAutoBase, "Self", GetSelf, SetNotSupported, VT_DISPATCH)            // 15
  DISP_FUNCTION(CAutoBase, "IsSame", IsSame, VT_BOOL, VTS_DISPATCH)                     // 16
  DISP_FUNCTION(CAutoBase, "Half", Half, VT_R8, VTS_R8)                                 // 17
  DISP_FUNCTION(CAutoBase, "NextDay", NextDay, VT_DATE, VTS_DATE)                       // 18
  DISP_FUNCTION(CAutoBase, "AddCents", AddCents, VT_CY, VTS_CY VTS_I2)                  // 19
  DISP_FUNCTION_ID(CAutoBase, "Ping", 100, Ping, VT_I4, VTS_NONE)                       // 20, DISPID 100
  DISP_FUNCTION(CAutoBase, "Expected", Expected, VT_BOOL, VTS_NONE)                     // 21
  DISP_DEFVALUE(CAutoBase, "Title")                                                     // 22
END_DISPATCH_MAP()
const DISPID kBaseEntries = 22;

// A derived class adds entries after the base's.
class CAutoDerived : public CAutoBase {
 public:
  long m_extra = 1;
  long Twice(long n) { return 2 * n; }
  DECLARE_DISPATCH_MAP()
};

// Numbering carries on from the base map, so Extra is 22 + 1 = 23 and Twice is 24. Adding a base
// entry moves both, and kBaseEntries must change with it.
BEGIN_DISPATCH_MAP(CAutoDerived, CAutoBase)
  DISP_PROPERTY(CAutoDerived, "Extra", m_extra, VT_I4)
  DISP_FUNCTION(CAutoDerived, "Twice", Twice, VT_I4, VTS_I4)
END_DISPATCH_MAP()

DISPID IdOf(IDispatch* d, const wchar_t* name) {
  LPOLESTR n = const_cast<LPOLESTR>(name);
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
  // A failed lookup is folded into DISPID_UNKNOWN, so tests can compare one value instead of
  // checking an HRESULT as well.
  return SUCCEEDED(hr) ? id : DISPID_UNKNOWN;
}

// Objects are made on the heap and kept alive by their construction reference.
template <class T> struct Scripted {
  T* obj = new T;
  ScriptHost host;
  // FALSE returns the pointer without adding a reference, so the fixture itself owns nothing
  // beyond the construction reference.
  Scripted() { host.AddItem(L"obj", obj->GetIDispatch(FALSE)); }
  // Gives up the construction reference. This body runs before the host member is destroyed, so
  // the script host is torn down after this release.
  ~Scripted() { obj->InternalRelease(); }
};

TEST(DispatchScript, ReadsAndWritesMemberAndAccessorProperties) {
  Scripted<CAutoBase> s;
  // Name is read once and written once on its line, so exactly one notification is expected. The
  // LastText line joins Version 7 and the third item, 12, into "7/12".
  ASSERT_TRUE(s.host.Run(L"obj.Count = obj.Count + 1\n"
                         L"obj.Name = obj.Name & \"!\"\n"
                         L"obj.Flag = True\n"
                         L"obj.Title = \"T-\" & obj.Title\n"
                         L"obj.Secret = 99\n"
                         L"obj.LastText = obj.Version & \"/\" & obj.Item(2)\n"
                         L"obj.Item(1) = 77\n"));
  EXPECT_EQ(s.obj->m_count, 6);
  EXPECT_STREQ(s.obj->m_name, "base!");
  EXPECT_EQ(s.obj->m_nameChanges, 1);
  EXPECT_EQ(s.obj->m_flag, TRUE);  // VARIANT_TRUE arrives as TRUE
  EXPECT_STREQ(s.obj->m_title, "T-untitled");
  EXPECT_EQ(s.obj->m_secret, 99);
  EXPECT_STREQ(s.obj->m_lastText, "7/12");
  EXPECT_EQ(s.obj->m_items[1], 77);
}

TEST(DispatchScript, CallsMethodsWithCoercedAndOptionalArguments) {
  Scripted<CAutoBase> s;
  // The second call also passes a number where text is wanted and 0 for the flag, which arrive as
  // "12" and FALSE.
  ASSERT_TRUE(s.host.Run(L"obj.LastText = obj.Join(\"abc\", \"42\", True) & \";\" & obj.Join(12, 3.6, 0, 2.5)\n"));
  // "42" becomes a long, 3.6 rounds to 4, the omitted VARIANT arrives as missing.
  EXPECT_STREQ(s.obj->m_lastText, "abc|42|T|missing;12|4|F|2.5");

  // Bump is called without parentheses on purpose: in VBScript, "obj.Bump (x)" would pass a
  // temporary copy and x would stay 41.
  ASSERT_TRUE(s.host.Run(L"x = 41\nobj.Bump x\nobj.LastError = x\n"
                         L"obj.LastText = obj.Half(5) & \" \" & obj.IsSame(obj.Self) & \" \" & obj.Ping\n"));
  EXPECT_EQ(s.obj->m_lastError, 42);  // the by-reference VARIANT was the script's variable
  EXPECT_STREQ(s.obj->m_lastText, "2.5 True 100");

  // The default value is the "Title" property.
  s.obj->m_title = "default";
  // Assigning without Set makes the engine ask the object for its default value; with Set, t would
  // hold the object itself.
  ASSERT_TRUE(s.host.Run(L"Dim t\nt = obj\nobj.LastText = t\n"));
  EXPECT_STREQ(s.obj->m_lastText, "default");
}

TEST(DispatchScript, RefusedAccessorsAndRaisedErrorsReachTheScript) {
  Scripted<CAutoBase> s;
  struct Case {
    const wchar_t* statement;
    // Compared both with the low word of the reported SCODE and with Err.Number in the script.
    long number;
  } cases[] = {
      {L"obj.Version = 3", AFX_DISP_E_SETNOTSUPPORTED},
      {L"x = obj.Secret", AFX_DISP_E_GETNOTSUPPORTED},
      {L"obj.Fail 1234", 1234},
      {L"obj.Fail 423", 423},
      {L"x = obj.Item(9)", 9},
  };
  for (const Case& c : cases) {
    // Narrows the statement character by character for the trace label, which works because the
    // statements are plain ASCII.
    SCOPED_TRACE(testing::Message() << "statement " << std::string(c.statement, c.statement + wcslen(c.statement)));
    // Unhandled: the site is told, with the number in the SCODE's low word.
    EXPECT_FALSE(s.host.Run(c.statement));
    EXPECT_TRUE(s.host.LastError().raised);
    EXPECT_EQ(HRESULT_CODE(s.host.LastError().scode), c.number);
    // Handled: Err.Number is the object's number.
    s.obj->m_lastError = 0;
    // Resume Next has to come before the failing statement, so that the following lines still run
    // and can copy Err into the object. LastError was zeroed just above, so a number left from the
    // previous case cannot satisfy the check.
    std::wstring handled = std::wstring(L"On Error Resume Next\n") + c.statement +
                           L"\nobj.LastError = Err.Number\nobj.LastText = Err.Description\n";
    ASSERT_TRUE(s.host.Run(handled.c_str()));
    EXPECT_EQ(s.obj->m_lastError, c.number);
  }
  // Holds the description from the last case, Item(9), so this check depends on the order of the
  // table.
  EXPECT_STREQ(s.obj->m_lastText, "Subscript out of range");
  EXPECT_EQ(s.obj->m_items[0], 10);  // nothing was written by the refused calls
}

TEST(DispatchScript, DerivedMapContinuesAfterTheBase) {
  Scripted<CAutoDerived> s;
  // Reaches base and derived entries through one object: Twice(5) is 10, plus Extra's 1 is 11.
  ASSERT_TRUE(s.host.Run(L"obj.Extra = obj.Twice(obj.Count) + obj.Extra\nobj.Title = \"d\"\n"));
  EXPECT_EQ(s.obj->m_extra, 11);
  EXPECT_STREQ(s.obj->m_title, "d");

  IDispatch* d = s.obj->GetIDispatch(FALSE);
  EXPECT_EQ(IdOf(d, L"count"), 1);  // names match without regard to case
  EXPECT_EQ(IdOf(d, L"Title"), 4);
  EXPECT_EQ(IdOf(d, L"Ping"), 100);
  EXPECT_EQ(IdOf(d, L"EXTRA"), kBaseEntries + 1);
  EXPECT_EQ(IdOf(d, L"Twice"), kBaseEntries + 2);
  EXPECT_EQ(IdOf(d, L"NoSuchMember"), DISPID_UNKNOWN);
  // A separate base object shows that the derived entries are not visible through the base class's
  // own map.
  CAutoBase base;
  EXPECT_EQ(IdOf(base.GetIDispatch(FALSE), L"Twice"), DISPID_UNKNOWN);
}

// ---- Direct IDispatch::Invoke ------------------------------------------------------
struct Invoker {
  CAutoBase obj;
  // Initialized from obj, so it must stay declared after it.
  IDispatch* d = obj.GetIDispatch(FALSE);
  EXCEPINFO ei = {};
  // A marker that is no plausible argument index, so a test can tell that Invoke wrote the real
  // one.
  UINT argErr = 12345;
  VARIANT result;

  // VariantClear in Reset needs a valid type field, so the result must be initialized before the
  // first Call.
  Invoker() { VariantInit(&result); }
  ~Invoker() { Reset(); }
  // Frees what the previous call returned. Clearing the structure afterwards drops the freed
  // pointers, so running Reset again, as the destructor does, cannot free them twice.
  void Reset() {
    VariantClear(&result);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    ei = EXCEPINFO();
    argErr = 12345;
  }
  // args in call order (reversed into rgvarg here).
  HRESULT Call(const wchar_t* name, WORD flags, std::initializer_list<VARIANT> args, bool put = false,
               bool wantResult = true) {
    // Results of the earlier call end here; a test must read iv.result and iv.ei before its next
    // Call.
    Reset();
    std::vector<VARIANT> rg(args.begin(), args.end());
    // IDispatch expects arguments last to first, so rgvarg[0] is the final one. Error indexes
    // count in this order too.
    std::reverse(rg.begin(), rg.end());
    // A property put must mark its new value with this reserved ID as a named argument. DISPPARAMS
    // only points at this local, which lives until Invoke returns.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp = {rg.data(), put ? &named : nullptr, (UINT)rg.size(), put ? 1u : 0u};
    return d->Invoke(IdOf(d, name), IID_NULL, 0, flags, &dp, wantResult ? &result : nullptr, &ei, &argErr);
  }
};

VARIANT I4(long v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; }
VARIANT Str(const wchar_t* s) {
  VARIANT x; VariantInit(&x); x.vt = VT_BSTR; x.bstrVal = const_cast<BSTR>(s); return x;  // borrowed
}
// The same marker an engine passes for a skipped argument; Fail's required long must reject it.
VARIANT Missing() { VARIANT x; VariantInit(&x); x.vt = VT_ERROR; x.scode = DISP_E_PARAMNOTFOUND; return x; }

TEST(DispatchInvoke, ReportsBadCallsWithTheRightCodes) {
  Invoker iv;
  // G combines get and method, as VBScript does when it reads a value, because its syntax does not
  // distinguish a function call from a property with parameters.
  const WORD M = DISPATCH_METHOD, G = DISPATCH_PROPERTYGET | DISPATCH_METHOD, P = DISPATCH_PROPERTYPUT;
  // Too many and too few arguments have different codes: a surplus is a bad count, while a missing
  // required one is "not optional".
  EXPECT_EQ(iv.Call(L"Fail", M, {I4(1), I4(2)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(iv.Call(L"Fail", M, {}), DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(iv.Call(L"Fail", M, {Missing()}), DISP_E_PARAMNOTOPTIONAL);
  // Omitting the fourth argument is allowed because it is a VARIANT, so the failure comes from
  // converting the text to a long.
  EXPECT_EQ(iv.Call(L"Join", M, {Str(L"a"), Str(L"not a number"), I4(1)}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(iv.argErr, 1u);  // rgvarg index of the second argument of three
  EXPECT_EQ(iv.Call(L"Join", P, {I4(1)}, true), DISP_E_MEMBERNOTFOUND);  // a method cannot be put
  EXPECT_EQ(iv.Call(L"Count", G, {I4(1)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(iv.Call(L"Item", G, {I4(1), I4(2)}), DISP_E_BADPARAMCOUNT);
  VARIANT ignored;
  VariantInit(&ignored);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(iv.d->Invoke(4242, IID_NULL, 0, M, &none, &ignored, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // DISPID 1 is the valid Count property, so the interface ID, which must be IID_NULL, is the only
  // thing wrong here.
  EXPECT_EQ(iv.d->Invoke(1, IID_IDispatch, 0, G, &none, &ignored, nullptr, nullptr), DISP_E_UNKNOWNINTERFACE);
  DISPID named = 1;
  VARIANT one = I4(1);
  // One argument that is also named, with an ID other than DISPID_PROPERTYPUT, on a method that
  // would otherwise accept it.
  DISPPARAMS withName = {&one, &named, 1, 1};
  EXPECT_EQ(iv.d->Invoke(IdOf(iv.d, L"Fail"), IID_NULL, 0, M, &withName, &ignored, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
}

TEST(DispatchInvoke, ExceptionsBecomeExcepInfoNeverCrossTheCall) {
  Invoker iv;
  ASSERT_EQ(iv.Call(L"Fail", DISPATCH_METHOD, {I4(77)}), DISP_E_EXCEPTION);
  // EXCEPINFO carries its error in either wCode or scode, so wCode must be zero when scode is
  // filled.
  EXPECT_EQ(iv.ei.wCode, 0);
  // The number 77 is hex 4D, packed into the low word to give 0x800A004D.
  EXPECT_EQ(iv.ei.scode, MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 77));
  EXPECT_STREQ(iv.ei.bstrDescription, L"failed on purpose");
  EXPECT_NE(iv.ei.bstrSource, nullptr);

  ASSERT_EQ(iv.Call(L"FailScode", DISPATCH_METHOD, {}), DISP_E_EXCEPTION);
  EXPECT_EQ(iv.ei.scode, E_ACCESSDENIED);
  ASSERT_EQ(iv.Call(L"FailStd", DISPATCH_METHOD, {}), DISP_E_EXCEPTION);
  // A C++ exception without an automation code is still caught and reported under a general one.
  EXPECT_EQ(iv.ei.scode, E_UNEXPECTED);
  ASSERT_EQ(iv.Call(L"Version", DISPATCH_PROPERTYPUT, {I4(1)}, true), DISP_E_EXCEPTION);
  EXPECT_EQ(HRESULT_CODE(iv.ei.scode), AFX_DISP_E_SETNOTSUPPORTED);
}

TEST(DispatchInvoke, CoercesResultsAndTypedArguments) {
  Invoker iv;
  const WORD G = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
  ASSERT_EQ(iv.Call(L"Flag", G, {}), S_OK);
  EXPECT_EQ(iv.result.vt, VT_BOOL);
  iv.obj.m_flag = TRUE;
  ASSERT_EQ(iv.Call(L"Flag", G, {}), S_OK);
  // The member holds 1, but an automation true is -1, so copying the BOOL straight across would
  // fail here.
  EXPECT_EQ(iv.result.boolVal, VARIANT_TRUE);

  VARIANT day = I4(45000);  // a number is coerced to DATE
  ASSERT_EQ(iv.Call(L"NextDay", G, {day}), S_OK);
  EXPECT_EQ(iv.result.vt, VT_DATE);
  EXPECT_DOUBLE_EQ(iv.result.date, 45001.0);

  VARIANT cy;
  VariantInit(&cy);
  cy.vt = VT_R8;
  cy.dblVal = 1.25;
  VARIANT cents;
  VariantInit(&cents);
  cents.vt = VT_I2;
  cents.iVal = 3;
  ASSERT_EQ(iv.Call(L"AddCents", G, {cy, cents}), S_OK);
  EXPECT_EQ(iv.result.vt, VT_CY);
  // The double 1.25 becomes 12500 units, and 3 cents add 300.
  EXPECT_EQ(iv.result.cyVal.int64, 12800);

  // A by-reference argument is followed to its value.
  VARIANT inner = I4(8);
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_VARIANT;
  // The reference points at a local, which must outlive the call; Half then sees 8 and returns 4.
  ref.pvarVal = &inner;
  ASSERT_EQ(iv.Call(L"Half", G, {ref}), S_OK);
  EXPECT_DOUBLE_EQ(iv.result.dblVal, 4.0);

  // A string result is a BSTR of the ANSI text; nothing leaks without a result.
  iv.obj.m_title = "caf\xe9";
  ASSERT_EQ(iv.Call(L"Title", G, {}), S_OK);
  ASSERT_EQ(iv.result.vt, VT_BSTR);
  // Byte E9 is this letter in Windows code page 1252, so the expectation relies on a matching ANSI
  // code page.
  EXPECT_STREQ(iv.result.bstrVal, L"caf\u00e9");
  EXPECT_EQ(iv.Call(L"Title", G, {}, false, false), S_OK);

  ASSERT_EQ(iv.Call(L"Expected", G, {}), S_OK);
  EXPECT_EQ(iv.result.boolVal, VARIANT_TRUE);
}

TEST(DispatchObject, IdentityAndFromIDispatch) {
  CAutoBase obj;
  IDispatch* d = obj.GetIDispatch(FALSE);
  EXPECT_EQ(CCmdTarget::FromIDispatch(d), &obj);
  // Still the construction reference alone, since FALSE added none; the Release below returns the
  // count to this value.
  EXPECT_EQ(obj.m_dwRef, 1);
  IDispatch* d2 = obj.GetIDispatch(TRUE);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(obj.m_dwRef, 2);
  d2->Release();

  CCmdTarget plain;  // automation not enabled
  EXPECT_EQ(plain.GetIDispatch(FALSE), nullptr);
  // Starts non-null, so the later null check proves that the failed query cleared the output
  // pointer.
  void* p = &plain;
  EXPECT_EQ(plain.InternalQueryInterface(&IID_IDispatch, &p), (DWORD)E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CCmdTarget::FromIDispatch(nullptr), nullptr);
}

// The remaining slot types, each passed through and back.
class CTypes : public CCmdTarget {
 public:
  CTypes() { EnableAutomation(); }
  float R4(float v) { return v * 2; }
  BYTE UI1(BYTE v) { return (BYTE)(v + 1); }
  SCODE Sc(SCODE v) { return v; }
  BOOL HasUnknown(LPUNKNOWN p) { return p != nullptr; }
  // Negation promotes to int, hence the cast back. Changing the value shows the result came from
  // the method and not from an echoed argument.
  short I2(short v) { return (short)-v; }
  DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CTypes, CCmdTarget)
  DISP_FUNCTION(CTypes, "R4", R4, VT_R4, VTS_R4)
  DISP_FUNCTION(CTypes, "UI1", UI1, VT_UI1, VTS_UI1)
  DISP_FUNCTION(CTypes, "Sc", Sc, VT_ERROR, VTS_SCODE)
  DISP_FUNCTION(CTypes, "HasUnknown", HasUnknown, VT_BOOL, VTS_UNKNOWN)
  DISP_FUNCTION(CTypes, "I2", I2, VT_I2, VTS_I2)
END_DISPATCH_MAP()

TEST(DispatchInvoke, EverySlotTypeRoundTrips) {
  CTypes obj;
  IDispatch* d = obj.GetIDispatch(FALSE);
  VARIANT sc;
  VariantInit(&sc);
  sc.vt = VT_ERROR;
  sc.scode = E_ABORT;
  VARIANT unk;
  VariantInit(&unk);
  unk.vt = VT_DISPATCH;
  // Borrowed without an added reference, so this VARIANT must not be cleared.
  unk.pdispVal = d;  // an IDispatch is an IUnknown
  VARIANT nothing;
  VariantInit(&nothing);
  nothing.vt = VT_DISPATCH;  // a script's Nothing
  struct Case {
    const wchar_t* name;
    VARIANT arg;
    VARTYPE vt;
    // A true result is expected as -1.0, because VARIANT_TRUE converts to -1. Rows that expect a
    // failure never use this field.
    double value;  // the result as a number
    // The overflow rows exceed the slot's range: 300 does not fit a byte's 255, nor 70000 a
    // short's 32767.
    HRESULT hr;
  } cases[] = {
      {L"R4", I4(3), VT_R4, 6.0, S_OK},
      {L"UI1", Str(L"41"), VT_UI1, 42.0, S_OK},
      {L"UI1", I4(300), VT_EMPTY, 0, DISP_E_OVERFLOW},
      {L"I2", I4(70000), VT_EMPTY, 0, DISP_E_OVERFLOW},
      {L"I2", I4(-5), VT_I2, 5.0, S_OK},
      {L"Sc", sc, VT_ERROR, (double)E_ABORT, S_OK},
      {L"HasUnknown", unk, VT_BOOL, -1.0, S_OK},
      {L"HasUnknown", nothing, VT_BOOL, 0.0, S_OK},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    DISPPARAMS dp = {&c.arg, nullptr, 1, 0};
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(d->Invoke(IdOf(d, c.name), IID_NULL, 0, DISPATCH_METHOD, &dp, &r, nullptr, nullptr), c.hr);
    // Checked for failures too: a refused call must leave the result VT_EMPTY.
    EXPECT_EQ(r.vt, c.vt);
    if (c.hr != S_OK) continue;
    // An error code is read directly, because VariantChangeType does not convert VT_ERROR to a
    // number.
    double got = r.vt == VT_ERROR ? (double)r.scode : 0;
    if (r.vt != VT_ERROR) {
      VARIANT n;
      VariantInit(&n);
      // Bringing the other types to a double lets one comparison serve them all, for example a
      // byte 42 as 42.0.
      ASSERT_EQ(VariantChangeType(&n, &r, 0, VT_R8), S_OK);
      got = n.dblVal;
    }
    EXPECT_DOUBLE_EQ(got, c.value);
    VariantClear(&r);
  }
}

}  // namespace
