// The part of the ZMODEM engine common to sending and receiving: the session
// record, line set-up, CRCs, ZDLE escaping, header and subpacket reading and
// writing, timing, error counting and the cancel sequence.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zmodem_file.h"
#include "zmodem_link.h"

namespace zm {

// Frame types.
enum : int {
  ZRQINIT = 0, ZRINIT, ZSINIT, ZACK, ZFILE, ZSKIP, ZNAK, ZABORT, ZFIN, ZRPOS,
  ZDATA, ZEOF, ZFERR, ZCRC, ZCHALLENGE, ZCOMPL, ZCAN, ZFREECNT, ZCOMMAND, ZSTDERR,
};
constexpr uint8_t ZPAD = '*';
constexpr uint8_t ZDLE = 0x18;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t ZBIN = 'A';
constexpr uint8_t ZHEX = 'B';
constexpr uint8_t ZBIN32 = 'C';
constexpr uint8_t ZCRCE = 'h';
constexpr uint8_t ZCRCG = 'i';
constexpr uint8_t ZCRCQ = 'j';
constexpr uint8_t ZCRCW = 'k';
// ZRINIT capabilities (in ZF0, the top byte of the flags word).
constexpr uint32_t CANFDX = 0x01000000u, CANOVIO = 0x02000000u, CANBRK = 0x04000000u,
                   CANFC32 = 0x20000000u, ESCCTL = 0x40000000u, ESC8 = 0x80000000u;
constexpr uint8_t ZCBIN = 1, ZCRESUM = 3;
constexpr uint8_t ZMSKNOLOC = 0x80;

// Reader results.
enum : int {
  kGotCrcError = -1,
  kTimeout = -3,
  kNoData = -7,
  kIncomplete = -8,
  kBadHeader = -10,
};

// Error codes kept in errorCode.
enum : int {
  kErrSenderGaveUp = -2,
  kErrTooManyErrors = -300,
  kErrUserAbort = -301,
  kErrRemoteCancel = -302,
  kErrLink = -303,
  kErrCancelSeen = -304,
  kErrUndefined = -307,
  kErrReadChannel = -308,
  kErrBadHexDigit = -309,
  kErrBadHeader = -310,
  kErrRxInit = -400,
  kErrSendZrinit = -401,
  kErrFileStatus = -402,
  kErrSendZrpos = -403,
  kErrFileWrite = -404,
  kErrTxInit = -500,
  kErrSendZrqinit = -501,
  kErrFileRead = -502,
  kErrSendZfile = -503,
  kErrSendZeof = -504,
  kErrSendData = -506,
};

// Framework result codes of a finished transfer.
enum : int { kResultSuccess = 1, kResultFailed = 3, kResultAborted = 4 };

// The record the engine shares with the method object: progress out, abort in.
struct ZmodemTransferRecord {
  bool convert = false;
  std::atomic<int> abortRequested{0};
  int64_t fileSize = 0;
  int64_t position = 0;
  int newFile = 0;
  int totalErrors = 0;
  int consecutiveErrors = 0;
  std::string fileName;
  std::string remoteName;
};

struct ZmodemSettings {
  int totalRetries = 16;       // 0: no limit
  int consecutiveRetries = 8;
  bool resumeFile = false;
  bool overwriteExisting = true;
};

struct ZmodemSendEntry {
  std::string path;  // full path of the local file
  std::string name;  // name sent to the peer (empty: the path's base name)
};

// What the engine asks of the method object that drives it.
class ZmodemOwner {
 public:
  virtual ~ZmodemOwner() = default;
  virtual ZmodemTransferRecord* Record() = 0;  // nullptr: no transfer can run
  virtual ZmodemPort* Port() = 0;
  virtual ZmodemSettings Settings() { return ZmodemSettings(); }
  virtual std::vector<ZmodemSendEntry> FilesToSend() { return {}; }
  virtual std::string ReceiveDirectory() { return "."; }
  // Asked when a received file exists and neither resume nor overwrite is set.
  virtual bool AskOverwrite(const std::string& localPath) { return false; }
  // Character conversion of file data (toHost: 1 sending, 0 receiving).
  virtual void Translate(uint8_t* data, int length, int toHost) {}
  virtual void UpdateStatus(int filesDone) {}
  virtual void SetLastResult(int result) {}
  // One call per file that ended: result 0 done, 1 skipped, negative failed.
  virtual void FileEnded(const std::string& localPath, int result) {}
  virtual void ShowError(int code, const std::string& localPath) {}
  virtual void Beep() {}
};

// Percent of size reached at position, without overflow on large files.
int ZmodemPercent(int64_t position, int64_t size);

class CZmodemSession {
 public:
  static constexpr int kSubpacketMax = 1024;
  static constexpr int kDataBufferSize = 1200;
  static constexpr int kSendBufferSize = 2464;
  static constexpr int kNameMax = 260;

  explicit CZmodemSession(ZmodemOwner* owner);
  virtual ~CZmodemSession();
  CZmodemSession(const CZmodemSession&) = delete;
  CZmodemSession& operator=(const CZmodemSession&) = delete;

  int ErrorCode() const { return errorCode_; }
  int FilesDone() const { return filesDone_; }
  int FilesFailed() const { return filesFailed_; }
  // The framework result of the whole run once Step reported the end.
  int Outcome() const;

  // ---- building blocks (public for tests) ----
  void Reset();
  bool OpenLink();
  int ZdleEscape(uint8_t* out, uint8_t byte) const;
  int SendHexHeader(int type, const uint8_t bytes[4]);
  int SendBinaryHeader(int type, const uint8_t bytes[4]);
  int SendPosHeader(int type, uint32_t value);
  int SendDataSubpacket(const uint8_t* data, int length, uint8_t frameEnd);
  // Waits at most timeoutMs for a header: type, kNoData, kIncomplete,
  // kBadHeader, kErrLink or kErrCancelSeen.
  int ReadHeader(int timeoutMs);
  // Frame end, kGotCrcError, kTimeout or kErrCancelSeen; data in DataBuffer().
  int ReadDataSubpacket(bool crc32, int timeoutMs);
  // Copies the leading bytes of p (at most limit) that need no escape either
  // way to out; answers their count.
  int CopyPlain(uint8_t* out, const uint8_t* p, int limit) const;
  int TimedWrite(const uint8_t* data, int length);
  void SleepChecked(int ms);
  void PurgeInput();
  void PurgeLine(int kind);
  void CancelTransfer();
  void ErrorEnd();
  void SendOverAndOut();
  void ReadOverAndOut();
  int PollInput();
  bool CheckRetries();
  bool RetriesExceeded() const;
  int FileCrc32(int64_t length, uint32_t& crc);
  int GuessFileType();
  void ApplyReceiverFlags(uint32_t flags);
  void UpdateTransferRecord();
  bool Aborted() const;

  const uint8_t* DataBuffer() const { return dataBuffer_.data(); }
  int DataLength() const { return dataLength_; }
  const uint8_t* HeaderBytes() const { return header_; }
  uint32_t HeaderValue() const;  // the four header bytes, first byte lowest
  bool HeaderWasCrc32() const { return headerWasCrc32_; }
  bool UseCrc32() const { return useCrc32_; }
  void SetUseCrc32(bool on) { useCrc32_ = on; }
  uint32_t PeerFlags() const { return peerFlags_; }
  uint32_t OwnFlags() const { return ownFlags_; }
  const uint8_t* EscapeTable() const { return escapeTable_; }
  CZmodemLink* Link() { return link_.get(); }
  int GarbageCount() const { return hrGarbage_; }

 protected:
  static uint64_t NowMs();
  void ResetHeaderReader();
  int FeedHeaderByte(uint8_t b);  // kIncomplete until a header ends
  void SetLocalName(const std::string& name) { localName_ = name; }

  ZmodemOwner* owner_;
  ZmodemTransferRecord* record_ = nullptr;
  std::unique_ptr<CZmodemLink> link_;
  std::vector<uint8_t> dataBuffer_, sendBuffer_;
  int dataLength_ = 0;
  uint8_t escapeTable_[256];

  std::string localName_, remoteName_;
  int64_t position_ = 0, bytesThisFile_ = 0, fileSize_ = 0;
  ZmFile file_;
  int fileType_ = 0;

  uint8_t header_[4] = {0, 0, 0, 0};
  int headerType_ = -1;
  bool headerWasCrc32_ = false;

  int filesDone_ = 0, filesFailed_ = 0;
  int totalErrors_ = 0, consecutiveErrors_ = 0, errorCode_ = 0;
  int totalRetries_ = 16, consecutiveRetries_ = 8;
  bool namesChanged_ = false;
  bool userAborted_ = false;

  int32_t byteRate_ = 0;
  int subpacketTimeout_ = 150;
  uint64_t lastWriteDeadline_ = 0;

  uint32_t peerFlags_ = 0, ownFlags_ = 0x27000000u;
  bool useCrc32_ = false;

  int32_t savedLineWord0_ = 0;
  int32_t savedLineFormat_[3] = {8, 0, 0};

 private:
  // Incremental header reader.
  int hrPhase_ = 0;  // 0 search, 1 kind byte, 2 body
  bool hrSawPad_ = false;
  int hrKind_ = 0;
  int hrCan_ = 0;
  int hrGarbage_ = 0;
  bool hrEscape_ = false;
  int hrHexNibble_ = -1;
  int hrCount_ = 0;
  bool hrWantLf_ = false;
  uint8_t hrBody_[9];
  int FeedBinaryByte(uint8_t b);
  int FeedHexByte(uint8_t b);
  int FinishBody();
};

}  // namespace zm
