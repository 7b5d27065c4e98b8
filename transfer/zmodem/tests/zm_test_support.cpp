/*
 * Supplies the lines, files and peer processes that the engine tests run on. In memory, two
 * Channels are crossed into a PipePair, and RunBothEngines drives a sender and a receiver over
 * such ports on two threads. FaultPort sits in front of another port and damages or injects bytes
 * on the way through. Outside Windows, SocatPeer starts a program behind socat and reaches it
 * through a SocketPort. The ports share one convention: a positive count is bytes moved, 0 means
 * nothing for now, and a negative value means the line has ended.
 */
#include "zm_test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "zmodem_receiver.h"
#include "zmodem_sender.h"

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zmt {

// ---- in-memory line -----------------------------------------------------------

int Channel::Write(const uint8_t* data, int length) {
  std::lock_guard<std::mutex> g(m_);
  if (closed_) return -1;
  // Takes what fits and leaves the rest to the caller: with capacity 1024 and 1000 bytes queued, a
  // write of 100 returns 24. The comparison comes first because the unsigned subtraction would
  // wrap.
  size_t room = capacity_ > q_.size() ? capacity_ - q_.size() : 0;
  size_t n = std::min(room, static_cast<size_t>(length));
  q_.insert(q_.end(), data, data + n);
  cv_.notify_all();
  return static_cast<int>(n);
}

int Channel::Read(uint8_t* out, int max, int timeoutMs) {
  std::unique_lock<std::mutex> lk(m_);
  // The predicate is rechecked after each wakeup, so a spurious one does not end the wait early.
  cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return !q_.empty() || closed_; });
  // Bytes queued before Close are still handed out; -1 comes once they are used up.
  if (q_.empty()) return closed_ ? -1 : 0;
  size_t n = std::min(q_.size(), static_cast<size_t>(max));
  std::copy(q_.begin(), q_.begin() + static_cast<std::ptrdiff_t>(n), out);
  q_.erase(q_.begin(), q_.begin() + static_cast<std::ptrdiff_t>(n));
  return static_cast<int>(n);
}

void Channel::Close() {
  std::lock_guard<std::mutex> g(m_);
  closed_ = true;
  cv_.notify_all();
}

PipePair::PipePair(size_t capacity) {
  auto ab = std::make_shared<Channel>(capacity);
  auto ba = std::make_shared<Channel>(capacity);
  // The first argument is the channel read from, so what a writes to ab is what b reads, and the
  // reverse for ba.
  a.reset(new PipePort(ba, ab));
  b.reset(new PipePort(ab, ba));
}

// ---- faults -------------------------------------------------------------------

void FaultPort::Spoil(std::vector<uint8_t>& v) {
  // Callers hold m_, because the generator and the fault count are shared by both directions.
  if (rate_ <= 0) return;
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<uint8_t> out;
  out.reserve(v.size() + 8);
  for (uint8_t b : v) {
    if (u(rng_) >= rate_) {
      out.push_back(b);
      continue;
    }
    ++faults_;
    switch (rng_() % 3) {
      case 0: break;                                                    // drop
      case 1: out.push_back(static_cast<uint8_t>(b ^ (1u << (rng_() % 8)))); break;  // flip
      default: out.push_back(b); out.push_back(b); break;               // duplicate
    }
  }
  v.swap(out);
}

int FaultPort::Receive(uint8_t* buffer, int max, int timeoutMs) {
  {
    std::lock_guard<std::mutex> g(m_);
    // Injected bytes bypass Spoil and are not counted as received. If max is smaller than the
    // sequence, the rest follows on later calls, and injectAt_ returns to -1 when it is used up.
    if (injectAt_ >= 0 && received_ >= injectAt_) {
      int n = static_cast<int>(std::min<size_t>(inject_.size(), static_cast<size_t>(max)));
      std::memcpy(buffer, inject_.data(), static_cast<size_t>(n));
      inject_.erase(inject_.begin(), inject_.begin() + n);
      if (inject_.empty()) injectAt_ = -1;
      if (n > 0) return n;
    }
  }
  // Called without the lock, since it may block for timeoutMs and would hold up a concurrent Send.
  int n = inner_->Receive(buffer, max, timeoutMs);
  if (n <= 0) return n;
  std::lock_guard<std::mutex> g(m_);
  received_ += n;
  std::vector<uint8_t> v(buffer, buffer + n);
  Spoil(v);
  // When each byte read was dropped, 0 reports a quiet line; it must not look like a closed one.
  if (v.empty()) return 0;
  // Duplication can make the data longer than the caller's buffer: a full read of 1024 with one
  // byte doubled is 1025 and is cut back to 1024.
  if (v.size() > static_cast<size_t>(max)) v.resize(static_cast<size_t>(max));
  std::memcpy(buffer, v.data(), v.size());
  return static_cast<int>(v.size());
}

int FaultPort::Send(const uint8_t* data, int length) {
  std::lock_guard<std::mutex> g(m_);
  // Spoil each byte once, even when the line takes the piece in parts.
  if (pendingSend_.empty()) {
    pendingSend_.assign(data, data + length);
    Spoil(pendingSend_);
  }
  while (!pendingSend_.empty()) {
    int n = inner_->Send(pendingSend_.data(), static_cast<int>(pendingSend_.size()));
    if (n < 0) return n;
    if (n == 0) break;
    pendingSend_.erase(pendingSend_.begin(), pendingSend_.begin() + n);
  }
  if (!pendingSend_.empty()) return 0;  // the rest goes out on the retry
  return length;
}

// ---- files --------------------------------------------------------------------

std::string JoinPath(const std::string& dir, const std::string& name) {
  return dir + zm::ZmFile::Separator() + name;
}

#ifdef _WIN32
std::string MakeTempDir(const std::string& tag) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  static int counter = 0;
  // The process id separates concurrent test runs, the counter separates directories within one
  // run.
  std::string dir = std::string(base) + "zmt-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(++counter);
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}
void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n != "." && n != "..") DeleteFileA((dir + "\\" + n).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}
#else
std::string MakeTempDir(const std::string& tag) {
  std::string tmpl = "/tmp/zmt-" + tag + "-XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable, terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* d = mkdtemp(buf.data());
  return d ? std::string(d) : std::string();
}
void RemoveTree(const std::string& dir) {
  // Guards the shell command below: the path must start with the 9 characters of our prefix and
  // have something after it. This also stops the empty string that MakeTempDir returns on failure.
  if (dir.size() < 10 || dir.compare(0, 9, "/tmp/zmt-") != 0) return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}
#endif

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  // Keeps the low byte of each output. The mt19937 sequence is fixed by the standard, so a seed
  // gives the same data on each platform.
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> EveryByteValue() {
  std::vector<uint8_t> v;
  for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i));
  // Long runs of control bytes, some also with the high bit set, stress the escaping where it can
  // double the data.
  for (uint8_t b : {0x18, 0x11, 0x13, 0x91, 0x93, 0x10, 0x90, 0x7F, 0xFF})
    for (int i = 0; i < 40; ++i) v.push_back(b);
  for (int i = 0; i < 30; ++i) {
    v.push_back('\r');
    v.push_back('@');
    v.push_back('\r');
  }
  // The descending pass gives the values other predecessors than the ascending one, which matters
  // where escaping depends on the previous byte. The total is 256 + 360 + 90 + 256 = 962 bytes.
  for (int i = 255; i >= 0; --i) v.push_back(static_cast<uint8_t>(i));
  return v;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& data) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened leaves data untouched; an empty one returns true with data
  // emptied.
  if (!f) return false;
  data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
#ifdef _WIN32
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto secs = [](const FILETIME& f) {
    // FILETIME counts units of 100 ns, so 1e7 of them make a second.
    return ((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
  };
  return secs(kernel) + secs(user);
#else
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
#endif
}

EngineRun RunBothEngines(TestOwner& sender, TestOwner& receiver) {
  EngineRun run;
  // The engines wait for each other's replies, so they need separate threads. Each thread writes
  // its own fields of run, and the join makes the receiver's visible before run is returned.
  std::thread rx([&] {
    zm::CZmodemReceiver r(&receiver);
    r.Init();
    run.receiveResult = r.Run();
    run.receiveOutcome = r.Outcome();
  });
  {
    zm::CZmodemSender s(&sender);
    s.Init();
    run.sendResult = s.Run();
    run.sendOutcome = s.Outcome();
  }
  rx.join();
  return run;
}

#ifndef _WIN32
// ---- sockets and peers ------------------------------------------------------------

SocketPort::~SocketPort() {
  if (fd_ >= 0) close(fd_);
}

int SocketPort::Receive(uint8_t* buffer, int max, int timeoutMs) {
  if (timeoutMs > 0) {
    pollfd p = {fd_, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    // An interrupted poll counts as a quiet line, not as an error.
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
  }
  ssize_t n = recv(fd_, buffer, static_cast<size_t>(max), MSG_DONTWAIT);
  if (n > 0) {
    // Acknowledge at once: a peer's small writes are not held back by Nagle.
    int one = 1;
    // Linux may drop quick-ack mode by itself, so it is set again after each successful read.
    setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
  }
  if (n == 0) return -1;  // the peer closed
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
  return static_cast<int>(n);
}

int SocketPort::Send(const uint8_t* data, int length) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test process.
    ssize_t n = send(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    pollfd p = {fd_, POLLOUT, 0};
    // Waits up to 50 ms for room after each refusal, so a full line costs about 100 ms before 0 is
    // returned.
    if (poll(&p, 1, 50) < 0 && errno != EINTR) return -1;
  }
  return 0;  // the line is full: refused for now
}

int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel pick a free port, which getsockname then reads back.
  a.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

SocatPeer::SocatPeer(const std::string& command, const std::string& workDir) {
  int port = FreePort();
  log_ = "/tmp/zmt-socat-" + std::to_string(port) + ".log";
  std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
  // With nofork socat replaces itself by the command, so pid_ is the peer program and its exit
  // status is what Wait sees.
  std::string exec = "EXEC:" + command + ",nofork";
  pid_ = fork();
  if (pid_ == 0) {
    // Makes the child leader of a new process group, which lets Wait kill the group through -pid_.
    setsid();
    if (chdir(workDir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDONLY);
    int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    execlp("socat", "socat", listen.c_str(), exec.c_str(), static_cast<char*>(nullptr));
    // Reached just when execlp fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  // Connect once socat listens.
  for (int i = 0; i < 100 && !port_; ++i) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      int one = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      port_.reset(new SocketPort(s));
    } else {
      close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

int SocatPeer::Wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  port_.reset();  // closing our end lets the peer see the end of its input
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // Follows the shell convention: exit code 3 gives 3, death by signal 15 gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-pid_, SIGKILL);
  // Reaps the killed child so that no zombie remains; pid_ then becomes -1 and a further Wait
  // returns at once.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

SocatPeer::~SocatPeer() {
  if (pid_ > 0) Wait(2000);
  unlink(log_.c_str());
}

std::string SocatPeer::Log() const {
  std::vector<uint8_t> v;
  ReadFile(log_, v);
  return std::string(v.begin(), v.end());
}
#endif

}  // namespace zmt
