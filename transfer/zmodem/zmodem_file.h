// A small binary file wrapper with 64-bit positions for both builds.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace zm {

class ZmFile {
 public:
  ZmFile() = default;
  ~ZmFile() { Close(); }
  ZmFile(const ZmFile&) = delete;
  ZmFile& operator=(const ZmFile&) = delete;

  enum Mode { kRead, kCreate, kUpdate };  // update: read/write an existing file
  bool Open(const std::string& path, Mode mode);
  void Close();
  bool IsOpen() const { return f_ != nullptr; }
  // Bytes read (short at the end), or -1 on a read error.
  int Read(void* buffer, int count);
  bool Write(const void* data, int count);
  bool Seek(int64_t position);
  int64_t Tell();
  int64_t Size();  // -1 when it cannot be measured
  bool Flush();
  bool Truncate(int64_t size);  // flushes, then cuts the file to size bytes

  static bool Exists(const std::string& path);
  static char Separator();

 private:
  std::FILE* f_ = nullptr;
  // The stream's buffer: large, so that a transfer's 1 KiB pieces cost one
  // system call per buffer rather than one per few pieces.
  std::unique_ptr<char[]> buffer_;
};

}  // namespace zm
