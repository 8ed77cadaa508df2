// One run of the host: the plug-ins loaded from a folder for the duration, and on the way out the scene
// closed while they are still loaded, then the libraries shut down and unloaded.
#pragma once

#include "plugin_loader.h"

#include <atomic>
#include <functional>
#include <ostream>
#include <vector>

namespace kfx::host {

class HostSession {
public:
    // Prints every error and warning the plug-ins log to the host's system log on err, as it happens.
    explicit HostSession(std::ostream& err);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Loads the plug-ins; false when the folder is unreadable. Skipped libraries and warnings go to err
    // unless the caller lists them itself.
    bool loadPlugins(const std::string& folder, bool reportProblems = true);
    const PluginLoader& loader() const { return loader_; }
    // What a command leaves open for the rest of the run (a map's rollup): closed as the scene closes,
    // after the window snapshots, in the order given.
    void closeWithScene(std::function<void()> close) { closers_.push_back(std::move(close)); }
    // Writes the window snapshots now, when a folder was given, instead of as the scene closes, so that the
    // command can say where they went; returns their number, -1 when one could not be written.
    int writeWindowPictures();
    // The plug-ins' log entries so far.
    int warnings() const { return warnings_; }
    int errors() const { return errors_; }
    // What a command that did its work exits with: 0, or 1 (with a closing line on err) when the plug-ins
    // logged errors meanwhile.
    int finish();

private:
    std::ostream& err_;
    PluginLoader loader_;
    std::vector<std::function<void()>> closers_;
    bool windowsPictured_ = false;
    std::atomic<int> warnings_{0}, errors_{0};
};

} // namespace kfx::host
