// Module start-up: the entry point registers and unregisters once each, the
// exports write and remove the registry entries, and regsvr32 drives them.
#include <host/cvutil32.h>

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "testmod_ids.h"

namespace {

// An observer turns each registration step into an Event, and the tests load real module DLLs,
// call their exports and compare the events and the registry with what they expect. The observer
// has to be in place before a DLL is loaded, because attach already reports. The text is copied
// into a string, so an event does not depend on the caller's buffer. Tests that register also
// remove their entries, since the registry outlives the process.
struct Event {
    CVU_REG_EVENT kind;
    const ModuleDescriptor* descriptor;
    HINSTANCE instance;
    std::string text;
};

std::vector<Event> g_events;

// A null text is stored as "", because a std::string must not be built from a null pointer.
void Record(CVU_REG_EVENT kind, const ModuleDescriptor* d, HINSTANCE h, LPCSTR text, void*)
{
    g_events.push_back({kind, d, h, text ? text : ""});
}

int Count(CVU_REG_EVENT kind)
{
    int n = 0;
    for (const Event& e : g_events)
        n += e.kind == kind;
    return n;
}

// The directory of the test program, with its closing backslash. Loading by full path bypasses the
// DLL search order and gives the very path the module should write.
std::string ModuleDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1);
}

// "<absent>" stands for a missing key or value, one that is not a string, or one too long for the
// buffer; an empty string stays distinct from it. A null value name reads the key's default value.
std::string RegString(HKEY root, const std::string& key, LPCSTR value)
{
    char buf[MAX_PATH * 2] = {0};
    DWORD cb = sizeof buf - 1;
    if (RegGetValueA(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buf, &cb) != ERROR_SUCCESS)
        return "<absent>";
    return buf;
}

bool KeyExists(HKEY root, const std::string& key)
{
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

const std::string kModuleKey = std::string(CVU_MODULES_KEY) + "\\" TESTMOD_KEY;
// Built from kModuleKey, so it has to stay below it: constants of one file are initialized from
// top to bottom.
const std::string kLangKey = kModuleKey + "\\Languages\\0407";
const std::string kClsidKey = "CLSID\\{5E0C2B9A-8F11-4C5D-9C3E-2A7B61D0F4A1}";

// The calling convention must match the exports; in a 32-bit build a mismatch would upset the
// stack.
typedef HRESULT(STDAPICALLTYPE* EXPORT)();
typedef const ModuleDescriptor* (*DESCRIPTOR_FN)();

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        // Set after the clearing and before any Load, so that the events of process attach are
        // caught.
        SetRegistrationObserver(Record, nullptr);
    }
    void TearDown() override { SetRegistrationObserver(nullptr, nullptr); }

    // DllMain has run by the time this returns. The caller frees the module.
    HMODULE Load(const char* name)
    {
        HMODULE h = LoadLibraryA((ModuleDir() + name).c_str());
        EXPECT_NE(h, nullptr) << name << " error " << GetLastError();
        return h;
    }
    static HRESULT Call(HMODULE h, const char* name)
    {
        auto fn = (EXPORT)GetProcAddress(h, name);
        EXPECT_NE(fn, nullptr) << name << " is not exported by name";
        // A missing export gives E_FAIL, so the caller's comparison with S_OK fails as well and no
        // null pointer is called.
        return fn ? fn() : E_FAIL;
    }
    // Gives the exit code, or -1 if the process could not start. After a minute's wait a process
    // still running reports 259, which also fails the callers' test for 0.
    static int Run(const std::string& cmdline)
    {
        STARTUPINFOA si = {sizeof si};
        PROCESS_INFORMATION pi = {};
        std::string cmd = cmdline;
        if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return -1;
        WaitForSingleObject(pi.hProcess, 60000);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return (int)code;
    }
};

TEST_F(Startup, LoadAndUnloadRegisterOnceWithTheSameDescriptorAndInstance)
{
    HMODULE h = Load("startup_testmod.dll");
    ASSERT_NE(h, nullptr);
    // Fetched while the module is loaded. After FreeLibrary the pointer is compared only as an
    // address and never followed.
    const ModuleDescriptor* d = ((DESCRIPTOR_FN)GetProcAddress(h, "TestModuleDescriptor"))();
    EXPECT_EQ(FindModuleInstance(TESTMOD_KEY, 0x409), (HINSTANCE)h);
    FreeLibrary(h);
    EXPECT_EQ(FindModuleInstance(TESTMOD_KEY, 0x409), nullptr);

    ASSERT_EQ(Count(CVU_REG_MODULE), 1);
    ASSERT_EQ(Count(CVU_UNREG_MODULE), 1);
    for (const Event& e : g_events) {
        EXPECT_EQ(e.descriptor, d);
        EXPECT_EQ(e.instance, (HINSTANCE)h);
    }
    // Loading alone writes nothing to the registry.
    EXPECT_EQ(Count(CVU_REG_REGISTER), 0);
}

TEST_F(Startup, RegisterAndUnregisterExports)
{
    HMODULE h = Load("startup_testmod.dll");
    ASSERT_NE(h, nullptr);
    const std::string path = ModuleDir() + "startup_testmod.dll";

    EXPECT_EQ(Call(h, "DllRegisterServer"), S_OK);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kModuleKey, "Path"), path);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kModuleKey, "CLSID"), "{5E0C2B9A-8F11-4C5D-9C3E-2A7B61D0F4A1}");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kModuleKey, "ShortName"), "TEST");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, kClsidKey + "\\InprocServer32", nullptr), path);

    // Emptied so that the count and back() below concern the unregister call alone.
    g_events.clear();
    EXPECT_EQ(Call(h, "DllUnregisterServer"), S_OK);
    ASSERT_EQ(Count(CVU_REG_UNREGISTER), 1);
    EXPECT_EQ(g_events.back().text, "startup_testmod.dll");   // with extension, without directory
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kModuleKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClsidKey));

    // OrvanelRegisterSelf does what DllRegisterServer does.
    g_events.clear();
    EXPECT_EQ(Call(h, "OrvanelRegisterSelf"), S_OK);
    // Exactly two events, the module's entry first and its classes second, which is the order in
    // DllRegisterServer.
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].kind, CVU_REG_REGISTER);
    EXPECT_EQ(g_events[1].kind, CVU_REG_CLASSES);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kModuleKey, "Path"), path);
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, kClsidKey + "\\InprocServer32", nullptr), path);
    Call(h, "DllUnregisterServer");
    FreeLibrary(h);
}

TEST_F(Startup, UnregisterLeavesEntriesOfAnotherFile)
{
    HMODULE h = Load("startup_testmod.dll");
    ASSERT_NE(h, nullptr);
    Call(h, "DllRegisterServer");
    // Another copy of the module now owns the key.
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kModuleKey.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
    const char other[] = "C:\\elsewhere\\other.dll";
    // sizeof counts the closing zero, which a REG_SZ value has to include.
    RegSetValueExA(k, "Path", 0, REG_SZ, (const BYTE*)other, sizeof other);
    RegCloseKey(k);
    Call(h, "DllUnregisterServer");
    // The key now names other.dll, not the file being unregistered, so it stays.
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kModuleKey, "Path"), other);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClsidKey));   // that one still named this file
    // The module left this key in place, so the test removes it with its subkeys.
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kModuleKey.c_str());
    FreeLibrary(h);
}

TEST_F(Startup, LanguageModuleRegistersItsLanguageAndNoClasses)
{
    HMODULE h = Load("startup_testmod_de.dll");
    ASSERT_NE(h, nullptr);
    const ModuleDescriptor* d = ((DESCRIPTOR_FN)GetProcAddress(h, "TestModuleDescriptor"))();
    EXPECT_EQ(d->clsid, nullptr);
    EXPECT_STREQ(d->moduleKey, "");
    EXPECT_EQ(FindModuleInstance(TESTMOD_KEY, 0x407), (HINSTANCE)h);   // key case does not matter

    EXPECT_EQ(Call(h, "DllRegisterServer"), S_OK);
    EXPECT_EQ(Count(CVU_REG_CLASSES), 0);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kLangKey, "Path"), ModuleDir() + "startup_testmod_de.dll");
    // A null class in the descriptor means that no CLSID value is written beside the language.
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kModuleKey, "CLSID"), "<absent>");
    EXPECT_EQ(Call(h, "DllUnregisterServer"), S_OK);
    // The module key itself is gone, not just the language below it, as nothing else was
    // registered there.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kModuleKey));
    FreeLibrary(h);
    EXPECT_EQ(FindModuleInstance(TESTMOD_KEY, 0x407), nullptr);
}

TEST_F(Startup, Regsvr32RegistersAndUnregisters)
{
    const std::string mod = ModuleDir() + "startup_testmod.dll";
    // regsvr32 loads the module in its own process, where this observer is not set, so only the
    // exit code and the registry can be checked. The quotes keep a path with spaces in one piece.
    ASSERT_EQ(Run("regsvr32.exe /s \"" + mod + "\""), 0);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kModuleKey, "Path"), mod);
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, kClsidKey + "\\InprocServer32", nullptr), mod);
    ASSERT_EQ(Run("regsvr32.exe /s /u \"" + mod + "\""), 0);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kModuleKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClsidKey));
}

}  // namespace
