// The kfx commands. Each returns the process exit code: 0 done, 1 failed (the reason is on err).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace kfx::host {

struct SimulationProfile;

struct CommandOptions {
    std::string pluginFolder;
    std::optional<std::pair<int, int>> frames;
    std::string outFolder;
    bool preview = false; // simulate: a shaded picture of every frame into outFolder
    bool render = false;  // simulate: every plug-in object's render mesh of every frame into outFolder
    bool profile = false; // simulate: the pass profile table after the run
    // simulate with profile: also receives the figures (a benchmark prints its own table from them).
    SimulationProfile* profileOut = nullptr;
};

int runInfo(const CommandOptions& options, std::ostream& out, std::ostream& err);
int runSimulate(const std::string& scene, const CommandOptions& options, std::ostream& out,
                std::ostream& err);
int runCall(const std::string& scene, const std::string& call, const CommandOptions& options,
            std::ostream& out, std::ostream& err);
int runSave(const std::string& scene, const std::string& target, const CommandOptions& options,
            std::ostream& out, std::ostream& err);

} // namespace kfx::host
