// Module registration (registry and the in-process table) and the search
// for a module key's resources in a language.
#include "cvu_internal.h"

#include <shlwapi.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace cvu {
CRITICAL_SECTION& Lock()
{
    // Built on first use, so a global CModuleRegistration in another source can take the lock in
    // its constructor, whatever the order in which globals are set up.
    static CRITICAL_SECTION cs = [] {
        CRITICAL_SECTION c;
        InitializeCriticalSection(&c);
        return c;
    }();
    return cs;
}
}  // namespace cvu

using cvu::AutoLock;

namespace {

// One registered descriptor of a module in this process. The descriptor is held by address, which
// is also how UnregisterModule recognises it, so the caller's array must stay in place while the
// entry exists.
struct ModuleEntry {
    std::string key;   // lower case
    LANGID langID;
    HINSTANCE hInstance;
    const ModuleDescriptor* pDescriptor;
};

std::vector<ModuleEntry>& Table()
{
    // Kept in order of registration; where several entries match, the first one is used.
    static std::vector<ModuleEntry> t;
    return t;
}
// LANGID of each descriptor's registration object.
std::map<const ModuleDescriptor*, LANGID>& RegLangs()
{
    // Keyed by the descriptor's address and not its contents: RegisterModule finds the language
    // only when given the same array as the CModuleRegistration object.
    static std::map<const ModuleDescriptor*, LANGID> m;
    return m;
}
// Language modules loaded as data from the registry, by (key, LANGID).
std::map<std::pair<std::string, LANGID>, HMODULE>& DataModules()
{
    static std::map<std::pair<std::string, LANGID>, HMODULE> m;
    return m;
}

CVU_REG_OBSERVER g_pfnObserver = nullptr;
void* g_pObserverContext = nullptr;

// Copies callback and context together under the lock, so they always belong to each other, and
// calls outside it, so an observer does not hold up other threads. A call already under way can
// therefore still reach an observer that has just been replaced.
void Observe(CVU_REG_EVENT event, const ModuleDescriptor* pDesc, HINSTANCE hInst, LPCSTR text)
{
    CVU_REG_OBSERVER pfn;
    void* ctx;
    {
        AutoLock lock;
        pfn = g_pfnObserver;
        ctx = g_pObserverContext;
    }
    if (pfn)
        pfn(event, pDesc, hInst, text, ctx);
}

// Table keys and looked-up keys both pass through here, which makes module keys case-insensitive.
// Null becomes the empty key.
std::string Lower(LPCSTR s)
{
    std::string r = s ? s : "";
    if (!r.empty())
        CharLowerBuffA(&r[0], (DWORD)r.size());
    return r;
}

// The key of the table: the resource key, else the module key.
LPCSTR ResourceKeyOf(const ModuleDescriptor& d)
{
    // The result may be "" but is never null, so callers test its first character.
    if (d.resourceKey && *d.resourceKey)
        return d.resourceKey;
    return d.moduleKey ? d.moduleKey : "";
}

// A descriptor without a module key stands for a language module; it is filed under the resource
// key of the module it belongs to.
BOOL IsLanguageDescriptor(const ModuleDescriptor& d)
{
    return !d.moduleKey || !*d.moduleKey;
}

CString ModulePath(HINSTANCE hInst)
{
    char path[MAX_PATH + 1] = {0};
    DWORD n = GetModuleFileNameA(hInst, path, MAX_PATH);
    // A full buffer means that the path was cut, and a cut path is treated as none.
    return n && n < MAX_PATH ? CString(path) : CString();
}

CString ModuleSubkey(LPCSTR key)
{
    CString s = CVU_MODULES_KEY "\\";
    s += key;
    return s;
}

CString LangSubkey(LPCSTR key, LANGID langID)
{
    CString s = ModuleSubkey(key);
    // Four hex digits, so 0x409 ends in "\Languages\0409". Writing, reading and deleting all build
    // the name here and so agree on it.
    s.AppendFormat("\\Languages\\%04X", (unsigned)langID);
    return s;
}

CString ClsidText(const CLSID& clsid)
{
    // The text is 38 characters with braces and dashes, so it fits with its NUL.
    char text[40] = {0};
    snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned long)clsid.Data1,
             clsid.Data2, clsid.Data3, clsid.Data4[0], clsid.Data4[1], clsid.Data4[2], clsid.Data4[3],
             clsid.Data4[4], clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
    return text;
}

BOOL SetString(HKEY hKey, LPCSTR name, LPCSTR value)
{
    // The size of a REG_SZ value includes its NUL.
    return RegSetValueExA(hKey, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1) == ERROR_SUCCESS;
}

BOOL SetDword(HKEY hKey, LPCSTR name, DWORD value)
{
    return RegSetValueExA(hKey, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value) == ERROR_SUCCESS;
}

// Missing key, missing value, wrong type and a value too long for the buffer all give an empty
// string, so callers test only for that. REG_EXPAND_SZ comes back with its variables unexpanded.
CString ReadString(HKEY root, LPCSTR subkey, LPCSTR name)
{
    char buf[MAX_PATH * 2] = {0};
    // One byte is held back for the NUL written below, as a registry string may be stored without
    // one.
    DWORD cb = sizeof buf - 1, type = 0;
    HKEY hKey;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return CString();
    LONG rc = RegQueryValueExA(hKey, name, nullptr, &type, (BYTE*)buf, &cb);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString();
    buf[cb < sizeof buf ? cb : sizeof buf - 1] = 0;
    return buf;
}

// Compares the bare file name without regard to case: "C:\App\Foo.dll" matches "foo.dll". A
// fileName with a directory in it matches nothing.
BOOL FileNameMatches(const CString& path, LPCSTR fileName)
{
    return !path.IsEmpty() && fileName && lstrcmpiA(PathFindFileNameA(path), fileName) == 0;
}

// Deletes subkey when it holds neither values nor subkeys; then its parents
// up to the modules root, on the same condition.
void PruneEmpty(CString subkey)
{
    const CString root = CVU_MODULES_KEY;
    // The modules root itself is never deleted: the loop ends once the path is no longer than the
    // root's.
    while (subkey.GetLength() > root.GetLength()) {
        HKEY hKey;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return;
        DWORD nSubkeys = 0, nValues = 0;
        RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &nSubkeys, nullptr, nullptr, &nValues, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(hKey);
        // RegDeleteKeyA refuses a key that has subkeys but not one that has values, so the values
        // must be counted here.
        if (nSubkeys || nValues || RegDeleteKeyA(HKEY_LOCAL_MACHINE, subkey) != ERROR_SUCCESS)
            return;
        int slash = subkey.ReverseFind('\\');
        if (slash < 0)
            return;
        subkey = subkey.Left(slash);
    }
}

}  // namespace

// ---- CModuleInstance -------------------------------------------------------

void CModuleInstance::SetInstance(HINSTANCE hInstance)
{
    m_hInstance = hInstance;
}

// ---- CModuleRegistration ---------------------------------------------------

CModuleRegistration::CModuleRegistration(HINSTANCE hInstance, int nDescriptors,
                                         const ModuleDescriptor* pDescriptors, LANGID langID)
    : m_hInstance(hInstance),
      m_nDescriptors(pDescriptors && nDescriptors > 0 ? nDescriptors : 0),
      m_pDescriptors(pDescriptors),
      m_langID(langID ? langID : 0x409)
{
    // RegisterModule reads these entries, so this object has to exist before that call; otherwise
    // the module is entered as 0x409.
    AutoLock lock;
    for (int i = 0; i < m_nDescriptors; i++)
        RegLangs()[&m_pDescriptors[i]] = m_langID;
}

CModuleRegistration::~CModuleRegistration()
{
    // Entries already in the module table keep the language they were given.
    AutoLock lock;
    for (int i = 0; i < m_nDescriptors; i++)
        RegLangs().erase(&m_pDescriptors[i]);
}

// Writes one key per descriptor under HKEY_LOCAL_MACHINE. A failure does not stop the loop: the
// other descriptors are still written and the result is FALSE.
BOOL CModuleRegistration::Register()
{
    BOOL ok = TRUE;
    const CString path = ModulePath(m_hInstance);
    for (int i = 0; i < m_nDescriptors; i++) {
        const ModuleDescriptor& d = m_pDescriptors[i];
        // Told before anything is checked or written, so the observer also hears of descriptors
        // that then fail.
        Observe(CVU_REG_REGISTER, &d, m_hInstance, path);
        const BOOL lang = IsLanguageDescriptor(d);
        if (path.IsEmpty() || !*ResourceKeyOf(d)) {
            ok = FALSE;
            continue;
        }
        const CString subkey = lang ? LangSubkey(ResourceKeyOf(d), m_langID) : ModuleSubkey(d.moduleKey);
        HKEY hKey;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) !=
            ERROR_SUCCESS) {
            ok = FALSE;
            continue;
        }
        // The helpers return exactly 0 or 1, so &= collects the failures while the remaining
        // values are still written.
        ok &= SetString(hKey, "Path", path);
        ok &= SetString(hKey, "Description", d.description ? d.description : "");
        // A language key holds only path and description; the rest describes the module itself.
        if (!lang) {
            if (d.clsid)
                ok &= SetString(hKey, "CLSID", ClsidText(*d.clsid));
            ok &= SetString(hKey, "ShortName", d.shortName ? d.shortName : "");
            ok &= SetDword(hKey, "Type", (DWORD)d.typeCode);
            ok &= SetDword(hKey, "Number", (DWORD)d.moduleNumber);
        }
        RegCloseKey(hKey);
    }
    return ok;
}

BOOL CModuleRegistration::RegisterClasses()
{
    BOOL ok = TRUE;
    const CString path = ModulePath(m_hInstance);
    for (int i = 0; i < m_nDescriptors; i++) {
        const ModuleDescriptor& d = m_pDescriptors[i];
        Observe(CVU_REG_CLASSES, &d, m_hInstance, path);
        // Having no class is not a failure.
        if (!d.clsid)
            continue;
        const CString subkey = "CLSID\\" + ClsidText(*d.clsid);
        HKEY hKey, hServer;
        if (path.IsEmpty() || RegCreateKeyExA(HKEY_CLASSES_ROOT, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey,
                                              nullptr) != ERROR_SUCCESS) {
            ok = FALSE;
            continue;
        }
        // A null name sets the key's default value, which is also where Unregister reads the
        // server path.
        ok &= SetString(hKey, nullptr, d.description ? d.description : "");
        if (RegCreateKeyExA(hKey, "InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &hServer, nullptr) ==
            ERROR_SUCCESS) {
            ok &= SetString(hServer, nullptr, path);
            ok &= SetString(hServer, "ThreadingModel", "Apartment");
            RegCloseKey(hServer);
        } else {
            ok = FALSE;
        }
        RegCloseKey(hKey);
    }
    return ok;
}

// Removes only keys whose stored path ends in lpszFileName, so a key since taken over by a file of
// another name stays. Returns TRUE when at least one was removed; without a file name the observer
// is told but nothing is deleted.
BOOL CModuleRegistration::Unregister(LPCSTR lpszFileName)
{
    BOOL any = FALSE;
    for (int i = 0; i < m_nDescriptors; i++) {
        const ModuleDescriptor& d = m_pDescriptors[i];
        Observe(CVU_REG_UNREGISTER, &d, m_hInstance, lpszFileName);
        if (!lpszFileName || !*lpszFileName || !*ResourceKeyOf(d))
            continue;
        if (IsLanguageDescriptor(d)) {
            const CString subkey = LangSubkey(ResourceKeyOf(d), m_langID);
            if (FileNameMatches(ReadString(HKEY_LOCAL_MACHINE, subkey, "Path"), lpszFileName)) {
                SHDeleteKeyA(HKEY_LOCAL_MACHINE, subkey);
                // With "...\Languages\0409" gone, this removes "Languages" if it is empty, and
                // then the module's key on the same condition.
                PruneEmpty(subkey.Left(subkey.ReverseFind('\\')));
                any = TRUE;
            }
        } else {
            const CString subkey = ModuleSubkey(d.moduleKey);
            if (FileNameMatches(ReadString(HKEY_LOCAL_MACHINE, subkey, "Path"), lpszFileName)) {
                HKEY hKey;
                if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_WRITE, &hKey) == ERROR_SUCCESS) {
                    // The values go one by one because the key may still hold language subkeys
                    // that belong to other files.
                    for (LPCSTR name : {"Path", "CLSID", "ShortName", "Description", "Type", "Number"})
                        RegDeleteValueA(hKey, name);
                    RegCloseKey(hKey);
                }
                PruneEmpty(subkey);   // the language subkeys, if any, stay
                any = TRUE;
            }
        }
        if (d.clsid) {
            const CString subkey = "CLSID\\" + ClsidText(*d.clsid);
            if (FileNameMatches(ReadString(HKEY_CLASSES_ROOT, subkey + "\\InprocServer32", nullptr), lpszFileName)) {
                SHDeleteKeyA(HKEY_CLASSES_ROOT, subkey);
                any = TRUE;
            }
        }
    }
    return any;
}

// ---- The in-process table ----------------------------------------------------

BOOL RegisterModule(int nDescriptors, const ModuleDescriptor* pDescriptors, HINSTANCE hInstance)
{
    if (!pDescriptors || nDescriptors <= 0 || !hInstance)
        return FALSE;
    for (int i = 0; i < nDescriptors; i++) {
        const ModuleDescriptor& d = pDescriptors[i];
        {
            AutoLock lock;
            auto it = RegLangs().find(&d);
            const LANGID lang = it != RegLangs().end() ? it->second : 0x409;
            // Registering twice adds a second entry; duplicates are not merged.
            Table().push_back({Lower(ResourceKeyOf(d)), lang, hInstance, &d});
        }
        // Outside the block above, so the lock is already released when the observer runs.
        Observe(CVU_REG_MODULE, &d, hInstance, ResourceKeyOf(d));
    }
    return TRUE;
}

BOOL UnregisterModule(int nDescriptors, const ModuleDescriptor* pDescriptors, HINSTANCE hInstance)
{
    if (!pDescriptors || nDescriptors <= 0)
        return FALSE;
    BOOL found = FALSE;
    for (int i = 0; i < nDescriptors; i++) {
        const ModuleDescriptor& d = pDescriptors[i];
        {
            AutoLock lock;
            auto& t = Table();
            // Takes out one entry per descriptor, so each RegisterModule needs its own call. The
            // loop must stop after erase, which invalidates the iterator.
            for (auto it = t.begin(); it != t.end(); ++it) {
                if (it->pDescriptor == &d && it->hInstance == hInstance) {
                    t.erase(it);
                    found = TRUE;
                    break;
                }
            }
        }
        Observe(CVU_UNREG_MODULE, &d, hInstance, ResourceKeyOf(d));
    }
    return found;
}

// Matches the language exactly, with no fallback. A langID of 0 finds nothing, since entries are
// never stored with it.
HINSTANCE FindModuleInstance(LPCSTR lpszModuleKey, LANGID langID)
{
    const std::string key = Lower(lpszModuleKey);
    AutoLock lock;
    for (const ModuleEntry& e : Table())
        if (e.key == key && e.langID == langID)
            return e.hInstance;
    return nullptr;
}

void SetRegistrationObserver(CVU_REG_OBSERVER pfn, void* pContext)
{
    AutoLock lock;
    g_pfnObserver = pfn;
    g_pObserverContext = pContext;
}

// ---- Languages ---------------------------------------------------------------

namespace {
// Read without the lock and changed by InterlockedExchange, so a reader sees either the old or the
// new value.
volatile LONG g_currentLang = 0x409;
volatile LONG g_defaultLang = 0x409;
// 0 means that dialogs follow the current language.
volatile LONG g_dialogLang = 0;


// The registered language module of (key, LANGID), loaded as data once.
HMODULE DataModule(LPCSTR key, LANGID langID)
{
    const auto id = std::make_pair(Lower(key), langID);
    {
        // The lock is held only for the lookup, not while the registry is read and the file
        // loaded.
        AutoLock lock;
        auto it = DataModules().find(id);
        if (it != DataModules().end())
            return it->second;
    }
    // A failure is not remembered, so a language module installed later is found by the next call.
    const CString path = ReadString(HKEY_LOCAL_MACHINE, LangSubkey(key, langID), "Path");
    if (path.IsEmpty())
        return nullptr;
    // Resources only: no code of the file runs.
    HMODULE hMod = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!hMod)
        return nullptr;
    AutoLock lock;
    // Another thread may have loaded the same module in the meantime. Its handle then stays in the
    // map and is returned, and the extra load is given back.
    auto ins = DataModules().insert({id, hMod});
    if (!ins.second)
        FreeLibrary(hMod);
    return ins.first->second;
}

}  // namespace

LANGID cvu::Effective(LANGID langID)
{
    return langID ? langID : (LANGID)g_currentLang;
}

std::vector<HINSTANCE> cvu::Candidates(LPCSTR lpszModuleKey, LANGID langID)
{
    std::vector<HINSTANCE> out;
    // A module can match in several of the steps below; it keeps its first and best place.
    auto add = [&out](HINSTANCE h) {
        if (h && std::find(out.begin(), out.end(), h) == out.end())
            out.push_back(h);
    };
    const std::string key = Lower(lpszModuleKey);
    HINSTANCE exact = FindModuleInstance(lpszModuleKey, langID);
    add(exact);
    // The registry is asked only when no module of this process serves the language. 0x409 is left
    // out because those resources are in the module itself.
    if (!exact && langID != 0x409)
        add(DataModule(lpszModuleKey, langID));
    add(FindModuleInstance(lpszModuleKey, 0x409));
    AutoLock lock;
    // Last come the key's modules in other languages, in order of registration, so that a text in
    // the wrong language is preferred to none.
    for (const ModuleEntry& e : Table())
        if (e.key == key)
            add(e.hInstance);
    return out;
}

namespace {
HRSRC FindIn(HINSTANCE hInst, LPCSTR name, LPCSTR type, LANGID langID)
{
    // The two calls take type and name in opposite order. The second leaves the choice of language
    // to the system.
    HRSRC h = FindResourceExA(hInst, type, name, langID);
    return h ? h : FindResourceA(hInst, name, type);
}
}  // namespace

LANGID GetCurrentLangID() { return (LANGID)g_currentLang; }
void SetCurrentLangID(LANGID langID)
{
    // 0 is ignored: Effective replaces 0 with this value, so it has to be a real language.
    if (langID)
        InterlockedExchange(&g_currentLang, langID);
}
LANGID GetDefaultLangID() { return (LANGID)g_defaultLang; }
void SetDefaultLangID(LANGID langID)
{
    if (langID)
        InterlockedExchange(&g_defaultLang, langID);
}
LANGID GetDialogLangID() { return g_dialogLang ? (LANGID)g_dialogLang : GetCurrentLangID(); }
// Unlike the setters above this accepts 0, which makes dialogs follow the current language again.
void SetDialogLangID(LANGID langID) { InterlockedExchange(&g_dialogLang, langID); }

// Answers without loading anything: a module registered in this process counts, then a registered
// path whose file exists.
BOOL IsLanguageModuleAvailable(LPCSTR lpszModuleKey, LANGID langID)
{
    if (!lpszModuleKey || !*lpszModuleKey)
        return FALSE;
    if (FindModuleInstance(lpszModuleKey, langID))
        return TRUE;
    const CString path = ReadString(HKEY_LOCAL_MACHINE, LangSubkey(lpszModuleKey, langID), "Path");
    // A language path whose file is gone gives FALSE, for 0x409 as well; the module's own entry is
    // not tried then.
    if (!path.IsEmpty())
        return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    // English is the module's own language.
    return langID == 0x409 && !ReadString(HKEY_LOCAL_MACHINE, ModuleSubkey(lpszModuleKey), "Path").IsEmpty();
}

BOOL FindLocalizedResource(LPCSTR lpszName, LPCSTR lpszType, LPCSTR lpszModuleKey, LANGID langID,
                           HINSTANCE* phInstance, HRSRC* phResource)
{
    // Cleared before any check, so both outputs are null on every failure. Either pointer may be
    // null when the caller does not need it.
    if (phInstance)
        *phInstance = nullptr;
    if (phResource)
        *phResource = nullptr;
    if (!lpszName || !lpszType)
        return FALSE;
    langID = cvu::Effective(langID);
    for (HINSTANCE h : cvu::Candidates(lpszModuleKey, langID)) {
        if (HRSRC r = FindIn(h, lpszName, lpszType, langID)) {
            if (phInstance)
                *phInstance = h;
            if (phResource)
                *phResource = r;
            return TRUE;
        }
    }
    // Not a registered module's: the class library's resource chain.
    HINSTANCE h = AfxFindResourceHandle(lpszName, lpszType);
    // AfxFindResourceHandle returns a default module even when it finds nothing, so only this
    // search shows whether the resource exists.
    HRSRC r = h ? FindIn(h, lpszName, lpszType, langID) : nullptr;
    if (!r)
        return FALSE;
    if (phInstance)
        *phInstance = h;
    if (phResource)
        *phResource = r;
    return TRUE;
}

// Returns the module that holds the template, or null when none does.
HINSTANCE FindLocalizedDialog(UINT nIDTemplate, LPCSTR lpszModuleKey, LANGID langID)
{
    HINSTANCE h = nullptr;
    return FindLocalizedResource(MAKEINTRESOURCEA(nIDTemplate), (LPCSTR)RT_DIALOG, lpszModuleKey, langID, &h,
                                 nullptr)
               ? h
               : nullptr;
}

BOOL cvu::LoadStringFrom(HINSTANCE hInst, UINT nID, LANGID langID, CString& out)
{
    // String resources are stored in blocks of sixteen, numbered from 1: ID 1000 is in block 63
    // (1000 / 16 = 62, plus 1) at index 8.
    HRSRC hRes = FindIn(hInst, MAKEINTRESOURCEA((nID >> 4) + 1), (LPCSTR)RT_STRING, langID);
    if (!hRes)
        return FALSE;
    HGLOBAL hData = LoadResource(hInst, hRes);
    const WORD* p = hData ? (const WORD*)LockResource(hData) : nullptr;
    DWORD words = SizeofResource(hInst, hRes) / sizeof(WORD);
    if (!p)
        return FALSE;
    // Sixteen counted strings; every length is checked against the block.
    DWORD at = 0;
    for (UINT i = 0; i < (nID & 15); i++) {
        if (at >= words)
            return FALSE;
        // Steps over the length word and its characters; an unused string is a lone 0 word and so
        // takes one step.
        at += 1 + p[at];
    }
    // A length of 0 means that the ID is not defined, which lets the caller go on to the next
    // module.
    if (at >= words || p[at] == 0 || at + 1 + p[at] > words)
        return FALSE;
    const int len = p[at];
    const LPCWSTR text = (LPCWSTR)(p + at + 1);
    // The first call only measures, as one character may take more than one byte in the ANSI code
    // page. Until here out is untouched.
    int n = WideCharToMultiByte(CP_ACP, 0, text, len, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return FALSE;
    LPSTR buf = out.GetBufferSetLength(n);
    WideCharToMultiByte(CP_ACP, 0, text, len, buf, n, nullptr, nullptr);
    // The length is passed because the resource text has no NUL, so the conversion writes none.
    out.ReleaseBuffer(n);
    return TRUE;
}
