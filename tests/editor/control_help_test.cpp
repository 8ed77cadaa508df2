// The hover help of the panel's controls: each text belongs to a control of the table and is written as
// the tips show it - a first line naming what the control does, then lines on when to use it, its cost
// and what it does not do, CR LF between lines.
#include "editor/controls/control_help.h"
#include "settings/control_table.h"
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <string>

TEST(ControlHelp, EveryTextNamesItsControlAndSaysMoreOnFollowingLines) {
    int texts = 0;
    for (const ControlRow& row : controlTable()) {
        const WCHAR* help = row.kind == ControlKind::Section ? nullptr : controlHelpText(row.controlId);
        if (!help) continue;
        ++texts;
        SCOPED_TRACE(row.controlId);
        const std::string text = kfx::os::utf16ToUtf8(help);
        const std::size_t end = text.find("\r\n");
        ASSERT_NE(end, std::string::npos) << "only a first line: " << text;
        EXPECT_GT(end, 0u) << "an empty first line";
        const std::string following = text.substr(end + 2);
        EXPECT_GE(following.size(), 40u)
            << "the following lines say when to use it, its cost and what it does not";
        // Lines end in CR LF only, and none is empty or ends in a space.
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '\n') {
                EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << at;
            }
            if (text[at] == '\r') {
                ASSERT_TRUE(at + 2 < text.size() && text[at + 1] == '\n') << at;
                EXPECT_NE(text[at + 2], '\r') << "an empty line at " << at;
                EXPECT_NE(text[at - 1], ' ') << at;
            }
        }
        EXPECT_NE(text.back(), ' ');
    }
    EXPECT_GT(texts, 0);
    // No text for an id the panel has no control for.
    for (int id = 2000; id <= 2558; ++id)
        if (controlHelpText(id)) {
            EXPECT_NE(findControlRow(id), nullptr) << id;
        }
}
