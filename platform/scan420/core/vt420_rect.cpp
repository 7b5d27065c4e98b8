// Rectangular area operations and the area checksum.
#include <algorithm>
#include <cstdio>

#include "vt420_core.h"

namespace scan420 {

// Reads top;left;bottom;right from parameter `first` on, in the page's
// coordinates (relative to the margins in origin mode), clipped to the page.
bool Vt420Core::RectParams(int first, Rect* r, bool stream) const {
  int top = Param(first, 1) - 1, left = Param(first + 1, 1) - 1;
  // Zero stands for "up to the last row or column", so bottom and right default to 0 while top and
  // left default to 1.
  int bottom = Param(first + 2, 0), right = Param(first + 3, 0);
  int lo_r = 0, hi_r = rows_ - 1, lo_c = 0, hi_c = cols_ - 1;
  if (origin_) {
    lo_r = top_;
    hi_r = bottom_;
    lo_c = LeftMargin();
    hi_c = RightMargin();
  }
  // In origin mode with top_ 4 and bottom_ 19, a bottom of 3 becomes row 3 - 1 + 4 = 6, and 0
  // becomes row 19.
  bottom = bottom <= 0 ? hi_r : bottom - 1 + lo_r;
  right = right <= 0 ? hi_c : right - 1 + lo_c;
  top += lo_r;
  left += lo_c;
  // Clipping never swaps edges. A top of 30 on a 24-row page gives top 29 and bottom 23, which the
  // final test rejects.
  r->top = std::max(top, lo_r);
  r->left = std::max(left, lo_c);
  r->bottom = std::min(bottom, hi_r);
  r->right = std::min(right, hi_c);
  // A stream runs from (top, left) to (bottom, right) in reading order.
  return r->top <= r->bottom && (r->left <= r->right || (stream && r->top < r->bottom));
}

void Vt420Core::CopyRect() {
  Rect s;
  if (on_status_ || !RectParams(0, &s)) return;
  // Page numbers beyond the range are pulled to the nearest page instead of cancelling the copy.
  const int sp = std::clamp(Param(4, 1) - 1, 0, PageCount() - 1);
  const int dp = std::clamp(Param(7, 1) - 1, 0, PageCount() - 1);
  const int lo_r = origin_ ? top_ : 0, lo_c = origin_ ? LeftMargin() : 0;
  const int hi_r = origin_ ? bottom_ : rows_ - 1, hi_c = origin_ ? RightMargin() : cols_ - 1;
  const int dt = Param(5, 1) - 1 + lo_r, dl = Param(6, 1) - 1 + lo_c;
  if (dt > hi_r || dl > hi_c) return;
  // The source is buffered whole before any write, so overlapping source and destination areas
  // copy correctly.
  std::vector<std::vector<Cell>> buf;
  for (int r = s.top; r <= s.bottom; ++r)
    buf.emplace_back(pages_[sp][r].cells.begin() + s.left, pages_[sp][r].cells.begin() + s.right + 1);
  for (int i = 0; i < static_cast<int>(buf.size()) && dt + i <= hi_r; ++i) {
    auto& dst = pages_[dp][dt + i].cells;
    // Clips at the right edge: 10 cells placed at column 75 with hi_c 79 are cut to 5.
    const int n = std::min(static_cast<int>(buf[i].size()), hi_c - dl + 1);
    std::copy_n(buf[i].begin(), n, dst.begin() + dl);
    // Another page needs no marking here, because GotoPage redraws everything when it is shown.
    if (dp == page_) Touch(dt + i, dl, dl + n - 1);
  }
}

void Vt420Core::FillRect() {
  const int ch = ParamRaw(0);
  Rect r;
  if (on_status_ || !((ch >= 32 && ch <= 126) || (ch >= 160 && ch <= 255)) || !RectParams(1, &r)) return;
  // Codes from 160 up use the set selected by gr_, lower ones that of gl_; the glyph lookup then
  // takes the low seven bits, so 0xE1 looks up 0x61.
  const Charset cs = static_cast<Charset>(gsets_[ch >= 160 ? gr_ : gl_]);
  Cell fill;
  fill.ch = CharsetGlyph(cs, static_cast<uint8_t>(ch & 0x7F));
  fill.attr = attr_;
  fill.fg = fg_;
  fill.bg = bg_;
  for (int row = r.top; row <= r.bottom; ++row) {
    std::fill(CurPage()[row].cells.begin() + r.left, CurPage()[row].cells.begin() + r.right + 1, fill);
    Touch(row, r.left, r.right);
  }
}

void Vt420Core::EraseRect(bool selective) {
  Rect r;
  if (on_status_ || !RectParams(0, &r)) return;
  for (int row = r.top; row <= r.bottom; ++row) EraseCells(CurPage()[row], row, r.left, r.right, selective);
}

void Vt420Core::ChangeAttrRect(bool reverse) {
  Rect r;
  // Any rect_stream_ value other than 2 treats the area as a stream of text, where left may exceed
  // right if it spans several rows.
  const bool rect = rect_stream_ == 2;
  if (on_status_ || !RectParams(0, &r, !rect)) return;
  uint16_t set = 0, clear = 0, flip = 0;
  // Runs at least once, with negative parameters read as 0, the code for all four attributes.
  for (int i = 4; i < std::max(5, nparams_); ++i) {
    const int p = std::max(0, ParamRaw(i));
    uint16_t bit = 0;
    switch (p) {
      case 0:
        bit = kAttrBold | kAttrUnderline | kAttrBlink | kAttrInverse;
        // set and clear never share a bit, so the last parameter wins: "0;1" leaves only bold,
        // "1;0" leaves none of the four.
        if (reverse) flip ^= bit; else { clear |= bit; set &= ~bit; }
        continue;
      case 1: case 22: bit = kAttrBold; break;
      case 4: case 24: bit = kAttrUnderline; break;
      case 5: case 25: bit = kAttrBlink; break;
      case 7: case 27: bit = kAttrInverse; break;
      default: continue;
    }
    if (reverse) {
      // Reversal ignores the "off" codes 22 to 27, and naming an attribute twice cancels out.
      if (p < 10) flip ^= bit;
    } else if (p < 10) {
      set |= bit;
      clear &= ~bit;
    } else {
      clear |= bit;
      set &= ~bit;
    }
  }
  for (int row = r.top; row <= r.bottom; ++row) {
    int c0 = r.left, c1 = r.right;
    if (!rect) {
      // Only the first row starts at r.left and only the last ends at r.right; rows between run
      // the full width, or margin to margin in origin mode.
      c0 = row == r.top ? r.left : (origin_ ? LeftMargin() : 0);
      c1 = row == r.bottom ? r.right : (origin_ ? RightMargin() : cols_ - 1);
    }
    for (int c = c0; c <= c1; ++c) {
      Cell& cell = CurPage()[row].cells[c];
      // Bits outside the masks, such as protection, pass through unchanged.
      cell.attr = static_cast<uint16_t>(((cell.attr & ~clear) | set) ^ flip);
    }
    if (c0 <= c1) Touch(row, c0, c1);
  }
}

// 16-bit checksum of an area: the negated sum of the character codes with
// their rendition bits added.
void Vt420Core::ChecksumRect() {
  const int id = std::max(0, ParamRaw(0));
  const int pg = std::clamp(Param(1, 1) - 1, 0, PageCount() - 1);
  Rect r;
  unsigned sum = 0;
  // A rejected area or the status line leaves sum at 0, and the reply is still sent, so the host
  // is not left waiting.
  if (!on_status_ && RectParams(2, &r)) {
    for (int row = r.top; row <= r.bottom; ++row) {
      for (int c = r.left; c <= r.right; ++c) {
        const Cell& cell = pages_[pg][row].cells[c];
        unsigned ch = cell.ch;
        if (ch >= 0x100) ch = ToCp1252(ch) & 0xFF;
        sum += ch;
        if (cell.attr & kAttrProtected) sum += 0x04;
        if (cell.attr & kAttrInvisible) sum += 0x08;
        if (cell.attr & kAttrUnderline) sum += 0x10;
        if (cell.attr & kAttrInverse) sum += 0x20;
        if (cell.attr & kAttrBlink) sum += 0x40;
        if (cell.attr & kAttrBold) sum += 0x80;
      }
    }
  }
  char buf[40];
  // A single bold 'A' sums to 0x41 + 0x80 = 0xC1 and reports FF3F; the outer mask turns a sum of 0
  // into 0000 rather than 10000.
  std::snprintf(buf, sizeof buf, "%d!~%04X", id, (0x10000u - (sum & 0xFFFF)) & 0xFFFF);
  Reply(Dcs() + buf + St());
}

}  // namespace scan420
