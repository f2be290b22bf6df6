/*
 * Checks that the recording backend stacks GUI calls from top to bottom, keeps them readable after
 * the frame ends and drops them when the next frame begins.
 */
#include <gtest/gtest.h>

#include "platform/gui/Gui.h"

namespace plat {
namespace {

TEST(RecordingGui, LaysItemsOutTopDownPerFrame) {
    // With rows of 20, the space puts the first label at 100 and that label puts the second at
    // 120.
    RecordingGui gui(20);
    Gui::setBackend(&gui);
    DrawList l;
    gui.beginFrame({1024, 576}, 1 / 60.0f);
    Gui::space(100);
    Gui::label("FSP:60");
    Gui::label("second");
    gui.endFrame(l);
    Gui::setBackend(nullptr);
    ASSERT_EQ(gui.items().size(), 3u);
    EXPECT_EQ(gui.items()[0].kind, RecordingGui::Item::Kind::Space);
    EXPECT_FLOAT_EQ(gui.items()[1].y, 100);
    EXPECT_FLOAT_EQ(gui.items()[2].y, 120);
    EXPECT_EQ(gui.labels(), (std::vector<std::string>{"FSP:60", "second"}));
    // The next frame starts empty.
    gui.beginFrame({1024, 576}, 1 / 60.0f);
    gui.endFrame(l);
    EXPECT_TRUE(gui.items().empty());
    EXPECT_EQ(gui.frames(), 2);
    Gui::label("nobody listens");  // no backend: ignored
}

} // namespace
} // namespace plat
