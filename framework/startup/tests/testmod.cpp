// A program module for the start-up and localization tests.
#include <modstart.h>

// {5E0C2B9A-8F11-4C5D-9C3E-2A7B61D0F4A1}
static const CLSID CLSID_TestModule = {0x5e0c2b9a, 0x8f11, 0x4c5d, {0x9c, 0x3e, 0x2a, 0x7b, 0x61, 0xd0, 0xf4, 0xa1}};

extern const ModuleDescriptor g_moduleDescriptor = {
    &CLSID_TestModule, "TEST", "Test\\StartupModule", "Start-up test module", 5, "Test\\StartupModule", 4242};

extern "C" __declspec(dllexport) const ModuleDescriptor* TestModuleDescriptor()
{
    return &g_moduleDescriptor;
}
