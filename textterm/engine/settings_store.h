// The settings records exchanged with the session file go through this store;
// one exchange routine serves loading and saving, the store's direction decides.
#pragma once
#include <cstdlib>
#include <map>
#include <string>

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    virtual bool IsLoading() const = 0;
    virtual void SelectSection(const char* section) = 0;
    // Loading: value takes the stored value when the key exists. Saving: writes value.
    virtual void ExchangeInt(const char* key, int& value) = 0;
    virtual void ExchangeString(const char* key, std::string& value) = 0;
};

// A store held in memory (tests and tools).
class CMemorySettingsStore : public ISettingsStore {
public:
    explicit CMemorySettingsStore(bool loading) : m_loading(loading) {}
    bool IsLoading() const override { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    void SelectSection(const char* section) override { m_section = section; }
    void ExchangeInt(const char* key, int& value) override {
        std::string& s = m_values[m_section][key];
        if (m_loading) {
            if (!s.empty()) value = std::atoi(s.c_str());
            else m_values[m_section].erase(key);
        } else {
            s = std::to_string(value);
        }
    }
    void ExchangeString(const char* key, std::string& value) override {
        auto& sec = m_values[m_section];
        if (m_loading) {
            auto it = sec.find(key);
            if (it != sec.end()) value = it->second;
        } else {
            sec[key] = value;
        }
    }
    void Set(const std::string& section, const std::string& key, const std::string& value) { m_values[section][key] = value; }
    std::string Get(const std::string& section, const std::string& key) const {
        auto s = m_values.find(section);
        if (s == m_values.end()) return {};
        auto k = s->second.find(key);
        return k == s->second.end() ? std::string() : k->second;
    }

private:
    bool m_loading;
    std::string m_section;
    std::map<std::string, std::map<std::string, std::string>> m_values;
};
