/*
 * Reduces a name from the peer to a single path component or refuses it. The cut at the last
 * separator and the blanking come before the tests, so the text tested is exactly the text
 * returned.
 */
#include "zmodem_names.h"

#include <cctype>

namespace zm {

namespace {
bool IsDeviceName(const std::string& name) {
  // The device part is what precedes the first dot, trailing blanks ignored.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  // "com1.txt" gives the stem "COM1" and is refused; "COM10" has five characters and passes.
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0))
    return stem[3] >= '1' && stem[3] <= '9';
  return false;
}
}  // namespace

bool SafeBaseName(const std::string& sent, std::string& base) {
  base.clear();
  size_t cut = sent.find_last_of("/\\:[]");
  std::string part = cut == std::string::npos ? sent : sent.substr(cut + 1);
  for (char& c : part) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) c = ' ';
  }
  if (part.empty() || part.size() > kMaxBaseName) return false;
  // This also refuses "." and "..", which name directories.
  if (part.find_first_not_of(". ") == std::string::npos) return false;
  if (IsDeviceName(part)) return false;
  base = part;
  return true;
}

}  // namespace zm
