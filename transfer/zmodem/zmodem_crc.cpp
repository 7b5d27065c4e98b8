/*
 * Computes the 16-bit and 32-bit CRCs from lookup tables shared by the whole process.
 * BuildCrcTables has to run before the other functions, since they read the tables without
 * checking; repeated or concurrent calls build them once.
 */
#include "zmodem_crc.h"

#include <mutex>

namespace zm {
namespace {
uint16_t g_crc16[256];
uint32_t g_crc32[8][256];  // [0] bytewise; [1..7] for eight bytes per step
std::once_flag g_once;

void Build() {
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : (c << 1));
    g_crc16[i] = c;
    uint32_t d = i;
    for (int k = 0; k < 8; ++k) d = (d & 1) ? (d >> 1) ^ 0xEDB88320u : (d >> 1);
    g_crc32[0][i] = d;
  }
  for (unsigned i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) g_crc32[k][i] = (g_crc32[k - 1][i] >> 8) ^ g_crc32[0][g_crc32[k - 1][i] & 0xFF];
}

uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

void BuildCrcTables() { std::call_once(g_once, Build); }

uint16_t Crc16Byte(uint8_t byte, uint16_t crc) {
  return static_cast<uint16_t>(g_crc16[((crc >> 8) ^ byte) & 0xFF] ^ (crc << 8));
}

uint16_t Crc16Block(const uint8_t* data, size_t length, uint16_t crc) {
  for (size_t i = 0; i < length; ++i) crc = Crc16Byte(data[i], crc);
  return crc;
}

uint32_t Crc32Byte(uint8_t byte, uint32_t crc) {
  // Inverting on entry and exit lets a result be passed back in to continue; start with 0.
  uint32_t c = ~crc;
  c = g_crc32[0][(c ^ byte) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t Crc32Block(const uint8_t* data, size_t length, uint32_t crc) {
  uint32_t c = ~crc;
  const uint32_t(*t)[256] = g_crc32;
  for (; length >= 8; data += 8, length -= 8) {
    // The first of the eight bytes has seven behind it, hence t[7].
    uint32_t one = Load32(data) ^ c, two = Load32(data + 4);
    c = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
        t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
  }
  for (size_t i = 0; i < length; ++i) c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace zm
