#include "zmodem_crc.h"

#include <mutex>

namespace zm {
namespace {
uint16_t g_crc16[256];
uint32_t g_crc32[256];
std::once_flag g_once;

void Build() {
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : (c << 1));
    g_crc16[i] = c;
    uint32_t d = i;
    for (int k = 0; k < 8; ++k) d = (d & 1) ? (d >> 1) ^ 0xEDB88320u : (d >> 1);
    g_crc32[i] = d;
  }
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
  uint32_t c = ~crc;
  c = g_crc32[(c ^ byte) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t Crc32Block(const uint8_t* data, size_t length, uint32_t crc) {
  uint32_t c = ~crc;
  for (size_t i = 0; i < length; ++i) c = g_crc32[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace zm
