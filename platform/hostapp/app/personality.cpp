// Personality modules: found by name, loaded, asked for their classes.
#include "app/hostint.h"

#include <host/cvutil32.h>

#include <map>

namespace {

// Turns a personality name or the registry's list of modules into MFC document templates.
// FindModule maps a name to a file, and Load takes that file, asks its exported query function for
// three runtime classes and adds a template built from them to the application. Load and
// LoadRegistered share one map of finished templates, so a module gets a single template per path.
// Failures come back as text in the error argument.
const char kPersonalityKey[] = CVU_MODULES_KEY "\\Personality";

typedef BOOL (*PersonalityQuery)(CRuntimeClass** doc, CRuntimeClass** frame, CRuntimeClass** view, UINT* templateId);

// Module file (lower case) -> its template, for modules already loaded.
std::map<CString, CMultiDocTemplate*>& LoadedTemplates()
{
    // Being a local static, the map is built on first use and lasts until the program ends.
    static std::map<CString, CMultiDocTemplate*> loaded;
    return loaded;
}

CString BaseName(const CString& path)
{
    int slash = path.ReverseFind('\\');
    CString name = slash >= 0 ? path.Mid(slash + 1) : path;
    int dot = name.ReverseFind('.');
    // Only the last dot counts, so "a.b.dll" gives "a.b". A name that starts with its only dot,
    // such as ".dll", stays whole.
    return dot > 0 ? name.Left(dot) : name;
}

// Paths of the registered personalities.
CStringArray& RegisteredPaths(CStringArray& out)
{
    HKEY root = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPersonalityKey, 0, KEY_READ, &root) != ERROR_SUCCESS)
        return out;
    char sub[256];
    // Subkeys that can't be opened are skipped, but the first enumeration error, normally the end
    // of the list, stops the loop.
    for (DWORD i = 0; ::RegEnumKeyA(root, i, sub, sizeof sub) == ERROR_SUCCESS; ++i) {
        HKEY h = nullptr;
        if (::RegOpenKeyExA(root, sub, 0, KEY_READ, &h) != ERROR_SUCCESS)
            continue;
        char path[MAX_PATH] = {};
        // One byte is held back from the zeroed buffer, so the path ends in a null even if the
        // registry value was stored without one.
        DWORD size = sizeof path - 1, type = 0;
        if (::RegQueryValueExA(h, "Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS &&
            type == REG_SZ && path[0])
            out.Add(path);
        ::RegCloseKey(h);
    }
    ::RegCloseKey(root);
    return out;
}

}  // namespace

CString CPersonalityLoader::FindModule(const CString& name, CString& error)
{
    CStringArray registered;
    RegisteredPaths(registered);
    // A registered module wins over one beside the program, but only if its file still exists; a
    // stale entry falls through to the next candidate.
    for (INT_PTR i = 0; i < registered.GetSize(); ++i)
        if (BaseName(registered[i]).CompareNoCase(name) == 0 &&
            ::GetFileAttributesA(registered[i]) != INVALID_FILE_ATTRIBUTES)
            return registered[i];
    char exe[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    CString dir(exe, n < MAX_PATH ? (int)n : 0);
    dir = dir.Left(dir.ReverseFind('\\') + 1);
    CString path = dir + name + ".dll";
    if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return path;
    error.Format("personality module %s.dll not found (not registered, not in %s)", (LPCSTR)name, (LPCSTR)dir);
    return CString();
}

CMultiDocTemplate* CPersonalityLoader::Load(const CString& path, CString& error)
{
    // Lower case makes two spellings of the same path share one entry. The file itself is loaded
    // by the path as given.
    CString key = path;
    key.MakeLower();
    auto found = LoadedTemplates().find(key);
    if (found != LoadedTemplates().end())
        return found->second;
    HMODULE module = ::LoadLibraryA(path);
    if (!module) {
        error.Format("personality module %s cannot be loaded (error %lu)", (LPCSTR)path, ::GetLastError());
        return nullptr;
    }
    // The cast goes through void* because GetProcAddress returns a function pointer of an
    // unrelated type.
    PersonalityQuery query = reinterpret_cast<PersonalityQuery>(
        reinterpret_cast<void*>(::GetProcAddress(module, "IsOrvanelPersonalityDLL")));
    CRuntimeClass *doc = nullptr, *frame = nullptr, *view = nullptr;
    UINT templateId = 0;
    if (!query) {
        error.Format("%s is not a personality module (no IsOrvanelPersonalityDLL)", (LPCSTR)path);
    } else if (!query(&doc, &frame, &view, &templateId)) {
        // The module must hand over classes that MFC can use as document, MDI child and view. A
        // null create function means the class can't be created dynamically, which the template
        // needs.
        error.Format("personality module %s declined to start", (LPCSTR)path);
    } else if (!doc || !frame || !view || !doc->IsDerivedFrom(RUNTIME_CLASS(CDocument)) ||
               !frame->IsDerivedFrom(RUNTIME_CLASS(CMDIChildWnd)) || !view->IsDerivedFrom(RUNTIME_CLASS(CView)) ||
               !doc->m_pfnCreateObject || !frame->m_pfnCreateObject || !view->m_pfnCreateObject) {
        error.Format("personality module %s gave unusable document, frame or view classes", (LPCSTR)path);
    } else {
        // The module stays loaded from here on, since the template points at runtime classes
        // inside it.
        CMultiDocTemplate* tmpl = new CMultiDocTemplate(templateId, doc, frame, view);
        AfxGetApp()->AddDocTemplate(tmpl);
        LoadedTemplates()[key] = tmpl;
        return tmpl;
    }
    ::FreeLibrary(module);
    // Each refusal above ends here with its reason set and this call's load undone; nothing
    // entered the map, so a later call tries again.
    return nullptr;
}

// One bad module is traced and skipped, so the others still load. A path registered twice counts
// twice, as Load answers the second time from its map.
int CPersonalityLoader::LoadRegistered()
{
    CStringArray registered;
    RegisteredPaths(registered);
    int count = 0;
    for (INT_PTR i = 0; i < registered.GetSize(); ++i) {
        CString error;
        if (Load(registered[i], error))
            ++count;
        else
            TRACE("%s\n", (LPCSTR)error);
    }
    return count;
}
