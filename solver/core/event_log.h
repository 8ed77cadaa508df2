// The plug-in's one logging facility: a ring of the newest 4,096 entries, and a per-session file that gets
// every ERROR and FATAL line the moment it is logged, so a session that crashes still leaves its errors.
#pragma once

#include "platform/os/printf_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum EventLevel : int { kEventInfo = 0, kEventWarn = 1, kEventError = 2, kEventFatal = 3 };

// One ring slot. tag and message are UTF-8, NUL-terminated and cut (at a character boundary) to fit.
struct EventEntry {
    std::uint64_t timeMs; // since the session opened
    std::int32_t frame;
    std::int32_t level;
    std::int32_t repeat; // 1 for a new entry; raised by folding
    char tag[16];        // "-" when the caller gave none
    char message[160];
};

constexpr int kEventRingSize = 4096;
constexpr std::size_t kEventLineChars = 256;
// Windows' path limit, which the folder path plus the longest file name kept in it must respect.
constexpr std::size_t kAppPathChars = 260;

// File names inside the application-data folder.
inline constexpr const char* kEventLogFile = "kfx_events.log";
inline constexpr const char* kPreviousEventLogFile = "kfx_events_prev.log";
inline constexpr const char* kSessionMarkerFile = "kfx_session.open";
// The log of a process that found another session running in the same folder: "kfx_events_<pid>.log".
inline constexpr const char* kProcessLogPattern = "kfx_events_%u.log";
inline constexpr const char* kLongestProcessLogFile = "kfx_events_4294967295.log";

// Starts a session: rotates the log file, detects a crashed previous session, writes the header.
// Nothing happens while a session is open. Main thread, at plug-in load.
void openEventSession();
// Ends the session with the clean-close line and removes the marker. Main thread, at plug-in unload.
void closeEventSession();

// Where WARN, ERROR and FATAL entries are handed as they are made, as their formatted line without the line
// break (the plug-in passes them on to the host's system log); null for nowhere. Any thread may call it.
using EventForwarder = void (*)(int level, const char* line);
void setEventForwarder(EventForwarder forwarder);

// The frame the entries made from now on concern (the one being evaluated, played or baked). Any thread.
void setEventFrame(int frame);

// Adds an entry (printf rules, cut to 159 bytes). Never folds. Any thread.
KFX_PRINTF_FORMAT(3, 4) void logEvent(int level, const char* tag, const char* format, ...);
// The same, but an exact repeat of the newest entry only raises that entry's repeat count.
KFX_PRINTF_FORMAT(3, 4) void logEventFolded(int level, const char* tag, const char* format, ...);
// The core both call. Entries made before the first session opened are dropped.
void addEventEntry(int level, const char* tag, const char* message, bool fold);

// Writes one line "[%8.3f s | f%-6d] LEVEL tag message  (xN)\n"; returns its length.
int formatEventLine(const EventEntry& entry, char (&line)[kEventLineChars]);

// "<application data>/KestrineFX/", created when missing; "./KestrineFX/" when the application-data folder
// is unknown or so long that a path to one of its files would not fit in kAppPathChars.
std::string ensureAppDataFolder();

// What the diagnostic log and the support report print.
std::vector<EventEntry> readEventRing(); // oldest first
void readEventLevelCounts(int (&counts)[4]);
bool previousSessionCrashed();
std::string eventSessionStamp(); // "----------" until the first session opened
