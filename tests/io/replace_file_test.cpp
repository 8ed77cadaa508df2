// Whole-file writes of the plug-in onto what a hostile or careless user leaves at the target (the table of
// tests/write_targets.h): the text files (diagnostic logs, presets, scripts, OBJ exports, the impact log)
// and the stream-written cache frames share one replacement.
#include "io/cache_file.h"
#include "io/replace_file.h"
#include "tests/write_targets.h"

namespace {

using write_targets::expectEveryTargetHandled;

TEST(ReplaceFileTest, TextFiles) {
    expectEveryTargetHandled("text file", [](const std::string& path, std::string& error) {
        return replaceFileWith(path, "new text\n", &error);
    });
}

TEST(ReplaceFileTest, Appends) {
    expectEveryTargetHandled("appended log", [](const std::string& path, std::string& error) {
        return appendToFile(path, "new line\n", false, &error);
    });
}

TEST(ReplaceFileTest, CacheFrames) {
    expectEveryTargetHandled("cache frame", [](const std::string& path, std::string& error) {
        const float4 particle[1] = {make_float4(1.0f, 2.0f, 3.0f, 0.0f)};
        const CacheFrameView frame{GridP{4, 4, 4, 1.0f, 0.0f, 0.0f, 0.0f}, particle, particle, {}, {}, {}};
        return writeCacheFrameFile(path, frame, &error);
    });
}

} // namespace
