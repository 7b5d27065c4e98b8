/*
 * Carries bytes between the engines and a byte link through one buffer for each direction.
 * Outgoing bytes gather in tx_ and leave through FlushTxBuffer; incoming ones are read into rx_ in
 * pieces of up to 1024 and handed out from rxPos_. GFSerial::Write loops over PutBuffer to send
 * whole frames and learns of lost bytes from the writeFailed_ mark. The buffers have no lock, so
 * one thread at a time may use a link. The monitor's progress record and the status texts are here
 * as well.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "commkit/gfcomlink.h"
#include "commkit/gfmonitor.h"

// A size of 0 or less becomes 1, so PutChar has a slot to write to. io is borrowed, not owned, and
// must outlive the link.
GFComLink::GFComLink(GFByteLink* io, bool immediate, int transmitSize)
    : io_(io), immediate_(immediate), tx_(transmitSize > 0 ? transmitSize : 1), rx_(kReceiveSize) {}

GFComLink::~GFComLink() {
  txCount_ = 0;
  rxCount_ = rxPos_ = 0;
}

int GFComLink::Open() { return 0; }
// Queued output is dropped, not sent; flush first if it matters.
int GFComLink::Close() {
  ClearLink(1, 0);
  ClearLink(0, 0);
  return 0;
}
void GFComLink::Initialize() {}
void GFComLink::Flush() {}
void GFComLink::GetDataFormat(int*, int*, int*, int*) {}
void GFComLink::UpdateLineStatus() {}
void GFComLink::ReportLinkStatus() {}
int GFComLink::SystemIdle() { return 0; }
int GFComLink::SetHandShake(int, int) { return 0; }
int GFComLink::SetDataFormat(int, int, int, int) { return 0; }
int GFComLink::GetHandShake(int* inbound, int* outbound) {
  if (inbound) *inbound = 0;
  if (outbound) *outbound = 0;
  return 0;
}
int GFComLink::NewLinkSize(int, int) { return GF_LINK_NOT_SUPPORTED; }
int GFComLink::BlockingOn() { return GF_LINK_BLOCKING; }
int GFComLink::BlockingOff() { return GF_LINK_BLOCKING; }
// 1 turns the break on, 0 or a larger number turns it off, and a negative n only asks for the
// state.
int GFComLink::LineBreak(int n) {
  if (n >= 0) breakOn_ = (n == 1);
  return breakOn_;
}
int GFComLink::LineControl(int, int n) { return n; }

void GFComLink::GetBufferInfo(GFBufferInfo* info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->rxPending = rxCount_ - rxPos_;
  info->rxSize = kReceiveSize;
  info->txCount = txCount_;
  info->txSize = static_cast<int>(tx_.size());
}

// There is room on entry because a full buffer is flushed at once and a flush empties it. The
// result is 0 even when that flush lost bytes; TakeWriteFailure tells.
int GFComLink::PutChar(int byte) {
  tx_[txCount_++] = static_cast<unsigned char>(byte);
  if (immediate_ || txCount_ == static_cast<int>(tx_.size())) FlushTxBuffer();
  return 0;
}

int GFComLink::PutString(const char* s) {
  return PutBuffer(reinterpret_cast<const unsigned char*>(s), s ? static_cast<int>(std::strlen(s)) : 0);
}

int GFComLink::PutBuffer(const unsigned char* data, int n) {
  int room = static_cast<int>(tx_.size()) - txCount_;
  // Takes only what fits: with 1000 of 1024 bytes queued, an n of 100 takes 24 and the caller
  // offers the rest again.
  int take = std::max(0, std::min(n, room));
  if (take > 0) std::memcpy(&tx_[txCount_], data, take);
  txCount_ += take;
  FlushTxBuffer();
  return take;
}

int GFComLink::PutImm(int byte) {
  PutChar(byte);
  return FlushTxBuffer() ? 0 : GF_LINK_FAILED;
}

int GFComLink::GetChar() {
  if (rxPos_ == rxCount_) {
    rxPos_ = rxCount_ = 0;
    // A time-out of 0 makes this a poll. A lost line and an empty one both come back as
    // GF_LINK_NO_DATA.
    int got = io_ ? io_->Read(rx_.data(), kReceiveSize, 0) : -1;
    if (got <= 0) return GF_LINK_NO_DATA;
    rxCount_ = got;
  }
  return rx_[rxPos_++];
}

int GFComLink::GetBuffer(unsigned char* out, int n) {
  int count = 0;
  while (count < n) {
    int c = GetChar();
    if (c < 0) break;
    out[count++] = static_cast<unsigned char>(c);
  }
  return count;
}

// Any transmit value but 1 drops input, and only what is already in rx_, not bytes still waiting
// in the byte link.
int GFComLink::ClearLink(int transmit, int n) {
  if (transmit == 1) {
    txCount_ = 0;
    return 0;
  }
  int had = rxCount_ - rxPos_;
  rxCount_ = rxPos_ = 0;
  return had > n ? 0 : GF_LINK_NOT_SUPPORTED;
}

int GFComLink::FlushTxBuffer() {
  if (txCount_ == 0) return 1;
  int sent = 0;
  auto stalledSince = std::chrono::steady_clock::now();
  int pause = 1;
  while (sent < txCount_) {
    int n = io_ ? io_->Write(&tx_[sent], txCount_ - sent) : -1;
    if (n < 0) break;
    if (n > 0) {
      sent += n;
      // Any progress restarts the stall limit, so a slow line that keeps taking bytes does not
      // fail.
      stalledSince = std::chrono::steady_clock::now();
      pause = 1;
      continue;
    }
    // Refused for now: try again, with a growing pause, until the line gives
    // way, the transfer is cancelled or the stall limit passes.
    if (Cancelled() ||
        std::chrono::steady_clock::now() - stalledSince > std::chrono::milliseconds(writeStallMs_))
      break;
    // Pauses run 1, 2, 4, 8, 16, 32, then 50 ms, and fall back to 1 after progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    pause = std::min(pause * 2, 50);
  }
  bool all = sent == txCount_;
  if (!all) writeFailed_ = true;
  // Emptied even on failure, so the unsent rest is gone. The next flush then finds nothing to do
  // and reports success, which is why the mark is needed.
  txCount_ = 0;
  return all ? 1 : 0;
}

int GFComLink::ReadTimed(unsigned char* out, int n, int timeoutMs) {
  if (n <= 0) return 0;
  if (rxPos_ == rxCount_) {
    // Large reads go straight to the caller; small ones refill the buffer.
    if (!io_) return GF_LINK_FAILED;
    // Reached only with rx_ empty, so bypassing the buffer cannot reorder bytes.
    if (n >= kReceiveSize) {
      int got = io_->Read(out, n, timeoutMs);
      return got < 0 ? GF_LINK_FAILED : got;
    }
    rxPos_ = rxCount_ = 0;
    int got = io_->Read(rx_.data(), kReceiveSize, timeoutMs);
    if (got < 0) return GF_LINK_FAILED;
    rxCount_ = got;
    if (got == 0) return 0;
  }
  // May return less than n: with 1 byte left and n of 3 it gives 1 without reading again, so
  // callers needing an exact count must loop.
  int take = std::min(n, rxCount_ - rxPos_);
  std::memcpy(out, &rx_[rxPos_], take);
  rxPos_ += take;
  return take;
}

bool GFComLink::Cancelled() { return io_ && io_->Cancelled(); }

bool GFSerial::Write(const unsigned char* data, int n) {
  // Clears an older mark, so an earlier loss is not blamed on this write.
  link_.TakeWriteFailure();
  int done = 0;
  while (done < n) {
    int took = link_.PutBuffer(data + done, n - done);
    // PutBuffer returns the bytes it copied, even if the flush lost them. A 1029-byte frame goes
    // as 1024 and then 5, each piece checked here.
    if (link_.TakeWriteFailure()) return false;
    if (took <= 0 && !link_.FlushTxBuffer()) return false;
    done += took;
  }
  return link_.FlushTxBuffer() != 0;
}

// The abort code and retry limits are left alone, so an Abort made before the start still ends the
// transfer.
void GFMonitor::Start(bool isSending) {
  sending = isSending;
  fileName.clear();
  filePath.clear();
  fileSize = -1;
  fileNumber = 0;
  bytes = 0;
  totalErrors = consecutiveErrors = 0;
  status = GF_OK;
}

int GFMonitor::Report(int code) {
  status = code;
  return code;
}

int GFMonitor::GetAbortCode() { return abortCode_.load(); }

bool GFMonitor::ConfirmOverwrite(const char*) { return false; }

const char* GFStatusText(int status) {
  switch (status) {
    case GF_OK: return "success";
    case GF_TIMEOUT: return "the other side stopped answering";
    case GF_TOO_MANY_ERRORS: return "too many errors";
    case GF_REMOTE_CANCEL: return "cancelled by the other side";
    case GF_PROTOCOL_ERROR: return "protocol error";
    case GF_FILE_OPEN: return "cannot open the file";
    case GF_FILE_READ: return "cannot read the file";
    case GF_FILE_WRITE: return "cannot write the file";
    case GF_BAD_NAME: return "file name refused";
    case GF_FILE_EXISTS: return "file exists";
    case GF_FILE_SHORT: return "file incomplete";
    case GF_BAD_ARGUMENT: return "bad file list";
    case GF_LINK_NOT_SUPPORTED: return "not supported by the link";
    case GF_LINK_NO_DATA: return "no data";
    case GF_LINK_BLOCKING: return "blocking mode not supported";
    case GF_LINK_FAILED: return "line failed";
    case GF_USER_ABORT: return "aborted";
    default: return "unknown error";
  }
}
