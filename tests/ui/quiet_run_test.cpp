// A timed run that draws nothing (the window keeps its picture) keeps the
// frame's description too: a screen reader and the keyboard focus would
// otherwise see an empty window every 250 ms, and the gate, drawn outside
// any frame of the toolkit, would not survive it.
#include <gtest/gtest.h>

#include "app/launcher_app.h"
#include "shell/frame_description.h"
#include "support/app_fixture.h"

namespace orvane {
namespace {

using testing::AppFixture;

TEST(QuietRun, KeepsTheDescriptionOfEveryScreen) {
  for (bool accepted : {false, true}) {
    SCOPED_TRACE(accepted ? "main view" : "gate");
    AppFixture f(accepted);
    describer().set_reader_attached(true);
    f.frame();
    describer().post_nav(NavCommand::Next);
    f.frames(2);
    const FrameDescription& before = describer().last_frame();
    const std::size_t widgets = before.widgets().size();
    const ImGuiID focused = before.focused;
    const std::uint64_t number = before.frame;
    ASSERT_GT(widgets, 5u);
    ASSERT_NE(focused, 0u);

    // As the loop runs it: no frame of the toolkit around it.
    f.platform.draws = false;
    update(*f.app, f.platform);
    f.platform.draws = true;

    const FrameDescription& after = describer().last_frame();
    EXPECT_EQ(after.frame, number);
    EXPECT_EQ(after.widgets().size(), widgets);
    EXPECT_EQ(after.focused, focused);
    f.frame();  // and the next drawn frame finds the focus where it was
    EXPECT_EQ(describer().last_frame().focused, focused);
  }
}

}  // namespace
}  // namespace orvane
