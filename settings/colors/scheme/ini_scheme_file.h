// A scheme file held as INI text in memory: the scheme list's file in the
// native tests and the fuzz target, and a settings store over INI text.
#pragma once

#include <string>

#include "color_scheme.h"
#include "ini.h"

// A settings store over one INI document; integers read as the config store
// reads them (a missing or malformed value leaves the field untouched).
class CIniSettingsStore : public ISettingsStore {
public:
    CIniSettingsStore(ini::Document& document, bool loading) : m_doc(document), m_loading(loading) {}
    bool IsLoading() const override { return m_loading; }
    void SelectSection(const char* section) override { m_section = section; }
    void ExchangeInt(const char* key, int& value) override;
    void ExchangeString(const char* key, std::string& value) override;
    const std::string& Section() const { return m_section; }

private:
    ini::Document& m_doc;
    bool m_loading;
    std::string m_section;
};

class CIniSchemeFile : public CSchemeFile {
public:
    // exists false: no file yet.
    CIniSchemeFile(std::string* text, bool* exists) : m_text(text), m_exists(exists) {}
    ~CIniSchemeFile() override { Close(); }
    ISettingsStore* Open(bool write) override;
    void Close() override;
    void ClearSection() override;
    void Delete() override;

private:
    std::string* m_text;
    bool* m_exists;
    ini::Document m_doc;
    std::unique_ptr<CIniSettingsStore> m_store;
};
