// Process-level kernel calls: the last error, environment variables, the temp folder, memory figures, the
// processor count and the no-op module and common-control initialisers.
#include "kfx_win32_driver.h"

#include "platform/os/folders.h"
#include "platform/os/text.h"

#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace kfx::win32::detail {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

std::atomic<bool> memoryOverridden{false};
std::atomic<std::uint64_t> overrideTotal{0};
std::atomic<std::uint64_t> overrideAvail{0};

// Reads "Name:   value kB" lines of a /proc file; missing fields read as 0.
std::uint64_t procKilobytes(const char* file, const char* field) {
    std::ifstream in(file);
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtoull(line.c_str() + length + 1, nullptr, 10);
    }
    return 0;
}

// Copies `text` with its NUL into a caller buffer of `capacity` characters, with Windows' return rule:
// the characters copied without the NUL, or the size needed with the NUL when the buffer is too small.
DWORD returnText(const std::u16string& text, LPWSTR buffer, DWORD capacity) {
    if (!buffer || capacity < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
    kfx::os::copyCut(buffer, capacity, text);
    return static_cast<DWORD>(text.size());
}

} // namespace
} // namespace kfx::win32::detail

namespace kfx::win32 {

void setMemoryFigures(std::uint64_t totalPhysBytes, std::uint64_t availPhysBytes) {
    detail::overrideTotal.store(totalPhysBytes);
    detail::overrideAvail.store(availPhysBytes);
    detail::memoryOverridden.store(true);
}

void useSystemMemoryFigures() {
    detail::memoryOverridden.store(false);
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

DWORD WINAPI GetLastError() {
    return lastError;
}

void WINAPI SetLastError(DWORD code) {
    lastError = code;
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD capacity) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* value = std::getenv(kfx::os::utf16ToUtf8(name).c_str());
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    return returnText(kfx::os::utf8ToUtf16(value), buffer, capacity);
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
    const std::string key = kfx::os::utf16ToUtf8(name);
    if (key.empty() || key.find('=') != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int failed =
        value ? setenv(key.c_str(), kfx::os::utf16ToUtf8(value).c_str(), 1) : unsetenv(key.c_str());
    if (failed) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failed ? FALSE : TRUE;
}

// The folder ends with a separator, as Windows' does (here '/').
DWORD WINAPI GetTempPathW(DWORD capacity, LPWSTR buffer) {
    std::string folder = kfx::os::temporaryFolder();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return returnText(kfx::os::utf8ToUtf16(folder), buffer, capacity);
}

BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    constexpr std::uint64_t kib = 1024;
    std::uint64_t total = procKilobytes("/proc/meminfo", "MemTotal") * kib;
    std::uint64_t avail = procKilobytes("/proc/meminfo", "MemAvailable") * kib;
    if (memoryOverridden.load()) {
        total = overrideTotal.load();
        avail = overrideAvail.load();
    }
    if (total == 0) {
        SetLastError(ERROR_CANTREAD);
        return FALSE;
    }
    const std::uint64_t swapTotal = procKilobytes("/proc/meminfo", "SwapTotal") * kib;
    const std::uint64_t swapFree = procKilobytes("/proc/meminfo", "SwapFree") * kib;
    // The user-mode address space of 64-bit Windows (128 TB).
    constexpr std::uint64_t totalVirtual = 0x7FFFFFFE0000ull;
    const std::uint64_t usedVirtual = procKilobytes("/proc/self/status", "VmSize") * kib;
    status->dwMemoryLoad = static_cast<DWORD>(avail >= total ? 0 : (total - avail) * 100 / total);
    status->ullTotalPhys = total;
    status->ullAvailPhys = avail < total ? avail : total;
    status->ullTotalPageFile = total + swapTotal;
    status->ullAvailPageFile = status->ullAvailPhys + swapFree;
    status->ullTotalVirtual = totalVirtual;
    status->ullAvailVirtual = usedVirtual < totalVirtual ? totalVirtual - usedVirtual : 0;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

DWORD WINAPI GetActiveProcessorCount(WORD group) {
    if (group != ALL_PROCESSOR_GROUPS && group != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<DWORD>(std::thread::hardware_concurrency());
}

// Linux sends no thread notifications to a library, so there is nothing to switch off.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
    return module ? TRUE : FALSE;
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

void WINAPI InitCommonControls() {}

} // extern "C"
