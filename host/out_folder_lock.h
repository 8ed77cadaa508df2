// One kfx run writes into an --out folder at a time. Two runs into one folder interleave silently: their
// files have the same names (a node's NAME_NNNN.obj and .mtl, preview_NNNN.png), so the sequence alternates
// between the runs and an OBJ can sit beside the other run's material file and picture. A run holds a lock
// on the file .kfx-run.lock in the folder while it writes there; the system lets the lock go when the process
// ends, however it ends, so a killed run leaves at most the file, which the next run takes over.
#pragma once

#include <string>

namespace kfx::host {

class OutFolderLock {
public:
    OutFolderLock() = default;
    ~OutFolderLock();
    OutFolderLock(const OutFolderLock&) = delete;
    OutFolderLock& operator=(const OutFolderLock&) = delete;

    // Takes the lock of `folder` (which exists). False, with why in `problem`, when another run holds it (the
    // problem names that run) or the lock file cannot be made; true, with a warning in `problem`, when the
    // folder's file system takes no locks (another run would then not be kept out).
    bool take(const std::string& folder, std::string& problem);
    // Removes the lock file and lets the lock go (the destructor does, and a run that ends by a signal it
    // caught, which runs no destructor, does it first).
    void release();

private:
    std::string path_;
    int descriptor_ = -1;
};

} // namespace kfx::host
