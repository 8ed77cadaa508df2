// Loading the plug-in libraries as 3ds Max does: every *.dlo and *.dlt of a folder, through DllMain and
// the Lib* entry points, with their classes entered in the host's class directory. A library that lacks
// an entry point, reports another SDK version or fails to initialise is reported by name and skipped.
// Unloading runs LibShutdown, DllMain(PROCESS_DETACH) and frees the libraries, last loaded first.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ClassDesc;
class FPInterfaceDesc;

namespace kfx::host {

struct LoadedLibrary {
    std::string fileName;
    std::string path;
    std::string description;
    std::vector<ClassDesc*> classes;
    std::vector<FPInterfaceDesc*> interfaces; // core interfaces it published
    HMODULE module = nullptr;
};

struct SkippedLibrary {
    std::string fileName;
    std::string reason;
};

class PluginLoader {
public:
    PluginLoader() = default;
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;
    ~PluginLoader() { unloadAll(); }

    // Loads the folder's libraries in file-name order; false when the folder cannot be read.
    bool loadFolder(const std::string& folder, std::string& error);
    void unloadAll();

    const std::vector<LoadedLibrary>& libraries() const { return libraries_; }
    const std::vector<SkippedLibrary>& skipped() const { return skipped_; }
    // Problems that do not stop a library from loading: a class it could not offer, a descriptor the
    // host could not read completely.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    void loadLibrary(const std::string& path);

    std::vector<LoadedLibrary> libraries_;
    std::vector<SkippedLibrary> skipped_;
    std::vector<std::string> warnings_;
};

// The folder of the running executable (where kfx looks for plug-ins by default).
std::string executableFolder();

} // namespace kfx::host
