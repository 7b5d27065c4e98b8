// The settings store over INI text files.
#include "services.h"
#include "ini.h"

#include <afxcoll.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace svc {
namespace {

const DWORD kMaxFileSize = 16u << 20;   // larger files are refused, not truncated

// The size is checked before the buffer is allocated, and the limit of 16,777,216 bytes also keeps
// the later DWORD casts lossless. On failure the text must not be used, because a short read
// leaves the buffer already resized. Open uses the error code to tell a missing file from other
// failures.
bool ReadWholeFile(const std::string& path, std::string& out, DWORD& error)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart <= kMaxFileSize;
    if (ok) {
        out.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // An empty file succeeds without calling ReadFile. A read that delivers fewer bytes than
        // the size found above counts as a failure.
        ok = out.empty() || (ReadFile(f, &out[0], DWORD(out.size()), &got, nullptr) && got == out.size());
    }
    error = ok ? 0 : ERROR_FILE_TOO_LARGE;
    CloseHandle(f);
    return ok;
}

// Writes beside the file, then replaces it, so a failed write leaves the old file.
bool WriteWholeFile(const std::string& path, const std::string& text)
{
    // For a.ini the text goes to a.ini.new~ in the same directory, so the move below is a rename
    // within one volume.
    std::string tmp = path + ".new~";
    HANDLE f = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    bool ok = text.empty() || (WriteFile(f, text.data(), DWORD(text.size()), &put, nullptr) && put == text.size());
    // The handle was opened without sharing, so it has to be closed before the move. CloseHandle
    // stands first in the expression so that it runs even when the write has failed.
    ok = CloseHandle(f) && ok;
    if (ok)
        ok = MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok)
        DeleteFileA(tmp.c_str());
    return ok;
}

// Keeps the whole file in doc_ between Open and Close; only Flush writes it back. The Exchange
// methods run in the direction chosen at Open: they store the caller's value when writing and
// fetch into it when reading, so one sequence of calls can both save and load settings. They work
// on the section chosen with SelectSection, while methods that take a section argument ignore that
// choice. A read that finds nothing usable returns S_FALSE and leaves the caller's value alone, so
// defaults can be set beforehand.
class ConfigStore : public ComObject<IConfigReadWrite> {
public:
    ~ConfigStore() override
    {
        // Unsaved changes are written here if the owner never called Close, but nobody sees the
        // result. Call Close or Flush first when a failed save matters.
        Close();
        // Only a module loaded by KeyName is freed. A handle from GetModuleHandleA carries no
        // reference of its own, so freeing it would take away someone else's.
        if (stringModule_ && ownModule_)
            FreeLibrary(stringModule_);
    }

    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, int mode, LPCSTR moduleKey, LPCSTR) override
    {
        if (!path || !*path || (mode != CONFIG_READ && mode != CONFIG_WRITE))
            return E_INVALIDARG;
        // This must come before path_ and writing_ change, because Flush uses both to save the
        // previous file.
        Close();
        missing_ = false;
        path_ = path;
        moduleKey_ = moduleKey ? moduleKey : "";
        writing_ = mode == CONFIG_WRITE;
        std::string text;
        DWORD error = 0;
        if (!ReadWholeFile(path_, text, error)) {
            // Writing creates the file; reading a missing file reads nothing.
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                path_.clear();
                return HRESULT_FROM_WIN32(error);
            }
            if (!writing_)
                missing_ = true;
        }
        doc_.Parse(text);
        open_ = true;
        // A store opened for writing starts dirty, so Close writes the file even if no value was
        // put, which is how a missing file comes to exist.
        dirty_ = writing_;
        // S_FALSE means the file was missing on a read; the store is still open and behaves like
        // an empty file. In write mode a missing file gives S_OK.
        return missing_ ? S_FALSE : S_OK;
    }

    // Returns the result of the save, but the store counts as closed either way. Lookups do not
    // test open_, so the parsed document still answers reads afterwards, while Put refuses.
    HRESULT STDMETHODCALLTYPE Close() override
    {
        HRESULT hr = Flush();
        open_ = false;
        return hr;
    }

    HRESULT STDMETHODCALLTYPE GetPath(CString& out) override
    {
        out = path_.c_str();
        return S_OK;
    }

    BOOL STDMETHODCALLTYPE SectionExists(LPCSTR section) override { return section && doc_.HasSection(section); }

    HRESULT STDMETHODCALLTYPE SelectSection(LPCSTR section) override
    {
        // A name INI text cannot hold selects nothing, so the exchanges that
        // follow fail instead of landing in the section selected before.
        section_.clear();
        // The section need not exist yet: the first successful Put creates it. With nothing
        // selected, exchanges return S_FALSE when reading and E_INVALIDARG when writing.
        if (!section || !ini::Document::ValidSection(section))
            return E_INVALIDARG;
        section_ = section;
        return S_OK;
    }

    BOOL STDMETHODCALLTYPE IsWriting() override { return writing_; }

    HRESULT STDMETHODCALLTYPE ExchangeInt(UINT id, DWORD* value) override
    {
        std::string key;
        if (!KeyName(id, key))
            return E_INVALIDARG;
        return ExchangeIntByName(key.c_str(), value);
    }

    HRESULT STDMETHODCALLTYPE ExchangeIntByName(LPCSTR key, DWORD* value) override
    {
        if (!key || !value)
            return E_POINTER;
        // The value is written as a signed number, since long has 32 bits on Windows. 0xFFFFFFFF
        // is stored as -1, and reading -1 casts back to 0xFFFFFFFF.
        if (writing_)
            return Put(section_, key, std::to_string(long(*value)));
        long v;
        if (!ParseInt(Find(section_, key), v))
            return S_FALSE;
        *value = DWORD(v);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ExchangeString(UINT id, CString* value) override
    {
        std::string key;
        if (!KeyName(id, key))
            return E_INVALIDARG;
        return ExchangeStringByName(key.c_str(), value);
    }

    HRESULT STDMETHODCALLTYPE ExchangeStringByName(LPCSTR key, CString* value) override
    {
        if (!key || !value)
            return E_POINTER;
        if (writing_)
            return Put(section_, key, value->GetString());
        const std::string* v = Find(section_, key);
        if (!v)
            return S_FALSE;
        *value = v->c_str();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ExchangeBoolByName(LPCSTR key, BOOL* value) override
    {
        if (!key || !value)
            return E_POINTER;
        if (writing_)
            return Put(section_, key, *value ? "1" : "0");
        const std::string* v = Find(section_, key);
        if (!v)
            return S_FALSE;
        long n;
        // Numbers are tried first, so 2 reads as TRUE and 0x0 as FALSE. Any other word than the
        // six below leaves the caller's value unchanged.
        if (ParseInt(v, n))
            *value = n != 0;
        else if (ini::EqualNoCase(*v, "true") || ini::EqualNoCase(*v, "yes") || ini::EqualNoCase(*v, "on"))
            *value = TRUE;
        else if (ini::EqualNoCase(*v, "false") || ini::EqualNoCase(*v, "no") || ini::EqualNoCase(*v, "off"))
            *value = FALSE;
        else
            return S_FALSE;
        return S_OK;
    }

    BOOL STDMETHODCALLTYPE ReadString(LPCSTR key, CString& out) override
    {
        const std::string* v = key ? Find(section_, key) : nullptr;
        if (!v)
            return FALSE;
        out = v->c_str();
        return TRUE;
    }

    HRESULT STDMETHODCALLTYPE ExchangeBool(UINT id, BOOL* value) override
    {
        std::string key;
        if (!KeyName(id, key))
            return E_INVALIDARG;
        return ExchangeBoolByName(key.c_str(), value);
    }

    // Stores the table as comma-separated RRGGBB hex, at most 64 entries. RGB(255, 128, 0) becomes
    // FF8000, with red first, although a COLORREF holds red in its lowest byte.
    HRESULT STDMETHODCALLTYPE ExchangeColorTable(LPCSTR key, CONFIG_COLOR_TABLE* table) override
    {
        if (!key || !table)
            return E_POINTER;
        if (writing_) {
            std::string text;
            int n = table->count < 0 ? 0 : table->count > 64 ? 64 : table->count;
            for (int i = 0; i < n; ++i) {
                // The longest piece is a comma, six digits and the terminator, 8 bytes in all.
                char buf[16];
                COLORREF c = table->colors[i];
                snprintf(buf, sizeof buf, "%s%02X%02X%02X", i ? "," : "", GetRValue(c), GetGValue(c), GetBValue(c));
                text += buf;
            }
            return Put(section_, key, text);
        }
        const std::string* v = Find(section_, key);
        if (!v)
            return S_FALSE;
        // Parsing fills a local table that is copied out only at the end, so an error in a later
        // entry cannot leave the caller with half a table. An empty value gives a table with count
        // 0.
        CONFIG_COLOR_TABLE t{};
        const char* p = v->c_str();
        while (*p && t.count < 64) {
            char* end;
            unsigned long rgb = strtoul(p, &end, 16);
            // Refuses an entry with no digits, with more than six characters, or followed by
            // anything but a comma or the end. FF0000,00FF00 gives two colors, while FF0000;00FF00
            // is refused at the semicolon.
            if (end == p || end - p > 6 || (*end && *end != ','))
                return S_FALSE;   // malformed: the caller's table stays as it was
            t.colors[t.count++] = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            p = *end ? end + 1 : end;
        }
        *table = t;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE WriteKey(LPCSTR key, LPCSTR value) override
    {
        if (!key || !value)
            return E_POINTER;
        return Put(section_, key, value);
    }

    HRESULT STDMETHODCALLTYPE DeleteKey(LPCSTR key) override
    {
        if (!key)
            return E_POINTER;
        if (!writing_)
            return E_ACCESSDENIED;
        dirty_ = true;
        return doc_.RemoveKey(section_, key) ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE GetSectionKeys(CStringArray& out) override
    {
        out.RemoveAll();
        for (const auto& k : doc_.Keys(section_))
            out.Add(k.c_str());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetSections(CStringArray& out) override
    {
        out.RemoveAll();
        for (const auto& s : doc_.Sections())
            out.Add(s.c_str());
        return S_OK;
    }

    // Reads any section without touching the selected one. Missing and unparsable values both give
    // the default, and 4294967295 comes back as -1 through the cast.
    int STDMETHODCALLTYPE GetInt(LPCSTR section, LPCSTR key, int def, int) override
    {
        long v;
        if (!section || !key || !ParseInt(doc_.Get(section, key), v))
            return def;
        return int(v);
    }

    HRESULT STDMETHODCALLTYPE GetString(LPCSTR section, LPCSTR key, LPCSTR def, CString& out, int) override
    {
        const std::string* v = section && key ? doc_.Get(section, key) : nullptr;
        // A null default is returned as an empty string. S_FALSE tells the caller that the text is
        // not from the file.
        out = v ? v->c_str() : (def ? def : "");
        return v ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE WriteInt(LPCSTR section, LPCSTR key, int value) override
    {
        if (!section || !key)
            return E_POINTER;
        return Put(section, key, std::to_string(value));
    }

    HRESULT STDMETHODCALLTYPE WriteString(LPCSTR section, LPCSTR key, LPCSTR value) override
    {
        if (!section || !key)
            return E_POINTER;
        return Put(section, key, value ? value : "");
    }

    HRESULT STDMETHODCALLTYPE DeleteSection(LPCSTR section) override
    {
        if (!section)
            return E_POINTER;
        if (!writing_)
            return E_ACCESSDENIED;
        dirty_ = true;
        return doc_.RemoveSection(section) ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE Flush() override
    {
        if (!open_ || !writing_ || !dirty_)
            return S_OK;
        if (!WriteWholeFile(path_, doc_.Serialize()))
            return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
        // Cleared only after a successful write, so a failed Flush can be repeated while the store
        // is open.
        dirty_ = false;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetCurrentSection(CString& out) override
    {
        out = section_.c_str();
        return S_OK;
    }

    // Empties the selected section but keeps its header. A section that is not in the document
    // still gives S_OK, as there is nothing to clear.
    HRESULT STDMETHODCALLTYPE ClearSection() override
    {
        if (!writing_)
            return E_ACCESSDENIED;
        if (section_.empty())
            return E_UNEXPECTED;
        dirty_ = true;
        doc_.ClearSection(section_);
        return S_OK;
    }

protected:
    void* QueryOther(REFIID iid) override
    {
        return iid == IID_IConfigReadWrite ? static_cast<IConfigReadWrite*>(this) : nullptr;
    }

private:
    // The returned pointer refers to text inside doc_, so copy it before the document is changed
    // or parsed again.
    const std::string* Find(const std::string& section, const char* key) const
    {
        return section.empty() ? nullptr : doc_.Get(section, key);
    }

    // Writing needs a store opened for writing and names INI text can hold.
    HRESULT Put(const std::string& section, const char* key, const std::string& value)
    {
        if (!open_ || !writing_)
            return E_ACCESSDENIED;
        if (!doc_.Set(section, key, value))
            return E_INVALIDARG;
        dirty_ = true;
        return S_OK;
    }

    // Accepts the whole text or nothing: 12px and a bare 0x are refused. Decimal is forced to base
    // 10, so 010 is 10 and not octal 8, and 0x1F gives 31.
    static bool ParseInt(const std::string* text, long& out)
    {
        if (!text || text->empty())
            return false;
        char* end;
        const char* s = text->c_str();
        bool hex = (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'));
        long long v = hex ? strtoll(s + 2, &end, 16) : strtoll(s, &end, 10);
        if (end == s || (hex && end == s + 2) || *end)
            return false;
        // The range covers signed and unsigned 32-bit values. strtoll returns its extreme values
        // on overflow, so longer numbers are refused here too.
        if (v < -2147483648LL || v > 4294967295LL)
            return false;
        out = long(v);
        return true;
    }

    // The key name of a string id: the string of the module registered under
    // the store's module key, in the module's own resources.
    bool KeyName(UINT id, std::string& out)
    {
        // The handle is kept after the first success, so the registry is read once. After a
        // failure the next call tries again.
        if (!stringModule_ && !moduleKey_.empty()) {
            std::string key = "Software\\Orvanel\\Modules\\" + moduleKey_;
            char path[MAX_PATH];
            DWORD size = sizeof path, type = 0;
            if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Path", RRF_RT_REG_SZ, &type, path, &size) ==
                ERROR_SUCCESS) {
                stringModule_ = GetModuleHandleA(path);
                if (!stringModule_) {
                    // Loaded as a data file, the module serves its resources without its code
                    // being run.
                    stringModule_ = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
                    ownModule_ = stringModule_ != nullptr;
                }
            }
        }
        if (!stringModule_)
            return false;
        char buf[256];
        int n = LoadStringA(stringModule_, id, buf, sizeof buf);
        // The string must also be a key the INI format can hold, because it is used unchanged for
        // lookups and writes.
        if (n <= 0 || !ini::Document::ValidKey(buf))
            return false;
        out.assign(buf, n);
        return true;
    }

    ini::Document doc_;
    std::string path_, moduleKey_, section_;
    bool writing_ = false, open_ = false, dirty_ = false, missing_ = false;
    HMODULE stringModule_ = nullptr;
    bool ownModule_ = false;
};

}  // namespace

IUnknown* CreateConfigStore() { return static_cast<IConfigReadWrite*>(new ConfigStore); }

}  // namespace svc
