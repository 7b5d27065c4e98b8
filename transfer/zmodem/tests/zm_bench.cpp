// Throughput of the ZMODEM engine against lrzsz over socat loopback TCP
// bridges, beside sz -> rz over the same kind of bridge, in one run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zm_test_support.h"
#include "zmodem_receiver.h"
#include "zmodem_sender.h"

using namespace zmt;

namespace {

// Times three transfers of one random 64 MiB file: the engine's sender into rz, sz into the
// engine's receiver, and sz into rz as the yardstick. The engine runs talk to a SocatPeer through
// a TestOwner on its port, while the third starts two socat processes itself. The runs follow one
// another and share the source and destination directories, so the received file is unlinked in
// between; a leftover copy would satisfy the next comparison. The exit status is 0 only when all
// three copies equal the source.
constexpr size_t kSize = 64u << 20;

// setsid gives the child its own process group, which WaitFor relies on to kill it with its
// descendants. Setup failures show up as exit status 126 or 127.
pid_t Spawn(const std::vector<std::string>& args, const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit skips the stdio buffers and exit handlers copied from the parent, which exit would
    // flush and run a second time.
    _exit(127);
  }
  return pid;
}

// Polls every 2 ms and accepts only a normal exit with status 0. On timeout it kills the whole
// group and reaps the child.
bool WaitFor(pid_t pid, double seconds) {
  double end = Seconds() + seconds;
  while (Seconds() < end) {
    int st;
    if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    usleep(2000);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

bool Same(const std::string& path, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> got;
  return ReadFile(path, got) && got == data;
}

void Report(const char* what, double seconds, bool ok, double cpu = -1) {
  // Megabytes here are 10^6 bytes: 67,108,864 bytes in 2 s print as 33.6 MB/s. A failed run prints
  // 0.
  double mbs = ok && seconds > 0 ? kSize / 1e6 / seconds : 0;
  std::printf("%-24s %6.2f s %7.1f MB/s", what, seconds, mbs);
  if (cpu >= 0) std::printf("   engine CPU %.2f s (%.0f%% of the time)", cpu, seconds > 0 ? 100 * cpu / seconds : 0);
  std::printf("%s\n", ok ? "" : "  (FAILED)");
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  std::string src = MakeTempDir("bench-src"), dst = MakeTempDir("bench-dst");
  auto data = RandomBytes(kSize, 2026);
  WriteFile(JoinPath(src, "bench.bin"), data);
  std::printf("64 MiB of random bytes over one socat loopback TCP bridge per run\n");

  // Our sender to rz.
  double ours_send = 0, cpu_send = 0;
  bool ok_send;
  {
    SocatPeer peer("rz -y", dst);
    TestOwner owner(peer.Port());
    owner.files.push_back({JoinPath(src, "bench.bin"), ""});
    double t0 = Seconds(), c0 = CpuSeconds();
    zm::CZmodemSender s(&owner);
    ok_send = peer.Connected() && s.Init() && s.Run() == 0;
    ours_send = Seconds() - t0;
    cpu_send = CpuSeconds() - c0;
    // The clocks have stopped by now, so the peer's exit and the file comparison are not timed.
    // Wait stands first so that it runs even after a failed transfer.
    ok_send = peer.Wait(20000) == 0 && ok_send && Same(JoinPath(dst, "bench.bin"), data);
  }
  unlink(JoinPath(dst, "bench.bin").c_str());

  // sz to our receiver.
  double ours_recv = 0, cpu_recv = 0;
  bool ok_recv;
  {
    SocatPeer peer("sz bench.bin", src);
    TestOwner owner(peer.Port());
    owner.directory = dst;
    double t0 = Seconds(), c0 = CpuSeconds();
    zm::CZmodemReceiver r(&owner);
    ok_recv = peer.Connected() && r.Init() && r.Run() == 0;
    ours_recv = Seconds() - t0;
    cpu_recv = CpuSeconds() - c0;
    ok_recv = peer.Wait(20000) == 0 && ok_recv && Same(JoinPath(dst, "bench.bin"), data);
  }
  unlink(JoinPath(dst, "bench.bin").c_str());

  // sz to rz, each behind its own socat, joined by one TCP connection.
  double peers = 0;
  bool ok_peers;
  {
    int port = FreePort();
    double t0 = Seconds();
    pid_t rz = Spawn({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr", "EXEC:rz -y,nofork"}, dst);
    // Gives the listener time to bind before sz connects; the same 0.1 s is taken off the measured
    // time below.
    usleep(100000);
    pid_t sz = Spawn({"socat", "TCP:127.0.0.1:" + std::to_string(port), "EXEC:sz bench.bin,nofork"}, src);
    ok_peers = WaitFor(sz, 120);
    // WaitFor comes before the && so that rz is reaped even when sz failed.
    ok_peers = WaitFor(rz, 20) && ok_peers;
    peers = Seconds() - t0 - 0.1;
    ok_peers = ok_peers && Same(JoinPath(dst, "bench.bin"), data);
  }

  Report("engine send -> rz", ours_send, ok_send, cpu_send);
  Report("sz -> engine receive", ours_recv, ok_recv, cpu_recv);
  Report("sz -> rz (peer)", peers, ok_peers);
  if (ok_peers && peers > 0) {
    // Peer time over engine time, so above 1 the engine is faster: 2.0 s against 1.6 s gives 1.25.
    std::printf("ratio send/peer    %.2f\n", peers / ours_send);
    std::printf("ratio receive/peer %.2f\n", peers / ours_recv);
  }
  RemoveTree(src);
  RemoveTree(dst);
  return ok_send && ok_recv && ok_peers ? 0 : 1;
}
