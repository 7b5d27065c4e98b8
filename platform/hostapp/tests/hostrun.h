// Test helpers: run a program of the build directory with its standard
// error captured, and register COM servers with regsvr32.
#pragma once

#include <windows.h>

#include <string>

struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string err;          // standard error
    bool timedOut = false;
};

// The directory of the test program (the build's bin), with a backslash.
inline std::string BinDir()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1);
}

// Runs "program args" from the bin directory; ends it after timeoutMs.
inline RunResult RunProgram(const std::string& program, const std::string& args, DWORD timeoutMs = 60000)
{
    RunResult r;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readErr = nullptr, writeErr = nullptr;
    CreatePipe(&readErr, &writeErr, &sa, 0);
    SetHandleInformation(readErr, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si = {sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = nul;
    si.hStdError = writeErr;
    PROCESS_INFORMATION pi = {};
    std::string line = "\"" + BinDir() + program + "\" " + args;
    BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, BinDir().c_str(), &si, &pi);
    CloseHandle(writeErr);
    CloseHandle(nul);
    if (!started) {
        CloseHandle(readErr);
        r.err = "cannot start " + program;
        return r;
    }
    // Read standard error on a thread so a full pipe cannot stall the child.
    struct Reader {
        HANDLE pipe;
        std::string text;
        static DWORD WINAPI Run(void* p)
        {
            Reader* self = static_cast<Reader*>(p);
            char buf[512];
            DWORD n = 0;
            while (ReadFile(self->pipe, buf, sizeof buf, &n, nullptr) && n)
                self->text.append(buf, n);
            return 0;
        }
    } reader{readErr, {}};
    HANDLE thread = CreateThread(nullptr, 0, Reader::Run, &reader, 0, nullptr);
    if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        r.timedOut = true;
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    GetExitCodeProcess(pi.hProcess, &r.exitCode);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(readErr);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    r.err = reader.text;
    return r;
}

// regsvr32 [/u] /s on a module of the bin directory; true on success.
inline bool RegisterServer(const std::string& module, bool unregister = false)
{
    char sys[MAX_PATH] = {};
    GetSystemDirectoryA(sys, MAX_PATH);
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    std::string line = std::string("\"") + sys + "\\regsvr32.exe\" /s " + (unregister ? "/u " : "") + "\"" + BinDir() +
                       module + "\"";
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, BinDir().c_str(), &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0;
}

// Writes a file of the test's temporary directory; answers its path.
inline std::string WriteTempFile(const std::string& name, const std::string& text)
{
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, text.data(), (DWORD)text.size(), &n, nullptr);
    CloseHandle(h);
    return path;
}

inline std::string ReadWholeFile(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        text.append(buf, n);
    CloseHandle(h);
    return text;
}
