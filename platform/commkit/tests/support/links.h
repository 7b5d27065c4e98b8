// Lines for tests and benchmarks: an in-memory pipe (with optional faults on
// the way) and, on POSIX, a TCP socket.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "commkit/gfcomlink.h"

namespace gftest {

// One direction of a pipe.
class ByteQueue {
 public:
  explicit ByteQueue(size_t capacity = 1 << 20) : capacity_(capacity) {}
  // Takes what fits; 0 when full.
  int Push(const unsigned char* d, int n);
  // Waits at most timeoutMs; -1 once closed and drained.
  int Pop(unsigned char* out, int n, int timeoutMs);
  void Close();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<unsigned char> q_;
  size_t capacity_;
  bool closed_ = false;
};

// What the way between the two ends does to bytes, per byte, in 1/1,000,000.
struct Faults {
  int drop = 0;
  int corrupt = 0;
  int duplicate = 0;
  unsigned seed = 1;
};

class PipeEnd : public GFByteLink {
 public:
  PipeEnd(std::shared_ptr<ByteQueue> in, std::shared_ptr<ByteQueue> out) : in_(in), out_(out) {}
  int Read(unsigned char* buf, int size, int timeoutMs) override { return in_->Pop(buf, size, timeoutMs); }
  int Write(const unsigned char* data, int n) override;
  bool Cancelled() override { return cancel.load(); }
  void SetFaults(const Faults& f);
  // Ends the peer's reads once it drained what was sent.
  void Close() { out_->Close(); }

  std::atomic<bool> cancel{false};
  std::atomic<long long> written{0};

 private:
  std::shared_ptr<ByteQueue> in_, out_;
  Faults faults_;
  std::mt19937 rng_;
};

// Two connected ends.
struct Pipe {
  explicit Pipe(size_t capacity = 1 << 20);
  std::unique_ptr<PipeEnd> a, b;
};

#ifndef _WIN32
class TcpLink : public GFByteLink {
 public:
  explicit TcpLink(int fd) : fd_(fd) {}
  ~TcpLink() override;
  int Read(unsigned char* buf, int size, int timeoutMs) override;
  int Write(const unsigned char* data, int n) override;
  void Shutdown();

 private:
  int fd_;
};

// Pumps bytes both ways between a TCP line and one end of a pipe, so that
// the pipe's faults lie between a real peer and our engine on the other end.
class Relay {
 public:
  Relay(TcpLink& tcp, PipeEnd& end);
  ~Relay();

 private:
  TcpLink& tcp_;
  PipeEnd& end_;
  std::atomic<bool> stop_{false};
  std::thread in_, out_;
};

// Connects to 127.0.0.1:port, trying for up to timeoutMs; -1 on failure.
int ConnectLoopback(int port, int timeoutMs);
// Listens on 127.0.0.1 on a free port; returns the socket, port in *port.
int ListenLoopback(int* port);
int AcceptOne(int listenFd, int timeoutMs);
int FreePort();
#endif

}  // namespace gftest
