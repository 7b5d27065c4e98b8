// Throughput of the Wyse engine on a 16 MiB stream of mixed text, cursor addressing,
// attributes and line drawing in 1 KiB blocks, beside libvterm with its screen layer
// fed the equivalent VT stream. Times are this thread's CPU time, best of three rounds.
#include <vterm.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <cstdio>
#include <functional>
#include <string>

#include "wyse_engine.h"
#include "wyse_mixed_stream.h"

namespace {
class NullHost : public ITextHost {
public:
    bool IsOnline() override { return true; }
    void SendData(const char*, size_t) override {}
};

struct Figures {
    double seconds = 0, meanBlockUs = 0, worstBlockUs = 0;
    size_t bytes = 0;
    double MBps() const { return double(bytes) / seconds / 1e6; }
};

// CPU time of this thread: other processes on the machine do not count.
double ThreadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

Figures RunOnce(const std::string& data, const std::function<void(const char*, size_t)>& feed) {
    Figures f;
    f.bytes = data.size();
    size_t blocks = 0;
    for (size_t i = 0; i < data.size(); i += 1024) {
        size_t n = std::min<size_t>(1024, data.size() - i);
        double t0 = ThreadSeconds();
        feed(data.data() + i, n);
        double us = (ThreadSeconds() - t0) * 1e6;
        f.seconds += us * 1e-6;
        f.worstBlockUs = std::max(f.worstBlockUs, us);
        ++blocks;
    }
    f.meanBlockUs = f.seconds * 1e6 / double(blocks);
    return f;
}

// The best of three rounds (each round feeds the whole stream to a fresh terminal).
Figures Run(const std::string& data, const std::function<std::function<void(const char*, size_t)>()>& fresh) {
    Figures best;
    for (int round = 0; round < 3; ++round) {
        Figures f = RunOnce(data, fresh());
        if (round == 0 || f.seconds < best.seconds) best = f;
    }
    return best;
}

void Print(const char* name, const Figures& f) {
    std::printf("%-28s %9.1f MB/s  %8.2f us/KiB mean  %8.2f us/KiB worst  (%zu bytes, %.3f s CPU)\n", name, f.MBps(),
                f.meanBlockUs, f.worstBlockUs, f.bytes, f.seconds);
}
}  // namespace

int main() {
    const MixedStreams streams = MakeMixedStreams(16u << 20, 2024);

    NullHost host;
    std::unique_ptr<CWyseEngine> engine;
    Figures wyse = Run(streams.wyse, [&] {
        engine = std::make_unique<CWyseEngine>();
        engine->Init(&host);
        engine->OnDocumentLoaded();
        engine->SetActive(true);
        return [&](const char* p, size_t n) { engine->HostDataReceived(p, int(n)); };
    });

    VTerm* vt = nullptr;
    Figures vterm = Run(streams.vt, [&] {
        if (vt) vterm_free(vt);
        vt = vterm_new(24, 80);
        vterm_set_utf8(vt, 0);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        return [&](const char* p, size_t n) { vterm_input_write(vt, p, n); };
    });
    vterm_free(vt);

    Print("wyse engine (Wyse stream)", wyse);
    Print("libvterm + screen (VT)", vterm);
    std::printf("throughput ratio (MB/s): %.2f x; same content, time ratio: %.2f x\n", wyse.MBps() / vterm.MBps(),
                vterm.seconds / wyse.seconds);
    return 0;
}
