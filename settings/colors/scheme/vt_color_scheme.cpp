/*
 * Moves one colour scheme between a settings store and the colour table, in the direction the
 * store reports. Writing syncs the inverse entries before the lists are formatted; reading starts
 * from defaults, takes what the store holds and syncs last. Colours are decimal numbers with blue
 * in the high byte, so 16711680 is blue.
 */
#include "vt_color_scheme.h"

#include <algorithm>

#include "color_scheme_list.inl"

namespace vtcolorscheme {
namespace {

const uint32_t kWhite = 0xFFFFFF, kCyan = 0xFFFF00;

uint32_t& Slot(scan420::TextColor& colors, int entry, bool backgrounds)
{
    return backgrounds ? colors.entries[entry].bg : colors.entries[entry].fg;
}

uint32_t DefaultColour(scan420::TextColor& colors, int entry, bool backgrounds)
{
    // Entry 3 gets a white background (true == true) and black text; entry 9 gets a black
    // background (false == true fails) and white text.
    if (entry < 16)
        return (entry < 8) == backgrounds ? kWhite : 0;
    // Reads entry 8's slot, which is already filled because ParseColorList runs upwards.
    if (entry < scan420::kColorLink)
        return Slot(colors, 8, backgrounds);
    return backgrounds ? colors.entries[0].bg : kCyan;
}

}  // namespace

void ParseColorList(scan420::TextColor& colors, bool backgrounds, const std::string& text)
{
    const std::vector<uint32_t> values = colorscheme::SplitColorList(text, scan420::kColorEntries);
    for (int entry = 0; entry < scan420::kColorEntries; ++entry)
        Slot(colors, entry, backgrounds) =
            size_t(entry) < values.size() ? values[size_t(entry)] : DefaultColour(colors, entry, backgrounds);
}

std::string FormatColorList(const scan420::TextColor& colors, bool backgrounds)
{
    std::string out;
    for (int i = 0; i < scan420::kColorEntries; ++i) {
        if (i)
            out += ',';
        out += std::to_string(backgrounds ? colors.entries[i].bg : colors.entries[i].fg);
    }
    return out;
}

void SyncInverses(scan420::TextColor& colors)
{
    if (!colors.sync_inverse)
        return;
    for (int i = 0; i < scan420::kColorEntries; ++i) {
        int partner = 0;
        // Copying from the lower entry of a pair alone keeps the higher one from overwriting it.
        if (scan420::TextColor::InversePartner(i, &partner) && i <= partner)
            colors.SyncInverse(i);
    }
}

void ExchangeScheme(ISettingsStore* store, scan420::TextColor& colors)
{
    const bool reading = store->IsLoading();
    int32_t* const flags[] = {&colors.default_colors, &colors.bold_enabled, &colors.blink_enabled,
                              &colors.underline_enabled, &colors.sync_inverse};
    const char* const keys[] = {"DefaultTextColors", "SimulateBold", "EnableBlink", "EnableUnderline", "SynchColors"};
    // A flag whose key is missing keeps this 1, as the INI store leaves the value untouched.
    if (reading) {
        for (int32_t* flag : flags)
            *flag = 1;
    } else {
        SyncInverses(colors);
    }
    for (size_t k = 0; k < sizeof keys / sizeof keys[0]; ++k) {
        int value = *flags[k];
        store->ExchangeInt(keys[k], value);
        *flags[k] = value ? 1 : 0;
    }
    std::string backgrounds, foregrounds;
    if (!reading) {
        backgrounds = FormatColorList(colors, true);
        foregrounds = FormatColorList(colors, false);
    }
    store->ExchangeString("RGBBackgrounds", backgrounds);
    store->ExchangeString("RGBForegrounds", foregrounds);
    if (reading) {
        ParseColorList(colors, true, backgrounds);
        ParseColorList(colors, false, foregrounds);
        // Gives missing or malformed custom keys the built-in colours to fall back on, not those
        // of a scheme loaded earlier.
        const scan420::TextColor builtIn;
        std::copy(builtIn.custom_fg, builtIn.custom_fg + 4, colors.custom_fg);
        std::copy(builtIn.custom_bg, builtIn.custom_bg + 4, colors.custom_bg);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 4; ++k) {
            const std::string key = std::string(pass ? "RGBCustomB" : "RGBCustomF") + std::to_string(k + 1);
            uint32_t& colour = pass ? colors.custom_bg[k] : colors.custom_fg[k];
            int value = int(colour);
            store->ExchangeInt(key.c_str(), value);
            // Keeps the 24 colour bits: a stored -1 becomes FFFFFF.
            colour = uint32_t(value) & 0xFFFFFF;
        }
    // Waits for the flag and both lists, since the exchange needs foregrounds and backgrounds.
    if (reading)
        SyncInverses(colors);
}

}  // namespace vtcolorscheme

template class CColorSchemeListOf<scan420::TextColor, vtcolorscheme::ExchangeScheme>;
