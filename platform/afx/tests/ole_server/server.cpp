// A creatable automation class served by COleObjectFactory.
#include "afx/ole.h"
#include "server_ids.h"

#include <olectl.h>

// Each object holds one lock for its whole life, which keeps DllCanUnloadNow from answering S_OK
// while a client still uses it.
class CTestServerObj : public CCmdTarget {
  DECLARE_DYNCREATE(CTestServerObj)
  DECLARE_OLECREATE(CTestServerObj)
 public:
  CTestServerObj() {
    EnableAutomation();
    AfxOleLockApp();
  }
  ~CTestServerObj() override { AfxOleUnlockApp(); }

  // Scripts and clients reach it as "Value", and Add includes it: at 0, Add(2, 3) gives 5; at 10
  // it gives 15.
  long m_value = 0;
  long Add(long a, long b) { return a + b + m_value; }
  DECLARE_DISPATCH_MAP()
};

IMPLEMENT_DYNCREATE(CTestServerObj, CCmdTarget)
// The CLSID's parts come from one macro; expand it before the macro counts them.
#define IMPLEMENT_OLECREATE_PARTS(class_name, name, ...) IMPLEMENT_OLECREATE(class_name, name, __VA_ARGS__)
IMPLEMENT_OLECREATE_PARTS(CTestServerObj, TEST_SERVER_PROGID, TEST_SERVER_CLSID_PARTS)

BEGIN_DISPATCH_MAP(CTestServerObj, CCmdTarget)
  DISP_PROPERTY(CTestServerObj, "Value", m_value, VT_I4)
  DISP_FUNCTION(CTestServerObj, "Add", Add, VT_I4, VTS_I4 VTS_I4)
END_DISPATCH_MAP()

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) { return AfxDllGetClassObject(rclsid, riid, ppv); }
STDAPI DllCanUnloadNow() { return AfxDllCanUnloadNow(); }
// The BOOL becomes an HRESULT, because callers of this standard export test for a failure code.
STDAPI DllRegisterServer() { return COleObjectFactory::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS; }
STDAPI DllUnregisterServer() { return COleObjectFactory::UpdateRegistryAll(FALSE) ? S_OK : SELFREG_E_CLASS; }
