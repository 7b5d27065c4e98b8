// Transfers against lrzsz (sz, rz) over a socat loopback TCP bridge.
#include <gtest/gtest.h>

#include <functional>

#include "zm_test_support.h"
#include "zmodem_receiver.h"
#include "zmodem_sender.h"

using namespace zmt;

namespace {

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
  for (size_t n : sizes) v.push_back({"f" + std::to_string(n) + ".bin", RandomBytes(n, seed++)});
  return v;
}

// Our sender to `rz <flags>` running in dirs.peer.
int SendToRz(Dirs& d, const std::vector<FileSpec>& files, const std::string& rzFlags, TestOwner** ownerOut = nullptr,
             const std::function<void(TestOwner&)>& setup = {}, zm::ZmodemPort* (*wrap)(zm::ZmodemPort*) = nullptr) {
  SocatPeer peer("rz " + rzFlags, d.peer);
  EXPECT_TRUE(peer.Connected());
  if (!peer.Connected()) return -1;
  TestOwner owner(peer.Port());
  for (auto& f : files) {
    std::string p = JoinPath(d.ours, f.name);
    WriteFile(p, f.data);
    owner.files.push_back({p, ""});
  }
  if (setup) setup(owner);
  zm::CZmodemSender s(&owner);
  EXPECT_TRUE(s.Init());
  int r = s.Run();
  int outcome = s.Outcome();
  int status = peer.Wait(10000);
  EXPECT_EQ(r, 0) << "error " << s.ErrorCode() << "\n" << peer.Log();
  (void)status;
  return outcome;
}

void ExpectReceived(const std::string& dir, const std::vector<FileSpec>& files) {
  for (auto& f : files) {
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadFile(JoinPath(dir, f.name), got)) << f.name;
    EXPECT_EQ(got.size(), f.data.size()) << f.name;
    EXPECT_TRUE(got == f.data) << f.name;
  }
}

}  // namespace

TEST(ZmodemPeer, SendToRz) {
  Dirs d;
  auto files = Files({0, 1, 1023, 1024, 1025});
  EXPECT_EQ(SendToRz(d, files, "-y"), zm::kResultSuccess);
  ExpectReceived(d.peer, files);
}

namespace {
// `sz <flags> <files>` (run in dirs.peer) to our receiver in dirs.ours.
int ReceiveFromSz(Dirs& d, const std::vector<FileSpec>& files, const std::string& szFlags,
                  const std::function<void(TestOwner&)>& setup = {}, TestOwner* inspect = nullptr) {
  std::string cmd = "sz " + szFlags;
  for (auto& f : files) {
    WriteFile(JoinPath(d.peer, f.name), f.data);
    cmd += " " + f.name;
  }
  SocatPeer peer(cmd, d.peer);
  EXPECT_TRUE(peer.Connected());
  if (!peer.Connected()) return -1;
  TestOwner owner(peer.Port());
  owner.directory = d.ours;
  if (setup) setup(owner);
  zm::CZmodemReceiver r(&owner);
  EXPECT_TRUE(r.Init());
  int res = r.Run();
  int outcome = r.Outcome();
  peer.Wait(10000);
  EXPECT_EQ(res, 0) << "error " << r.ErrorCode() << "\n" << peer.Log();
  if (inspect) {
    inspect->ended = owner.ended;
    inspect->asked = owner.asked;
  }
  return outcome;
}
}  // namespace

TEST(ZmodemPeer, ReceiveFromSz) {
  Dirs d;
  auto files = Files({0, 1, 1023, 1024, 1025});
  EXPECT_EQ(ReceiveFromSz(d, files, ""), zm::kResultSuccess);
  ExpectReceived(d.ours, files);
}
