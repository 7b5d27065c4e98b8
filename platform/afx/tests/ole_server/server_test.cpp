// The test server registered, created through COM by CLSID and by ProgID,
// called through IDispatch, released and unloadable.
#include <gtest/gtest.h>

#include <string>

#include "afx/ole.h"
#include "server_ids.h"

namespace {

// Built from the same macro as the server's class, so the two cannot drift apart.
const CLSID kClsid = {TEST_SERVER_CLSID_PARTS};

// Reads a string under HKEY_CLASSES_ROOT; a null value name reads the key's default value.
// Failures come back as marker texts, so a test can compare for a missing key just as for a value.
std::string RegText(const std::string& key, const char* value = nullptr) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
  char buf[MAX_PATH] = {0};
  // The zeroed buffer and the byte held back keep the text terminated even if the registry stored
  // it without a zero.
  DWORD cb = sizeof buf - 1, type = 0;
  LONG r = RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &cb);
  RegCloseKey(h);
  return r == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

// Gives the form CLSID\{...}. The braced text has 38 characters and a terminator, so 40 is enough.
std::string ClsidKey() {
  OLECHAR w[40];
  StringFromGUID2(kClsid, w, 40);
  char a[40];
  WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a, nullptr, nullptr);
  return std::string("CLSID\\") + a;
}

// Looks up the DISPID by name, then invokes it. The lower-case "add" against "Add" in the dispatch
// map also checks that names ignore case. CallAdd(d, 40, 2) puts 2 in args[0] and 40 in args[1].
long CallAdd(IDispatch* d, long a, long b) {
  LPOLESTR name = const_cast<LPOLESTR>(L"add");
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = VT_I4;  // last argument first
  args[0].lVal = b;
  args[1].vt = VT_I4;
  args[1].lVal = a;
  DISPPARAMS dp = {args, nullptr, 2, 0};
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, &r, nullptr, nullptr), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  return r.lVal;
}

// The exports are called directly for registration and unloading, while objects are created
// through COM. Both reach the same loaded module, so canUnload sees the objects COM created.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This makes the thread a single-threaded apartment, which suits the server's "Apartment"
    // model: COM hands out direct pointers, and Release returns the object's own count.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    module = LoadLibraryA("afxtestsrv.dll");
    ASSERT_NE(module, nullptr);
    reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllRegisterServer"));
    unreg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllUnregisterServer"));
    canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllCanUnloadNow"));
    getClass = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*)>(
        GetProcAddress(module, "DllGetClassObject"));
    // A fatal failure in SetUp skips the test body, so no null function pointer is called.
    ASSERT_TRUE(reg && unreg && canUnload && getClass);
  }
  void TearDown() override {
    OleUninitialize();
  }
  HMODULE module = nullptr;
  HRESULT(STDAPICALLTYPE* reg)() = nullptr;
  HRESULT(STDAPICALLTYPE* unreg)() = nullptr;
  HRESULT(STDAPICALLTYPE* canUnload)() = nullptr;
  HRESULT(STDAPICALLTYPE* getClass)(REFCLSID, REFIID, LPVOID*) = nullptr;
};

TEST_F(ServerTest, RegistersCreatesThroughComAndUnloads) {
  // Registration must come first, since CoCreateInstance finds the DLL through these keys.
  ASSERT_EQ(reg(), S_OK);
  char path[MAX_PATH];
  GetModuleFileNameA(module, path, MAX_PATH);
  EXPECT_EQ(RegText(ClsidKey() + "\\InprocServer32"), path);
  EXPECT_EQ(RegText(ClsidKey() + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(RegText(ClsidKey() + "\\ProgID"), TEST_SERVER_PROGID);
  // Six characters, "CLSID\", are cut off, leaving the braced text that the ProgID key stores.
  EXPECT_EQ(RegText(std::string(TEST_SERVER_PROGID) + "\\CLSID"), ClsidKey().substr(6));

  IDispatch* byClsid = nullptr;
  ASSERT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&byClsid)),
            S_OK);
  EXPECT_EQ(CallAdd(byClsid, 2, 3), 5);
  EXPECT_EQ(canUnload(), S_FALSE);

  CLSID fromProgID;
  ASSERT_EQ(CLSIDFromProgID(L"" TEST_SERVER_PROGID, &fromProgID), S_OK);
  EXPECT_TRUE(IsEqualCLSID(fromProgID, kClsid));
  IUnknown* byProgID = nullptr;
  ASSERT_EQ(CoCreateInstance(fromProgID, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&byProgID)),
            S_OK);
  IDispatch* d2 = nullptr;
  // A second reference to the same object, so d2's release leaves one and byProgID's release then
  // returns 0.
  ASSERT_EQ(byProgID->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d2)), S_OK);
  EXPECT_NE(d2, byClsid);  // a second object
  EXPECT_EQ(CallAdd(d2, 40, 2), 42);
  d2->Release();
  EXPECT_EQ(byProgID->Release(), 0u);
  EXPECT_EQ(canUnload(), S_FALSE);  // the first object still lives
  EXPECT_EQ(byClsid->Release(), 0u);
  EXPECT_EQ(canUnload(), S_OK);

  ASSERT_EQ(unreg(), S_OK);
  EXPECT_EQ(RegText(ClsidKey()), "<no key>");
  EXPECT_EQ(RegText(TEST_SERVER_PROGID), "<no key>");
  IUnknown* none = nullptr;
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&none)),
            REGDB_E_CLASSNOTREG);
}

TEST_F(ServerTest, ClassObjectRefusesWhatItCannotServe) {
  IClassFactory* cf = nullptr;
  const CLSID unknown = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  EXPECT_EQ(getClass(unknown, IID_IClassFactory, reinterpret_cast<void**>(&cf)), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(cf, nullptr);
  ASSERT_EQ(getClass(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);

  // Not aggregatable (the factory itself stands in for an outer object); an
  // interface it lacks.
  IUnknown* obj = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(cf->CreateInstance(reinterpret_cast<IUnknown*>(cf), IID_IUnknown, reinterpret_cast<void**>(&obj)),
            CLASS_E_NOAGGREGATION);
  // The pointer started as 1, so null here shows that the refused call cleared it.
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(cf->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&obj)), E_NOINTERFACE);
  // The class factory is still held here, so holding it does not by itself keep the server loaded.
  EXPECT_EQ(canUnload(), S_OK);  // the refused object is gone

  // A lock keeps the server loaded.
  EXPECT_EQ(cf->LockServer(TRUE), S_OK);
  // No object exists now, so only the lock can be the reason.
  EXPECT_EQ(canUnload(), S_FALSE);
  EXPECT_EQ(cf->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnload(), S_OK);
  cf->Release();
}

}  // namespace
