// The support report's control section: slider values from the settings whether or not the panel is open;
// checkboxes, combos and labels read from the open panel, and said to be unknown when it is closed.
#include "editor/reports/support_report.h"

#include "tests/editor/panel_test_support.h"

#include <string>

namespace {

// `controlSection` writes the control section into a fresh ReportText. `row` builds one expected
// line: CRLF, two spaces, the label padded with spaces to 58 characters, one space, the value,
// then CRLF.
class SupportReportControlsTest : public PanelTest {
protected:
    static std::string controlSection() {
        ReportText out;
        writeEveryControl(out);
        return out.text();
    }
    static std::string row(const char* label, const std::string& value) {
        return "\r\n  " + std::string(label) + std::string(58 - std::string(label).size(), ' ') + " " +
               value + "\r\n";
    }
};

// With the panel closed, sliders report their values from the settings (resolution at its default
// of 96). The checkbox reports "?", the combo reports nothing selected, and buttons report
// "[button]". No "  > " label line appears.
TEST_F(SupportReportControlsTest, ClosedPanelGivesSlidersAndButtonsOnly) {
    simSettings().simWithTimeline = 1;
    const std::string text = controlSection();
    EXPECT_EQ(
        text.rfind("\r\n--- EVERY CONTROL, AND WHAT IT IS SET TO ---\r\n(generated from the panel's own "
                   "tables - a control added later appears here with no code change)\r\n",
                   0),
        0u);
    EXPECT_NE(text.find(row("Resolution (longest axis)", "96")), std::string::npos);
    EXPECT_NE(text.find(row("SIM WITH TIMELINE", "?")), std::string::npos);
    EXPECT_NE(text.find(row("Substance", "(nothing selected)")), std::string::npos);
    EXPECT_NE(text.find(row("RUN OFFLINE SIM  (Sequence from - to)", "[button]")), std::string::npos);
    EXPECT_EQ(text.find("  > "), std::string::npos) << "labels need the open panel";
}

// With the panel open, checkboxes report ON or off, labels appear as "  > " lines, and the combo's
// chosen substance replaces the nothing-selected row.
TEST_F(SupportReportControlsTest, OpenPanelGivesWhatItShows) {
    SimSettings& s = simSettings();
    s.simWithTimeline = 1;
    s.autoResetOnRewind = 0;
    s.resolution = 128;
    ASSERT_NE(openPanel(), nullptr);
    const std::string text = controlSection();
    EXPECT_NE(text.find(row("Resolution (longest axis)", "128")), std::string::npos);
    EXPECT_NE(text.find(row("SIM WITH TIMELINE", "ON")), std::string::npos);
    EXPECT_NE(text.find(row("AUTO RESET ON REWIND", "off")), std::string::npos);
    EXPECT_NE(text.find("\r\n  > export: ready\r\n"), std::string::npos);
    EXPECT_EQ(text.find(row("Substance", "(nothing selected)")), std::string::npos)
        << "the combo shows a substance";
}

} // namespace
