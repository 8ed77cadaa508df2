// String tables: the strings a module registers (its .rc STRINGTABLE), found again by module and id
// through LoadStringW.
#include "resources.h"

#include "platform/os/text.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace kfx::win32::detail {
namespace {

// Per module: id -> text. The texts are the module's own static data, kept by pointer.
std::map<HINSTANCE, std::map<int, const WCHAR*>>& stringTables() {
    static std::map<HINSTANCE, std::map<int, const WCHAR*>> tables;
    return tables;
}

} // namespace
} // namespace kfx::win32::detail

namespace kfx::win32 {

bool registerStringTable(std::span<const StringResource> strings) {
    if (strings.empty()) return true;
    std::map<int, const WCHAR*>& table = detail::stringTables()[detail::moduleOf(strings.data())];
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const int id = strings[i].id;
        const bool repeated = std::any_of(strings.begin(), strings.begin() + std::ptrdiff_t(i),
                                          [id](const StringResource& s) { return s.id == id; });
        if (id < 0 || id > 0xFFFF || table.count(id) || repeated) return false;
    }
    for (const StringResource& s : strings)
        table.emplace(s.id, s.text ? s.text : TEXT(""));
    return true;
}

} // namespace kfx::win32

extern "C" {

int WINAPI LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int capacity) {
    const auto& tables = kfx::win32::detail::stringTables();
    const auto table = tables.find(module);
    const WCHAR* text = nullptr;
    if (table != tables.end()) {
        const auto found = table->second.find(int(id));
        if (found != table->second.end()) text = found->second;
    }
    if (!buffer || capacity < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        if (capacity > 0) buffer[0] = u'\0';
        return 0;
    }
    const std::u16string_view string(text);
    if (capacity == 0) {
        *reinterpret_cast<const WCHAR**>(buffer) = text;
        return int(string.size());
    }
    return int(kfx::os::copyCut(buffer, std::size_t(capacity), string));
}

} // extern "C"
