// Feeds arbitrary bytes to the receivers as the sender's side of the line.
// The first byte picks the engine and the padding rule; then pieces follow,
// each a length byte and that many bytes, length 0 standing for a time-out.
// fuzz/seeds holds well-formed streams in this form.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "commkit/gfengines.h"

namespace {

// The input as the line, then gone; whatever is written is dropped.
class FuzzLink : public GFByteLink {
 public:
  FuzzLink(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  int Read(unsigned char* buf, int size, int) override {
    if (left_ == 0) {
      if (at_ == n_) return -1;
      left_ = d_[at_++];
      if (left_ == 0) return 0;  // a time-out
    }
    size_t take = std::min<size_t>({static_cast<size_t>(size), n_ - at_, left_});
    if (take == 0) return -1;
    std::memcpy(buf, d_ + at_, take);
    at_ += take;
    left_ -= take;
    return static_cast<int>(take);
  }
  int Write(const unsigned char*, int n) override { return n; }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t at_ = 0;
  size_t left_ = 0;
};

struct NoTranslation : GFTranslateHook {
  void XlateBuffer(unsigned char*, int, int) override {}
};

// Received files go to a directory under the working directory (the build
// tree when run by CTest), emptied after every input.
const std::string& Dir() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::current_path() / "commkit-fuzz-out").string();
    std::error_code ec;
    std::filesystem::remove_all(d, ec);
    std::filesystem::create_directories(d, ec);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& dir = Dir();
  FuzzLink line(data + 1, size - 1);
  GFComLink link(&line, true);
  GFSerial serial(link);
  GFMonitor monitor;
  NoTranslation hook;
  hook.promptBeforeOverwrite = 0;
  GFTimeouts t;
  t.startIntervalMs = t.byteMs = t.blockMs = t.ackMs = t.senderStartMs = 0;
  GFTransfer* engine = nullptr;
  switch (data[0] % 5) {
    case 0: engine = new GFXmodem(serial, monitor, &hook); break;
    case 1: engine = new GFXmodem1K(serial, monitor, &hook); break;
    case 2: engine = new GFXmodem1KG(serial, monitor, &hook); break;
    case 3: engine = new GFYmodem(serial, monitor, &hook); break;
    default: engine = new GFYmodemG(serial, monitor, &hook); break;
  }
  engine->SetTimeouts(t);
  engine->SetPadding(data[0] & 0x80 ? GFPadding::Keep : GFPadding::Strip);
  bool batch = data[0] % 5 >= 3;
  engine->Receive(batch ? (dir + "/").c_str() : (dir + "/x.bin").c_str());
  delete engine;
  // Received names stay inside the directory; empty it for the next input.
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry.path(), ec);
  return 0;
}
