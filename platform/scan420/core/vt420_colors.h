// The colour table of one colour scheme: a foreground/background pair per
// display attribute. Its byte layout is fixed (the module copies it whole and
// reads fields by position), so it is plain data checked by static_assert.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vt420_core.h"

namespace scan420 {

using ColorRef = uint32_t;  // 0x00BBGGRR

struct ColorPair {
  ColorRef fg, bg;
};

// Entries 0-15 are the combinations of bold 1, underline 2, blink 4 and
// inverse 8 (the cell attribute bits); then the special entries.
enum : int { kColorSelection = 16, kColorHistory = 17, kColorLink = 18, kColorMailLink = 19, kColorEntries = 20 };

struct TextColor {
  TextColor();  // the terminal's default colours
  bool operator==(const TextColor& o) const;
  bool operator!=(const TextColor& o) const { return !(*this == o); }

  // Entries 0-7 and 8-15 are normal and inverse partners.
  static bool InversePartner(int entry, int* partner);
  // The partner takes the entry's colours exchanged; true when it changed.
  bool SyncInverse(int entry);
  // Colours of a cell as painted; ANSI colour indexes of the cell win over the
  // table, a concealed cell is painted in its background.
  ColorPair ForCell(const Cell& cell, bool reverse_screen, bool history) const;

  int32_t blink_enabled;        // 0
  int32_t reserved4;            // 4
  int32_t bold_enabled;         // 8
  int32_t underline_enabled;    // 12
  int32_t default_colors;       // 16
  int32_t reserved20;           // 20
  int32_t sync_inverse;         // 24
  int32_t reserved28;           // 28
  ColorPair entries[kColorEntries];  // 32..191
  uint8_t reserved192[164];     // 192..355
  ColorRef custom_fg[4];        // 356..371
  ColorRef custom_bg[4];        // 372..387
  uint8_t reserved388[28];      // 388..415
};

static_assert(sizeof(TextColor) == 416, "the colour table is 416 bytes");
static_assert(offsetof(TextColor, bold_enabled) == 8 && offsetof(TextColor, default_colors) == 16 &&
                  offsetof(TextColor, sync_inverse) == 24 && offsetof(TextColor, entries) == 32 &&
                  offsetof(TextColor, custom_fg) == 356 && offsetof(TextColor, custom_bg) == 372,
              "colour table field positions");

}  // namespace scan420
