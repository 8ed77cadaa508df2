// The control table built at compile time from its row list, with the checks that make a wrong row a build
// error: ids, sections, ranges, scales and the type of every bound settings field.
#include "editor/control_table.h"

#include "editor/control_table_rows.h"
#include "object/settings/settings_record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace {

// The bound field must have the type its binding reads and writes.
template <ControlBinding> struct BoundType { using type = void; };
// Flag32 shares int32_t with Int32; None and AutoLink map to void and are never checked.
template <> struct BoundType<ControlBinding::Float> { using type = float; };
template <> struct BoundType<ControlBinding::Int32> { using type = int32_t; };
template <> struct BoundType<ControlBinding::Flag8> { using type = uint8_t; };
template <> struct BoundType<ControlBinding::Flag32> { using type = int32_t; };

// These fill a row's fieldOffset and fieldName: None gives 0 and no name, AutoLink 0 and the name
// as text (it has no record field), and the rest offsetof plus the name.
#define KFX_FIELD_None(field)                                                                                \
    0u, {}
#define KFX_FIELD_AutoLink(field) 0u, #field
#define KFX_FIELD_Float(field) uint32_t(offsetof(SimSettings, field)), #field
#define KFX_FIELD_Int32(field) KFX_FIELD_Float(field)
#define KFX_FIELD_Flag8(field) KFX_FIELD_Float(field)
#define KFX_FIELD_Flag32(field) KFX_FIELD_Float(field)

#define KFX_CHECK_None(id, field)
#define KFX_CHECK_AutoLink(id, field)
// #id and #field put the failing control and field into the build error.
#define KFX_CHECK_FIELD(id, binding, field)                                                                  \
    static_assert(std::is_same_v<decltype(SimSettings::field), BoundType<ControlBinding::binding>::type>,    \
                  "control " #id ": " #field " is not a " #binding " field");
#define KFX_CHECK_Float(id, field) KFX_CHECK_FIELD(id, Float, field)
#define KFX_CHECK_Int32(id, field) KFX_CHECK_FIELD(id, Int32, field)
#define KFX_CHECK_Flag8(id, field) KFX_CHECK_FIELD(id, Flag8, field)
#define KFX_CHECK_Flag32(id, field) KFX_CHECK_FIELD(id, Flag32, field)

#define KFX_NO_SECTION_CHECK(title)
#define KFX_CHECK_ROW(id, kind, label, min, max, scale, format, offset, binding, field)                      \
    KFX_CHECK_##binding(id, field)
// KFX_CONTROL_ROWS is called with a section macro and a member macro; here sections expand to
// nothing and every bound member gets its type check.
KFX_CONTROL_ROWS(KFX_NO_SECTION_CHECK, KFX_CHECK_ROW)
#undef KFX_CHECK_ROW

#define KFX_COUNT_ROW(...) +1
constexpr int kRowCount = 0 KFX_CONTROL_ROWS(KFX_COUNT_ROW, KFX_COUNT_ROW);
#undef KFX_COUNT_ROW
// Each section and member adds "+1" to 0, so this total counts both.
static_assert(kRowCount == kControlRowCount);

// The two zeros after the offset leave section and reserved at 0; the section number is filled in
// below.
constexpr std::array<ControlRow, kControlRowCount> buildTable() {
    std::array<ControlRow, kControlRowCount> rows{{
#define KFX_SECTION_ROW(title)                                                                               \
    {ControlKind::Section, 0, title, 0, 0, 0.0f, 0, 0.0f, 0, 0, ControlBinding::None, 0u, {}},
#define KFX_MEMBER_ROW(id, kind, label, min, max, scale, format, offset, binding, field)                     \
    {ControlKind::kind,         id, label, min, max, scale, format, offset, 0, 0, ControlBinding::binding,   \
     KFX_FIELD_##binding(field)},
        KFX_CONTROL_ROWS(KFX_SECTION_ROW, KFX_MEMBER_ROW)
#undef KFX_MEMBER_ROW
#undef KFX_SECTION_ROW
    }};
    // Starting from -1 makes the first header section 0: rows S, a, b, S, c get 0, 0, 0, 1, 1,
    // each header taking its own number.
    int section = -1;
    for (ControlRow& row : rows) {
        if (row.kind == ControlKind::Section) ++section;
        row.section = section;
    }
    return rows;
}
// Built as a constant expression, so every check below runs at compile time.
constexpr std::array<ControlRow, kControlRowCount> kRows = buildTable();

constexpr int countRows(ControlKind kind) {
    return int(
        std::count_if(kRows.begin(), kRows.end(), [&](const ControlRow& r) { return r.kind == kind; }));
}
constexpr int countBindings(ControlBinding binding) {
    return int(
        std::count_if(kRows.begin(), kRows.end(), [&](const ControlRow& r) { return r.binding == binding; }));
}
// Members total 289 + 107 + 94 + 44 + 4 = 538. Bindings total 224 + 71 + 85 + 17 + 1 = 398, so 140
// members have none.
static_assert(countRows(ControlKind::Section) == kControlSectionCount &&
                  countRows(ControlKind::Slider) == 289 && countRows(ControlKind::Checkbox) == 107 &&
                  countRows(ControlKind::Button) == 94 && countRows(ControlKind::Label) == 44 &&
                  countRows(ControlKind::Combo) == 4,
              "43 sections of 289 sliders, 107 checkboxes, 94 buttons, 44 labels and 4 combos");
// The integer settings include the entry each of the four lists remembers, so that scenes and scripts
// reach every list by its setting as they reach the sliders.
static_assert(countBindings(ControlBinding::Float) == 224 && countBindings(ControlBinding::Int32) == 71 &&
                  countBindings(ControlBinding::Flag8) == 85 && countBindings(ControlBinding::Flag32) == 17 &&
                  countBindings(ControlBinding::AutoLink) == 1,
              "224 float and 71 integer settings, 102 flags and the auto-link switch");

// A table that opens with a section and has no empty section: every member belongs to the section above it.
constexpr bool sectionsWellFormed() {
    // A leading header, no two adjacent headers and no trailing header give every section at least
    // one member.
    if (kRows[0].kind != ControlKind::Section) return false;
    for (std::size_t i = 0; i + 1 < kRows.size(); ++i)
        if (kRows[i].kind == ControlKind::Section && kRows[i + 1].kind == ControlKind::Section) return false;
    return kRows.back().kind != ControlKind::Section;
}
static_assert(sectionsWellFormed(), "sections start the table, and none is empty");

// Sliders take None, Float or Int32; checkboxes any binding but None and Float; combos None or
// Int32; every other kind only None.
constexpr bool bindingFitsKind(const ControlRow& r) {
    switch (r.kind) {
    case ControlKind::Slider:
        return r.binding == ControlBinding::None || r.binding == ControlBinding::Float ||
               r.binding == ControlBinding::Int32;
    case ControlKind::Checkbox:
        return r.binding != ControlBinding::None && r.binding != ControlBinding::Float;
    case ControlKind::Combo:
        return r.binding == ControlBinding::None || r.binding == ControlBinding::Int32;
    default:
        return r.binding == ControlBinding::None;
    }
}

// The integer step of an integer slider: whole scales above 1 multiply the position.
constexpr long long integerStep(float scale) {
    // Uses the same rule as sliderIntegerStep, so the compile-time overflow check uses the step
    // the runtime stores: scale 2.9 gives 2.
    return scale > 1.0f ? (long long)scale : 1;
}

constexpr bool rowWellFormed(const ControlRow& r) {
    // A header has id 0 and a non-empty title; a member's label need only be non-null.
    if (r.kind == ControlKind::Section) return r.controlId == 0 && r.label && r.label[0];
    if (r.controlId < 2000 || r.controlId > 2558 || !r.label || r.reserved != 0 || !bindingFitsKind(r))
        return false;
    if (r.kind != ControlKind::Slider) return r.min == 0 && r.max == 0 && r.scale == 0.0f && r.format == 0;
    // A non-zero scale matters because positionOfValue divides by it.
    if (r.min > r.max || r.scale == 0.0f) return false;
    if (r.format != kFormatValue && r.format != kFormatNegated && r.format != kFormatThousands &&
        r.format != kFormatPercent)
        return false;
    // Every position of an integer slider must store a value its 32-bit field can hold.
    if (r.binding == ControlBinding::Int32) {
        const long long step = integerStep(r.scale);
        // Magnitudes are taken in long long so negating the int minimum cannot overflow: min -50,
        // max 30, scale 1000 gives 50 x 1000 = 50000, which fits.
        const long long reach =
            std::max(r.max < 0 ? -(long long)r.max : r.max, r.min < 0 ? -(long long)r.min : r.min);
        if (reach * step > std::numeric_limits<int32_t>::max()) return false;
    }
    return true;
}
static_assert(std::all_of(kRows.begin(), kRows.end(), rowWellFormed),
              "ids 2000..2558, slider min <= max with a non-zero scale, a known format, a binding the kind "
              "can use, and integer sliders that cannot overflow their field");

struct IdIndex {
    int controlId;
    int row;
};
constexpr std::array<IdIndex, kControlRowCount - kControlSectionCount> buildIdIndex() {
    // Sized to members only: headers all share id 0 and are not indexed.
    std::array<IdIndex, kControlRowCount - kControlSectionCount> index{};
    std::size_t next = 0;
    for (int i = 0; i < kControlRowCount; ++i)
        if (kRows[std::size_t(i)].kind != ControlKind::Section)
            index[next++] = {kRows[std::size_t(i)].controlId, i};
    // Sorted by id so findControlRow can binary-search it.
    std::sort(index.begin(), index.end(), [](IdIndex a, IdIndex b) { return a.controlId < b.controlId; });
    return index;
}
constexpr auto kIdIndex = buildIdIndex();
// After sorting, any duplicate id sits next to its twin, so adjacent_find finds it and the build
// fails.
static_assert(std::adjacent_find(kIdIndex.begin(), kIdIndex.end(),
                                 [](IdIndex a, IdIndex b) { return a.controlId == b.controlId; }) ==
                  kIdIndex.end(),
              "control ids are unique");

constexpr std::array<int, kControlSectionCount> buildSectionStarts() {
    std::array<int, kControlSectionCount> starts{};
    for (int i = 0; i < kControlRowCount; ++i)
        if (kRows[std::size_t(i)].kind == ControlKind::Section)
            starts[std::size_t(kRows[std::size_t(i)].section)] = i;
    return starts;
}
constexpr auto kSectionStarts = buildSectionStarts();

kfx::os::WideString sectionTitle(int section) {
    // An out-of-range section has an empty title.
    if (section < 0 || section >= kControlSectionCount) return {};
    return kfx::os::WideString(kRows[std::size_t(kSectionStarts[std::size_t(section)])].label);
}

} // namespace

std::span<const ControlRow> controlTable() {
    return kRows;
}

const ControlRow& controlRow(int index) {
    // Out-of-range indexes are clamped: -5 gives row 0, and too large an index gives the last row.
    return kRows[std::size_t(std::clamp(index, 0, kControlRowCount - 1))];
}

const ControlRow* findControlRow(int controlId) {
    const auto it = std::lower_bound(kIdIndex.begin(), kIdIndex.end(), controlId,
                                     [](IdIndex entry, int id) { return entry.controlId < id; });
    // A missing id gives null; id 0 is always missing because headers are not indexed.
    if (it == kIdIndex.end() || it->controlId != controlId) return nullptr;
    return &kRows[std::size_t(it->row)];
}

const ControlRow* findSliderRow(int controlId) {
    const ControlRow* row = findControlRow(controlId);
    return row && row->kind == ControlKind::Slider ? row : nullptr;
}

int sectionRowIndex(int section) {
    // The section is clamped like the row index in controlRow.
    return kSectionStarts[std::size_t(std::clamp(section, 0, kControlSectionCount - 1))];
}

int sectionMemberCount(int section) {
    if (section < 0 || section >= kControlSectionCount) return 0;
    const int next =
        section + 1 < kControlSectionCount ? kSectionStarts[std::size_t(section + 1)] : kControlRowCount;
    // Counts the rows up to the next header or the table's end, minus this header: starts 0 and 5
    // give 4 members.
    return next - kSectionStarts[std::size_t(section)] - 1;
}

kfx::os::WideString sectionHeaderText(int section, bool folded) {
    // An out-of-range section leaves only the marker and the two spaces.
    kfx::os::WideString text = folded ? TEXT("[+]") : TEXT("[-]");
    return text + TEXT("  ") + sectionTitle(section);
}

kfx::os::WideString sectionMenuText(int section) {
    kfx::os::WideString text;
    for (const kfx::os::WideChar unit : sectionTitle(section)) {
        // Menus treat '&' as an accelerator prefix, so each one is doubled to show literally:
        // "A&B" becomes "A&&B".
        if (unit == u'&') text += unit;
        text += unit;
    }
    return text;
}
