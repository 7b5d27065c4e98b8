// The inventory lists what module registration wrote.
#include "svc_fixture.h"

#include <algorithm>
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

// regsvr32 /u takes the classes and the inventory entries away again.
TEST(Registration, UnregisterAndRegisterAgain)
{
    ASSERT_EQ(RunProgram("regsvr32 /s /u orvasvc.dll"), 0);
    IUnknown* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TelnetCommMethod, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&p)),
              REGDB_E_CLASSNOTREG);
    HKEY k;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvanel\\Modules\\CommMethod\\Telnet", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    ASSERT_EQ(RunProgram("regsvr32 /s orvasvc.dll"), 0);
    IEventManager* em = Create<IEventManager>(CLSID_EventManager, IID_IEventManager);
    ASSERT_NE(em, nullptr);
    em->Release();
}

}  // namespace
