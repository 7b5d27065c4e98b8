// The German language module of the test module. Its resource key differs
// from the owner's in case only, as the shipped language modules do.
#include <modstart.h>

extern const ModuleDescriptor g_moduleDescriptor = {
    nullptr, "", "", "German resources for the start-up test module", -1, "Test\\STARTUPmodule", 4242};
extern const LANGID g_moduleLangID = 0x407;

extern "C" __declspec(dllexport) const ModuleDescriptor* TestModuleDescriptor()
{
    return &g_moduleDescriptor;
}
