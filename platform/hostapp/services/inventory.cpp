// The inventory of installed components, read from the module registry.
#include "services.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace svc {
namespace {

// The tree below this key has two levels that count: a subkey is a category, and a subkey of that
// is an item.
const char kModulesKey[] = "Software\\Orvanel\\Modules";

// A handle from OpenItem is the address of one of these. The pointers in children do not own;
// nodes_ does.
struct Node {
    std::string name;
    int kind;
    ITEMInfo info{};
    std::vector<Node*> children;
};

// False leaves out as an empty string, also when the value is too long for size bytes, so callers
// may use the buffer without looking at the result.
bool ReadText(HKEY key, const char* value, char* out, DWORD size)
{
    DWORD type = 0, bytes = size;
    if (RegGetValueA(key, nullptr, value, RRF_RT_REG_SZ, &type, out, &bytes) != ERROR_SUCCESS) {
        out[0] = 0;
        return false;
    }
    return true;
}

// Cuts text to size - 1 characters and always ends it with a zero.
void CopyText(char* out, size_t size, const std::string& text)
{
    lstrcpynA(out, text.c_str(), int(size));
}

std::vector<std::string> ListOnce(HKEY key)
{
    std::vector<std::string> names;
    // Room for 255 characters, the registry's limit for a key name, and the terminator.
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    return names;
}

FILETIME WriteTime(HKEY key)
{
    // A failed query leaves the time zero; two failures compare equal, so SubkeyNames then accepts
    // its first listing.
    FILETIME t = {};
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &t);
    return t;
}

// The names of a key's subkeys. Enumeration goes by index, so a sibling that
// another process adds or removes meanwhile can shift a name past the cursor;
// a reading counts only when the key's write time, which every added or
// removed subkey moves, is the same before and after it.
std::vector<std::string> SubkeyNames(HKEY key)
{
    std::vector<std::string> names;
    for (int tries = 0; tries < 64; ++tries) {
        FILETIME before = WriteTime(key);
        names = ListOnce(key);
        FILETIME after = WriteTime(key);
        if (CompareFileTime(&before, &after) == 0)
            break;
        // The first eight retries only give up the time slice, later ones sleep 1 ms. If the key
        // never settles, the 64th listing is returned as it is.
        Sleep(tries < 8 ? 0 : 1);
    }
    return names;
}

// Load builds a tree of root, categories and items; the public calls answer from it under mutex_.
// OpenKey and GetKeyStrings work beside the tree: their handles stand for registry paths, and the
// two kinds of handle are not interchangeable.
class Inventory : public ComObject<IInventoryManager2> {
public:
    Inventory() { Load(); }

    HRESULT STDMETHODCALLTYPE Refresh() override
    {
        // Load takes no lock itself, and mutex_ is not recursive, so the lock belongs here.
        std::lock_guard<std::mutex> lock(mutex_);
        Load();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EnumItem(HANDLE parent, int index, int* kind, CString* name) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Node* p = Resolve(parent);
        if (!p)
            return E_INVALIDARG;
        // Children are only appended, so an index keeps its meaning across Refresh. With three
        // children, indexes 0 to 2 answer and 3 gives S_FALSE, which ends a caller's loop.
        if (index < 0 || size_t(index) >= p->children.size())
            return S_FALSE;
        const Node* n = p->children[index];
        if (kind)
            *kind = n->kind;
        if (name)
            *name = n->name.c_str();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetItemInfo(HANDLE item, ITEMInfo* out) override
    {
        if (!out)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        const Node* n = Resolve(item);
        // A null item resolves to the root, which describes no component, so it is refused here
        // although it is a valid parent elsewhere.
        if (!n || n == root_)
            return E_INVALIDARG;
        *out = n->info;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE OpenItem(HANDLE parent, LPCSTR name, HANDLE* out) override
    {
        if (!out || !name)
            return E_POINTER;
        *out = nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        const Node* p = Resolve(parent);
        if (!p)
            return E_INVALIDARG;
        for (Node* c : p->children)
            if (lstrcmpiA(c->name.c_str(), name) == 0) {
                *out = c;
                return S_OK;
            }
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }

    HRESULT STDMETHODCALLTYPE OpenKey(HANDLE parent, LPCSTR name, HANDLE* out) override
    {
        if (!out || !name)
            return E_POINTER;
        *out = nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        // Looks only among OpenKey's handles: a node from OpenItem is refused, and null means the
        // Modules key itself.
        const std::string* base = parent ? KeyPath(parent) : nullptr;
        if (parent && !base)
            return E_INVALIDARG;
        // One level per call: "A" under null gives Modules\A, then "B" under that handle gives
        // Modules\A\B.
        if (!*name || std::strchr(name, '\\'))
            return E_INVALIDARG;
        std::string path = (base ? *base : std::string(kModulesKey)) + "\\" + name;
        HKEY key;
        // Opened only to prove that the key exists and can be read; the handle given out is the
        // stored path, not this HKEY.
        LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
        if (error != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(error);
        RegCloseKey(key);
        // The same path in any letter case gets the same handle, so repeated opens do not grow
        // keys_.
        for (const auto& k : keys_)
            if (lstrcmpiA(k->c_str(), path.c_str()) == 0) {
                *out = k.get();
                return S_OK;
            }
        keys_.push_back(std::make_unique<std::string>(path));
        *out = keys_.back().get();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetKeyStrings(HANDLE handle, InventoryKeyStrings* out) override
    {
        if (!out)
            return E_POINTER;
        std::string path;
        {
            // The path is copied under the lock so that the registry reads below run without it.
            std::lock_guard<std::mutex> lock(mutex_);
            const std::string* p = KeyPath(handle);
            if (!p)
                return E_INVALIDARG;
            path = *p;
        }
        HKEY key;
        LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
        if (error != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(error);
        // The order fixes the meaning of out->text: 0 is ShortName, 1 Description, 2 Name.
        const char* names[3] = {"ShortName", "Description", "Name"};
        for (int i = 0; i < 3; ++i) {
            char text[256] = {};
            out->text[i] = ReadText(key, names[i], text, sizeof text) ? text : "";
        }
        RegCloseKey(key);
        return S_OK;
    }

protected:
    void* QueryOther(REFIID iid) override
    {
        return iid == IID_IInventoryManager2 ? static_cast<IInventoryManager2*>(this) : nullptr;
    }

private:
    // A handle is valid while it names a node of this inventory; nodes of an
    // earlier load stay alive, so handles given out never dangle.
    const Node* Resolve(HANDLE h) const
    {
        if (!h)
            return root_;
        // Compares addresses and never reads through h, so an unknown handle is refused without
        // being dereferenced.
        for (const auto& n : nodes_)
            if (n.get() == h)
                return n.get();
        return nullptr;
    }

    Node* NewNode(const std::string& name, int kind)
    {
        nodes_.push_back(std::make_unique<Node>());
        Node* n = nodes_.back().get();
        n->name = name;
        n->kind = kind;
        CopyText(n->info.name, sizeof n->info.name, name);
        return n;
    }

    // Keeps a node found earlier under the same name, so handles stay usable.
    Node* Child(Node* parent, const std::string& name, int kind)
    {
        // A match keeps the spelling and kind it was first given.
        for (Node* c : parent->children)
            if (lstrcmpiA(c->name.c_str(), name.c_str()) == 0)
                return c;
        Node* n = NewNode(name, kind);
        parent->children.push_back(n);
        return n;
    }

    void Load()
    {
        // Comes before the early return, so Resolve(nullptr) finds a root even when the Modules
        // key cannot be opened.
        if (!root_)
            root_ = NewNode("", INVENTORY_CATEGORY);
        HKEY modules;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kModulesKey, 0, KEY_READ, &modules) != ERROR_SUCCESS)
            return;
        for (const std::string& category : SubkeyNames(modules)) {
            HKEY ck;
            if (RegOpenKeyExA(modules, category.c_str(), 0, KEY_READ, &ck) != ERROR_SUCCESS)
                continue;
            Node* cat = Child(root_, category, INVENTORY_CATEGORY);
            for (const std::string& item : SubkeyNames(ck)) {
                HKEY ik;
                if (RegOpenKeyExA(ck, item.c_str(), 0, KEY_READ, &ik) != ERROR_SUCCESS)
                    continue;
                char clsid[64];
                CLSID id;
                // A subkey without a readable CLSID makes no node; one listed by an earlier load
                // keeps its old info.
                if (ReadText(ik, "CLSID", clsid, sizeof clsid) && CLSIDFromString(WideOf(clsid).c_str(), &id) == S_OK) {
                    Node* n = Child(cat, item, INVENTORY_ITEM);
                    n->info.clsid = id;
                    // ReadText empties the field on failure, so a value deleted since the last
                    // load does not linger.
                    ReadText(ik, "Description", n->info.description, sizeof n->info.description);
                    ReadText(ik, "Path", n->info.path, sizeof n->info.path);
                    ReadText(ik, "ShortName", n->info.shortName, sizeof n->info.shortName);
                    // Relative to kModulesKey, as in "Category\Item".
                    CopyText(n->info.moduleKey, sizeof n->info.moduleKey, category + "\\" + item);
                }
                RegCloseKey(ik);
            }
            RegCloseKey(ck);
        }
        RegCloseKey(modules);
    }

    static std::wstring WideOf(const char* s)
    {
        wchar_t w[64];
        // The length -1 converts the terminator too, so w is a complete string whenever n is above
        // 0.
        int n = MultiByteToWideChar(CP_ACP, 0, s, -1, w, 64);
        return n > 0 ? std::wstring(w) : std::wstring();
    }

    // The registry path of a key handle of OpenKey, null for another handle.
    const std::string* KeyPath(HANDLE h) const
    {
        for (const auto& k : keys_)
            if (k.get() == h)
                return k.get();
        return nullptr;
    }

    std::mutex mutex_;
    // Each string has its own allocation, so its address, which is the handle, survives growth of
    // the vector.
    std::vector<std::unique_ptr<std::string>> keys_;   // paths under HKEY_LOCAL_MACHINE
    // Nothing is erased before the inventory itself goes; Resolve depends on that.
    std::vector<std::unique_ptr<Node>> nodes_;
    Node* root_ = nullptr;
};

}  // namespace

IUnknown* CreateInventory() { return static_cast<IInventoryManager2*>(new Inventory); }

}  // namespace svc
