// The XMODEM/YMODEM engines: one sender and one receiver, set up by the
// flavour (block size, streaming, batch) of the class the caller made.
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <sys/utime.h>
#else
#include <utime.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "commkit/gfengines.h"

namespace {

const unsigned char SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, SUB = 0x1A;
const int kSliceMs = 100;  // longest wait between two abort checks
const int kGTries = 3;     // 'G' requests before asking for plain CRC
const int kCrcTries = 4;   // 'C' requests before an XMODEM receiver falls back to checksum

#ifdef _WIN32
const char kSep = '\\';
#else
const char kSep = '/';
#endif
bool IsSep(char c) { return c == '/' || c == '\\'; }

struct PathInfo {
  bool exists = false;
  bool isDir = false;
  long long size = 0;
  long long mtime = 0;
  int mode = 0;
};

PathInfo Stat(const std::string& path) {
  PathInfo info;
#ifdef _WIN32
  struct _stati64 st;
  if (_stati64(path.c_str(), &st) != 0) return info;
#else
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return info;
#endif
  info.exists = true;
  info.isDir = (st.st_mode & S_IFMT) == S_IFDIR;
  info.size = st.st_size;
  info.mtime = st.st_mtime;
  info.mode = static_cast<int>(st.st_mode & 0777) | 0100000;
  return info;
}

void SetModificationTime(const std::string& path, long long mtime) {
#ifdef _WIN32
  struct _utimbuf t;
  t.actime = t.modtime = static_cast<time_t>(mtime);
  _utime(path.c_str(), &t);
#else
  struct utimbuf t;
  t.actime = t.modtime = static_cast<time_t>(mtime);
  utime(path.c_str(), &t);
#endif
}

std::string BaseOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return IsSep(dir.back()) ? dir + name : dir + kSep + name;
}

// A file being received.
struct Sink {
  std::string path;
  long long size = -1;  // from the header; -1 unknown
  long long mtime = 0;
  long long received = 0;
  std::FILE* f = nullptr;
  std::vector<unsigned char> held;  // last block of a file of unknown size
  ~Sink() {
    if (f) std::fclose(f);
  }
};

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

struct GFTransfer::Engine {
  Engine(GFSerial& s, GFMonitor& m, GFTranslateHook* h, Flavour f) : io(s), mon(m), hook(h), fl(f) {}

  GFSerial& io;
  GFMonitor& mon;
  GFTranslateHook* hook;
  Flavour fl;
  GFPadding padding = GFPadding::Strip;
  GFTimeouts t;
  int status = GF_OK;

  bool crc = true;        // CRC-16 rather than the checksum
  bool stream = false;    // no answers per block
  bool modeKnown = false;
  bool pendingStart = false;  // the receiver's next start request was already read
  int startAttempts = 0;

  // ---- the line

  int Interrupted() {
    int a = mon.GetAbortCode();
    if (a != 0) return a < 0 ? a : GF_USER_ABORT;
    return io.Cancelled() ? GF_USER_ABORT : 0;
  }

  // Up to n bytes within timeoutMs, in slices so that an abort is seen.
  // Returns the count, 0 on time-out, or a negative status.
  int ReadSome(unsigned char* out, int n, int timeoutMs) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (int a = Interrupted()) return a;
      int left = MsLeft(deadline);
      int got = io.Read(out, n, std::min(left, kSliceMs));
      if (got != 0 || left <= kSliceMs) return got;
    }
  }

  int Get(int timeoutMs) {
    unsigned char c;
    int r = ReadSome(&c, 1, timeoutMs);
    return r == 1 ? c : r == 0 ? GF_LINK_NO_DATA : r;
  }

  // Exactly n bytes, each piece within the byte time-out.
  int GetExact(unsigned char* out, int n) {
    for (int got = 0; got < n;) {
      int r = ReadSome(out + got, n - got, t.byteMs);
      if (r <= 0) return r == 0 ? GF_LINK_NO_DATA : r;
      got += r;
    }
    return 0;
  }

  bool Put(unsigned char c) { return io.Write(&c, 1); }

  // Reads until the line has been quiet for the byte time-out (bounded).
  void Purge() {
    unsigned char junk[1024];
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(3 * t.blockMs);
    while (Clock::now() < end)
      if (ReadSome(junk, sizeof junk, t.byteMs) <= 0) return;
  }

  bool SecondCan() { return Get(t.byteMs) == CAN; }

  int Fail(int code) {
    if (code != GF_REMOTE_CANCEL && code != GF_LINK_FAILED) {
      static const unsigned char cancel[] = {CAN, CAN, CAN, CAN, CAN};
      io.Write(cancel, sizeof cancel);
    }
    return status = code;
  }

  bool CountError() {
    ++mon.totalErrors;
    ++mon.consecutiveErrors;
    mon.Report(0);
    return mon.totalErrors <= mon.totalRetryLimit && mon.consecutiveErrors <= mon.consecutiveRetryLimit;
  }

  void Progress(int n) {
    mon.bytes += n;
    mon.consecutiveErrors = 0;
    mon.Report(0);
  }

  void Translate(unsigned char* data, int n, int direction) {
    if (hook && n > 0) hook->XlateBuffer(data, n, direction);
  }

  void NewFile(const std::string& name, const std::string& path, long long size) {
    mon.fileName = name;
    mon.filePath = path;
    mon.fileSize = size;
    ++mon.fileNumber;
    mon.bytes = 0;
    mon.consecutiveErrors = 0;
    mon.Report(0);
  }

  // ---- receiving

  unsigned char StartChar() const { return stream ? 'G' : crc ? 'C' : NAK; }

  // One more start request went unanswered: move on to a plainer mode.
  void StartUnanswered(bool allowFallback) {
    ++startAttempts;
    if (!allowFallback) return;
    if (stream && startAttempts >= kGTries) {
      stream = false;
      startAttempts = 0;
    } else if (!stream && crc && !fl.batch && startAttempts >= kCrcTries) {
      crc = false;
    }
  }

  // The rest of a block after its SOH/STX: number, complement, data, check.
  // 0 good, 1 damaged or cut short, < 0 a status.
  int ReadBlock(int first, unsigned char* buf, int* len) {
    int n = first == STX ? 1024 : 128;
    *len = n;
    int r = GetExact(buf, 2 + n + (crc ? 2 : 1));
    if (r == GF_LINK_NO_DATA) return 1;
    if (r < 0) return r;
    if ((buf[0] ^ buf[1]) != 0xFF) return 1;
    const unsigned char* data = buf + 2;
    if (crc) return gfkit::Crc16(data, n) == ((data[n] << 8) | data[n + 1]) ? 0 : 1;
    unsigned char sum = 0;
    for (int i = 0; i < n; ++i) sum = static_cast<unsigned char>(sum + data[i]);
    return sum == data[n] ? 0 : 1;
  }

  // Existing files are replaced only when the settings or the user allow it.
  int CheckTarget(const std::string& path) {
    if (!Stat(path).exists) return GF_OK;
    bool ask = hook ? hook->promptBeforeOverwrite != 0 : true;
    return ask && !mon.ConfirmOverwrite(path.c_str()) ? GF_FILE_EXISTS : GF_OK;
  }

  int Open(Sink& s) {
    if (s.f) return GF_OK;
    s.f = std::fopen(s.path.c_str(), "wb");
    return s.f ? GF_OK : GF_FILE_OPEN;
  }

  bool WriteOut(Sink& s, const unsigned char* d, size_t n) { return n == 0 || std::fwrite(d, 1, n, s.f) == n; }

  int Deliver(Sink& s, unsigned char* d, int n) {
    if (int r = Open(s)) return r;
    if (s.size >= 0) {  // the header's size ends the file
      long long left = s.size - s.received;
      int keep = left < n ? static_cast<int>(std::max(left, 0LL)) : n;
      Translate(d, keep, GFTranslateHook::kReceiving);
      if (!WriteOut(s, d, keep)) return GF_FILE_WRITE;
      s.received += keep;
      Progress(keep);
      return GF_OK;
    }
    // Size unknown: keep the last block back so its padding can be stripped.
    if (!WriteOut(s, s.held.data(), s.held.size())) return GF_FILE_WRITE;
    Translate(d, n, GFTranslateHook::kReceiving);
    s.held.assign(d, d + n);
    s.received += n;
    Progress(n);
    return GF_OK;
  }

  int Finish(Sink& s) {
    if (int r = Open(s)) return r;
    if (s.size >= 0 && s.received < s.size) return GF_FILE_SHORT;
    size_t n = s.held.size();
    if (padding == GFPadding::Strip)
      while (n > 0 && s.held[n - 1] == SUB) --n;
    bool ok = WriteOut(s, s.held.data(), n);
    ok = std::fclose(s.f) == 0 && ok;
    s.f = nullptr;
    if (!ok) return GF_FILE_WRITE;
    if (s.mtime > 0) SetModificationTime(s.path, s.mtime);
    return GF_OK;
  }

  // The blocks of one file up to its EOT. The start request (or, in a batch,
  // the answer to the header) has been sent.
  int ReceiveData(Sink& s, bool allowFallback) {
    std::vector<unsigned char> buf(2 + 1024 + 2);
    unsigned char expected = 1;
    bool started = false, eotSeen = false;
    for (;;) {
      // A streaming sender follows its first block at once.
      const bool firstGap = stream && expected == 2;
      int c = Get(!started ? t.startIntervalMs : firstGap ? t.byteMs : t.blockMs);
      if (c == GF_LINK_NO_DATA) {
        if (!started) {
          StartUnanswered(allowFallback);
          if (startAttempts >= t.startTries) return Fail(GF_TIMEOUT);
          if (!Put(StartChar())) return Fail(GF_LINK_FAILED);
          continue;
        }
        if (firstGap) {
          // Silence after the first block: the sender took the 'G' for a
          // plain start request and waits for the answer. Go on acknowledged.
          stream = false;
          if (!Put(ACK)) return Fail(GF_LINK_FAILED);
          continue;
        }
        if (stream) return Fail(GF_TIMEOUT);
        if (!CountError()) return Fail(GF_TOO_MANY_ERRORS);
        if (!Put(NAK)) return Fail(GF_LINK_FAILED);
        continue;
      }
      if (c < 0) return Fail(c);
      if (c == SOH || c == STX) {
        eotSeen = false;
        int len = 0;
        int r = ReadBlock(c, buf.data(), &len);
        if (r < 0) return Fail(r);
        if (r == 1) {
          if (stream) return Fail(GF_PROTOCOL_ERROR);
          // Before the first good block this may be noise: ask again the
          // way we asked, so the sender's mode stays ours.
          Purge();
          if (!CountError()) return Fail(GF_TOO_MANY_ERRORS);
          if (!Put(started ? NAK : StartChar())) return Fail(GF_LINK_FAILED);
          continue;
        }
        started = true;
        unsigned char blk = buf[0];
        if (blk == expected) {
          if (int w = Deliver(s, buf.data() + 2, len)) return Fail(w);
          ++expected;
          if (!stream && !Put(ACK)) return Fail(GF_LINK_FAILED);
        } else if (blk == static_cast<unsigned char>(expected - 1)) {
          // A copy of the last block (its answer was lost); in a batch, block 0
          // again means our answer to the header was lost.
          if (!stream) {
            if (!Put(ACK)) return Fail(GF_LINK_FAILED);
            if (fl.batch && blk == 0 && !Put(StartChar())) return Fail(GF_LINK_FAILED);
          }
        } else {
          return Fail(GF_PROTOCOL_ERROR);
        }
      } else if (c == EOT) {
        started = true;
        // The first EOT is answered with NAK: a damaged byte must not end the file.
        if (!eotSeen) {
          eotSeen = true;
          if (!Put(NAK)) return Fail(GF_LINK_FAILED);
          continue;
        }
        if (int r = Finish(s)) return Fail(r);
        if (!Put(ACK)) return Fail(GF_LINK_FAILED);
        return GF_OK;
      } else if (c == CAN) {
        if (SecondCan()) return Fail(GF_REMOTE_CANCEL);
      }
      // anything else is noise
    }
  }

  // Asks for and reads block 0 of the next file.
  int ReceiveHeader(gfkit::YHeader* h, bool first) {
    std::vector<unsigned char> buf(2 + 1024 + 2);
    startAttempts = 0;
    if (!Put(StartChar())) return Fail(GF_LINK_FAILED);
    for (;;) {
      int c = Get(t.startIntervalMs);
      if (c == GF_LINK_NO_DATA) {
        StartUnanswered(first);
        if (startAttempts >= t.startTries) return Fail(GF_TIMEOUT);
        if (!Put(StartChar())) return Fail(GF_LINK_FAILED);
        continue;
      }
      if (c < 0) return Fail(c);
      if (c == SOH || c == STX) {
        int len = 0;
        int r = ReadBlock(c, buf.data(), &len);
        if (r < 0) return Fail(r);
        if (r == 0 && buf[0] != 0) return Fail(GF_PROTOCOL_ERROR);
        if (r == 0 && !gfkit::ParseHeader(buf.data() + 2, len, h)) return Fail(GF_PROTOCOL_ERROR);
        if (r == 0) return GF_OK;
        if (stream) return Fail(GF_PROTOCOL_ERROR);
        Purge();
        if (!CountError()) return Fail(GF_TOO_MANY_ERRORS);
        if (!Put(NAK)) return Fail(GF_LINK_FAILED);
      } else if (c == EOT) {
        // The previous file's EOT again: our ACK was lost.
        if (!Put(ACK)) return Fail(GF_LINK_FAILED);
      } else if (c == CAN) {
        if (SecondCan()) return Fail(GF_REMOTE_CANCEL);
      }
    }
  }

  int ReceiveSingle(const std::string& target) {
    if (target.empty() || IsSep(target.back()) || Stat(target).isDir) return status = GF_BAD_NAME;
    if (int r = CheckTarget(target)) return status = r;
    Sink s;
    s.path = target;
    NewFile(BaseOf(target), target, -1);
    startAttempts = 0;
    if (!Put(StartChar())) return Fail(GF_LINK_FAILED);
    return ReceiveData(s, true);
  }

  int ReceiveBatch(const std::string& target) {
    std::string dir, firstFile;
    if (target.empty() || IsSep(target.back()) || Stat(target).isDir) {
      dir = target;
    } else {
      firstFile = target;
      size_t cut = target.find_last_of("/\\");
      dir = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    }
    for (int k = 0;; ++k) {
      gfkit::YHeader h;
      if (int r = ReceiveHeader(&h, k == 0)) return r;
      if (h.name.empty()) {  // end of the batch
        if (!Put(ACK)) return Fail(GF_LINK_FAILED);
        return GF_OK;
      }
      Sink s;
      if (k == 0 && !firstFile.empty()) {
        s.path = firstFile;
      } else {
        std::string base = gfkit::SafeBaseName(h.name);
        if (base.empty()) return Fail(GF_BAD_NAME);
        s.path = Join(dir, base);
      }
      s.size = h.size;
      s.mtime = h.mtime;
      NewFile(h.name, s.path, h.size);
      if (int r = CheckTarget(s.path)) return Fail(r);
      if (int r = Open(s)) return Fail(r);
      if (!stream && !Put(ACK)) return Fail(GF_LINK_FAILED);
      if (!Put(StartChar())) return Fail(GF_LINK_FAILED);
      startAttempts = 0;
      if (int r = ReceiveData(s, false)) return r;
    }
  }

  int Receive(const char* target) {
    mon.Start(false);
    status = GF_OK;
    crc = true;
    stream = fl.streaming;
    std::string where = target ? target : "";
    int r = fl.batch ? ReceiveBatch(where) : ReceiveSingle(where);
    status = r;
    return mon.Report(r);
  }

  // ---- sending

  enum Answer { kNak, kAck, kTimeout };

  // Waits for the receiver's request to start (a file, or the end of a batch).
  int WaitStart() {
    if (pendingStart) {
      pendingStart = false;
      return GF_OK;
    }
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(t.senderStartMs);
    for (;;) {
      int c = Get(MsLeft(deadline));
      if (c == GF_LINK_NO_DATA) return Fail(GF_TIMEOUT);
      if (c < 0) return Fail(c);
      bool isStart = c == 'C' || c == NAK || (c == 'G' && fl.streaming);
      if (c == CAN && SecondCan()) return Fail(GF_REMOTE_CANCEL);
      if (!isStart) continue;
      if (!modeKnown) {
        crc = c != NAK;
        stream = c == 'G';
        modeKnown = true;
      }
      return GF_OK;
    }
  }

  // The receiver's answer to a block or an EOT. A 'C' here is a late start
  // request and is passed over, except after an EOT in a batch, where it asks
  // for the next header (our EOT was taken, its ACK lost).
  int WaitAnswer(bool afterEot, Answer* answer) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(t.ackMs);
    for (;;) {
      int c = Get(MsLeft(deadline));
      if (c == GF_LINK_NO_DATA) {
        *answer = kTimeout;
        return GF_OK;
      }
      if (c < 0) return c;
      if (c == ACK || c == NAK) {
        *answer = c == ACK ? kAck : kNak;
        return GF_OK;
      }
      if (c == CAN && SecondCan()) return GF_REMOTE_CANCEL;
      if (afterEot && fl.batch && (c == 'C' || (c == 'G' && stream))) {
        pendingStart = true;
        *answer = kAck;
        return GF_OK;
      }
    }
  }

  // In a stream nothing is answered; only a cancel is looked for.
  int CheckStreamInput() {
    unsigned char in[64];
    int n = ReadSome(in, sizeof in, 0);
    if (n < 0) return n;
    for (int i = 0; i < n; ++i)
      if (in[i] == CAN && (i + 1 < n ? in[i + 1] == CAN : SecondCan())) return GF_REMOTE_CANCEL;
    return GF_OK;
  }

  // After a block: wait for its ACK (resending on NAK or time-out), only look
  // for a cancel (streamed data), or nothing (the streamed header, whose 'G'
  // the next wait takes).
  enum After { kAnswer, kCancelCheck, kNothing };

  int SendBlock(unsigned char blk, const unsigned char* d, int n, int size, unsigned char pad, bool countBytes,
                After after) {
    unsigned char frame[3 + 1024 + 2];
    frame[0] = size == 1024 ? STX : SOH;
    frame[1] = blk;
    frame[2] = static_cast<unsigned char>(~blk);
    std::memcpy(frame + 3, d, n);
    std::memset(frame + 3 + n, pad, size - n);
    int len = 3 + size;
    if (crc) {
      unsigned short v = gfkit::Crc16(frame + 3, size);
      frame[len++] = static_cast<unsigned char>(v >> 8);
      frame[len++] = static_cast<unsigned char>(v);
    } else {
      unsigned char sum = 0;
      for (int i = 0; i < size; ++i) sum = static_cast<unsigned char>(sum + frame[3 + i]);
      frame[len++] = sum;
    }
    for (;;) {
      if (!io.Write(frame, len)) return Fail(GF_LINK_FAILED);
      Answer a = kAck;
      int r = after == kAnswer ? WaitAnswer(false, &a) : after == kCancelCheck ? CheckStreamInput() : GF_OK;
      if (r) return Fail(r);
      if (a == kAck) {
        if (countBytes) Progress(n);
        return GF_OK;
      }
      if (!CountError()) return Fail(GF_TOO_MANY_ERRORS);
    }
  }

  After DataAfter() const { return stream ? kCancelCheck : kAnswer; }

  int SendData(std::FILE* f) {
    unsigned char data[1024];
    bool big = fl.blockSize == 1024 && crc;
    unsigned char blk = 1;
    for (;;) {
      size_t n = std::fread(data, 1, big ? 1024 : 128, f);
      if (std::ferror(f)) return Fail(GF_FILE_READ);
      if (n == 0) return GF_OK;
      Translate(data, static_cast<int>(n), GFTranslateHook::kSending);
      if (big && n > 896) {
        if (int r = SendBlock(blk++, data, static_cast<int>(n), 1024, SUB, true, DataAfter())) return r;
      } else {
        // Short tails go in 128-byte blocks: less padding on the line.
        for (size_t at = 0; at < n; at += 128) {
          int part = static_cast<int>(std::min<size_t>(128, n - at));
          if (int r = SendBlock(blk++, data + at, part, 128, SUB, true, DataAfter())) return r;
        }
      }
    }
  }

  int SendEot() {
    for (int naks = 0;;) {
      if (!Put(EOT)) return Fail(GF_LINK_FAILED);
      Answer a;
      if (int r = WaitAnswer(true, &a)) return Fail(r);
      if (a == kAck) return GF_OK;
      // Receivers answer the first EOT with NAK on purpose.
      if ((a == kTimeout || naks++ > 0) && !CountError()) return Fail(GF_TOO_MANY_ERRORS);
    }
  }

  int SendHeader(const unsigned char* d, int n) {
    int size = n > 128 ? 1024 : 128;
    // While streaming the receiver answers the header with its next 'G' only.
    if (int r = SendBlock(0, d, n, size, 0, false, stream ? kNothing : kAnswer)) return r;
    return WaitStart();
  }

  int Send(const char* names) {
    mon.Start(true);
    status = GF_OK;
    modeKnown = pendingStart = false;
    std::vector<std::string> files;
    std::string all = names ? names : "";
    for (size_t at = 0; at <= all.size();) {
      size_t bar = all.find('|', at);
      if (bar == std::string::npos) bar = all.size();
      if (bar > at) files.push_back(all.substr(at, bar - at));
      at = bar + 1;
    }
    if (files.empty() || (!fl.batch && files.size() != 1)) return mon.Report(status = GF_BAD_ARGUMENT);
    std::FILE* f = std::fopen(files[0].c_str(), "rb");
    if (!f) return mon.Report(status = GF_FILE_OPEN);
    int r = WaitStart();
    for (size_t i = 0; r == GF_OK && i < files.size(); ++i) {
      if (!f && !(f = std::fopen(files[i].c_str(), "rb"))) {
        r = Fail(GF_FILE_OPEN);
        break;
      }
      PathInfo info = Stat(files[i]);
      std::string name = BaseOf(files[i]);
      NewFile(name, files[i], info.size);
      if (fl.batch) {
        unsigned char hdr[1024];
        int used = 0;
        if (!gfkit::FormatHeader(name, info.size, info.mtime, info.mode, hdr, sizeof hdr, &used))
          r = Fail(GF_BAD_ARGUMENT);
        else
          r = SendHeader(hdr, used);
      }
      if (r == GF_OK) r = SendData(f);
      if (r == GF_OK) r = SendEot();
      std::fclose(f);
      f = nullptr;
      if (r == GF_OK && fl.batch) r = WaitStart();
    }
    if (f) std::fclose(f);
    if (r == GF_OK && fl.batch) {
      unsigned char none[1] = {0};
      r = SendBlock(0, none, 0, 128, 0, false, kAnswer);
    }
    status = r;
    return mon.Report(r);
  }
};

GFTransfer::GFTransfer(GFSerial& serial, GFMonitor& monitor, GFTranslateHook* hook, Flavour flavour)
    : engine_(new Engine(serial, monitor, hook, flavour)) {}
GFTransfer::~GFTransfer() = default;
int GFTransfer::Send(const char* names) { return engine_->Send(names); }
int GFTransfer::Receive(const char* target) { return engine_->Receive(target); }
int GFTransfer::GetStatus() const { return engine_->status; }
void GFTransfer::SetPadding(GFPadding padding) { engine_->padding = padding; }
void GFTransfer::SetTimeouts(const GFTimeouts& timeouts) { engine_->t = timeouts; }
