// The registry calls: HKEY_CURRENT_USER loaded from its file on first use and, at each change, read again
// and saved (a temporary file of its own, then rename) under a lock shared with other processes;
// HKEY_LOCAL_MACHINE read-only from the table the host sets. Errors are the ones Windows reports:
// ERROR_FILE_NOT_FOUND for missing keys and values, ERROR_MORE_DATA for a small buffer.
#include "registry_store.h"
#include "window_system.h"

#include "kfx_win32_driver.h"
#include "platform/os/file_replacement.h"
#include "platform/os/folders.h"
#include "platform/os/regular_file.h"
#include "platform/os/text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

namespace kfx::win32::detail {
namespace {

// Far beyond the few keys of settings a user's hive holds; a larger file is taken as damaged.
constexpr std::uintmax_t kRegistryFileLimit = std::uintmax_t(64) << 20;

enum class Root { CurrentUser, LocalMachine };

struct OpenKey {
    Root root;
    std::u16string path; // folded
};

struct RegistryState {
    bool loaded = false;
    std::string filePath; // empty: nowhere to keep HKEY_CURRENT_USER
    std::string problem;
    std::string said; // the problem said last; cleared by a save that succeeds
    std::function<void(const std::string&)> listener;
    RegistryHive currentUser;
    RegistryHive localMachine;
    std::unordered_map<HKEY, OpenKey> handles;
    std::uintptr_t nextHandle = 0x60000;
};

RegistryState& state() {
    static RegistryState instance;
    return instance;
}

// A problem is said once while it lasts: a panel writes its layout at every change, and a hive that cannot
// be saved would say so at each.
void report(const std::string& problem) {
    RegistryState& s = state();
    s.problem = problem;
    if (problem == s.said) return;
    s.said = problem;
    if (s.listener)
        s.listener(problem);
    else
        std::cerr << "kfx-win32 registry: " << problem << "\n";
}

// Set by the host (kfx --registry) or a test: a folder of the run's own, apart from the user's hive.
std::string privateFolder;

// HKEY_CURRENT_USER's file: in the private folder when one is given (by the host, else by
// KFX_REGISTRY_FOLDER), else under the application-data folder, shared by every run of the user.
std::string registryFile() {
    std::string folder = privateFolder;
    if (folder.empty())
        if (const char* variable = std::getenv("KFX_REGISTRY_FOLDER")) folder = variable;
    if (!folder.empty()) return folder + "/HKEY_CURRENT_USER.reg";
    const std::string appData = kfx::os::applicationDataFolder();
    return appData.empty() ? std::string() : appData + "/kfx-win32/HKEY_CURRENT_USER.reg";
}

// A file that cannot be read as a registry is moved aside, not overwritten, and reported.
void loadCurrentUser() {
    RegistryState& s = state();
    s.loaded = true;
    s.currentUser.clear();
    s.filePath = registryFile();
    if (s.filePath.empty()) {
        report("no application-data folder; HKEY_CURRENT_USER is kept in memory only");
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(s.filePath, error)) return;
    // Read whole: a pipe there would block the open and a device would be read for ever. Neither is
    // moved aside or written over.
    std::string problem;
    if (!kfx::os::isOrdinaryFile(s.filePath, kRegistryFileLimit, problem) &&
        problem == kfx::os::kNotOrdinaryFile) {
        report(s.filePath + " is " + problem + "; HKEY_CURRENT_USER is kept in memory only");
        s.filePath.clear();
        return;
    }
    std::stringstream text;
    std::ifstream in;
    if (problem.empty()) {
        in.open(s.filePath, std::ios::binary);
        text << in.rdbuf();
    }
    RegistryHive hive;
    if (!problem.empty() || in.bad() || !parseRegistryFile(text.str(), hive, problem)) {
        std::string aside = s.filePath + ".corrupt";
        for (int n = 2; std::filesystem::exists(aside, error); ++n)
            aside = s.filePath + ".corrupt" + std::to_string(n);
        std::filesystem::rename(s.filePath, aside, error);
        report(s.filePath + " is unreadable (" + (problem.empty() ? "read error" : problem) + "); kept as " +
               aside + ", starting empty");
        return;
    }
    s.currentUser = std::move(hive);
}

RegistryState& loaded() {
    if (!state().loaded) loadCurrentUser();
    return state();
}

bool saveCurrentUser() {
    RegistryState& s = state();
    if (s.filePath.empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(s.filePath).parent_path(), error);
    kfx::os::FileReplacement file(s.filePath);
    const std::string text = formatRegistryFile(s.currentUser);
    if (!file.file() || std::fwrite(text.data(), 1, text.size(), file.file()) != text.size() ||
        !file.commit()) {
        report("cannot write " + s.filePath + ": " +
               (file.problem().empty() ? std::string(std::strerror(errno)) : file.problem()));
        return false;
    }
    s.said.clear();
    return true;
}

// Holds an exclusive lock on the hive's lock file (beside it) while it lives; other processes wait.
class HiveLock {
public:
    explicit HiveLock(const std::string& hivePath) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(hivePath).parent_path(), error);
        fd_ = open((hivePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (fd_ >= 0) {
            while (fcntl(fd_, F_SETLKW, &whole) != 0 && errno == EINTR) {
            }
        }
    }
    ~HiveLock() {
        if (fd_ >= 0) close(fd_); // and with it the lock
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int fd_ = -1;
};

// Another process may have written the hive since this one read it: under the hive's lock the file is
// read again, the change applied to what it holds and the result written, so writers of one hive never
// lose each other's values. A failed write leaves the hive as the file holds it. False when it failed.
bool changeCurrentUser(const std::function<void(RegistryHive&)>& change) {
    RegistryState& s = loaded();
    if (s.filePath.empty()) {
        change(s.currentUser);
        return true;
    }
    const HiveLock lock(s.filePath);
    loadCurrentUser();
    change(s.currentUser);
    if (saveCurrentUser()) return true;
    loadCurrentUser();
    return false;
}

RegistryHive& hiveOf(Root root) {
    return root == Root::CurrentUser ? loaded().currentUser : loaded().localMachine;
}

std::u16string trimmed(LPCWSTR subKey) {
    std::u16string path = subKey ? subKey : u"";
    while (!path.empty() && path.front() == u'\\')
        path.erase(0, 1);
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    return path;
}

std::u16string joined(const std::u16string& base, const std::u16string& sub) {
    if (base.empty()) return sub;
    return sub.empty() ? base : base + u"\\" + sub;
}

// The root and display path of `subKey` below `key`; none for a key this registry does not know.
std::optional<std::pair<Root, std::u16string>> resolve(HKEY key, LPCWSTR subKey,
                                                       std::u16string* basePath = nullptr) {
    std::u16string base;
    Root root;
    if (key == HKEY_CURRENT_USER) {
        root = Root::CurrentUser;
    } else if (key == HKEY_LOCAL_MACHINE) {
        root = Root::LocalMachine;
    } else {
        const auto found = loaded().handles.find(key);
        if (found == loaded().handles.end()) return std::nullopt;
        root = found->second.root;
        base = hiveOf(root)[found->second.path].path;
    }
    if (basePath) *basePath = base;
    return std::make_pair(root, joined(base, trimmed(subKey)));
}

HKEY openHandle(Root root, const std::u16string& path) {
    RegistryState& s = loaded();
    const HKEY handle = reinterpret_cast<HKEY>(s.nextHandle);
    s.nextHandle += 4;
    s.handles[handle] = OpenKey{root, foldCase(path)};
    return handle;
}

RegistryKey* keyOf(HKEY key, Root* root = nullptr) {
    const auto where = resolve(key, nullptr);
    if (!where) return nullptr;
    if (root) *root = where->first;
    RegistryHive& hive = hiveOf(where->first);
    const auto found = hive.find(foldCase(where->second));
    if (found == hive.end() && where->second.empty()) return &hive[u""];
    return found == hive.end() ? nullptr : &found->second;
}

std::u16string valueKey(LPCWSTR name) {
    return foldCase(name ? name : u"");
}

} // namespace

int liveRegistryKeyCount() {
    return static_cast<int>(state().handles.size());
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

void reloadRegistry() {
    detail::state().loaded = false;
    detail::state().problem.clear();
    detail::state().said.clear();
}

void setRegistryProblemListener(std::function<void(const std::string&)> listener) {
    detail::state().listener = std::move(listener);
}

void useRegistryFolder(const std::string& folder) {
    detail::privateFolder = folder;
    reloadRegistry();
}

std::string registryFilePath() {
    return detail::loaded().filePath;
}

std::string registryProblem() {
    return detail::state().problem;
}

void setLocalMachineValue(const std::string& keyPath, const std::string& name, DWORD type,
                          const std::vector<std::uint8_t>& data) {
    detail::RegistryHive& hive = detail::state().localMachine;
    const std::u16string path = detail::trimmed(kfx::os::utf8ToUtf16(keyPath).c_str());
    // Every ancestor exists too, as it would in a real registry.
    for (std::size_t end = 0; end != std::u16string::npos;) {
        end = path.find(u'\\', end + 1);
        const std::u16string prefix = path.substr(0, end);
        detail::RegistryKey& key = hive[detail::foldCase(prefix)];
        if (key.path.empty()) key.path = prefix;
        if (end == std::u16string::npos) {
            const std::u16string valueName = kfx::os::utf8ToUtf16(name);
            key.values[detail::foldCase(valueName)] = detail::RegistryValue{valueName, type, data};
        }
    }
}

void setLocalMachineString(const std::string& keyPath, const std::string& name, const std::string& text) {
    const std::u16string wide = kfx::os::utf8ToUtf16(text);
    std::vector<std::uint8_t> bytes((wide.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(bytes.data(), wide.data(), wide.size() * sizeof(char16_t));
    setLocalMachineValue(keyPath, name, REG_SZ, bytes);
}

void clearLocalMachine() {
    detail::state().localMachine.clear();
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM,
                               const LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    const auto where = resolve(key, subKey);
    if (!where) return ERROR_INVALID_HANDLE;
    // Named apart, not as a structured binding: clang before 16 cannot capture one in a lambda.
    const Root root = where->first;
    const std::u16string& path = where->second;
    RegistryHive& hive = hiveOf(root);
    const bool exists = hive.count(foldCase(path)) || path.empty();
    if (!exists && root == Root::LocalMachine) return ERROR_ACCESS_DENIED;
    const auto addKey = [&path](RegistryHive& into) {
        for (std::size_t end = 0; end != std::u16string::npos;) {
            end = path.find(u'\\', end + 1);
            const std::u16string prefix = path.substr(0, end);
            if (!into.count(foldCase(prefix))) into[foldCase(prefix)].path = prefix;
        }
    };
    if (!exists && !changeCurrentUser(addKey)) return ERROR_CANTWRITE;
    *result = openHandle(root, path);
    if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    const auto where = resolve(key, subKey);
    if (!where) return ERROR_INVALID_HANDLE;
    const auto [root, path] = *where;
    if (!path.empty() && !hiveOf(root).count(foldCase(path))) return ERROR_FILE_NOT_FOUND;
    *result = openHandle(root, path);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    Root root;
    RegistryKey* target = keyOf(key, &root);
    if (!target) return ERROR_INVALID_HANDLE;
    if (root == Root::LocalMachine) return ERROR_ACCESS_DENIED;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    const std::u16string keyPath = target->path;
    const RegistryValue value{name ? name : u"", type, std::vector<BYTE>(data, data + size)};
    const bool written = changeCurrentUser([&](RegistryHive& into) {
        RegistryKey& key = into[foldCase(keyPath)];
        if (key.path.empty()) key.path = keyPath;
        key.values[valueKey(name)] = value;
    });
    return written ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Data comes back as stored: a string saved without its terminator is returned without one.
LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    RegistryKey* target = keyOf(key);
    if (!target) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    const auto found = target->values.find(valueKey(name));
    if (found == target->values.end()) return ERROR_FILE_NOT_FOUND;
    const RegistryValue& value = found->second;
    if (type) *type = value.type;
    if (!size) return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(value.data.size());
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data) std::copy(value.data.begin(), value.data.end(), data);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR name) {
    Root root;
    RegistryKey* target = keyOf(key, &root);
    if (!target) return ERROR_INVALID_HANDLE;
    if (root == Root::LocalMachine) return ERROR_ACCESS_DENIED;
    if (!target->values.count(valueKey(name))) return ERROR_FILE_NOT_FOUND;
    const std::u16string keyPath = target->path;
    const bool written = changeCurrentUser([&](RegistryHive& into) {
        const auto key = into.find(foldCase(keyPath));
        if (key != into.end()) key->second.values.erase(valueKey(name));
    });
    return written ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    return state().handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // extern "C"
