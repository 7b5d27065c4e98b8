/*
 * Holds what both directions of a transfer share: opening and restoring the line, building and
 * parsing headers and data subpackets, escaping, error counting, cancelling and the status record.
 * Bytes come from link_ through the header reader, whose hr members carry a half-read header from
 * PollInput to ReadHeader, or through ReadDataSubpacket into dataBuffer_. One escape table steers
 * both writing and reading. OpenLink has to succeed before anything touches the line or the
 * buffers, and ApplyReceiverFlags then adapts the table and the CRC width to the peer.
 */
#include "zmodem_session.h"

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "zmodem_crc.h"

namespace zm {

namespace {
constexpr int kGarbageLimit = 1000;
constexpr int kCancelCount = 5;
constexpr int kStallLimitMs = 30000;  // a write that makes no progress this long fails

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

int ZmodemPercent(int64_t position, int64_t size) {
  if (size <= 0) return 100;
  if (position <= 0) return 0;
  if (position >= size) return 100;
  // position * 100 could overflow here, so the size is divided first. The cap at 99 keeps rounding
  // from showing 100 before the end.
  if (size > INT64_MAX / 100) return static_cast<int>(std::min<int64_t>(position / (size / 100), 99));
  return static_cast<int>(position * 100 / size);
}

uint64_t CZmodemSession::NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

CZmodemSession::CZmodemSession(ZmodemOwner* owner) : owner_(owner) { Reset(); }

CZmodemSession::~CZmodemSession() {
  if (link_) {
    link_->FlushOutput(1000);
    link_->RestoreLineConfig();
  }
  file_.Close();
}

int CZmodemSession::Outcome() const {
  // Cancelled by the user here or by the peer's five CAN: aborted.
  if (errorCode_ == kErrUserAbort || errorCode_ == kErrRemoteCancel || userAborted_) return kResultAborted;
  if (errorCode_ != 0 || filesFailed_ > 0) return kResultFailed;
  return kResultSuccess;
}

void CZmodemSession::Reset() {
  BuildCrcTables();
  localName_.clear();
  remoteName_.clear();
  position_ = bytesThisFile_ = fileSize_ = 0;
  file_.Close();
  fileType_ = 0;
  std::memset(header_, 0, sizeof header_);
  filesDone_ = filesFailed_ = totalErrors_ = consecutiveErrors_ = errorCode_ = 0;
  namesChanged_ = false;
  peerFlags_ = 0;
  ownFlags_ = 0x27000000u;
  useCrc32_ = headerWasCrc32_ = false;
  std::memset(escapeTable_, 0, sizeof escapeTable_);
  ResetHeaderReader();
  if (owner_) {
    ZmodemSettings s = owner_->Settings();
    totalRetries_ = s.totalRetries;
    consecutiveRetries_ = s.consecutiveRetries;
  }
}

// Creates the link and puts the line into transfer settings, saving the old ones for the
// destructor to restore. It fails without an owner or record, before any link is created. The
// escape table is rebuilt here, so ApplyReceiverFlags must come later.
bool CZmodemSession::OpenLink() {
  record_ = owner_ ? owner_->Record() : nullptr;
  if (!record_) return false;
  link_.reset(new CZmodemLink(owner_->Port()));
  if (link_->Status() < 0) return false;

  if (link_->SaveLineConfig()) {
    savedLineWord0_ = link_->GetLineWord(0);
    if (savedLineWord0_ == 0 || savedLineWord0_ == 4) link_->SetLineWord(0, 1);
    link_->GetLineFormat(savedLineFormat_);
    link_->SetLineWord(1, 8);
    link_->SetLineWord(2, 0);
    link_->SetLineWord(4, 1);
  }
  PurgeLine(0);

  byteRate_ = link_->GetLineRate() / 10;
  filesDone_ = filesFailed_ = totalErrors_ = consecutiveErrors_ = 0;
  localName_.clear();
  remoteName_.clear();
  file_.Close();
  ownFlags_ = 0x27000000u;

  std::memset(escapeTable_, 0, sizeof escapeTable_);
  // Value 2 marks a byte to escape when sending, value 1 a byte to drop on arrival. XON and XOFF,
  // with or without the high bit, get both; ZDLE (0x18) gets only the first, since it must reach
  // the readers.
  for (uint8_t b : {0x10, 0x11, 0x13, 0x18, 0x90, 0x91, 0x93}) escapeTable_[b] |= 2;
  for (uint8_t b : {0x11, 0x13, 0x91, 0x93}) escapeTable_[b] |= 1;

  dataBuffer_.assign(kDataBufferSize, 0);
  sendBuffer_.assign(kSendBufferSize, 0);
  return true;
}

// Takes over what the receiver asks for: CRC-32 and extra escaping. ESCCTL adds 0x00-0x1F and
// 0x80-0x9F to the escaped bytes. Marks are only added, so a later ZRINIT cannot take them back;
// OpenLink clears them.
void CZmodemSession::ApplyReceiverFlags(uint32_t flags) {
  peerFlags_ = flags;
  useCrc32_ = (flags & CANFC32) != 0;
  if (flags & ESCCTL) {
    for (int b = 0; b < 0x20; ++b) {
      escapeTable_[b] |= 2;
      escapeTable_[b | 0x80] |= 2;
    }
    ownFlags_ |= ESCCTL;
  }
  if (flags & ESC8) {
    for (int b = 0x80; b < 0x100; ++b) escapeTable_[b] |= 3;
  }
}

bool CZmodemSession::Aborted() const {
  return (record_ && record_->abortRequested.load() != 0) || (link_ && link_->Closing());
}

// ---- writing ----------------------------------------------------------------

int CZmodemSession::ZdleEscape(uint8_t* out, uint8_t byte) const {
  if (!(escapeTable_[byte] & 2)) {
    out[0] = byte;
    return 1;
  }
  // A marked byte goes out as ZDLE and the byte with bit 0x40 flipped: 0x11 becomes 18 51. 0x7F
  // and 0xFF have codes of their own. The caller must leave room for two bytes.
  out[0] = ZDLE;
  out[1] = byte == 0x7F ? 'l' : byte == 0xFF ? 'm' : static_cast<uint8_t>(byte ^ 0x40);
  return 2;
}

// Writes what it can within a time limit and returns the count, which may fall short of length. A
// new deadline is added onto an earlier one that still lies ahead: two calls at time 0 get 1000
// and 2000 ms. An abort returns 0 even if bytes went out, so WriteAll checks Aborted as well.
int CZmodemSession::TimedWrite(const uint8_t* data, int length) {
  uint64_t now = NowMs();
  uint64_t deadline = std::max(now, lastWriteDeadline_) + 1000;
  lastWriteDeadline_ = deadline;
  int written = 0;
  while (written < length) {
    if (Aborted()) return 0;
    int n = link_->Write(data + written, length - written);
    if (link_->Status() < 0) return kErrLink;
    written += n;
    if (written >= length || NowMs() >= deadline) break;
    if (n < length) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return written;
}

// Writes all of a built frame; resumes partial writes, fails on a link error,
// an abort or a line that takes nothing for kStallLimitMs.
static int WriteAll(CZmodemSession& s, const uint8_t* data, int length, int failCode) {
  int done = 0;
  uint64_t lastProgress = 0;
  while (done < length) {
    int n = s.TimedWrite(data + done, length - done);
    if (n < 0 || s.Aborted()) return failCode;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    uint64_t ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    if (n > 0 || lastProgress == 0) lastProgress = ms;
    else if (ms - lastProgress > static_cast<uint64_t>(kStallLimitMs)) return failCode;
    if (n == 0 && s.Link()->PeerStopped() && ms - lastProgress > 10000) s.Link()->ReleaseXoff();
    done += n;
  }
  return 0;
}

// Builds the hex form: two pads, ZDLE, B, fourteen hex digits for type, value and CRC, then CR and
// LF with the high bit set. XON follows except after ZACK and ZFIN.
int CZmodemSession::SendHexHeader(int type, const uint8_t bytes[4]) {
  uint8_t raw[5] = {static_cast<uint8_t>(type), bytes[0], bytes[1], bytes[2], bytes[3]};
  uint16_t crc = Crc16Block(raw, 5);
  char text[32];
  // The literal is split because "\x18B" would take the B as a further hex digit.
  int n = std::snprintf(text, sizeof text, "**\x18" "B%02x%02x%02x%02x%02x%04x\r", raw[0], raw[1], raw[2], raw[3],
                        raw[4], crc);
  text[n++] = static_cast<char>(0x8A);
  if (type != ZACK && type != ZFIN) text[n++] = static_cast<char>(kXon);
  return WriteAll(*this, reinterpret_cast<const uint8_t*>(text), n, kErrBadHeader);
}

// Escaping can double each byte after the three opening ones, so at most 3 + 2 * 9 = 21 bytes go
// into out. The CRC-16 goes high byte first, the CRC-32 low byte first, as FinishBody expects.
int CZmodemSession::SendBinaryHeader(int type, const uint8_t bytes[4]) {
  uint8_t raw[5] = {static_cast<uint8_t>(type), bytes[0], bytes[1], bytes[2], bytes[3]};
  uint8_t out[32];
  int n = 0;
  out[n++] = ZPAD;
  out[n++] = ZDLE;
  out[n++] = useCrc32_ ? ZBIN32 : ZBIN;
  for (uint8_t b : raw) n += ZdleEscape(out + n, b);
  if (useCrc32_) {
    uint32_t crc = Crc32Block(raw, 5);
    for (int i = 0; i < 4; ++i) n += ZdleEscape(out + n, static_cast<uint8_t>(crc >> (8 * i)));
  } else {
    uint16_t crc = Crc16Block(raw, 5);
    n += ZdleEscape(out + n, static_cast<uint8_t>(crc >> 8));
    n += ZdleEscape(out + n, static_cast<uint8_t>(crc));
  }
  return WriteAll(*this, out, n, kErrBadHeader);
}

int CZmodemSession::SendPosHeader(int type, uint32_t value) {
  uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 24)};
  return SendHexHeader(type, b);
}

// Sends one subpacket: escaped data, ZDLE, the frame end and the CRC. The CRC covers the unescaped
// data and the frame end but not the ZDLE between them. Returns 1 on success; the sender passes
// null data with length 0 for an empty subpacket.
int CZmodemSession::SendDataSubpacket(const uint8_t* data, int length, uint8_t frameEnd) {
  length = std::min(length, kSubpacketMax);
  uint8_t* out = sendBuffer_.data();
  int n = 0;
  for (int i = 0; i < length; ++i) {
    int k = CopyPlain(out + n, data + i, length - i);
    n += k;
    i += k;
    if (i < length) n += ZdleEscape(out + n, data[i]);
  }
  out[n++] = ZDLE;
  out[n++] = frameEnd;
  if (useCrc32_) {
    uint32_t crc = Crc32Byte(frameEnd, Crc32Block(data, static_cast<size_t>(length)));
    for (int i = 0; i < 4; ++i) n += ZdleEscape(out + n, static_cast<uint8_t>(crc >> (8 * i)));
  } else {
    uint16_t crc = Crc16Byte(frameEnd, Crc16Block(data, static_cast<size_t>(length)));
    n += ZdleEscape(out + n, static_cast<uint8_t>(crc >> 8));
    n += ZdleEscape(out + n, static_cast<uint8_t>(crc));
  }
  return WriteAll(*this, out, n, kErrSendData) == 0 ? 1 : kErrSendData;
}

// ---- reading headers ----------------------------------------------------------

void CZmodemSession::ResetHeaderReader() {
  hrPhase_ = 0;
  hrSawPad_ = false;
  hrKind_ = 0;
  hrCan_ = 0;
  hrGarbage_ = 0;
  hrEscape_ = false;
  hrHexNibble_ = -1;
  hrCount_ = 0;
  hrWantLf_ = false;
}

uint32_t CZmodemSession::HeaderValue() const {
  return static_cast<uint32_t>(header_[0]) | static_cast<uint32_t>(header_[1]) << 8 |
         static_cast<uint32_t>(header_[2]) << 16 | static_cast<uint32_t>(header_[3]) << 24;
}

// Checks a complete header and publishes its type and four bytes. CRC-16 run over the data and its
// own CRC gives 0; CRC-32 is compared with the received value. The reset leaves hrBody_ alone, so
// its bytes can still be copied afterwards.
int CZmodemSession::FinishBody() {
  bool ok;
  if (hrKind_ == ZHEX) {
    ok = Crc16Block(hrBody_, 7) == 0;
  } else if (hrKind_ == ZBIN) {
    ok = Crc16Block(hrBody_, 7) == 0;
  } else {
    uint32_t got = static_cast<uint32_t>(hrBody_[5]) | static_cast<uint32_t>(hrBody_[6]) << 8 |
                   static_cast<uint32_t>(hrBody_[7]) << 16 | static_cast<uint32_t>(hrBody_[8]) << 24;
    ok = Crc32Block(hrBody_, 5) == got;
  }
  int kind = hrKind_;
  ResetHeaderReader();
  if (!ok) return kBadHeader;
  headerType_ = hrBody_[0];
  std::memcpy(header_, hrBody_ + 1, 4);
  headerWasCrc32_ = kind == ZBIN32;
  if (headerType_ > ZSTDERR) return kBadHeader;
  return headerType_;
}

int CZmodemSession::FeedBinaryByte(uint8_t b) {
  // CAN and ZDLE are the same byte, so each one starts an escape and also counts toward a cancel;
  // an ordinary byte clears the count.
  if (b == CAN) {
    if (++hrCan_ >= kCancelCount) { ResetHeaderReader(); return kErrCancelSeen; }
    hrEscape_ = true;
    return kIncomplete;
  }
  if (escapeTable_[b] & 1) return kIncomplete;  // flow control, also inside an escape
  hrCan_ = 0;
  if (hrEscape_) {
    hrEscape_ = false;
    if (b >= ZCRCE && b <= ZCRCW) { ResetHeaderReader(); return kBadHeader; }
    b = b == 'l' ? 0x7F : b == 'm' ? 0xFF : static_cast<uint8_t>(b ^ 0x40);
  }
  hrBody_[hrCount_++] = b;
  int need = hrKind_ == ZBIN32 ? 9 : 7;
  return hrCount_ == need ? FinishBody() : kIncomplete;
}

int CZmodemSession::FeedHexByte(uint8_t b) {
  // Fourteen digits are in; the header counts only once its line end arrives, so CR and LF are not
  // left in front of what follows. The high bit is stripped because LF may come as 0x8A.
  if (hrWantLf_) {
    uint8_t c = b & 0x7F;
    if (c == 0x0A) return FinishBody();
    if (c == 0x0D) return kIncomplete;
    ResetHeaderReader();
    return kBadHeader;
  }
  if (b == CAN) {
    if (++hrCan_ >= kCancelCount) { ResetHeaderReader(); return kErrCancelSeen; }
    return kIncomplete;
  }
  if (escapeTable_[b] & 1) return kIncomplete;
  hrCan_ = 0;
  int v = HexValue(b);
  if (v < 0) { ResetHeaderReader(); return kBadHeader; }  // a bad digit spoils the header CRC
  if (hrHexNibble_ < 0) {
    hrHexNibble_ = v;
    return kIncomplete;
  }
  hrBody_[hrCount_++] = static_cast<uint8_t>(hrHexNibble_ << 4 | v);
  hrHexNibble_ = -1;
  if (hrCount_ == 7) hrWantLf_ = true;
  return kIncomplete;
}

// Header recogniser fed byte by byte. Phase 0 looks for a pad and ZDLE, phase 1 for the format
// letter, phase 2 collects the body. Its state lives in the members, so a header may arrive in
// pieces across calls.
int CZmodemSession::FeedHeaderByte(uint8_t b) {
  switch (hrPhase_) {
    case 0:
      if (hrSawPad_) {
        if (b == ZPAD || (escapeTable_[b] & 1)) return kIncomplete;
        if (b == CAN) {
          if (++hrCan_ >= kCancelCount) { ResetHeaderReader(); return kErrCancelSeen; }
          hrPhase_ = 1;
          return kIncomplete;
        }
        hrSawPad_ = false;
      }
      if (b == ZPAD) { hrSawPad_ = true; hrCan_ = 0; return kIncomplete; }
      if (b == CAN) {
        if (++hrCan_ >= kCancelCount) { ResetHeaderReader(); return kErrCancelSeen; }
        return kIncomplete;
      }
      if (escapeTable_[b] & 1) return kIncomplete;
      hrCan_ = 0;
      if (++hrGarbage_ > kGarbageLimit) { ResetHeaderReader(); return kBadHeader; }
      return kIncomplete;
    case 1:
      if (escapeTable_[b] & 1) return kIncomplete;
      if (b == CAN) {
        if (++hrCan_ >= kCancelCount) { ResetHeaderReader(); return kErrCancelSeen; }
        return kIncomplete;
      }
      hrCan_ = 0;
      if (b == ZBIN || b == ZHEX || b == ZBIN32) {
        hrKind_ = b;
        hrPhase_ = 2;
        hrCount_ = 0;
        return kIncomplete;
      }
      ResetHeaderReader();
      return kBadHeader;
    default:
      return hrKind_ == ZHEX ? FeedHexByte(b) : FeedBinaryByte(b);
  }
}

// Returns the header type, or kIncomplete when something had begun to arrive by the deadline and
// kNoData when nothing had. An abort gives kNoData as well.
int CZmodemSession::ReadHeader(int timeoutMs) {
  uint64_t deadline = NowMs() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  bool any = false;
  for (;;) {
    if (Aborted()) return kNoData;
    uint64_t now = NowMs();
    int wait = now >= deadline ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, 100));
    int count;
    const uint8_t* p = link_->Peek(count, wait);
    if (!p) {
      if (count < 0) return kErrLink;
      if (NowMs() >= deadline) return any || hrPhase_ != 0 || hrSawPad_ ? kIncomplete : kNoData;
      continue;
    }
    any = true;
    for (int i = 0; i < count; ++i) {
      int r = FeedHeaderByte(p[i]);
      if (r != kIncomplete) {
        // Only the bytes up to the header's end are consumed, so a data subpacket right behind it
        // stays for ReadDataSubpacket.
        link_->Consume(i + 1);
        return r;
      }
    }
    link_->Consume(count);
  }
}

// ---- reading data subpackets -----------------------------------------------------

int CZmodemSession::CopyPlain(uint8_t* out, const uint8_t* p, int limit) const {
  // Copies bytes up to the first one with a table mark and returns their number, working four at a
  // time while possible. Sending and receiving share it, so a byte marked just for sending, such
  // as 0x10, also stops it on arrival and is then handled singly.
  const uint8_t* t = escapeTable_;
  int k = 0;
  for (; k + 4 <= limit && !(t[p[k]] | t[p[k + 1]] | t[p[k + 2]] | t[p[k + 3]]); k += 4) std::memcpy(out + k, p + k, 4);
  for (; k < limit && !t[p[k]]; ++k) out[k] = p[k];
  return k;
}

// Reads one subpacket into dataBuffer_ and returns its frame end code, or an error code. The
// timeout counts from the last bytes received, not from the start. dataLength_ is nonzero only
// when the CRC matched, so a damaged subpacket offers no data.
int CZmodemSession::ReadDataSubpacket(bool crc32, int timeoutMs) {
  uint8_t* data = dataBuffer_.data();
  int n = 0;
  bool escape = false;
  int can = 0;
  int frameEnd = -1;
  uint8_t crcBytes[4];
  int crcGot = 0;
  const int crcNeed = crc32 ? 4 : 2;
  uint64_t lastByte = NowMs();
  dataLength_ = 0;
  for (;;) {
    if (Aborted()) return kTimeout;
    int count;
    int wait = static_cast<int>(std::min<int64_t>(100, std::max<int64_t>(0, static_cast<int64_t>(lastByte + timeoutMs) - static_cast<int64_t>(NowMs()))));
    const uint8_t* p = link_->Peek(count, wait);
    if (!p) {
      if (count < 0) return kErrLink;
      if (NowMs() >= lastByte + static_cast<uint64_t>(timeoutMs)) {
        return kTimeout;
      }
      continue;
    }
    lastByte = NowMs();
    for (int i = 0; i < count; ++i) {
      if (frameEnd < 0 && !escape) {
        // Plain bytes (CAN is in the table) go straight into the buffer.
        int k = CopyPlain(data + n, p + i, std::min(count - i, kSubpacketMax - n));
        n += k;
        i += k;
        if (i == count) break;
      }
      uint8_t b = p[i];
      if (b == CAN) {
        if (++can >= kCancelCount) { link_->Consume(i + 1); return kErrCancelSeen; }
        escape = true;
        continue;
      }
      if (escapeTable_[b] & 1) continue;
      can = 0;
      int v;
      if (escape) {
        escape = false;
        if (b >= ZCRCE && b <= ZCRCW) v = 0x100 | b;
        else v = b == 'l' ? 0x7F : b == 'm' ? 0xFF : (b ^ 0x40);
      } else {
        v = b;
      }
      if (frameEnd < 0) {
        if (v & 0x100) { frameEnd = v & 0xFF; continue; }
        if (n >= kSubpacketMax) { link_->Consume(i + 1); dataLength_ = 0; return kGotCrcError; }
        data[n++] = static_cast<uint8_t>(v);
        continue;
      }
      if (v & 0x100) { link_->Consume(i + 1); dataLength_ = 0; return kGotCrcError; }
      crcBytes[crcGot++] = static_cast<uint8_t>(v);
      if (crcGot == crcNeed) {
        link_->Consume(i + 1);
        bool ok;
        if (crc32) {
          uint32_t got = crcBytes[0] | crcBytes[1] << 8 | crcBytes[2] << 16 | static_cast<uint32_t>(crcBytes[3]) << 24;
          ok = Crc32Byte(static_cast<uint8_t>(frameEnd), Crc32Block(data, static_cast<size_t>(n))) == got;
        } else {
          uint16_t got = static_cast<uint16_t>(crcBytes[0] << 8 | crcBytes[1]);
          ok = Crc16Byte(static_cast<uint8_t>(frameEnd), Crc16Block(data, static_cast<size_t>(n))) == got;
        }
        dataLength_ = ok ? n : 0;
        return ok ? frameEnd : kGotCrcError;
      }
    }
    link_->Consume(count);
  }
}

// ---- timing, purging, cancelling ----------------------------------------------------

void CZmodemSession::SleepChecked(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
    return;
  }
  uint64_t end = NowMs() + static_cast<uint64_t>(ms);
  while (!Aborted()) {
    uint64_t now = NowMs();
    if (now >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(end - now, 100)));
  }
}

void CZmodemSession::PurgeInput() {
  // A quiet line needs no waiting; stale data are read away until the line
  // stays quiet twice in a row, 100 ms apart (at most 5 s).
  uint8_t junk[64];
  uint64_t end = NowMs() + 5000;
  int n = link_->Read(junk, sizeof junk, 0);
  if (n <= 0) return;
  int empty = 0;
  while (empty < 2 && NowMs() < end && !link_->Closing()) {
    n = link_->Read(junk, sizeof junk, empty ? 100 : 0);
    if (n < 0) break;
    empty = n == 0 ? empty + 1 : 0;
  }
}

void CZmodemSession::PurgeLine(int kind) {
  if (kind == 1) {
    PurgeInput();
    link_->Flush(true, false);
  } else if (kind == 2) {
    link_->Flush(false, true);
  } else {
    PurgeInput();
    link_->Flush(true, true);
  }
}

// Drops queued output first so the cancel is not stuck behind it. Ten CAN are twice what
// kCancelCount asks for; the ten backspaces wipe their traces from a terminal. A peer that
// cancelled the transfer itself is not sent them.
void CZmodemSession::CancelTransfer() {
  link_->Flush(false, true);
  if (errorCode_ == kErrRemoteCancel) return;
  uint8_t seq[20];
  std::memset(seq, CAN, 10);
  std::memset(seq + 10, 0x08, 10);
  link_->Write(seq, sizeof seq);
  link_->FlushOutput(1000);
  link_->Flush(true, false);
  std::this_thread::yield();
}

void CZmodemSession::ErrorEnd() {
  if (!link_) return;
  // A pending abort would make SleepChecked return at once, so it is set aside during the cleanup
  // and put back at the end.
  int saved = record_ ? record_->abortRequested.exchange(0) : 0;
  if (owner_) owner_->Beep();
  PurgeLine(0);
  CancelTransfer();
  SleepChecked(1000);
  PurgeLine(0);
  if (owner_) owner_->Beep();
  if (record_) record_->abortRequested.store(saved);
}

void CZmodemSession::SendOverAndOut() {
  const uint8_t oo[4] = {'O', 'O', 0x08, 0x08};
  TimedWrite(oo, 4);
  link_->FlushOutput(1000);
}

void CZmodemSession::ReadOverAndOut() {
  for (int i = 0; i < 2; ++i)
    if (link_->GetByte(100) <= 0) break;
}

// Takes one byte without waiting: 0 for nothing or a CAN, 1 for a pad, 2 for garbage, 3 and 4 for
// XON and XOFF. After a pad the reader is primed so ReadHeader goes on from there. hrCan_
// persists, so CANs taken in separate calls add up to a cancel.
int CZmodemSession::PollInput() {
  int v = link_->GetByte(0);
  if (v < 0) return kErrLink;
  if (v == 0) return 0;
  uint8_t b = static_cast<uint8_t>(v - 256);
  if (b == CAN) {
    if (++hrCan_ >= kCancelCount) return kErrCancelSeen;
    return 0;
  }
  if (b == kXon) return 3;
  if (b == kXoff) return 4;
  if (b == ZPAD) {
    ResetHeaderReader();
    hrSawPad_ = true;
    return 1;
  }
  hrCan_ = 0;
  ++hrGarbage_;
  return 2;
}

// A total limit of 0 means no limit, but a consecutive limit of 0 is exceeded by the first error.
// With a limit of 10 the eleventh error exceeds it.
bool CZmodemSession::RetriesExceeded() const {
  return (totalRetries_ != 0 && totalRetries_ < totalErrors_) || consecutiveRetries_ < consecutiveErrors_;
}

bool CZmodemSession::CheckRetries() {
  ++totalErrors_;
  ++consecutiveErrors_;
  if (RetriesExceeded()) {
    errorCode_ = kErrTooManyErrors;
    return true;
  }
  return false;
}

// CRC-32 of up to length leading bytes of localName_. A handle of its own leaves the position of
// file_ undisturbed. A file that ends early gives the CRC of what is there; one that cannot be
// opened gives 0 and success.
int CZmodemSession::FileCrc32(int64_t length, uint32_t& crc) {
  crc = 0;
  ZmFile f;
  if (!f.Open(localName_, ZmFile::kRead)) return 0;
  std::vector<uint8_t> buf(8192);
  uint32_t c = 0;
  while (length > 0) {
    int want = static_cast<int>(std::min<int64_t>(length, 8192));
    int got = f.Read(buf.data(), want);
    if (got < 0) return kErrFileRead;
    if (got == 0) break;
    c = Crc32Block(buf.data(), static_cast<size_t>(got), c);
    length -= got;
  }
  crc = c;
  return 0;
}

// Samples up to 8192 bytes from the start: 2 when they look like plain text, 1 otherwise,
// including an empty or unreadable file. The read position is put back afterwards.
int CZmodemSession::GuessFileType() {
  if (!file_.IsOpen()) return fileType_;
  int64_t size = file_.Size();
  if (size <= 0) return fileType_ = 1;
  int64_t here = file_.Tell();
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(size, 8192)));
  file_.Seek(0);
  int got = file_.Read(buf.data(), static_cast<int>(buf.size()));
  file_.Seek(here);
  fileType_ = 2;
  if (got <= 0) return fileType_ = 1;
  if (buf[0] == 0x00 || buf[0] == 0xFF) return fileType_ = 1;
  for (int i = 0; i < got; ++i) {
    uint8_t b = buf[static_cast<size_t>(i)];
    bool control = b < 0x20 && b != 0 && b != '\t' && b != '\n' && b != 0x0C && b != '\r' && b != 0x1A;
    if (b >= 0x80 || control) return fileType_ = 1;
  }
  return fileType_;
}

void CZmodemSession::UpdateTransferRecord() {
  if (!record_) return;
  // A new file starts with clean error counters and is announced once. With no local name yet the
  // flag stays set, so the announcement waits.
  if (namesChanged_) {
    totalErrors_ = consecutiveErrors_ = 0;
    if (!localName_.empty()) {
      size_t cut = localName_.find_last_of("\\/");
      record_->fileName = cut == std::string::npos ? localName_ : localName_.substr(cut + 1);
      record_->remoteName = remoteName_;
      record_->newFile = 1;
      namesChanged_ = false;
    }
  }
  record_->totalErrors = totalErrors_;
  record_->consecutiveErrors = consecutiveErrors_;
  record_->fileSize = fileSize_;
  record_->position = position_;
  if (owner_) owner_->UpdateStatus(filesDone_);
}

}  // namespace zm
