// The impact rows of one frame and their tab-separated log. The file is UTF-8 with a byte-order mark when
// it starts and CR LF line ends, whatever the platform, so the consumer reads the same bytes everywhere.
#include "io/impact_log.h"

#include "io/replace_file.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <maxapi.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

#ifdef _WIN32
// Only the separator this code inserts depends on the platform; either kind is recognised when a
// path is taken apart.
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

// One shared record holds the current frame's rows, the frame set by resetImpactRows, the log
// path, and whether the header has reached the file at that path.
struct ImpactState {
    std::vector<ImpactRow> rows;
    int frame = 0;
    std::u16string path;
    bool headerWritten = false;
};

// A function-local static is built on first use and shared by every function here.
ImpactState& state() {
    static ImpactState impacts;
    return impacts;
}

// A TAB, CR or LF inside a name would split the consumer's line or column.
void copyName(char16_t (&field)[kImpactNameUnits], const char16_t* name) {
    kfx::os::copyCut(field, name ? std::u16string_view(name) : std::u16string_view());
    for (char16_t& unit : field) {
        if (unit == u'\0') break;
        // Only units before the terminator are scanned; each C0 control and DEL becomes a space,
        // so "a\tb" is logged as "a b".
        if (unit < 0x20 || unit == 0x7F) unit = u' ';
    }
}

std::string rowLine(int frame, const ImpactRow& row) {
    // Columns follow the header's order: the handle is printed unsigned, each float with up to six
    // significant digits, and the name as UTF-8.
    return kfx::os::formatText("%d\t%u\t%.6g\t%.6g\t%.6g\t%.6g\t%d\t%s\r\n", frame, unsigned(row.handle),
                               double(row.magnitude), double(row.ix), double(row.iy), double(row.iz),
                               int(row.contacts), kfx::os::fieldToUtf8(row.name).c_str());
}

bool endsWithSeparator(std::u16string_view folder) {
    return !folder.empty() && (folder.back() == u'\\' || folder.back() == u'/');
}

std::u16string sceneLogPath(std::u16string_view folder, std::u16string_view sceneFile) {
    const std::size_t slash = sceneFile.find_last_of(u"\\/");
    // The scene's folders and its last extension are dropped: "C:\s\shot.v2.max" with folder
    // "D:\scenes" gives "D:\scenes\shot.v2_impact.txt".
    if (slash != std::u16string_view::npos) sceneFile.remove_prefix(slash + 1);
    const std::size_t dot = sceneFile.rfind(u'.');
    if (dot != std::u16string_view::npos) sceneFile = sceneFile.substr(0, dot);
    std::u16string path(folder);
    if (!endsWithSeparator(folder)) path += kSeparator;
    return path.append(sceneFile).append(u"_impact.txt");
}

std::u16string untitledLogPath() {
    const char* appData = std::getenv("LOCALAPPDATA");
    // An unset or empty LOCALAPPDATA falls back to the current folder ".".
    std::u16string path = kfx::os::utf8ToUtf16(appData && *appData ? appData : ".");
    if (!endsWithSeparator(path)) path += kSeparator;
    return path.append(u"KestrineFX").append(1, kSeparator).append(u"untitled_impact.txt");
}

} // namespace

void resetImpactRows(int frame) {
    state().frame = frame;
    state().rows.clear();
}

void addImpactRow(std::uint32_t handle, const char16_t* name, float ix, float iy, float iz, float magnitude,
                  std::int32_t contacts) {
    std::vector<ImpactRow>& rows = state().rows;
    // Rows past the limit are dropped without notice, so a frame holds at most 65536 rows.
    if (rows.size() >= std::size_t(kImpactRowLimit)) return;
    ImpactRow row{handle, ix, iy, iz, magnitude, contacts, {}};
    copyName(row.name, name);
    rows.push_back(row);
}

int impactRowCount() {
    return int(state().rows.size());
}

int impactRowsFrame() {
    return state().frame;
}

const ImpactRow* impactRow(int index) {
    const std::vector<ImpactRow>& rows = state().rows;
    return index >= 0 && index < int(rows.size()) ? &rows[std::size_t(index)] : nullptr;
}

void writeImpactLog() {
    ImpactState& impacts = state();
    // The sort runs before the early return, so impactRow queries see the largest magnitude first
    // even with no log armed. Being stable, it keeps equal magnitudes in the order they were
    // added.
    std::stable_sort(impacts.rows.begin(), impacts.rows.end(),
                     [](const ImpactRow& a, const ImpactRow& b) { return a.magnitude > b.magnitude; });
    if (impacts.path.empty() || impacts.rows.empty()) return;
    std::string text;
    // The byte-order mark and the header go only into the first block written after a path was
    // set.
    if (!impacts.headerWritten)
        text = "\xEF\xBB\xBF# KFXIMPACT 1\r\n"
               "# KestrineLiquid -> KestrineCity. One line per node per frame, only where a blow landed.\r\n"
               "# frame\thandle\tmag\tix\tiy\tiz\tcontacts\tname\r\n";
    for (const ImpactRow& row : impacts.rows)
        text += rowLine(impacts.frame, row);
    // Each frame appends its own block: the cost of a frame does not grow with the shot, and the consumer may
    // hold the file open while it grows.
    if (appendToFile(kfx::os::utf16ToUtf8(impacts.path), text, !impacts.headerWritten))
        impacts.headerWritten = true;
}

void setImpactLogPath(const char16_t* path) {
    const std::u16string_view next = path ? std::u16string_view(path) : std::u16string_view();
    ImpactState& impacts = state();
    // Setting the same path again keeps headerWritten, so re-arming an unchanged scene appends
    // instead of restarting the file.
    if (next == impacts.path) return;
    impacts.path.assign(next);
    impacts.headerWritten = false;
}

const std::u16string& impactLogPath() {
    return state().path;
}

void armImpactExport(bool on) {
    if (!on) {
        setImpactLogPath(nullptr);
        return;
    }
    // Without a host interface, or for an unsaved scene or an empty scenes folder, the untitled
    // path is used.
    Interface* host = GetCOREInterface();
    const std::u16string_view sceneFile =
        host ? kfx::os::utf16View(host->GetCurFileName().data()) : std::u16string_view();
    const std::u16string_view folder =
        host ? kfx::os::utf16View(host->GetDir(APP_SCENE_DIR)) : std::u16string_view();
    const std::u16string path =
        !sceneFile.empty() && !folder.empty() ? sceneLogPath(folder, sceneFile) : untitledLogPath();
    setImpactLogPath(path.c_str());
}
