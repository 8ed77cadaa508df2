// Run-time library loading over dlopen, with fake modules that tests place in a folder or on the search
// path (the GPU management library is loaded this way and is absent on most machines).
#include "kfx_win32_driver.h"

#include "platform/os/text.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <mutex>
#include <vector>

namespace kfx::win32 {
namespace {

struct FakeModule {
    std::string path; // lower case, backslashes; a bare file name lies in the program's folder
    std::map<std::string, void*> exports;
};

std::mutex modulesLock;
std::list<FakeModule> fakeModules; // a list: handles point at its elements
std::vector<std::string> requests;

// Paths compare without regard to case or to the kind of slash.
std::string normalisedPath(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return c == '/' ? '\\' : static_cast<char>(std::tolower(c)); });
    return path;
}

bool isBareName(const std::string& path) {
    return path.find('\\') == std::string::npos;
}

// A path with a folder names one file. A bare name is looked for along the search path: the program's
// folder first (where a planted copy would lie), then the system folder.
FakeModule* findFakeFile(const std::string& request) {
    const std::string wanted = normalisedPath(request);
    const std::string inSystemFolder = normalisedPath(kSystemFolder) + "\\" + wanted;
    for (const std::string& path :
         isBareName(wanted) ? std::vector{wanted, inSystemFolder} : std::vector{wanted})
        for (FakeModule& fake : fakeModules)
            if (fake.path == path) return &fake;
    return nullptr;
}

FakeModule* findFake(HMODULE module) {
    for (FakeModule& fake : fakeModules)
        if (reinterpret_cast<HMODULE>(&fake) == module) return &fake;
    return nullptr;
}

} // namespace

void registerFakeModule(const std::string& path, std::map<std::string, void*> exports) {
    std::lock_guard lock(modulesLock);
    fakeModules.push_back({normalisedPath(path), std::move(exports)});
}

void removeFakeModules() {
    std::lock_guard lock(modulesLock);
    fakeModules.clear();
    requests.clear();
}

std::vector<std::string> loadLibraryRequests() {
    std::lock_guard lock(modulesLock);
    return requests;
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
        requests.push_back(path);
        if (FakeModule* fake = findFakeFile(path)) return reinterpret_cast<HMODULE>(fake);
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

UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT capacity) {
    const std::u16string folder = kfx::os::utf8ToUtf16(kSystemFolder);
    if (!buffer || capacity < folder.size() + 1) return static_cast<UINT>(folder.size() + 1);
    kfx::os::copyCut(buffer, capacity, folder);
    return static_cast<UINT>(folder.size());
}

} // extern "C"
