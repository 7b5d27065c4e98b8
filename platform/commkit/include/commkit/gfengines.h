// XMODEM, XMODEM-1K, XMODEM-1K-G, YMODEM and YMODEM-G engines.
//
//   GFComLink link(&byteLink, true);
//   GFSerial serial(link);
//   GFMonitor monitor;
//   GFYmodem engine(serial, monitor, &hook);
//   int status = engine.Send("/path/a.txt|/path/b.bin");    // 0 success
//   int status = engine.Receive("/downloads/");              // directory or file
#pragma once

#include <memory>
#include <string>

#include "commkit/gfcomlink.h"
#include "commkit/gfmonitor.h"

// Called with every file data block; may change the bytes in place.
class GFTranslateHook {
 public:
  enum { kSending = 0, kReceiving = 1 };
  virtual ~GFTranslateHook() = default;
  virtual void XlateBuffer(unsigned char* data, int length, int direction) = 0;
  // BOOL: ask the monitor before overwriting an existing file; when 0 files
  // are overwritten.
  int promptBeforeOverwrite = 1;
};

// What a receiver does with the SUB (0x1A) bytes that pad the last block of a
// file whose size the sender did not give.
enum class GFPadding { Strip, Keep };

// Every wait of the engines, in milliseconds.
struct GFTimeouts {
  int startIntervalMs = 3000;  // receiver: between its start requests
  int startTries = 10;         // receiver: start requests before giving up
  int byteMs = 1000;           // inside a block, and the quiet time of a purge
  int blockMs = 10000;         // receiver: for the next block
  int ackMs = 10000;           // sender: for the answer to a block
  int senderStartMs = 60000;   // sender: for the receiver's start request
};

class GFTransfer {
 public:
  virtual ~GFTransfer();
  GFTransfer(const GFTransfer&) = delete;
  GFTransfer& operator=(const GFTransfer&) = delete;

  // Sends the files of a "|"-separated list of paths (one for XMODEM).
  int Send(const char* names);
  // Receives into target: a directory (ending in a separator, existing, or
  // empty for the current one) where the sender's names are used, or a file
  // path (required for XMODEM, which carries no name).
  int Receive(const char* target);
  int GetStatus() const;

  void SetPadding(GFPadding padding);
  void SetTimeouts(const GFTimeouts& timeouts);

 protected:
  struct Flavour {
    int blockSize;   // 128 or 1024 when sending
    bool streaming;  // the -G variant
    bool batch;      // YMODEM
  };
  GFTransfer(GFSerial& serial, GFMonitor& monitor, GFTranslateHook* hook, Flavour flavour);

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

// XMODEM with 128-byte blocks; the receiver picks CRC or checksum.
class GFXmodem : public GFTransfer {
 public:
  GFXmodem(GFSerial& serial, GFMonitor& monitor, GFTranslateHook* hook = nullptr)
      : GFTransfer(serial, monitor, hook, {128, false, false}) {}
 protected:
  using GFTransfer::GFTransfer;
};

class GFXmodem1K : public GFXmodem {
 public:
  GFXmodem1K(GFSerial& serial, GFMonitor& monitor, GFTranslateHook* hook = nullptr)
      : GFXmodem(serial, monitor, hook, {1024, false, false}) {}
 protected:
  using GFXmodem::GFXmodem;
};

class GFXmodem1KG : public GFXmodem1K {
 public:
  GFXmodem1KG(GFSerial& serial, GFMonitor& monitor, GFTranslateHook* hook = nullptr)
      : GFXmodem1K(serial, monitor, hook, {1024, true, false}) {}
};

class GFYmodem : public GFTransfer {
 public:
  GFYmodem(GFSerial& serial, GFMonitor& monitor, GFTranslateHook* hook = nullptr)
      : GFTransfer(serial, monitor, hook, {1024, false, true}) {}
 protected:
  using GFTransfer::GFTransfer;
};

class GFYmodemG : public GFYmodem {
 public:
  GFYmodemG(GFSerial& serial, GFMonitor& monitor, GFTranslateHook* hook = nullptr)
      : GFYmodem(serial, monitor, hook, {1024, true, true}) {}
};

// Pieces the engines are made of, open for tests and for the Win32 side.
namespace gfkit {

unsigned short Crc16(const unsigned char* data, int n, unsigned short crc = 0);

// A sender-supplied name reduced to a base name that may be created in the
// download directory; empty when refused (empty, dots only, a device name,
// over-long).
std::string SafeBaseName(const std::string& name);

struct YHeader {
  std::string name;     // empty: end of the batch
  long long size = -1;  // -1 not given
  long long mtime = 0;  // seconds since 1970, 0 not given
};
// Reads the data of block 0; false when it is malformed.
bool ParseHeader(const unsigned char* data, int n, YHeader* header);
// Builds the data of block 0 (name NUL size mtime mode NUL); false when it does not fit.
bool FormatHeader(const std::string& name, long long size, long long mtime, int mode,
                  unsigned char* out, int outSize, int* used);

}  // namespace gfkit
