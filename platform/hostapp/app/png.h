// A PNG writer for screenshots: 8-bit RGB, stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <vector>

// rgb holds height rows of width pixels, 3 bytes each, top row first.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const uint8_t* rgb);
