// One colour scheme section of the VT420 personality's scheme file
// ("CV420CLR.INI"): the five flags, the 20 entries' colours as two
// comma-separated lists and the four custom pairs. Plain C++ over the
// library's colour table.
#pragma once

#include <string>

#include "color_scheme.h"
#include "settings_store.h"
#include "vt420_colors.h"

namespace vtcolorscheme {

// Entries without a number in the list: 0-15 black or white by their inverse
// bit, 16 and 17 follow entry 8 and 18 and 19 the link colours.
void ParseColorList(scan420::TextColor& colors, bool backgrounds, const std::string& text);
std::string FormatColorList(const scan420::TextColor& colors, bool backgrounds);

// With synchronise on, every normal entry's colours, exchanged, go to its inverse partner.
void SyncInverses(scan420::TextColor& colors);

// The store's section already selected; either direction.
void ExchangeScheme(ISettingsStore* store, scan420::TextColor& colors);

}  // namespace vtcolorscheme

// The VT420 scheme file's list of schemes.
using CVTColorSchemeList = CColorSchemeListOf<scan420::TextColor, vtcolorscheme::ExchangeScheme>;
extern template class CColorSchemeListOf<scan420::TextColor, vtcolorscheme::ExchangeScheme>;
