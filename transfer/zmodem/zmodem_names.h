// Turns a file name sent by the peer into a safe base name for the download
// directory.
#pragma once
#include <string>

namespace zm {

constexpr size_t kMaxBaseName = 255;

// The part after the last "/", "\", ":", "[" or "]", with bytes outside
// 0x20-0x7E as blanks. False (and an empty result) when that part is empty,
// only dots and blanks, a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9 with
// or without extension, any case) or longer than kMaxBaseName.
bool SafeBaseName(const std::string& sent, std::string& base);

}  // namespace zm
