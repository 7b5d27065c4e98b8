/*
 * Moves a Wyse colour table to and from one section of a settings store, and supplies the name and
 * list helpers around it. ExchangeScheme serves both directions and asks the store which one
 * applies. Reading takes the flags, then the two colour lists, then copies normal colours to their
 * reverse partners, and ends with the custom pairs; writing synchronises first and then formats
 * the lists. Attributes missing from a list get defaults that can depend on attribute 0, so the
 * parsing order matters.
 */
#include "color_scheme.h"
#include "color_scheme_list.inl"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace colorscheme {
namespace {

// Colours have the COLORREF layout with blue in the high byte, so 0xFFFF00 is cyan and not yellow.
const uint32_t kCyan = 0xFFFF00, kSilver = 0xC0C0C0;

// Stored words beyond RGB keep their colour part.
uint32_t ColourOf(long value) { return uint32_t(value) & 0xFFFFFF; }

uint32_t& Slot(CTextColors& colors, int attribute, bool backgrounds)
{
    return backgrounds ? colors.pairs[attribute].bg : colors.pairs[attribute].fg;
}

uint32_t DefaultColour(const CTextColors& colors, int attribute, bool backgrounds)
{
    static const CTextColors builtIn;
    const CTextColors::Pair& normal = colors.pairs[0];
    if (attribute < CTextColors::ATTRIBUTE_PAIRS)
        return backgrounds ? builtIn.pairs[attribute].bg : builtIn.pairs[attribute].fg;
    // Up to HISTORY the text takes attribute 0's background colour, which gives reversed text
    // against the backgrounds chosen below.
    if (!backgrounds)
        return attribute <= CTextColors::HISTORY ? normal.bg : kCyan;
    switch (attribute) {
    case CTextColors::SELECTION: return normal.fg;
    // The history text has normal.bg as its colour, so on a silver screen a silver background
    // would hide it; black is used instead.
    case CTextColors::HISTORY: return normal.bg == kSilver ? 0 : kSilver;
    default: return normal.bg;
    }
}

int Flag(int value) { return value ? 1 : 0; }

}  // namespace

std::vector<uint32_t> SplitColorList(const std::string& text, size_t most)
{
    std::vector<uint32_t> out;
    size_t at = 0;
    // The limit includes text.size() so that a text ending in a separator finishes cleanly; after
    // the last field at is size + 1 and the loop ends.
    while (at <= text.size() && out.size() < most) {
        size_t end = text.find_first_of(",\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string token = text.substr(at, end - at);
        at = end + 1;
        // Skipped fields leave no gap: "1,,3" yields 1 and 3, and the 3 then goes to attribute 1.
        if (!token.empty() && token.find_first_not_of(" \t\r") != std::string::npos) {
            errno = 0;
            out.push_back(ColourOf(std::strtol(token.c_str(), nullptr, 10)));
        }
    }
    return out;
}

void ParseColorList(CTextColors& colors, bool backgrounds, const std::string& text)
{
    const std::vector<uint32_t> values = SplitColorList(text, ATTRIBUTES);
    // Attribute 0 is set first, so later defaults in the same pass already see its new colour. An
    // empty text gives defaults throughout.
    for (int attribute = 0; attribute < ATTRIBUTES; ++attribute)
        Slot(colors, attribute, backgrounds) = size_t(attribute) < values.size()
                                                   ? values[size_t(attribute)]
                                                   : DefaultColour(colors, attribute, backgrounds);
}

std::string FormatColorList(const CTextColors& colors, bool backgrounds)
{
    std::string out;
    for (int i = 0; i < ATTRIBUTES; ++i) {
        if (i)
            out += ',';
        out += std::to_string(backgrounds ? colors.pairs[i].bg : colors.pairs[i].fg);
    }
    return out;
}

void SyncNormalIntoReverse(CTextColors& colors)
{
    if (!colors.synchronise)
        return;
    for (int i = 0; i < CTextColors::ATTRIBUTE_PAIRS; ++i) {
        int partner = 0;
        // Each pair is handled once, from its lower-numbered side, whose colours therefore win.
        if (colors.FindPartner(i, &partner) && i <= partner)
            colors.SyncPartner(i);
    }
}

void ExchangeScheme(ISettingsStore* store, CTextColors& colors)
{
    const bool reading = store->IsLoading();
    // Set before the store is asked, so these values stand for flags it does not fill in.
    if (reading)
        colors.defaultTermColors = colors.enableBlink = colors.allowMultipleBackgrounds = colors.synchronise = 1;
    else
        SyncNormalIntoReverse(colors);
    store->ExchangeInt("DefaultTextColors", colors.defaultTermColors);
    store->ExchangeInt("EnableBlink", colors.enableBlink);
    store->ExchangeInt("SynchColors", colors.synchronise);
    store->ExchangeInt("AllowMultipleBackgrounds", colors.allowMultipleBackgrounds);
    if (reading) {
        for (int* flag : {&colors.defaultTermColors, &colors.enableBlink, &colors.synchronise,
                          &colors.allowMultipleBackgrounds})
            *flag = Flag(*flag);
        std::string backgrounds, foregrounds;
        store->ExchangeString("RGBBackgrounds", backgrounds);
        store->ExchangeString("RGBForegrounds", foregrounds);
        // Backgrounds twice: the defaults of missing ones follow the foregrounds read.
        ParseColorList(colors, true, backgrounds);
        // Some foreground defaults use attribute 0's background, which the first pass has put in
        // place; the selection's default background in turn needs the foreground read here.
        ParseColorList(colors, false, foregrounds);
        ParseColorList(colors, true, backgrounds);
        // Only now are both lists final; a sync before the last pass would be overwritten by it.
        SyncNormalIntoReverse(colors);
        const CTextColors builtIn;
        for (int k = 0; k < CUSTOM; ++k)
            colors.pairs[ATTRIBUTES + k] = builtIn.pairs[ATTRIBUTES + k];
    } else {
        std::string backgrounds = FormatColorList(colors, true), foregrounds = FormatColorList(colors, false);
        store->ExchangeString("RGBBackgrounds", backgrounds);
        store->ExchangeString("RGBForegrounds", foregrounds);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < CUSTOM; ++k) {
            // The keys run from RGBCustomF1 to RGBCustomF4, then from RGBCustomB1 to RGBCustomB4.
            const std::string key = std::string(pass ? "RGBCustomB" : "RGBCustomF") + std::to_string(k + 1);
            uint32_t& colour = pass ? colors.pairs[ATTRIBUTES + k].bg : colors.pairs[ATTRIBUTES + k].fg;
            int value = int(colour);
            store->ExchangeInt(key.c_str(), value);
            if (reading)
                colour = ColourOf(value);
        }
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool ValidName(const std::string& name)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The test for empty comes first, as front and back are undefined on an empty string.
    // "schemes" in any case is refused, since that section holds the index.
    return !name.empty() && !blank(name.front()) && !blank(name.back()) && name.front() != '[' &&
           name.find_first_of("]\r\n") == std::string::npos && !EqualNoCase(name, "Schemes");
}

}  // namespace colorscheme

// The header declares this instantiation extern, so the members' code comes from here; other users
// of the list would fail to link without it.
template class CColorSchemeListOf<CTextColors, colorscheme::ExchangeScheme>;
