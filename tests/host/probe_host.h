// The test fixture of the host suites: the probe plug-in loaded by the real host code for one test, a
// clean scene, and helpers to create probe nodes and read what the plug-in exports.
#pragma once

#include "host_session.h"
#include "kfx_max_host.h"
#include "platform/os/text.h"
#include "test_plugin/probe_plugin.h"

#include <imtl.h>
#include <max.h>
#include <simpobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

class ProbeHost : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(session.loadPlugins(KFX_PROBE_PLUGIN_DIR)) << errors.str();
        ASSERT_EQ(session.loader().libraries().size(), 1u) << errors.str();
        module = session.loader().libraries().front().module;
        kfx::max::resetScene();
        kfx::max::clearMaxscriptRecord();
        ip = GetCOREInterface();
    }

    template <typename Proc> Proc probeExport(const char* name) {
        auto proc = reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
        EXPECT_NE(proc, nullptr) << name;
        return proc;
    }
    int buildCount() { return probeExport<ProbeBuildCountProc>("ProbeBuildCount")(); }
    int notificationCount(int code) {
        return probeExport<ProbeNotificationCountProc>("ProbeNotificationCount")(code);
    }
    int probeCount() { return probeExport<ProbeObjectCountProc>("ProbeObjectCount")(); }

    // A probe node created as the user would (Create(FALSE)), placed at the origin.
    INode* addProbe(const char* name) {
        std::string error;
        ClassDesc* desc = kfx::max::findClassByName("ProbeObject", error);
        EXPECT_NE(desc, nullptr) << error;
        Object* object = kfx::max::createObject(desc, error);
        INode* node = ip->CreateObjectNode(object);
        node->SetName(kfx::os::utf8ToUtf16(name).c_str());
        return node;
    }

    IParamBlock2* probeBlock(INode* node) { return node->GetObjectRef()->GetParamBlock(0); }

    std::ostringstream errors;
    kfx::host::HostSession session{errors};
    HMODULE module = nullptr;
    Interface* ip = nullptr;
};

// A folder under the system's temporary folder, removed with its contents at the end of the test.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("kfx-host-test-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
