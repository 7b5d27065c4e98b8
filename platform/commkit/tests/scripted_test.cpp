// Our engines against a peer scripted byte by byte: the -G variants (no
// receiver of the system's peers asks for 'G'), hostile headers, overwrite
// rules and sizes that do not match.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "helpers.h"

using namespace gftest;

namespace {

const unsigned char SOH = 1, STX = 2, EOT = 4, ACK = 6, NAK = 0x15, CAN = 0x18;

// The scripted side of the line.
struct Script {
  // Only a reference is held, so the pipe must outlive the script.
  PipeEnd& end;
  // Returns 0 to 255 for a byte, and -1 both for silence and for a closed line. An expected byte
  // that never comes therefore fails as a plain mismatch.
  int Get(int ms = 2000) {
    unsigned char c;
    return end.Read(&c, 1, ms) == 1 ? c : -1;
  }
  bool GetN(unsigned char* out, int n) {
    for (int got = 0; got < n;) {
      // One read may deliver only part of the frame, so the loop goes on from where it stopped.
      // The 2 seconds apply to each read, not to the whole frame.
      int r = end.Read(out + got, n - got, 2000);
      if (r <= 0) return false;
      got += r;
    }
    return true;
  }
  void Put(unsigned char c) { end.Write(&c, 1); }
  // Reads a CRC frame; the block number, or -1 when it is not one.
  int ReadFrame(std::vector<unsigned char>* data, int first) {
    // The caller has already taken the first byte off the line, and it fixes the data length.
    // Still to come are the block number, its complement, the data and two CRC bytes, so n + 4, at
    // most 1028.
    int n = first == STX ? 1024 : first == SOH ? 128 : 0;
    if (n == 0) return -1;
    unsigned char buf[1028];
    // The number and its complement must differ in every bit: block 5 travels as 05 FA, and their
    // XOR is FF.
    if (!GetN(buf, n + 4) || (buf[0] ^ buf[1]) != 0xFF) return -1;
    // The CRC covers the data only and travels high byte first.
    if (gfkit::Crc16(buf + 2, n) != ((buf[n + 2] << 8) | buf[n + 3])) return -1;
    data->assign(buf + 2, buf + 2 + n);
    return buf[0];
  }
  // Up to 128 bytes go out as an SOH frame, more as an STX frame of 1024; d must not be longer
  // than that. Three bytes of data become 3 + 128 + 2 = 133 bytes on the line.
  void SendFrame(int blk, const std::vector<unsigned char>& d, bool damage = false) {
    int n = d.size() > 128 ? 1024 : 128;
    std::vector<unsigned char> f = {static_cast<unsigned char>(n == 1024 ? STX : SOH), static_cast<unsigned char>(blk),
                                    static_cast<unsigned char>(~blk)};
    f.insert(f.end(), d.begin(), d.end());
    // Header blocks are filled with zeros and data blocks with SUB, the two fillings that YMODEM
    // uses.
    f.resize(3 + n, blk == 0 ? 0 : 0x1A);
    unsigned short crc = gfkit::Crc16(f.data() + 3, n);
    f.push_back(static_cast<unsigned char>(crc >> 8));
    // Damage flips the lowest bit of the CRC and leaves the data and the frame length as they
    // were, so the receiver stays in step and fails on the check alone.
    f.push_back(static_cast<unsigned char>(crc ^ (damage ? 1 : 0)));
    end.Write(f.data(), static_cast<int>(f.size()));
  }
  // The header data is the name, a zero byte and the size in decimal. A negative size is left out,
  // so an empty name with -1 gives a block of zeros, which ends the batch.
  void SendHeader(const std::string& name, long long size) {
    std::vector<unsigned char> h(name.begin(), name.end());
    h.push_back(0);
    if (size >= 0) {
      std::string s = std::to_string(size);
      h.insert(h.end(), s.begin(), s.end());
    }
    SendFrame(0, h);
  }
  // Streams data as blocks 1.. without waiting for answers.
  void StreamData(const std::vector<unsigned char>& data, int damagedBlock = -1) {
    int blk = 1;
    for (size_t at = 0; at < data.size(); at += 1024, ++blk) {
      std::vector<unsigned char> part(data.begin() + at, data.begin() + std::min(data.size(), at + 1024));
      // SendFrame picks the length by the amount of data, and 129 bytes are the fewest that make
      // it choose 1024.
      if (part.size() <= 128) part.resize(129, 0x1A);  // keep it a 1K block
      SendFrame(blk, part, blk == damagedBlock);
    }
  }
  // Everything the engine sent, until it has been quiet for ms.
  std::vector<unsigned char> Drain(int ms = 300) {
    std::vector<unsigned char> all;
    // Reading stops at the first silence of ms, or at once when the line is closed and empty.
    for (int c; (c = Get(ms)) >= 0;) all.push_back(static_cast<unsigned char>(c));
    return all;
  }
};

// Runs our engine as the receiver on its own thread while the test plays the sender through peer.
// The worker is declared last and so destroyed first: its thread has ended before the status,
// engine, side and line it uses go away.
struct Receiving {
  Pipe line;
  Side side{line.b.get()};
  Script peer{*line.a};
  std::unique_ptr<GFTransfer> engine;
  int status = -1;
  std::unique_ptr<Worker> worker;
  Receiving(Kind kind, const std::string& target, GFTranslateHook* hook = nullptr) {
    engine = MakeEngine(kind, side.serial, side.monitor, hook);
    engine->SetTimeouts(QuickTimeouts());
    // The target is copied into the lambda because the thread can outlive the constructor's
    // argument. With the monitor given, a test that leaves early aborts the engine instead of
    // waiting for it.
    worker.reset(new Worker([this, target] { status = engine->Receive(target.c_str()); }, &side.monitor));
  }
  // The status belongs to the worker thread until this join, so tests read it only through here.
  int Finish() {
    worker->Join();
    return status;
  }
};

}  // namespace

TEST(CommkitScripted, GSendersStreamWithoutWaiting) {
  // A scripted receiver that asks with 'G' and answers nothing but the end:
  // the whole file must arrive before any answer.
  for (Kind kind : {Kind::Xmodem1KG, Kind::YmodemG}) {
    SCOPED_TRACE(KindName(kind));
    TempDir dir;
    // Ten full 1K blocks and 5 bytes more, so the last block is mostly padding.
    auto data = RandomBytes(10 * 1024 + 5, 1);
    WriteFile(dir / "g.bin", data);
    Pipe line;
    Side side(line.a.get());
    auto engine = MakeEngine(kind, side.serial, side.monitor);
    engine->SetTimeouts(QuickTimeouts());
    int status = -1;
    Worker sending([&] { status = engine->Send((dir / "g.bin").c_str()); }, &side.monitor);
    Script peer{*line.b};
    peer.Put('G');
    std::vector<unsigned char> block, got;
    if (IsBatch(kind)) {
      ASSERT_EQ(0, peer.ReadFrame(&block, peer.Get()));
      gfkit::YHeader h;
      ASSERT_TRUE(gfkit::ParseHeader(block.data(), static_cast<int>(block.size()), &h));
      EXPECT_EQ("g.bin", h.name);
      EXPECT_EQ(static_cast<long long>(data.size()), h.size);
      // The first 'G' asked for the header; the file's data needs a request of its own.
      peer.Put('G');
    }
    int c, expect = 1;
    // The loop ends at the first byte that opens no frame, and c keeps it for the EOT check below.
    while ((c = peer.Get()) == SOH || c == STX) {
      ASSERT_EQ(expect++, peer.ReadFrame(&block, c));
      got.insert(got.end(), block.begin(), block.end());
    }
    EXPECT_EQ(EOT, c);
    // The first EOT is refused on purpose: the sender must repeat it and may finish only after the
    // ACK.
    peer.Put(NAK);
    EXPECT_EQ(EOT, peer.Get());
    peer.Put(ACK);
    if (IsBatch(kind)) {
      peer.Put('G');
      ASSERT_EQ(SOH, peer.Get());
      ASSERT_EQ(0, peer.ReadFrame(&block, SOH));
      EXPECT_EQ(0, block[0]);  // end of the batch
      peer.Put(ACK);
    }
    sending.Join();
    EXPECT_EQ(GF_OK, status);
    // Cuts the padding of the last block. Had too little arrived, this would fill up with zeros
    // and the comparison would fail.
    got.resize(data.size());
    EXPECT_EQ(data, got);
  }
}

TEST(CommkitScripted, GReceiversAskForGAndNeverAnswerBlocks) {
  for (Kind kind : {Kind::Xmodem1KG, Kind::YmodemG}) {
    SCOPED_TRACE(KindName(kind));
    TempDir into;
    auto data = RandomBytes(8 * 1024 + 300, 2);
    // The XMODEM variant has no length to go by, so a random last byte of 0x1A could be taken for
    // padding.
    data.back() = 'e';
    Receiving r(kind, IsBatch(kind) ? into.path() : into / "g.bin");
    ASSERT_EQ('G', r.peer.Get());
    if (IsBatch(kind)) {
      r.peer.SendHeader("g.bin", static_cast<long long>(data.size()));
      EXPECT_EQ('G', r.peer.Get());  // no ACK for the header while streaming
    }
    r.peer.StreamData(data);
    r.peer.Put(EOT);
    // Nothing came back for the blocks: the next byte answers the EOT.
    EXPECT_EQ(NAK, r.peer.Get());
    r.peer.Put(EOT);
    EXPECT_EQ(ACK, r.peer.Get());
    if (IsBatch(kind)) {
      EXPECT_EQ('G', r.peer.Get());
      r.peer.SendHeader("", -1);
      EXPECT_EQ(ACK, r.peer.Get());
    }
    EXPECT_EQ(GF_OK, r.Finish());
    EXPECT_EQ(data, ReadFile(into / "g.bin"));
  }
}

TEST(CommkitScripted, ADamagedBlockWhileStreamingCancels) {
  for (Kind kind : {Kind::Xmodem1KG, Kind::YmodemG}) {
    SCOPED_TRACE(KindName(kind));
    TempDir into;
    Receiving r(kind, IsBatch(kind) ? into.path() : into / "d.bin");
    ASSERT_EQ('G', r.peer.Get());
    if (IsBatch(kind)) {
      r.peer.SendHeader("d.bin", 5000);
      EXPECT_EQ('G', r.peer.Get());
    }
    // The 5000 bytes make blocks 1 to 5, the last holding 904, and block 2 carries a wrong CRC.
    // The blocks behind it are sent without waiting, so the receiver cannot ask for just that one
    // again.
    r.peer.StreamData(RandomBytes(5000, 3), 2);
    EXPECT_EQ(GF_PROTOCOL_ERROR, r.Finish());
    // The engine has already ended here, so Drain collects its complete answer.
    auto answer = r.peer.Drain();
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(CAN, answer[0]);
    EXPECT_EQ(CAN, answer[1]);
  }
}

TEST(CommkitScripted, HostileNamesStayInTheDownloadDirectory) {
  struct Case {
    std::string sent, stored;  // stored empty: refused
  } cases[] = {
      {"../escape.txt", "escape.txt"},
      {"/tmp/abs.txt", "abs.txt"},
      {"C:\\Windows\\win.ini", "win.ini"},
      {"sub\\..\\..\\up.txt", "up.txt"},
      {"CON", ""},
      {"nul.txt", ""},
      {"com3.log", ""},
      {"..", ""},
      {"x/", ""},
      {std::string(300, 'L'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    TempDir base;
    std::string into = base / "in";
    // The target is one level below base, so a file written through "../" would land in base,
    // where the count at the end of the loop finds it.
    std::filesystem::create_directory(into);
    Receiving r(Kind::Ymodem, into + "/");
    ASSERT_EQ('C', r.peer.Get());
    r.peer.SendHeader(c.sent, 3);
    if (c.stored.empty()) {
      // The names refused are DOS device names, with or without an extension, names with nothing
      // usable after the last separator, and one of 300 characters. No data block is sent for
      // them; the header alone must end the transfer.
      EXPECT_EQ(GF_BAD_NAME, r.Finish());
      auto answer = r.peer.Drain();
      ASSERT_GE(answer.size(), 2u);
      EXPECT_EQ(CAN, answer[0]);
      EXPECT_TRUE(std::filesystem::is_empty(into));
    } else {
      EXPECT_EQ(ACK, r.peer.Get());
      EXPECT_EQ('C', r.peer.Get());
      // The frame is filled up to 128 bytes, and the size of 3 in the header makes the receiver
      // keep only these.
      r.peer.SendFrame(1, {'a', 'b', 'c'});
      EXPECT_EQ(ACK, r.peer.Get());
      r.peer.Put(EOT);
      EXPECT_EQ(NAK, r.peer.Get());
      r.peer.Put(EOT);
      EXPECT_EQ(ACK, r.peer.Get());
      EXPECT_EQ('C', r.peer.Get());
      r.peer.SendHeader("", -1);
      EXPECT_EQ(ACK, r.peer.Get());
      EXPECT_EQ(GF_OK, r.Finish());
      EXPECT_EQ((std::vector<unsigned char>{'a', 'b', 'c'}), ReadFile(into + "/" + c.stored));
      // Nothing landed outside.
      EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(base.path()), {}));
    }
  }
}

TEST(CommkitScripted, ExistingFilesFollowTheOverwriteSetting) {
  struct Hook : GFTranslateHook {
    // The empty body leaves the data as it is; the hook is here for its promptBeforeOverwrite
    // setting.
    void XlateBuffer(unsigned char*, int, int) override {}
  };
  struct Asking : GFMonitor {
    bool answer = false;
    bool ConfirmOverwrite(const char*) override { return answer; }
  };
  struct Case {
    int prompt;
    bool userSays;
    // With the prompt on, the user's answer decides. With it off the file is replaced, although
    // the monitor would have said no, which shows that it was not asked.
    bool replaced;
  } cases[] = {{1, false, false}, {1, true, true}, {0, false, true}};
  for (const Case& c : cases) {
    TempDir into;
    WriteFile(into / "keep.txt", {'o', 'l', 'd'});
    Pipe line;
    Hook hook;
    hook.promptBeforeOverwrite = c.prompt;
    // The objects are set up by hand because Side holds a plain GFMonitor, and this test needs one
    // that answers the question.
    GFComLink link(line.b.get(), true);
    GFSerial serial(link);
    Asking monitor;
    monitor.answer = c.userSays;
    GFYmodem engine(serial, monitor, &hook);
    engine.SetTimeouts(QuickTimeouts());
    int status = -1;
    Worker worker([&] { status = engine.Receive(into.path().c_str()); }, &monitor);
    Script peer{*line.a};
    ASSERT_EQ('C', peer.Get());
    peer.SendHeader("keep.txt", 3);
    if (!c.replaced) {
      // The refusal comes straight after the header, so the engine ends without further input, and
      // its CAN waits in the pipe to be read.
      worker.Join();
      EXPECT_EQ(GF_FILE_EXISTS, status);
      EXPECT_EQ(CAN, peer.Get());
      EXPECT_EQ((std::vector<unsigned char>{'o', 'l', 'd'}), ReadFile(into / "keep.txt"));
      continue;
    }
    EXPECT_EQ(ACK, peer.Get());
    EXPECT_EQ('C', peer.Get());
    peer.SendFrame(1, {'n', 'e', 'w'});
    EXPECT_EQ(ACK, peer.Get());
    peer.Put(EOT);
    EXPECT_EQ(NAK, peer.Get());
    peer.Put(EOT);
    EXPECT_EQ(ACK, peer.Get());
    EXPECT_EQ('C', peer.Get());
    peer.SendHeader("", -1);
    worker.Join();
    EXPECT_EQ(GF_OK, status);
    EXPECT_EQ((std::vector<unsigned char>{'n', 'e', 'w'}), ReadFile(into / "keep.txt"));
  }
}

TEST(CommkitScripted, TheHeaderSizeEndsTheFile) {
  // More data than the size: cut at the size. Less: the file is incomplete
  // and the transfer fails instead of taking the EOT.
  struct Case {
    long long size;
    size_t sent;
    int status;
  } cases[] = {{1000, 2048, GF_OK}, {0, 128, GF_OK}, {3000, 2048, GF_FILE_SHORT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir into;
    auto data = RandomBytes(c.sent, 4);
    Receiving r(Kind::Ymodem, into.path());
    ASSERT_EQ('C', r.peer.Get());
    r.peer.SendHeader("s.bin", c.size);
    EXPECT_EQ(ACK, r.peer.Get());
    EXPECT_EQ('C', r.peer.Get());
    for (size_t at = 0, blk = 1; at < data.size(); at += 1024, ++blk) {
      r.peer.SendFrame(static_cast<int>(blk),
                       std::vector<unsigned char>(data.begin() + at, data.begin() + std::min(data.size(), at + 1024)));
      // Blocks past the announced size still get their ACK; only their data is dropped.
      EXPECT_EQ(ACK, r.peer.Get());
    }
    r.peer.Put(EOT);
    EXPECT_EQ(NAK, r.peer.Get());
    r.peer.Put(EOT);
    if (c.status != GF_OK) {
      // Even the short file gets a NAK for its first EOT. The missing bytes count only when the
      // EOT is repeated, and then the answer is a cancel.
      EXPECT_EQ(CAN, r.peer.Get());
      EXPECT_EQ(c.status, r.Finish());
      continue;
    }
    EXPECT_EQ(ACK, r.peer.Get());
    EXPECT_EQ('C', r.peer.Get());
    r.peer.SendHeader("", -1);
    EXPECT_EQ(GF_OK, r.Finish());
    EXPECT_EQ(std::vector<unsigned char>(data.begin(), data.begin() + c.size), ReadFile(into / "s.bin"));
  }
}

TEST(CommkitScripted, NoiseRepeatsAndGaps) {
  // Noise before the first block is answered with the start request again
  // (a NAK there would switch the sender to checksums); a copy of the last
  // block is answered and dropped; a gap cancels.
  TempDir into;
  Receiving r(Kind::Xmodem, into / "o.bin");
  ASSERT_EQ('C', r.peer.Get());
  // SOH announces a 128-byte block, but 'x' and 'y' are no number and complement, and the rest
  // never comes.
  unsigned char noise[] = {SOH, 'x', 'y', 'z'};
  r.peer.end.Write(noise, sizeof noise);
  EXPECT_EQ('C', r.peer.Get());
  std::vector<unsigned char> one(128, '1'), two(128, '2');
  r.peer.SendFrame(1, one);
  EXPECT_EQ(ACK, r.peer.Get());
  // A sender repeats a block when its ACK was lost. The receiver has to answer the copy too, or
  // the sender would never move on.
  r.peer.SendFrame(1, one);
  EXPECT_EQ(ACK, r.peer.Get());
  // Block 2 is missing. The sender believes it was delivered, so asking again for block 3 could
  // not bring it back.
  r.peer.SendFrame(3, two);
  EXPECT_EQ(CAN, r.peer.Get());
  EXPECT_EQ(GF_PROTOCOL_ERROR, r.Finish());
}

TEST(CommkitScripted, ASendersCancelIsReported) {
  TempDir into;
  Receiving r(Kind::Ymodem, into.path());
  ASSERT_EQ('C', r.peer.Get());
  r.peer.Put(CAN);
  r.peer.Put(CAN);
  EXPECT_EQ(GF_REMOTE_CANCEL, r.Finish());
}
