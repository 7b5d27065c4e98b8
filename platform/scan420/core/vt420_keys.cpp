// Keyboard: what each key sends in the current modes.
#include "vt420_core.h"

namespace scan420 {

// Turns key presses and typed text into the bytes a host expects. TypeText, TypeChar and KeyPress
// drop input while kb_locked_ is set, then hand their bytes to SendTyped, which chooses between
// the host and the terminal's own Receive. KeyPress picks sequences from the current modes and
// level, with F5 bypassing that path to signal a break. Send is the last step toward the host and
// also carries replies.
void Vt420Core::Send(const std::string& s) {
  if (host_ && !s.empty()) host_->SendToHost(s.data(), s.size());
}

void Vt420Core::SendTyped(const std::string& s) {
  if (s.empty()) return;
  if (online_) Send(s);
  if (!online_ || local_echo_) Receive(s.data(), s.size());
}

void Vt420Core::TypeText(const std::string& bytes) {
  if (!kb_locked_) SendTyped(bytes);
}

void Vt420Core::TypeChar(unsigned char c, unsigned mods) {
  if (kb_locked_) return;
  // Ctrl folds characters into control codes: 'a' (0x61) masks to 0x01 and '3' becomes 0x1B. A
  // character with no mapping goes out unchanged.
  if (mods & kModCtrl) {
    if (c == ' ' || c == '2' || c == '@') c = 0;
    else if (c >= '3' && c <= '7') c = static_cast<unsigned char>(0x1B + (c - '3'));
    else if (c == '8' || c == '?') c = 0x7F;
    else if (c == '/') c = 0x1F;
    else if ((c >= 'a' && c <= 'z') || (c >= '@' && c <= '_')) c &= 0x1F;
  }
  // Built by length, so the zero byte from Ctrl+Space stays a one-byte string that SendTyped does
  // not take for empty.
  SendTyped(std::string(1, static_cast<char>(c)));
}

void Vt420Core::KeyPress(Key k, unsigned mods) {
  if (kb_locked_) return;
  const bool ansi = !vt52_;
  const bool old = vt52_ || level_ == kVT100 || level_ == kVT52 || level_ == kANSI;
  const std::string esc = "\x1b";
  const std::string csi = Csi();
  const std::string ss3 = ansi ? (c1_8bit_out_ ? "\x8f" : "\x1bO") : "\x1b";
  const int ki = static_cast<int>(k);
  std::string out;
  switch (k) {
    case Key::Up: case Key::Down: case Key::Right: case Key::Left: {
      // Depends on the enum running Up, Down, Right, Left; Right has offset 2 and sends C.
      const char f = "ABCD"[ki - static_cast<int>(Key::Up)];
      out = (!ansi ? esc : app_cursor_ ? ss3 : csi) + f;
      break;
    }
    case Key::F1: case Key::F2: case Key::F3: case Key::F4:
      out = ss3 + static_cast<char>('P' + (ki - static_cast<int>(Key::F1)));
      break;
    case Key::F5:
      if (host_ && online_) host_->SendBreak();
      return;
    case Key::PF1: case Key::PF2: case Key::PF3: case Key::PF4:
      out = ss3 + static_cast<char>('P' + (ki - static_cast<int>(Key::PF1)));
      break;
    case Key::Find: case Key::Insert: case Key::Remove: case Key::Select:
    case Key::PrevScreen: case Key::NextScreen:
      if (old) return;
      out = csi + std::to_string(1 + ki - static_cast<int>(Key::Find)) + "~";
      break;
    case Key::KPMinus: case Key::KPComma: case Key::KPPeriod: case Key::KPEnter:
    case Key::KP0: case Key::KP1: case Key::KP2: case Key::KP3: case Key::KP4:
    case Key::KP5: case Key::KP6: case Key::KP7: case Key::KP8: case Key::KP9: {
      static const char kNum[] = "0123456789-,.";
      // Index 13, Enter, exists only here; kNum ends at 12, so numeric mode must handle Enter
      // first.
      static const char kApp[] = "pqrstuvwxymlnM";
      const int i = ki - static_cast<int>(Key::KP0);
      if (app_keypad_) {
        out = (ansi ? ss3 : esc + "?") + kApp[i];
      } else if (k == Key::KPEnter) {
        out = newline_mode_ ? "\r\n" : "\r";
      } else {
        out = std::string(1, kNum[i]);
      }
      break;
    }
    case Key::Return: out = newline_mode_ ? "\r\n" : "\r"; break;
    case Key::Backspace: out = backarrow_bs_ ? "\b" : "\x7f"; break;
    case Key::Tab: out = "\t"; break;
    case Key::Escape: out = esc; break;
    default: {
      // F6..F20
      static const int kCodes[] = {17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
      const int code = kCodes[ki - static_cast<int>(Key::F6)];
      if (old) {
        if (k == Key::F11) out = esc;
        else if (k == Key::F12) out = "\b";
        else if (k == Key::F13) out = "\n";
        else return;
        break;
      }
      // An undefined shifted key falls back to its normal code.
      if ((mods & kModShift) && !udk_[code].empty()) {
        out = udk_[code];
      } else {
        out = csi + std::to_string(code) + "~";
      }
      break;
    }
  }
  SendTyped(out);
}

}  // namespace scan420
