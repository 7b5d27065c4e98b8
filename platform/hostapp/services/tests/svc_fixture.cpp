#include "svc_fixture.h"

CommDataBlock* TextBlock(const std::string& text)
{
    auto* b = static_cast<CommDataBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CommDataBlock)));
    b->reserved = COMM_BLOCK_LIVE;
    size_t n = text.size() < COMM_BLOCK_PAYLOAD ? text.size() : COMM_BLOCK_PAYLOAD;
    memcpy(b->data, text.data(), n);
    b->length = DWORD(n);
    return b;
}

std::string BlockText(const CommDataBlock* b)
{
    return std::string(reinterpret_cast<const char*>(b->data), b->length);
}

void FreeTestBlock(CommDataBlock* b)
{
    b->reserved = 0;
    HeapFree(GetProcessHeap(), 0, b);
}

int RunProgram(const std::string& commandLine, DWORD timeoutMs)
{
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi;
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

std::string TempPath(const std::string& name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "orvasvc_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// The services are used as the host uses them: registered with regsvr32,
// created through COM from a single-threaded apartment.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int reg = RunProgram("regsvr32 /s orvasvc.dll");
    if (reg != 0) {
        fprintf(stderr, "regsvr32 orvasvc.dll failed: %d\n", reg);
        return 1;
    }
    int r = RUN_ALL_TESTS();
    CoUninitialize();
    return r;
}
