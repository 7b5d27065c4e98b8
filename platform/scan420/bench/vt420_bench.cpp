// Throughput of the VT420 core beside libvterm with its screen layer, on the
// same 16 MiB stream (text, SGR, cursor addressing, scrolling regions, line
// drawing) fed in 1 KiB blocks.
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "vt420_core.h"

namespace {

// Generates one pseudo-random host stream and measures how fast two terminal emulators consume it.
// main builds the stream once, then gives a new core and a new libvterm terminal the same blocks
// in three rounds. Run does the timing and takes the emulator as a callable. Both callables flush
// their display output after every block, so that work falls inside the measured time, and the
// fastest round is the one reported.
std::string MakeStream(size_t size) {
  std::mt19937 rng(420);
  std::string s;
  s.reserve(size + 256);
  const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "VT420", "terminal", "0123456789"};
  while (s.size() < size) {
    switch (rng() % 10) {
      case 0:
        s += "\x1b[" + std::to_string(1 + rng() % 24) + ";" + std::to_string(1 + rng() % 70) + "H";
        break;
      case 1:
        s += "\x1b[" + std::to_string(rng() % 2) + ";" + std::to_string(30 + rng() % 8) + "m";
        break;
      case 2: {
        // With top 10 the bottom is 15 to 22, so the region fits 24 rows. Three line feeds from
        // row 13 scroll once if the bottom is 15 and not at all if it is lower.
        const int top = 1 + rng() % 10;
        s += "\x1b[" + std::to_string(top) + ";" + std::to_string(top + 5 + rng() % 8) + "r\x1b[" +
             std::to_string(top + 3) + ";1H\n\n\n\x1b[r";
        break;
      }
      case 3:
        s += "\x1b(0lqqqqqqqqqqk\r\nx          x\r\nmqqqqqqqqqqj\x1b(B";
        break;
      case 4:
        s += "\x1b[K\x1b[m";
        break;
      default:
        for (int i = 0; i < 8; ++i) {
          s += words[rng() % 8];
          s += ' ';
        }
        s += "\r\n";
        break;
    }
  }
  // The loop overshoots by up to one piece, so the cut may fall inside an escape sequence.
  s.resize(size);
  return s;
}

struct CountSink : scan420::DisplaySink {
  // Both columns are inclusive: a report of 0 to 79 adds 80 cells.
  void RowChanged(int, int c0, int c1) override { cells += static_cast<size_t>(c1 - c0 + 1); }
  size_t cells = 0;
};

template <class Feed>
double Run(const std::string& data, Feed feed) {
  const auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < data.size(); i += 1024) feed(data.data() + i, std::min<size_t>(1024, data.size() - i));
  const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
  // The unit is 1024 * 1024 bytes, so 16 MiB in 0.1 s gives 160.
  return static_cast<double>(data.size()) / (1024.0 * 1024.0) / dt.count();
}

}  // namespace

int main() {
  const std::string data = MakeStream(16u << 20);

  double core_best = 0, vterm_best = 0;
  for (int round = 0; round < 3; ++round) {
    scan420::Vt420Core core;
    CountSink sink;
    core.SetDisplaySink(&sink);
    core_best = std::max(core_best, Run(data, [&](const char* p, size_t n) {
                           core.Receive(p, n);
                           core.Flush();
                         }));

    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_best = std::max(vterm_best, Run(data, [&](const char* p, size_t n) {
                            vterm_input_write(vt, p, n);
                            vterm_screen_flush_damage(screen);
                          }));
    // The screen obtained from vt belongs to it and is released here too.
    vterm_free(vt);
  }
  std::printf("stream: %zu bytes in 1 KiB blocks, 80x24, best of 3\n", data.size());
  std::printf("vt420 core:            %8.1f MB/s\n", core_best);
  std::printf("libvterm (with screen): %8.1f MB/s\n", vterm_best);
  std::printf("ratio core/libvterm:   %8.2f\n", core_best / vterm_best);
  return 0;
}
