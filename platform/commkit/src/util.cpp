/*
 * Computes a table-driven 16-bit CRC, cuts a path down to a bare file name, and writes and reads a
 * header block holding a file's name, size and time. FormatHeader puts the size in decimal and the
 * time in octal, and ParseHeader reads them back in the same bases. ParseHeader returns the name
 * as received, path included, so cutting it down with SafeBaseName is a separate step.
 */
#include <cctype>
#include <cstring>

#include "commkit/gfengines.h"

namespace gfkit {

namespace {

// Each entry is the CRC of one byte, worked out from the top bit: for 1, 0x0100 shifts seven times
// to 0x8000, then the eighth shift drops that bit and leaves 0x1021.
struct CrcTable {
  unsigned short v[256];
  CrcTable() {
    for (int i = 0; i < 256; ++i) {
      unsigned short c = static_cast<unsigned short>(i << 8);
      for (int b = 0; b < 8; ++b) c = static_cast<unsigned short>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
      v[i] = c;
    }
  }
};
const CrcTable kCrc;

const size_t kMaxBaseName = 255;

bool IsDeviceName(const std::string& base) {
  // The part before the first dot, trailing blanks dropped, as the system
  // compares it.
  std::string stem = base.substr(0, base.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& ch : stem) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  static const char* const kPlain[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* d : kPlain)
    if (stem == d) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

// Reads digits of the given base from text at pos; false when there are none
// or the value overflows.
bool ReadNumber(const std::string& text, size_t* pos, int base, long long* out) {
  size_t i = *pos;
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] < '0' + base) {
    int d = text[i] - '0';
    // Tested before multiplying, as signed overflow is undefined: in base 10, 922337203685477580
    // can still take a 7 but not an 8.
    if (v > (0x7fffffffffffffffLL - d) / base) return false;
    v = v * base + d;
    ++i;
  }
  if (i == *pos) return false;
  *pos = i;
  *out = v;
  return true;
}

std::string Octal(long long v) {
  std::string s;
  // Runs once even for 0, giving "0" rather than an empty field.
  do {
    s.insert(s.begin(), static_cast<char>('0' + (v & 7)));
    v >>= 3;
  } while (v > 0);
  return s;
}

}  // namespace

// Pass the previous result as crc to continue over data that comes in pieces.
unsigned short Crc16(const unsigned char* data, int n, unsigned short crc) {
  for (int i = 0; i < n; ++i) crc = static_cast<unsigned short>((crc << 8) ^ kCrc.v[((crc >> 8) ^ data[i]) & 0xff]);
  return crc;
}

// An empty result means the name was refused.
std::string SafeBaseName(const std::string& name) {
  size_t cut = name.find_last_of("/\\:");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  if (base.empty() || base.size() > kMaxBaseName) return std::string();
  if (base.find_first_not_of('.') == std::string::npos) return std::string();
  if (IsDeviceName(base)) return std::string();
  return base;
}

bool ParseHeader(const unsigned char* data, int n, YHeader* header) {
  const unsigned char* nul = static_cast<const unsigned char*>(std::memchr(data, 0, n));
  if (!nul) return false;
  header->name.assign(reinterpret_cast<const char*>(data), nul - data);
  header->size = -1;
  header->mtime = 0;
  const unsigned char* rest = nul + 1;
  const unsigned char* end = data + n;
  const unsigned char* stop = static_cast<const unsigned char*>(std::memchr(rest, 0, end - rest));
  std::string info(reinterpret_cast<const char*>(rest), (stop ? stop : end) - rest);
  size_t pos = 0;
  long long v = 0;
  // An overflowing size also ends here, with size still -1 and mtime 0.
  if (!ReadNumber(info, &pos, 10, &v)) return true;  // no size given
  header->size = v;
  while (pos < info.size() && info[pos] == ' ') ++pos;
  if (ReadNumber(info, &pos, 8, &v)) header->mtime = v;
  return true;
}

bool FormatHeader(const std::string& name, long long size, long long mtime, int mode,
                  unsigned char* out, int outSize, int* used) {
  std::string info = std::to_string(size) + " " + Octal(mtime > 0 ? mtime : 0) + " " + Octal(mode);
  size_t need = name.size() + 1 + info.size() + 1;
  if (name.empty() || name.find('\0') != std::string::npos || need > static_cast<size_t>(outSize)) return false;
  // The zero fill supplies the NULs after the name and after the info.
  std::memset(out, 0, outSize);
  std::memcpy(out, name.data(), name.size());
  std::memcpy(out + name.size() + 1, info.data(), info.size());
  *used = static_cast<int>(need);
  return true;
}

}  // namespace gfkit
