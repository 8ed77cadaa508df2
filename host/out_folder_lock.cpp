// The --out folder's lock: flock on a file of the folder, which the system releases with the process.
#include "out_folder_lock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kfx::host {

namespace {

constexpr const char* kLockName = ".kfx-run.lock";

// "kfx process PID on HOST", which the lock file holds for a run that finds the folder taken.
std::string holderText() {
    char host[256] = "this machine";
    gethostname(host, sizeof host - 1);
    return "kfx process " + std::to_string(getpid()) + " on " + host;
}

// The holder writes its text just after it takes the lock: a run that finds the file empty looks again
// for a moment.
std::string readHolder(int descriptor) {
    char text[320] = {};
    for (int look = 0; look < 50; ++look) {
        const ssize_t length = pread(descriptor, text, sizeof text - 1, 0);
        if (length > 0) return std::string(text, std::size_t(length));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return "a run";
}

// Whether the open file is still the one the folder names: its last holder removes it as it ends, and a run
// that opened it just before then locked a file no other run will find.
bool stillNamed(int descriptor, const std::string& path) {
    struct stat held {
    }, named{};
    return fstat(descriptor, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

bool OutFolderLock::take(const std::string& folder, std::string& problem) {
    const std::string path = (std::filesystem::path(folder) / kLockName).string();
    for (;;) {
        const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor < 0) {
            problem = std::string("cannot make its lock file ") + kLockName + ": " + std::strerror(errno);
            return false;
        }
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                problem = "another run is writing into this folder (" + readHolder(descriptor) +
                          ") - wait for it to end, or give this run a folder of its own";
                close(descriptor);
                return false;
            }
            close(descriptor);
            problem = std::string("the folder takes no lock (") + std::strerror(error) +
                      "): a second run writing into it at the same time would not be kept out";
            return true;
        }
        if (!stillNamed(descriptor, path)) {
            close(descriptor);
            continue;
        }
        const std::string holder = holderText();
        if (ftruncate(descriptor, 0) != 0 || pwrite(descriptor, holder.data(), holder.size(), 0) < 0) {
            // The lock holds without the text: a run kept out is told less, nothing else.
        }
        path_ = path;
        descriptor_ = descriptor;
        return true;
    }
}

OutFolderLock::~OutFolderLock() {
    release();
}

void OutFolderLock::release() {
    if (descriptor_ < 0) return;
    // Removed while still held: a run that opens it meanwhile finds it no longer named and tries again.
    unlink(path_.c_str());
    close(descriptor_);
    descriptor_ = -1;
}

} // namespace kfx::host
