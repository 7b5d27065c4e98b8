// The byte channel of the ZMODEM engine: a receive ring that takes XON/XOFF flow
// control out of the stream, a push-back stack, and bounded, blocking reads and
// writes over a small port interface that the session's block queues (or a socket
// in tests) implement.
#pragma once
#include <cstdint>
#include <vector>

namespace zm {

// The communication method's line record ("CommGetXferConfig"/"CommSetXferConfig").
struct XferLineConfig {
  int32_t word[7];
};
static_assert(sizeof(XferLineConfig) == 28, "line record is seven 32-bit words");

// What the engine needs from the line. Every call returns within its time-out.
class ZmodemPort {
 public:
  virtual ~ZmodemPort() = default;
  // Waits at most timeoutMs for data: bytes read (> 0), 0 on time-out, < 0 when
  // the line failed or closed.
  virtual int Receive(uint8_t* buffer, int max, int timeoutMs) = 0;
  // Hands bytes to the line: bytes taken (0 when the line refuses them for now;
  // the link retries), < 0 when the line failed.
  virtual int Send(const uint8_t* data, int length) = 0;
  // Discards queued input and/or output the line still holds.
  virtual void Flush(bool receive, bool transmit) {}
  // Line record exchange; false when the line has none.
  virtual bool GetLineConfig(XferLineConfig& config) { return false; }
  virtual bool SetLineConfig(const XferLineConfig& config) { return false; }
  // True while the session is closing: every wait gives up.
  virtual bool Closing() { return false; }
};

enum : int {
  kLinkNoRxBuffer = -201,
  kLinkRxError = -202,
  kLinkNoTxBuffer = -203,
  kLinkTxError = -204,
};

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;

class CRxRing {
 public:
  static constexpr int kPushBackSize = 1536;

  void Init(int asked, int minimum);
  int Put(const uint8_t* bytes, int count);  // bytes consumed (stored or flow control)
  // Contiguous free room for the line to fill in place (nullptr when full);
  // Commit takes count bytes written there, flow control taken out.
  uint8_t* WriteSpace(int& count);
  void Commit(int count);
  int Get(uint8_t* out, int max);
  void PushBack(const uint8_t* bytes, int count);
  // Contiguous readable bytes (push-back first); Consume takes them.
  const uint8_t* Peek(int& count) const;
  void Consume(int count);
  int Available() const;
  int FreeSpace() const;
  void Clear();
  bool CanSend() const { return !stopped_; }
  bool Stopped() const { return stopped_; }
  void ClearStopped() { stopped_ = false; }
  int Size() const { return size_; }

 private:
  std::vector<uint8_t> buffer_;
  int size_ = 0;
  int readIndex_ = 0, writeIndex_ = 0;
  uint8_t pushBack_[kPushBackSize];
  int pushStart_ = kPushBackSize;  // readable push-back bytes are [pushStart_, end)
  bool stopped_ = false;
};

class CZmodemLink {
 public:
  explicit CZmodemLink(ZmodemPort* port);

  int Status() const { return status_; }
  // Reads up to max bytes, waiting at most timeoutMs when none are buffered.
  int Read(uint8_t* out, int max, int timeoutMs);
  // Next byte + 256, 0 when none came within timeoutMs, < 0 on a link error.
  int GetByte(int timeoutMs);
  // Contiguous buffered bytes, refilling (waiting at most timeoutMs) when empty.
  // Returns nullptr with count 0 on time-out; count < 0 on a link error.
  const uint8_t* Peek(int& count, int timeoutMs);
  void Consume(int count) { ring_.Consume(count); }
  // Takes bytes into the output buffer, which goes to the line in pieces of at
  // most 4,096 bytes when full and before every wait for input; stops early
  // while the peer holds XOFF or the line refuses. Returns bytes taken.
  int Write(const uint8_t* data, int length);
  // Hands the buffered output to the line, retrying refusals for at most
  // timeoutMs; true when nothing is left.
  bool FlushOutput(int timeoutMs);
  void PushBack(const uint8_t* bytes, int count) { ring_.PushBack(bytes, count); }
  void Flush(bool receive, bool transmit);
  bool Closing() { return port_ && port_->Closing(); }
  bool PeerStopped() const { return ring_.Stopped(); }
  void ReleaseXoff() { ring_.ClearStopped(); }

  bool SaveLineConfig();
  void RestoreLineConfig();
  bool GetLineFormat(int32_t out[3]);  // words 1, 2 and 4
  int32_t GetLineWord(int word);
  void SetLineWord(int word, int32_t value);
  int32_t GetLineRate() { return GetLineWord(5); }

 private:
  int Refill(int limit, int timeoutMs);
  bool ReadLine(XferLineConfig& config);
  bool DrainOutput();  // false when the line refused or failed

  ZmodemPort* port_;
  int status_ = 0;
  CRxRing ring_;
  std::vector<uint8_t> out_;
  int outHead_ = 0, outTail_ = 0;
  XferLineConfig savedLine_;
  bool lineSaved_ = false;
};

}  // namespace zm
