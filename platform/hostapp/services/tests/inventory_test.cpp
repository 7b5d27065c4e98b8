// The inventory lists what module registration wrote.
#include "svc_fixture.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Inventory, FindsTheRegisteredCommMethods)
{
    IInventoryManager2* inv = Create<IInventoryManager2>(CLSID_InventoryManager, IID_IInventoryManager2);
    HANDLE category = nullptr;
    ASSERT_EQ(inv->OpenItem(nullptr, "commmethod", &category), S_OK);   // names ignore case
    std::vector<std::string> names;
    CString name;
    int kind = -1;
    for (int i = 0; inv->EnumItem(category, i, &kind, &name) == S_OK; ++i) {
        EXPECT_EQ(kind, INVENTORY_ITEM);
        names.push_back(name.GetString());
    }
    for (const char* want : {"Telnet", "TCP", "Loopback"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;

    HANDLE item = nullptr;
    ASSERT_EQ(inv->OpenItem(category, "TELNET", &item), S_OK);
    ITEMInfo info{};
    ASSERT_EQ(inv->GetItemInfo(item, &info), S_OK);
    EXPECT_TRUE(IsEqualCLSID(info.clsid, CLSID_TelnetCommMethod));
    EXPECT_STREQ(info.moduleKey, "CommMethod\\Telnet");
    EXPECT_NE(strstr(info.path, "orvasvc.dll"), nullptr);

    // Handles stay valid across a refresh; unknown names and handles are errors.
    ASSERT_EQ(inv->Refresh(), S_OK);
    EXPECT_EQ(inv->GetItemInfo(item, &info), S_OK);
    HANDLE none = nullptr;
    EXPECT_NE(inv->OpenItem(category, "Serial", &none), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(inv->EnumItem(reinterpret_cast<HANDLE>(0x1234), 0, &kind, &name), E_INVALIDARG);
    inv->Release();
}

bool KeyExists(HKEY root, const std::string& path)
{
    HKEY k;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// Another program installing or removing a module while the inventory reads
// the registry must not hide the categories around it.
TEST(Inventory, SiblingKeysComingAndGoingHideNothing)
{
    const std::string sibling = "Software\\Orvanel\\Modules\\AAInventoryRace" + std::to_string(GetCurrentProcessId());
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            HKEY k;
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, sibling.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE,
                                nullptr, &k, nullptr) == ERROR_SUCCESS)
                RegCloseKey(k);
            Sleep(1);
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, sibling.c_str());
            Sleep(1);
        }
    });
    int missing = 0;
    for (int i = 0; i < 300; ++i) {
        IInventoryManager2* inv = Create<IInventoryManager2>(CLSID_InventoryManager, IID_IInventoryManager2);
        HANDLE category = nullptr;
        if (!inv || inv->OpenItem(nullptr, "CommMethod", &category) != S_OK)
            ++missing;
        if (inv)
            inv->Release();
    }
    stop = true;
    churn.join();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, sibling.c_str());
    EXPECT_EQ(missing, 0);
}

// Registration and unregistration write and remove the classes and the
// inventory entries. They run against a private copy of HKCR and HKLM, so
// tests running at the same time keep the real registration.
TEST(Registration, UnregisterRemovesWhatRegisterWrote)
{
    const std::string root = "Software\\OrvaSvcRegistrationTest" + std::to_string(GetCurrentProcessId());
    const char* kRoot = root.c_str();
    RegDeleteTreeA(HKEY_CURRENT_USER, kRoot);
    HKEY classes, machine;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\Classes").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &classes, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\Machine").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &machine, nullptr), ERROR_SUCCESS);
    HMODULE dll = LoadLibraryA("orvasvc.dll");
    ASSERT_NE(dll, nullptr);
    auto reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(dll, "DllRegisterServer"));
    auto unreg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(dll, "DllUnregisterServer"));
    ASSERT_TRUE(reg && unreg);

    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, classes), ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine), ERROR_SUCCESS);
    const std::string telnetClass = "CLSID\\{9AAB7B5A-2E8F-4837-ABD7-86ABB29D51B9}\\InprocServer32";
    const std::string telnetItem = "Software\\Orvanel\\Modules\\CommMethod\\Telnet";
    HRESULT registered = reg();
    bool classWritten = KeyExists(HKEY_CLASSES_ROOT, telnetClass);
    bool itemWritten = KeyExists(HKEY_LOCAL_MACHINE, telnetItem);
    HRESULT unregistered = unreg();
    bool classLeft = KeyExists(HKEY_CLASSES_ROOT, telnetClass);
    bool itemLeft = KeyExists(HKEY_LOCAL_MACHINE, telnetItem);
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);

    EXPECT_EQ(registered, S_OK);
    EXPECT_TRUE(classWritten);
    EXPECT_TRUE(itemWritten);
    EXPECT_EQ(unregistered, S_OK);
    EXPECT_FALSE(classLeft);
    EXPECT_FALSE(itemLeft);
    // The real registration is untouched.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, telnetClass));
    RegCloseKey(classes);
    RegCloseKey(machine);
    RegDeleteTreeA(HKEY_CURRENT_USER, kRoot);
    FreeLibrary(dll);
}

}  // namespace
