/*
 * Drives the sending side of a batch as a state machine. Init must succeed first; then Run, or a
 * caller's own loop, calls Step until it returns something other than 2. Step moves from state to
 * state and, where an answer or a look at the line is due, enters InputPhase, which reads headers
 * and passes them to HandleHeader, and that picks the next state. txPos_ is the next byte to send
 * and rxPos_ the position last confirmed or asked for; their distance is held against the window.
 * A failure goes through Error, which parks the machine in state -100 for the next Step to clean
 * up.
 */
#include "zmodem_sender.h"

#include <algorithm>

namespace zm {

namespace {
constexpr int kHeaderReadMs = 2000;  // a started header must complete within this
constexpr int kWaitSliceMs = 100;
}  // namespace

CZmodemSender::CZmodemSender(ZmodemOwner* owner) : CZmodemSession(owner) {}

bool CZmodemSender::Init() {
  state_ = 0;
  nextState_ = -1;
  errorCode_ = 0;
  fileIndex_ = 0;
  if (!OpenLink()) {
    Error(kErrTxInit);
    return false;
  }
  files_ = owner_->FilesToSend();
  txData_.assign(kSubpacketMax, 0);
  usableRing_ = windowLength_ = kRingSize;
  subpacketLength_ = 1024;
  frameLength_ = 8192;
  txPos_ = rxPos_ = ackPoint_ = lastSync_ = 0;
  responseMeasured_ = false;
  return true;
}

int CZmodemSender::Run() {
  int r;
  while ((r = Step()) == 2) {
  }
  return r;
}

// Opens the file at fileIndex_ and prepares names and positions for it. Returns false both when
// the list is used up and when a file cannot be opened or sized; the caller answers either with
// ZFIN.
bool CZmodemSender::OpenNextFile() {
  if (fileIndex_ >= files_.size()) return false;
  const ZmodemSendEntry& e = files_[fileIndex_];
  localName_ = e.path;
  fileSize_ = -1;
  if (file_.Open(e.path, ZmFile::kRead)) fileSize_ = file_.Size();
  if (fileSize_ < 0) {
    file_.Close();
    ++filesFailed_;
    // The batch ends here: a ZRINIT that comes after it asks for nothing again.
    fileIndex_ = files_.size();
    if (owner_) {
      owner_->ShowError(kErrFileRead, e.path);
      owner_->FileEnded(e.path, kErrFileRead);
    }
    return false;
  }
  std::string name = e.name;
  if (name.empty()) {
    size_t cut = e.path.find_last_of("/\\");
    name = cut == std::string::npos ? e.path : e.path.substr(cut + 1);
  }
  remoteName_ = name;
  ++fileIndex_;
  GuessFileType();
  namesChanged_ = true;
  position_ = bytesThisFile_ = 0;
  fileReadPos_ = filePos_ = 0;
  atEof_ = false;
  return true;
}

// Does nothing without an open file, so the several paths that end a file report it to the owner
// once. A negative result counts as failed; a skip passes 1 and does not.
void CZmodemSender::CloseFile(int result) {
  if (!file_.IsOpen()) return;
  file_.Close();
  if (result < 0) ++filesFailed_;
  if (owner_) owner_->FileEnded(localName_, result);
}

// Reads up to length bytes at txPos_ into txData_, seeking only when the file is elsewhere. With a
// size of 2500 and txPos_ at 2048, a length of 1024 reads 452 bytes and sets last. The length must
// not exceed kSubpacketMax, the size of the buffer.
int CZmodemSender::FillSubpacket(int length, bool& last) {
  if (filePos_ != txPos_) {
    if (!file_.Seek(txPos_)) return kErrFileRead;
    filePos_ = txPos_;
  }
  int want = static_cast<int>(std::min<int64_t>(length, std::max<int64_t>(0, fileSize_ - txPos_)));
  int got = want > 0 ? file_.Read(txData_.data(), want) : 0;
  if (got < 0) return kErrFileRead;
  filePos_ += got;
  fileReadPos_ = std::max(fileReadPos_, filePos_);
  txLength_ = got;
  atEof_ = got < want || txPos_ + got >= fileSize_;
  last = atEof_;
  return 0;
}

int CZmodemSender::SendDataHeader() {
  if (lastHeaderSent_ == ZDATA) return 0;
  uint32_t p = static_cast<uint32_t>(txPos_);
  uint8_t b[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                  static_cast<uint8_t>(p >> 24)};
  if (SendBinaryHeader(ZDATA, b) != 0) return kErrLink;
  lastHeaderSent_ = ZDATA;
  return 0;
}

// Closes an open frame with an empty ZCRCE subpacket, since a new header must not follow while the
// receiver still expects subpackets. Without an open frame it sends nothing.
int CZmodemSender::EndDataFrame() {
  if (lastHeaderSent_ != ZDATA) return 0;
  lastHeaderSent_ = -1;
  return SendDataSubpacket(nullptr, 0, ZCRCE) == 1 ? 0 : kErrSendData;
}

// Full resynchronisation: closes the frame, purges the line four times over about two seconds to
// get rid of stale data and answers, then lets state 3 probe the receiver at the new position.
// forceAck_ makes the first subpacket after that ask for an answer.
void CZmodemSender::Reposition(int64_t position) {
  EndDataFrame();
  rxPos_ = txPos_ = ackPoint_ = position;
  atEof_ = false;
  for (int slept = 0; slept < 2000 && !Aborted(); slept += 500) {
    SleepChecked(500);
    PurgeLine(0);
  }
  waitTimeout_ = LongWait();
  pollInput_ = true;
  responseExpected_ = waitingForHeader_ = false;
  forceAck_ = true;
  state_ = 3;
}

// Full when the unconfirmed bytes reach the window, or when more than ackInterval_ bytes went out
// since lastSync_. With a window of 24576 and rxPos_ at 8192, sending stops at txPos_ 32768.
bool CZmodemSender::WindowFull() const {
  return windowLength_ <= txPos_ - rxPos_ || (ackInterval_ && txPos_ > lastSync_ + ackInterval_);
}

int CZmodemSender::HandleHeader(int type) {
  const uint8_t* h = HeaderBytes();
  if (type != ZRINIT) zfileSent_ = false;
  int64_t p = HeaderValue();
  auto endWait = [&] {
    waitingForHeader_ = false;
    waitArmed_ = false;
  };
  switch (type) {
    case ZRINIT: {
      // A second ZRINIT (the answer to our ZRQINIT after an unasked one)
      // while the ZFILE is answered: sending the ZFILE twice confuses peers.
      if (zfileSent_) return 0;
      if (dataPhase_) {
        if (CheckRetries()) return Error(kErrSenderGaveUp);
        endWait();
        return 0;
      }
      if (!gotZrinit_) {
        // Five times the delay between ZRQINIT and the first ZRINIT, held between 1 and 20
        // seconds: 300 ms gives 1500, 50 ms gives 1000. A delay of 0 counts as 5000. ShortWait,
        // LongWait and EndWait build on it.
        uint64_t t = (NowMs() - zrqinitTime_) * 5;
        responseTime_ = static_cast<int>(std::min<uint64_t>(std::max<uint64_t>(t ? t : 5000, 1000), 20000));
        responseMeasured_ = true;
        gotZrinit_ = true;
      }
      if (eofSent_) {
        // The receiver took the whole file: only now is it done.
        eofSent_ = false;
        CloseFile(0);
        ++filesDone_;
      }
      ApplyReceiverFlags(HeaderValue());
      receiverBuffer_ = h[0] + 256 * h[1];
      if (receiverBuffer_) windowLength_ = usableRing_ = std::min<int64_t>(receiverBuffer_, kRingSize);
      txPos_ = rxPos_ = 0;
      state_ = 2;
      endWait();
      return 0;
    }
    case ZACK: {
      // First ZACK after a ZRPOS: data were lost, so the limits shrink. A loss back at position 0
      // on a line with a known rate halves the subpacket, not below 64, and allows one subpacket
      // in flight; elsewhere the frame loses one subpacket, or the window falls to a single frame.
      if (repositioned_) {
        if (rxPos_ == 0 && byteRate_ > 0) {
          subpacketLength_ = std::max(subpacketLength_ / 2, 64);
          frameLength_ = windowLength_ = subpacketLength_;
        } else if (frameLength_ > subpacketLength_) {
          frameLength_ -= subpacketLength_;
          windowLength_ = std::min(windowLength_, 2 * frameLength_);
        } else {
          windowLength_ = frameLength_;
        }
        if (growthAllowance_ > 0) --growthAllowance_;
        limitsChanged_ = true;
      }
      if (p >= rxPos_ && p <= txPos_) {
        if (ackPending_ && ackPoint_ <= p) {
          ackPending_ = responseExpected_ = false;
          if (state_ == 3) state_ = 6;
        }
        rxPos_ = p;
        if (txPos_ - p < windowLength_) {
          if (waitingForHeader_) lastSync_ = txPos_;
          endWait();
          responseExpected_ = ackPending_;
        }
        // Six good ZACKs in a row widen the window by one subpacket, and the frame too while it is
        // under half the window. Losses use up growthAllowance_, and at 0 growth stops.
        if (!repositioned_ && --rposRepeats_ < -5 && growthAllowance_ > 0) {
          windowLength_ += subpacketLength_;
          if (2 * frameLength_ < windowLength_) frameLength_ += subpacketLength_;
          rposRepeats_ = 0;
          limitsChanged_ = true;
        }
        consecutiveErrors_ = 0;
        repositioned_ = false;
      }
      position_ = rxPos_;
      UpdateTransferRecord();
      return 0;
    }
    case ZSKIP:
      eofSent_ = false;
      CloseFile(1);
      ++filesDone_;
      dataPhase_ = false;
      lastHeaderSent_ = -1;
      state_ = 2;
      endWait();
      return 0;
    case ZNAK:
      if (CheckRetries()) return Error(kErrSenderGaveUp);
      Reposition(txPos_);
      return 0;
    case ZABORT:
    case ZFERR:
      eofSent_ = false;
      CloseFile(kErrFileStatus);
      state_ = 11;
      endWait();
      return 0;
    case ZFIN:
      // The receiver ended with a file unconfirmed: that file failed.
      eofSent_ = false;
      CloseFile(kErrFileStatus);
      SendOverAndOut();
      state_ = 13;
      endWait();
      return 0;
    case ZRPOS: {
      if (!file_.IsOpen()) return 0;
      if (!dataPhase_ && p > fileReadPos_ && p <= fileSize_) {
        // The receiver resumes: start the data at its position.
        txPos_ = rxPos_ = ackPoint_ = lastSync_ = p;
        state_ = 4;
        endWait();
        return 0;
      }
      // A position before the confirmed one or beyond the bytes read so far does not fit an
      // ordinary resend, so the line is purged and probed afresh.
      if (p < rxPos_ || p > fileReadPos_) {
        if (dataPhase_ && CheckRetries()) return Error(kErrSenderGaveUp);
        endWait();
        Reposition(p);
        return 0;
      }
      if (EndDataFrame() != 0) return Error(kErrSendData);
      if (p == lastRposPos_) {
        ++rposRepeats_;
      } else {
        lastRposPos_ = p;
        rposRepeats_ = 0;
      }
      if (rposRepeats_ > (p == 0 ? 32 : 8)) {
        if (CheckRetries()) return Error(kErrSenderGaveUp);
      }
      // Outside the data phase, after ZFILE or ZEOF, sending starts through state 4. Within it the
      // ZRPOS reports damage: repositioned_ makes the next ZACK shrink the limits, and state 3
      // probes first.
      if (!dataPhase_) {
        state_ = 4;
      } else {
        repositioned_ = true;
        waitTimeout_ = LongWait();
        state_ = 3;
      }
      txPos_ = rxPos_ = p;
      atEof_ = false;
      endWait();
      position_ = rxPos_;
      UpdateTransferRecord();
      return 0;
    }
    case ZCRC:
      crcRequest_ = p;
      state_ = 16;
      endWait();
      return 0;
    default:
      return 0;
  }
}

int CZmodemSender::InputPhase() {
  bool first = true;
  while (first || waitingForHeader_ || headerInProgress_) {
    first = false;
    if (waitingForHeader_ && !waitArmed_ && !waitTimeout_) waitTimeout_ = LongWait();  // never unbounded
    // The timeout is turned into a deadline once and then zeroed, so further passes through the
    // loop do not prolong the wait.
    if (!waitArmed_ && waitTimeout_) {
      int t = waitingForHeader_ ? waitTimeout_ : responseExpected_ ? 2000 : 1000;
      waitDeadline_ = NowMs() + static_cast<uint64_t>(t);
      waitArmed_ = true;
      waitTimeout_ = 0;
    }
    bool headerFollows = headerInProgress_;
    if (!headerInProgress_) {
      if (waitArmed_ && NowMs() >= waitDeadline_) {
        waitArmed_ = false;
        if (waitingForHeader_) {
          waitingForHeader_ = false;
          // A wait that ran out counts, so a silent peer cannot hold us forever.
          if (CheckRetries()) return Error(kErrSenderGaveUp);
          // The action that started the wait may have named its retry state, such as 10 to send
          // ZEOF again; without one, state 3 probes the receiver's position.
          if (nextState_ != -1) {
            state_ = nextState_;
            nextState_ = -1;
          } else {
            waitTimeout_ = LongWait();
            state_ = 3;
          }
          break;
        }
      } else {
        // Wait on the line only while a header is awaited; else just look.
        int wait = 0;
        if (waitingForHeader_) {
          uint64_t now = NowMs();
          wait = waitArmed_ ? static_cast<int>(std::min<uint64_t>(waitDeadline_ > now ? waitDeadline_ - now : 0, kWaitSliceMs))
                            : kWaitSliceMs;
        }
        for (;;) {
          int r;
          if (wait > 0) {
            // GetByte gives 0 for nothing and the byte plus 256 otherwise, so a zero byte stays
            // distinct. The byte is put back because PollInput does the sorting.
            int v = link_->GetByte(wait);
            wait = 0;
            if (v < 0) return Error(kErrReadChannel);
            if (v == 0) break;
            uint8_t b = static_cast<uint8_t>(v - 256);
            link_->PushBack(&b, 1);
          }
          r = PollInput();
          if (r == 0) break;
          if (r == kErrCancelSeen) return Error(kErrRemoteCancel);
          if (r == kErrLink) return Error(kErrReadChannel);
          if (r == 1) {
            headerFollows = true;
            break;
          }
        }
      }
    }
    if (headerFollows) {
      int r = ReadHeader(kHeaderReadMs);
      headerInProgress_ = false;
      if (r == kIncomplete || r == kNoData) {
        ResetHeaderReader();
      } else if (r == kErrCancelSeen) {
        return Error(kErrRemoteCancel);
      } else if (r == kErrLink) {
        return Error(kErrReadChannel);
      } else if (r >= 0) {
        if (HandleHeader(r) == 2) return 2;
      }
    }
    if (!waitArmed_ && !waitingForHeader_ && (ackPending_ || WindowFull())) {
      waitTimeout_ = ShortWait();
      responseExpected_ = waitingForHeader_ = true;
    }
    if (limitsChanged_) {
      frameLength_ = std::min(frameLength_, FrameCap());
      windowLength_ = std::min(windowLength_, usableRing_);
      frameLength_ = std::min(frameLength_, windowLength_);
      limitsChanged_ = false;
    }
    if (record_ && record_->abortRequested.exchange(0)) {
      userAborted_ = true;
      return Error(kErrUserAbort);
    }
    if (link_->Closing()) {
      userAborted_ = true;
      return Error(kErrUserAbort);
    }
  }
  return 0;
}

// Runs the state machine. A case that ends in continue goes straight to the next state; one that
// ends in break falls to the bottom, where responseExpected_ decides whether the next pass waits
// for a header or just looks.
int CZmodemSender::Step() {
  for (;;) {
    if (state_ != -100 && RetriesExceeded()) return Error(kErrTooManyErrors);
    if (state_ != -100 && (pollInput_ || waitingForHeader_)) {
      if (InputPhase() == 2) return 2;
    }
    pollInput_ = false;
    if (state_ != 14) nextState_ = -1;  // each action names where its wait leads
    switch (state_) {
      case 0: {
        uint8_t zero[4] = {0, 0, 0, 0};
        if (SendHexHeader(ZRQINIT, zero) != 0) return Error(kErrSendZrqinit);
        zrqinitTime_ = NowMs();
        zfileSent_ = false;
        waitTimeout_ = LongWait();
        nextState_ = 0;  // unanswered: ask again
        pollInput_ = responseExpected_ = true;
        break;
      }
      // Next file: ZFILE followed by one subpacket holding the name and the decimal size, each
      // ended by a zero byte. A file still open is offered again, which is how an unanswered ZFILE
      // is repeated by way of state 0.
      case 2: {
        dataPhase_ = false;
        if (!file_.IsOpen() && !OpenNextFile()) {
          state_ = 11;
          continue;
        }
        std::string info = remoteName_;
        info.push_back('\0');
        info += std::to_string(fileSize_);
        info.push_back('\0');
        if (info.size() > static_cast<size_t>(kSubpacketMax)) return Error(kErrSendZfile);
        uint8_t f[4] = {0, 0, 0, ZCBIN};
        if (SendBinaryHeader(ZFILE, f) != 0) return Error(kErrSendZfile);
        if (SendDataSubpacket(reinterpret_cast<const uint8_t*>(info.data()), static_cast<int>(info.size()), ZCRCW) != 1)
          return Error(kErrSendZfile);
        UpdateTransferRecord();
        zfileSent_ = true;
        waitTimeout_ = ShortWait();
        nextState_ = 0;
        pollInput_ = responseExpected_ = true;
        break;
      }
      // Probe: an empty ZCRCW subpacket at txPos_ makes the receiver confirm its position before
      // any data follow. The ZACK for ackPoint_ leads to state 6.
      case 3: {
        ackPending_ = true;
        ackPoint_ = txPos_;
        if (!waitTimeout_) waitTimeout_ = responseMeasured_ ? responseTime_ : 2000;
        uint32_t p = static_cast<uint32_t>(txPos_);
        uint8_t b[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                        static_cast<uint8_t>(p >> 24)};
        if (SendBinaryHeader(ZDATA, b) != 0) return Error(kErrLink);
        if (SendDataSubpacket(nullptr, 0, ZCRCW) != 1) return Error(kErrLink);
        lastHeaderSent_ = -1;
        pollInput_ = responseExpected_ = waitingForHeader_ = true;
        break;
      }
      // Start of a file's data: derives frame, window and subpacket sizes. With no receiver limit,
      // no ackInterval_ and no full stream, a known line rate gives 6 * 4096 and an unknown one 2
      // * 12288, both a window of 24576; a streaming receiver gets 262144 with frames of 65536.
      case 4: {
        if (txPos_ >= fileSize_) {
          state_ = 10;
          continue;
        }
        ackPending_ = repositioned_ = false;
        responseExpected_ = false;
        rposRepeats_ = 0;
        filePos_ = -1;  // seek on the next read
        subpacketLength_ = 1024;
        int factor;
        if (byteRate_ > 0) {
          frameLength_ = 4096;
          factor = 6;
        } else {
          frameLength_ = 12288;
          factor = 2;
        }
        if (receiverBuffer_) windowLength_ = receiverBuffer_;
        frameLength_ = std::min<int64_t>(frameLength_, 16384);
        if (!(peerFlags_ & (CANFDX | CANOVIO)) && ackInterval_ == 0) ackInterval_ = receiverBuffer_ ? receiverBuffer_ : 1024;
        if (ackInterval_) frameLength_ = std::min(frameLength_, 2 * ackInterval_);
        // A receiver that takes a full stream (full duplex, overlapped I/O, no
        // buffer limit) still acknowledges every frame, but the window only
        // bounds what a reposition throws away: sized for a slow reverse path
        // (a session's queues and threads add about a millisecond), it keeps
        // the line busy. A reposition shrinks it to two frames again.
        if (!receiverBuffer_ && (peerFlags_ & CANFDX) && (peerFlags_ & CANOVIO)) usableRing_ = kStreamWindow;
        // Each acknowledgement costs both sides a trip through the line's
        // threads: a streaming receiver is asked once a quarter window.
        if (usableRing_ == kStreamWindow && !ackInterval_) frameLength_ = FrameCap();
        windowLength_ = std::min<int64_t>(usableRing_ == kStreamWindow ? usableRing_ : factor * frameLength_, usableRing_);
        // A small receiver buffer wins over the frame. With a buffer of 1024 and neither CANFDX
        // nor CANOVIO, the frame starts at 2048 and falls to 1024, and ackInterval_ becomes 512.
        if (windowLength_ < frameLength_) {
          frameLength_ = windowLength_;
          if (ackInterval_) ackInterval_ = windowLength_ / 2;
        }
        frameLength_ &= ~static_cast<int64_t>(1);
        if (frameLength_ < 1024) subpacketLength_ = static_cast<int>(std::max<int64_t>(frameLength_, 64));
        else if (frameLength_ <= 2048 && frameLength_ > 1024) subpacketLength_ = static_cast<int>(frameLength_ / 2);
        growthAllowance_ = 6;
        lastSync_ = ackPoint_ = txPos_;
        state_ = 6;
        continue;
      }
      case 6: {
        if (SendDataHeader() != 0) return Error(kErrLink);
        bool last = false;
        if (FillSubpacket(subpacketLength_, last) != 0) return Error(kErrFileRead);
        bool answer, endFrame;
        if (!last) {
          endFrame = responseExpected_;
          // Asks for an answer once a frame's worth has gone out since the last request: with
          // ackPoint_ 0, a frame of 4096 and subpackets of 1024, the fourth one asks.
          answer = responseExpected_ || txPos_ + txLength_ - ackPoint_ >= frameLength_;
        } else {
          endFrame = answer = true;
          ackPending_ = responseExpected_ = true;
        }
        // Without CANFDX the receiver cannot answer while data arrive, so each subpacket ends its
        // frame and is acknowledged.
        if (!(peerFlags_ & CANFDX) || forceAck_) {
          answer = true;
          ackPending_ = responseExpected_ = true;
          forceAck_ = false;
        }
        if (!(peerFlags_ & CANFDX) || GarbageCount() >= 1000) endFrame = true;
        // ZCRCW ends the frame and asks, ZCRCE only ends it, ZCRCQ asks and continues, ZCRCG just
        // continues.
        frameEnd_ = endFrame ? (answer ? ZCRCW : ZCRCE) : (answer ? ZCRCQ : ZCRCG);
        if (answer) ackPoint_ = txPos_ + txLength_;
        if (record_ && record_->convert && owner_ && txLength_) owner_->Translate(txData_.data(), txLength_, 1);
        state_ = endFrame ? 8 : 7;
        continue;
      }
      case 7:
      case 8: {
        if (SendDataSubpacket(txData_.data(), txLength_, frameEnd_) != 1) return Error(kErrSendData);
        dataPhase_ = true;
        txPos_ += txLength_;
        position_ = txPos_;
        if (state_ == 8) {
          lastHeaderSent_ = -1;
          state_ = atEof_ ? 10 : 6;
        } else {
          state_ = 6;
        }
        waitTimeout_ = ShortWait();
        pollInput_ = true;
        break;
      }
      case 10: {
        if (EndDataFrame() != 0) return Error(kErrSendData);
        if (SendPosHeader(ZEOF, static_cast<uint32_t>(txPos_)) != 0) return Error(kErrSendZeof);
        position_ = txPos_;
        UpdateTransferRecord();
        eofSent_ = true;  // the file stays open until the receiver confirms
        dataPhase_ = false;
        waitTimeout_ = EndWait();
        nextState_ = 10;  // unanswered: send ZEOF again
        pollInput_ = responseExpected_ = true;
        state_ = 14;
        break;
      }
      // Offers ZFIN. A ZFIN in reply and a failed send lead to state 13, and so does a timeout
      // unless it exceeds the retry limit.
      case 11: {
        uint8_t zero[4] = {0, 0, 0, 0};
        if (SendHexHeader(ZFIN, zero) != 0) {
          state_ = 13;
          continue;
        }
        waitTimeout_ = EndWait();
        pollInput_ = responseExpected_ = true;
        state_ = 14;
        nextState_ = 13;
        break;
      }
      case 13:
        if (owner_) owner_->SetLastResult(Outcome());
        return 0;
      case 14:
        if (!waitTimeout_) waitTimeout_ = ShortWait();
        pollInput_ = responseExpected_ = true;
        break;
      case 16: {
        uint32_t crc = 0;
        if (FileCrc32(crcRequest_, crc) != 0) return Error(kErrFileRead);
        if (SendPosHeader(ZCRC, crc) != 0) return Error(kErrFileStatus);
        waitTimeout_ = ShortWait();
        pollInput_ = responseExpected_ = true;
        state_ = 14;
        break;
      }
      case -100:
        CloseFile(errorCode_ ? errorCode_ : kErrUndefined);
        ErrorEnd();
        if (owner_) owner_->SetLastResult(Outcome());
        return 1;
      default:
        return Error(kErrUndefined);
    }
    if (pollInput_) {
      if (!waitArmed_ && !waitingForHeader_ && WindowFull()) waitTimeout_ = LongWait();
      waitingForHeader_ = responseExpected_;
    }
  }
}

}  // namespace zm
