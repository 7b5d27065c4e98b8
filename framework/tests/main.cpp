// The framework tests run as the host runs sessions: the services module
// registered with regsvr32, COM in a single-threaded apartment on the UI
// thread, the module's strings found by its module key.
#include "personality.h"

#include <testsupport/testmain.h>

ORVA_GUID(CLSID_TestPersonality, 0x5B0E33C1, 0x4A4B, 0x4E0C, 0x9C, 0x1D, 0x21, 0x6A, 0x0F, 0x77, 0x3E, 0x01);

extern const ModuleDescriptor g_moduleDescriptor = {
    &CLSID_TestPersonality, "TEST", "Personality\\TEST", "Test personality", -1, "Personality\\TEST", 0};

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll", "textxfer.dll"};
    options.module = &g_moduleDescriptor;
    return orvatest::RunTests(argc, argv, options);
}
