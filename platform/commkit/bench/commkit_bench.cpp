// 16 MiB through the engines and through lrzsz, over one socat loopback TCP
// bridge each, in one run: MB/s and our figure against the peer's.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "commkit/gfengines.h"
#include "links.h"
#include "peer.h"

using namespace gftest;
using Clock = std::chrono::steady_clock;

namespace {

// A whole number of 1024-byte blocks (16384), so XMODEM adds no padding and the received file can
// match byte for byte. Keep it a multiple of 1024.
const size_t kSize = 16u << 20;

std::string g_top;  // holds data.bin and one directory per run

std::string Data() { return g_top + "/data.bin"; }

std::string RunDir(const std::string& name) {
  std::string dir = g_top + "/" + name;
  std::system(("mkdir -p " + dir).c_str());
  return dir;
}

// cmp exits with 0 only for equal files, so a missing or short file counts as a failure too.
bool SameAsData(const std::string& path) { return std::system(("cmp -s " + Data() + " " + path).c_str()) == 0; }

// Decimal megabytes, not MiB: a run of 2 s gives 16.777216 / 2, printed as 8.39.
double Mbps(double seconds) { return seconds > 0 ? kSize / 1e6 / seconds : 0; }
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The defaults describe a failed run, so an early return prints as FAILED with 0 MB/s.
struct Figure {
  double mbps = 0;
  bool ok = false;
};

// Our sender against an lrzsz receiver started in dir behind a bridge.
template <class Engine>
Figure OursToPeer(const std::string& receiver, const std::string& dir, const std::string& received) {
  Figure f;
  BridgedPeer peer;
  if (!peer.Start(receiver, dir)) return f;
  auto tcp = peer.Connect();
  if (!tcp) return f;
  GFComLink link(tcp.get(), true);
  GFSerial serial(link);
  GFMonitor monitor;
  Engine engine(serial, monitor);
  // The clock starts once the connection is up and stops after the wait for the receiver, so bytes
  // still in the bridge when Send returns are counted in the time.
  auto start = Clock::now();
  int status = engine.Send(Data().c_str());
  tcp->Shutdown();
  int exit = peer.Wait(60000);
  f.mbps = Mbps(Since(start));
  f.ok = status == GF_OK && exit == 0 && SameAsData(dir + "/" + received);
  return f;
}

// Two lrzsz programs over one bridge.
Figure PeerToPeer(const std::string& receiver, const std::string& sender, const std::string& dir,
                  const std::string& received) {
  Figure f;
  auto start = Clock::now();
  PeerPairResult r = RunPeerPair(receiver, sender, dir, 600000);
  f.mbps = Mbps(Since(start));
  f.ok = r.listener == 0 && r.connector == 0 && SameAsData(dir + "/" + received);
  return f;
}

// Our sender to our receiver, a socat relay between them.
template <class Sender, class Receiver>
Figure OursToOurs(const std::string& dir) {
  Figure f;
  int port = 0;
  int listenFd = ListenLoopback(&port);
  Process relay;
  int relayPort = FreePort();
  if (listenFd < 0 || relayPort < 0 ||
      !relay.Start({"socat", "TCP-LISTEN:" + std::to_string(relayPort) + ",bind=127.0.0.1,reuseaddr",
                    "TCP:127.0.0.1:" + std::to_string(port)},
                   dir, dir + "/.relay.log") ||
      !WaitListening(relayPort, 5000))
    return f;
  // Stays -1 when no connection arrives, which fails the GF_OK test below. The thread writes it,
  // so read it only after the join.
  int received = -1;
  // Needs its own thread: Send blocks until the other engine asks for the file, so both must run
  // at once.
  std::thread receiving([&] {
    int fd = AcceptOne(listenFd, 10000);
    if (fd < 0) return;
    TcpLink tcp(fd);
    GFComLink link(&tcp, true);
    GFSerial serial(link);
    GFMonitor monitor;
    Receiver engine(serial, monitor);
    // The trailing slash makes the target a directory, so the file takes the name in the sender's
    // header, data.bin.
    received = engine.Receive((dir + "/").c_str());
  });
  int fd = ConnectLoopback(relayPort, 5000);
  auto start = Clock::now();
  int sent = GF_LINK_FAILED;
  if (fd >= 0) {
    TcpLink tcp(fd);
    GFComLink link(&tcp, true);
    GFSerial serial(link);
    GFMonitor monitor;
    Sender engine(serial, monitor);
    sent = engine.Send(Data().c_str());
  }
  // Joined before the clock stops, so the time includes the receiver's last file write.
  receiving.join();
  f.mbps = Mbps(Since(start));
  relay.Wait(5000);
  close(listenFd);
  f.ok = sent == GF_OK && received == GF_OK && SameAsData(dir + "/data.bin");
  return f;
}

void Line(const char* what, const Figure& f) { std::printf("  %-34s %8.2f MB/s  %s\n", what, f.mbps, f.ok ? "ok" : "FAILED"); }

// Above 1 means ours is faster: 8.4 against 4.2 MB/s prints 2.00. A peer figure of 0 prints 0
// instead of dividing by it.
void Ratio(const char* what, const Figure& ours, const Figure& peer) {
  std::printf("  %-34s %8.2f x\n", what, peer.mbps > 0 ? ours.mbps / peer.mbps : 0);
}

}  // namespace

int main() {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/commkit-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_top = tmpl;
  if (std::system(("head -c " + std::to_string(kSize) + " /dev/urandom > " + Data()).c_str()) != 0) return 1;

  std::printf("commkit_bench: %zu MiB of random bytes, one socat loopback TCP bridge per run\n", kSize >> 20);
  Figure x1k = OursToPeer<GFXmodem1K>("rx -b -c out.bin", RunDir("x1k"), "out.bin");
  Line("XMODEM-1K  ours -> rx -c", x1k);
  Figure sxrx = PeerToPeer("rx -b -c out.bin", "sx -b -k " + Data(), RunDir("sxrx"), "out.bin");
  Line("XMODEM-1K  sx -k -> rx -c (peer)", sxrx);
  Ratio("XMODEM-1K  ours / peer", x1k, sxrx);

  Figure yrb = OursToPeer<GFYmodem>("rb -b", RunDir("yrb"), "data.bin");
  Line("YMODEM     ours -> rb", yrb);
  Figure sbrb = PeerToPeer("rb -b", "sb -b -k " + Data(), RunDir("sbrb"), "data.bin");
  Line("YMODEM     sb -k -> rb (peer)", sbrb);
  Ratio("YMODEM     ours / peer", yrb, sbrb);

  Figure yg = OursToOurs<GFYmodemG, GFYmodemG>(RunDir("yg"));
  Line("YMODEM-G   ours -> ours", yg);
  Ratio("YMODEM-G   ours / YMODEM sb -k -> rb", yg, sbrb);

  std::system(("rm -rf " + g_top).c_str());
  // Only the transfers decide the exit code; a slow run still passes.
  return x1k.ok && sxrx.ok && yrb.ok && sbrb.ok && yg.ok ? 0 : 1;
}
