// The event log opened in a folder of the test's own, and the entries logged while a capture lives.
#pragma once

#include "solver/core/event_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class EventCapture {
public:
    EventCapture()
        : folder_(std::filesystem::path(::testing::TempDir()) /
                  ("kfx_object_events_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        // The earlier value is saved before it is overwritten, so the destructor can put it back
        // once the capture ends.
        if (const char* previous = std::getenv("LOCALAPPDATA")) previous_ = previous;
        setenv("LOCALAPPDATA", folder_.c_str(), 1);
        openEventSession();
        // Entries already in the ring when the capture starts are counted here, and logged() skips
        // them.
        start_ = readEventRing().size();
    }
    ~EventCapture() {
        closeEventSession();
        std::filesystem::remove_all(folder_);
        // An empty saved value is treated as having had no variable, so the variable is removed
        // rather than restored as an empty string.
        if (previous_.empty())
            unsetenv("LOCALAPPDATA");
        else
            setenv("LOCALAPPDATA", previous_.c_str(), 1);
    }
    std::vector<EventEntry> logged() const {
        const std::vector<EventEntry> ring = readEventRing();
        // min keeps the start inside the ring, so a ring shorter than start_ gives an empty result
        // instead of an iterator past its end.
        return {ring.begin() + static_cast<long>(std::min(start_, ring.size())), ring.end()};
    }

private:
    std::filesystem::path folder_;
    std::string previous_;
    std::size_t start_ = 0;
};
