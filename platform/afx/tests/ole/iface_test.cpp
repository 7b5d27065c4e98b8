// Interface maps: QueryInterface over the map chain, METHOD_PROLOGUE,
// reference counts through the parts, final release and aggregation.
#include <gtest/gtest.h>

#include "afx/ole.h"

namespace {

// {6D1F0A10-2B3C-4D5E-8F90-112233445566}
const IID IID_ICounter = {0x6D1F0A10, 0x2B3C, 0x4D5E, {0x8F, 0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
// {6D1F0A11-2B3C-4D5E-8F90-112233445566}
const IID IID_INamer = {0x6D1F0A11, 0x2B3C, 0x4D5E, {0x8F, 0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};

struct ICounter : public IUnknown {
  STDMETHOD(Add)(long n) = 0;
  STDMETHOD(Get)(long* out) = 0;
};
struct INamer : public IUnknown {
  STDMETHOD(Letter)(char* out) = 0;
};

int g_finalReleases = 0;

class CWidget : public CCmdTarget {
 public:
  long m_total = 0;
  char m_letter = 'w';
  void OnFinalRelease() override {
    ++g_finalReleases;
    CCmdTarget::OnFinalRelease();
  }

  BEGIN_INTERFACE_PART(Counter, ICounter)
    STDMETHOD(Add)(long n);
    STDMETHOD(Get)(long* out);
  END_INTERFACE_PART(Counter)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CWidget, CCmdTarget)
  INTERFACE_PART(CWidget, IID_ICounter, Counter)
END_INTERFACE_MAP()

IMPLEMENT_PART_IUNKNOWN(CWidget, Counter)
STDMETHODIMP CWidget::XCounter::Add(long n) {
  METHOD_PROLOGUE(CWidget, Counter)
  pThis->m_total += n;
  return S_OK;
}
STDMETHODIMP CWidget::XCounter::Get(long* out) {
  METHOD_PROLOGUE(CWidget, Counter)
  *out = pThis->m_total;
  return S_OK;
}

// A derived class with a map of its own after a few members, so its part does
// not sit at the start of the object.
class CNamedWidget : public CWidget {
 public:
  double m_padding[3] = {};
  BEGIN_INTERFACE_PART(Namer, INamer)
    STDMETHOD(Letter)(char* out);
  END_INTERFACE_PART(Namer)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CNamedWidget, CWidget)
  INTERFACE_PART(CNamedWidget, IID_INamer, Namer)
END_INTERFACE_MAP()

IMPLEMENT_PART_IUNKNOWN(CNamedWidget, Namer)
STDMETHODIMP CNamedWidget::XNamer::Letter(char* out) {
  METHOD_PROLOGUE(CNamedWidget, Namer)
  *out = pThis->m_letter;
  return S_OK;
}

template <class I> I* QI(IUnknown* p, const IID& iid) {
  void* out = reinterpret_cast<void*>(1);
  HRESULT hr = p->QueryInterface(iid, &out);
  if (FAILED(hr)) {
    EXPECT_EQ(out, nullptr);
    return nullptr;
  }
  return static_cast<I*>(out);
}

TEST(InterfaceMap, PartsReachTheirObjectAndShareItsCount) {
  g_finalReleases = 0;
  CWidget* w = new CWidget;
  ICounter* c = nullptr;
  ASSERT_EQ(w->InternalQueryInterface(&IID_ICounter, reinterpret_cast<void**>(&c)), S_OK);
  EXPECT_EQ(w->m_dwRef, 2);
  c->Add(5);
  c->Add(7);
  long total = 0;
  c->Get(&total);
  EXPECT_EQ(total, 12);
  EXPECT_EQ(w->m_total, 12);

  EXPECT_EQ(c->AddRef(), 3u);
  EXPECT_EQ(w->m_dwRef, 3);
  IUnknown* u = QI<IUnknown>(c, IID_IUnknown);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(static_cast<void*>(u), static_cast<void*>(c));  // without automation the first part is the identity
  EXPECT_EQ(QI<IDispatch>(c, IID_IDispatch), nullptr);
  EXPECT_EQ(QI<INamer>(c, IID_INamer), nullptr);
  EXPECT_EQ(c->Release(), 3u);  // u
  EXPECT_EQ(c->Release(), 2u);
  EXPECT_EQ(c->Release(), 1u);
  EXPECT_EQ(g_finalReleases, 0);
  EXPECT_EQ(w->InternalRelease(), 0u);  // the construction's reference
  EXPECT_EQ(g_finalReleases, 1);
}

TEST(InterfaceMap, DerivedMapChainsToTheBaseAndKeepsOneIdentity) {
  g_finalReleases = 0;
  CNamedWidget* w = new CNamedWidget;
  w->EnableAutomation();
  w->m_letter = 'n';
  IUnknown* unk = w->GetControllingUnknown();
  INamer* n = QI<INamer>(unk, IID_INamer);
  ICounter* c = QI<ICounter>(unk, IID_ICounter);  // from the base map
  ASSERT_NE(n, nullptr);
  ASSERT_NE(c, nullptr);
  char letter = 0;
  n->Letter(&letter);
  EXPECT_EQ(letter, 'n');
  c->Add(3);
  EXPECT_EQ(w->m_total, 3);

  IUnknown* u1 = QI<IUnknown>(n, IID_IUnknown);
  IUnknown* u2 = QI<IUnknown>(c, IID_IUnknown);
  IDispatch* d = QI<IDispatch>(c, IID_IDispatch);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(u1, u2);
  EXPECT_EQ(static_cast<void*>(u1), static_cast<void*>(w->GetIDispatch(FALSE)));
  EXPECT_EQ(w->m_dwRef, 6);
  for (IUnknown* p : {static_cast<IUnknown*>(n), static_cast<IUnknown*>(c), u1, u2, static_cast<IUnknown*>(d)})
    p->Release();
  EXPECT_EQ(g_finalReleases, 0);
  w->ExternalRelease();
  EXPECT_EQ(g_finalReleases, 1);
}

// An outer object that aggregates a widget: the widget's parts answer for the
// outer object, and only the inner unknown counts the widget itself.
class COuter : public IUnknown {
 public:
  long refs = 1;
  IUnknown* inner = nullptr;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(InterfaceMap, AggregatedObjectDelegatesToItsOuterUnknown) {
  g_finalReleases = 0;
  COuter outer;
  CWidget* w = new CWidget;
  w->EnableAggregation();
  w->m_pOuterUnknown = &outer;
  void* p = nullptr;
  ASSERT_EQ(w->InternalQueryInterface(&IID_IUnknown, &p), S_OK);
  outer.inner = static_cast<IUnknown*>(p);  // the inner unknown, with the reference for the outer
  w->InternalRelease();                     // the construction's reference
  EXPECT_EQ(w->m_dwRef, 1);

  ICounter* c = QI<ICounter>(&outer, IID_ICounter);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(outer.refs, 2);  // the part's AddRef went to the outer object
  EXPECT_EQ(w->m_dwRef, 1);
  IUnknown* u = QI<IUnknown>(c, IID_IUnknown);
  EXPECT_EQ(u, static_cast<IUnknown*>(&outer));  // identity is the outer's
  u->Release();
  c->Release();
  EXPECT_EQ(outer.refs, 1);
  EXPECT_EQ(g_finalReleases, 0);
  outer.inner->Release();  // the outer lets the inner go
  EXPECT_EQ(g_finalReleases, 1);
}

TEST(InterfaceMap, ReleaseAfterTheLastReferenceIsHarmless) {
  g_finalReleases = 0;
  class CKept : public CWidget {
   public:
    void OnFinalRelease() override { ++g_finalReleases; }  // kept alive by its owner
  } kept;
  EXPECT_EQ(kept.InternalRelease(), 0u);
  EXPECT_EQ(kept.InternalRelease(), 0u);
  EXPECT_EQ(g_finalReleases, 1);
}

}  // namespace
