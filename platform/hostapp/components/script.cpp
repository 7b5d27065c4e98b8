// The session's macro engine over the system's VBScript engine: every macro
// file is one script; its Subs and Functions are the macros; automation
// objects added by name are visible to every script.
#include <afxwin.h>

#include <activscp.h>

#include <host/script.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/orvacomp.h"

namespace comp {
namespace {

const CLSID kClsidVBScript = {0xB54F3741, 0x5B07, 0x11CF, {0xA4, 0xB0, 0x00, 0xAA, 0x00, 0x4A, 0x55, 0xE8}};
const IID kIidActiveScriptParse32 = {0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
// 4,194,304 bytes; a file of just this size still loads, as only a larger one is refused.
const size_t kMaxMacroFile = 4 << 20;

// The first call counts characters with the ending NUL, so "ab" gives 3 and a string of 2; the
// second call writes its NUL over the string's own terminator. Null and empty text give 1 and skip
// the second call, which could not take a null s. A failed conversion gives 0 and an empty string.
std::wstring Wide(const char* s)
{
    int n = ::MultiByteToWideChar(CP_ACP, 0, s ? s : "", -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        ::MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
    return w;
}

// Works as Wide does, the other way round; characters the ANSI code page lacks may come out as its
// default character.
std::string Narrow(const wchar_t* w)
{
    int n = ::WideCharToMultiByte(CP_ACP, 0, w ? w : L"", -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        ::WideCharToMultiByte(CP_ACP, 0, w, -1, &s[0], n, nullptr, nullptr);
    return s;
}

// tolower needs an unsigned char value, and a plain char above 127 may be negative, hence the
// cast. The length stays the same, so offsets in the lowered text also fit the original;
// MacroStart relies on that.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// Blank text has no first position and must be caught before b and e are used. For " ab " b is 1
// and e is 2, which gives 2 characters.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Lines of a text without their CR LF or LF ends.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    // A final line end adds no empty line: "a\r\nb\n" gives "a" and "b", while "a\n\nb" gives
    // three lines. Empty text gives no lines.
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// Keeps one reference on object (or none) in held, letting go of the one before.
void Hold(IUnknown*& held, IUnknown* object)
{
    // The new reference is taken before the old one is dropped, so passing the object already held
    // cannot destroy it in between.
    if (object)
        object->AddRef();
    if (held)
        held->Release();
    held = object;
}

// Named items shared by the engine and its scripts (references held).
typedef std::map<std::wstring, IDispatch*> ItemMap;

// One macro of a script's text: lines [first, last] hold "Sub NAME" to "End Sub".
struct MacroSpan {
    std::string name, description;
    // These are the header and the End line, so the body runs from first + 1 up to, but not
    // including, last. The indexes fit m_lines only until it changes; Parse then builds them anew.
    size_t first = 0, last = 0;   // line indexes
    // npos when no comment stands directly above the header.
    size_t descriptionLine = std::string::npos;
    bool parameters = false;   // declares parameters: not run by name alone
};

// The test for macro, parameter and item names. Macro and parameter names are pasted into script
// source, so a blank, a quote or a line end must not get through.
bool IsIdentifier(const std::string& s)
{
    if (s.empty() || s.size() > 200 || !isalpha((unsigned char)s[0]))
        return false;
    for (char c : s)
        if (!isalnum((unsigned char)c) && c != '_')
            return false;
    return true;
}

// "Sub Name(...)" / "Public Function Name" -> Name; "" for other lines.
std::string MacroStart(const std::string& line)
{
    // t is matched in lower case while orig keeps the name's spelling; both are cut by the same
    // lengths to stay in step. "Public Function Total(a)" loses 7 characters, then 9, which leaves
    // "Total(a)", cut at the bracket to "Total".
    std::string t = Lower(Trim(line));
    std::string orig = Trim(line);
    for (const char* prefix : {"public ", "private "})
        if (t.compare(0, strlen(prefix), prefix) == 0) {
            t = Trim(t.substr(strlen(prefix)));
            orig = Trim(orig.substr(strlen(prefix)));
        }
    size_t skip = t.compare(0, 4, "sub ") == 0 ? 4 : t.compare(0, 9, "function ") == 0 ? 9 : 0;
    if (!skip)
        return std::string();
    std::string rest = Trim(orig.substr(skip));
    size_t end = rest.find_first_of(" \t(");
    return rest.substr(0, end);
}

// "Sub Name(a, b)" declares parameters; "Sub Name" and "Sub Name()" do not.
bool DeclaresParameters(const std::string& line)
{
    size_t open = line.find('(');
    if (open == std::string::npos)
        return false;
    size_t next = line.find_first_not_of(" \t", open + 1);
    return next != std::string::npos && line[next] != ')';
}

// A macro header "Name" or "Name(Cancel as Boolean, Mode as Long)" as the
// engine's language takes it: "Name()" or "Name(Cancel, Mode)"; "" when bad.
std::string HeaderLine(const std::string& header)
{
    // AddMacro pastes the result after "Sub ", so each name must be a plain identifier and nothing
    // may follow the closing bracket.
    std::string text = Trim(header);
    size_t open = text.find('(');
    std::string name = Trim(text.substr(0, open));
    if (!IsIdentifier(name))
        return std::string();
    if (open == std::string::npos)
        return name + "()";
    size_t close = text.find(')', open);
    if (close == std::string::npos || !Trim(text.substr(close + 1)).empty())
        return std::string();
    std::string list, inner = text.substr(open + 1, close - open - 1);
    // With <= the loop also sees the empty piece after a last comma, so "M(a,)" is refused instead
    // of passing as "M(a)".
    for (size_t pos = 0; pos <= inner.size();) {
        size_t comma = inner.find(',', pos);
        if (comma == std::string::npos)
            comma = inner.size();
        std::string parameter = Trim(inner.substr(pos, comma - pos));
        size_t as = Lower(parameter).find(" as ");
        if (as != std::string::npos)
            parameter = Trim(parameter.substr(0, as));   // the language has no declared types
        // ByVal or ByRef is set aside for the identifier test only and stays in the list: "ByVal n
        // as Long" is added as "ByVal n".
        std::string bare = Lower(parameter).compare(0, 6, "byval ") == 0 || Lower(parameter).compare(0, 6, "byref ") == 0
                               ? Trim(parameter.substr(6))
                               : parameter;
        if (!IsIdentifier(bare))
            return std::string();
        list += (list.empty() ? "" : ", ") + parameter;
        pos = comma + 1;
    }
    return name + "(" + list + ")";
}

bool IsMacroEnd(const std::string& line)
{
    std::string t = Lower(Trim(line));
    return t == "end sub" || t == "end function";
}

// Errors that the engine reports with a dispatch code and no text.
const char* DispatchErrorText(HRESULT hr)
{
    switch (hr) {
    case DISP_E_DIVBYZERO: return "Division by zero";
    case DISP_E_OVERFLOW: return "Overflow";
    case DISP_E_TYPEMISMATCH: return "Type mismatch";
    case DISP_E_UNKNOWNNAME: return "Unknown name";
    case DISP_E_MEMBERNOTFOUND: return "Object doesn't support this property or method";
    case DISP_E_BADPARAMCOUNT: return "Wrong number of arguments";
    case DISP_E_PARAMNOTOPTIONAL: return "Argument not optional";
    case DISP_E_BADINDEX: return "Subscript out of range";
    default: return nullptr;
    }
}

// A named item as a script sees it: every call goes to the object until the
// script's run is stopped, then each call fails, which ends the run (the
// language's own engine cannot be interrupted here).
class ItemProxy : public IDispatch {
public:
    // The flag is shared with the script by shared_ptr, so a proxy that outlives its script still
    // reads a valid flag. A proxy starts with one reference, which goes to whoever asked for it.
    ItemProxy(IDispatch* inner, std::shared_ptr<bool> stopped) : m_inner(inner), m_stopped(std::move(stopped))
    {
        m_inner->AddRef();
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // No other interface is answered, even if the inner object has more, so the engine's calls
        // have to pass Invoke and its stop test.
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        long left = --m_refs;
        if (left == 0) {
            m_inner->Release();
            delete this;
        }
        return ULONG(left);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return m_inner->GetTypeInfoCount(count); }
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override
    {
        return m_inner->GetTypeInfo(index, lcid, info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override
    {
        return m_inner->GetIDsOfNames(iid, names, count, lcid, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* error, UINT* argError) override
    {
        // The flag is read at each call, so a stop takes effect at the macro's next call to a
        // named item; a call already inside the inner object runs to its end.
        if (!*m_stopped)
            return m_inner->Invoke(id, iid, lcid, flags, params, result, error, argError);
        // DISP_E_EXCEPTION tells the caller to look in error, whose description it then has to
        // free.
        if (error) {
            *error = EXCEPINFO();
            error->scode = E_ABORT;
            error->bstrDescription = ::SysAllocString(L"The macro was stopped");
        }
        return DISP_E_EXCEPTION;
    }

private:
    // Private, so that Release is the only way to destroy a proxy.
    virtual ~ItemProxy() = default;
    IDispatch* m_inner;
    std::shared_ptr<bool> m_stopped;
    long m_refs = 1;
};

class Script;

// The engine's way back to its script: it asks here for named items and reports errors here. The
// site is a member of Script and its reference counts are fixed, so the engine must be closed
// before the script goes.
class ScriptSite : public IActiveScriptSite {
public:
    ScriptSite(Script& owner) : m_owner(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IActiveScriptSite) {
            *out = static_cast<IActiveScriptSite*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }   // lives inside its script
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetLCID(LCID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** unk, ITypeInfo** info) override;
    STDMETHODIMP GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
    STDMETHODIMP OnScriptError(IActiveScriptError* error) override;
    STDMETHODIMP OnEnterScript() override { return S_OK; }
    STDMETHODIMP OnLeaveScript() override { return S_OK; }

private:
    Script& m_owner;
};

// One macro file or text with an engine of its own. m_lines is the master copy; Parse derives
// m_macros and the engine from it, so a change of m_lines has to be followed by a parse. A new
// script carries one reference, which SessionScript keeps in m_all.
class Script : public Object<IVBAScript> {
public:
    // Takes over the items known so far; later ones come through AddItem. No engine exists yet, so
    // they are only stored, and Parse tells the engine their names.
    Script(const ItemMap& items, std::shared_ptr<std::string> lastError) : m_site(*this), m_lastError(lastError)
    {
        for (auto& item : items)
            AddItem(item.first, item.second);
    }
    ~Script() override
    {
        // The engine goes first, as it was given a pointer to m_site. m_items holds plain
        // pointers, so their references are dropped by hand.
        CloseEngine();
        for (auto& item : m_items)
            item.second->Release();
    }

    void AddItem(const std::wstring& name, IDispatch* object)
    {
        // Taking the reference first keeps an object alive that replaces itself. A known name
        // needs no second entry in the engine, since GetItemInfo looks the object up here; a new
        // name is told to a loaded engine at once.
        object->AddRef();
        auto it = m_items.find(name);
        if (it != m_items.end()) {
            it->second->Release();
            it->second = object;
        } else {
            m_items[name] = object;
            if (m_engine)
                m_engine->AddNamedItem(name.c_str(), SCRIPTITEM_ISVISIBLE);
        }
    }
    IDispatch* FindItem(const std::wstring& name)
    {
        // The pointer is lent without a reference; the proxy made from it takes its own. Upper and
        // lower case count in the name.
        auto it = m_items.find(name);
        return it == m_items.end() ? nullptr : it->second;
    }
    // The object as this script's macros see it (a reference for the caller).
    IDispatch* Proxy(IDispatch* object) { return new ItemProxy(object, m_stopped); }
    void SetError(const std::string& text) { *m_lastError = text; }

    bool LoadFromFile(const char* path)
    {
        FILE* f = std::fopen(path, "rb");
        if (!f) {
            SetError(std::string("cannot open ") + path);
            return false;
        }
        std::string text;
        char buf[4096];
        size_t n;
        // Reading stops once the limit is passed, so a huge file costs little more than 4 MB of
        // memory before it is refused.
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= kMaxMacroFile)
            text.append(buf, n);
        std::fclose(f);
        if (text.size() > kMaxMacroFile) {
            SetError(std::string(path) + " is larger than 4 MB");
            return false;
        }
        // The path is kept even if the text then fails to parse, so that Reload can try the file
        // again.
        m_path = path;
        return SetText(text);
    }
    // Replaces the whole text and parses it again.
    bool SetText(const std::string& text)
    {
        m_lines = SplitLines(text);
        return Parse();
    }

    // IVBAScript
    BOOL STDMETHODCALLTYPE Init(int script, IScriptStorage*, int argument) override
    {
        m_index = script;
        m_argument = argument;
        return TRUE;
    }
    BOOL STDMETHODCALLTYPE GetPath(CString& out) override
    {
        out = m_path.c_str();
        return !m_path.empty();
    }
    // A script made from text has no path, so it can neither reload nor save.
    BOOL STDMETHODCALLTYPE Reload() override { return !m_path.empty() && LoadFromFile(m_path.c_str()); }
    // a answers 1 for a macro that declares parameters, which RunMacro has no way to supply; b is
    // 0 in each case. description is left as it was when the macro is absent.
    BOOL STDMETHODCALLTYPE MacroExists(LPCSTR name, int* a, int* b, CString* description) override
    {
        const MacroSpan* m = Find(name);
        if (a)
            *a = m && m->parameters ? 1 : 0;
        if (b)
            *b = 0;
        if (m && description)
            *description = m->description.c_str();
        return m != nullptr;
    }
    BOOL STDMETHODCALLTYPE EditMacro(LPCSTR name, int, int* flag, int, int) override
    {
        // No macro editor exists here: editing is done by the macro dialogs'
        // text calls. The request is noted for the tests (MACRO_EDITOR_STANDIN_KEY).
        if (flag)
            *flag = 0;
        HKEY key = nullptr;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, MACRO_EDITOR_STANDIN_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr) == ERROR_SUCCESS) {
            std::string macro = name ? name : "";
            ::RegSetValueExA(key, "LastMacro", 0, REG_SZ, reinterpret_cast<const BYTE*>(macro.c_str()),
                             DWORD(macro.size() + 1));
            ::RegSetValueExA(key, "LastPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_path.c_str()),
                             DWORD(m_path.size() + 1));
            ::RegCloseKey(key);
        }
        SetError("no macro editor is installed");
        return FALSE;
    }
    BOOL STDMETHODCALLTYPE RunMacro(LPCSTR name, int, int* result, int, int) override;
    // name is the macro's name, or its name with a parameter list.
    int STDMETHODCALLTYPE AddMacro(LPCSTR name, LPCSTR description, LPCSTR body, int) override
    {
        // The header already has its brackets, so cutting at the first one gives the bare name for
        // the duplicate test.
        const std::string header = HeaderLine(name ? name : "");
        if (header.empty() || Find(header.substr(0, header.find('(')).c_str())) {
            SetError(std::string("cannot add macro ") + (name ? name : ""));
            return 0;
        }
        // A full copy of the lines, which Commit puts back when the edited text does not parse.
        std::vector<std::string> saved = m_lines;
        // One comment line holds the description, the line before the macro.
        std::string comment;
        // A line break inside the description would end the comment and turn the rest into script
        // code, so the lines are joined: "Opens\r\nthe file" becomes "' Opens the file".
        for (const std::string& line : SplitLines(description ? description : ""))
            if (!Trim(line).empty())
                comment += (comment.empty() ? "" : " ") + Trim(line);
        if (!comment.empty())
            m_lines.push_back("' " + comment);
        m_lines.push_back("Sub " + header);
        AppendBody(m_lines, m_lines.size(), body);
        m_lines.push_back("End Sub");
        return Commit(saved) ? 1 : 0;
    }
    int STDMETHODCALLTYPE SetMacroText(LPCSTR name, int, LPCSTR text) override
    {
        const MacroSpan* m = Find(name);
        if (!m)
            return 0;
        std::vector<std::string> saved = m_lines;
        m_lines.erase(m_lines.begin() + (long)m->first + 1, m_lines.begin() + (long)m->last);
        AppendBody(m_lines, m->first + 1, text);
        return Commit(saved) ? 1 : 0;
    }
    int STDMETHODCALLTYPE DeleteMacro(LPCSTR name) override
    {
        const MacroSpan* m = Find(name);
        if (!m)
            return 0;
        std::vector<std::string> saved = m_lines;
        // The description line goes with its macro; left behind, it could become the description
        // of the next one.
        size_t first = m->descriptionLine != std::string::npos ? m->descriptionLine : m->first;
        m_lines.erase(m_lines.begin() + (long)first, m_lines.begin() + (long)m->last + 1);
        return Commit(saved) ? 1 : 0;
    }
    int STDMETHODCALLTYPE RenameMacro(LPCSTR name, LPCSTR newName) override
    {
        const MacroSpan* m = Find(name);
        // The new name must be free in this script. Find ignores case, so a change of case alone
        // is refused too.
        if (!m || !newName || !IsIdentifier(newName) || Find(newName))
            return 0;
        std::vector<std::string> saved = m_lines;
        std::string& line = m_lines[m->first];
        size_t at = Lower(line).find(Lower(m->name));
        line.replace(at, m->name.size(), newName);
        return Commit(saved) ? 1 : 0;
    }
    BOOL STDMETHODCALLTYPE GetMacroText(LPCSTR name, CString& out) override
    {
        const MacroSpan* m = Find(name);
        out.Empty();
        if (!m)
            return FALSE;
        // Gives the body without header and End line, the form that SetMacroText takes, so a text
        // can be read, changed and put back.
        for (size_t i = m->first + 1; i < m->last; ++i)
            out += (m_lines[i] + "\r\n").c_str();
        return TRUE;
    }
    BOOL STDMETHODCALLTYPE GetMacroDescription(LPCSTR name, CString& out) override
    {
        const MacroSpan* m = Find(name);
        out = m ? m->description.c_str() : "";
        return m != nullptr;
    }
    int STDMETHODCALLTYPE GetMacroNames(CStringArray& out) override
    {
        out.RemoveAll();
        for (const MacroSpan& m : m_macros)
            out.Add(m.name.c_str());
        return (int)out.GetSize();
    }
    BOOL STDMETHODCALLTYPE IsRunning(int) override { return m_running; }
    BOOL STDMETHODCALLTYPE Save() override
    {
        if (m_path.empty())
            return FALSE;
        // Binary mode keeps the CR LF written below as it is; in text mode each LF would gain
        // another CR.
        FILE* f = std::fopen(m_path.c_str(), "wb");
        bool ok = f != nullptr;
        for (size_t i = 0; ok && i < m_lines.size(); ++i)
            ok = std::fprintf(f, "%s\r\n", m_lines[i].c_str()) >= 0;
        // fclose stands before "&& ok" so that the file is closed after a failed write too. Its
        // answer counts, since buffered data may reach the disk only now.
        ok = (f && std::fclose(f) == 0) && ok;
        return ok;
    }
    void STDMETHODCALLTYPE SetSink(IUnknown* sink) override { Hold(m_sink, sink); }
    void STDMETHODCALLTYPE Stop(int, int) override
    {
        // The flag makes the macro's next call to a named item fail; the interrupt is a request to
        // the engine itself. Outside a run there is nothing to stop.
        if (m_engine && m_running) {
            *m_stopped = true;
            m_engine->InterruptScriptThread(SCRIPTTHREADID_ALL, nullptr, 0);
        }
    }
    BOOL STDMETHODCALLTYPE SetRecorderLink(IMacroDialogLink* link, DWORD* cookie) override
    {
        if (!link || !cookie)
            return FALSE;
        // The link is held until RemoveRecorderLink or the next CloseEngine. Cookies count up from
        // 1 and are not reset, so the cookie of a removed link does not match a later one.
        link->AddRef();
        *cookie = ++m_lastCookie;
        m_links[*cookie] = link;
        return TRUE;
    }
    BOOL STDMETHODCALLTYPE RemoveRecorderLink(DWORD cookie) override
    {
        auto it = m_links.find(cookie);
        if (it == m_links.end())
            return FALSE;
        it->second->Release();
        m_links.erase(it);
        return TRUE;
    }

    // Runs the function of that name (with args, or none); the answer in *result.
    bool Call(const char* name, VARIANT* result, DISPPARAMS* args = nullptr);
    // Runs "Session_QueryClose": one declaring (Cancel, UnloadMode) sets Cancel,
    // one without parameters answers it.
    BOOL QueryClose(int* cancel, int mode);

protected:
    void* Query(REFIID iid) override { return iid == IID_IVBAScript ? static_cast<IVBAScript*>(this) : nullptr; }

private:
    ScriptSite m_site;
    std::shared_ptr<std::string> m_lastError;   // shared with the engine that made the script
    ItemMap m_items;
    std::string m_path;
    std::vector<std::string> m_lines;
    std::vector<MacroSpan> m_macros;
    // m_engine and m_parse are two references to one engine object, let go together in
    // CloseEngine. A null m_engine tells Call that nothing can run.
    IActiveScript* m_engine = nullptr;
    IActiveScriptParse32* m_parse = nullptr;
    // TRUE only while Call is inside the macro; Stop and IsRunning go by it.
    BOOL m_running = FALSE;
    std::shared_ptr<bool> m_stopped = std::make_shared<bool>(false);   // the run was stopped
    IUnknown* m_sink = nullptr;
    std::map<DWORD, IMacroDialogLink*> m_links;
    DWORD m_lastCookie = 0;
    int m_index = 0, m_argument = 0;

    // Compares without case, as the language does. The answer points into m_macros and is void
    // after the next Parse. A null name finds nothing, since Parse stores no empty names.
    const MacroSpan* Find(LPCSTR name) const
    {
        std::string n = Lower(name ? name : "");
        for (const MacroSpan& m : m_macros)
            if (Lower(m.name) == n)
                return &m;
        return nullptr;
    }
    // Inserts before index at, which may be the end of lines; a null body adds nothing.
    static void AppendBody(std::vector<std::string>& lines, size_t at, LPCSTR body)
    {
        std::vector<std::string> add = SplitLines(body ? body : "");
        lines.insert(lines.begin() + (long)at, add.begin(), add.end());
    }
    // Keeps an edit only when the new text parses.
    bool Commit(const std::vector<std::string>& saved)
    {
        // A successful parse has made a new engine, so values that macros kept in script-level
        // variables are gone after an edit.
        if (Parse())
            return true;
        // The failed attempt has cleared m_macros and may have closed the engine, so the old text
        // must be parsed again to bring both back.
        m_lines = saved;
        Parse();
        return false;
    }
    void CloseEngine()
    {
        if (m_parse)
            m_parse->Release();
        if (m_engine) {
            // Close makes the engine let go of its site and named items; Release alone would not
            // do so while another reference to the engine exists.
            m_engine->Close();
            m_engine->Release();
        }
        m_parse = nullptr;
        m_engine = nullptr;
        if (m_sink) {
            m_sink->Release();
            m_sink = nullptr;
        }
        for (auto& l : m_links)
            l.second->Release();
        m_links.clear();
    }
    // Finds the macros and gives the text to a fresh engine.
    bool Parse();
};

STDMETHODIMP ScriptSite::GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** unk, ITypeInfo** info)
{
    // Both answers are cleared first, so that no stray pointer is left when the name is unknown or
    // only one of them was asked for.
    if (info)
        *info = nullptr;
    if (unk)
        *unk = nullptr;
    IDispatch* object = m_owner.FindItem(name ? name : L"");
    if (!object)
        return TYPE_E_ELEMENTNOTFOUND;
    // The engine gets a new proxy, not the object itself, and owns its one reference. No type
    // information is offered: *info stays null even when asked for.
    if ((mask & SCRIPTINFO_IUNKNOWN) && unk)
        *unk = m_owner.Proxy(object);
    return S_OK;
}

// Turns the engine's report into one line in the shared error text. The first source that has
// something wins: the description, the language's error number, a known dispatch code, the
// system's message, and last the bare code.
STDMETHODIMP ScriptSite::OnScriptError(IActiveScriptError* error)
{
    EXCEPINFO ei = {};
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    std::string text = "script error";
    if (error && SUCCEEDED(error->GetExceptionInfo(&ei))) {
        // An engine may put off filling in the texts until this function is called, so it has to
        // run before the description is read.
        if (ei.pfnDeferredFillIn)
            ei.pfnDeferredFillIn(&ei);
        // For example, 0x800A0009 without a description has the control facility and becomes
        // "script error 9".
        if (ei.bstrDescription && *ei.bstrDescription)
            text = Narrow(ei.bstrDescription);
        else if (HRESULT_FACILITY(ei.scode) == FACILITY_CONTROL)
            text = "script error " + std::to_string(HRESULT_CODE(ei.scode));   // the language's error number
        else if (const char* known = DispatchErrorText(ei.scode))
            text = known;
        else {
            char buf[256] = {};
            DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       (DWORD)ei.scode, 0, buf, sizeof buf, nullptr);
            // System messages end with a full stop and a line end: "Access is denied.\r\n" becomes
            // "Access is denied".
            while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == '.'))
                buf[--n] = 0;
            if (!n)
                std::snprintf(buf, sizeof buf, "script error 0x%08lX", (unsigned long)ei.scode);
            text = buf;
        }
        ::SysFreeString(ei.bstrDescription);
        ::SysFreeString(ei.bstrSource);
        ::SysFreeString(ei.bstrHelpFile);
    }
    if (error && SUCCEEDED(error->GetSourcePosition(&context, &line, &column)))
        text = "line " + std::to_string(line + 1) + ": " + text;
    m_owner.SetError(text);
    return S_OK;
}

// Works in two stages: the scan fills m_macros from m_lines without any engine, then a new engine
// takes the place of the old one and is given the text. A scan error returns before the second
// stage.
bool Script::Parse()
{
    m_macros.clear();
    MacroSpan open;
    bool inMacro = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // Headers are looked for only outside a macro, so a line in a body that looks like one
        // stays body text.
        if (!inMacro) {
            std::string name = MacroStart(m_lines[i]);
            if (name.empty())
                continue;
            if (!IsIdentifier(name)) {
                SetError("line " + std::to_string(i + 1) + ": bad macro name");
                return false;
            }
            open = MacroSpan();
            open.name = name;
            open.first = i;
            open.parameters = DeclaresParameters(m_lines[i]);
            // Only the line directly above the header counts; a blank line between them leaves the
            // macro without a description.
            if (i > 0 && Trim(m_lines[i - 1]).compare(0, 1, "'") == 0) {
                open.description = Trim(Trim(m_lines[i - 1]).substr(1));
                open.descriptionLine = i - 1;
            }
            inMacro = true;
        } else if (IsMacroEnd(m_lines[i])) {
            open.last = i;
            m_macros.push_back(open);
            inMacro = false;
        }
    }
    // A macro still open at the end of the text has no last line and was not stored, so the whole
    // text is refused.
    if (inMacro) {
        SetError("line " + std::to_string(open.first + 1) + ": " + open.name + " has no End");
        return false;
    }

    // A fresh engine holds the whole text.
    CloseEngine();
    // The engine reports parse errors through OnScriptError into this same text, so whatever
    // stands in it afterwards comes from this attempt.
    m_lastError->clear();
    if (FAILED(::CoCreateInstance(kClsidVBScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                  reinterpret_cast<void**>(&m_engine)))) {
        m_engine = nullptr;
        SetError("the VBScript engine is not installed");
        return false;
    }
    // The parser is initialised before it gets any text, and the site is set before the named
    // items, whose objects the engine fetches through it.
    bool ok = SUCCEEDED(m_engine->QueryInterface(kIidActiveScriptParse32, reinterpret_cast<void**>(&m_parse))) &&
              SUCCEEDED(m_parse->InitNew()) && SUCCEEDED(m_engine->SetScriptSite(&m_site));
    for (auto& item : m_items)
        ok = ok && SUCCEEDED(m_engine->AddNamedItem(item.first.c_str(), SCRIPTITEM_ISVISIBLE));
    std::string text;
    // Each element becomes one line, so the engine's line numbers match the indexes of m_lines.
    for (const std::string& l : m_lines)
        text += l + "\r\n";
    if (ok) {
        EXCEPINFO ei = {};
        // Parsed before the start, so the top level runs only with the first run.
        ok = SUCCEEDED(m_parse->ParseScriptText(Wide(text.c_str()).c_str(), nullptr, nullptr, nullptr, 0, 0, 0,
                                                nullptr, &ei));
        ::SysFreeString(ei.bstrDescription);
        ::SysFreeString(ei.bstrSource);
        ::SysFreeString(ei.bstrHelpFile);
    }
    // A text from OnScriptError says more and is kept; this general one is for steps that fail
    // without a report.
    if (!ok && m_lastError->empty())
        SetError("the script cannot be parsed");
    if (!ok)
        CloseEngine();
    return ok;
}

// Starts the engine if need be, looks the name up among the script's entry points and calls it.
// Success needs both a good result code and an empty error text. The caller must hold a reference
// on the script, since members are used after the macro returns.
bool Script::Call(const char* name, VARIANT* result, DISPPARAMS* args)
{
    if (!m_engine) {
        SetError("the script is not loaded");
        return false;
    }
    // OnScriptError writes here, so the text serves as a second test after the start and after the
    // run; an old message would make a good run look failed.
    m_lastError->clear();
    // The first call moves the engine to the connected state, which runs the script's top-level
    // code; an error there ends the call before the macro is reached.
    if (FAILED(m_engine->SetScriptState(SCRIPTSTATE_CONNECTED)) || !m_lastError->empty()) {
        if (m_lastError->empty())
            SetError("the script cannot start");
        return false;
    }
    IDispatch* dispatch = nullptr;
    if (FAILED(m_engine->GetScriptDispatch(nullptr, &dispatch)) || !dispatch) {
        SetError("the script has no entry points");
        return false;
    }
    std::wstring wname = Wide(name);
    // GetIDsOfNames takes pointers to writable strings, so it is given the buffer of the local
    // copy.
    LPOLESTR names[] = {&wname[0]};
    DISPID id = 0;
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        dispatch->Release();
        SetError(std::string("no macro named ") + name);
        return false;
    }
    DISPPARAMS none = {};
    EXCEPINFO ei = {};
    // The flag is cleared for each run, so a stop meant for the last one does not end this one.
    m_running = TRUE;
    *m_stopped = false;
    hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, args ? args : &none, result, &ei, nullptr);
    m_running = FALSE;
    dispatch->Release();
    // The site's message is preferred, as it can carry the line number; ei is the second choice.
    if (FAILED(hr) && m_lastError->empty())
        SetError(ei.bstrDescription ? Narrow(ei.bstrDescription) : std::string("the macro failed"));
    ::SysFreeString(ei.bstrDescription);
    ::SysFreeString(ei.bstrSource);
    ::SysFreeString(ei.bstrHelpFile);
    return SUCCEEDED(hr) && m_lastError->empty();
}

BOOL Script::RunMacro(LPCSTR name, int, int* result, int, int)
{
    // An unknown name is refused before Call, which would otherwise start the engine and run the
    // top-level code only to fail.
    if (!name || !Find(name)) {
        SetError(std::string("no macro named ") + (name ? name : ""));
        return FALSE;
    }
    VARIANT v;
    ::VariantInit(&v);
    AddRef();   // a macro that closes its session outlives the release of its script
    bool ok = Call(name, &v);
    // A Sub gives an empty value, which becomes 0; a Function's True becomes -1 and "12" becomes
    // 12. An answer that does not convert leaves 0, and the run still counts as successful.
    if (result) {
        *result = 0;
        if (ok && SUCCEEDED(::VariantChangeType(&v, &v, 0, VT_I4)))
            *result = v.lVal;
    }
    ::VariantClear(&v);
    Release();
    return ok;
}

BOOL Script::QueryClose(int* cancel, int mode)
{
    const MacroSpan* m = Find("Session_QueryClose");
    // Stays 0 unless the macro runs well and asks to cancel, so an error inside the macro does not
    // hold up the close.
    if (cancel)
        *cancel = 0;
    if (!m)
        return FALSE;
    if (!m->parameters) {
        int result = 0;
        BOOL ran = RunMacro(m->name.c_str(), 0, &result, 0, 0);
        // Any nonzero answer cancels; True arrives here as -1.
        if (cancel)
            *cancel = result != 0;
        return ran;
    }
    VARIANT cancelled, arguments[2], answer;
    ::VariantInit(&cancelled);
    V_VT(&cancelled) = VT_BOOL;
    V_BOOL(&cancelled) = VARIANT_FALSE;
    ::VariantInit(&arguments[0]);
    V_VT(&arguments[0]) = VT_I4;   // arguments go last first
    V_I4(&arguments[0]) = mode;
    ::VariantInit(&arguments[1]);
    // As arguments are passed in reverse, this is the macro's first parameter. It refers to
    // cancelled, so what the macro assigns to Cancel can be read there after the call.
    V_VT(&arguments[1]) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&arguments[1]) = &cancelled;
    DISPPARAMS params = {arguments, nullptr, 2, 0};
    ::VariantInit(&answer);
    AddRef();
    bool ok = Call(m->name.c_str(), &answer, &params);
    // The macro may have stored another type; a number such as 1 is converted to True before the
    // test.
    if (ok && cancel && SUCCEEDED(::VariantChangeType(&cancelled, &cancelled, 0, VT_BOOL)))
        *cancel = V_BOOL(&cancelled) != VARIANT_FALSE;
    ::VariantClear(&answer);
    ::VariantClear(&cancelled);
    Release();
    return ok;
}

// The engine of one session. It is also the session script (IVBAScript):
// the macros of every loaded index together, looked up in index order;
// macros added to it go into the user macro file.
class SessionScript : public Object<ISessionScript>, public IVBAScript {
public:
    ~SessionScript() override
    {
        // Drops just this object's references. A script that someone else still holds lives on,
        // with its own references to the items and its share of the error text.
        for (Script* s : m_all)
            s->Release();
        for (auto& item : m_items)
            item.second->Release();
        for (auto& link : m_links)
            link.second->Release();
        SetSink(nullptr);
    }
    // Both base interfaces bring their own IUnknown methods. These three override both sets, so
    // there is one reference count whichever interface a caller uses.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return Object::QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return Object::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Object::Release(); }

    // ISessionScript
    BOOL STDMETHODCALLTYPE Init(COrvaBaseDoc* document) override
    {
        m_document = document;
        return TRUE;
    }
    BOOL STDMETHODCALLTYPE LoadScript(int index, LPCSTR path, IVBAScript** out) override
    {
        if (out)
            *out = nullptr;
        // The old script leaves its slot but stays in m_all, so a macro of it that is still
        // running keeps its script. A null path only empties the slot, and a failed load leaves it
        // empty.
        auto it = m_slots.find(index);
        if (it != m_slots.end())
            m_slots.erase(it);
        if (!path)
            return TRUE;
        Script* s = Make();
        if (!s->LoadFromFile(path))
            return FALSE;
        s->Init(index, nullptr, 0);
        m_slots[index] = s;
        return Give(s, out);
    }
    BOOL STDMETHODCALLTYPE LoadText(LPCSTR text, IVBAScript** out) override
    {
        if (out)
            *out = nullptr;
        // This script gets no slot, so its macros are reached through *out and not by name through
        // the session script; StopAll still finds it in m_all.
        Script* s = Make();
        return s->SetText(text ? text : "") && Give(s, out);
    }
    BOOL STDMETHODCALLTYPE LoadFile(LPCSTR path, IVBAScript** out) override
    {
        if (out)
            *out = nullptr;
        Script* s = Make();
        return path && s->LoadFromFile(path) && Give(s, out);
    }
    BOOL STDMETHODCALLTYPE AddNamedItem(LPCSTR name, IDispatch* object) override
    {
        // Scripts use the item by this name, so it has to be an identifier.
        if (!name || !IsIdentifier(name) || !object)
            return FALSE;
        std::wstring w = Wide(name);
        object->AddRef();
        auto it = m_items.find(w);
        if (it != m_items.end())
            it->second->Release();
        // Kept here for scripts made later; the loop below hands the item to those made before,
        // including ones no longer in a slot.
        m_items[w] = object;
        for (Script* s : m_all)
            s->AddItem(w, object);
        return TRUE;
    }
    BOOL STDMETHODCALLTYPE GetScript(int index, IVBAScript** out) override
    {
        if (!out)
            return FALSE;
        auto it = m_slots.find(index);
        *out = it == m_slots.end() ? nullptr : it->second;
        // The caller gets a reference of its own and has to release it.
        if (*out)
            (*out)->AddRef();
        return *out != nullptr;
    }
    void STDMETHODCALLTYPE SetDebugMode(BOOL on) override { m_debug = on; }
    BOOL STDMETHODCALLTYPE GetLastErrorText(CString& out) override
    {
        // All scripts of the session write to this one text, so it tells of the latest load, edit
        // or run, whichever script it concerned.
        out = m_lastError->c_str();
        return !m_lastError->empty();
    }
    void STDMETHODCALLTYPE StopAll() override
    {
        // Goes through m_all and not m_slots, to reach replaced scripts and those without a slot.
        for (Script* s : m_all)
            s->Stop(0, 0);
    }
    BOOL STDMETHODCALLTYPE QueryClose(int* cancel, int flag) override
    {
        if (cancel)
            *cancel = 0;
        // The first script in this order that has the macro decides for the session; the others
        // are not asked. Without such a macro the answer is TRUE with *cancel 0.
        for (int index : {SCRIPT_INDEX_USER, SCRIPT_INDEX_WORKGROUP, SCRIPT_INDEX_OTHER}) {
            auto it = m_slots.find(index);
            if (it == m_slots.end() || !it->second->MacroExists("Session_QueryClose", nullptr, nullptr, nullptr))
                continue;
            return it->second->QueryClose(cancel, flag);
        }
        return TRUE;
    }

    // IVBAScript: the session script
    BOOL STDMETHODCALLTYPE Init(int, IScriptStorage*, int) override { return TRUE; }
    BOOL STDMETHODCALLTYPE GetPath(CString& out) override
    {
        Script* user = Slot(SCRIPT_INDEX_USER);
        if (!user)
            out.Empty();
        return user && user->GetPath(out);
    }
    BOOL STDMETHODCALLTYPE Reload() override
    {
        BOOL ok = TRUE;
        // Reload stands before "&& ok", so each slot is tried even after one has failed.
        for (auto& slot : m_slots)
            ok = slot.second->Reload() && ok;
        return ok;
    }
    BOOL STDMETHODCALLTYPE MacroExists(LPCSTR name, int* a, int* b, CString* description) override
    {
        Script* s = Holder(name);
        if (s)
            return s->MacroExists(name, a, b, description);
        if (a)
            *a = 0;
        if (b)
            *b = 0;
        return FALSE;
    }
    BOOL STDMETHODCALLTYPE EditMacro(LPCSTR name, int r1, int* flag, int r2, int r3) override
    {
        Script* s = Holder(name);
        // A name that no script holds goes to the user macro file, the one that takes new macros.
        if (!s)
            s = Slot(SCRIPT_INDEX_USER);
        return s ? s->EditMacro(name, r1, flag, r2, r3) : Missing(name);
    }
    BOOL STDMETHODCALLTYPE RunMacro(LPCSTR name, int mode, int* result, int r1, int r2) override
    {
        Script* s = Holder(name);
        return s ? s->RunMacro(name, mode, result, r1, r2) : Missing(name);
    }
    int STDMETHODCALLTYPE AddMacro(LPCSTR name, LPCSTR description, LPCSTR body, int reserved) override
    {
        Script* user = Slot(SCRIPT_INDEX_USER);
        if (!user) {
            SetError("no user macro file is loaded");
            return 0;
        }
        // && stops at the first failure, so the file is written only after the edited text has
        // parsed.
        return user->AddMacro(name, description, body, reserved) && user->Save() ? 1 : 0;
    }
    int STDMETHODCALLTYPE SetMacroText(LPCSTR name, int reserved, LPCSTR text) override
    {
        Script* s = Holder(name);
        return s && s->SetMacroText(name, reserved, text) && s->Save() ? 1 : 0;
    }
    int STDMETHODCALLTYPE DeleteMacro(LPCSTR name) override
    {
        Script* s = Holder(name);
        return s && s->DeleteMacro(name) && s->Save() ? 1 : 0;
    }
    int STDMETHODCALLTYPE RenameMacro(LPCSTR name, LPCSTR newName) override
    {
        Script* s = Holder(name);
        // The new name must be free in every slot; otherwise Holder could find another file's
        // macro under it.
        return s && !Holder(newName) && s->RenameMacro(name, newName) && s->Save() ? 1 : 0;
    }
    BOOL STDMETHODCALLTYPE GetMacroText(LPCSTR name, CString& out) override
    {
        Script* s = Holder(name);
        if (!s)
            out.Empty();
        return s && s->GetMacroText(name, out);
    }
    BOOL STDMETHODCALLTYPE GetMacroDescription(LPCSTR name, CString& out) override
    {
        Script* s = Holder(name);
        if (!s)
            out.Empty();
        return s && s->GetMacroDescription(name, out);
    }
    int STDMETHODCALLTYPE GetMacroNames(CStringArray& out) override
    {
        out.RemoveAll();
        // Names are compared without case and the lowest index wins. That is the script Holder
        // picks, so the list shows one entry for each macro that can be run by name.
        std::map<std::string, bool> seen;
        for (auto& slot : m_slots) {
            CStringArray names;
            slot.second->GetMacroNames(names);
            for (int i = 0; i < names.GetSize(); ++i)
                if (!seen[Lower((LPCSTR)names[i])]) {
                    seen[Lower((LPCSTR)names[i])] = true;
                    out.Add(names[i]);
                }
        }
        return (int)out.GetSize();
    }
    BOOL STDMETHODCALLTYPE IsRunning(int reserved) override
    {
        // Covers all scripts made, as StopAll does, since one without a slot may be running.
        for (Script* s : m_all)
            if (s->IsRunning(reserved))
                return TRUE;
        return FALSE;
    }
    BOOL STDMETHODCALLTYPE Save() override
    {
        BOOL ok = TRUE;
        for (auto& slot : m_slots)
            ok = slot.second->Save() && ok;
        return ok;
    }
    void STDMETHODCALLTYPE SetSink(IUnknown* sink) override { Hold(m_sink, sink); }
    void STDMETHODCALLTYPE Stop(int, int) override { StopAll(); }
    // The session script keeps its links itself: the user file's script may
    // be replaced while a link is held.
    BOOL STDMETHODCALLTYPE SetRecorderLink(IMacroDialogLink* link, DWORD* cookie) override
    {
        if (!link || !cookie)
            return FALSE;
        link->AddRef();
        *cookie = ++m_lastCookie;
        m_links[*cookie] = link;
        return TRUE;
    }
    BOOL STDMETHODCALLTYPE RemoveRecorderLink(DWORD cookie) override
    {
        auto it = m_links.find(cookie);
        if (it == m_links.end())
            return FALSE;
        it->second->Release();
        m_links.erase(it);
        return TRUE;
    }

protected:
    void* Query(REFIID iid) override
    {
        // The casts must come before the change to void*: the two bases lie at different
        // addresses, and a caller would use the wrong method table otherwise.
        if (iid == IID_ISessionScript)
            return static_cast<ISessionScript*>(this);
        if (iid == IID_IVBAScript)
            return static_cast<IVBAScript*>(this);
        return nullptr;
    }

private:
    COrvaBaseDoc* m_document = nullptr;
    BOOL m_debug = FALSE;
    ItemMap m_items;
    std::vector<Script*> m_all;          // every script made, one reference each
    // These pointers are borrowed from m_all, so taking a script out of its slot needs no Release.
    std::map<int, Script*> m_slots;      // in index order
    std::shared_ptr<std::string> m_lastError = std::make_shared<std::string>();
    IUnknown* m_sink = nullptr;
    std::map<DWORD, IMacroDialogLink*> m_links;
    DWORD m_lastCookie = 0;

    Script* Make()
    {
        // The new script's one reference belongs to m_all, so callers of Make do not release it,
        // even when loading fails.
        Script* s = new Script(m_items, m_lastError);
        m_all.push_back(s);
        return s;
    }
    Script* Slot(int index)
    {
        auto it = m_slots.find(index);
        return it == m_slots.end() ? nullptr : it->second;
    }
    // The first loaded index that has the macro.
    Script* Holder(LPCSTR name)
    {
        // The map is walked in rising index order, which settles whose macro runs when two files
        // have one of the same name.
        for (auto& slot : m_slots)
            if (slot.second->MacroExists(name, nullptr, nullptr, nullptr))
                return slot.second;
        return nullptr;
    }
    BOOL Missing(LPCSTR name)
    {
        SetError(std::string("no macro named ") + (name ? name : ""));
        return FALSE;
    }
    void SetError(const std::string& text) { *m_lastError = text; }
    static BOOL Give(Script* s, IVBAScript** out)
    {
        // out may be null when the caller wants no pointer. The answer is TRUE either way, so the
        // call can end a chain of conditions.
        if (out) {
            s->AddRef();
            *out = s;
        }
        return TRUE;
    }
};

}  // namespace

// SessionScript has two IUnknown bases, so the cast has to choose one. The object starts with one
// reference, which goes to the caller.
IUnknown* CreateSessionScript() { return static_cast<ISessionScript*>(new SessionScript); }

}  // namespace comp
