// Our sender against our receiver over an in-memory line, scripted peers, and
// the handling of received names.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "zm_test_support.h"
#include "zmodem_names.h"
#include "zmodem_receiver.h"
#include "zmodem_sender.h"

using namespace zmt;

namespace {
// Runs the ZMODEM sender and receiver against each other over in-memory pipes, and singly against
// a scripted or silent peer for cases the other engine would not produce. Line bundles the pipe,
// an owner for each side and temporary directories; tests queue files with Add, pass both owners
// to RunBothEngines, then compare the stored bytes and the results the owners recorded. In the
// scripted tests EngineThread runs one engine in the background while the test plays the other
// side through ScriptPeer. Its destructor requests an abort and joins, so whatever the engine uses
// must be declared before it.
struct Line {
  explicit Line(size_t capacity = 1 << 20)
      : pipe(capacity), tx(pipe.a.get()), rx(pipe.b.get()), dir(MakeTempDir("e2e-src")), in(MakeTempDir("e2e-in")) {
    rx.directory = in;
  }
  ~Line() {
    RemoveTree(dir);
    RemoveTree(in);
  }
  // The file on disk gets a "src-" prefix, and with sentAs empty that is the name the receiver
  // stores: Add("a", ...) arrives as "src-a".
  std::string Add(const std::string& name, const std::vector<uint8_t>& data, const std::string& sentAs = "") {
    std::string path = JoinPath(dir, "src-" + name);
    WriteFile(path, data);
    tx.files.push_back({path, sentAs});
    return path;
  }
  // Must stay ahead of tx and rx, which are constructed from its two ends and destroyed before it.
  PipePair pipe;
  TestOwner tx, rx;
  std::string dir, in;
};
}  // namespace

// The table fixes these rules: directory parts of the Unix, DOS, UNC and VMS forms are cut off,
// control characters turn into spaces, and device names are refused in either case and with an
// extension. A name of 255 characters passes and one of 300 does not. On refusal base must be
// empty.
TEST(ZmodemNames, ReceivedNamesBecomeSafeBaseNames) {
  struct Case {
    std::string sent;
    bool ok;
    std::string base;
  };
  const std::vector<Case> cases = {
      {"../../x", true, "x"},
      {"C:\\x", true, "x"},
      {"\\\\srv\\share\\x", true, "x"},
      {"dir/sub/name.txt", true, "name.txt"},
      {"[vms.dir]file.txt;1", true, "file.txt;1"},
      {"tab\there\x7f.txt", true, "tab here .txt"},
      {"CON", false, ""},
      {"con", false, ""},
      {"nul.txt", false, ""},
      {"Com7.log", false, ""},
      {"LPT1", false, ""},
      {"aux .c", false, ""},
      {"COM10", true, "COM10"},
      {"console.txt", true, "console.txt"},
      {"", false, ""},
      {"dir/", false, ""},
      {"..", false, ""},
      {std::string(300, 'a'), false, ""},
      {std::string(255, 'b'), true, std::string(255, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    std::string base;
    EXPECT_EQ(zm::SafeBaseName(c.sent, base), c.ok);
    EXPECT_EQ(base, c.base);
  }
}

TEST(ZmodemEngine, HostileNamesStayInsideTheDownloadDirectory) {
  Line l;
  std::string down = l.in;
  struct Case {
    std::string sentAs;
    std::string stored;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"../../up.txt", "up.txt"}, {"C:\\win.txt", "win.txt"}, {"\\\\srv\\share\\unc.txt", "unc.txt"},
      {"CON", ""}, {"nul.txt", ""}, {std::string(300, 'n'), ""}, {"ok.bin", "ok.bin"},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    l.Add("h" + std::to_string(i), RandomBytes(100 + i, static_cast<uint32_t>(i)), cases[i].sentAs);
  EngineRun run = RunBothEngines(l.tx, l.rx);
  EXPECT_EQ(run.receiveResult, 0);
  // Run still returned 0 above: refusing a file does not break off the session, it only lowers the
  // overall outcome.
  EXPECT_EQ(run.receiveOutcome, zm::kResultFailed);  // refused names are failed files
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].sentAs);
    if (cases[i].stored.empty()) continue;
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadFile(JoinPath(down, cases[i].stored), got));
    // Size and seed both depend on the index, so contents stored under the wrong name would show;
    // "ok.bin", at index 6, has 106 bytes.
    EXPECT_TRUE(got == RandomBytes(100 + i, static_cast<uint32_t>(i)));
  }
  std::vector<uint8_t> none;
  EXPECT_FALSE(ReadFile(JoinPath(l.in, "../up.txt"), none));
  int refused = 0;
  for (auto& e : l.rx.ended) refused += e.second < 0;
  // A negative result marks a refused file; the three are CON, nul.txt and the name of 300
  // characters.
  EXPECT_EQ(refused, 3);
}

TEST(ZmodemEngine, RefusedBlocksAreRetriedNotDropped) {
  // A line that takes at most 300 bytes at a time refuses most writes.
  Line l(300);
  // The first file is far larger than the line's capacity, and the second brings in the byte
  // values that need escaping.
  auto a = RandomBytes(200000, 1), b = EveryByteValue();
  l.Add("a", a);
  l.Add("b", b);
  EngineRun run = RunBothEngines(l.tx, l.rx);
  EXPECT_EQ(run.sendOutcome, zm::kResultSuccess);
  EXPECT_EQ(run.receiveOutcome, zm::kResultSuccess);
  std::vector<uint8_t> got;
  ASSERT_TRUE(ReadFile(JoinPath(l.in, "src-a"), got));
  EXPECT_TRUE(got == a);
  ASSERT_TRUE(ReadFile(JoinPath(l.in, "src-b"), got));
  EXPECT_TRUE(got == b);
}

TEST(ZmodemEngine, DamagedLineNeverGivesAGoodCorruptFile) {
  auto data = RandomBytes(300000, 9);
  int intact = 0;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    PipePair pipe(1 << 20);
    // The fault rate grows with the seed, from 1e-5 to 4e-5, and the offset of 100 gives the two
    // directions different seeds.
    FaultPort txLine(pipe.a.get(), 1e-5 * seed, seed), rxLine(pipe.b.get(), 1e-5 * seed, seed + 100);
    TestOwner tx(&txLine), rx(&rxLine);
    std::string dir = MakeTempDir("fault");
    std::string src = JoinPath(dir, "src.bin");
    WriteFile(src, data);
    tx.files.push_back({src, "dst.bin"});
    rx.directory = dir;
    EngineRun run = RunBothEngines(tx, rx);
    std::vector<uint8_t> got;
    bool same = ReadFile(JoinPath(dir, "dst.bin"), got) && got == data;
    // The check runs one way: a side that reports success must have an identical file behind it,
    // while a reported failure may leave anything. The sender's claim is held to the same rule
    // below.
    if (run.receiveOutcome == zm::kResultSuccess || rx.EndedResult("dst.bin") == 0) {
      EXPECT_TRUE(same);
    }
    if (run.sendOutcome == zm::kResultSuccess || tx.EndedResult("src.bin") == 0) {
      EXPECT_TRUE(same);
    }
    intact += same;
    // A round without a single fault would prove nothing.
    EXPECT_GT(txLine.Faults() + rxLine.Faults(), 0);
    RemoveTree(dir);
  }
  // Without this, an engine that failed in every round would pass.
  EXPECT_GT(intact, 0);
}

TEST(ZmodemEngine, UserAbortEndsBothSidesAsAborted) {
  Line l;
  l.Add("big", RandomBytes(2 << 20, 3));
  // Far short of the 2 MiB file, so the abort falls in the middle of the data.
  l.rx.abortAtPosition = 100000;
  EngineRun run = RunBothEngines(l.tx, l.rx);
  EXPECT_EQ(run.receiveOutcome, zm::kResultAborted);
  EXPECT_EQ(run.sendOutcome, zm::kResultAborted);  // our cancel sequence reached the sender
  EXPECT_LT(l.rx.EndedResult("big"), 0);
}

namespace {
// A scripted peer built from the engine's own frame primitives.
struct ScriptPeer {
  explicit ScriptPeer(zm::ZmodemPort* port) : owner(port), s(&owner) { s.OpenLink(); }
  // Tries again after kIncomplete, which a header cut short gives, and returns any other result,
  // errors included. The limit ms applies to each attempt, not to the whole call.
  int NextHeader(int ms = 3000) {
    for (;;) {
      int r = s.ReadHeader(ms);
      if (r != zm::kIncomplete) return r;
    }
  }
  TestOwner owner;
  zm::CZmodemSession s;
};

// Runs an engine on its own thread, ended however the test leaves its scope.
template <class Engine>
struct EngineThread {
  explicit EngineThread(TestOwner& o) : owner(o), thread([this] {
    Engine e(&owner);
    e.Init();
    e.Run();
  }) {}
  // Runs on an early return from a failed ASSERT too. Destroying a std::thread that is still
  // joinable would terminate the program, and without the abort request the join could wait on an
  // engine whose peer has gone quiet.
  ~EngineThread() {
    owner.record.abortRequested = 1;
    thread.join();
  }
  TestOwner& owner;
  // Declared after owner because the thread starts during construction and uses owner at once.
  std::thread thread;
};
}  // namespace

TEST(ZmodemEngine, SenderKeepsWithinTheReceiversBuffer) {
  PipePair pipe(1 << 20);
  TestOwner tx(pipe.a.get());
  TempDir temp("window");  // outlives the engine thread below
  const std::string& dir = temp.path;
  std::string src = JoinPath(dir, "w.bin");
  WriteFile(src, RandomBytes(100000, 2));
  tx.files.push_back({src, ""});
  ScriptPeer peer(pipe.b.get());
  EngineThread<zm::CZmodemSender> sender(tx);
  // The first two bytes are the receiver's buffer size, low byte first: 0x00, 0x08 is 0x0800, or
  // 2,048. The capability constants keep their flags in the top byte, hence the shift by 24.
  const uint8_t zrinit[4] = {0x00, 0x08, 0, static_cast<uint8_t>((zm::CANFDX | zm::CANOVIO | zm::CANFC32) >> 24)};
  int h;
  while ((h = peer.NextHeader()) == zm::ZRQINIT) peer.s.SendHexHeader(zm::ZRINIT, zrinit);
  ASSERT_EQ(h, zm::ZFILE);
  ASSERT_EQ(peer.s.ReadDataSubpacket(true, 2000), zm::ZCRCW);
  peer.s.SendPosHeader(zm::ZRPOS, 0);
  // Take data without acknowledging it: the sender must stop within 2,048 bytes.
  int64_t taken = 0;
  // ZCRCG means that more subpackets follow in the same frame; another end code leaves the inner
  // loop and its bytes are added after it. Two subpackets of 1,024 bytes would bring taken to
  // exactly 2,048. The loop normally ends when the sender, still unacknowledged, falls silent.
  for (;;) {
    h = peer.NextHeader(1500);
    if (h != zm::ZDATA) break;
    int end;
    while ((end = peer.s.ReadDataSubpacket(true, 1500)) == zm::ZCRCG) taken += peer.s.DataLength();
    if (end < 0) break;
    taken += peer.s.DataLength();
  }
  // A sender that sent no data at all would meet the upper limit as well.
  EXPECT_GT(taken, 0);
  EXPECT_LE(taken, 2048);
}

TEST(ZmodemEngine, UnreadableSendFileEndsTheBatchWithOneMessage) {
  PipePair pipe(1 << 20);
  TestOwner tx(pipe.a.get());
  TempDir temp("unreadable");
  tx.files.push_back({JoinPath(temp.path, "missing.bin"), ""});
  tx.files.push_back({JoinPath(temp.path, "never.bin"), ""});
  WriteFile(tx.files[1].path, RandomBytes(10, 3));
  {
    // The enclosing block makes the sender's thread join before the test reads what tx recorded.
    ScriptPeer peer(pipe.b.get());
    EngineThread<zm::CZmodemSender> sender(tx);
    // A buffer size of 0 sets no window, and without CANFC32 the sender has to stay with CRC-16.
    const uint8_t zrinit[4] = {0, 0, 0, static_cast<uint8_t>((zm::CANFDX | zm::CANOVIO) >> 24)};
    int h;
    while ((h = peer.NextHeader()) == zm::ZRQINIT) peer.s.SendHexHeader(zm::ZRINIT, zrinit);
    // ZFIN instead of ZFILE: the missing first file ends the batch, although the second one exists
    // and could be read.
    EXPECT_EQ(h, zm::ZFIN);
    // A receiver that repeats its ZRINIT late gets the end again, not the file.
    peer.s.SendHexHeader(zm::ZRINIT, zrinit);
    while ((h = peer.NextHeader()) == zm::ZRQINIT) {
    }
    EXPECT_EQ(h, zm::ZFIN);
    const uint8_t zero[4] = {0, 0, 0, 0};
    peer.s.SendHexHeader(zm::ZFIN, zero);
  }
  EXPECT_EQ(tx.errorsShown, std::vector<int>{zm::kErrFileRead});
  EXPECT_EQ(tx.EndedResult("never.bin"), 99);  // the rest of the batch is not sent
}

TEST(ZmodemEngine, RemoteCommandsAreAnsweredButNeverRun) {
  PipePair pipe(1 << 20);
  TestOwner rx(pipe.b.get());
  TempDir temp("cmd");  // outlives the engine thread below
  const std::string& dir = temp.path;
  rx.directory = dir;
  std::string marker = JoinPath(dir, "ran");
  ScriptPeer peer(pipe.a.get());
  EngineThread<zm::CZmodemReceiver> receiver(rx);
  ASSERT_EQ(peer.NextHeader(), zm::ZRINIT);
  const uint8_t zero[4] = {0, 0, 0, 0};
  peer.s.SetUseCrc32(true);
  ASSERT_EQ(peer.s.SendBinaryHeader(zm::ZCOMMAND, zero), 0);
  std::string cmd = "touch " + marker;
  // The extra byte sends the terminating NUL along with the command text.
  ASSERT_EQ(peer.s.SendDataSubpacket(reinterpret_cast<const uint8_t*>(cmd.c_str()), static_cast<int>(cmd.size()) + 1,
                                     zm::ZCRCW),
            1);
  int h;
  // The receiver may have repeated its ZRINIT before it saw the command, so those are skipped.
  while ((h = peer.NextHeader()) == zm::ZRINIT) {
  }
  EXPECT_EQ(h, zm::ZCOMPL);
  peer.s.SendHexHeader(zm::ZFIN, zero);
  std::vector<uint8_t> none;
  // Had the command been carried out, touch would have created this file.
  EXPECT_FALSE(ReadFile(marker, none));
}

TEST(ZmodemEngine, LineSettingsAreSetForTheTransferAndRestored) {
  // Keeps the settings in memory and counts the changes, so the test can look at them during the
  // session and after it.
  struct LinePort : PipePort {
    using PipePort::PipePort;
    bool GetLineConfig(zm::XferLineConfig& c) override {
      c = line;
      return true;
    }
    bool SetLineConfig(const zm::XferLineConfig& c) override {
      line = c;
      ++sets;
      return true;
    }
    zm::XferLineConfig line = {{4, 7, 3, 9, 2, 19200, 5}};
    int sets = 0;
  };
  auto ab = std::make_shared<Channel>(1024), ba = std::make_shared<Channel>(1024);
  LinePort port(ba, ab);
  // Copied before the session exists, because OpenLink changes port.line.
  const zm::XferLineConfig before = port.line;
  TestOwner owner(&port);
  {
    zm::CZmodemSession s(&owner);
    ASSERT_TRUE(s.OpenLink());
    // Word 0 from 4 to 1, 8 data bits, words 2 and 4 set; the others kept.
    const int32_t expected[7] = {1, 8, 0, 9, 1, 19200, 5};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(port.line.word[i], expected[i]) << i;
  }
  // At least one call to apply the settings and one to restore them; a session that never touched
  // the line would pass the comparison below.
  EXPECT_GT(port.sets, 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(port.line.word[i], before.word[i]) << i;
}

TEST(ZmodemEngine, SilentPeerEndsInFailureNotAHang) {
  // Nobody answers on either line; one allowed error ends each side.
  PipePair toNobody(1 << 16), fromNobody(1 << 16);
  // Each engine gets one end of a pipe of its own; on a shared pipe they would answer each other.
  TestOwner tx(toNobody.a.get()), rx(fromNobody.a.get());
  tx.settings.consecutiveRetries = rx.settings.consecutiveRetries = 0;
  std::string dir = MakeTempDir("silent");
  rx.directory = dir;
  std::string src = JoinPath(dir, "s.bin");
  WriteFile(src, RandomBytes(10, 1));
  tx.files.push_back({src, ""});
  double t0 = Seconds(), c0 = CpuSeconds();
  int rxOutcome = 0;
  // On its own thread so that both waits overlap within the time limit. rxOutcome is read only
  // after the join.
  std::thread receiver([&] {
    zm::CZmodemReceiver r(&rx);
    r.Init();
    EXPECT_EQ(r.Run(), 1);
    rxOutcome = r.Outcome();
  });
  zm::CZmodemSender s(&tx);
  s.Init();
  EXPECT_EQ(s.Run(), 1);
  EXPECT_EQ(s.Outcome(), zm::kResultFailed);
  receiver.join();
  EXPECT_EQ(rxOutcome, zm::kResultFailed);
  EXPECT_LT(Seconds() - t0, 40.0);
  // Both sides blocked on the line while waiting: no busy waiting.
  EXPECT_LT(CpuSeconds() - c0, 0.2 * (Seconds() - t0));
  RemoveTree(dir);
}

TEST(ZmodemEngine, ResumedFileRewrittenShorterKeepsNoOldBytes) {
  // Resume finds a CRC mismatch and restarts at 0; the sender then ends
  // early. The local file must hold only what was received.
  PipePair pipe(1 << 20);
  TestOwner rx(pipe.b.get());
  rx.settings.resumeFile = true;
  TempDir temp("short");  // outlives the engine thread below
  const std::string& dir = temp.path;
  rx.directory = dir;
  WriteFile(JoinPath(dir, "t.bin"), std::vector<uint8_t>(5000, 'o'));
  ScriptPeer peer(pipe.a.get());
  EngineThread<zm::CZmodemReceiver> receiver(rx);
  const uint8_t zero[4] = {0, 0, 0, 0};
  peer.s.SetUseCrc32(true);
  ASSERT_EQ(peer.NextHeader(), zm::ZRINIT);
  // The literal is split because "\010000" would read \010 as one octal escape. With the closing
  // NUL, sizeof gives 5 + 1 + 5 + 1 = 12 bytes.
  const char info[] = "t.bin\0" "10000";
  peer.s.SendBinaryHeader(zm::ZFILE, zero);
  peer.s.SendDataSubpacket(reinterpret_cast<const uint8_t*>(info), sizeof info, zm::ZCRCW);
  int h;
  while ((h = peer.NextHeader()) == zm::ZRINIT) {
  }
  ASSERT_EQ(h, zm::ZCRC);
  // The receiver asks for the CRC of the first 4,096 of its 5,000 bytes, not of the whole file.
  EXPECT_EQ(peer.s.HeaderValue(), 4096u);
  peer.s.SendPosHeader(zm::ZCRC, 0xDEADBEEF);  // does not match
  ASSERT_EQ(peer.NextHeader(), zm::ZRPOS);
  EXPECT_EQ(peer.s.HeaderValue(), 0u);
  auto data = RandomBytes(100, 4);
  peer.s.SendBinaryHeader(zm::ZDATA, zero);
  peer.s.SendDataSubpacket(data.data(), 100, zm::ZCRCE);
  // The end position equals the 100 bytes delivered, so the file is accepted although 10,000 were
  // announced.
  peer.s.SendPosHeader(zm::ZEOF, 100);
  ASSERT_EQ(peer.NextHeader(), zm::ZRINIT);
  peer.s.SendHexHeader(zm::ZFIN, zero);
  ASSERT_EQ(peer.NextHeader(), zm::ZFIN);
  std::vector<uint8_t> got;
  ASSERT_TRUE(ReadFile(JoinPath(dir, "t.bin"), got));
  // If the old file were merely overwritten in place, 4,900 old bytes would follow the 100 new
  // ones.
  EXPECT_TRUE(got == data);
  EXPECT_EQ(rx.EndedResult("t.bin"), 0);
}
