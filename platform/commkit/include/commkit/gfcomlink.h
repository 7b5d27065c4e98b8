// The kit's line: an abstract byte link, the buffered link class the engines
// talk to, and the serial object handed to an engine.
#pragma once

#include <atomic>
#include <vector>

#include "commkit/gfstatus.h"

// What a line must offer. Reads block for at most the time given; nothing here
// busy-waits.
class GFByteLink {
 public:
  virtual ~GFByteLink() = default;
  // Up to size bytes into buf, waiting at most timeoutMs for the first one.
  // Returns the count, 0 when nothing arrived in time, < 0 when the line is gone.
  virtual int Read(unsigned char* buf, int size, int timeoutMs) = 0;
  // Hands over up to n bytes. Returns the count taken (0: refused for now, the
  // caller tries again) or < 0 when the line is gone.
  virtual int Write(const unsigned char* data, int n) = 0;
  // True once the transfer must end (the session is closing); every wait checks it.
  virtual bool Cancelled() { return false; }
};

struct GFBufferInfo {
  int rxPending;  // received bytes not yet read
  int rxSize;
  int txCount;
  int txSize;
  int reserved[4];
};

// The buffered link. Derived classes may replace any operation; the defaults
// carry the bytes through the GFByteLink given to the constructor.
class GFComLink {
 public:
  static const int kReceiveSize = 1024;

  GFComLink(GFByteLink* io, bool immediate, int transmitSize = 1024);
  virtual ~GFComLink();
  GFComLink(const GFComLink&) = delete;
  GFComLink& operator=(const GFComLink&) = delete;

  virtual int Open();
  virtual int Close();
  virtual void Initialize();
  virtual void Flush();
  virtual void GetDataFormat(int* rate, int* bits, int* parity, int* stopBits);
  virtual void UpdateLineStatus();
  virtual void ReportLinkStatus();
  virtual int SystemIdle();
  virtual int SetHandShake(int inbound, int outbound);
  virtual int SetDataFormat(int rate, int bits, int parity, int stopBits);
  virtual int GetHandShake(int* inbound, int* outbound);
  virtual int NewLinkSize(int receiveSize, int transmitSize);
  virtual int BlockingOn();
  virtual int BlockingOff();
  virtual int LineBreak(int n);
  virtual int LineControl(int line, int n);
  virtual void GetBufferInfo(GFBufferInfo* info);
  virtual int PutChar(int byte);
  virtual int PutString(const char* s);
  virtual int PutBuffer(const unsigned char* data, int n);
  virtual int PutImm(int byte);
  virtual int GetChar();                      // next byte, or GF_LINK_NO_DATA
  virtual int GetBuffer(unsigned char* out, int n);
  virtual int ClearLink(int transmit, int n);
  virtual int FlushTxBuffer();                // TRUE when everything went out

  // Blocking read for the engines: up to n bytes, waiting at most timeoutMs
  // for the first. Returns the count, 0 on time-out, GF_LINK_FAILED when the
  // line is gone.
  virtual int ReadTimed(unsigned char* out, int n, int timeoutMs);
  virtual bool Cancelled();

  // How long a refused write is retried before the line counts as failed.
  void SetWriteStallLimit(int ms) { writeStallMs_ = ms; }
  // True when a flush lost bytes since the last call; clears the mark.
  bool TakeWriteFailure() {
    bool failed = writeFailed_;
    writeFailed_ = false;
    return failed;
  }

 protected:
  GFByteLink* io_;
  bool immediate_;
  std::vector<unsigned char> tx_;
  int txCount_ = 0;
  std::vector<unsigned char> rx_;
  int rxCount_ = 0;
  int rxPos_ = 0;
  int breakOn_ = 0;
  int writeStallMs_ = 30000;
  bool writeFailed_ = false;
};

// The object an engine is given: the link, seen as a stream of bytes.
class GFSerial {
 public:
  explicit GFSerial(GFComLink& link) : link_(link) {}
  GFComLink& Link() { return link_; }
  // Up to n bytes, waiting at most timeoutMs for the first; 0 on time-out,
  // GF_LINK_FAILED when the line is gone.
  int Read(unsigned char* out, int n, int timeoutMs) { return link_.ReadTimed(out, n, timeoutMs); }
  // Queues and sends every byte; false when the line took them not all.
  bool Write(const unsigned char* data, int n);
  bool Flush() { return link_.FlushTxBuffer() != 0; }
  void DropInput() { link_.ClearLink(0, 0); }
  bool Cancelled() { return link_.Cancelled(); }

 private:
  GFComLink& link_;
};
