// The framework tests run as the host runs sessions: the services module
// registered with regsvr32, COM in a single-threaded apartment on the UI
// thread, the module's strings found by its module key.
#include "personality.h"

#include <afx/testhook.h>
#include <host/cvutil32.h>
#include <gtest/gtest.h>

ORVA_GUID(CLSID_TestPersonality, 0x5B0E33C1, 0x4A4B, 0x4E0C, 0x9C, 0x1D, 0x21, 0x6A, 0x0F, 0x77, 0x3E, 0x01);

extern const ModuleDescriptor g_moduleDescriptor = {
    &CLSID_TestPersonality, "TEST", "Personality\\TEST", "Test personality", -1, "Personality\\TEST", 0};

int RunProgram(const char* commandLine)
{
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi;
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (int reg = RunProgram("regsvr32 /s orvasvc.dll")) {
        fprintf(stderr, "regsvr32 orvasvc.dll failed: %d\n", reg);
        return 1;
    }
    RegisterModule(1, &g_moduleDescriptor, GetModuleHandleA(nullptr));
    AfxTestHook::Install();
    int r = RUN_ALL_TESTS();
    AfxTestHook::Uninstall();
    UnregisterModule(1, &g_moduleDescriptor, GetModuleHandleA(nullptr));
    CoUninitialize();
    return r;
}
