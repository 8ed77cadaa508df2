// kfx simulate's writer thread: files are written in the order they were handed over, all of them before
// the writer goes; a failed file (memory running out while it is made included) stops it naming its frame,
// and the files after it are not written.
#include "frame_writer.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

using kfx::host::FileWrite;
using kfx::host::FrameWriter;

// A file that notes its name among the written ones, or fails with `problem`.
FileWrite noted(std::vector<std::string>& written, std::string name, std::string problem = {}) {
    return [&written, name, problem](std::string& error) {
        if (!problem.empty()) {
            error = name + ": " + problem;
            return false;
        }
        written.push_back(name);
        return true;
    };
}

TEST(FrameWriter, WritesEveryFileInOrderBeforeItGoes) {
    std::vector<std::string> written;
    {
        // One place in the queue: handing over waits for the writer, and nothing is lost meanwhile.
        FrameWriter writer(1);
        for (int frame = 0; frame < 20; ++frame) {
            const std::string stem = std::string("f").append(std::to_string(frame));
            ASSERT_TRUE(writer.submit(frame, {noted(written, stem + ".obj"), noted(written, stem + ".png")}));
        }
        // No finish(): an early return still writes every file handed over.
    }
    ASSERT_EQ(written.size(), 40u);
    for (int frame = 0; frame < 20; ++frame) {
        EXPECT_EQ(written[2 * std::size_t(frame)], std::string("f").append(std::to_string(frame)) + ".obj");
        EXPECT_EQ(written[2 * std::size_t(frame) + 1],
                  std::string("f").append(std::to_string(frame)) + ".png");
    }
}

TEST(FrameWriter, AFailedFileStopsTheWriterNamingItsFrame) {
    std::vector<std::string> written;
    FrameWriter writer;
    ASSERT_TRUE(writer.submit(3, {noted(written, "a_0003.obj")}));
    writer.submit(4, {noted(written, "a_0004.obj"), noted(written, "preview_0004.png", "disk full"),
                      noted(written, "a_render_0004.obj")});
    writer.submit(5, {noted(written, "a_0005.obj")});
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(writer.failure(), "frame 4: preview_0004.png: disk full");
    EXPECT_EQ(written, (std::vector<std::string>{"a_0003.obj", "a_0004.obj"}))
        << "the files before the failed one are written, none after it";
    EXPECT_FALSE(writer.submit(6, {noted(written, "a_0006.obj")})) << "a stopped writer takes no more";
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(written.size(), 2u);

    FrameWriter shortOfMemory;
    written.clear();
    shortOfMemory.submit(7,
                         {noted(written, "a_0007.obj"), [](std::string&) -> bool { throw std::bad_alloc(); },
                          noted(written, "a_render_0007.obj")});
    EXPECT_FALSE(shortOfMemory.finish());
    EXPECT_EQ(shortOfMemory.failure(), "frame 7: out of memory while making its files");
    EXPECT_EQ(written, std::vector<std::string>{"a_0007.obj"});
}

} // namespace
