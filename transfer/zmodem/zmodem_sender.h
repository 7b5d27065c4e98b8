// Sends the files of the method's list: ZRQINIT, ZFILE per file, data
// subpackets in frames inside a sliding window that adapts to errors,
// repositioning on ZRPOS, ZEOF, ZFIN and "OO".
#pragma once
#include "zmodem_session.h"

namespace zm {

class CZmodemSender : public CZmodemSession {
 public:
  explicit CZmodemSender(ZmodemOwner* owner);
  bool Init();
  // 0: the transfer ended normally; 1: it ended in error; 2: an error was
  // recorded, call again (that call performs the error end).
  int Step();
  int Run();

  int64_t WindowLength() const { return windowLength_; }
  int64_t FrameLength() const { return frameLength_; }
  int SubpacketLength() const { return subpacketLength_; }

 private:
  bool OpenNextFile();
  void CloseFile(int result);
  int FillSubpacket(int length, bool& last);
  int SendDataHeader();
  int EndDataFrame();
  void Reposition(int64_t position);
  int HandleHeader(int type);  // 2 when Step must return 2
  int InputPhase();            // 2 when Step must return 2
  int ShortWait() const { return responseMeasured_ ? responseTime_ : 5000; }
  int LongWait() const { return responseMeasured_ ? 2 * responseTime_ : 10000; }
  int EndWait() const { return responseMeasured_ ? 5 * responseTime_ : 30000; }
  int Error(int code) { state_ = -100; errorCode_ = code; return 2; }
  bool WindowFull() const;
  // Most data between two acknowledgement requests.
  int64_t FrameCap() const { return usableRing_ == kStreamWindow ? kStreamWindow / 4 : 16384; }

  static constexpr int64_t kRingSize = 32768;
  static constexpr int64_t kStreamWindow = 262144;

  int state_ = 0, nextState_ = -1;
  size_t fileIndex_ = 0;
  std::vector<ZmodemSendEntry> files_;
  int64_t txPos_ = 0, rxPos_ = 0, ackPoint_ = 0, lastSync_ = 0, lastRposPos_ = -1;
  int64_t fileReadPos_ = 0, filePos_ = 0;
  bool atEof_ = false;
  int subpacketLength_ = 1024;
  int64_t frameLength_ = 8192, windowLength_ = kRingSize, usableRing_ = kRingSize;
  int64_t ackInterval_ = 0, receiverBuffer_ = 0;
  int responseTime_ = 0;
  bool responseMeasured_ = false;
  int waitTimeout_ = 0;
  bool waitArmed_ = false;
  uint64_t waitDeadline_ = 0;
  bool pollInput_ = false, waitingForHeader_ = false, responseExpected_ = false;
  bool dataPhase_ = false, ackPending_ = false, forceAck_ = false, repositioned_ = false;
  bool headerInProgress_ = false, limitsChanged_ = false;
  int growthAllowance_ = 6, rposRepeats_ = 0;
  int lastHeaderSent_ = -1;
  uint8_t frameEnd_ = ZCRCG;
  int txLength_ = 0;
  std::vector<uint8_t> txData_;
  uint64_t zrqinitTime_ = 0;
  bool gotZrinit_ = false;
  bool eofSent_ = false;
  bool zfileSent_ = false;  // a ZFILE awaits its answer
  int64_t crcRequest_ = 0;
};

}  // namespace zm
