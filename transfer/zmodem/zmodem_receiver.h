// Receives a batch of files: ZRINIT, ZFILE with the local file decision
// (create, overwrite, skip or resume checked with ZCRC), ZRPOS, data
// subpackets with ZACK where asked, ZEOF and ZFIN.
#pragma once
#include "zmodem_session.h"

namespace zm {

class CZmodemReceiver : public CZmodemSession {
 public:
  explicit CZmodemReceiver(ZmodemOwner* owner);
  bool Init();
  // 2: call again; 0: the transfer ended normally; 1: it ended in error.
  int Step();
  // Runs Step until the end; the result of the last Step.
  int Run();

  int ParseFileInfo();
  bool CheckPosition() const;
  void AdaptToRate(bool restart);
  int State() const { return state_; }
  int64_t RxPos() const { return rxPos_; }
  int64_t CrcLength() const { return crcLength_; }
  int SubpacketTimeout() const { return subpacketTimeout_; }
  int StepSubpackets() const { return stepSubpackets_; }

 private:
  void HandleHeader(int r);
  void ReceiveData();
  bool ReadFileInfo();
  bool ReadDiscardedSubpacket(int limitMs);
  void CloseFile(int result);
  void Fail(int code) { errorCode_ = code; state_ = -100; }

  int state_ = 0, nextState_ = -1;
  int fileMode_ = 0;
  int64_t rxPos_ = 0;
  int64_t localSize_ = 0, crcLength_ = 0;
  uint32_t localCrc_ = 0;
  int stepSubpackets_ = 6;
  uint64_t rateStart_ = 0;
  int64_t rateBytes_ = 0;
  uint64_t stateTime_ = 0, lastDataTime_ = 0;
  int resendCount_ = 0;
  uint8_t fileHeader_[4] = {0, 0, 0, 0};
  std::vector<uint8_t> fileInfo_;
  bool refusedName_ = false;
  bool catchingUp_ = false;  // a ZRPOS went out after damage; stale data follow
};

}  // namespace zm
