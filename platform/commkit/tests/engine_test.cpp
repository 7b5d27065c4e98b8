// The engines against each other over an in-memory line: every size that
// matters, batches, padding, refused writes, faults, abort and cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "helpers.h"

using namespace gftest;

namespace {

const size_t kSizes[] = {0, 1, 127, 128, 129, 1024, 1025, 1 << 20};
const Kind kKinds[] = {Kind::Xmodem, Kind::Xmodem1K, Kind::Xmodem1KG, Kind::Ymodem, Kind::YmodemG};

// XMODEM cannot tell a trailing SUB from padding; keep them out of the data
// where the size is not carried.
std::vector<unsigned char> Payload(size_t n, unsigned seed) {
  auto data = RandomBytes(n, seed);
  if (n > 0 && data.back() == 0x1A) data.back() = 0x1B;
  return data;
}

}  // namespace

TEST(CommkitEngines, EveryKindMovesEverySize) {
  for (Kind kind : kKinds) {
    for (size_t size : kSizes) {
      SCOPED_TRACE(std::string(KindName(kind)) + " " + std::to_string(size));
      TempDir dir;
      auto data = Payload(size, static_cast<unsigned>(size) + 7);
      WriteFile(dir / "in.bin", data);
      Pipe line;
      std::string target = IsBatch(kind) ? dir.path() + "/" : dir / "out.bin";
      std::string expectPath = IsBatch(kind) ? dir / "in.bin" : dir / "out.bin";
      if (IsBatch(kind)) {
        // Into a second directory: the sender's file stays as it is.
        TempDir into;
        auto r = RunPair(kind, kind, line.a.get(), line.b.get(), dir / "in.bin", into.path() + "/", QuickTimeouts());
        EXPECT_EQ(GF_OK, r.sent);
        EXPECT_EQ(GF_OK, r.received);
        EXPECT_EQ(data, ReadFile(into / "in.bin"));
      } else {
        auto r = RunPair(kind, kind, line.a.get(), line.b.get(), dir / "in.bin", target, QuickTimeouts());
        EXPECT_EQ(GF_OK, r.sent);
        EXPECT_EQ(GF_OK, r.received);
        EXPECT_EQ(data, ReadFile(expectPath));
      }
    }
  }
}

TEST(CommkitEngines, MixedSendersAndReceiversAgree) {
  // A checksum-only or CRC receiver meets each XMODEM sender; the -G receiver
  // falls back to CRC for a sender that does not stream.
  struct Case {
    Kind sender, receiver;
  } cases[] = {
      {Kind::Xmodem1K, Kind::Xmodem},  {Kind::Xmodem, Kind::Xmodem1KG}, {Kind::Xmodem1KG, Kind::Xmodem},
      {Kind::Ymodem, Kind::YmodemG},   {Kind::YmodemG, Kind::Ymodem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KindName(c.sender)) + " -> " + KindName(c.receiver));
    TempDir dir, into;
    auto data = Payload(5000, 3);
    WriteFile(dir / "m.bin", data);
    Pipe line;
    std::string target = IsBatch(c.receiver) ? into.path() + "/" : into / "m.bin";
    auto r = RunPair(c.sender, c.receiver, line.a.get(), line.b.get(), dir / "m.bin", target, QuickTimeouts());
    EXPECT_EQ(GF_OK, r.sent);
    EXPECT_EQ(GF_OK, r.received);
    EXPECT_EQ(data, ReadFile(into / "m.bin"));
  }
}

TEST(CommkitEngines, ChecksumReceiverIsUsedWhenCrcIsNotAnswered) {
  // A receiver whose 'C' goes unanswered asks with NAK; the sender follows.
  TempDir dir;
  auto data = Payload(300, 11);
  WriteFile(dir / "c.bin", data);
  Pipe line;
  GFTimeouts t = QuickTimeouts();
  Side tx(line.a.get()), rx(line.b.get());
  GFXmodem sender(tx.serial, tx.monitor), receiver(rx.serial, rx.monitor);
  sender.SetTimeouts(t);
  receiver.SetTimeouts(t);
  int received = -1;
  Worker r([&] { received = receiver.Receive((dir / "out").c_str()); }, &rx.monitor);
  // Eat the receiver's first start requests, so it falls back.
  std::this_thread::sleep_for(std::chrono::milliseconds(t.startIntervalMs * 4 + 150));
  unsigned char junk[16];
  while (line.a->Read(junk, sizeof junk, 0) > 0) {
  }
  EXPECT_EQ(GF_OK, sender.Send((dir / "c.bin").c_str()));
  r.Join();
  EXPECT_EQ(GF_OK, received);
  EXPECT_EQ(data, ReadFile(dir / "out"));
}

TEST(CommkitEngines, BatchCarriesNamesSizesAndTimes) {
  for (Kind kind : {Kind::Ymodem, Kind::YmodemG}) {
    SCOPED_TRACE(KindName(kind));
    TempDir dir, into;
    // Trailing SUBs survive: the header's size ends the file.
    std::vector<unsigned char> subs(300, 0x1A);
    auto big = RandomBytes(70000, 5);
    WriteFile(dir / "with space.txt", subs);
    WriteFile(dir / "empty", {});
    WriteFile(dir / "big.bin", big);
    Pipe line;
    std::string names = dir / "with space.txt" + "|" + dir / "empty" + "|" + dir / "big.bin";
    auto r = RunPair(kind, kind, line.a.get(), line.b.get(), names, into.path(), QuickTimeouts());
    EXPECT_EQ(GF_OK, r.sent);
    EXPECT_EQ(GF_OK, r.received);
    EXPECT_EQ(subs, ReadFile(into / "with space.txt"));
    EXPECT_TRUE(FileExists(into / "empty"));
    EXPECT_TRUE(ReadFile(into / "empty").empty());
    EXPECT_EQ(big, ReadFile(into / "big.bin"));
  }
}

TEST(CommkitEngines, BatchIntoANamedFile) {
  // A target that is not a directory names the first file; later ones keep
  // the sender's names beside it.
  TempDir dir, into;
  auto one = RandomBytes(10, 1), two = RandomBytes(20, 2);
  WriteFile(dir / "one", one);
  WriteFile(dir / "two", two);
  Pipe line;
  auto r = RunPair(Kind::Ymodem, Kind::Ymodem, line.a.get(), line.b.get(), dir / "one" + "|" + dir / "two",
                   into / "chosen.dat", QuickTimeouts());
  EXPECT_EQ(GF_OK, r.received);
  EXPECT_EQ(one, ReadFile(into / "chosen.dat"));
  EXPECT_EQ(two, ReadFile(into / "two"));
  EXPECT_FALSE(FileExists(into / "one"));
}

TEST(CommkitEngines, XmodemPaddingIsStrippedOrKept) {
  // Data ending in real SUBs: Strip loses them (XMODEM cannot tell), Keep
  // keeps the whole last block.
  std::vector<unsigned char> data(200, 'x');
  data.push_back(0x1A);
  for (GFPadding padding : {GFPadding::Strip, GFPadding::Keep}) {
    TempDir dir;
    WriteFile(dir / "p", data);
    Pipe line;
    Side tx(line.a.get()), rx(line.b.get());
    GFXmodem sender(tx.serial, tx.monitor), receiver(rx.serial, rx.monitor);
    sender.SetTimeouts(QuickTimeouts());
    receiver.SetTimeouts(QuickTimeouts());
    receiver.SetPadding(padding);
    int received = -1;
    Worker r([&] { received = receiver.Receive((dir / "out").c_str()); }, &rx.monitor);
    EXPECT_EQ(GF_OK, sender.Send((dir / "p").c_str()));
    r.Join();
    EXPECT_EQ(GF_OK, received);
    auto got = ReadFile(dir / "out");
    if (padding == GFPadding::Strip) {
      EXPECT_EQ(std::vector<unsigned char>(200, 'x'), got);
    } else {
      ASSERT_EQ(256u, got.size());
      EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
      EXPECT_EQ(0x1A, got.back());
    }
  }
}

TEST(CommkitEngines, TranslationHookSeesEveryDataBlock) {
  struct Upper : GFTranslateHook {
    long long bytes = 0;
    void XlateBuffer(unsigned char* d, int n, int direction) override {
      EXPECT_EQ(kReceiving, direction);
      bytes += n;
      for (int i = 0; i < n; ++i)
        if (d[i] >= 'a' && d[i] <= 'z') d[i] = static_cast<unsigned char>(d[i] - 32);
    }
  } hook;
  TempDir dir, into;
  std::string text(3000, 'q');
  WriteFile(dir / "t.txt", std::vector<unsigned char>(text.begin(), text.end()));
  Pipe line;
  auto r = RunPair(Kind::Ymodem, Kind::Ymodem, line.a.get(), line.b.get(), dir / "t.txt", into.path(),
                   QuickTimeouts(), &hook);
  EXPECT_EQ(GF_OK, r.received);
  EXPECT_EQ(3000, hook.bytes);  // the file's bytes, no padding, no header
  std::string upper(3000, 'Q');
  EXPECT_EQ(std::vector<unsigned char>(upper.begin(), upper.end()), ReadFile(into / "t.txt"));
}

TEST(CommkitEngines, RefusedWritesAreRetriedNotDropped) {
  // A line that takes only a few bytes at a time (the rest is refused until
  // the other side reads).
  for (Kind kind : {Kind::Xmodem1K, Kind::YmodemG}) {
    SCOPED_TRACE(KindName(kind));
    TempDir dir, into;
    auto data = Payload(20000, 9);
    WriteFile(dir / "r.bin", data);
    Pipe line(7);
    std::string target = IsBatch(kind) ? into.path() + "/" : into / "r.bin";
    auto r = RunPair(kind, kind, line.a.get(), line.b.get(), dir / "r.bin", target, QuickTimeouts());
    EXPECT_EQ(GF_OK, r.sent);
    EXPECT_EQ(GF_OK, r.received);
    EXPECT_EQ(data, ReadFile(into / "r.bin"));
  }
}

TEST(CommkitEngines, AStalledLineFailsTheSenderInBoundedTime) {
  // The receiver asks, then never reads again: the sender's writes are
  // refused until the stall limit.
  TempDir dir;
  WriteFile(dir / "s.bin", RandomBytes(200000, 4));
  Pipe line(64);
  Side tx(line.a.get());
  tx.link.SetWriteStallLimit(300);
  GFXmodem1KG sender(tx.serial, tx.monitor);
  sender.SetTimeouts(QuickTimeouts());
  unsigned char g = 'G';
  line.b->Write(&g, 1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(GF_LINK_FAILED, sender.Send((dir / "s.bin").c_str()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(CommkitEngines, AbortAndCancelEndEveryWait) {
  // A receiver with nobody sending, a sender with nobody receiving: the
  // monitor's abort and the line's cancel flag end them at once, with the
  // long default time-outs in force.
  for (Kind kind : kKinds) {
    for (int way = 0; way < 4; ++way) {
      SCOPED_TRACE(std::string(KindName(kind)) + " way " + std::to_string(way));
      TempDir dir;
      WriteFile(dir / "a.bin", RandomBytes(10, 1));
      Pipe line;
      Side side(line.a.get());
      auto engine = MakeEngine(kind, side.serial, side.monitor);
      bool receiving = way < 2, byMonitor = way % 2 == 0;
      std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (byMonitor)
          side.monitor.Abort();
        else
          line.a->cancel = true;
      });
      auto start = std::chrono::steady_clock::now();
      int status = receiving ? engine->Receive(IsBatch(kind) ? dir.path().c_str() : (dir / "x").c_str())
                             : engine->Send((dir / "a.bin").c_str());
      stopper.join();
      EXPECT_EQ(GF_USER_ABORT, status);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
  }
}

TEST(CommkitEngines, OneSidesAbortIsTheOthersCancel) {
  // Aborts its own transfer once 4 KiB have moved.
  struct QuitAfter : GFMonitor {
    int Report(int code) override {
      if (bytes >= 4096) Abort();
      return GFMonitor::Report(code);
    }
  };
  for (Kind kind : {Kind::Xmodem, Kind::Ymodem, Kind::YmodemG}) {
    for (bool abortSender : {true, false}) {
      SCOPED_TRACE(std::string(KindName(kind)) + (abortSender ? " sender aborts" : " receiver aborts"));
      TempDir dir, into;
      WriteFile(dir / "c.bin", RandomBytes(1 << 20, 2));
      Pipe line;
      GFComLink linkA(line.a.get(), true), linkB(line.b.get(), true);
      GFSerial serialA(linkA), serialB(linkB);
      QuitAfter quitter;
      GFMonitor other;
      auto s = MakeEngine(kind, serialA, abortSender ? static_cast<GFMonitor&>(quitter) : other);
      auto r = MakeEngine(kind, serialB, abortSender ? other : static_cast<GFMonitor&>(quitter));
      s->SetTimeouts(QuickTimeouts());
      r->SetTimeouts(QuickTimeouts());
      int received = 0;
      Worker receiving([&] { received = r->Receive(IsBatch(kind) ? into.path().c_str() : (into / "c").c_str()); });
      int sent = s->Send((dir / "c.bin").c_str());
      receiving.Join();
      EXPECT_EQ(abortSender ? GF_USER_ABORT : GF_REMOTE_CANCEL, sent);
      EXPECT_EQ(abortSender ? GF_REMOTE_CANCEL : GF_USER_ABORT, received);
    }
  }
}

TEST(CommkitEngines, AFaultyLineEndsIntactOrReportsFailure) {
  // Drops, corruptions and duplicated bytes both ways. Whatever happens the
  // receiver never reports a damaged file as good, and nothing hangs.
  struct Case {
    Kind kind;
    Faults faults;
  } cases[] = {
      {Kind::Xmodem, {300, 0, 0, 1}},    {Kind::Xmodem, {0, 300, 0, 2}},   {Kind::Xmodem, {0, 0, 300, 3}},
      {Kind::Xmodem1K, {100, 100, 100, 4}}, {Kind::Ymodem, {100, 100, 100, 5}}, {Kind::Ymodem, {0, 200, 0, 6}},
      {Kind::Xmodem1KG, {0, 50, 0, 7}},   {Kind::YmodemG, {50, 0, 0, 8}},   {Kind::YmodemG, {0, 0, 50, 9}},
  };
  int intact = 0, failed = 0;
  for (const Case& c : cases) {
    for (unsigned round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(KindName(c.kind)) + " seed " + std::to_string(c.faults.seed) + "/" +
                   std::to_string(round));
      TempDir dir, into;
      auto data = Payload(40000, c.faults.seed);
      WriteFile(dir / "f.bin", data);
      Pipe line;
      Faults f = c.faults;
      f.seed = c.faults.seed * 100 + round;
      line.a->SetFaults(f);
      f.seed += 50;
      line.b->SetFaults(f);
      std::string target = IsBatch(c.kind) ? into.path() + "/" : into / "f.bin";
      GFTimeouts t = QuickTimeouts();
      auto start = std::chrono::steady_clock::now();
      auto r = RunPair(c.kind, c.kind, line.a.get(), line.b.get(), dir / "f.bin", target, t);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
      if (r.received == GF_OK) {
        EXPECT_EQ(data, ReadFile(into / "f.bin"));
        ++intact;
      } else {
        ++failed;
      }
    }
  }
  // Both outcomes happen with these rates: the recovery works and so does the
  // failure path.
  EXPECT_GT(intact, 0);
  EXPECT_GT(failed, 0);
}

TEST(CommkitEngines, LinkAnswersTheWayItsCallersRelyOn) {
  // The codes the transfer framework reads: -802 no byte yet, -801 and -803
  // not supported; buffered output goes out on flush, in order.
  Pipe line;
  GFComLink link(line.a.get(), false, 4);
  EXPECT_EQ(GF_LINK_NO_DATA, link.GetChar());
  EXPECT_EQ(GF_LINK_NOT_SUPPORTED, link.NewLinkSize(2048, 2048));
  EXPECT_EQ(GF_LINK_BLOCKING, link.BlockingOn());
  EXPECT_EQ(1, link.LineBreak(1));
  EXPECT_EQ(1, link.LineBreak(-1));
  EXPECT_EQ(0, link.LineBreak(0));

  const unsigned char six[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(4, link.PutBuffer(six, 6));  // as much as fits, then flushed
  EXPECT_EQ(2, link.PutBuffer(six + 4, 2));
  link.PutChar(7);
  GFBufferInfo info;
  link.GetBufferInfo(&info);
  EXPECT_EQ(1, info.txCount);
  EXPECT_EQ(1, link.FlushTxBuffer());
  unsigned char got[8] = {};
  EXPECT_EQ(7, line.b->Read(got, 8, 1000));
  EXPECT_EQ(0, std::memcmp(got, "\1\2\3\4\5\6\7", 7));

  line.b->Write(six, 6);
  EXPECT_EQ(1, link.GetChar());
  unsigned char rest[8];
  EXPECT_EQ(5, link.GetBuffer(rest, 8));  // stops when nothing more came
  line.b->Write(six, 3);
  EXPECT_EQ(1, link.GetChar());
  EXPECT_EQ(0, link.ClearLink(0, 1));  // two bytes were still buffered
  EXPECT_EQ(GF_LINK_NOT_SUPPORTED, link.ClearLink(0, 0));
}
