// Default colours and the colour of a cell.
#include "vt420_colors.h"

#include <cstring>

namespace scan420 {
namespace {

// Supplies the default colour table and works out the two colours a cell is painted in. The
// constructor fills entries 0-7 and their inverse partners 8-15 as mirror images, and SyncInverse
// restores that relation for one entry after an edit. ForCell picks a pair by attribute, lets
// colours set by the host replace it, and applies screen reversal and concealment last.
constexpr ColorRef Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

constexpr ColorRef kBlack = Rgb(0, 0, 0), kSilver = Rgb(192, 192, 192), kWhite = Rgb(255, 255, 255);

// ANSI colours 0-7, normal and bright.
const ColorRef kAnsi[2][8] = {
    {Rgb(0, 0, 0), Rgb(170, 0, 0), Rgb(0, 170, 0), Rgb(170, 85, 0), Rgb(0, 0, 170), Rgb(170, 0, 170),
     Rgb(0, 170, 170), Rgb(192, 192, 192)},
    {Rgb(85, 85, 85), Rgb(255, 85, 85), Rgb(85, 255, 85), Rgb(255, 255, 85), Rgb(85, 85, 255),
     Rgb(255, 85, 255), Rgb(85, 255, 255), Rgb(255, 255, 255)},
};

}  // namespace

TextColor::TextColor() {
  // operator== compares raw bytes, reserved fields included, so those must start from a known
  // value.
  std::memset(this, 0, sizeof *this);
  blink_enabled = bold_enabled = underline_enabled = 1;
  default_colors = 1;
  sync_inverse = 1;
  for (int i = 0; i < 8; ++i) {
    const ColorRef fg = (i & kAttrBold) ? kWhite : kSilver;
    entries[i] = {fg, kBlack};
    entries[i + 8] = {kBlack, fg};
  }
  entries[kColorSelection] = {kWhite, Rgb(0, 0, 128)};
  entries[kColorHistory] = {kSilver, Rgb(32, 32, 32)};
  entries[kColorLink] = {Rgb(0, 128, 255), kBlack};
  entries[kColorMailLink] = {Rgb(0, 160, 0), kBlack};
}

bool TextColor::operator==(const TextColor& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }

bool TextColor::InversePartner(int entry, int* partner) {
  if (entry < 0 || entry >= 16) return false;
  // Flipping the inverse bit works both ways: 3 gives 11 and 11 gives 3.
  if (partner) *partner = entry ^ kAttrInverse;
  return true;
}

bool TextColor::SyncInverse(int entry) {
  int p;
  if (!InversePartner(entry, &p)) return false;
  const ColorPair want = {entries[entry].bg, entries[entry].fg};
  const bool changed = entries[p].fg != want.fg || entries[p].bg != want.bg;
  entries[p] = want;
  return changed;
}

ColorPair TextColor::ForCell(const Cell& cell, bool reverse_screen, bool history) const {
  int attr = cell.attr & 0x0F;
  if (!blink_enabled) attr &= ~kAttrBlink;
  if (!bold_enabled) attr &= ~kAttrBold;
  if (!underline_enabled) attr &= ~kAttrUnderline;
  ColorPair c = history && !(attr & kAttrInverse) ? entries[kColorHistory] : entries[attr];
  // Cell colours are stored plus one, with 0 for none: fg 2 reads kAnsi index 1, red. Bold picks
  // the bright row for the foreground only, and a missing colour comes from the table.
  if (cell.fg || cell.bg) {
    // Host colours: the cell's own, exchanged for inverse.
    ColorPair own = {cell.fg ? kAnsi[(attr & kAttrBold) ? 1 : 0][cell.fg - 1] : entries[attr & kAttrBold].fg,
                     cell.bg ? kAnsi[0][cell.bg - 1] : entries[0].bg};
    c = (attr & kAttrInverse) ? ColorPair{own.bg, own.fg} : own;
  }
  if (reverse_screen) c = {c.bg, c.fg};
  // Done after the reversal, so concealed text takes the background that is really painted.
  if (cell.attr & kAttrInvisible) c.fg = c.bg;
  return c;
}

}  // namespace scan420
