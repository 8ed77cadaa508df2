// The registry: HKEY_CURRENT_USER survives a new run through its file, Windows' error codes for missing
// keys, values and small buffers, a corrupt file kept and reported, a pipe, device or folder in the file's
// place never read nor replaced, HKEY_LOCAL_MACHINE read-only.
#include "kfx_win32_driver.h"
#include "platform/os/text.h"
#include "tests/time_limit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each case keeps its registry file in a folder of its own: test cases run in parallel.
struct Registry : ::testing::Test {
    // The per-test folder made in SetUp and removed in TearDown.
    std::filesystem::path folder;
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
        // passed.
        std::string pattern = ::testing::TempDir() + "kfx-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // LOCALAPPDATA must be set before reloadRegistry, which reads the hive from the location
        // it picks, here inside this test's folder.
        setenv("LOCALAPPDATA", folder.c_str(), 1);
        kfx::win32::reloadRegistry();
    }
    void TearDown() override {
        // Reloaded before the folder is removed, as SetUp does for the next test.
        kfx::win32::reloadRegistry();
        std::filesystem::remove_all(folder);
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; on failure the returned key is nullptr.
    static HKEY create(const WCHAR* path) {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        return key;
    }
};

// Opened again in other casing later, so the tests also cover case-insensitive key names.
constexpr const WCHAR* kPanelKey = TEXT("Software\\KestrineFX\\Dazuzi");

} // namespace

// Three value types are written, the hive is reloaded from its file, and each is read back with
// its type and byte size.
TEST_F(Registry, ValuesSurviveANewRunThroughTheFile) {
    const HKEY key = create(kPanelKey);
    // The normal position right edge 1300 and SW_SHOWMAXIMIZED are the fields checked after the
    // reload.
    const WINDOWPLACEMENT placement{sizeof(WINDOWPLACEMENT), 0, SW_SHOWMAXIMIZED, {-1, -1}, {-1, -1},
                                    {40, 50, 1300, 810}};
    const DWORD columns = 3;
    // Double spaces, an ampersand and a newline check that text is stored verbatim.
    const WCHAR order[] = TEXT("DOMAIN  &  GRID\nWHITEWATER");
    ASSERT_EQ(RegSetValueExW(key, TEXT("PanelPlace"), 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(&placement), sizeof(placement)),
              ERROR_SUCCESS);
    // REG_DWORD data is 4 bytes.
    ASSERT_EQ(
        RegSetValueExW(key, TEXT("PanelColCount"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&columns), 4),
        ERROR_SUCCESS);
    // sizeof(order) counts the terminator, so it is stored and comes back with the text.
    ASSERT_EQ(RegSetValueExW(key, TEXT("PanelOrder"), 0, REG_SZ, reinterpret_cast<const BYTE*>(order),
                             sizeof(order)),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // The in-memory hive is dropped and reread, so what follows sees only what reached the file.
    kfx::win32::reloadRegistry(); // a new run
    HKEY reopened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("SOFTWARE\\kestrinefx\\DAZUZI"), 0, KEY_READ, &reopened),
              ERROR_SUCCESS); // names ignore case
    WINDOWPLACEMENT read{};
    DWORD type = 0, size = sizeof(read);
    ASSERT_EQ(
        RegQueryValueExW(reopened, TEXT("PanelPlace"), nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    // 44 bytes is the WINDOWPLACEMENT layout: three 4-byte fields, two 8-byte POINTs and a 16-byte
    // RECT.
    EXPECT_EQ(size, 44u);
    EXPECT_EQ(read.showCmd, UINT(SW_SHOWMAXIMIZED));
    EXPECT_EQ(read.rcNormalPosition.right, 1300);
    DWORD count = 0;
    size = sizeof(count);
    ASSERT_EQ(RegQueryValueExW(reopened, TEXT("PanelColCount"), nullptr, &type,
                               reinterpret_cast<BYTE*>(&count), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(count, 3u);
    // 64 WCHARs are 128 bytes; the size passed and returned is in bytes.
    WCHAR text[64];
    size = sizeof(text);
    ASSERT_EQ(
        RegQueryValueExW(reopened, TEXT("PanelOrder"), nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    // Building a u16string from the array relies on the stored terminator coming back.
    EXPECT_EQ(std::u16string(text), u"DOMAIN  &  GRID\nWHITEWATER");
    RegCloseKey(reopened);
    EXPECT_TRUE(std::filesystem::exists(kfx::win32::registryFilePath()));
    // An empty problem string means the reload found nothing to report.
    EXPECT_TRUE(kfx::win32::registryProblem().empty());
}

// The checks run in order: a missing key, a missing value, a size query, a buffer too small,
// double delete, reopening with a disposition, and handle counting.
TEST_F(Registry, MissingKeysValuesAndSmallBuffersReportAsWindowsDoes) {
    HKEY key = nullptr;
    // The key does not exist before create, so opening it fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kPanelKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    key = create(kPanelKey);
    // A null data pointer with size 0 asks only whether the value is there and how big it is.
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, TEXT("PanelFolded"), nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    const WCHAR folded[] = TEXT("FOAM");
    // "FOAM" plus terminator is 5 WCHARs, 10 bytes.
    RegSetValueExW(key, TEXT("PanelFolded"), 0, REG_SZ, reinterpret_cast<const BYTE*>(folded),
                   sizeof(folded));
    EXPECT_EQ(RegQueryValueExW(key, TEXT("PanelFolded"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof(folded)); // the size alone, when no buffer is given
    // A 4-byte buffer is too small for 10 bytes: ERROR_MORE_DATA, and size is set to the 10
    // needed.
    WCHAR small[2] = {u'x', u'y'};
    size = sizeof(small);
    EXPECT_EQ(
        RegQueryValueExW(key, TEXT("PanelFolded"), nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof(folded));
    EXPECT_EQ(RegDeleteValueW(key, TEXT("PanelFolded")), ERROR_SUCCESS);
    // A second delete of the same value finds nothing.
    EXPECT_EQ(RegDeleteValueW(key, TEXT("PanelFolded")), ERROR_FILE_NOT_FOUND);
    DWORD disposition = 0;
    HKEY again = nullptr;
    // Creating a key that exists opens it and reports REG_OPENED_EXISTING_KEY.
    RegCreateKeyExW(HKEY_CURRENT_USER, kPanelKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                    &disposition);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    // liveObjects counts open key handles; closing two handles drops the count by two, and closing
    // an already closed one is rejected.
    const int open = kfx::win32::liveObjects().registryKeys;
    RegCloseKey(key);
    RegCloseKey(again);
    EXPECT_EQ(kfx::win32::liveObjects().registryKeys, open - 2);
    EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
}

// A REG_SZ written without its terminator is returned with exactly its stored bytes.
TEST_F(Registry, StringsComeBackAsStoredEvenWithoutTerminator) {
    const HKEY key = create(kPanelKey);
    // Three WCHARs and no terminator.
    const WCHAR bare[3] = {u'a', u'b', u'c'};
    RegSetValueExW(key, TEXT("PanelOrder"), 0, REG_SZ, reinterpret_cast<const BYTE*>(bare), sizeof(bare));
    // The handle opened before the reload still reads the value as it came back from the file.
    kfx::win32::reloadRegistry();
    WCHAR read[8];
    // Filled with '#' so any terminator the read added would show at index 3.
    std::fill(std::begin(read), std::end(read), u'#');
    DWORD size = sizeof(read);
    ASSERT_EQ(
        RegQueryValueExW(key, TEXT("PanelOrder"), nullptr, nullptr, reinterpret_cast<BYTE*>(read), &size),
        ERROR_SUCCESS);
    // 3 WCHARs of 2 bytes each give 6 bytes.
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(read[3], u'#'); // no terminator was added
    RegCloseKey(key);
}

// Each damaged line makes the whole file rejected: no key survives and the problem names the bad
// line.
TEST_F(Registry, CorruptFileIsKeptAsideAndReported) {
    const HKEY key = create(kPanelKey);
    RegCloseKey(key);
    const std::string path = kfx::win32::registryFilePath();
    for (const char* damaged : {"\"PanelPlace\" 3 2C0", "\"PanelPlace\" 4294967300 2C00",
                                "\"PanelPlace\" 123456789012345678901234 2C00"}) {
        SCOPED_TRACE(damaged);
        {
            // The inner scope closes the stream so the file is complete before the reload reads
            // it.
            std::ofstream damage(path, std::ios::trunc);
            damage << "kfx-win32 registry 1\n[Software]\n" << damaged << "\n";
        }
        kfx::win32::reloadRegistry();
        HKEY missing = nullptr;
        // The key created before the damage is gone, so nothing from a rejected file is kept.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kPanelKey, 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
        EXPECT_NE(kfx::win32::registryProblem().find("line 3"), std::string::npos)
            << kfx::win32::registryProblem();
    }
    // The damaged file was moved aside under the ".corrupt" suffix.
    EXPECT_TRUE(std::filesystem::exists(path + ".corrupt"));
    // The next save writes a fresh file; the damaged one stays where it was put.
    RegCloseKey(create(kPanelKey));
    // The fresh save writes a new file at the path while the moved-aside one stays.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(path + ".corrupt"));
}

// For a pipe, a link to a device or a folder, the hive lives in memory and the entry is left
// alone; a file over the size limit is moved aside and replaced by an ordinary file.
TEST_F(Registry, AHiveThatIsNoOrdinaryFileIsNeverReadNorReplaced) {
    // Creating a key first makes registryFilePath name the hive's file for the cases below.
    RegCloseKey(create(kPanelKey));
    const std::filesystem::path path = kfx::win32::registryFilePath();
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* problem;
        bool keptInPlace; // else moved aside as damaged
    };
    // The message shared by the three cases that are not ordinary files.
    const char* inMemory =
        "is not an ordinary file (a folder, device or pipe); HKEY_CURRENT_USER is kept in memory only";
    const Case cases[] = {
        {"a pipe (opening it would wait for a writer)", [&] { ::mkfifo(path.c_str(), 0600); }, inMemory,
         true},
        {"a link to an endless device", [&] { std::filesystem::create_symlink("/dev/zero", path); }, inMemory,
         true},
        {"a folder", [&] { std::filesystem::create_directory(path); }, inMemory, true},
        {"a file far larger than a hive",
         [&] {
             // A valid header, then the file is extended to 65 << 20 bytes, just past the 64 MB
             // the expected message names.
             std::ofstream(path) << "kfx-win32 registry 1\n";
             std::filesystem::resize_file(path, std::uintmax_t(65) << 20);
         },
         "is unreadable (larger than the 64 MB this reader takes)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the entry and any ".corrupt" left by an earlier case are removed, so each case
        // starts clean.
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(path.string() + ".corrupt");
        c.make();
        // The kind is read before the reload, so the later check proves the entry was neither
        // replaced nor followed.
        const auto kind = std::filesystem::symlink_status(path).type();
        kfx::win32::reloadRegistry();
        // The create and write run under runWithHangLimit, named by the case, since the pipe case
        // could block on opening.
        runWithHangLimit(c.name, [&] {
            const HKEY key = create(kPanelKey);
            const DWORD value = 5;
            // Writes succeed even where the file cannot serve as the hive.
            EXPECT_EQ(RegSetValueExW(key, TEXT("PanelColCount"), 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&value), 4),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        });
        EXPECT_NE(kfx::win32::registryProblem().find(c.problem), std::string::npos)
            << kfx::win32::registryProblem();
        // Kept in place means same entry kind as before; otherwise the large file was moved aside
        // and a regular file written in its place.
        if (c.keptInPlace) {
            EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind) << "left as it was";
        } else {
            EXPECT_TRUE(std::filesystem::exists(path.string() + ".corrupt"));
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        }
    }
    std::filesystem::remove_all(path);
}

// HKEY_LOCAL_MACHINE answers only from the table the host sets, and any write or create there is
// denied.
TEST_F(Registry, LocalMachineIsReadOnlyFromTheHostTable) {
    HKEY key = nullptr;
    const WCHAR* versionKey = TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    // The table starts empty, so the key is not found until it is set.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, versionKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    kfx::win32::setLocalMachineString("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "ProductName",
                                      "Linux");
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, versionKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR name[64];
    // name holds 64 WCHARs, which is 128 bytes.
    DWORD size = 128; // at most 128 bytes, as a reader would cap it
    ASSERT_EQ(
        RegQueryValueExW(key, TEXT("ProductName"), nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Linux");
    const DWORD one = 1;
    // Setting a value under HKEY_LOCAL_MACHINE is refused with ERROR_ACCESS_DENIED.
    EXPECT_EQ(RegSetValueExW(key, TEXT("CurrentBuild"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);
    HKEY created = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\New"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &created, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // Cleared so later tests again find HKEY_LOCAL_MACHINE empty.
    kfx::win32::clearLocalMachine();
}

// When the save fails, the change is not kept in memory either and the problem is reported.
TEST_F(Registry, AFailedSaveChangesNothing) {
    const HKEY key = create(kPanelKey);
    // The folder the file lives in turns into a file: the next save cannot replace it.
    const std::filesystem::path home = std::filesystem::path(kfx::win32::registryFilePath()).parent_path();
    // The hive's folder is removed and a plain file made in its place, so no file can be written
    // inside it.
    std::filesystem::remove_all(home);
    { std::ofstream blocker(home); }
    const DWORD value = 7;
    // The failed save surfaces as ERROR_CANTWRITE from the set call itself.
    EXPECT_EQ(
        RegSetValueExW(key, TEXT("PanelColCount"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
        ERROR_CANTWRITE);
    // Null type, data and size ask only whether the value exists; it does not, so the failed write
    // left the hive unchanged.
    EXPECT_EQ(RegQueryValueExW(key, TEXT("PanelColCount"), nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(kfx::win32::registryProblem().empty());
    RegCloseKey(key);
    // Removes the blocker file, so TearDown's cleanup is not left with it.
    std::filesystem::remove(home);
}

// A hive that cannot be saved is said once while it lasts, not at every change the panel makes; once a save
// succeeds, a later failure is said again.
TEST_F(Registry, AHiveThatCannotBeSavedIsSaidOnceWhileItLasts) {
    // Collects each problem the listener is given, to count reports.
    std::vector<std::string> said;
    kfx::win32::setRegistryProblemListener([&said](const std::string& problem) { said.push_back(problem); });
    const HKEY key = create(kPanelKey);
    const std::filesystem::path home = std::filesystem::path(kfx::win32::registryFilePath()).parent_path();
    // Turns the hive's folder into a plain file so every later save fails.
    const auto block = [&] {
        std::filesystem::remove_all(home);
        std::ofstream blocker(home);
    };
    const auto setValue = [key](DWORD value) {
        return RegSetValueExW(key, TEXT("PanelColCount"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              4);
    };
    block();
    // Five failed saves in a row give a single report.
    for (DWORD value = 1; value <= 5; ++value)
        EXPECT_EQ(setValue(value), ERROR_CANTWRITE);
    EXPECT_EQ(said.size(), 1u);
    // With the blocker gone the next save succeeds, which ends the failing spell.
    std::filesystem::remove(home);
    EXPECT_EQ(setValue(6), ERROR_SUCCESS);
    block();
    // A failure after a successful save is reported again, making two reports.
    EXPECT_EQ(setValue(7), ERROR_CANTWRITE);
    EXPECT_EQ(said.size(), 2u) << "said again after a save that succeeded";
    // Reset because the listener captures the local vector by reference, which would dangle after
    // this test.
    kfx::win32::setRegistryProblemListener(nullptr);
    RegCloseKey(key);
    std::filesystem::remove(home);
}

// A forked child and the parent write 40 distinct values each under one key at the same time;
// reloading afterwards must find all 80.
TEST_F(Registry, TwoProcessesWritingOneHiveKeepEachOthersValues) {
    const HKEY key = create(kPanelKey);
    constexpr int kWrites = 40;
    // Stops at the first failed write and returns false, which the child turns into its exit
    // status.
    const auto writeValues = [key](const char* prefix) {
        for (DWORD i = 0; i < kWrites; ++i) {
            const std::u16string name = kfx::os::utf8ToUtf16(prefix + std::to_string(i));
            if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4) !=
                ERROR_SUCCESS)
                return false;
        }
        return true;
    };
    // The child inherits the open key and writes "Other0".."Other39" while the parent writes
    // "Mine0".."Mine39".
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    // _exit ends the child without running gtest's or the process's exit handlers.
    if (other == 0) _exit(writeValues("Other") ? 0 : 1); // the second process
    EXPECT_TRUE(writeValues("Mine"));
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    // The child must have exited normally with 0, meaning every one of its writes succeeded.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    RegCloseKey(key);

    kfx::win32::reloadRegistry(); // what the file holds now
    HKEY reopened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kPanelKey, 0, KEY_READ, &reopened), ERROR_SUCCESS);
    // Every name must be present with its index as value; a save that overwrote the file with only
    // one process's view would lose the other's.
    for (const char* prefix : {"Mine", "Other"})
        for (int i = 0; i < kWrites; ++i) {
            const std::u16string name = kfx::os::utf8ToUtf16(prefix + std::to_string(i));
            // 99 is never written, so a value left at 99 shows the read put nothing there.
            DWORD value = 99, size = 4;
            EXPECT_EQ(RegQueryValueExW(reopened, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS)
                << prefix << i;
            EXPECT_EQ(value, DWORD(i));
        }
    RegCloseKey(reopened);
}

// A run given a folder of its own (by the host, or by KFX_REGISTRY_FOLDER) neither sees the user's keys
// nor leaves its own among them; given none, it is back on the user's hive.
TEST_F(Registry, ARunWithAFolderOfItsOwnKeepsItsKeysApartFromTheUsers) {
    // Distinct values show which hive answered a read.
    const DWORD users = 1, runs = 2;
    const auto write = [](DWORD value) {
        const HKEY key = create(kPanelKey);
        EXPECT_EQ(RegSetValueExW(key, TEXT("PanelColCount"), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&value), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    };
    // Returns 0 when the key is missing or the read fails, so an empty hive reads as 0.
    const auto read = []() {
        HKEY key = nullptr;
        DWORD value = 0, size = 4;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kPanelKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
        RegQueryValueExW(key, TEXT("PanelColCount"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                         &size);
        RegCloseKey(key);
        return value;
    };
    // Written before any own folder is used, so it goes to the hive under LOCALAPPDATA.
    write(users);
    const std::filesystem::path own = folder / "own";
    struct Way {
        const char* name;
        void (*use)(const std::filesystem::path&);
        void (*leave)();
    };
    // The host's way takes a folder and leaves with an empty string; the environment way needs a
    // reload both to take and to drop the folder.
    const Way ways[] = {
        {"the host names it",
         [](const std::filesystem::path& f) { kfx::win32::useRegistryFolder(f.string()); },
         [] { kfx::win32::useRegistryFolder(""); }},
        {"KFX_REGISTRY_FOLDER names it",
         [](const std::filesystem::path& f) {
             setenv("KFX_REGISTRY_FOLDER", f.c_str(), 1);
             kfx::win32::reloadRegistry();
         },
         [] {
             unsetenv("KFX_REGISTRY_FOLDER");
             kfx::win32::reloadRegistry();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Removed so each way starts from an empty run hive.
        std::filesystem::remove_all(own);
        way.use(own);
        // The run's hive file is HKEY_CURRENT_USER.reg inside the folder given.
        EXPECT_EQ(kfx::win32::registryFilePath(), (own / "HKEY_CURRENT_USER.reg").string());
        EXPECT_EQ(read(), 0u) << "the user's value shows through";
        write(runs);
        EXPECT_EQ(read(), runs);
        way.leave();
        EXPECT_EQ(read(), users) << "the run's value reached the user's hive";
        // Taking the folder again rereads the run's file, which still holds the run's value.
        way.use(own);
        EXPECT_EQ(read(), runs) << "the run's own hive lost its value";
        way.leave();
    }
}
