// The support report's file: banner, event counts, the machine and the controls, the event ring in age
// order and the tail of a session that did not close.
#include "editor/support_report.h"

#include "editor/diagnostic_log.h"
#include "editor/identity_scrub.h"
#include "editor/report_folders.h"
#include "io/file_stem.h"
#include "io/replace_file.h"
#include "object/settings/settings_record.h"
#include "platform/os/folders.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/event_log.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <new>

namespace {

// The two byte buffers of the report, obtained on first use and kept: a report written when memory is
// short still has them once it worked.
constexpr std::size_t kEventBufferBytes = 1048576;
constexpr std::size_t kPreviousLogBytes = 65536;
constexpr std::size_t kSmallestEventBuffer = 64;

char* eventBuffer() {
    static const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kEventBufferBytes]);
    return buffer.get();
}

char* previousLogBuffer() {
    static const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPreviousLogBytes]);
    return buffer.get();
}

bool fitsPathLimit(const std::string& path) {
    return kfx::os::utf8ToUtf16(path).size() < kPathUnits;
}

// The ring's entries, oldest first, as long as they fit the buffer.
void writeEvents(ReportText& out) {
    char* buffer = eventBuffer();
    const std::vector<EventEntry> ring = readEventRing();
    if (!buffer || kEventBufferBytes < kSmallestEventBuffer || ring.empty()) {
        out.line("  (nothing recorded)");
        return;
    }
    std::size_t used = 0;
    for (const EventEntry& entry : ring) {
        char line[kEventLineChars];
        const std::size_t length = std::size_t(formatEventLine(entry, line));
        if (length + used + 1 >= kEventBufferBytes) break;
        std::memcpy(buffer + used, line, length);
        used += length;
    }
    if (used == 0)
        out.line("  (nothing recorded)");
    else
        out.addLines(std::string_view(buffer, used));
}

// The last bytes of the log of the session that did not close.
void writePreviousSessionTail(ReportText& out) {
    out.blankLine();
    out.line("--- THE END OF THE SESSION THAT DID NOT CLOSE ---");
    char* buffer = previousLogBuffer();
    std::ifstream in;
    if (buffer) in.open(ensureAppDataFolder() + kPreviousEventLogFile, std::ios::binary);
    std::streamsize got = 0;
    if (in) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        const std::streamoff tail = std::streamoff(kPreviousLogBytes - 1);
        in.seekg(size > tail ? size - tail : 0, std::ios::beg);
        in.read(buffer, tail);
        got = in.gcount();
    }
    if (got <= 0)
        out.line("  (its log could not be read)");
    else
        out.addLines(std::string_view(buffer, std::size_t(got)));
}

std::string supportReportText() {
    ReportText out;
    out.line("================================================================\r\n"
             " KestrineFX Dazuzi - SUPPORT REPORT\r\n"
             " Send this whole file. It contains no scene geometry and no\r\n"
             " personal data - settings, this machine's hardware, and a list\r\n"
             " of what the plugin did.\r\n"
             "================================================================");
    int counts[4] = {0, 0, 0, 0};
    readEventLevelCounts(counts);
    out.line("  report id     %s\r\n  events        %d info, %d warnings, %d ERRORS, %d FATAL",
             eventSessionStamp().c_str(), counts[0], counts[1], counts[2], counts[3]);
    const bool crashed = previousSessionCrashed();
    if (crashed)
        out.line(
            "  PREVIOUS RUN  DID NOT SHUT DOWN CLEANLY - Max was closed by a crash or a kill. The tail of "
            "that session is at the end of this file.");
    else
        out.line("  previous run  closed cleanly");
    out.blankLine();
    writeMachineSection(out);
    writeEveryControl(out);
    out.blankLine();
    out.line("--- WHAT THE PLUGIN DID, IN ORDER ---");
    out.line("(the newest is last. ERROR and FATAL are also on disk the moment they happen, so a crash "
             "cannot take "
             "them with it)");
    writeEvents(out);
    if (crashed) writePreviousSessionTail(out);
    return out.text();
}

} // namespace

std::string supportReportPath() {
    const std::string name = kfx::os::formatText("KestrineFX_support_%s.txt", eventSessionStamp().c_str());
    std::string folder = kfx::os::desktopFolder();
    if (folder.empty()) folder = hostSceneFolder();
    return withTrailingSeparator(folder) + name;
}

bool writeSupportReport(std::string* written, std::string* problem) {
    simSettings(); // the defaults are in place before anything is read
    const std::string path = supportReportPath();
    if (written) *written = path;
    if (!fitsPathLimit(path)) {
        if (problem)
            *problem = kfx::os::formatText("the path %s is longer than %zu characters - nothing written",
                                           path.c_str(), kPathUnits - 1);
        return false;
    }
    if (!replaceFileWith(path, scrubUserIdentity(supportReportText()), problem)) return false;
    // The companion log refuses a path too long for it rather than cut it onto the report's own name.
    std::string diagnosticProblem;
    if (!writeDiagnosticLog((path + ".diag.txt").c_str(), nullptr, &diagnosticProblem))
        logEvent(kEventWarn, "support", "the diagnostic log beside the report was not written: %s",
                 diagnosticProblem.c_str());
    logEvent(kEventInfo, "support", "report written");
    return true;
}
