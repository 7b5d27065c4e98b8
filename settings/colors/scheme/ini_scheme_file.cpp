/*
 * Reads and writes a scheme as INI text owned by the caller. Open parses that text into a
 * document, the store exchanges keys in its selected section, and Close serializes the document
 * back after a write. The caller's string and flag must outlive the object, because its destructor
 * closes too.
 */
#include "ini_scheme_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

void CIniSettingsStore::ExchangeInt(const char* key, int& value)
{
    if (!m_loading) {
        m_doc.Set(m_section, key, std::to_string(value));
        return;
    }
    const std::string* text = m_doc.Get(m_section, key);
    if (!text || text->empty())
        return;
    char* end = nullptr;
    errno = 0;
    // "12x" stops at the x and leaves the field alone; an overflowing number sets errno.
    long v = std::strtol(text->c_str(), &end, 10);
    if (errno == 0 && *end == '\0' && v >= INT_MIN && v <= INT_MAX)
        value = int(v);
}

void CIniSettingsStore::ExchangeString(const char* key, std::string& value)
{
    if (!m_loading) {
        m_doc.Set(m_section, key, value);
        return;
    }
    if (const std::string* text = m_doc.Get(m_section, key))
        value = *text;
}

ISettingsStore* CIniSchemeFile::Open(bool write)
{
    if (m_store && m_store->IsLoading() == !write)
        return m_store.get();
    // Closing first flushes a pending write, so a following read parses it.
    Close();
    m_doc = ini::Document();
    if (*m_exists)
        m_doc.Parse(*m_text);
    m_store.reset(new CIniSettingsStore(m_doc, !write));
    return m_store.get();
}

void CIniSchemeFile::Close()
{
    if (m_store && !m_store->IsLoading()) {
        *m_text = m_doc.Serialize();
        *m_exists = true;
    }
    m_store.reset();
}

void CIniSchemeFile::ClearSection()
{
    if (m_store && !m_store->IsLoading())
        m_doc.ClearSection(m_store->Section());
}

void CIniSchemeFile::Delete()
{
    m_store.reset();
    m_text->clear();
    *m_exists = false;
}
