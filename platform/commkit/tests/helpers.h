// Shared pieces of the kit's tests: files, engines by kind, one side of a line.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commkit/gfengines.h"
#include "links.h"

namespace gftest {

enum class Kind { Xmodem, Xmodem1K, Xmodem1KG, Ymodem, YmodemG };
const char* KindName(Kind k);
bool IsBatch(Kind k);
std::unique_ptr<GFTransfer> MakeEngine(Kind k, GFSerial& serial, GFMonitor& monitor, GFTranslateHook* hook = nullptr);

// Short waits, so that faults and refusals cost little time.
GFTimeouts QuickTimeouts();

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

std::vector<unsigned char> RandomBytes(size_t n, unsigned seed);
void WriteFile(const std::string& path, const std::vector<unsigned char>& data);
std::vector<unsigned char> ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// One end of a line with the kit's objects on it.
struct Side {
  explicit Side(GFByteLink* io) : link(io, true), serial(link) {}
  GFComLink link;
  GFSerial serial;
  GFMonitor monitor;
};

// A thread joined however the test leaves its scope; a monitor given is
// aborted first, so a failed expectation cannot leave it waiting.
class Worker {
 public:
  template <class F>
  explicit Worker(F f, GFMonitor* monitor = nullptr) : monitor_(monitor), thread_(f) {}
  ~Worker() {
    if (!thread_.joinable()) return;
    if (monitor_) monitor_->Abort();
    thread_.join();
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  GFMonitor* monitor_;
  std::thread thread_;
};

// Runs send and receive on two threads over the two ends; returns both statuses.
struct PairResult {
  int sent = 0;
  int received = 0;
};
PairResult RunPair(Kind sender, Kind receiver, GFByteLink* a, GFByteLink* b, const std::string& names,
                   const std::string& target, const GFTimeouts& timeouts, GFTranslateHook* receiveHook = nullptr);

}  // namespace gftest
