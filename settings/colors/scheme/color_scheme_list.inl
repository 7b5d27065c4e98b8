// The scheme list's members for each personality's colour table.
#pragma once

#include <algorithm>

#include "color_scheme.h"

template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
CColorSchemeListOf<Colors, Exchange>::CColorSchemeListOf(std::unique_ptr<CSchemeFile> file) : m_file(std::move(file))
{
    ISettingsStore* store = m_file ? m_file->Open(false) : nullptr;
    if (!store)
        return;
    int count = 0;
    store->SelectSection("Schemes");
    store->ExchangeInt("NumSchemes", count);
    count = std::clamp(count, 0, int(colorscheme::MAX_SCHEMES));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name;
        store->ExchangeString(("Scheme" + std::to_string(i)).c_str(), name);
        // Sections are found without regard to case: of names listed twice
        // the first stands; a name no section can have is left out.
        if (colorscheme::ValidName(name) &&
            std::none_of(names.begin(), names.end(), [&](const std::string& n) { return colorscheme::EqualNoCase(n, name); }))
            names.push_back(name);
    }
    for (const std::string& name : names) {
        Entry entry{name, Colors()};
        store->SelectSection(name.c_str());
        Exchange(store, entry.colors);
        m_entries.push_back(entry);
    }
    m_file->Close();
}

template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
CColorSchemeListOf<Colors, Exchange>::~CColorSchemeListOf() = default;

template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
typename CColorSchemeListOf<Colors, Exchange>::Entry* CColorSchemeListOf<Colors, Exchange>::FindScheme(const std::string& name)
{
    for (Entry& e : m_entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
typename CColorSchemeListOf<Colors, Exchange>::Entry* CColorSchemeListOf<Colors, Exchange>::FindSchemeNoCase(const std::string& name)
{
    for (Entry& e : m_entries)
        if (colorscheme::EqualNoCase(e.name, name))
            return &e;
    return nullptr;
}

template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
std::string CColorSchemeListOf<Colors, Exchange>::RemoveScheme(const std::string& name)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == name; });
    if (it != m_entries.end())
        it = m_entries.erase(it);
    if (it != m_entries.end())
        return it->name;
    return m_entries.empty() ? std::string() : m_entries.front().name;
}

template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
bool CColorSchemeListOf<Colors, Exchange>::InsertSorted(const std::string& name, const Colors& colors)
{
    auto it = m_entries.begin();
    for (; it != m_entries.end(); ++it) {
        if (it->name == name)
            return false;
        if (it->name > name)
            break;
    }
    m_entries.insert(it, Entry{name, colors});
    return true;
}

template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
int CColorSchemeListOf<Colors, Exchange>::WriteIndex()
{
    ISettingsStore* store = m_file ? m_file->Open(true) : nullptr;
    if (!store)
        return 0;
    store->SelectSection("Schemes");
    m_file->ClearSection();
    int count = int(m_entries.size());
    store->ExchangeInt("NumSchemes", count);
    for (int i = 0; i < count; ++i) {
        std::string name = m_entries[size_t(i)].name;
        store->ExchangeString(("Scheme" + std::to_string(i)).c_str(), name);
    }
    return count;
}

template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
bool CColorSchemeListOf<Colors, Exchange>::SaveAll()
{
    if (m_entries.empty()) {
        if (m_file) {
            m_file->Close();
            m_file->Delete();
        }
        return false;
    }
    // A file that cannot be written is left as it is.
    if (WriteIndex() == 0)
        return false;
    ISettingsStore* store = m_file->Open(true);
    for (Entry& e : m_entries) {
        store->SelectSection(e.name.c_str());
        Exchange(store, e.colors);
    }
    m_file->Close();
    return true;
}

template <class Colors, void (*Exchange)(ISettingsStore*, Colors&)>
bool CColorSchemeListOf<Colors, Exchange>::ClearSchemeSection(const std::string& name)
{
    ISettingsStore* store = m_file ? m_file->Open(true) : nullptr;
    if (!store)
        return false;
    store->SelectSection(name.c_str());
    m_file->ClearSection();
    m_file->Close();
    return true;
}
