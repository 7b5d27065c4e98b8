/*
 * Picks the foreground and background colour of a cell and keeps the table of pairs they come
 * from. The low five bits of the attribute word index the first 32 pairs, and the later pairs
 * serve selection, history, links and custom colours. CellColors is the path for one cell: PairOf
 * chooses the pair, then host colours, screen reversal and hiding are applied in that order.
 * Serialize exchanges the same table and its switches with a settings store, under keys built from
 * each pair's index.
 */
#include "text_colors.h"

#include <string>
#include <utility>

#include "screen_types.h"

namespace {
const uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0x808080, kCyan = 0xFFFF00;
const uint32_t kCustom[4] = {0x808000, 0x808080, 0xC0C0C0, 0xC0DCC0};

// Key stems of pairs 0 to 15 by index (16 to 31 put "Prot" after "RGB"); the
// names are fixed by index and do not spell the pair's attributes.
const char* const kStems[16] = {"Normal",      "Bold",       "Und",           "Blink",
                                "Inv",         "UndBold",    "BlinkBold",     "InvBold",
                                "BlinkUnd",    "InvUnd",     "InvBlink",      "BlinkUndBold",
                                "InvUndBold",  "InvBlinkUnd", "InvBlinkBold", "InvBlinkUndBold"};

// The index alone decides the key, so index 17 gives "RGBProtBold" and index 36 gives
// "RGBCustom1". Changing a stem would orphan colours already stored under it.
std::string PairKey(int index)
{
    if (index < CTextColors::ATTRIBUTE_PAIRS)
        return std::string(index < 16 ? "RGB" : "RGBProt") + kStems[index % 16];
    switch (index) {
    case CTextColors::SELECTION: return "RGBSelection";
    case CTextColors::HISTORY: return "RGBScrollBack";
    case CTextColors::INTERNET: return "RGBInternet";
    case CTextColors::EMAIL: return "RGBEmail";
    default: return "RGBCustom" + std::to_string(index - 35);
    }
}

void ExchangeColour(ISettingsStore* store, const std::string& key, uint32_t& colour)
{
    // The store exchanges an int, so the colour travels in a copy, which is written back only on
    // loading; saving leaves the table untouched.
    int value = int(colour);
    store->ExchangeInt(key.c_str(), value);
    if (store->IsLoading())
        colour = uint32_t(value) & 0xFFFFFF;   // a stored word beyond RGB keeps its colour part
}
}  // namespace

void CTextColors::SetDefaults()
{
    for (int i = 0; i < ATTRIBUTE_PAIRS; ++i) {
        const bool dim = i & CA_DIM;
        // Only reverse and dim affect the defaults: both together give black on grey, dim alone
        // grey on black.
        pairs[i] = (i & CA_REVERSE) ? Pair{kBlack, dim ? kGrey : kWhite} : Pair{dim ? kGrey : kWhite, kBlack};
    }
    pairs[SELECTION] = {kBlack, kWhite};
    pairs[HISTORY] = {kBlack, kGrey};
    pairs[INTERNET] = pairs[EMAIL] = {kCyan, kBlack};
    for (int i = 0; i < 4; ++i)
        pairs[36 + i] = {kCustom[i], kCustom[i]};
}

bool CTextColors::IsEqual(const CTextColors& other) const
{
    // The switches and pairs 32 to 39 are not compared, so tables that differ only there count as
    // equal.
    for (int i = 0; i < ATTRIBUTE_PAIRS; ++i)
        if (pairs[i].fg != other.pairs[i].fg || pairs[i].bg != other.pairs[i].bg)
            return false;
    return true;
}

bool CTextColors::FindPartner(int index, int* partner) const
{
    // The exclusive or undoes itself, so the partner of a partner is the first pair again. Outside
    // 0 to 31 the output stays unwritten.
    if (index < 0 || index >= ATTRIBUTE_PAIRS)
        return false;
    *partner = index ^ CA_REVERSE;
    return true;
}

bool CTextColors::SyncPartner(int index)
{
    int partner = 0;
    if (!FindPartner(index, &partner))
        return false;
    pairs[partner] = {pairs[index].bg, pairs[index].fg};
    return true;
}

void CTextColors::Serialize(ISettingsStore* store)
{
    if (!store)
        return;
    store->SelectSection("TextColors");
    store->ExchangeInt("DefaultTermColors", defaultTermColors);
    store->ExchangeInt("EnableBlink", enableBlink);
    store->ExchangeInt("EnableUnderline", enableUnderline);
    store->ExchangeInt("EnableDim", enableDim);
    store->ExchangeInt("AllowHostColors", allowHostColors);
    store->ExchangeInt("AllowMultipleBackgrounds", allowMultipleBackgrounds);
    for (int i = 0; i < PAIRS; ++i) {
        const std::string key = PairKey(i);
        // Custom keys carry the F or B before their number: pair 36 uses "RGBCustomF1" and
        // "RGBCustomB1", while pair 0 uses "RGBNormalF" and "RGBNormalB".
        const bool numbered = i >= 36;
        ExchangeColour(store, numbered ? "RGBCustomF" + key.substr(9) : key + "F", pairs[i].fg);
        ExchangeColour(store, numbered ? "RGBCustomB" + key.substr(9) : key + "B", pairs[i].bg);
    }
}

const CTextColors::Pair& CTextColors::PairOf(uint16_t attr, bool history) const
{
    // The order of the tests is the priority: a selected link in the history shows the selection
    // pair.
    if (attr & CA_SELECTED)
        return pairs[SELECTION];
    if (history)
        return pairs[HISTORY];
    if (attr & CA_LINK1)
        return pairs[INTERNET];
    if (attr & CA_LINK2)
        return pairs[EMAIL];
    // A switched-off attribute is masked out of the index, so the cell falls back to the pair of
    // its remaining attributes.
    if (!enableUnderline)
        attr &= uint16_t(~CA_UNDERLINE);
    if (!enableDim)
        attr &= uint16_t(~CA_DIM);
    return pairs[attr & 0x1F];
}

const uint32_t CTextColors::kHostColors[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                               0xAAAA00, 0xAAAAAA, 0x7F7F7F, 0x0000FF, 0x00E100, 0x00FFFF,
                                               0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

void CTextColors::CellColors(uint16_t attr, uint8_t hostColors, const CELL_COLOR_STATE& state, uint32_t* fg,
                             uint32_t* bg) const
{
    const Pair& pair = PairOf(attr, state.history);
    uint32_t f = pair.fg, b = pair.bg;
    // Host colours belong to cells of the live screen shown by their attributes.
    const bool own = !(attr & (CA_SELECTED | CA_LINK1 | CA_LINK2)) && !state.history;
    if (own && (attr & CA_HOSTFG)) {
        // Bold or blink lifts numbers 0 to 7 to the bright half; 8 and above stay, keeping the
        // index below 16. With hostColors 0x41, a bold cell gets entry 9 (0x0000FF) as foreground
        // and entry 4 (0xAA0000) as background.
        int n = hostColors & 0x0F;
        if (n <= 7 && (attr & (CA_BOLD | CA_BLINK)))
            n += 8;
        f = kHostColors[n];
    }
    if (own && (attr & CA_HOSTBG))
        b = kHostColors[hostColors >> 4];
    // Swapping comes before hiding, so hidden text takes the background that is really shown.
    if (state.reverseVideo)
        std::swap(f, b);
    if ((attr & CA_CONCEAL) || ((attr & CA_BLINK) && state.blinkOff && enableBlink && !state.outside))
        f = b;
    *fg = f;
    *bg = b;
}
