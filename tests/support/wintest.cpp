/*
 * Holds what the test programs share: running other programs, temp files, message pumping with a
 * time limit, communication blocks and a COM class made to fail. PumpUntil is the base of the
 * waiting code, and its condition is tested on the calling thread between rounds of messages.
 * Blocks come from the process heap through TextBlock and go back through FreeTestBlock.
 */
#include <testsupport/wintest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace orvatest {

// Returns the exit code, or -1 if the program did not start or ran out of time; in the latter case
// it is ended, not left running.
int RunProgram(const std::string& commandLine, DWORD timeoutMs)
{
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi;
    // CreateProcess takes a writable buffer, hence the copy.
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

std::string ProgramDir()
{
    char self[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir = self;
    // Keeps the last backslash, so a file name can be appended directly.
    return dir.substr(0, dir.find_last_of('\\') + 1);
}

int RegisterServer(const std::string& dll)
{
    return RunProgram("regsvr32 /s \"" + ProgramDir() + dll + "\"");
}

// The first call counts the terminating NUL and the second does not: "abc" gives 4, then 3, and
// the resize drops the spare character. An unset variable and an empty one both give "".
std::string Env(const char* name)
{
    DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
    if (!n)
        return "";
    std::string value(n, '\0');
    n = GetEnvironmentVariableA(name, &value[0], n);
    value.resize(n);
    return value;
}

// For unit.exe in process 42, "a.ps" becomes "unit_42_a.ps" in the temp directory. The same name
// gives the same path again within a process, and no file is created.
std::string TempPath(const std::string& name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string program = ProgramDir();
    char self[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string base = self + program.size();
    base = base.substr(0, base.find_last_of('.'));
    return std::string(dir) + base + "_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// A file that cannot be opened reads as empty. Binary mode keeps line ends as they are.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    return bool(out);
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Tests the condition at least once, even with a limit of 0, and runs the hook before it so the
// condition sees fresh data.
bool PumpUntil(const std::function<bool()>& pred, DWORD ms, const std::function<void()>& each)
{
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (each)
            each();
        if (pred())
            return true;
        // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        if (GetTickCount() - start > ms)
            return false;
        // Wakes for a message, or after 5 ms for conditions that change without one.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms)
{
    DWORD start = GetTickCount();
    // The extra second lets the condition end the wait, not the limit.
    PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

std::string LineEndText(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string data(size, '\0');
    for (char& c : data) {
        unsigned r = rng() % 16;
        // Of 16 draws, 0 gives CR, 1 LF, 2 a random byte and 3 to 15 the letters 'd' to 'p'. The
        // same seed gives the same data.
        c = r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? char(rng() & 0xFF) : char('a' + r);
    }
    return data;
}

CommDataBlock* TextBlock(const std::string& text)
{
    auto* b = static_cast<CommDataBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CommDataBlock)));
    b->reserved = COMM_BLOCK_LIVE;
    // Text beyond the payload is cut off, so longer text must be split by the caller.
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

// While this object lives, in-process creation of the class reaches CreateInstance below, which
// returns the chosen failure. COM must be initialized first; a cookie of 0 means there is nothing
// to revoke.
ClassFailsHere::ClassFailsHere(const CLSID& clsid, HRESULT failure) : failure(failure)
{
    if (CoRegisterClassObject(clsid, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie) != S_OK)
        cookie = 0;
}

ClassFailsHere::~ClassFailsHere()
{
    if (cookie)
        CoRevokeClassObject(cookie);
}

STDMETHODIMP ClassFailsHere::QueryInterface(REFIID iid, void** out)
{
    *out = iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
}

STDMETHODIMP ClassFailsHere::CreateInstance(IUnknown*, REFIID, void** out)
{
    *out = nullptr;
    return failure;
}

}  // namespace orvatest
