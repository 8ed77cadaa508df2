// The control table: rows found by id and by section, each bound row landing on a settings field of the
// right kind, integer sliders whose every position fits their field, and section titles shown with '&'.
#include "editor_test_support.h"

#include <algorithm>
#include <set>

namespace {

// The settings directory's tags a binding may point at.
bool tagFitsBinding(SettingTag tag, ControlBinding binding) {
    switch (binding) {
    case ControlBinding::Float:
        return tag == SettingTag::Float;
    case ControlBinding::Int32:
        return tag == SettingTag::Int32 || tag == SettingTag::Int32Flag;
    case ControlBinding::Flag8:
        return tag == SettingTag::ByteFlag;
    case ControlBinding::Flag32:
        return tag == SettingTag::Int32Flag;
    default:
        return false;
    }
}

} // namespace

TEST(ControlTable, RowsAreFoundByIdAndBySection) {
    int members = 0;
    for (int section = 0; section < kControlSectionCount; ++section) {
        const int first = sectionRowIndex(section);
        EXPECT_EQ(controlRow(first).kind, ControlKind::Section);
        for (int i = first + 1; i <= first + sectionMemberCount(section); ++i) {
            const ControlRow& row = controlRow(i);
            EXPECT_EQ(row.section, section) << row.controlId;
            EXPECT_EQ(findControlRow(row.controlId), &row) << row.controlId;
            EXPECT_EQ(findSliderRow(row.controlId), row.kind == ControlKind::Slider ? &row : nullptr);
            ++members;
        }
    }
    EXPECT_EQ(members + kControlSectionCount, kControlRowCount);
    EXPECT_EQ(findControlRow(0), nullptr);
    EXPECT_EQ(findControlRow(2555), nullptr); // the sparse-mesher switch has no control
    EXPECT_EQ(findSliderRow(2559), nullptr);
}

// Every bound row lands inside the record on a field of its binding's kind, and each field sits where the
// settings directory puts its name.
TEST(ControlTable, BoundRowsPointAtFieldsOfTheirKind) {
    for (const ControlRow& row : controlTable()) {
        if (row.binding == ControlBinding::None || row.binding == ControlBinding::AutoLink) continue;
        const SettingsField* field = findSettingsField(row.fieldName);
        ASSERT_NE(field, nullptr) << row.controlId;
        EXPECT_EQ(field->offset, row.fieldOffset) << row.controlId;
        EXPECT_TRUE(tagFitsBinding(field->tag, row.binding)) << row.controlId << " " << row.fieldName;
    }
    // The two emitter sliders keep their state on the trackbar; every other slider has a setting.
    std::set<int> unbound;
    for (const ControlRow& row : controlTable())
        if (row.kind == ControlKind::Slider && row.binding == ControlBinding::None)
            unbound.insert(row.controlId);
    EXPECT_EQ(unbound, (std::set<int>{2078, 2079}));
}

// The default count of avalanche particles drawn is a position of its slider, and the slider's top stores
// a count its field holds.
TEST(ControlTable, AvalancheParticlesDrawnSliderHoldsItsDefault) {
    resetSettingsToDefaults();
    const ControlRow* row = findSliderRow(2422);
    ASSERT_NE(row, nullptr);
    const int position = sliderPosition(*row);
    EXPECT_GE(position, row->min);
    EXPECT_LE(position, row->max);
    EXPECT_EQ(position, simSettings().avalancheDrawn);
    sliderToSetting(*row, row->max);
    EXPECT_EQ(simSettings().avalancheDrawn, row->max);
    resetSettingsToDefaults();
}

TEST(ControlTable, TitlesKeepTheirAmpersandInHeadersAndMenus) {
    int withAmpersand = 0;
    for (int section = 0; section < kControlSectionCount; ++section) {
        const kfx::os::WideString title = controlRow(sectionRowIndex(section)).label;
        const auto ampersands = [](const kfx::os::WideString& text) {
            return std::count(text.begin(), text.end(), u'&');
        };
        if (ampersands(title) == 0) continue;
        ++withAmpersand;
        // The header holds the raw title (its static is made with SS_NOPREFIX); a menu needs each '&'
        // doubled.
        EXPECT_EQ(sectionHeaderText(section, true), kfx::os::WideString(TEXT("[+]  ")) + title);
        EXPECT_EQ(ampersands(sectionMenuText(section)), 2 * ampersands(title));
    }
    EXPECT_EQ(withAmpersand, 3);
    EXPECT_EQ(kfx::os::utf16ToUtf8(sectionMenuText(2).c_str()), "DOMAIN  &&  GRID");
    EXPECT_EQ(kfx::os::utf16ToUtf8(sectionHeaderText(2, false).c_str()), "[-]  DOMAIN  &  GRID");
}
