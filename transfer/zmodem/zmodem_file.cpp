/*
 * Wraps a C stdio stream for binary files, with seek and tell calls chosen per platform so that
 * positions are 64-bit. Open closes a previous stream first, and the other operations report
 * failure through their result when no stream is open. One large buffer is allocated at the first
 * open and reused by later ones.
 */
#include "zmodem_file.h"

#include <new>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zm {

namespace {
constexpr size_t kStreamBuffer = 1 << 20;
}  // namespace

#ifdef _WIN32
#define ZM_FSEEK _fseeki64
#define ZM_FTELL _ftelli64
#else
#define ZM_FSEEK fseeko
#define ZM_FTELL ftello
#endif

bool ZmFile::Open(const std::string& path, Mode mode) {
  Close();
  const char* m = mode == kRead ? "rb" : mode == kCreate ? "wb" : "r+b";
  f_ = std::fopen(path.c_str(), m);
  if (!f_) return false;
  if (!buffer_) buffer_.reset(new (std::nothrow) char[kStreamBuffer]);
  // setvbuf must come before the first read or write on the stream. If the allocation failed,
  // stdio keeps its own buffer.
  if (buffer_) std::setvbuf(f_, buffer_.get(), _IOFBF, kStreamBuffer);
  return true;
}

void ZmFile::Close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

int ZmFile::Read(void* buffer, int count) {
  if (!f_) return -1;
  size_t n = std::fread(buffer, 1, static_cast<size_t>(count), f_);
  // A short count alone means end of file; only ferror turns it into -1.
  if (n < static_cast<size_t>(count) && std::ferror(f_)) return -1;
  return static_cast<int>(n);
}

bool ZmFile::Write(const void* data, int count) {
  return f_ && std::fwrite(data, 1, static_cast<size_t>(count), f_) == static_cast<size_t>(count);
}

bool ZmFile::Seek(int64_t position) { return f_ && ZM_FSEEK(f_, position, SEEK_SET) == 0; }

int64_t ZmFile::Tell() { return f_ ? static_cast<int64_t>(ZM_FTELL(f_)) : -1; }

int64_t ZmFile::Size() {
  if (!f_) return -1;
  int64_t here = Tell();
  if (here < 0 || ZM_FSEEK(f_, 0, SEEK_END) != 0) return -1;
  int64_t size = Tell();
  if (ZM_FSEEK(f_, here, SEEK_SET) != 0) return -1;
  return size;
}

bool ZmFile::Flush() { return f_ && std::fflush(f_) == 0; }

bool ZmFile::Truncate(int64_t size) {
  // The cut acts on the descriptor beneath the stream, so buffered bytes must reach the file
  // first.
  if (!Flush()) return false;
#ifdef _WIN32
  return _chsize_s(_fileno(f_), size) == 0;
#else
  return ftruncate(fileno(f_), static_cast<off_t>(size)) == 0;
#endif
}

bool ZmFile::Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

char ZmFile::Separator() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

}  // namespace zm
