/*
 * Receives files over ZMODEM as a state machine that Run drives through Step. States 0 and 1
 * announce the receiver, 2 waits for a header and lets HandleHeader choose what follows, 3 and 4
 * read and judge a file offer, 5 asks for data, 7 stores it and 8 finishes the file. State 9 ends
 * the session and -100 is the failure exit. rxPos_ is the offset of the next byte wanted; damaged
 * data do not move it, so state 5 can ask for them again.
 */
#include "zmodem_receiver.h"

#include <cstring>

#include "zmodem_names.h"

namespace zm {

namespace {
// Header waits are cut into short slices so that Step regularly gets back to its abort and closing
// checks.
constexpr int kHeaderSliceMs = 250;
constexpr int kDataGapMs = 1000;
}  // namespace

CZmodemReceiver::CZmodemReceiver(ZmodemOwner* owner) : CZmodemSession(owner) {}

bool CZmodemReceiver::Init() {
  ZmodemSettings s = owner_ ? owner_->Settings() : ZmodemSettings();
  totalRetries_ = s.totalRetries;
  consecutiveRetries_ = s.consecutiveRetries;
  // 1 resumes, 2 asks the owner, 3 overwrites. Without a record the mode is 0, which ParseFileInfo
  // treats like 3: an existing file is replaced.
  fileMode_ = !(owner_ && owner_->Record()) ? 0 : s.resumeFile ? 1 : s.overwriteExisting ? 3 : 2;
  state_ = 0;
  nextState_ = -1;
  stepSubpackets_ = 6;
  rxPos_ = 0;
  namesChanged_ = true;
  stateTime_ = lastDataTime_ = NowMs();
  filesDone_ = 0;
  if (!OpenLink()) {
    Fail(kErrRxInit);
    return false;
  }
  return true;
}

int CZmodemReceiver::Run() {
  int r;
  // Step returns 2 while there is more to do, 0 after a normal end and 1 after a failure.
  while ((r = Step()) == 2) {
  }
  return r;
}

// Headers carry 32 bits, so only the low 32 bits of the position are compared.
bool CZmodemReceiver::CheckPosition() const { return HeaderValue() == static_cast<uint32_t>(rxPos_); }

// Tunes the subpacket time-out and the number of subpackets per step. A restart begins a new
// measurement, but resets the tuned values only before the first file is done, so later files
// start with what was learned.
void CZmodemReceiver::AdaptToRate(bool restart) {
  uint64_t now = NowMs();
  if (restart) {
    if (filesDone_ == 0) {
      subpacketTimeout_ = 150;
      stepSubpackets_ = 6;
    }
    rateStart_ = now;
    rateBytes_ = bytesThisFile_;
    return;
  }
  if (totalErrors_ < 5) {
    int64_t got = bytesThisFile_ - rateBytes_;
    if (got > 0 && now - rateStart_ > 10000) {
      // The rate is the average since the restart, in bytes per second: 30,000 bytes in 12,000 ms
      // give 2500 and a time-out of 175.
      int64_t rate = got * 1000 / static_cast<int64_t>(now - rateStart_);
      subpacketTimeout_ = rate < 512 ? 50 : rate < 1024 ? 100 : rate < 2048 ? 150 : rate < 3072 ? 175 : 250;
      // With few errors the step shrinks 16, 12, 8, 7 and so on down to 4; from five errors on it
      // grows by 4 up to 16.
      if (stepSubpackets_ > 8) stepSubpackets_ -= 4;
      else if (stepSubpackets_ > 4) stepSubpackets_ -= 1;
    }
  } else {
    stepSubpackets_ = std::min(stepSubpackets_ + 4, 16);
  }
}

void CZmodemReceiver::CloseFile(int result) {
  // With no file open nothing is reported, so the failure exit does not report a file a second
  // time after it was closed here.
  if (!file_.IsOpen()) return;
  bool flushed = file_.Flush();
  file_.Close();
  if (result == 0 && !flushed) {
    Fail(kErrFileWrite);
    result = kErrFileWrite;
  }
  if (result < 0) ++filesFailed_;
  if (owner_) owner_->FileEnded(localName_, result);
}

int CZmodemReceiver::Step() {
  // The exchange takes the request and clears it at once, so one request is acted on once.
  if (record_ && record_->abortRequested.exchange(0)) {
    userAborted_ = true;
    Fail(kErrUserAbort);
  }
  if (link_ && link_->Closing() && state_ != -100) Fail(kErrUserAbort);
  // Inside this loop "continue" runs the newly set state in the same call, while "return 2" hands
  // control back to the caller first.
  for (;;) {
    if (state_ != -100 && RetriesExceeded()) Fail(kErrTooManyErrors);
    switch (state_) {
      case 1: {
        ResetHeaderReader();
        uint8_t flags[4] = {0, 0, 0, static_cast<uint8_t>(ownFlags_ >> 24)};
        if (SendHexHeader(ZRINIT, flags) != 0) { Fail(kErrSendZrinit); continue; }
        state_ = 2;
        // If no usable header comes, HandleHeader goes to this state, which purges the line and
        // sends ZRINIT again.
        nextState_ = 0;
        stateTime_ = NowMs();
        return 2;
      }
      case 2:
        HandleHeader(ReadHeader(kHeaderSliceMs));
        return 2;
      case 3:
        if (ReadFileInfo()) {
          state_ = 4;
        } else if (NowMs() - stateTime_ > 20000) {
          if (CheckRetries()) { state_ = -100; continue; }
          ResetHeaderReader();
          state_ = 0;
        }
        return 2;
      case 4: {
        errorCode_ = 0;
        rxPos_ = 0;
        fileSize_ = 0;
        position_ = bytesThisFile_ = 0;
        int r = ParseFileInfo();
        if (r == 1) {
          if (SendPosHeader(ZSKIP, 0) != 0) { Fail(kErrFileStatus); continue; }
          if (refusedName_) ++filesFailed_;
          if (owner_) owner_->FileEnded(localName_.empty() ? remoteName_ : localName_, refusedName_ ? -5 : 1);
          state_ = 2;
          // -1 means that an unanswered wait sends nothing again: after ZSKIP the next move is the
          // sender's.
          nextState_ = -1;
          stateTime_ = NowMs();
        } else if (r == 2) {
          // The request goes out before the local CRC is computed, so the sender can work on its
          // own while this side reads the file. The answer arrives as a ZCRC header in state 2.
          if (SendPosHeader(ZCRC, static_cast<uint32_t>(crcLength_)) != 0) { Fail(kErrFileStatus); continue; }
          if (FileCrc32(crcLength_, localCrc_) != 0) { Fail(kErrFileRead); continue; }
          state_ = 2;
          stateTime_ = NowMs();
        } else if (r == -5) {
          // A file that could not be created is answered with ZFERR and a new ZRINIT. The counter
          // is shared with the unanswered waits in HandleHeader.
          if (++resendCount_ > 8) { Fail(kErrFileWrite); continue; }
          if (SendPosHeader(ZFERR, 0) != 0) { Fail(kErrFileStatus); continue; }
          state_ = 1;
        } else {
          totalErrors_ = consecutiveErrors_ = resendCount_ = 0;
          AdaptToRate(true);
          state_ = 5;
        }
        return 2;
      }
      case 5:
        // After damage the sender is still streaming: ask at once and let the
        // header search skip the stale data. A quiet line is purged first.
        if (!catchingUp_) PurgeLine(0);
        // A file opened for resuming does not stand at rxPos_ by itself; the next write must land
        // exactly there.
        if (file_.IsOpen()) file_.Seek(rxPos_);
        if (SendPosHeader(ZRPOS, static_cast<uint32_t>(rxPos_)) != 0) { Fail(kErrSendZrpos); continue; }
        stateTime_ = lastDataTime_ = NowMs();
        state_ = 2;
        nextState_ = 5;
        return 2;
      case 7:
        ReceiveData();
        return 2;
      case 8:
        if (file_.IsOpen()) {
          UpdateTransferRecord();
          // A resumed or overwritten file may hold older bytes beyond the end.
          if (file_.Size() > rxPos_ && !file_.Truncate(rxPos_)) {
            Fail(kErrFileWrite);
            continue;
          }
          CloseFile(0);
          ++filesDone_;
          // A failed flush in CloseFile has already moved the session to the failure exit; going
          // on would overwrite that with state 0.
          if (state_ == -100) continue;
        }
        ResetHeaderReader();
        state_ = 0;
        return 2;
      case 9: {
        uint8_t zero[4] = {0, 0, 0, 0};
        SendHexHeader(ZFIN, zero);
        ReadOverAndOut();
        return 0;
      }
      case -100:
        CloseFile(errorCode_ ? errorCode_ : kErrUndefined);
        ErrorEnd();
        if (owner_) owner_->SetLastResult(Outcome());
        return 1;
      default:  // 0 and any unknown state
        PurgeLine(0);
        AdaptToRate(true);
        state_ = 1;
        continue;
    }
  }
}

// Reads up to the first intact subpacket and leaves its data unused. On false the next state has
// already been set, so callers just return. The time limit is checked between reads.
bool CZmodemReceiver::ReadDiscardedSubpacket(int limitMs) {
  uint64_t start = NowMs();
  for (;;) {
    int r = ReadDataSubpacket(HeaderWasCrc32(), kDataGapMs);
    if (r == kErrCancelSeen) { Fail(kErrRemoteCancel); return false; }
    if (r == kErrLink) { Fail(kErrUndefined); return false; }
    if (r >= ZCRCE) return true;
    if (r == kGotCrcError) {
      if (CheckRetries()) state_ = -100;
      else state_ = 0;
      return false;
    }
    if (NowMs() - start > static_cast<uint64_t>(limitMs) || Aborted()) {
      state_ = 5;
      if (CheckRetries()) state_ = -100;
      return false;
    }
  }
}

// Acts on one header or read result. A case that settles the matter returns; one that breaks out
// is ignored, apart from the wait check at the end, which may repeat the last request.
void CZmodemReceiver::HandleHeader(int r) {
  uint64_t now = NowMs();
  switch (r) {
    case kBadHeader:
    case kErrLink:
      if (r == kErrLink && link_->Status() < 0) { Fail(kErrReadChannel); return; }
      // Stale data after a ZRPOS are expected; otherwise ask again at once.
      if (file_.IsOpen() && !catchingUp_) {
        // Marks the request as made, so further bad headers in the stale stream do not each cause
        // another ZRPOS. A ZDATA header at the wanted position clears it.
        catchingUp_ = true;
        state_ = 5;
        return;
      }
      break;
    case kErrCancelSeen:
      Fail(kErrRemoteCancel);
      return;
    case ZRQINIT:
      if (!file_.IsOpen()) { state_ = 1; return; }
      break;
    case ZSINIT: {
      uint8_t zero[4] = {0, 0, 0, 0};
      if (ReadDiscardedSubpacket(20000)) SendHexHeader(ZACK, zero);
      return;
    }
    case ZFILE:
      std::memcpy(fileHeader_, HeaderBytes(), 4);
      state_ = 3;
      rxPos_ = 0;
      stateTime_ = now;
      return;
    case ZDATA:
      // Data for another offset were sent before the last ZRPOS took effect; they are passed over
      // until the position fits.
      if (CheckPosition() && file_.IsOpen()) {
        catchingUp_ = false;
        state_ = 7;
        stateTime_ = lastDataTime_ = now;
        return;
      }
      break;
    case ZEOF:
      if (CheckPosition() && file_.IsOpen()) { state_ = 8; return; }
      break;
    case ZCRC: {
      uint32_t v = HeaderValue();
      bool match = v == localCrc_;
      uint32_t c;
      // CRCs over one byte less and one byte more are accepted too: for a crcLength_ of 2048 the
      // lengths tried are 2048, 2047 and 2049.
      if (!match && crcLength_ > 0 && FileCrc32(crcLength_ - 1, c) == 0) match = v == c;
      if (!match && FileCrc32(crcLength_ + 1, c) == 0) match = v == c;
      if (match) {
        // Local size, announced size and checked length all agree, so there is nothing left to
        // send and the file is skipped.
        if (localSize_ == crcLength_ && fileSize_ == crcLength_) {
          file_.Close();
          if (SendPosHeader(ZSKIP, 0) != 0) { Fail(kErrFileStatus); return; }
          if (owner_) owner_->FileEnded(localName_, 1);
          stateTime_ = now;
          return;
        }
        rxPos_ = crcLength_;
      } else {
        // The local contents differ, so the file is received from the start; state 8 later cuts
        // off old bytes beyond the new end.
        rxPos_ = 0;
      }
      bytesThisFile_ = position_ = rxPos_;
      totalErrors_ = consecutiveErrors_ = resendCount_ = 0;
      AdaptToRate(true);
      state_ = 5;
      return;
    }
    case ZCOMMAND: {
      // Remote commands are never run; the request is only acknowledged.
      if (!ReadDiscardedSubpacket(10000)) return;
      uint8_t zero[4] = {0, 0, 0, 0};
      if (SendHexHeader(ZCOMPL, zero) != 0) Fail(kErrFileStatus);
      return;
    }
    case ZFIN:
      UpdateTransferRecord();
      state_ = 9;
      return;
    default:
      break;
  }
  // Anything else: wait, and ask again when the wait has run out.
  if (now - stateTime_ > static_cast<uint64_t>(5 * resendCount_ + 5) * 2000) {
    ++resendCount_;
    stateTime_ = now;
    // Each unanswered wait counts, so a silent sender cannot hold us forever.
    if (CheckRetries()) {
      state_ = -100;
      return;
    }
    if (nextState_ != -1) {
      state_ = nextState_;
      ResetHeaderReader();
    }
  }
}

void CZmodemReceiver::ReceiveData() {
  UpdateTransferRecord();
  AdaptToRate(false);
  // The bound on subpackets per call lets Step look for aborts and retry limits in the middle of a
  // long frame.
  for (int i = 0; i < stepSubpackets_; ++i) {
    int r = ReadDataSubpacket(HeaderWasCrc32(), kDataGapMs);
    uint64_t now = NowMs();
    if (r != kTimeout) lastDataTime_ = now;
    if (r == kTimeout) {
      if (Aborted()) return;
      // Short gaps just return and state 7 tries again. After more than ten seconds without data
      // the position is requested anew, and the cleared flag makes state 5 purge the line first.
      if (now - lastDataTime_ > 10000) {
        catchingUp_ = false;
        state_ = 5;
      }
      return;
    }
    if (r == kErrCancelSeen) { Fail(kErrRemoteCancel); return; }
    if (r == kErrLink) { Fail(kErrUndefined); return; }
    if (r == kGotCrcError) {
      // rxPos_ still marks the end of the last good subpacket: after three good ones of 1024 bytes
      // from offset 0, the request is for 3072.
      catchingUp_ = true;
      state_ = CheckRetries() ? -100 : 5;
      return;
    }
    int n = DataLength();
    if (n > 0) {
      if (record_ && record_->convert && owner_) owner_->Translate(dataBuffer_.data(), n, 0);
      if (!file_.Write(dataBuffer_.data(), n)) { Fail(kErrFileWrite); return; }
      bytesThisFile_ += n;
      rxPos_ += n;
      position_ = rxPos_;
      consecutiveErrors_ = 0;
    }
    stateTime_ = now;
    // ZCRCQ and ZCRCW ask for an acknowledgement, while ZCRCE and ZCRCW end the frame. After ZCRCG
    // the loop simply reads on.
    if (r == ZCRCQ || r == ZCRCW) {
      if (SendPosHeader(ZACK, static_cast<uint32_t>(rxPos_)) != 0) { Fail(kErrLink); return; }
    }
    if (r == ZCRCE || r == ZCRCW) {
      state_ = 2;
      nextState_ = 5;
      return;
    }
  }
}

bool CZmodemReceiver::ReadFileInfo() {
  int r = ReadDataSubpacket(HeaderWasCrc32(), kDataGapMs);
  if (r == kErrCancelSeen) { Fail(kErrRemoteCancel); return true; }
  if (r >= ZCRCE) {
    fileInfo_.assign(DataBuffer(), DataBuffer() + DataLength());
    return true;
  }
  if (r == kGotCrcError) {
    // A spoilt ZFILE: ask for it again.
    if (CheckRetries()) state_ = -100;
    else state_ = 1;
    return false;
  }
  return false;
}

// Decides what to do with the offered file: 0 when it is open and data can be requested, 1 to skip
// it, 2 when a CRC comparison must decide on resuming, -5 when it could not be created.
int CZmodemReceiver::ParseFileInfo() {
  if (state_ == -100) return 1;
  refusedName_ = false;
  localName_.clear();
  const char* info = reinterpret_cast<const char*>(fileInfo_.data());
  size_t len = fileInfo_.size();
  // The peer may leave out the terminating NUL, so the search is bounded by the received length.
  size_t nameLen = strnlen(info, len);
  remoteName_.assign(info, nameLen);
  if (remoteName_.size() >= kNameMax) remoteName_.resize(kNameMax - 1);

  // The announced size: up to 63 characters after the name's NUL.
  fileSize_ = 0;
  if (nameLen < len) {
    size_t i = nameLen + 1;
    size_t end = std::min(len, i + 63);
    bool negative = false;
    if (i < end && info[i] == '-') { negative = true; ++i; }
    int64_t size = 0;
    for (; i < end && info[i] >= '0' && info[i] <= '9'; ++i) {
      // Stops before another digit could overflow; the digits read so far stand.
      if (size > (INT64_MAX - 9) / 10) break;
      size = size * 10 + (info[i] - '0');
    }
    fileSize_ = negative ? 0 : size;
  }

  std::string base;
  if (!SafeBaseName(remoteName_, base)) {
    refusedName_ = true;
    return 1;
  }
  std::string dir = owner_ ? owner_->ReceiveDirectory() : std::string(".");
  std::string local = dir;
  if (!local.empty() && local.back() != '/' && local.back() != '\\') local += ZmFile::Separator();
  local += base;
  if (local.size() >= static_cast<size_t>(kNameMax)) {
    refusedName_ = true;
    return 1;
  }
  localName_ = local;
  file_.Close();

  auto createAnew = [&]() -> int {
    if (!file_.Open(localName_, ZmFile::kCreate)) return -5;
    namesChanged_ = true;
    return 0;
  };
  if (ZmFile::Exists(localName_)) {
    rxPos_ = 0;
    switch (fileMode_) {
      case 1: {
        if (!file_.Open(localName_, ZmFile::kUpdate)) return createAnew();
        localSize_ = file_.Size();
        int64_t n = 0;
        if (localSize_ < fileSize_) {
          // Rounds down to a 1024-byte boundary strictly below the local size: 5000 gives 4096,
          // 4096 gives 3072. Up to 1024 bytes give 0, and the file is created anew.
          n = localSize_ > 0 ? (localSize_ - 1) / 1024 * 1024 : 0;
          if (n == 0) return createAnew();
        } else if (localSize_ > fileSize_) {
          return createAnew();
        } else {
          n = localSize_;
        }
        if (n == 0) return createAnew();
        crcLength_ = n;
        namesChanged_ = true;
        return 2;
      }
      case 2:
        if (!owner_ || !owner_->AskOverwrite(localName_)) return 1;
        return createAnew();
      default:
        return createAnew();
    }
  }
  // Reached only when no local file exists; with this flag the sender wants such files skipped.
  if (fileHeader_[2] & ZMSKNOLOC) return 1;
  return createAnew();
}

}  // namespace zm
