// CRCs, the receive ring, headers and data subpackets of the ZMODEM engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "zm_test_support.h"
#include "zmodem_crc.h"
#include "zmodem_session.h"

using namespace zmt;
using zm::CZmodemSession;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Two sessions joined by an in-memory line.
struct SessionPair {
  SessionPair() : line(1 << 20), ownerA(line.a.get()), ownerB(line.b.get()), a(&ownerA), b(&ownerB) {
    EXPECT_TRUE(a.OpenLink());
    EXPECT_TRUE(b.OpenLink());
  }
  void Raw(const std::vector<uint8_t>& bytes) { line.a->Send(bytes.data(), static_cast<int>(bytes.size())); }
  PipePair line;
  TestOwner ownerA, ownerB;
  CZmodemSession a, b;
};

}  // namespace

TEST(ZmodemCrc, KnownValuesAndContinuation) {
  zm::BuildCrcTables();
  auto check = Bytes("123456789");
  EXPECT_EQ(zm::Crc16Block(check.data(), check.size()), 0x31C3);
  EXPECT_EQ(zm::Crc32Block(check.data(), check.size()), 0xCBF43926u);
  // A result continues over a second piece, and bytewise equals blockwise.
  uint32_t c = zm::Crc32Block(check.data(), 4);
  EXPECT_EQ(zm::Crc32Block(check.data() + 4, 5, c), 0xCBF43926u);
  uint16_t h = 0;
  for (uint8_t b : check) h = zm::Crc16Byte(b, h);
  EXPECT_EQ(h, 0x31C3);
  // Blocks of any length and alignment agree with the bytewise form.
  auto random = RandomBytes(1000, 3);
  for (size_t from : {0u, 1u, 3u, 7u})
    for (size_t n : {0u, 5u, 8u, 9u, 63u, 999u - 7u}) {
      uint32_t bytewise = 0;
      for (size_t i = 0; i < n; ++i) bytewise = zm::Crc32Byte(random[from + i], bytewise);
      EXPECT_EQ(zm::Crc32Block(random.data() + from, n), bytewise) << from << " " << n;
    }
  // The CRC-16 over data followed by its CRC (high byte first) is 0.
  check.push_back(0x31);
  check.push_back(0xC3);
  EXPECT_EQ(zm::Crc16Block(check.data(), check.size()), 0);
}

TEST(ZmodemRing, FlowControlPushBackAndLargeBlocks) {
  zm::CRxRing ring;
  ring.Init(100, 0);
  EXPECT_EQ(ring.Size(), 2048);  // at least 2,048, in whole KiB

  std::vector<uint8_t> in = {'a', zm::kXoff, 'b', zm::kXon, 'c', zm::kXoff};
  ring.Put(in.data(), static_cast<int>(in.size()));
  EXPECT_FALSE(ring.CanSend());
  uint8_t out[16];
  ASSERT_EQ(ring.Get(out, 16), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");

  // Pushed-back bytes come first, in their order, before newer ones.
  std::vector<uint8_t> newer = Bytes("XYZ");
  ring.Put(newer.data(), 3);
  std::vector<uint8_t> back = Bytes("123");
  ring.PushBack(back.data(), 3);
  ASSERT_EQ(ring.Get(out, 16), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "123XYZ");

  // A block bigger than the ring's room arrives over several reads, complete,
  // without the flow-control bytes among it (XON last: the line is not held).
  PipePair line(1 << 20);
  zm::CZmodemLink link(line.b.get());
  auto big = RandomBytes(150000, 7);
  big.push_back(zm::kXon);
  std::vector<uint8_t> want;
  for (uint8_t b : big)
    if (b != zm::kXon && b != zm::kXoff) want.push_back(b);
  ASSERT_LT(want.size() + 1000, big.size());
  ASSERT_EQ(line.a->Send(big.data(), static_cast<int>(big.size())), static_cast<int>(big.size()));
  std::vector<uint8_t> got;
  uint8_t buf[5000];
  for (int n; got.size() < want.size() && (n = link.Read(buf, sizeof buf, 500)) > 0;) got.insert(got.end(), buf, buf + n);
  EXPECT_TRUE(got == want);
  EXPECT_FALSE(link.PeerStopped());
}

TEST(ZmodemRing, FlowBytesAnywhereInAWordAreTakenOut) {
  // The ring looks at several bytes a step: a flow byte in any lane of a
  // step, at a step's edge or next to another, is taken out and no other byte.
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {3}, {4}, {7}, {8}, {11}, {3, 4}, {0, 1, 2, 3}, {5, 9, 10}};
  for (const auto& at : cases) {
    for (uint8_t last : {zm::kXon, zm::kXoff}) {
      std::vector<uint8_t> in, want;
      for (int i = 0; i < 12; ++i) {
        bool flow = std::find(at.begin(), at.end(), i) != at.end();
        uint8_t b = flow ? (i == at.back() ? last : zm::kXon) : static_cast<uint8_t>(i == 6 ? 0x12 : 0x31 + i);
        in.push_back(b);
        if (!flow) want.push_back(b);
      }
      zm::CRxRing ring;
      ring.Init(0, 0);
      EXPECT_EQ(ring.Put(in.data(), static_cast<int>(in.size())), 12);
      uint8_t out[16];
      int n = ring.Get(out, 16);
      EXPECT_EQ(std::vector<uint8_t>(out, out + n), want) << at.front() << " " << int(last);
      EXPECT_EQ(ring.Stopped(), last == zm::kXoff);
    }
  }
}

TEST(ZmodemRing, OutputHeldWhilePeerSendsXoff) {
  PipePair line(1 << 16);
  zm::CZmodemLink link(line.b.get());
  const uint8_t xoff = zm::kXoff, xon = zm::kXon;
  line.a->Send(&xoff, 1);
  uint8_t none[4];
  EXPECT_EQ(link.Read(none, 4, 50), 0);  // flow control is no data
  auto data = RandomBytes(100, 1);
  EXPECT_EQ(link.Write(data.data(), 100), 100);  // buffered, not sent
  EXPECT_FALSE(link.FlushOutput(200));
  uint8_t got[200];
  EXPECT_EQ(line.a->Receive(got, sizeof got, 50), 0);
  line.a->Send(&xon, 1);
  EXPECT_TRUE(link.FlushOutput(1000));
  ASSERT_EQ(line.a->Receive(got, sizeof got, 500), 100);
  EXPECT_EQ(std::memcmp(got, data.data(), 100), 0);
}

TEST(ZmodemFrames, HeadersRoundTrip) {
  SessionPair p;
  const uint8_t bytes[4] = {0x11, 0x18, 0x93, 0xFF};  // needs escaping in binary headers
  struct Case { int kind; int type; };
  for (Case c : {Case{0, zm::ZRINIT}, Case{0, zm::ZFIN}, Case{1, zm::ZDATA}, Case{2, zm::ZFILE}, Case{2, zm::ZEOF}}) {
    SCOPED_TRACE(c.kind * 100 + c.type);
    p.a.SetUseCrc32(c.kind == 2);
    int sent = c.kind == 0 ? p.a.SendHexHeader(c.type, bytes) : p.a.SendBinaryHeader(c.type, bytes);
    p.a.Link()->FlushOutput(1000);
    ASSERT_EQ(sent, 0);
    ASSERT_EQ(p.b.ReadHeader(1000), c.type);
    EXPECT_EQ(std::memcmp(p.b.HeaderBytes(), bytes, 4), 0);
    EXPECT_EQ(p.b.HeaderWasCrc32(), c.kind == 2);
  }
  p.a.SendPosHeader(zm::ZRPOS, 0x12345678u);
  p.a.Link()->FlushOutput(1000);
  ASSERT_EQ(p.b.ReadHeader(1000), zm::ZRPOS);
  EXPECT_EQ(p.b.HeaderValue(), 0x12345678u);
}

TEST(ZmodemFrames, HeaderReaderFaults) {
  // ZRPOS 0x00000400 as a hex header: "**\x18B0900000400" + CRC.
  SessionPair p;
  p.a.SendPosHeader(zm::ZRPOS, 0x400);
  p.a.Link()->FlushOutput(1000);
  uint8_t wire[64];
  int n = p.line.b->Receive(wire, sizeof wire, 1000);
  ASSERT_GT(n, 20);
  std::vector<uint8_t> good(wire, wire + n);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int expected;
  };
  std::vector<Case> cases;
  {
    // XON and XOFF inside the header are skipped.
    auto v = good;
    v.insert(v.begin() + 8, zm::kXon);
    v.insert(v.begin() + 12, zm::kXoff);
    v.insert(v.begin() + 15, 0x91);
    cases.push_back({"flow control inside", v, zm::ZRPOS});
  }
  {
    auto v = good;
    for (size_t i = 4; i < 18; ++i) v[i] = static_cast<uint8_t>(toupper(v[i]));
    v[5] = '9';  // type 09 stays, but the CRC's digits turn capital
    bool anyCapital = false;
    for (size_t i = 4; i < 18; ++i) anyCapital |= v[i] >= 'A' && v[i] <= 'F';
    if (!anyCapital) v[17] = 'F';
    cases.push_back({"capital hex digits", v, zm::kBadHeader});
  }
  {
    auto v = good;
    v[10] ^= 0x01;  // a digit changes: CRC fails
    cases.push_back({"bad CRC", v, zm::kBadHeader});
  }
  {
    auto v = Bytes("**\x18");
    for (int i = 0; i < 5; ++i) v.push_back(zm::CAN);
    cases.push_back({"five CAN", v, zm::kErrCancelSeen});
  }
  {
    std::vector<uint8_t> v(good.begin(), good.begin() + 10);
    cases.push_back({"cut short", v, zm::kIncomplete});
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionPair q;
    q.Raw(c.bytes);
    EXPECT_EQ(q.b.ReadHeader(300), c.expected);
  }
}

TEST(ZmodemFrames, SubpacketsRoundTripAndDetectDamage) {
  auto data = EveryByteValue();
  data.resize(1024);
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    SessionPair p;
    bool crc32 = kind != 0;
    p.a.SetUseCrc32(crc32);
    if (kind == 2) p.a.ApplyReceiverFlags(zm::ESCCTL | zm::CANFC32);
    for (uint8_t end : {zm::ZCRCG, zm::ZCRCW}) {
      ASSERT_EQ(p.a.SendDataSubpacket(data.data(), static_cast<int>(data.size()), end), 1);
      p.a.Link()->FlushOutput(1000);
      ASSERT_EQ(p.b.ReadDataSubpacket(crc32, 1000), end);
      ASSERT_EQ(p.b.DataLength(), 1024);
      EXPECT_EQ(std::memcmp(p.b.DataBuffer(), data.data(), 1024), 0);
    }
    // One flipped byte on the wire is caught.
    ASSERT_EQ(p.a.SendDataSubpacket(data.data(), 300, zm::ZCRCE), 1);
    p.a.Link()->FlushOutput(1000);
    uint8_t wire[4096];
    int n = p.line.b->Receive(wire, sizeof wire, 1000);
    ASSERT_GT(n, 300);
    wire[150] ^= 0x04;
    if (wire[150] == zm::CAN || wire[150] == zm::kXon || wire[150] == zm::kXoff) wire[150] ^= 0x20;
    p.line.a->Send(wire, n);
    EXPECT_EQ(p.b.ReadDataSubpacket(crc32, 500), zm::kGotCrcError);
  }
}

TEST(ZmodemFrames, SubpacketReaderSkipsFlowBytesAndRefusesOverlongData) {
  auto data = RandomBytes(1024, 11);
  SessionPair p;
  p.a.SetUseCrc32(true);
  ASSERT_EQ(p.a.SendDataSubpacket(data.data(), 1024, zm::ZCRCG), 1);
  p.a.Link()->FlushOutput(1000);
  uint8_t wire[4096];
  int n = p.line.b->Receive(wire, sizeof wire, 1000);
  ASSERT_GT(n, 1024);
  // XON and XOFF at uneven spacing, inside escapes and the CRC included, are
  // not data; what was sent arrives intact.
  std::vector<uint8_t> v(wire, wire + n);
  for (size_t at = 1; at < v.size(); at += 37) v.insert(v.begin() + static_cast<long>(at), at % 2 ? zm::kXon : zm::kXoff);
  v.insert(v.end() - 1, zm::kXon);
  p.line.a->Send(v.data(), static_cast<int>(v.size()));
  ASSERT_EQ(p.b.ReadDataSubpacket(true, 1000), zm::ZCRCG);
  ASSERT_EQ(p.b.DataLength(), 1024);
  EXPECT_EQ(std::memcmp(p.b.DataBuffer(), data.data(), 1024), 0);
  // More plain data than a subpacket holds is damage, even with a good CRC.
  std::vector<uint8_t> overlong(1025, 'a');
  uint32_t crc = zm::Crc32Byte(zm::ZCRCE, zm::Crc32Block(overlong.data(), overlong.size()));
  overlong.push_back(zm::ZDLE);
  overlong.push_back(zm::ZCRCE);
  for (int i = 0; i < 4; ++i) {
    uint8_t e[2];
    overlong.insert(overlong.end(), e, e + p.a.ZdleEscape(e, static_cast<uint8_t>(crc >> (8 * i))));
  }
  p.line.a->Send(overlong.data(), static_cast<int>(overlong.size()));
  EXPECT_EQ(p.b.ReadDataSubpacket(true, 500), zm::kGotCrcError);
  EXPECT_EQ(p.b.DataLength(), 0);
}

TEST(ZmodemFrames, Esc8EscapesHighBytesAndDropsRawOnes) {
  SessionPair p;
  p.a.ApplyReceiverFlags(zm::ESC8);
  uint8_t out[2];
  for (int b = 0x80; b < 0x100; ++b) {
    ASSERT_EQ(p.a.ZdleEscape(out, static_cast<uint8_t>(b)), 2) << b;
    EXPECT_EQ(out[0], zm::ZDLE);
  }
  EXPECT_EQ(p.a.ZdleEscape(out, 'A'), 1);
  // What the ESC8 side sends arrives intact at a plain receiver.
  const uint8_t hb[4] = {0x80, 0xFF, 0x91, 0x01};
  ASSERT_EQ(p.a.SendBinaryHeader(zm::ZDATA, hb), 0);
  p.a.Link()->FlushOutput(1000);
  ASSERT_EQ(p.b.ReadHeader(1000), zm::ZDATA);
  EXPECT_EQ(std::memcmp(p.b.HeaderBytes(), hb, 4), 0);
  std::vector<uint8_t> data = {'x', 0xC1, 0x81};
  ASSERT_EQ(p.a.SendDataSubpacket(data.data(), 3, zm::ZCRCE), 1);
  p.a.Link()->FlushOutput(1000);
  ASSERT_EQ(p.b.ReadDataSubpacket(false, 1000), zm::ZCRCE);
  ASSERT_EQ(p.b.DataLength(), 3);
  EXPECT_EQ(std::memcmp(p.b.DataBuffer(), data.data(), 3), 0);
  // Raw high bytes arriving at the ESC8 side outside escapes are dropped.
  p.b.SendPosHeader(zm::ZACK, 7);
  p.b.Link()->FlushOutput(1000);
  uint8_t wire[64];
  int n = p.line.a->Receive(wire, sizeof wire, 1000);
  std::vector<uint8_t> v(wire, wire + n);
  v.insert(v.begin() + 6, 0xB0);
  v.insert(v.begin() + 9, 0xE5);
  p.line.b->Send(v.data(), static_cast<int>(v.size()));
  ASSERT_EQ(p.a.ReadHeader(1000), zm::ZACK);
  EXPECT_EQ(p.a.HeaderValue(), 7u);
}

TEST(ZmodemSession, GuessFileTypeAndPercent) {
  std::string dir = MakeTempDir("guess");
  struct Case { const char* text; int type; };
  for (Case c : {Case{"\tindented line\r\nmore text\x1a", 2}, Case{"plain \x1b[1m escape", 1}, Case{"", 1},
                 Case{"\xff starts high", 1}}) {
    SCOPED_TRACE(c.text);
    std::string path = JoinPath(dir, "g.txt");
    WriteFile(path, Bytes(c.text));
    PipePair line(64);
    TestOwner owner(line.a.get());
    owner.files.push_back({path, ""});
    struct Probe : CZmodemSession {
      using CZmodemSession::CZmodemSession;
      int Guess(const std::string& p) {
        file_.Open(p, zm::ZmFile::kRead);
        return GuessFileType();
      }
    } probe(&owner);
    EXPECT_EQ(probe.Guess(path), c.type);
  }
  RemoveTree(dir);

  EXPECT_EQ(zm::ZmodemPercent(0, 0), 100);
  EXPECT_EQ(zm::ZmodemPercent(50, 200), 25);
  const int64_t big = int64_t(6) << 40;  // 6 TiB
  EXPECT_EQ(zm::ZmodemPercent(big / 2, big), 50);
  EXPECT_EQ(zm::ZmodemPercent(INT64_MAX - 1, INT64_MAX), 99);
}
