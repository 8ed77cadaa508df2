// Kernel calls: the switchable clock, environment, temp folder, memory figures, module loading and the
// state of processes.
#include "kfx_win32_driver.h"
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace kfx::win32;

// In manual mode the clock moves only through advanceClock and Sleep, and the tick count and
// performance counter move together.
TEST(Clock, ManualClockStandsStillUntilAdvanced) {
    useManualClock(true);
    const ULONGLONG start = GetTickCount64();
    LARGE_INTEGER before, after, frequency;
    // Taken while the clock stands still, so the later difference is exactly what was advanced.
    QueryPerformanceCounter(&before);
    EXPECT_EQ(GetTickCount64(), start);
    advanceClock(250);
    Sleep(50); // passes manual time without waiting
    QueryPerformanceCounter(&after);
    QueryPerformanceFrequency(&frequency);
    // 250 from advanceClock plus 50 from Sleep gives 300.
    EXPECT_EQ(GetTickCount64(), start + 300);
    // The counter difference scaled by the frequency to milliseconds matches the same 300.
    EXPECT_EQ((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 300);
    useManualClock(false);
    // Back on the real clock, the tick count does not fall below the manual reading.
    EXPECT_GE(GetTickCount64(), start + 300); // never back
}

TEST(Environment, ReadsWithWindowsReturnRules) {
    // "wäter" is 5 UTF-16 units.
    ASSERT_TRUE(SetEnvironmentVariableW(TEXT("KFX_TEST_VAR"), TEXT("w\u00E4ter")));
    WCHAR small[3];
    EXPECT_EQ(GetEnvironmentVariableW(TEXT("KFX_TEST_VAR"), small, 3), 6u); // size needed with NUL
    WCHAR buffer[16];
    // When the value fits, the length without the terminator is returned and the text copied.
    EXPECT_EQ(GetEnvironmentVariableW(TEXT("KFX_TEST_VAR"), buffer, 16), 5u);
    EXPECT_EQ(std::u16string(buffer), u"w\u00E4ter");
    // A null value removes the variable, after which reads return 0 with ERROR_ENVVAR_NOT_FOUND.
    ASSERT_TRUE(SetEnvironmentVariableW(TEXT("KFX_TEST_VAR"), nullptr));
    EXPECT_EQ(GetEnvironmentVariableW(TEXT("KFX_TEST_VAR"), buffer, 16), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
}

TEST(Environment, TempPathEndsWithSeparator) {
    SetEnvironmentVariableW(TEXT("TEMP"), TEXT("/tmp/kfx-temp-test"));
    WCHAR buffer[MAX_PATH];
    // The returned length counts the separator added after the TEMP value, and not the terminator.
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    EXPECT_EQ(std::u16string(buffer, length), u"/tmp/kfx-temp-test/");
    // TEMP is removed so later tests see the default.
    SetEnvironmentVariableW(TEXT("TEMP"), nullptr);
}

TEST(Memory, ReportsSystemFiguresUnlessOverridden) {
    MEMORYSTATUSEX status{};
    EXPECT_FALSE(GlobalMemoryStatusEx(&status)); // dwLength not set
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);

    // Overrides total to 16 GiB and available to 4 GiB.
    setMemoryFigures(16ull << 30, 4ull << 30);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(status.ullTotalPhys, 16ull << 30);
    EXPECT_EQ(status.ullAvailPhys, 4ull << 30);
    // Load is the used share: (16 - 4) / 16 gives 75.
    EXPECT_EQ(status.dwMemoryLoad, 75u);
    // Restores the system figures for later tests.
    useSystemMemoryFigures();
}

namespace {
// Two functions with separate addresses, so a test can tell which registered module's export
// GetProcAddress returned.
int fakeInit() {
    return 0;
}
int plantedInit() {
    return 0;
}
} // namespace

TEST(Modules, FakeModulesComeFirstAndMissingOnesFail) {
    // No fake is registered yet and no such library is found, so the load fails with
    // ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(LoadLibraryW(TEXT("nvml.dll")), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

    registerFakeModule("C:\\Windows\\System32\\nvml.dll",
                       {{"nvmlInit_v2", reinterpret_cast<void*>(&fakeInit)}});
    // Different case and forward slashes still match the registered Windows path.
    HMODULE module = LoadLibraryW(TEXT("c:/windows/system32/NVML.DLL"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "nvmlInit_v2")),
              reinterpret_cast<void*>(&fakeInit));
    // An export the fake was not given is not found, with ERROR_PROC_NOT_FOUND.
    EXPECT_EQ(GetProcAddress(module, "nvmlShutdown"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(module));
    // The same file name in another folder does not match a module registered by full path.
    EXPECT_EQ(LoadLibraryW(TEXT("D:\\Tools\\nvml.dll")), nullptr) << "a full path names one file";
    removeFakeModules();

    // With no fakes left, a real shared library comes through the host's loader and resolves its
    // symbols.
    HMODULE libc = LoadLibraryW(TEXT("libc.so.6"));
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
    EXPECT_TRUE(FreeLibrary(libc));
}

TEST(Modules, BareNamesSearchTheProgramFolderBeforeTheSystemFolder) {
    removeFakeModules(); // and the requests of earlier cases
    registerFakeModule("C:\\Windows\\System32\\nvml.dll",
                       {{"nvmlInit_v2", reinterpret_cast<void*>(&fakeInit)}});
    const auto initOf = [](HMODULE module) {
        return reinterpret_cast<void*>(GetProcAddress(module, "nvmlInit_v2"));
    };
    EXPECT_EQ(initOf(LoadLibraryW(TEXT("nvml.dll"))), reinterpret_cast<void*>(&fakeInit));
    // A copy planted beside the program wins a load by bare name, never one by the system folder's path.
    registerFakeModule("nvml.dll", {{"nvmlInit_v2", reinterpret_cast<void*>(&plantedInit)}});
    // Registered by bare name, the planted copy now wins the bare-name load.
    EXPECT_EQ(initOf(LoadLibraryW(TEXT("nvml.dll"))), reinterpret_cast<void*>(&plantedInit));
    // A load by the system folder's full path still gets the module registered there.
    EXPECT_EQ(initOf(LoadLibraryW(TEXT("C:\\Windows\\System32\\nvml.dll"))),
              reinterpret_cast<void*>(&fakeInit));
    // Requests are recorded as given, in call order.
    const std::vector<std::string> asked = {"nvml.dll", "nvml.dll", "C:\\Windows\\System32\\nvml.dll"};
    EXPECT_EQ(loadLibraryRequests(), asked);
    WCHAR folder[MAX_PATH];
    // With 4 WCHARs too small, the size needed is returned: 20, the 19 characters plus terminator.
    EXPECT_EQ(GetSystemDirectoryW(folder, 4), 20u) << "too small: the size it needs";
    ASSERT_EQ(GetSystemDirectoryW(folder, MAX_PATH), 19u);
    // The 19 characters written match kSystemFolder.
    EXPECT_EQ(kfx::os::utf16ToUtf8(folder), kSystemFolder);
    removeFakeModules();
    // removeFakeModules also clears the recorded requests.
    EXPECT_TRUE(loadLibraryRequests().empty());
}

TEST(Keyboard, AsyncStateFollowsTheDriver) {
    // Bit 0x8000 of GetAsyncKeyState marks a key held down.
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    setKeyDown(VK_LBUTTON, true);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    // Released so later tests see the button up.
    setKeyDown(VK_LBUTTON, false);
}

// A running process answers STILL_ACTIVE until it ends; an id no process has gives no handle.
TEST(Processes, ARunningProcessIsStillActiveAndAnEndedOneIsNot) {
    // The test's own process is open and running, so its exit code reads STILL_ACTIVE.
    HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(self, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_TRUE(CloseHandle(self));

    // The child exits at once; the parent opens it before reaping, while its id still names a
    // process.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    HANDLE ended = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(child));
    ASSERT_NE(ended, nullptr);
    int status = 0;
    // After waitpid the child has ended, so its exit code is no longer STILL_ACTIVE.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(GetExitCodeProcess(ended, &code));
    EXPECT_NE(code, DWORD(STILL_ACTIVE));
    EXPECT_TRUE(CloseHandle(ended));

    // Once reaped, the id names no process, so no handle is given and ERROR_INVALID_PARAMETER is
    // set.
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(child)), nullptr) << "reaped";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}
