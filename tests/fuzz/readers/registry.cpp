// The registry file HKEY_CURRENT_USER lives in between runs, read as a new run reads it: a file that is not
// one is moved aside and the hive starts empty.
#include "kfx_win32_driver.h"
#include "tests/fuzz/fuzz_reader.h"

#include <filesystem>

#include <windows.h>

KFX_FUZZ_READER(registry) {
    const std::filesystem::path folder = std::filesystem::path(fuzzScratchFolder()) / "registry";
    // Once: the hive lives in the scratch folder, and its problems are not printed a million times.
    static const bool kept = [&] {
        kfx::win32::setRegistryProblemListener([](const std::string&) {});
        kfx::win32::useRegistryFolder(folder.string());
        return true;
    }();
    (void)kept;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored); // a damaged file of the last input was moved aside here
    std::filesystem::create_directories(folder, ignored);
    const std::string file = fuzzInputFile(data, size, ".reg");
    std::filesystem::rename(file, folder / "HKEY_CURRENT_USER.reg", ignored);
    kfx::win32::reloadRegistry();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\KestrineFX\\Dazuzi"), 0, KEY_READ, &key) ==
        ERROR_SUCCESS)
        RegCloseKey(key);
    return 0;
}
