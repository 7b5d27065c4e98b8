// Feeds arbitrary bytes to the ZMODEM receiver as the sender's side of the line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "zmodem_receiver.h"

namespace {

// Serves the input in pieces once the receiver has spoken; closes when it is used up.
class FuzzPort : public zm::ZmodemPort {
 public:
  FuzzPort(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Receive(uint8_t* buffer, int max, int) override {
    if (!spoke_) return 0;
    if (pos_ >= size_) return -1;
    size_t piece = 1 + (size_ - pos_ > 0 ? data_[pos_] % 97 : 0);
    size_t n = std::min({piece, size_ - pos_, static_cast<size_t>(max)});
    std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
  }
  int Send(const uint8_t*, int length) override {
    spoke_ = true;
    return length;
  }
  bool Closing() override { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool spoke_ = false;
};

class FuzzOwner : public zm::ZmodemOwner {
 public:
  FuzzOwner(zm::ZmodemPort* port, const std::string& dir) : port_(port), dir_(dir) {}
  zm::ZmodemTransferRecord* Record() override { return &record_; }
  zm::ZmodemPort* Port() override { return port_; }
  std::string ReceiveDirectory() override { return dir_; }

 private:
  zm::ZmodemTransferRecord record_;
  zm::ZmodemPort* port_;
  std::string dir_;
};

// Received files go to one reused directory.
std::string FuzzDir() {
  static std::string dir = [] {
    std::string d = "/tmp/zm-fuzz-out";
    mkdir(d.c_str(), 0700);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  FuzzPort port(data, size);
  FuzzOwner owner(&port, FuzzDir());
  zm::CZmodemReceiver r(&owner);
  if (!r.Init()) return 0;
  for (int steps = 0; steps < 100000 && r.Step() == 2; ++steps) {
  }
  return 0;
}
