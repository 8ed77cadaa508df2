// The resource tables: dialog templates and icons registered by the module that owns them, found again
// by module handle and id; LoadImageW and DestroyIcon over the icon table. A library registers its tables as
// it loads and never takes them back, so an entry remembers where its library lay: once that library is
// unloaded (and maybe loaded again elsewhere), the entry's address names nothing of it, and the entry is
// dropped rather than read.
#include "resources.h"

#include "window_system.h"

#include <dlfcn.h>

#include <algorithm>
#include <list>
#include <string>
#include <unordered_map>

namespace kfx::win32::detail {
namespace {

// Where the library holding `address` is loaded: its file and load address (empty when none holds it).
struct LoadedAt {
    std::string file;
    const void* base = nullptr;
    bool operator==(const LoadedAt&) const = default;
};

LoadedAt loadedAt(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    return {info.dli_fname, info.dli_fbase};
}

template <class Table> struct Registered {
    WORD id;
    const Table* table;
    LoadedAt library; // as it was when the table was registered
};

// Whether the entry's library is still the one loaded where it was.
template <class Table> bool stillLoaded(const Registered<Table>& entry) {
    return entry.library.base && loadedAt(entry.table) == entry.library;
}

std::vector<Registered<DialogTemplate>>& dialogs() {
    static std::vector<Registered<DialogTemplate>> list;
    return list;
}

std::vector<Registered<IconImage>>& icons() {
    static std::vector<Registered<IconImage>> list;
    return list;
}

struct LoadedIcon {
    const IconImage* image;
    bool shared;
};
std::unordered_map<HICON, LoadedIcon> loadedIcons;
std::uintptr_t nextIcon = 0x90000;

template <class Table>
const Table* find(const std::vector<Registered<Table>>& list, HINSTANCE module, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    for (const auto& entry : list)
        if (entry.id == id && stillLoaded(entry) && moduleOf(entry.table) == module) return entry.table;
    return nullptr;
}

template <class Table> bool add(std::vector<Registered<Table>>& list, WORD id, const Table& table) {
    std::erase_if(list, [](const auto& entry) { return !stillLoaded(entry); });
    const HINSTANCE module = moduleOf(&table);
    if (std::any_of(list.begin(), list.end(),
                    [&](const auto& entry) { return entry.id == id && moduleOf(entry.table) == module; }))
        return false;
    list.push_back({id, &table, loadedAt(&table)});
    return true;
}

} // namespace

// The same handle the host got when it loaded that library. The program itself is the null module, as
// GetModuleHandleW(NULL) names it.
HINSTANCE moduleOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return nullptr;
    void* program = dlopen(nullptr, RTLD_LAZY);
    dlclose(handle);
    dlclose(program);
    return handle == program ? nullptr : static_cast<HINSTANCE>(handle);
}

const DialogTemplate* findDialogTemplate(HINSTANCE module, LPCWSTR name) {
    return find(dialogs(), module, name);
}

const IconImage* iconImage(HICON icon) {
    const auto found = loadedIcons.find(icon);
    return found == loadedIcons.end() ? nullptr : found->second.image;
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

bool registerDialogTemplate(WORD id, const DialogTemplate& dialog) {
    return detail::add(detail::dialogs(), id, dialog);
}

bool registerIconResource(WORD id, const IconImage& icon) {
    return detail::add(detail::icons(), id, icon);
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

// Icons only; the image is one size whatever size is asked for.
HANDLE WINAPI LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int, int, UINT flags) {
    const IconImage* image = type == IMAGE_ICON ? find(icons(), module, name) : nullptr;
    if (!image) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const bool shared = (flags & LR_SHARED) != 0;
    if (shared)
        for (const auto& [handle, loaded] : loadedIcons)
            if (loaded.shared && loaded.image == image) return handle;
    const HICON handle = reinterpret_cast<HICON>(nextIcon);
    nextIcon += 4;
    loadedIcons.emplace(handle, LoadedIcon{image, shared});
    return handle;
}

// A shared icon belongs to the system and is not destroyed.
BOOL WINAPI DestroyIcon(HICON icon) {
    const auto found = loadedIcons.find(icon);
    if (found == loadedIcons.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!found->second.shared) loadedIcons.erase(found);
    return TRUE;
}

} // extern "C"
