// One run of the host: the plug-ins loaded from a folder for the duration, and on the way out the scene
// closed while they are still loaded, then the libraries shut down and unloaded.
#pragma once

#include "plugin_loader.h"

#include <functional>
#include <ostream>
#include <vector>

namespace kfx::host {

class HostSession {
public:
    explicit HostSession(std::ostream& err) : err_(err) {}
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

private:
    std::ostream& err_;
    PluginLoader loader_;
    std::vector<std::function<void()>> closers_;
};

} // namespace kfx::host
