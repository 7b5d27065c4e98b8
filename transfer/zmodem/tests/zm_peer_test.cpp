// Transfers against lrzsz (sz, rz) over a socat loopback TCP bridge.
#include <gtest/gtest.h>

#include <functional>

#include "zm_test_support.h"
#include "zmodem_receiver.h"
#include "zmodem_sender.h"

using namespace zmt;

namespace {

// Holds the two ends of a transfer: our engine works in ours, the lrzsz program runs in peer. Both
// trees are deleted on destruction, so results must be compared while the Dirs object is still in
// scope.
struct Dirs {
  Dirs() : ours(MakeTempDir("ours")), peer(MakeTempDir("peer")) {}
  ~Dirs() {
    RemoveTree(ours);
    RemoveTree(peer);
  }
  std::string ours, peer;
};

struct FileSpec {
  std::string name;
  std::vector<uint8_t> data;
};

std::vector<FileSpec> Files(std::initializer_list<size_t> sizes) {
  std::vector<FileSpec> v;
  uint32_t seed = 1;
  // The name comes from the size, so sizes within one list must differ or a later file would
  // replace an earlier one. The rising seed gives equal batches on each run: {5000, 70000, 3}
  // becomes f5000.bin from seed 1, f70000.bin from seed 2 and f3.bin from seed 3.
  for (size_t n : sizes) v.push_back({"f" + std::to_string(n) + ".bin", RandomBytes(n, seed++)});
  return v;
}

// Our sender to `rz <flags>` running in dirs.peer.
using Wrap = std::function<zm::ZmodemPort*(zm::ZmodemPort*)>;

// Returns the sender's outcome, or -1 if socat could not be reached. The wrap callback may put
// another port in front of the socket; that port belongs to the caller and has to outlive the
// call. Pass expectClean as false where Run may rightly return an error.
int SendToRz(Dirs& d, const std::vector<FileSpec>& files, const std::string& rzFlags,
             const std::function<void(TestOwner&)>& setup = {}, const Wrap& wrap = {}, TestOwner* inspect = nullptr,
             bool expectClean = true) {
  SocatPeer peer(rzFlags.empty() ? "rz" : "rz " + rzFlags, d.peer);
  EXPECT_TRUE(peer.Connected());
  if (!peer.Connected()) return -1;
  TestOwner owner(wrap ? wrap(peer.Port()) : peer.Port());
  for (auto& f : files) {
    std::string p = JoinPath(d.ours, f.name);
    WriteFile(p, f.data);
    owner.files.push_back({p, ""});
  }
  // Runs after the file list is filled and before Init, so a test can change settings or arm an
  // abort in time.
  if (setup) setup(owner);
  zm::CZmodemSender s(&owner);
  EXPECT_TRUE(s.Init());
  int r = s.Run();
  int outcome = s.Outcome();
  // Run must be over by now, because Wait destroys the socket port that owner still points to.
  // Waiting for the process to end also means rz has finished writing before the caller compares
  // files, and that the log below is complete.
  peer.Wait(10000);
  if (expectClean) {
    EXPECT_EQ(r, 0) << "error " << s.ErrorCode() << "\n" << peer.Log();
  }
  // TestOwner contains a mutex and cannot be copied whole, so the fields that tests look at are
  // carried over one by one before the local owner goes away.
  if (inspect) {
    inspect->ended = owner.ended;
    inspect->positions = owner.positions;
  }
  return outcome;
}

void ExpectReceived(const std::string& dir, const std::vector<FileSpec>& files) {
  for (auto& f : files) {
    std::vector<uint8_t> got;
    // ASSERT leaves just this helper, so the calling test goes on with its next batch.
    ASSERT_TRUE(ReadFile(JoinPath(dir, f.name), got)) << f.name;
    EXPECT_EQ(got.size(), f.data.size()) << f.name;
    // Compared as a bool so that a mismatch in a 1 MiB file does not print both vectors.
    EXPECT_TRUE(got == f.data) << f.name;
  }
}

}  // namespace


namespace {
// `sz <flags> <files>` (run in dirs.peer) to our receiver in dirs.ours.
int ReceiveFromSz(Dirs& d, const std::vector<FileSpec>& files, const std::string& szFlags,
                  const std::function<void(TestOwner&)>& setup = {}, TestOwner* inspect = nullptr,
                  const Wrap& wrap = {}, bool expectClean = true) {
  // The command is a single string that socat splits at spaces, so file names must not contain
  // any. Bare names are enough because sz runs in d.peer: flags "-e" with one 5000-byte file give
  // "sz -e f5000.bin".
  std::string cmd = "sz " + szFlags;
  for (auto& f : files) {
    WriteFile(JoinPath(d.peer, f.name), f.data);
    cmd += " " + f.name;
  }
  SocatPeer peer(cmd, d.peer);
  EXPECT_TRUE(peer.Connected());
  if (!peer.Connected()) return -1;
  TestOwner owner(wrap ? wrap(peer.Port()) : peer.Port());
  owner.directory = d.ours;
  // Called after the directory is set, so a test can replace the directory too, as
  // UnwritableDirectoryIsAFailure does.
  if (setup) setup(owner);
  zm::CZmodemReceiver r(&owner);
  EXPECT_TRUE(r.Init());
  int res = r.Run();
  int outcome = r.Outcome();
  peer.Wait(10000);
  if (expectClean) {
    EXPECT_EQ(res, 0) << "error " << r.ErrorCode() << "\n" << peer.Log();
  }
  if (inspect) {
    inspect->ended = owner.ended;
    inspect->asked = owner.asked;
    inspect->positions = owner.positions;
  }
  return outcome;
}
}  // namespace


namespace {
// One transfer session: a label for failure messages, the files sent in it, and extra options for
// the lrzsz program.
struct Batch {
  const char* what;
  std::vector<FileSpec> files;
  const char* flags;
};

std::vector<Batch> Batches(bool sending) {
  std::vector<FileSpec> awkward = {{"every-byte.bin", EveryByteValue()}, {"big.bin", RandomBytes(1 << 20, 99)}};
  std::vector<Batch> v = {
      {"small sizes", Files({0, 1, 1023, 1024, 1025}), ""},
      {"awkward bytes and 1 MiB", awkward, ""},
      {"three files", Files({5000, 70000, 3}), ""},
      {"escape all controls", awkward, "-e"},
  };
  // The option sets differ because -w belongs to rz, while -o and -8 belong to sz.
  if (sending) {
    v.push_back({"receiver window 2048", Files({50000}), "-w 2048"});
  } else {
    v.push_back({"16-bit CRC", awkward, "-o"});
    v.push_back({"8k subpackets asked", Files({100000}), "-8"});
  }
  return v;
}
}  // namespace

TEST(ZmodemPeer, SendToRz) {
  for (auto& b : Batches(true)) {
    SCOPED_TRACE(b.what);
    Dirs d;
    // The -y lets rz overwrite. The space is added just when there are further flags, giving "-y"
    // or "-y -w 2048".
    EXPECT_EQ(SendToRz(d, b.files, std::string("-y") + (*b.flags ? " " : "") + b.flags), zm::kResultSuccess);
    ExpectReceived(d.peer, b.files);
  }
}

TEST(ZmodemPeer, ReceiveFromSz) {
  for (auto& b : Batches(false)) {
    SCOPED_TRACE(b.what);
    Dirs d;
    EXPECT_EQ(ReceiveFromSz(d, b.files, b.flags), zm::kResultSuccess);
    ExpectReceived(d.ours, b.files);
  }
}

TEST(ZmodemPeer, RzResumesPartlyReceivedFile) {
  Dirs d;
  auto full = RandomBytes(300000, 5);
  // The partial copy carries a marker, so the result shows that rz resumed.
  std::vector<uint8_t> partial(full.begin(), full.begin() + 120000);
  std::fill(partial.begin(), partial.begin() + 100, 'R');
  WriteFile(JoinPath(d.peer, "r.bin"), partial);
  TestOwner seen(nullptr);
  EXPECT_EQ(SendToRz(d, {{"r.bin", full}}, "-r", {}, {}, &seen), zm::kResultSuccess);
  std::vector<uint8_t> got;
  ASSERT_TRUE(ReadFile(JoinPath(d.peer, "r.bin"), got));
  ASSERT_EQ(got.size(), full.size());
  // The result is deliberately not equal to full: the marker must survive in bytes 0 to 99, and
  // what rz lacked, from 120000 on, must match. A transfer from the start would have replaced the
  // marker.
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, partial.begin()));
  EXPECT_TRUE(std::equal(got.begin() + 120000, got.end(), full.begin() + 120000));
}

TEST(ZmodemPeer, SkipsWhatTheReceiverHas) {
  // rz without -y keeps its file: our sender skips it and goes on.
  {
    Dirs d;
    std::vector<uint8_t> theirs = {'k', 'e', 'e', 'p'};
    WriteFile(JoinPath(d.peer, "have.bin"), theirs);
    auto files = Files({2000});
    // Placed first, so that a file still follows the skipped one and shows that the session
    // continues.
    files.insert(files.begin(), {"have.bin", RandomBytes(5000, 3)});
    TestOwner seen(nullptr);
    EXPECT_EQ(SendToRz(d, files, "", {}, {}, &seen), zm::kResultSuccess);
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadFile(JoinPath(d.peer, "have.bin"), got));
    EXPECT_TRUE(got == theirs);
    // In these tests 1 stands for a skipped file and 0 for a completed one; EndedResult gives 99
    // if no report came for the name.
    EXPECT_EQ(seen.EndedResult("have.bin"), 1);
    ExpectReceived(d.peer, {files[1]});
  }
  // Our receiver with neither resume nor overwrite asks, and skips on "no".
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    Dirs d;
    std::vector<uint8_t> ours = {'m', 'i', 'n', 'e'};
    WriteFile(JoinPath(d.ours, "have.bin"), ours);
    auto files = Files({2000});
    files.insert(files.begin(), {"have.bin", RandomBytes(5000, 3)});
    TestOwner seen(nullptr);
    EXPECT_EQ(ReceiveFromSz(d, files, "", [&](TestOwner& o) {
                o.settings.overwriteExisting = false;
                o.answerOverwrite = yes;
              }, &seen),
              zm::kResultSuccess);
    // One question for two files: the second does not exist locally, so there is nothing to ask
    // about.
    EXPECT_EQ(seen.asked, 1);
    if (yes) {
      ExpectReceived(d.ours, files);
    } else {
      std::vector<uint8_t> got;
      ASSERT_TRUE(ReadFile(JoinPath(d.ours, "have.bin"), got));
      EXPECT_TRUE(got == ours);
      EXPECT_EQ(seen.EndedResult("have.bin"), 1);
      ExpectReceived(d.ours, {files[1]});
    }
  }
}

TEST(ZmodemPeer, ReceiverResumesWithCrcCheck) {
  auto full = RandomBytes(10000, 8);
  // A local copy of localSize bytes taken from the start of the full file, with what the receiver
  // should make of it. For the skipped case firstPosition is not looked at, hence -1.
  struct Case {
    const char* what;
    size_t localSize;
    bool expectSkip;
    int64_t firstPosition;  // where the data started
  };
  for (Case c : {Case{"5000 of 10000: continue at 4096", 5000, false, 4096}, Case{"complete copy: skipped", 10000, true, -1},
                 Case{"1000 bytes: created anew", 1000, false, 0}}) {
    SCOPED_TRACE(c.what);
    Dirs d;
    std::vector<uint8_t> local(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.localSize));
    // Bytes 4096 to 4999 are made wrong. If the receiver continued at 5000 they would stay in the
    // file and ExpectReceived would fail, so a match proves the restart at 4096.
    if (c.localSize == 5000) std::fill(local.begin() + 4096, local.end(), 'j');  // past the checked part
    WriteFile(JoinPath(d.ours, "res.bin"), local);
    TestOwner seen(nullptr);
    EXPECT_EQ(ReceiveFromSz(d, {{"res.bin", full}}, "-r", [](TestOwner& o) { o.settings.resumeFile = true; }, &seen),
              zm::kResultSuccess);
    ExpectReceived(d.ours, {{"res.bin", full}});
    if (c.expectSkip) {
      EXPECT_EQ(seen.EndedResult("res.bin"), 1);
    } else {
      EXPECT_EQ(seen.EndedResult("res.bin"), 0);
      // Must be an ASSERT, since front() on an empty vector is undefined.
      ASSERT_FALSE(seen.positions.empty());
      EXPECT_EQ(seen.positions.front(), c.firstPosition);
    }
  }
}

TEST(ZmodemPeer, DamagedLineEndsIntactOrReportedFailed) {
  auto data = RandomBytes(400000, 21);
  int intact = 0;
  for (uint32_t seed : {1u, 2u, 3u}) {
    for (bool sending : {true, false}) {
      SCOPED_TRACE(std::string(sending ? "send " : "receive ") + std::to_string(seed));
      Dirs d;
      std::unique_ptr<FaultPort> faulty;
      Wrap wrap = [&](zm::ZmodemPort* p) {
        // At this rate 400000 bytes meet about 8 faults on average, enough to exercise recovery
        // while leaving a chance to finish.
        faulty.reset(new FaultPort(p, 2e-5, seed));
        return faulty.get();
      };
      TestOwner seen(nullptr);
      int outcome = sending ? SendToRz(d, {{"x.bin", data}}, "-y", {}, wrap, &seen, false)
                            : ReceiveFromSz(d, {{"x.bin", data}}, "", {}, &seen, wrap, false);
      // Guards against a run that passes because nothing was damaged. The counter lives in the
      // FaultPort itself, so it can be read after the socket underneath is gone.
      EXPECT_GT(faulty->Faults(), 0);
      std::vector<uint8_t> got;
      bool same = ReadFile(JoinPath(sending ? d.peer : d.ours, "x.bin"), got) && got == data;
      // Reported good means good; anything else must be reported as a failure.
      if (outcome == zm::kResultSuccess || seen.EndedResult("x.bin") == 0) {
        EXPECT_TRUE(same);
        EXPECT_EQ(seen.EndedResult("x.bin"), 0);
      } else {
        // Given up here (failed) or by the peer (its cancel: aborted).
        EXPECT_TRUE(outcome == zm::kResultFailed || outcome == zm::kResultAborted) << outcome;
      }
      intact += same;
    }
  }
  EXPECT_GT(intact, 0);  // recovery works, not only failure detection
}

TEST(ZmodemPeer, CancelAndAbortEndAsAborted) {
  // Ten CAN bytes followed by ten backspaces, the usual ZMODEM cancel sequence.
  std::vector<uint8_t> cancel(10, zm::CAN);
  cancel.insert(cancel.end(), 10, 0x08);
  auto data = RandomBytes(1 << 20, 4);
  struct Case {
    const char* what;
    bool sending;
    bool userAbort;
  };
  for (Case c : {Case{"peer cancels our receive", false, false}, Case{"peer cancels our send", true, false},
                 Case{"user aborts a receive", false, true}, Case{"user aborts a send", true, true}}) {
    SCOPED_TRACE(c.what);
    Dirs d;
    std::unique_ptr<FaultPort> line;
    Wrap wrap = [&](zm::ZmodemPort* p) {
      // With a rate of 0 this port damages nothing and serves just to inject the cancel.
      line.reset(new FaultPort(p, 0, 1));
      // The threshold counts bytes we receive. While sending, those are rz's short replies rather
      // than file data, so it has to be far lower than for a receive.
      if (!c.userAbort) line->InjectAfter(c.sending ? 100 : 100000, cancel);
      return line.get();
    };
    auto setup = [&](TestOwner& o) {
      // UpdateStatus requests the abort once the position reaches 200000, well inside the
      // 1048576-byte file.
      if (c.userAbort) o.abortAtPosition = 200000;
    };
    double t0 = Seconds();
    TestOwner seen(nullptr);
    int outcome = c.sending ? SendToRz(d, {{"c.bin", data}}, "-y", setup, wrap, &seen, false)
                            : ReceiveFromSz(d, {{"c.bin", data}}, "", setup, &seen, wrap, false);
    EXPECT_EQ(outcome, zm::kResultAborted);
    // Also holds for 99, so a missing report is accepted but a report of completion is not.
    EXPECT_NE(seen.EndedResult("c.bin"), 0);
    // The limit covers the whole helper, including up to 10 seconds in Wait.
    EXPECT_LT(Seconds() - t0, 20.0);
  }
}

TEST(ZmodemPeer, UnwritableDirectoryIsAFailure) {
  Dirs d;
  double t0 = Seconds();
  // The subdirectory is not created, so the receiver has nowhere to put the file. The session must
  // end within the limit instead of hanging.
  int outcome = ReceiveFromSz(d, Files({3000}), "", [&](TestOwner& o) { o.directory = JoinPath(d.ours, "missing"); },
                              nullptr, {}, false);
  EXPECT_NE(outcome, zm::kResultSuccess);
  EXPECT_LT(Seconds() - t0, 60.0);
}
