// Writing and reading preset files, and the SAVE PRESET / LOAD PRESET dialogs. Numbers are written and read
// without the C locale's help, so a host that sets a comma locale writes the same files.
#include "editor/preset_files.h"

#include "editor/control_ranges.h"
#include "editor/file_dialogs.h"
#include "editor/named_values.h"
#include "io/file_stem.h"
#include "io/replace_file.h"
#include "object/settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/regular_file.h"
#include "platform/os/text.h"
#include "solver/event_log.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

using kfx::os::formatText;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader = "# KestrineFluid preset v1";
// A preset is a few kilobytes; a larger file is not one, and a device or pipe is never read.
constexpr std::uintmax_t kPresetFileLimit = 1u << 20;
constexpr const char* kDefaultPresetName = "MyFluid.kfpre";
constexpr const WCHAR* kPresetFilter = TEXT("KestrineFluid Preset (*.kfpre)\0*.kfpre\0All\0*.*\0");
// Values quoted in messages are cut to this many bytes.
constexpr int kQuotedValueLength = 40;

std::string fixedSixDecimals(double value) {
    char text[64];
    const auto [end, error] =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text, end) : std::string("0.000000");
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

enum class NumberRead { Number, NotFinite, NoNumber };

// The decimal number that is the whole of `text` apart from blanks around it. Infinities, NaN and
// numbers beyond double range read as NotFinite.
NumberRead readNumber(std::string_view text, double& value) {
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    std::size_t end = text.size();
    while (end > start && isBlank(text[end - 1]))
        --end;
    text = text.substr(start, end - start);
    // from_chars takes a minus sign only.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') return NumberRead::NoNumber;
    }
    if (text.empty()) return NumberRead::NoNumber;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (stop != text.data() + text.size()) return NumberRead::NoNumber;
    if (error == std::errc::result_out_of_range) return NumberRead::NotFinite;
    if (error != std::errc()) return NumberRead::NoNumber;
    return std::isfinite(value) ? NumberRead::Number : NumberRead::NotFinite;
}

// The file's text as UTF-8: a UTF-8 mark is dropped and a UTF-16 little-endian file (marked FF FE, as a
// text editor may save it) is converted. Nothing, with the reason, for bytes that are no text.
std::optional<std::string> presetText(std::string_view bytes, std::string& problem) {
    std::string text;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        if (bytes.size() % 2 != 0) {
            problem = "it is cut short inside a UTF-16 character";
            return std::nullopt;
        }
        std::u16string units;
        for (std::size_t i = 2; i < bytes.size(); i += 2)
            units += char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                                         << 8);
        text = kfx::os::utf16ToUtf8(units);
    } else {
        if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
        text = bytes;
    }
    if (text.find('\0') != std::string::npos) {
        problem = "it is not a text file";
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> readFileBytes(const std::string& path, std::string& problem) {
    if (!kfx::os::isOrdinaryFile(path, kPresetFileLimit, problem)) {
        if (problem.empty()) problem = "there is no such file";
        return std::nullopt;
    }
    std::ifstream in(fileSystemPath(path), std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad()) {
        problem = "it cannot be read";
        return std::nullopt;
    }
    return bytes.str();
}

struct LoadedValue {
    const NamedValue* named;
    double value;
    std::string text; // as the file gave it, for the warnings
};

// Writes one value into `record` as its field's type takes it. An integer is truncated toward zero and held
// to 32 bits, a float to the float range.
void storeLoadedValue(SimSettings& record, const LoadedValue& loaded) {
    unsigned char* field = reinterpret_cast<unsigned char*>(&record) + namedValueOffset(*loaded.named);
    const std::string_view name = loaded.named->name;
    if (loaded.named->floatField) {
        constexpr double kLargest = std::numeric_limits<float>::max();
        const float value = float(std::clamp(loaded.value, -kLargest, kLargest));
        if (std::fabs(loaded.value) > kLargest)
            logEvent(kEventWarn, "preset", "%.*s=%.*s does not fit a float setting - held at %g",
                     int(name.size()), name.data(), kQuotedValueLength, loaded.text.c_str(), double(value));
        std::memcpy(field, &value, sizeof value);
    } else if (loaded.named->intField) {
        const double whole = std::trunc(loaded.value);
        const double held = std::clamp(whole, double(std::numeric_limits<int32_t>::min()),
                                       double(std::numeric_limits<int32_t>::max()));
        if (held != whole)
            logEvent(kEventWarn, "preset", "%.*s=%.*s does not fit a 32-bit integer - held at %.0f",
                     int(name.size()), name.data(), kQuotedValueLength, loaded.text.c_str(), held);
        const int32_t value = int32_t(held);
        std::memcpy(field, &value, sizeof value);
    } else {
        *field = loaded.value != 0.0 ? 1 : 0;
    }
}

// Reads every line before anything is written, so a file that fails part-way changes nothing.
bool collectValues(std::string_view text, std::span<const NamedValue, kNamedValueCount> table,
                   std::vector<LoadedValue>& values, std::string& problem) {
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        ++lineNumber;
        const std::size_t equals = line.find('=');
        if (line.starts_with('#') || equals == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, equals);
        const NamedValue* named = nullptr;
        for (const NamedValue& candidate : table)
            if (candidate.name == name) named = &candidate;
        if (!named) continue; // another version's setting, or a name with blanks around it
        std::string_view valueText = line.substr(equals + 1);
        if (valueText.ends_with('\r')) valueText.remove_suffix(1);
        double value = 0.0;
        switch (readNumber(valueText, value)) {
        case NumberRead::NoNumber:
            problem = formatText("line %d gives %.*s no number: \"%.*s\"", lineNumber, int(name.size()),
                                 name.data(), kQuotedValueLength, std::string(valueText).c_str());
            return false;
        case NumberRead::NotFinite:
            logEvent(kEventWarn, "preset", "%.*s=%.*s is no finite number - skipped", int(name.size()),
                     name.data(), kQuotedValueLength, std::string(valueText).c_str());
            break;
        case NumberRead::Number:
            values.push_back({named, value, std::string(valueText)});
            break;
        }
    }
    return true;
}

std::string presetMessage(const char* what, const std::string& path, const std::string& problem) {
    return formatText("%s\n\n%s\n\n%s.", what, path.c_str(), problem.c_str());
}

void showProblem(HWND owner, const std::string& message) {
    MessageBoxW(owner, kfx::os::utf8ToWide(message).c_str(), TEXT("KestrineFX - preset"),
                MB_OK | MB_ICONERROR);
}

} // namespace

std::string presetFileText() {
    NamedValue table[kNamedValueCount];
    namedValueTable(table);
    std::string text(kByteOrderMark);
    text += kHeader;
    text += "\r\n";
    for (const NamedValue& named : table) {
        text += named.name;
        text += '=';
        if (named.floatField)
            text += fixedSixDecimals(*named.floatField);
        else if (named.intField)
            text += std::to_string(*named.intField);
        else
            text += *named.boolField != 0 ? '1' : '0';
        text += "\r\n";
    }
    return text;
}

bool writePresetFile(const std::string& path, std::string* problem) {
    return replaceFileWith(path, presetFileText(), problem);
}

bool readPresetFile(const std::string& path, std::string* problem) {
    std::string reason;
    const auto fail = [&] {
        if (problem) *problem = reason;
        return false;
    };
    const std::optional<std::string> bytes = readFileBytes(path, reason);
    if (!bytes) return fail();
    const std::optional<std::string> text = presetText(*bytes, reason);
    if (!text) return fail();
    NamedValue table[kNamedValueCount];
    namedValueTable(table);
    std::vector<LoadedValue> values;
    if (!collectValues(*text, table, values, reason)) return fail();
    if (values.empty()) {
        reason = "it gives no setting a value: it is not a preset file";
        return fail();
    }
    // Loaded into a copy first, so that the record never holds a value its control could not give.
    SimSettings loaded;
    std::memcpy(&loaded, &simSettings(), sizeof loaded);
    for (const LoadedValue& value : values)
        storeLoadedValue(loaded, value);
    holdSettingsInRange(loaded, [](std::string_view name, double before, double after) {
        logEvent(kEventWarn, "preset", "%.*s was %g, beyond what its control allows - held at %g",
                 int(name.size()), name.data(), before, after);
    });
    std::memcpy(&simSettings(), &loaded, sizeof loaded);
    return true;
}

void savePreset(HWND owner) {
    const std::string path = askForFileToSave(owner, kPresetFilter, kDefaultPresetName, TEXT("kfpre"));
    if (path.empty()) return;
    std::string problem;
    if (writePresetFile(path, &problem)) return;
    logEvent(kEventError, "preset", "preset not saved: %s", problem.c_str());
    showProblem(owner, presetMessage("The preset was NOT saved.", path, problem));
}

bool loadPreset(HWND owner) {
    const std::string path = askForFileToOpen(owner, kPresetFilter);
    if (path.empty()) return false;
    std::string problem;
    if (readPresetFile(path, &problem)) return true;
    logEvent(kEventWarn, "preset", "preset not loaded: %s", problem.c_str());
    showProblem(owner, presetMessage("The preset was NOT loaded; no setting changed.", path, problem));
    return false;
}
