// Any byte stream, fed in pieces, with keys and text reads in between.
#include <cstddef>
#include <cstdint>

#include "vt420_core.h"

namespace {
// One object serves as host, printer and display. Adding up lengths keeps no data, so long output
// costs no memory here.
class Sink : public scan420::HostSink, public scan420::PrinterSink, public scan420::DisplaySink {
 public:
  void SendToHost(const char* d, size_t n) override { bytes += n; }
  void PrintBytes(const char* d, size_t n) override { bytes += n; }
  void RowChanged(int row, int c0, int c1) override { bytes += static_cast<size_t>(c1 - c0 + 1); }
  size_t bytes = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scan420::Config cfg;
  cfg.history_lines = 50;
  scan420::Vt420Core core(cfg);
  Sink sink;
  core.SetHostSink(&sink);
  core.SetPrinterSink(&sink);
  core.SetDisplaySink(&sink);
  size_t i = 0;
  while (i < size) {
    // The input picks its own block size, 1 to 61 bytes, and the picking byte is also fed to the
    // core.
    const size_t n = 1 + (data[i] % 61);
    const size_t take = n < size - i ? n : size - i;
    core.Receive(data + i, take);
    i += take;
    core.Flush();
    // A block ending in 0x7F triggers a key press, chosen by the next byte, which is still fed
    // afterwards.
    if (i < size && data[i - 1] == 0x7F) core.KeyPress(static_cast<scan420::Key>(data[i] % 52), data[i] & 3);
  }
  // Must come first: SelectedText returns at once when nothing is selected.
  core.SelectAll(true);
  (void)core.SelectedText(true);
  (void)core.SelectedText(false);
  (void)core.ScreenText();
  (void)core.StatusLineText();
  core.SelectWordAt({core.CursorRow(), core.CursorCol()});
  core.CopyScreenToHistory();
  return 0;
}
