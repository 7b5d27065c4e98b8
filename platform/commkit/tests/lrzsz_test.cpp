// The engines against lrzsz (sx rx sb rb) over real loopback TCP, the peer
// behind a socat bridge.
#include <gtest/gtest.h>

#include <filesystem>

#include "helpers.h"
#include "peer.h"

using namespace gftest;

namespace {

// The sizes sit on and next to the 128 and 1024 byte block limits, plus the empty file. The
// largest, 1048576 bytes, takes 1024 blocks of 1K or 8192 of 128, so the one-byte block number
// wraps several times.
const size_t kSizes[] = {0, 1, 127, 128, 129, 1024, 1025, 1 << 20};

// XMODEM carries no file length, so a receiver that strips trailing SUBs cannot tell padding from
// data. Data ending in 0x1A would come back shorter; changing that last byte lets the tests
// compare whole files. The size check keeps back() off an empty vector.
std::vector<unsigned char> Payload(size_t n, unsigned seed) {
  auto data = RandomBytes(n, seed);
  if (n > 0 && data.back() == 0x1A) data.back() = 0x1B;  // XMODEM pads with SUB
  return data;
}

// Starts `command` in dir behind a bridge and runs our engine on the line.
struct Bridged {
  // Each member uses the ones above it: the engine works on the side, the side on the TCP link,
  // the link on the peer's bridge. Destruction runs the other way round, so the engine goes first.
  BridgedPeer peer;
  std::unique_ptr<TcpLink> tcp;
  std::unique_ptr<Side> side;
  std::unique_ptr<GFTransfer> engine;
  // The peer must be running before Connect, and the link must exist before a side is built on it.
  // After false the engine is still null, hence the ASSERT_TRUE around each call.
  bool Start(Kind kind, const std::string& command, const std::string& dir) {
    if (!peer.Start(command, dir)) return false;
    tcp = peer.Connect();
    if (!tcp) return false;
    side.reset(new Side(tcp.get()));
    engine = MakeEngine(kind, side->serial, side->monitor);
    return true;
  }
  // The peer's exit status once our side ended.
  int PeerExit() {
    // Ending our write direction tells the other end that no more bytes will come, while what it
    // still sends can arrive. The wait is limited to 30 seconds.
    tcp->Shutdown();
    return peer.Wait(30000);
  }
};

std::string Q(const std::string& s) { return ShellQuote(s); }

}  // namespace

TEST(CommkitLrzsz, OurXmodemSendToRx) {
  struct Case {
    Kind kind;
    const char* rx;
  } cases[] = {{Kind::Xmodem, "rx -b"}, {Kind::Xmodem, "rx -b -c"}, {Kind::Xmodem1K, "rx -b -c"},
               {Kind::Xmodem1K, "rx -b"}, {Kind::Xmodem1KG, "rx -b -c"}};
  for (const Case& c : cases) {
    for (size_t size : kSizes) {
      SCOPED_TRACE(std::string(KindName(c.kind)) + " to '" + c.rx + "' size " + std::to_string(size));
      TempDir dir;
      auto data = Payload(size, static_cast<unsigned>(size));
      WriteFile(dir / "in.bin", data);
      Bridged b;
      ASSERT_TRUE(b.Start(c.kind, std::string(c.rx) + " out.bin", dir.path()));
      EXPECT_EQ(GF_OK, b.engine->Send((dir / "in.bin").c_str()));
      EXPECT_EQ(0, b.PeerExit()) << b.peer.Log();
      // rx keeps the padding of the last block: the data, then SUBs only.
      auto got = ReadFile(dir / "out.bin");
      // This has to stop the test when the file is too short: std::equal below takes only the
      // start of got and would read past its end.
      ASSERT_GE(got.size(), data.size());
      EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
      EXPECT_TRUE(std::all_of(got.begin() + data.size(), got.end(), [](unsigned char x) { return x == 0x1A; }));
      // Padding never fills a whole 1K block. With 128-byte blocks, 129 bytes of data arrive as
      // 256, which leaves 127 SUBs.
      EXPECT_LT(got.size() - data.size(), 1024u);
    }
  }
}

TEST(CommkitLrzsz, SxToOurXmodemReceive) {
  struct Case {
    Kind kind;
    const char* sx;
  } cases[] = {{Kind::Xmodem, "sx -b"}, {Kind::Xmodem, "sx -b -k"}, {Kind::Xmodem1K, "sx -b -k"}};
  // sx answers 'G' but waits for an ACK per block: no streaming pair here.
  for (const Case& c : cases) {
    for (size_t size : kSizes) {
      SCOPED_TRACE(std::string("'") + c.sx + "' to " + KindName(c.kind) + " size " + std::to_string(size));
      TempDir dir;
      auto data = Payload(size, static_cast<unsigned>(size) + 1);
      WriteFile(dir / "in.bin", data);
      Bridged b;
      ASSERT_TRUE(b.Start(c.kind, std::string(c.sx) + " in.bin", dir.path()));
      EXPECT_EQ(GF_OK, b.engine->Receive((dir / "out.bin").c_str()));
      EXPECT_EQ(0, b.PeerExit()) << b.peer.Log();
      // Unlike rx, our receiver has to remove the padding, so the files must match exactly. This
      // relies on Payload never ending in a SUB.
      EXPECT_EQ(data, ReadFile(dir / "out.bin"));
    }
  }
}

namespace {

// A batch of every size, one name with spaces.
std::vector<std::pair<std::string, std::vector<unsigned char>>> BatchFiles() {
  std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
  // The bytes are not passed through Payload: a YMODEM header carries the file size, so even a
  // trailing 0x1A has to survive.
  for (size_t size : kSizes) files.push_back({"f" + std::to_string(size) + ".bin", RandomBytes(size, 40 + size)});
  files.push_back({"name with spaces.txt", RandomBytes(3000, 77)});
  return files;
}

}  // namespace

TEST(CommkitLrzsz, SbToOurYmodemReceive) {
  struct Case {
    Kind kind;
    const char* sb;
  } cases[] = {{Kind::Ymodem, "sb -b"}, {Kind::Ymodem, "sb -b -k"}, {Kind::YmodemG, "sb -b -k"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.sb + "' to " + KindName(c.kind));
    TempDir dir, into;
    auto files = BatchFiles();
    std::string command = c.sb;
    for (auto& f : files) {
      WriteFile(dir / f.first, f.second);
      // The command line is split by a shell, so the name with spaces must be quoted to stay one
      // argument.
      command += " " + Q(f.first);
    }
    Bridged b;
    ASSERT_TRUE(b.Start(c.kind, command, dir.path()));
    // A batch receiver is given a directory, because the file names come from the headers.
    EXPECT_EQ(GF_OK, b.engine->Receive((into.path() + "/").c_str()));
    EXPECT_EQ(0, b.PeerExit()) << b.peer.Log();
    for (auto& f : files) EXPECT_EQ(f.second, ReadFile(into / f.first)) << f.first;
  }
}

TEST(CommkitLrzsz, OurYmodemSendToRb) {
  TempDir dir, into;
  auto files = BatchFiles();
  std::string names;
  for (auto& f : files) {
    WriteFile(dir / f.first, f.second);
    // Send takes a batch as one string with the paths separated by '|'. The / binds tighter than
    // the +, so the full path is built before it is appended.
    names += (names.empty() ? "" : "|") + dir / f.first;
  }
  Bridged b;
  ASSERT_TRUE(b.Start(Kind::Ymodem, "rb -b", into.path()));
  EXPECT_EQ(GF_OK, b.engine->Send(names.c_str()));
  EXPECT_EQ(0, b.PeerExit()) << b.peer.Log();
  for (auto& f : files) EXPECT_EQ(f.second, ReadFile(into / f.first)) << f.first;
}

TEST(CommkitLrzsz, AFaultyRelayBetweenUsAndThePeer) {
  // Our engine <-> faulty relay <-> socat <-> lrzsz. lrzsz senders wait long
  // for lost answers, so only bytes towards us are spoilt there; lrzsz
  // receivers run with 1 s time-outs and get faults both ways.
  struct Case {
    Kind kind;
    bool weSend;
    const char* peer;
    const char* received;  // file name on the receiving side
  } cases[] = {
      {Kind::Xmodem1K, false, "sx -b -k f.bin", "f.bin"},
      {Kind::Ymodem, false, "sb -b f.bin", "f.bin"},
      {Kind::Xmodem1K, true, "rx -b -c -t 10 out.bin", "out.bin"},
      {Kind::Ymodem, true, "rb -b -t 10", "f.bin"},
  };
  // A transfer may fail under faults, as long as the receiver reports it. What must not happen is
  // a receiver that reports success with wrong data, so only runs it calls good are compared.
  int intact = 0, failed = 0, retries = 0;
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.peer) + " seed " + std::to_string(seed));
      TempDir src, dst;
      auto data = Payload(48 * 1024, seed);
      WriteFile(src / "f.bin", data);
      BridgedPeer peer;
      ASSERT_TRUE(peer.Start(c.peer, c.weSend ? dst.path() : src.path()));
      auto tcp = peer.Connect();
      ASSERT_TRUE(tcp);
      Pipe line;
      // The rates are per million bytes: 40 each for dropped, changed and doubled bytes. Over
      // 49152 bytes of data that makes about two faults of each sort.
      Faults toUs{40, 40, 40, seed};
      // Faults apply to what an end writes. The relay writes the peer's bytes into line.b, so
      // these hit traffic towards us, while those on line.a hit what our engine sends. Both must
      // be set before the relay and the engine start, since the fault settings have no lock.
      line.b->SetFaults(toUs);
      if (c.weSend) line.a->SetFaults({40, 40, 40, seed + 10});
      int status;
      {
        // The relay lives only in this inner block, so both its threads are joined before the
        // socket is shut down and the peer is waited for.
        Relay relay(*tcp, *line.b);
        Side side(line.a.get());
        auto engine = MakeEngine(c.kind, side.serial, side.monitor);
        GFTimeouts t = QuickTimeouts();
        t.ackMs = 2500;  // longer than the peer's own time-out
        t.blockMs = 15000;
        t.byteMs = 300;
        engine->SetTimeouts(t);
        side.monitor.totalRetryLimit = 30;
        // Batch kinds get the directory and take the name from the header; the others need the
        // full path of the file.
        status = c.weSend ? engine->Send((src / "f.bin").c_str())
                          : engine->Receive(IsBatch(c.kind) ? dst.path().c_str() : (dst / "f.bin").c_str());
        retries += side.monitor.totalErrors;
        line.a->Close();
      }
      tcp->Shutdown();
      int exit = peer.Wait(60000);
      EXPECT_NE(-1, exit) << "the peer hung";
      // The receiver's word decides. A sender can fail on a lost final answer although the file
      // has arrived complete, so its own status proves nothing about the file.
      bool receiverOk = c.weSend ? exit == 0 : status == GF_OK;
      if (!receiverOk) {
        ++failed;
        continue;
      }
      ++intact;
      auto got = ReadFile(dst / c.received);
      ASSERT_GE(got.size(), data.size());
      EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
      EXPECT_TRUE(std::all_of(got.begin() + data.size(), got.end(), [](unsigned char x) { return x == 0x1A; }));
    }
  }
  // Without one intact run the comparisons above would never have been made, and the test would
  // pass without checking anything.
  EXPECT_GT(intact, 0);
  EXPECT_GT(retries, 0);  // the relay did spoil bytes
  std::printf("faulty relay: %d intact, %d failed and reported, %d retries on our side\n", intact, failed, retries);
}
