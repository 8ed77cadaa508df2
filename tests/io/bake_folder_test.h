// Fixture of the suites that bake a live scene to files: each case writes into a folder of its own, and
// starts and ends with no queued prompt answers, no progress record, no pending Esc and no cancel.
#pragma once

#include "tests/object/live_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

class BakeFolderTest : public LiveFrameTest {
protected:
    void SetUp() override {
        LiveFrameTest::SetUp();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder =
            std::filesystem::temp_directory_path() / ("kfx_" + std::string(test->test_suite_name()) + "_" +
                                                      std::to_string(::getpid()) + "_" + test->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        resetPromptsAndProgress();
    }
    void TearDown() override {
        resetPromptsAndProgress();
        std::filesystem::remove_all(folder);
        LiveFrameTest::TearDown();
    }

    // The stem `name` in the case's folder, and the file a bake writes for `frame` of it.
    std::string stem(const std::string& name) const { return (folder / name).string(); }
    std::filesystem::path frameFile(const std::string& name, int frame, const char* extension = "kes") const {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%04d.%s", frame, extension);
        return folder / (name + suffix);
    }
    // The progress record as "start <title>", "<percent> <title>" and "end".
    static std::vector<std::string> progressTexts() {
        std::vector<std::string> texts;
        for (const kfx::max::ProgressEvent& e : kfx::max::progressRecord())
            texts.push_back(e.kind == kfx::max::ProgressEvent::Start ? "start " + e.text
                            : e.kind == kfx::max::ProgressEvent::End
                                ? "end"
                                : std::to_string(e.percent) + " " + e.text);
        return texts;
    }

    std::filesystem::path folder;

private:
    static void resetPromptsAndProgress() {
        kfx::win32::clearPromptRecords();
        kfx::max::clearProgressRecord();
        kfx::max::pressEscAtProgressUpdate(0);
        GetCOREInterface()->SetCancel(FALSE);
    }
};
