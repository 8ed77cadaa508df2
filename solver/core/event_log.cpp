// The event log: ring of entries with folding of exact repeats, and the session file lifecycle
// (rotation, crash marker, immediate ERROR/FATAL lines, clean-close line) in the application-data folder.
#include "solver/core/event_log.h"

#include "platform/os/folders.h"
#include "platform/os/text.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

struct EventLog {
    EventEntry ring[kEventRingSize];
    int writeIndex = 0;
    int count = 0;
    int levelCounts[4] = {};
    std::mutex ringLock; // ring, writeIndex, count, levelCounts
    // Appends from several threads must not interleave or refuse each other; also orders them
    // against the session's open and close.
    std::mutex fileLock;
    std::atomic<bool> initialised{false};
    std::atomic<bool> sessionOpen{false};
    bool previousSessionCrashed = false;
    std::uint64_t sessionStartTick = 0;
    char sessionStamp[24] = "----------";
    std::atomic<std::int32_t> currentFrame{0};
    std::string folder;                  // the application-data folder of the open session
    std::string logName = kEventLogFile; // this session's log file in it
    // The session marker, locked while this process owns the folder's log; invalid for a process that
    // found another one running and keeps a log of its own.
    HANDLE marker = INVALID_HANDLE_VALUE;
};

EventLog& eventLog() {
    static EventLog events;
    return events;
}

std::uint64_t tickMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Cuts a NUL-terminated UTF-8 text that ends in the middle of a multi-byte character back to the last
// whole character, so a cut never leaves half a character in the ring or the file.
void dropPartialCharacter(char* text) {
    std::size_t length = std::strlen(text);
    std::size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0) return;
    unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length - (start - 1) < need) text[start - 1] = '\0';
}

template <std::size_t N> void copyCut(char (&dst)[N], const char* src) {
    const std::size_t length = strnlen(src, N - 1);
    std::memcpy(dst, src, length);
    dst[length] = '\0';
    dropPartialCharacter(dst);
}

std::string filePath(const std::string& folder, const char* name) {
    return folder + name;
}

// Appends one line to the session file; a file that cannot be opened is skipped without a report
// (logging must never fail its caller). With fileLock held.
// False when the line could not be written (the folder or file cannot be made or written).
bool appendToSessionFile(const EventLog& events, const char* line) {
    std::error_code error;
    std::filesystem::create_directories(events.folder, error);
    std::FILE* file = std::fopen(filePath(events.folder, events.logName.c_str()).c_str(), "ab");
    if (!file) return false;
    const bool written = std::fputs(line, file) >= 0;
    return std::fclose(file) == 0 && written;
}

std::atomic<EventForwarder>& eventForwarder() {
    static std::atomic<EventForwarder> forwarder{nullptr};
    return forwarder;
}

void appendSessionLine(EventLog& events, const char* line) {
    std::lock_guard<std::mutex> guard(events.fileLock);
    if (events.sessionOpen.load()) appendToSessionFile(events, line);
}

void addFormattedEntry(int level, const char* tag, bool fold, const char* format, va_list args) {
    char message[160] = "";
    if (format) {
        std::vsnprintf(message, sizeof message, format, args);
        dropPartialCharacter(message);
    }
    addEventEntry(level, tag, message, fold);
}

constexpr std::size_t longestFileName() {
    std::size_t longest = 0;
    for (const char* name :
         {kEventLogFile, kPreviousEventLogFile, kSessionMarkerFile, kLongestProcessLogFile})
        longest = std::max(longest, std::char_traits<char>::length(name));
    return longest;
}

} // namespace

std::string ensureAppDataFolder() {
    std::string base = kfx::os::applicationDataFolder();
    std::string folder = base + "/KestrineFX/";
    // The whole path of the longest file kept there, with its terminator, must fit; deciding on the
    // variable alone would let a long one produce paths that are cut or overflow.
    if (base.empty() || folder.size() + longestFileName() + 1 > kAppPathChars) folder = "./KestrineFX/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

void addEventEntry(int level, const char* tag, const char* message, bool fold) {
    EventLog& events = eventLog();
    if (!events.initialised.load()) return;
    EventEntry entry{};
    entry.frame = events.currentFrame.load();
    entry.level = level;
    entry.repeat = 1;
    copyCut(entry.tag, tag ? tag : "-");
    copyCut(entry.message, message ? message : "");
    {
        std::lock_guard<std::mutex> guard(events.ringLock);
        if (fold && events.count > 0) {
            EventEntry& newest = events.ring[(events.writeIndex + kEventRingSize - 1) % kEventRingSize];
            if (newest.level == level && std::strcmp(newest.tag, entry.tag) == 0 &&
                std::strcmp(newest.message, entry.message) == 0) {
                ++newest.repeat;
                newest.frame = events.currentFrame.load();
                return;
            }
        }
        entry.timeMs = tickMs() - events.sessionStartTick;
        events.ring[events.writeIndex] = entry;
        events.writeIndex = (events.writeIndex + 1) % kEventRingSize;
        if (events.count < kEventRingSize) ++events.count;
        if (level >= 0 && level <= 3) ++events.levelCounts[level];
    }
    // Formatted from the local copy: another thread may fold into the ring slot meanwhile.
    if (level < kEventWarn) return;
    char line[kEventLineChars];
    const int length = formatEventLine(entry, line);
    if (level >= kEventError && events.sessionOpen.load()) appendSessionLine(events, line);
    if (const EventForwarder forward = eventForwarder().load()) {
        if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
        forward(level, line);
    }
}

void setEventFrame(int frame) {
    eventLog().currentFrame.store(frame);
}

void setEventForwarder(EventForwarder forwarder) {
    eventForwarder().store(forwarder);
}

void logEvent(int level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    addFormattedEntry(level, tag, false, format, args);
    va_end(args);
}

void logEventFolded(int level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    addFormattedEntry(level, tag, true, format, args);
    va_end(args);
}

int formatEventLine(const EventEntry& entry, char (&line)[kEventLineChars]) {
    const char* word = entry.level == 1   ? "WARN "
                       : entry.level == 2 ? "ERROR"
                       : entry.level == 3 ? "FATAL"
                                          : "info ";
    char suffix[24] = "";
    if (entry.repeat > 1) std::snprintf(suffix, sizeof suffix, "  (x%d)", entry.repeat);
    int length = std::snprintf(line, sizeof line, "[%8.3f s | f%-6d] %s %-12s %s%s\n",
                               static_cast<double>(entry.timeMs) / 1000.0, entry.frame, word, entry.tag,
                               entry.message, suffix);
    return std::clamp(length, 0, static_cast<int>(sizeof line) - 1);
}

void openEventSession() {
    EventLog& events = eventLog();
    if (events.sessionOpen.load()) return;
    {
        std::lock_guard<std::mutex> guard(events.ringLock);
        events.sessionStartTick = tickMs();
        events.count = 0;
        events.writeIndex = 0;
        std::fill(std::begin(events.levelCounts), std::end(events.levelCounts), 0);
    }
    events.initialised.store(true);

    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    copyCut(events.sessionStamp, stamp);

    std::string folder = ensureAppDataFolder();
    const std::string marker = filePath(folder, kSessionMarkerFile);
    std::error_code error;
    // The marker is locked for as long as its session runs: a marker nobody holds was left by a session
    // that ended without closing, while a held one belongs to a process still running, whose log this one
    // must neither rotate away nor write into.
    const bool markerFound = std::filesystem::exists(marker, error);
    events.marker = CreateFileW(kfx::os::utf8ToWide(marker).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED whole{};
    if (events.marker != INVALID_HANDLE_VALUE &&
        !LockFileEx(events.marker, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        CloseHandle(events.marker);
        events.marker = INVALID_HANDLE_VALUE;
        char name[48];
        std::snprintf(name, sizeof name, kProcessLogPattern, unsigned(GetCurrentProcessId()));
        events.logName = name;
        events.previousSessionCrashed = false;
        std::filesystem::remove(filePath(folder, name), error);
    } else {
        events.logName = kEventLogFile;
        events.previousSessionCrashed = markerFound;
        std::filesystem::remove(filePath(folder, kPreviousEventLogFile), error);
        std::filesystem::rename(filePath(folder, kEventLogFile), filePath(folder, kPreviousEventLogFile),
                                error);
    }
    char header[128];
    std::snprintf(header, sizeof header, "==== KestrineFX session %s ====%s\n", events.sessionStamp,
                  events.previousSessionCrashed ? "  (PREVIOUS SESSION DID NOT CLOSE)" : "");
    bool logWritable = false;
    {
        // The header goes first: no other thread's line may come before it.
        std::lock_guard<std::mutex> guard(events.fileLock);
        events.folder = folder;
        events.sessionOpen.store(true);
        logWritable = appendToSessionFile(events, header);
    }
    // Said once, at the start: every later line of the session would be lost or misplaced the same way.
    const std::string appData = kfx::os::applicationDataFolder();
    if (logWritable && !appData.empty() && folder.rfind(appData, 0) != 0)
        logEvent(kEventWarn, "session",
                 "the application-data folder's path is too long - the event log is in %s", folder.c_str());
    if (!logWritable)
        logEvent(kEventWarn, "session",
                 "the event log cannot be written in %s - this session keeps no log file", folder.c_str());
    if (events.previousSessionCrashed)
        logEvent(kEventWarn, "session",
                 "the previous session ended without shutting down - its log is in kfx_events_prev.log");
}

void closeEventSession() {
    EventLog& events = eventLog();
    std::lock_guard<std::mutex> guard(events.fileLock);
    if (!events.sessionOpen.load()) return;
    // Nothing may follow the close line: the session ends inside the same lock.
    appendToSessionFile(events, "==== closed cleanly ====\n");
    if (events.marker != INVALID_HANDLE_VALUE) {
        std::error_code error;
        std::filesystem::remove(filePath(events.folder, kSessionMarkerFile), error);
        CloseHandle(events.marker); // and with it the lock
        events.marker = INVALID_HANDLE_VALUE;
    }
    events.sessionOpen.store(false);
}

std::vector<EventEntry> readEventRing() {
    EventLog& events = eventLog();
    std::lock_guard<std::mutex> guard(events.ringLock);
    std::vector<EventEntry> entries;
    entries.reserve(events.count);
    for (int i = 0; i < events.count; ++i)
        entries.push_back(events.count < kEventRingSize
                              ? events.ring[i]
                              : events.ring[(events.writeIndex + i) % kEventRingSize]);
    return entries;
}

void readEventLevelCounts(int (&counts)[4]) {
    EventLog& events = eventLog();
    std::lock_guard<std::mutex> guard(events.ringLock);
    std::copy(std::begin(events.levelCounts), std::end(events.levelCounts), counts);
}

bool previousSessionCrashed() {
    return eventLog().previousSessionCrashed;
}

std::string eventSessionStamp() {
    return eventLog().sessionStamp;
}
