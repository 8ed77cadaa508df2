// Files opened for locking: a HANDLE is the file descriptor plus one, and LockFileEx takes an fcntl record
// lock on the byte range. Like Windows' file locks (and unlike flock), these belong to the process: a
// second process is refused, and closing the handle releases them.
#include "platform/os/text.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int descriptorOf(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return -1;
    return int(reinterpret_cast<std::intptr_t>(handle)) - 1;
}

DWORD errorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    default:
        return ERROR_CANTOPEN;
    }
}

bool lockRange(HANDLE file, short type, int command, DWORD low, DWORD high, LPOVERLAPPED overlapped) {
    const int fd = descriptorOf(file);
    if (fd < 0 || !overlapped) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = off_t((std::uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    range.l_len = off_t((std::uint64_t(high) << 32) | low);
    if (fcntl(fd, command, &range) == 0) return true;
    SetLastError(errno == EACCES || errno == EAGAIN ? ERROR_LOCK_VIOLATION : ERROR_INVALID_HANDLE);
    return false;
}

} // namespace

extern "C" {

DWORD WINAPI GetCurrentProcessId() {
    return DWORD(getpid());
}

// A process handle is a descriptor of the process's /proc folder, which outlives the process.
HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD id) {
    const int fd = open(("/proc/" + std::to_string(id)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(std::intptr_t(fd) + 1);
}

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD code) {
    const int fd = descriptorOf(process);
    if (fd < 0 || !code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Once the process is gone its folder's entries can no longer be opened.
    const int status = openat(fd, "stat", O_RDONLY | O_CLOEXEC);
    *code = status >= 0 ? STILL_ACTIVE : 0;
    if (status >= 0) close(status);
    return TRUE;
}

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD,
                          HANDLE) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int flags = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case OPEN_EXISTING:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = open(kfx::os::utf16ToUtf8(name).c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(std::intptr_t(fd) + 1);
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    const int fd = descriptorOf(handle);
    if (fd < 0 || close(fd) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD low, DWORD high, LPOVERLAPPED overlapped) {
    const short type = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK;
    return lockRange(file, type, (flags & LOCKFILE_FAIL_IMMEDIATELY) ? F_SETLK : F_SETLKW, low, high,
                     overlapped)
               ? TRUE
               : FALSE;
}

BOOL WINAPI UnlockFileEx(HANDLE file, DWORD, DWORD low, DWORD high, LPOVERLAPPED overlapped) {
    return lockRange(file, F_UNLCK, F_SETLK, low, high, overlapped) ? TRUE : FALSE;
}

} // extern "C"
