#include "zmodem_link.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace zm {

namespace {
constexpr int kRefillMax = 16384;  // bytes a refill takes from the line at most
constexpr int kWritePiece = 4096;
constexpr int kOutBuffer = 16384;
constexpr int kRefusedRetryMs = 2;
const XferLineConfig kLineRequest = {{1, 8, 0, 0, 0, 0, 0}};
// Leading bytes of p (at most n) that are neither XON nor XOFF. The two
// differ in bit 1 only: b | 2 == XOFF finds both, four bytes a step.
int FlowFreeRun(const uint8_t* p, int n) {
  static_assert((kXon | 2) == kXoff, "XON and XOFF differ in bit 1");
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    uint32_t w;
    std::memcpy(&w, p + k, 4);
    w = (w | 0x02020202u) ^ (0x01010101u * kXoff);
    if ((w - 0x01010101u) & ~w & 0x80808080u) break;  // a zero byte: a flow byte among these four
  }
  while (k < n && (p[k] | 2) != kXoff) ++k;
  return k;
}
}  // namespace

// ---- CRxRing ---------------------------------------------------------------

void CRxRing::Init(int asked, int minimum) {
  if (minimum < 2048) minimum = 2048;
  int size = std::max(asked, minimum);
  size = (size + 1023) / 1024 * 1024;
  try {
    buffer_.assign(static_cast<size_t>(size), 0);
    size_ = size;
  } catch (...) {
    buffer_.clear();
    size_ = 0;
  }
  Clear();
}

int CRxRing::Put(const uint8_t* bytes, int count) {
  int i = 0;
  int space;
  uint8_t* to;
  while (i < count && (to = WriteSpace(space)) != nullptr) {
    int n = std::min(space, count - i);
    std::memcpy(to, bytes + i, static_cast<size_t>(n));
    Commit(n);
    i += n;
  }
  return i;
}

uint8_t* CRxRing::WriteSpace(int& count) {
  count = 0;
  if (FreeSpace() == 0) return nullptr;
  // Up to the ring's end, or to one short of the reader (a full ring would look empty).
  count = writeIndex_ >= readIndex_ ? size_ - writeIndex_ - (readIndex_ == 0 ? 1 : 0) : readIndex_ - writeIndex_ - 1;
  return buffer_.data() + writeIndex_;
}

void CRxRing::Commit(int count) {
  // Flow control is taken out of the stream: the bytes after it move up.
  uint8_t* p = buffer_.data() + writeIndex_;
  int kept = FlowFreeRun(p, count);
  for (int i = kept; i < count; ++i) {
    uint8_t b = p[i];
    if ((b | 2) == kXoff) stopped_ = b == kXoff;
    else p[kept++] = b;
  }
  writeIndex_ += kept;
  if (writeIndex_ == size_) writeIndex_ = 0;
}

int CRxRing::Available() const {
  int inRing = writeIndex_ >= readIndex_ ? writeIndex_ - readIndex_ : size_ - readIndex_ + writeIndex_;
  return inRing + (kPushBackSize - pushStart_);
}

int CRxRing::FreeSpace() const {
  if (size_ == 0) return 0;
  int inRing = writeIndex_ >= readIndex_ ? writeIndex_ - readIndex_ : size_ - readIndex_ + writeIndex_;
  return size_ - 1 - inRing;
}

const uint8_t* CRxRing::Peek(int& count) const {
  if (pushStart_ < kPushBackSize) {
    count = kPushBackSize - pushStart_;
    return pushBack_ + pushStart_;
  }
  if (readIndex_ == writeIndex_) { count = 0; return nullptr; }
  count = writeIndex_ > readIndex_ ? writeIndex_ - readIndex_ : size_ - readIndex_;
  return buffer_.data() + readIndex_;
}

void CRxRing::Consume(int count) {
  while (count > 0) {
    int n;
    if (!Peek(n) || n == 0) return;
    n = std::min(n, count);
    if (pushStart_ < kPushBackSize) {
      pushStart_ += n;
    } else {
      readIndex_ += n;
      if (readIndex_ == size_) readIndex_ = 0;
    }
    count -= n;
  }
}

int CRxRing::Get(uint8_t* out, int max) {
  int got = 0;
  while (got < max) {
    int n;
    const uint8_t* p = Peek(n);
    if (!p) break;
    n = std::min(n, max - got);
    std::memcpy(out + got, p, static_cast<size_t>(n));
    Consume(n);
    got += n;
  }
  return got;
}

void CRxRing::PushBack(const uint8_t* bytes, int count) {
  // Bytes that do not fit on the stack (the last ones of the run) are dropped.
  int room = pushStart_;
  int n = std::min(count, room);
  pushStart_ -= n;
  std::memcpy(pushBack_ + pushStart_, bytes, static_cast<size_t>(n));
}

void CRxRing::Clear() {
  readIndex_ = writeIndex_ = 0;
  pushStart_ = kPushBackSize;
  stopped_ = false;
}

// ---- CZmodemLink -----------------------------------------------------------

CZmodemLink::CZmodemLink(ZmodemPort* port) : port_(port), savedLine_(kLineRequest) {
  ring_.Init(60000, 4096);
  out_.resize(kOutBuffer);
  if (!port_) status_ = kLinkRxError;
}

int CZmodemLink::Refill(int limit, int timeoutMs) {
  // The line's bytes go straight into the ring.
  int n = std::min(ring_.FreeSpace(), limit);
  int moved = 0;
  int space;
  uint8_t* to;
  while (n > 0 && (to = ring_.WriteSpace(space)) != nullptr) {
    int got = port_->Receive(to, std::min(n, space), moved ? 0 : timeoutMs);
    if (got < 0) { status_ = kLinkRxError; return moved ? moved : -1; }
    status_ = 0;
    if (got == 0) break;
    ring_.Commit(got);
    moved += got;
    n -= got;
  }
  return moved;
}

const uint8_t* CZmodemLink::Peek(int& count, int timeoutMs) {
  if (ring_.Size() == 0) { count = kLinkNoRxBuffer; return nullptr; }
  const uint8_t* p = ring_.Peek(count);
  if (p) return p;
  if (timeoutMs > 0) FlushOutput(timeoutMs);
  // Flow-control bytes are taken out, so a refill may bring nothing readable.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int r = Refill(kRefillMax, timeoutMs);
    if (r < 0) { count = kLinkRxError; return nullptr; }
    p = ring_.Peek(count);
    if (p) return p;
    auto now = std::chrono::steady_clock::now();
    if (r == 0 || now >= deadline) { count = 0; return nullptr; }
    timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
  }
}

int CZmodemLink::Read(uint8_t* out, int max, int timeoutMs) {
  int count;
  if (!Peek(count, timeoutMs)) return count;  // 0 or an error
  return ring_.Get(out, max);
}

int CZmodemLink::GetByte(int timeoutMs) {
  int count;
  const uint8_t* p = Peek(count, timeoutMs);
  if (!p) return count < 0 ? count : 0;
  int b = *p;
  ring_.Consume(1);
  return b + 256;
}

bool CZmodemLink::DrainOutput() {
  while (outHead_ < outTail_) {
    if (ring_.Stopped()) {
      Refill(kRefillMax, 0);  // an XON may be waiting
      if (ring_.Stopped()) return false;
    }
    int sent = port_->Send(out_.data() + outHead_, std::min(kWritePiece, outTail_ - outHead_));
    if (sent < 0) {
      status_ = kLinkTxError;
      return false;
    }
    if (sent == 0) {
      // The line refused the block: it stays buffered and goes again later.
      std::this_thread::sleep_for(std::chrono::milliseconds(kRefusedRetryMs));
      return false;
    }
    outHead_ += sent;
  }
  outHead_ = outTail_ = 0;
  return true;
}

bool CZmodemLink::FlushOutput(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!DrainOutput()) {
    if (status_ < 0 || std::chrono::steady_clock::now() >= deadline || Closing()) return false;
  }
  return true;
}

int CZmodemLink::Write(const uint8_t* data, int length) {
  int written = 0;
  while (written < length) {
    if (outTail_ == kOutBuffer && !DrainOutput()) break;
    if (outTail_ == kOutBuffer) continue;
    if (outHead_ > 0 && outTail_ + (length - written) > kOutBuffer) {
      std::memmove(out_.data(), out_.data() + outHead_, static_cast<size_t>(outTail_ - outHead_));
      outTail_ -= outHead_;
      outHead_ = 0;
    }
    int n = std::min(kOutBuffer - outTail_, length - written);
    std::memcpy(out_.data() + outTail_, data + written, static_cast<size_t>(n));
    outTail_ += n;
    written += n;
  }
  return written;
}

void CZmodemLink::Flush(bool receive, bool transmit) {
  if (receive) ring_.Clear();
  // What the engine wrote counts as sent: the buffer goes out first, and only
  // the line's own queue is flushed.
  if (transmit && !FlushOutput(1000)) outHead_ = outTail_ = 0;
  if (port_) port_->Flush(receive, transmit);
}

bool CZmodemLink::ReadLine(XferLineConfig& config) {
  config = kLineRequest;
  return port_ && port_->GetLineConfig(config);
}

bool CZmodemLink::SaveLineConfig() {
  XferLineConfig c;
  if (!ReadLine(c)) return false;
  savedLine_ = c;
  lineSaved_ = true;
  return true;
}

void CZmodemLink::RestoreLineConfig() {
  if (lineSaved_ && port_) port_->SetLineConfig(savedLine_);
  lineSaved_ = false;
}

bool CZmodemLink::GetLineFormat(int32_t out[3]) {
  XferLineConfig c;
  bool ok = ReadLine(c);
  out[0] = c.word[1];
  out[1] = c.word[2];
  out[2] = c.word[4];
  return ok;
}

int32_t CZmodemLink::GetLineWord(int word) {
  XferLineConfig c;
  ReadLine(c);
  return c.word[word];
}

void CZmodemLink::SetLineWord(int word, int32_t value) {
  XferLineConfig c;
  if (!ReadLine(c)) return;
  c.word[word] = value;
  port_->SetLineConfig(c);
}

}  // namespace zm
