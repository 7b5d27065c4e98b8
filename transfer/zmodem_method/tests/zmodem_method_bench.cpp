// One transfer through the whole session path (transfer object, block
// queues, raw TCP method, loopback TCP) to or from a peer on a port; prints
// the elapsed time and this process's CPU time, and the CPU time spent while
// the object sits idle in the session. xfer_bench.py runs it beside lrzsz.
//   zmodem_method_bench receive PORT DIR
//   zmodem_method_bench send PORT FILE
//   zmodem_method_bench pass PORT BYTES   (plain data through the idle object)
//   zmodem_method_bench line PORT BYTES   (the same without the object: the line's own rate)
#include "xfer_session.h"

#include <cstdio>

namespace {

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& f) { return ((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

int Run(int argc, char** argv)
{
    if (argc != 4 ||
        (strcmp(argv[1], "receive") != 0 && strcmp(argv[1], "send") != 0 && strcmp(argv[1], "pass") != 0 &&
         strcmp(argv[1], "line") != 0)) {
        fprintf(stderr, "usage: zmodem_method_bench receive PORT DIR | send PORT FILE | pass|line PORT BYTES\n");
        return 2;
    }
    bool receiving = strcmp(argv[1], "receive") == 0;
    bool lineOnly = strcmp(argv[1], "line") == 0;
    bool passing = lineOnly || strcmp(argv[1], "pass") == 0;
    Session s(CLSID_RawTcpCommMethod);
    if (!lineOnly)
        s.AttachTransfer();
    if (!s.initialized && !lineOnly) {
        fprintf(stderr, "the transfer object did not initialize\n");
        return 1;
    }
    // Idle: the object is spliced in and nothing arrives.
    double idleCpu = CpuSeconds();
    s.PumpUntil([] { return false; }, 2000);
    idleCpu = CpuSeconds() - idleCpu;

    if (receiving)
        s.Fire("XferSetXferDir", reinterpret_cast<EVENTWORD>(argv[3]));
    if (!s.Connect(argv[2])) {
        fprintf(stderr, "no connection to port %s\n", argv[2]);
        return 1;
    }
    double cpu = CpuSeconds();
    DWORD start = GetTickCount();
    if (passing) {
        size_t bytes = size_t(atoll(argv[3]));
        // The terminal's side takes what arrives.
        while (s.received.size() < bytes && s.PumpUntil([&] { return s.received.size() >= bytes; }, 60000)) {
        }
        s.received.clear();
    } else if (receiving) {
        if (!s.PumpUntil([&] { return s.filesReceived.count > 0 && s.State() == XFER_STATE_IDLE; }, 900000)) {
            fprintf(stderr, "the transfer did not end\n");
            return 1;
        }
    } else {
        IDispatch* d = nullptr;
        s.xfer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
        VARIANT r;
        VariantInit(&r);
        Invoke(d, L"SendFile", DISPATCH_METHOD, {Text(argv[3])}, &r);
        d->Release();
    }
    DWORD elapsed = GetTickCount() - start;
    cpu = CpuSeconds() - cpu;
    int result = passing ? XFER_RESULT_SUCCESS : int(s.Fire("XferLastError", 0));
    printf("RESULT %d ELAPSED_MS %lu CPU_S %.3f IDLE_CPU_S %.3f\n", result, elapsed, cpu, idleCpu);
    return result == XFER_RESULT_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    AfxOleInit();
    if (!RegisterServers())
        return 1;
    int r = Run(argc, argv);
    AfxOleTerm();
    return r;
}
