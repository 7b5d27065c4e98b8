// CRC-16 (polynomial 0x1021, MSB first, start 0) and CRC-32 (reflected 0xEDB88320)
// as ZMODEM uses them on headers and data subpackets.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zm {

void BuildCrcTables();  // idempotent, thread-safe

uint16_t Crc16Byte(uint8_t byte, uint16_t crc);
uint16_t Crc16Block(const uint8_t* data, size_t length, uint16_t start = 0);

// CRC-32 values are kept in their final (complemented) form, so a result can be
// continued: Crc32Block(b, n2, Crc32Block(a, n1)) == CRC-32 of a followed by b.
uint32_t Crc32Byte(uint8_t byte, uint32_t crc);
uint32_t Crc32Block(const uint8_t* data, size_t length, uint32_t start = 0);

}  // namespace zm
