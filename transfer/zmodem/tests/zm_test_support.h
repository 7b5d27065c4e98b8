// Lines, peers and an owner for the ZMODEM engine tests and the benchmark.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "zmodem_session.h"

namespace zmt {

// One direction of an in-memory line with a bounded capacity.
class Channel {
 public:
  explicit Channel(size_t capacity) : capacity_(capacity) {}
  int Write(const uint8_t* data, int length);           // bytes taken; 0 when full
  int Read(uint8_t* out, int max, int timeoutMs);       // -1 once closed and empty
  void Close();
  void Clear();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<uint8_t> q_;
  size_t capacity_;
  bool closed_ = false;
};

// One end of a duplex in-memory line.
class PipePort : public zm::ZmodemPort {
 public:
  PipePort(std::shared_ptr<Channel> in, std::shared_ptr<Channel> out) : in_(in), out_(out) {}
  int Receive(uint8_t* buffer, int max, int timeoutMs) override { return in_->Read(buffer, max, timeoutMs); }
  int Send(const uint8_t* data, int length) override { return out_->Write(data, length); }
  void Close() { out_->Close(); in_->Close(); }

 private:
  std::shared_ptr<Channel> in_, out_;
};

struct PipePair {
  explicit PipePair(size_t capacity);
  std::unique_ptr<PipePort> a, b;
};

// Spoils bytes of a line in both directions at a set rate (drop, flip one bit,
// duplicate), reproducibly from a seed; can inject bytes into what is received.
class FaultPort : public zm::ZmodemPort {
 public:
  FaultPort(zm::ZmodemPort* inner, double rate, uint32_t seed) : inner_(inner), rate_(rate), rng_(seed) {}
  int Receive(uint8_t* buffer, int max, int timeoutMs) override;
  int Send(const uint8_t* data, int length) override;
  bool Closing() override { return inner_->Closing(); }
  // After `after` received bytes, `bytes` are delivered in place of the line's.
  void InjectAfter(int64_t after, std::vector<uint8_t> bytes) { injectAt_ = after; inject_ = std::move(bytes); }
  int Faults() const { return faults_; }

 private:
  void Spoil(std::vector<uint8_t>& v);
  zm::ZmodemPort* inner_;
  double rate_;
  std::mt19937 rng_;
  std::mutex m_;
  int faults_ = 0;
  int64_t received_ = 0, injectAt_ = -1;
  std::vector<uint8_t> inject_;
  std::vector<uint8_t> pendingSend_;
};

// A simple owner: settings, file list, target directory, and what happened.
class TestOwner : public zm::ZmodemOwner {
 public:
  explicit TestOwner(zm::ZmodemPort* port) : port_(port) {}
  zm::ZmodemTransferRecord* Record() override { return &record; }
  zm::ZmodemPort* Port() override { return port_; }
  zm::ZmodemSettings Settings() override { return settings; }
  std::vector<zm::ZmodemSendEntry> FilesToSend() override { return files; }
  std::string ReceiveDirectory() override { return directory; }
  bool AskOverwrite(const std::string&) override { ++asked; return answerOverwrite; }
  void ShowError(int code, const std::string&) override { errorsShown.push_back(code); }
  void SetLastResult(int r) override { lastResult = r; }
  void FileEnded(const std::string& path, int result) override {
    std::lock_guard<std::mutex> g(m);
    ended.push_back({path, result});
  }
  void UpdateStatus(int) override {
    positions.push_back(record.position);
    if (abortAtPosition >= 0 && record.position >= abortAtPosition) record.abortRequested = 1;
  }
  int EndedResult(const std::string& nameSuffix) {
    std::lock_guard<std::mutex> g(m);
    for (auto& e : ended)
      if (e.first.size() >= nameSuffix.size() && e.first.compare(e.first.size() - nameSuffix.size(), nameSuffix.size(), nameSuffix) == 0)
        return e.second;
    return 99;
  }

  zm::ZmodemTransferRecord record;
  zm::ZmodemSettings settings;
  std::vector<zm::ZmodemSendEntry> files;
  std::string directory = ".";
  bool answerOverwrite = false;
  int asked = 0;
  std::vector<int> errorsShown;
  int lastResult = 0;
  int64_t abortAtPosition = -1;
  std::vector<int64_t> positions;
  std::mutex m;
  std::vector<std::pair<std::string, int>> ended;

 private:
  zm::ZmodemPort* port_;
};

// Files and directories.
std::string MakeTempDir(const std::string& tag);
void RemoveTree(const std::string& dir);
std::string JoinPath(const std::string& dir, const std::string& name);
struct TempDir {  // removed with its files when it goes out of scope
  explicit TempDir(const std::string& tag) : path(MakeTempDir(tag)) {}
  ~TempDir() { RemoveTree(path); }
  std::string path;
};
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed);
std::vector<uint8_t> EveryByteValue();  // all 256 values plus runs of ZDLE, XON, XOFF and CR-@-CR
void WriteFile(const std::string& path, const std::vector<uint8_t>& data);
bool ReadFile(const std::string& path, std::vector<uint8_t>& data);

// Runs our sender and our receiver against each other over `line` ports.
struct EngineRun {
  int sendResult = -1, receiveResult = -1;
  int sendOutcome = 0, receiveOutcome = 0;
};
EngineRun RunBothEngines(TestOwner& sender, TestOwner& receiver);

#ifndef _WIN32
// A TCP socket to a peer.
class SocketPort : public zm::ZmodemPort {
 public:
  explicit SocketPort(int fd) : fd_(fd) {}
  ~SocketPort() override;
  int Receive(uint8_t* buffer, int max, int timeoutMs) override;
  int Send(const uint8_t* data, int length) override;
  bool Closing() override { return closing_; }
  void SetClosing() { closing_ = true; }

 private:
  int fd_;
  std::atomic<bool> closing_{false};
};

// An lrzsz program behind socat on a free loopback port:
//   socat TCP-LISTEN:PORT,bind=127.0.0.1,reuseaddr EXEC:"<command>",nofork
class SocatPeer {
 public:
  SocatPeer(const std::string& command, const std::string& workDir);
  ~SocatPeer();
  bool Connected() const { return port_ != nullptr; }
  SocketPort* Port() { return port_.get(); }
  // Waits for socat (and the peer) to end; its exit status, or -1 after killing it.
  int Wait(int timeoutMs);
  std::string Log() const;

 private:
  int pid_ = -1;
  std::string log_;
  std::unique_ptr<SocketPort> port_;
};

int FreePort();  // a loopback TCP port that was free a moment ago
#endif

double Seconds();
double CpuSeconds();  // processor time this process has used

}  // namespace zmt
