// Helpers of the Windows test programs: programs of the Wine prefix, files
// of the test's temporary folder, message pumping with bounded waits, COM
// creation and data blocks.
#pragma once

#include <windows.h>

#include <host/blockqueue.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orvatest {

// Runs a program of the prefix; its exit code, -1 when it did not start or
// did not end within timeoutMs.
int RunProgram(const std::string& commandLine, DWORD timeoutMs = 60000);
// Registers a COM server found beside this program with regsvr32; 0 on success.
int RegisterServer(const std::string& dll);
// This program's folder, with the trailing backslash.
std::string ProgramDir();
// An environment variable, "" when unset.
std::string Env(const char* name);

// A file name in the temporary folder, unique to this process.
std::string TempPath(const std::string& name);
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& data);

// Dispatches the messages queued for this thread.
void PumpMessages();
// Dispatches messages (and runs each, when given) until pred holds; false
// when ms passed first.
bool PumpUntil(const std::function<bool()>& pred, DWORD ms = 10000, const std::function<void()>& each = {});
// Dispatches messages for ms milliseconds.
void PumpFor(DWORD ms);

// Creates a registered class; a failure is a test failure and answers nullptr.
template <class T>
T* Create(const CLSID& clsid, const IID& iid)
{
    T* p = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p));
    EXPECT_EQ(hr, S_OK) << "creating a registered class";
    return SUCCEEDED(hr) ? p : nullptr;
}

// While it lives, creating clsid in this process fails with failure (as a
// class left out of the registry does); the registry, which the other test
// programs of the prefix share, stays as it is.
class ClassFailsHere : IClassFactory {
public:
    explicit ClassFailsHere(const CLSID& clsid, HRESULT failure = REGDB_E_CLASSNOTREG);
    ~ClassFailsHere();
    ClassFailsHere(const ClassFailsHere&) = delete;
    ClassFailsHere& operator=(const ClassFailsHere&) = delete;
    bool Registered() const { return cookie != 0; }

private:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, void** out) override;
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

    HRESULT failure;
    DWORD cookie = 0;
};

// Reproducible text of size bytes: letters with CR, LF and other bytes among
// them, as line-end translations meet them.
std::string LineEndText(size_t size, unsigned seed);

// A live data block holding text (cut at the payload's size), its text, its release.
CommDataBlock* TextBlock(const std::string& text);
std::string BlockText(const CommDataBlock* b);
void FreeTestBlock(CommDataBlock* b);

}  // namespace orvatest
