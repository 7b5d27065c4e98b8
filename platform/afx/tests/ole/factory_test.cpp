// Class factories without the registry: the factory list, creation with and
// without an aggregating outer object.
#include <gtest/gtest.h>

#include "afx/ole.h"

namespace {

// Each instance holds one application lock from constructor to destructor, so AfxOleCanExitApp
// tells the tests below whether an object is still alive.
class CAggregatable : public CCmdTarget {
  DECLARE_DYNCREATE(CAggregatable)
 public:
  CAggregatable() {
    EnableAutomation();
    EnableAggregation();
    AfxOleLockApp();
  }
  ~CAggregatable() override { AfxOleUnlockApp(); }
};
IMPLEMENT_DYNCREATE(CAggregatable, CCmdTarget)

// {5B0E7F31-8A2D-4C6B-9F10-AABBCCDDEEFF}
const CLSID kClsid = {0x5B0E7F31, 0x8A2D, 0x4C6B, {0x9F, 0x10, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};

// A minimal outer object for aggregation.
class COuter : public IUnknown {
 public:
  // Starts at 1 for the stack object itself. Release only counts down and deletes nothing, so the
  // tests can read the count at any time.
  long refs = 1;
  STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    // Every query is refused, so a caller that gets E_NOINTERFACE for IUnknown must have been sent
    // here.
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(ObjectFactory, ListedWhileItLivesAndCreatesAggregatableObjects) {
  ASSERT_EQ(COleObjectFactory::Find(kClsid), nullptr);
  {
    // The inner scope ends the factory's life before the last checks, which expect the list to be
    // empty again.
    COleObjectFactory factory(kClsid, RUNTIME_CLASS(CAggregatable), FALSE, nullptr);
    EXPECT_EQ(COleObjectFactory::Find(kClsid), &factory);
    IClassFactory* cf = nullptr;
    ASSERT_EQ(AfxDllGetClassObject(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);

    IDispatch* d = nullptr;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    EXPECT_FALSE(AfxOleCanExitApp());
    CCmdTarget* obj = CCmdTarget::FromIDispatch(d);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->m_dwRef, 1);  // only the caller's reference remains
    d->Release();
    EXPECT_TRUE(AfxOleCanExitApp());

    // Aggregated: the caller gets the inner unknown; the parts answer for the outer.
    COuter outer;
    IUnknown* inner = nullptr;
    // Under COM's rules an aggregated creation may ask only for IUnknown, since the outer object
    // needs the inner unknown to control the lifetime.
    EXPECT_EQ(cf->CreateInstance(&outer, IID_IDispatch, reinterpret_cast<void**>(&inner)), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(cf->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    IDispatch* viaInner = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&viaInner)), S_OK);
    EXPECT_EQ(outer.refs, 2);  // the IDispatch counts on the outer object
    IUnknown* viaDispatch = nullptr;
    // The part passes its query to the outer object, which refuses even IUnknown; answering by
    // itself would have given S_OK.
    EXPECT_EQ(viaInner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaDispatch)), E_NOINTERFACE);
    viaInner->Release();
    EXPECT_EQ(outer.refs, 1);
    EXPECT_FALSE(AfxOleCanExitApp());
    // The inner unknown carries the object's own count, so this release destroys the object and
    // gives back its lock.
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_TRUE(AfxOleCanExitApp());
    cf->Release();
  }
  EXPECT_EQ(COleObjectFactory::Find(kClsid), nullptr);
  // A non-null start value makes the later check prove that the failing call writes null.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(AfxDllGetClassObject(kClsid, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
}

TEST(ObjectFactory, RegistersItsClassObjectForAProgramServer) {
  COleObjectFactory factory(kClsid, RUNTIME_CLASS(CAggregatable), TRUE, nullptr);
  ASSERT_TRUE(factory.Register());
  EXPECT_TRUE(factory.IsRegistered());
  IClassFactory* cf = nullptr;
  ASSERT_EQ(CoGetClassObject(kClsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&cf)),
            S_OK);
  IDispatch* d = nullptr;
  ASSERT_EQ(cf->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
  EXPECT_NE(d, nullptr);
  d->Release();
  cf->Release();
  EXPECT_TRUE(AfxOleCanExitApp());

  factory.Revoke();
  EXPECT_FALSE(factory.IsRegistered());
  // Cleared by hand, because Release leaves the old pointer value and the null check below would
  // fail on it.
  cf = nullptr;
  EXPECT_NE(CoGetClassObject(kClsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&cf)),
            S_OK);
  EXPECT_EQ(cf, nullptr);
}

}  // namespace
