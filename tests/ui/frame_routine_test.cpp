// The frame routine through the launcher's states: Gate, Main, Closing, Hidden.
#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "tray/menu_events.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

// The tray menu queue is reached through free functions, so it outlives each fixture; clearing it
// before and after every test keeps one test's leftover event from being taken by another test's
// frame.
class FrameRoutine : public ::testing::Test {
 protected:
  void SetUp() override { clear_menu_events(); }
  void TearDown() override { clear_menu_events(); }
};

// A fill colour that the close confirmation draws while it is open, checked in the close request
// test.
const ImU32 kBackdrop = IM_COL32(11, 11, 15, 255);

// The main layout is recognised by any shape in this panel fill colour; gate, confirmation and
// hidden frames draw none of it.
bool shows_main_layout(const UiHarness& ui) { return !ui.shapes_of(IM_COL32(14, 14, 18, 255)).empty(); }

// With the licence not accepted (fixture built with false), a tray event, an update result and a
// close request are all waiting, yet one frame draws only the licence text and takes none of them.
TEST_F(FrameRoutine, GateTakesNoTrayEventRequestsNoRepaintAndLetsTheWindowClose) {
  AppFixture f(false);
  push_menu_event("show_launcher");
  f.sender->send(UpdateAvailable{{"9.9.9", "https://example.com"}});
  f.platform.close_request = true;
  f.frame();
  EXPECT_TRUE(f.ui.shows("Contrat de licence utilisateur final"));
  EXPECT_FALSE(shows_main_layout(f.ui));
  EXPECT_TRUE(has_menu_events());          // still queued
  EXPECT_FALSE(f.platform.repaint_after);  // no timed repaint
  EXPECT_TRUE(f.app->update_receiver);     // not polled
  EXPECT_FALSE(f.app->update_info);
  EXPECT_TRUE(f.platform.commands.empty());  // the close is not cancelled
  EXPECT_FALSE(f.app->close_dialog_open);
}

// Once accepted, an ordinary frame asks the platform for the next frame after 250 ms.
TEST_F(FrameRoutine, MainLayoutAsksForARepaintWithin250ms) {
  AppFixture f(true);
  f.frame();
  EXPECT_TRUE(shows_main_layout(f.ui));
  ASSERT_TRUE(f.platform.repaint_after);
  EXPECT_EQ(*f.platform.repaint_after, 250ms);
}

// Only one tray event is handled per frame: the first frame takes only "show_launcher" (visible,
// then focus), and because one event remains it asks for the next frame at once. The second frame
// takes the game item and, with the queue empty, falls back to 250 ms.
TEST_F(FrameRoutine, TwoTrayEventsAreHandledInTwoFrames) {
  AppFixture f(true);
  push_menu_event("show_launcher");
  push_menu_event("launch_game:0");
  f.frame();
  EXPECT_EQ(f.platform.commands, (std::vector<std::string>{"visible", "focus"}));
  EXPECT_TRUE(f.app->status_message.empty());
  EXPECT_EQ(f.platform.repaint_after, 0ns);  // the next one at once, not in 250 ms
  f.frame();
  EXPECT_EQ(f.app->status_message, "Quillmarch (pas encore implémenté)");
  EXPECT_FALSE(has_menu_events());
  EXPECT_EQ(f.platform.repaint_after, 250ms);
}

// A quit queued during the gate stays queued, as in the first test, and the first frame after
// acceptance takes it; the fixture turns the process end into a ProcessExit exception, so the
// status can be checked here.
TEST_F(FrameRoutine, QuitQueuedDuringTheGateEndsTheLauncherRightAfterAcceptance) {
  AppFixture f(false);
  push_menu_event("quit");
  f.frame();
  f.app->eula_is_accepted = true;  // as the accept button does
  try {
    f.frame();
    FAIL() << "the launcher should have ended";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

// The index "+0" still selects game 0, so the selection is unchanged. The status text follows the
// language that was set, and the item also brings the window forward.
TEST_F(FrameRoutine, LaunchGameItemShowsTheWindowAndKeepsTheSelection) {
  AppFixture f(true);
  f.app->language = Language::English;
  push_menu_event("launch_game:+0");
  f.frame();
  EXPECT_EQ(f.platform.commands, (std::vector<std::string>{"visible", "focus"}));
  EXPECT_EQ(f.app->status_message, "Quillmarch (not implemented yet)");
  EXPECT_EQ(f.app->selected_game, 0u);
}

// Each close request is cancelled with "cancel_close" and replaced by the confirmation, which
// hides the main layout behind a backdrop. A second request adds another cancel but leaves the
// same single dialog open.
TEST_F(FrameRoutine, CloseRequestOpensTheConfirmationAndASecondOneChangesNothing) {
  AppFixture f(true);
  f.frame();
  f.request_close();
  EXPECT_EQ(f.platform.commands, (std::vector<std::string>{"cancel_close"}));
  EXPECT_TRUE(f.app->close_dialog_open);
  EXPECT_TRUE(f.ui.shows("Fermer la fenêtre"));
  EXPECT_FALSE(shows_main_layout(f.ui));
  EXPECT_FALSE(f.ui.shapes_of(kBackdrop).empty());
  f.request_close();
  EXPECT_EQ(f.platform.commands, (std::vector<std::string>{"cancel_close", "cancel_close"}));
  EXPECT_TRUE(f.app->close_dialog_open);
  EXPECT_TRUE(f.ui.shows("Fermer la fenêtre"));
}

// A game item taken while the confirmation is open sets the status message but does not close the
// dialog.
TEST_F(FrameRoutine, GameItemWhileClosingLeavesTheConfirmationOpen) {
  AppFixture f(true);
  f.request_close();
  push_menu_event("launch_game:0");
  f.frame();
  EXPECT_TRUE(f.app->close_dialog_open);
  EXPECT_TRUE(f.ui.shows("Fermer la fenêtre"));
  EXPECT_EQ(f.app->status_message, "Quillmarch (pas encore implémenté)");
}

// Minimise hides the window and closes the dialog. "show_launcher" ends with focus but draws
// nothing, because that frame began hidden; the following frame shows the main layout and the
// confirmation does not come back.
TEST_F(FrameRoutine, MinimiseHidesAndShowLauncherBringsBackTheMainLayout) {
  AppFixture f(true);
  f.request_close();
  // The same layout function, given the fixture's 1280 x 720 window at the origin, gives the
  // button rectangles, so the click lands in the middle of the left (minimise) button.
  const DialogLayout g = close_confirm_layout(ImVec2(0, 0), ImVec2(1280, 720));
  f.click(ImVec2((g.left_min.x + g.left_max.x) / 2, (g.left_min.y + g.left_max.y) / 2));
  EXPECT_FALSE(f.app->close_dialog_open);
  EXPECT_EQ(f.platform.commands.back(), "invisible");
  push_menu_event("show_launcher");
  f.frame();  // taken while still hidden: nothing drawn
  EXPECT_EQ(f.platform.commands.back(), "focus");
  EXPECT_FALSE(shows_main_layout(f.ui));
  f.frame();  // the window is back: the main layout, not the confirmation
  EXPECT_TRUE(shows_main_layout(f.ui));
  EXPECT_FALSE(f.ui.shows("Fermer la fenêtre"));
}

// The middle of the right button quits, ending with status 0.
TEST_F(FrameRoutine, QuitChoiceEndsTheProcessWithStatusZero) {
  AppFixture f(true);
  f.request_close();
  const DialogLayout g = close_confirm_layout(ImVec2(0, 0), ImVec2(1280, 720));
  try {
    f.click(ImVec2((g.right_min.x + g.right_max.x) / 2, (g.right_min.y + g.right_max.y) / 2));
    FAIL() << "quit should end the process";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

// The update receiver is not polled during the gate, even over two frames. The first frame after
// acceptance takes the result, drops the receiver and shows the banner. The version goes in after
// "v" exactly as sent, spaces included.
TEST_F(FrameRoutine, UpdateResultWaitsDuringTheGateAndShowsRightAfterAcceptance) {
  AppFixture f(false);
  f.sender->send(UpdateAvailable{{" 1.0.0 ", "https://example.com/get"}});
  f.frames(2);
  EXPECT_FALSE(f.app->update_info);
  f.app->eula_is_accepted = true;
  f.frame();
  ASSERT_TRUE(f.app->update_info);
  EXPECT_FALSE(f.app->update_receiver);
  EXPECT_TRUE(f.ui.shows("Une nouvelle version du launcher est disponible : v 1.0.0 "));
  EXPECT_FALSE(f.ui.shapes_of(IM_COL32(64, 200, 220, 255)).empty());
}

// A result taken while the confirmation is open is stored but not drawn; the banner appears in the
// first frame after the dialog closes.
TEST_F(FrameRoutine, UpdateResultDuringTheConfirmationIsStoredAndShownAfterwards) {
  AppFixture f(true);
  f.request_close();
  f.sender->send(UpdateAvailable{{"0.2.0", "https://example.com/get"}});
  f.frame();
  ASSERT_TRUE(f.app->update_info);
  EXPECT_FALSE(f.ui.shows("Une nouvelle version du launcher est disponible : v0.2.0"));
  f.app->close_dialog_open = false;
  f.frame();
  EXPECT_TRUE(f.ui.shows("Une nouvelle version du launcher est disponible : v0.2.0"));
}

// An empty receiver is kept and polled again; a NoUpdate result drops it and leaves no update
// info.
TEST_F(FrameRoutine, NoUpdateDropsTheReceiverAndShowsNoBanner) {
  AppFixture f(true);
  f.frame();
  EXPECT_TRUE(f.app->update_receiver);  // nothing yet: kept
  f.sender->send(NoUpdate{});
  f.frame();
  EXPECT_FALSE(f.app->update_receiver);
  EXPECT_FALSE(f.app->update_info);
}

// Building the app uploads its textures in this order and starts with game 0 and French;
// destroying it leaves no texture alive on the platform.
TEST_F(FrameRoutine, CreationUploadsTheTexturesInOrder) {
  AppFixture f(true);
  EXPECT_EQ(f.platform.uploaded, (std::vector<std::string>{"icon_Quillmarch", "bg_Quillmarch", "logo", "os_windows",
                                                           "os_linux", "os_macos", "os_macos_gray", "eu_ai_label"}));
  EXPECT_EQ(f.app->selected_game, 0u);
  EXPECT_EQ(f.app->language, Language::French);
  f.app.reset();
  EXPECT_TRUE(f.platform.live.empty());  // released with their owners
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

// These tests use no fixture, so they clear the tray queue themselves. A hidden window stays
// hidden while its tray icon is shown; once the icon is gone, the next frame shows the window with
// a single "visible" and no focus.
TEST(HiddenWindow, ComesBackWhenItsIconIsNoLongerShown) {
  // The panel that showed the icon quit: nothing could bring the window
  // back, so the next frame does.
  clear_menu_events();
  AppFixture f(true);
  f.platform.visible = false;
  f.frame();
  EXPECT_FALSE(f.platform.visible);
  f.fake_tray->shown = false;
  f.frame();
  EXPECT_TRUE(f.platform.visible);
  EXPECT_EQ(f.platform.commands, (std::vector<std::string>{"visible"}));
}

// A hidden frame still takes the tray event and the update and keeps the cadence, but draws
// nothing; the banner appears in the next, visible frame.
TEST(HiddenWindow, TakesTrayEventsAndTheUpdateButDrawsNothing) {
  clear_menu_events();
  AppFixture f(true);
  f.platform.visible = false;
  f.sender->send(UpdateAvailable{{"0.5.0", "https://example.com"}});
  push_menu_event("launch_game:0");
  f.frame();
  EXPECT_TRUE(f.ui.shapes().empty());
  EXPECT_TRUE(f.app->update_info);
  EXPECT_EQ(f.app->status_message, "Quillmarch (pas encore implémenté)");
  EXPECT_TRUE(f.platform.repaint_after);  // the 250 ms cadence goes on
  EXPECT_TRUE(f.platform.visible);        // the game item brought the window back
  f.frame();
  EXPECT_TRUE(f.ui.shows("Une nouvelle version du launcher est disponible : v0.5.0"));
  clear_menu_events();
}

// With drawing off, a frame that changes nothing asks for the next run in 250 ms, while a frame
// that takes an update or a tray event asks for one at once. The first frame that draws again
// shows the banner and returns to 250 ms.
TEST(TimedRunWithoutDrawing, TakesTheTrayAndTheUpdateAndAsksForAFrameAtOnceWhenTheyChangeSomething) {
  clear_menu_events();
  AppFixture f(true);
  f.platform.draws = false;
  f.frame();  // nothing new: the next run in 250 ms, nothing drawn
  EXPECT_TRUE(f.ui.shapes().empty());
  EXPECT_EQ(f.platform.repaint_after, 250ms);

  f.sender->send(UpdateAvailable{{"0.5.0", "https://example.com"}});
  f.frame();
  EXPECT_TRUE(f.ui.shapes().empty());
  EXPECT_TRUE(f.app->update_info);
  EXPECT_EQ(f.platform.repaint_after, 0ns);  // the banner is drawn at once

  push_menu_event("launch_game:0");
  f.frame();
  EXPECT_EQ(f.app->status_message, "Quillmarch (pas encore implémenté)");
  EXPECT_EQ(f.platform.repaint_after, 0ns);

  f.platform.draws = true;
  f.frame();
  EXPECT_TRUE(f.ui.shows("Une nouvelle version du launcher est disponible : v0.5.0"));
  EXPECT_EQ(f.platform.repaint_after, 250ms);
  clear_menu_events();
}

}  // namespace
}  // namespace orvane::testing
