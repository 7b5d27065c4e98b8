/*
 * Carries bytes between the two sides of a test, either in memory or over loopback TCP. A pipe is
 * two bounded queues crossed over, and each end can spoil what it writes at a set rate. A relay
 * joins such an end to a socket with one thread for each direction, which puts the faults between
 * an engine and an outside program. Reads and writes share one convention: a positive count, 0 for
 * nothing yet, and -1 for a closed or failed line, so callers go on with the rest after a partial
 * write.
 */
#include "links.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace gftest {

// Never waits: it takes what fits and leaves the rest to the caller. With room for 10 and 7 held,
// a push of 5 returns 3, and a full queue returns 0.
int ByteQueue::Push(const unsigned char* d, int n) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) return -1;
  int take = static_cast<int>(std::min<size_t>(n, capacity_ - q_.size()));
  q_.insert(q_.end(), d, d + take);
  cv_.notify_all();
  return take;
}

int ByteQueue::Pop(unsigned char* out, int n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !q_.empty() || closed_; });
  // Bytes queued before Close are still handed out; -1 comes only once the queue is empty.
  if (q_.empty()) return closed_ ? -1 : 0;
  int take = static_cast<int>(std::min<size_t>(n, q_.size()));
  std::copy(q_.begin(), q_.begin() + take, out);
  q_.erase(q_.begin(), q_.begin() + take);
  return take;
}

void ByteQueue::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  closed_ = true;
  cv_.notify_all();
}

void PipeEnd::SetFaults(const Faults& f) {
  faults_ = f;
  // Seeding again makes the faults repeat exactly for the same seed and the same bytes written.
  rng_.seed(f.seed);
}

int PipeEnd::Write(const unsigned char* data, int n) {
  if (faults_.drop == 0 && faults_.corrupt == 0 && faults_.duplicate == 0) {
    int took = out_->Push(data, n);
    if (took > 0) written += took;
    return took;
  }
  // The faulty way takes everything at once.
  std::vector<unsigned char> sent;
  std::uniform_int_distribution<int> dice(0, 999999);
  for (int i = 0; i < n; ++i) {
    if (dice(rng_) < faults_.drop) continue;
    unsigned char c = data[i];
    // The mask lies between 1 and 255, never 0, so a byte chosen for damage really changes.
    if (dice(rng_) < faults_.corrupt) c = static_cast<unsigned char>(c ^ (1 + dice(rng_) % 255));
    sent.push_back(c);
    if (dice(rng_) < faults_.duplicate) sent.push_back(c);
  }
  for (size_t at = 0; at < sent.size();) {
    int took = out_->Push(sent.data() + at, static_cast<int>(sent.size() - at));
    if (took < 0) return -1;
    // The queue is full, so this waits for the reader. Unlike the way without faults, the call
    // returns only when everything is queued or the line is closed.
    if (took == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    at += took;
  }
  // Counts the bytes the caller handed over, not those left after drops and doubles; the caller
  // must not see the faults.
  written += n;
  return n;
}

Pipe::Pipe(size_t capacity) {
  // Both ends share the two queues but get them in opposite order, so what one end writes the
  // other reads.
  auto ab = std::make_shared<ByteQueue>(capacity), ba = std::make_shared<ByteQueue>(capacity);
  a.reset(new PipeEnd(ba, ab));
  b.reset(new PipeEnd(ab, ba));
}

#ifndef _WIN32
TcpLink::~TcpLink() {
  if (fd_ >= 0) close(fd_);
}

void TcpLink::Shutdown() { shutdown(fd_, SHUT_WR); }

int TcpLink::Read(unsigned char* buf, int size, int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r < 0) return -1;
  if (r == 0) return 0;
  ssize_t got = recv(fd_, buf, size, 0);
  // recv returns 0 when the other side has finished sending, and that is reported as -1 because 0
  // already means a time-out.
  return got > 0 ? static_cast<int>(got) : -1;
}

int TcpLink::Write(const unsigned char* data, int n) {
  pollfd p{fd_, POLLOUT, 0};
  int r = poll(&p, 1, 100);
  if (r < 0) return -1;
  if (r == 0) return 0;  // refused for now
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the test program. MSG_DONTWAIT makes a full socket buffer return at once, which is
  // passed on as 0.
  ssize_t sent = send(fd_, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  return static_cast<int>(sent);
}

Relay::Relay(TcpLink& tcp, PipeEnd& end) : tcp_(tcp), end_(end) {
  in_ = std::thread([this] {
    unsigned char buf[4096];
    while (!stop_) {
      // The short time-out lets the loop look at stop_ again when the line is silent.
      int n = tcp_.Read(buf, sizeof buf, 50);
      if (n < 0) break;
      for (int at = 0; at < n;) {
        int took = end_.Write(buf + at, n - at);
        if (took < 0) break;
        at += took;
      }
    }
    // Passes the end of the TCP side on to whoever reads the other end of the pipe.
    end_.Close();
  });
  out_ = std::thread([this] {
    unsigned char buf[4096];
    while (!stop_) {
      int n = end_.Read(buf, sizeof buf, 50);
      if (n < 0) break;
      for (int at = 0; at < n;) {
        int took = tcp_.Write(buf + at, n - at);
        if (took < 0) return;
        at += took;
      }
    }
  });
}

Relay::~Relay() {
  // The flag must be set before the joins, since a thread on a quiet line leaves its loop only by
  // seeing it.
  stop_ = true;
  in_.join();
  out_.join();
}

int ConnectLoopback(int port, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    // Each try needs a new socket, because one whose connect failed cannot be relied on for
    // another. The loop covers a listener that is still starting, and tries at least once even
    // with a time-out of 0.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      int one = 1;
      // Without this, answers of a single byte could be held back to be joined with later data.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return fd;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return -1;
}

int ListenLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port was left at 0, so bind lets the system choose one and getsockname tells which.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

int AcceptOne(int listenFd, int timeoutMs) {
  pollfd p{listenFd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return -1;
  int fd = accept(listenFd, nullptr, nullptr);
  if (fd >= 0) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

// Returns a port the system has just given out, or -1. The listener is closed first so that
// another program can bind the port.
int FreePort() {
  int port = 0;
  int fd = ListenLoopback(&port);
  if (fd < 0) return -1;
  close(fd);
  return port;
}
#endif

}  // namespace gftest
