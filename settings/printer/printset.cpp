/*
 * Moves the printer settings between memory and a settings store, with one code path for loading
 * and saving. No direction is passed: each value goes to the store by reference and is assigned
 * back afterwards, so the store decides whether it changes. Keys land in the section selected
 * last, which makes the order of the calls part of the file format.
 */
#include "printset.h"

#include <settings_store.h>

#include <string>

namespace {

void Int(ISettingsStore* store, const char* key, int* value) { store->ExchangeInt(key, *value); }

void Byte(ISettingsStore* store, const char* key, BYTE* value)
{
    // The store works on int, so a value read back keeps its low eight bits: 300 would become 44.
    int v = *value;
    store->ExchangeInt(key, v);
    *value = BYTE(v);
}

void Text(ISettingsStore* store, const char* key, CString* value)
{
    std::string s = static_cast<LPCSTR>(*value);
    store->ExchangeString(key, s);
    *value = s.c_str();
}

}  // namespace

void ExchangePrinterFont(ISettingsStore* store, const char* section, CPrinterFontInfo* font)
{
    store->SelectSection(section);
    Int(store, "UseDefaultFont", &font->useDefault);
    Text(store, "FaceName", &font->faceName);
    Int(store, "PointSize", &font->pointSize);
    Text(store, "FontType", &font->style);
    // These two LOGFONT fields are LONG while the helper takes an int pointer, hence the local
    // copies.
    int height = font->logFont.lfHeight, weight = font->logFont.lfWeight;
    Int(store, "Height", &height);
    Int(store, "Weight", &weight);
    font->logFont.lfHeight = height;
    font->logFont.lfWeight = weight;
    Byte(store, "Italic", &font->logFont.lfItalic);
    Byte(store, "CharSet", &font->logFont.lfCharSet);
    Byte(store, "OutPrecis", &font->logFont.lfOutPrecision);
    Byte(store, "ClipPrecis", &font->logFont.lfClipPrecision);
    Byte(store, "Quality", &font->logFont.lfQuality);
    Byte(store, "PitchAndFamily", &font->logFont.lfPitchAndFamily);
    // The face travels as its own key; the LOGFONT takes it.
    lstrcpynA(font->logFont.lfFaceName, font->faceName, LF_FACESIZE);
}

int PRINTER_SETTINGS::Exchange(ISettingsStore* store)
{
    if (!store)
        return 1;
    ExchangePrinterFont(store, "Printer132", &compressedFont);
    ExchangePrinterFont(store, "Printer80", &normalFont);
    // No section is selected here, so the key goes to Printer80; swapping the two font calls above
    // would move it to Printer132.
    Int(store, "PrintFormFeed", &formFeedAtEnd);
    return 1;
}
