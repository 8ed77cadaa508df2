// Run-time library loading over dlopen, with fake modules that tests register by file name (the GPU
// management library is loaded this way and is absent on most machines).
#include "kfx_win32_driver.h"

#include "platform/os/text.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <mutex>

namespace kfx::win32 {
namespace {

struct FakeModule {
    std::string fileName; // lower case, no folder
    std::map<std::string, void*> exports;
};

std::mutex modulesLock;
std::list<FakeModule> fakeModules; // a list: handles point at its elements

std::string lowerFileName(std::string path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return path;
}

FakeModule* findFake(HMODULE module) {
    for (FakeModule& fake : fakeModules)
        if (reinterpret_cast<HMODULE>(&fake) == module) return &fake;
    return nullptr;
}

} // namespace

void registerFakeModule(const std::string& fileName, std::map<std::string, void*> exports) {
    std::lock_guard lock(modulesLock);
    fakeModules.push_back({lowerFileName(fileName), std::move(exports)});
}

void removeFakeModules() {
    std::lock_guard lock(modulesLock);
    fakeModules.clear();
}

} // namespace kfx::win32

using namespace kfx::win32;

extern "C" {

HMODULE WINAPI LoadLibraryW(LPCWSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = kfx::os::utf16ToUtf8(fileName);
    {
        std::lock_guard lock(modulesLock);
        const std::string name = lowerFileName(path);
        for (FakeModule& fake : fakeModules)
            if (fake.fileName == name) return reinterpret_cast<HMODULE>(&fake);
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) SetLastError(ERROR_MOD_NOT_FOUND);
    return static_cast<HMODULE>(handle);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!module || !procName) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = nullptr;
    {
        std::lock_guard lock(modulesLock);
        if (FakeModule* fake = findFake(module)) {
            const auto found = fake->exports.find(procName);
            symbol = found == fake->exports.end() ? nullptr : found->second;
        } else {
            symbol = dlsym(module, procName);
        }
    }
    if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(modulesLock);
        if (findFake(module)) return TRUE;
    }
    return dlclose(module) == 0 ? TRUE : FALSE;
}

} // extern "C"
