// Shared fixture pieces of the execution layer's tests: a fresh simulated device per test, checked for
// leaks at the end, and device buffers that copy to and from host vectors.
#pragma once

#include "platform/cuda/kfx_sim_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kfxtest {

template <class T> class DeviceBuffer {
public:
    explicit DeviceBuffer(size_t count) : count_(count) {
        EXPECT_EQ(cudaMalloc(&data_, count * sizeof(T)), cudaSuccess);
    }
    explicit DeviceBuffer(const std::vector<T>& values) : DeviceBuffer(values.size()) { upload(values); }
    DeviceBuffer(const DeviceBuffer&) = delete;
    DeviceBuffer& operator=(const DeviceBuffer&) = delete;
    ~DeviceBuffer() { cudaFree(data_); }

    T* get() const { return data_; }
    void upload(const std::vector<T>& values) {
        ASSERT_EQ(cudaMemcpy(data_, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice),
                  cudaSuccess);
    }
    std::vector<T> download() const {
        std::vector<T> values(count_);
        EXPECT_EQ(cudaMemcpy(values.data(), data_, count_ * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
        return values;
    }

private:
    T* data_ = nullptr;
    size_t count_;
};

// A single device word holding an initial value.
template <class T> DeviceBuffer<T> deviceWord(T initial) {
    return DeviceBuffer<T>(std::vector<T>{initial});
}

// Sets an environment variable for one test and puts back what was there.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~ScopedEnvironment() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const char* value) const { setenv(name_, value, 1); }
    void unset() const { unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { kfxsim::resetDevice(); }
    void TearDown() override {
        const kfxsim::LiveAllocations live = kfxsim::liveAllocations();
        EXPECT_EQ(live.deviceCount, 0u) << "device allocations leaked";
        EXPECT_EQ(live.hostCount, 0u) << "host allocations leaked";
        kfxsim::resetDevice();
        kfxsim::setCpuThreads(0);
    }
};

} // namespace kfxtest
