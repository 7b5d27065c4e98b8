// A small host for Wine's VBScript engine: named items are dispatch objects,
// script errors are recorded as the site sees them.
#pragma once

#include <windows.h>
#include <activscp.h>
#include <map>
#include <string>

// {B54F3741-5B07-11CF-A4B0-00AA004A55E8}
static const CLSID kClsidVBScript = {0xB54F3741, 0x5B07, 0x11CF, {0xA4, 0xB0, 0x00, 0xAA, 0x00, 0x4A, 0x55, 0xE8}};
// IActiveScriptParse32 (the import library lacks it)
static const IID kIidActiveScriptParse32 = {0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

// The defaults mean that no error was raised; Run puts them back before each script.
struct ScriptError {
  bool raised = false;
  HRESULT scode = S_OK;
  WORD wCode = 0;
  std::wstring description;
  std::wstring source;
};

// Run makes a new engine for each call and passes this object as its site. The engine then calls
// back: GetItemInfo turns a name into the object given to AddItem, and OnScriptError fills the
// record that Run and LastError read. Items must be added before Run.
class ScriptHost : public IActiveScriptSite {
 public:
  // Items the script sees by name (no reference taken: they outlive the run).
  void AddItem(const std::wstring& name, IDispatch* p) { m_items[name] = p; }

  // Parses and runs the text; false when the engine cannot run or the
  // script raised an error (see LastError()).
  bool Run(const wchar_t* code) {
    // When Run returns false with raised still false, the engine failed and not the script.
    m_error = ScriptError();
    IActiveScript* script = nullptr;
    if (FAILED(CoCreateInstance(kClsidVBScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                reinterpret_cast<void**>(&script))))
      return false;
    IActiveScriptParse32* parse = nullptr;
    bool ok = SUCCEEDED(script->QueryInterface(kIidActiveScriptParse32, reinterpret_cast<void**>(&parse)));
    // The && chain stops at the first failure, so parse is not touched when the query above gave
    // no interface.
    ok = ok && SUCCEEDED(parse->InitNew()) && SUCCEEDED(script->SetScriptSite(this));
    for (auto& item : m_items)
      ok = ok && SUCCEEDED(script->AddNamedItem(item.first.c_str(), SCRIPTITEM_ISVISIBLE));
    // In the started state the engine executes the global code as ParseScriptText takes it in, so
    // this must come first.
    ok = ok && SUCCEEDED(script->SetScriptState(SCRIPTSTATE_STARTED));
    if (ok) {
      EXCEPINFO ei = {};
      HRESULT hr = parse->ParseScriptText(code, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &ei);
      // Both are checked, so an error reported only to the site still makes the run fail.
      ok = SUCCEEDED(hr) && !m_error.raised;
    }
    if (parse) parse->Release();
    // Close makes the engine let go of its site and named items before the last reference is
    // released.
    script->Close();
    script->Release();
    return ok;
  }
  const ScriptError& LastError() const { return m_error; }

  // IUnknown: the host lives on the test's stack.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IActiveScriptSite)) {
      *ppv = static_cast<IActiveScriptSite*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants: nothing is deleted through them, and QueryInterface needs no AddRef.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // IActiveScriptSite
  STDMETHODIMP GetLCID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** ppunk, ITypeInfo** ppti) override {
    if (ppti) *ppti = nullptr;
    if (ppunk) *ppunk = nullptr;
    // The match is exact, including case, with the name given to AddItem.
    auto it = m_items.find(name);
    if (it == m_items.end()) return TYPE_E_ELEMENTNOTFOUND;
    if (mask & SCRIPTINFO_IUNKNOWN) {
      *ppunk = it->second;
      // The reference belongs to the engine, which releases it.
      it->second->AddRef();
    }
    return S_OK;
  }
  STDMETHODIMP GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
  STDMETHODIMP OnScriptError(IActiveScriptError* err) override {
    EXCEPINFO ei = {};
    // Set before the details are read, so the error counts even when they cannot be had.
    m_error.raised = true;
    if (err && SUCCEEDED(err->GetExceptionInfo(&ei))) {
      m_error.scode = ei.scode;
      m_error.wCode = ei.wCode;
      if (ei.bstrDescription) m_error.description = ei.bstrDescription;
      if (ei.bstrSource) m_error.source = ei.bstrSource;
      // The caller owns these strings; the record holds copies by now.
      SysFreeString(ei.bstrDescription);
      SysFreeString(ei.bstrSource);
      SysFreeString(ei.bstrHelpFile);
    }
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override { return S_OK; }
  STDMETHODIMP OnLeaveScript() override { return S_OK; }

 private:
  std::map<std::wstring, IDispatch*> m_items;
  ScriptError m_error;
};
