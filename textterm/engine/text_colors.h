// The text screen's colour table: 40 foreground/background pairs chosen by a
// cell's attributes (0-31), the selection, history, link and custom pairs, and
// the switches of underline, dim and blink. Colours are 0x00BBGGRR words.
#pragma once
#include <cstdint>

#include "settings_store.h"

// What decides a cell's colours besides its attribute word and host colour byte.
struct CELL_COLOR_STATE {
    bool history = false;       // a row above the live screen
    bool reverseVideo = false;  // the whole screen reversed
    bool blinkOff = false;      // the blink phase that hides blinking text
    bool outside = false;       // for an outside display target, which blinks on its own
};

class CTextColors {
public:
    enum { PAIRS = 40, ATTRIBUTE_PAIRS = 32, SELECTION = 32, HISTORY = 33, INTERNET = 34, EMAIL = 35 };
    struct Pair {
        uint32_t fg, bg;
    };
    Pair pairs[PAIRS];
    // synchronise: the colours page keeps reverse pairs the inverse of their
    // normal partners (colour schemes store it; the session file does not).
    int enableBlink = 1, defaultTermColors = 0, synchronise = 0, enableUnderline = 1, enableDim = 1,
        allowHostColors = 0, allowMultipleBackgrounds = 1;

    CTextColors() { SetDefaults(); }
    void SetDefaults();
    // Pairs 0 to 31 equal.
    bool IsEqual(const CTextColors& other) const;
    // The pair of the same attributes with reverse switched (pairs 0 to 31 only).
    bool FindPartner(int index, int* partner) const;
    // The partner takes this pair's colours the other way round.
    bool SyncPartner(int index);
    // Section "TextColors" of the session file.
    void Serialize(ISettingsStore* store);
    // The pair of a cell: the selection, a link, history, or the attribute bits.
    const Pair& PairOf(uint16_t attr, bool history) const;
    // A cell's colours: its pair, the host's colour numbers (hostColors: foreground
    // in the low four bits, background in the high four, used under CA_HOSTFG and
    // CA_HOSTBG), reverse video, then concealed or hidden blinking text.
    void CellColors(uint16_t attr, uint8_t hostColors, const CELL_COLOR_STATE& state, uint32_t* fg,
                    uint32_t* bg) const;
    // The fixed colours a host names by number.
    static const uint32_t kHostColors[16];
};
