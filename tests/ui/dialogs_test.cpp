// The licence gate and the close confirmation: their geometry read back from
// the draw lists, and what their buttons do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dialogs/eula_gate.h"
#include "dialogs/language_selector.h"
#include "shell/layout.h"
#include "shell/paint.h"
#include "support/app_fixture.h"
#include "tray/menu_events.h"

namespace orvane::testing {
namespace {

const ImU32 kBoxFill = IM_COL32(18, 18, 22, 255);
const ImU32 kBoxOutline = IM_COL32(50, 50, 50, 255);
const ImU32 kGreyButton = IM_COL32(40, 40, 40, 255);
const ImU32 kGreyButtonHover = IM_COL32(60, 60, 60, 255);
const ImU32 kAcceptFill = IM_COL32(64, 200, 220, 255);
const ImU32 kAcceptHover = IM_COL32(74, 230, 253, 255);
// Shapes hold straight alpha, so the inert accept colour is converted with to_straight before it
// is compared.
const ImU32 kAcceptOff = to_straight(rgba(22, 70, 77, 89));
const ImU32 kQuitFill = IM_COL32(200, 60, 60, 255);

// A missing file reads as an empty string, which then fails any comparison with "1".
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The agreement's scroll area of the last frame.
ImGuiWindow* eula_scroll_window() {
  // ImGui names a child window after its parent, a "/", the child's name and an "_" suffix, so
  // this finds the agreement's area whatever its parent; nullptr if there is none.
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).find("/eula_scroll_") != std::string_view::npos) return w;
  return nullptr;
}

class DialogTest : public ::testing::Test {
 protected:
  // Menu events are cleared both before and after each test, so none carries from one test into
  // the next.
  void SetUp() override { clear_menu_events(); }
  void TearDown() override { clear_menu_events(); }
};

// ------------------------------------------------------ both dialogs' boxes

// Both dialogs at several window sizes: the box where the layout puts it,
// its contents 24 px inside, two buttons 44 px high at the bottom, 16 px
// apart and 16 px under the contents, each drawn there, and the 1 px outline
// hugging the box from outside. The gate's box is 720 px wide at most and
// keeps 70 px above and below; the close question's is 480 x 220, centred.
TEST_F(DialogTest, BoxesContentsAndButtonsFollowTheWindow) {
  enum class Dialog { Gate, CloseQuestion };
  struct Case {
    Dialog dialog;
    ImVec2 display;
    ImVec2 box_min, box_max;
  };
  // Worked case: the close question in 1280 x 720 sits at (1280 - 480) / 2 = 400 and (720 - 220) /
  // 2 = 250; in a window 200 high the same sum gives -10, so the box overflows both edges.
  const Case cases[] = {
      {Dialog::Gate, {1280, 720}, {280, 70}, {1000, 650}},
      {Dialog::Gate, {500, 720}, {70, 70}, {430, 650}},
      {Dialog::Gate, {1000, 600}, {200, 70}, {800, 530}},
      {Dialog::Gate, {2000, 900}, {640, 70}, {1360, 830}},
      {Dialog::CloseQuestion, {1280, 720}, {400, 250}, {880, 470}},
      {Dialog::CloseQuestion, {600, 720}, {140, 250}, {460, 470}},
      {Dialog::CloseQuestion, {800, 600}, {200, 190}, {600, 410}},
      {Dialog::CloseQuestion, {960, 720}, {240, 250}, {720, 470}},
      {Dialog::CloseQuestion, {2000, 1000}, {760, 390}, {1240, 610}},
      {Dialog::CloseQuestion, {1280, 200}, {400, -10}, {880, 210}},  // taller than the window
  };
  for (const Case& c : cases) {
    const bool gate = c.dialog == Dialog::Gate;
    SCOPED_TRACE(std::string(gate ? "the gate in " : "the close question in ") + describe(ImVec2(0, 0), c.display));
    const ImVec2 content_min(c.box_min.x + 24, c.box_min.y + 24);
    // Example for the gate in 1280 x 720: box (280,70)-(1000,650) gives contents
    // (304,94)-(976,566), the bottom 84 px going to the 16 px gap, the 44 px buttons and the 24 px
    // margin.
    const ImVec2 content_max(c.box_max.x - 24, c.box_max.y - 24 - 44 - 16);
    const float middle = (c.box_min.x + c.box_max.x) / 2;
    const ImVec2 left_min(content_min.x, c.box_max.y - 68), left_max(middle - 8, c.box_max.y - 24);
    // Buttons sit 8 px either side of the middle: at 1280 x 720 the gate's are (304,582)-(632,626)
    // and (648,582)-(976,626).
    const ImVec2 right_min(middle + 8, c.box_max.y - 68), right_max(content_max.x, c.box_max.y - 24);

    const DialogLayout g =
        gate ? eula_gate_layout(ImVec2(0, 0), c.display).dialog : close_confirm_layout(ImVec2(0, 0), c.display);
    // Compared as text so a failure prints both rectangles.
    EXPECT_EQ(describe(g.box_min, g.box_max), describe(c.box_min, c.box_max));
    EXPECT_EQ(describe(g.content_min, g.content_max), describe(content_min, content_max));
    EXPECT_EQ(describe(g.left_min, g.left_max), describe(left_min, left_max));
    EXPECT_EQ(describe(g.right_min, g.right_max), describe(right_min, right_max));

    // Accepted skips the gate so the close question can be opened; not accepted shows the gate on
    // the first frame.
    AppFixture f(!gate, c.display);
    if (gate)
      f.frame();
    else
      f.request_close();
    EXPECT_TRUE(drawn(f.ui, kBoxFill, c.box_min, c.box_max));
    EXPECT_TRUE(drawn(f.ui, kGreyButton, left_min, left_max));
    // The gate's accept starts inert, as nothing has been scrolled yet.
    EXPECT_TRUE(drawn(f.ui, gate ? kAcceptOff : kQuitFill, right_min, right_max));
    bool outline = false;
    // The outline only has to lie strictly outside the box on every side and within 2.5 px of it,
    // which leaves room for the stroke and its anti-aliased fringe.
    for (const Shape& s : f.ui.shapes_of(kBoxOutline))
      outline |= s.min.x < c.box_min.x && s.min.x >= c.box_min.x - 2.5f && s.min.y < c.box_min.y &&
                 s.min.y >= c.box_min.y - 2.5f && s.max.x > c.box_max.x && s.max.x <= c.box_max.x + 2.5f &&
                 s.max.y > c.box_max.y && s.max.y <= c.box_max.y + 2.5f;
    EXPECT_TRUE(outline) << "no outline around the box";
    if (gate) {
      // The language selector's French flag, at the window's top right.
      EXPECT_TRUE(near(eula_gate_layout(ImVec2(0, 0), c.display).selector_at.x, c.display.x - 56));
      // The two coloured stripes, each 12 px wide and 24 px high, start at the selector's x and 24
      // px to its right.
      EXPECT_TRUE(drawn(f.ui, IM_COL32(0, 40, 130, 255), ImVec2(c.display.x - 56, 0), ImVec2(c.display.x - 44, 24)));
      EXPECT_TRUE(drawn(f.ui, IM_COL32(210, 20, 45, 255), ImVec2(c.display.x - 32, 0), ImVec2(c.display.x - 20, 24)));
    }
  }
}

// ---------------------------------------------------------------- the gate

class EulaGate : public DialogTest {
 protected:
  // Every gate test below runs at the fixture's default 1280 x 720.
  static DialogLayout layout() { return eula_gate_layout(ImVec2(0, 0), ImVec2(1280, 720)).dialog; }
  // The window centre, inside the agreement's scroll area at that size.
  static ImVec2 text_area() { return ImVec2(640, 350); }

  // Many notches down with the pointer over the agreement, then one frame
  // for the scroll to land.
  static void scroll_to_end(AppFixture& f) {
    f.ui.move_to(text_area());
    // Four frames of 20 notches each, the wheel being cleared after every frame.
    for (int i = 0; i < 4; ++i) f.wheel(-20);
    f.frame();
  }
  static void scroll_to_top(AppFixture& f) {
    f.ui.move_to(text_area());
    for (int i = 0; i < 4; ++i) f.wheel(20);
    f.frame();
  }
  static void pick_language(AppFixture& f, Language language) {
    // Between 1224 and 1260, the flag's span at 1280 px wide.
    f.click(ImVec2(1242, 12));  // the flag button
    ASSERT_TRUE(f.app->language_menu_open);
    const auto row = f.ui.find_text(std::string(language_name(language)));
    ASSERT_TRUE(row) << "the pop-up shows no row for " << language_name(language);
    // A few pixels into the row's text, so the click lands on the row rather than on its corner.
    f.click(ImVec2(row->pos.x + 6, row->pos.y + 8));
    ASSERT_EQ(f.app->language, language);
    ASSERT_FALSE(f.app->language_menu_open);
  }
  static void hover_accept(AppFixture& f) {
    f.ui.move_to(centre(layout().right_min, layout().right_max));
    f.frame();
  }
  // The accept button as drawn in the last frame: usable or not.
  static ::testing::AssertionResult accept_usable(const UiHarness& ui) {
    const DialogLayout g = layout();
    if (drawn(ui, kAcceptFill, g.right_min, g.right_max) || drawn(ui, kAcceptHover, g.right_min, g.right_max))
      return ::testing::AssertionSuccess();
    // On failure the message is what the check for the inert colour reported, listing the shapes
    // of that colour.
    return ::testing::AssertionFailure() << drawn(ui, kAcceptOff, g.right_min, g.right_max).message();
  }
};

TEST_F(EulaGate, TextsAndScrollArea) {
  AppFixture f(false);
  f.frame();
  const DialogLayout g = layout();
  const TextSet texts = build_text_set(Language::French);

  const auto title = f.ui.find_text(std::string(texts.eula_title));
  const auto prompt = f.ui.find_text(std::string(texts.eula_prompt));
  const auto agreement = f.ui.find_text(eula_text(Language::French));
  ASSERT_TRUE(title && prompt && agreement);
  // The title opens the contents at their top-left corner.
  EXPECT_TRUE(near(title->pos.x, g.content_min.x) && near(title->pos.y, g.content_min.y));
  EXPECT_EQ(title->size, 20.0f);
  EXPECT_EQ(title->colour, IM_COL32_WHITE);
  EXPECT_EQ(prompt->size, 13.0f);
  EXPECT_EQ(prompt->colour, IM_COL32(190, 190, 190, 255));
  // Gaps below each text: 4 px under the 20 px title, 10 px under the 13 px prompt, each with half
  // a pixel of slack.
  EXPECT_GT(prompt->pos.y, title->pos.y + 20.0f + 4.0f - 0.5f);
  EXPECT_EQ(agreement->size, 13.0f);
  EXPECT_GT(agreement->pos.y, prompt->pos.y + 13.0f + 10.0f - 0.5f);

  // The agreement is longer than the room left: the area takes its full
  // height, the content height less 60.
  ImGuiWindow* area = eula_scroll_window();
  ASSERT_NE(area, nullptr);
  // At 1280 x 720 the contents run from y 94 to 566, so the area should be 472 - 60 = 412 high and
  // 976 - 304 = 672 wide.
  EXPECT_TRUE(near(area->Size.y, g.content_max.y - g.content_min.y - 60.0f)) << area->Size.y;
  EXPECT_TRUE(near(area->Size.x, g.content_max.x - g.content_min.x)) << area->Size.x;
  EXPECT_TRUE(near(area->Pos.y, agreement->pos.y));
  EXPECT_LE(area->Pos.y + area->Size.y, g.content_max.y + 0.5f);

  const auto decline = f.ui.find_text(std::string(texts.decline_button));
  const auto accept = f.ui.find_text(std::string(texts.accept_button));
  ASSERT_TRUE(decline && accept);
  EXPECT_EQ(decline->size, 15.0f);
  EXPECT_EQ(decline->colour, IM_COL32(220, 220, 220, 255));
  EXPECT_EQ(accept->size, 15.0f);
  // The inert label's colour is premultiplied, as Text holds it.
  EXPECT_EQ(accept->colour, IM_COL32(0, 0, 0, 140));
}

TEST_F(EulaGate, AcceptIsInertUntilTheEndThenStaysUsable) {
  AppFixture f(false);
  const DialogLayout g = layout();
  f.frame();
  hover_accept(f);
  // Hovering does not light it: neither the usable fill nor the hover colour appears.
  EXPECT_FALSE(accept_usable(f.ui));
  EXPECT_TRUE(f.ui.shapes_of(kAcceptHover).empty());
  // A click on the inert button accepts nothing and writes no marker.
  f.click(centre(g.right_min, g.right_max));
  EXPECT_FALSE(f.app->eula_is_accepted);
  EXPECT_FALSE(std::filesystem::exists(f.config.marker()));

  // One notch is not the end.
  f.ui.move_to(text_area());
  f.wheel(-1);
  f.frame();
  // The area has moved, yet its end is not reached.
  ASSERT_GT(eula_scroll_window()->Scroll.y, 0.0f);
  EXPECT_FALSE(f.app->eula_scrolled_to_end);
  EXPECT_FALSE(accept_usable(f.ui));

  scroll_to_end(f);
  EXPECT_TRUE(f.app->eula_scrolled_to_end);
  EXPECT_TRUE(drawn(f.ui, kAcceptFill, g.right_min, g.right_max));
  EXPECT_EQ(f.ui.find_text("J'accepte")->colour, IM_COL32(10, 15, 15, 255));

  // Reaching the end latches: back at the top, the button stays usable.
  scroll_to_top(f);
  EXPECT_EQ(eula_scroll_window()->Scroll.y, 0.0f);
  EXPECT_TRUE(f.app->eula_scrolled_to_end);
  hover_accept(f);
  EXPECT_TRUE(drawn(f.ui, kAcceptHover, g.right_min, g.right_max));
  f.click(centre(g.right_min, g.right_max));
  EXPECT_TRUE(f.app->eula_is_accepted);
  // The marker holds the single byte "1".
  EXPECT_EQ(read_bytes(f.config.marker()), "1");
}

TEST_F(EulaGate, AcceptanceWritesTheSameMarkerInEitherLanguage) {
  for (Language language : {Language::French, Language::English}) {
    SCOPED_TRACE(language_name(language));
    AppFixture f(false);
    // Set before the first frame, so the gate opens in this language.
    f.app->language = language;
    f.frame();
    EXPECT_TRUE(f.ui.shows(eula_text(language)));
    scroll_to_end(f);
    f.click(centre(layout().right_min, layout().right_max));
    EXPECT_TRUE(f.app->eula_is_accepted);
    EXPECT_EQ(read_bytes(f.config.marker()), "1");
    // Accepting issues no window command.
    EXPECT_TRUE(f.platform.commands.empty());
  }
}

TEST_F(EulaGate, BothDocumentsShareOneScrollPosition) {
  // End of the English document, then French: locked again until its end.
  {
    AppFixture f(false);
    f.frame();
    // The switches only mean something if French needs more scrolling.
    ASSERT_GT(text_size(13.0f, eula_text(Language::French), 662).y,
              text_size(13.0f, eula_text(Language::English), 662).y + 20.0f);
    // English reaches its end first; the kept position then falls short of the longer French end.
    pick_language(f, Language::English);
    scroll_to_end(f);
    ASSERT_TRUE(accept_usable(f.ui));
    pick_language(f, Language::French);
    // One frame for the French text to be laid out under the kept position.
    f.frame();
    EXPECT_FALSE(f.app->eula_scrolled_to_end);
    EXPECT_FALSE(accept_usable(f.ui));
    f.click(centre(layout().right_min, layout().right_max));
    EXPECT_FALSE(f.app->eula_is_accepted);
    scroll_to_end(f);
    EXPECT_TRUE(accept_usable(f.ui));
  }
  // End of the French document, then English: the kept position is past
  // the shorter document's end, so it stays usable.
  {
    AppFixture f(false);
    f.frame();
    scroll_to_end(f);
    ASSERT_TRUE(accept_usable(f.ui));
    // The flag is read straight after the switch, before any frame lays out English.
    pick_language(f, Language::English);
    EXPECT_TRUE(f.app->eula_scrolled_to_end);
    f.frame();
    EXPECT_TRUE(accept_usable(f.ui));
    f.click(centre(layout().right_min, layout().right_max));
    EXPECT_TRUE(f.app->eula_is_accepted);
  }
}

TEST_F(EulaGate, AgreementTextIsTheDocumentOfTheLanguage) {
  // ORVANE_SOURCE_DIR comes from the build; the texts shown must equal the files in assets/legal
  // byte for byte.
  const std::filesystem::path legal = std::filesystem::path(ORVANE_SOURCE_DIR) / "assets/legal";
  ASSERT_TRUE(std::filesystem::exists(legal / "eula_fr.txt")) << legal;
  EXPECT_EQ(eula_text(Language::French), read_bytes(legal / "eula_fr.txt"));
  EXPECT_EQ(eula_text(Language::English), read_bytes(legal / "eula_en.txt"));
}

TEST_F(EulaGate, AnAgreementThatFitsLeavesAcceptUsableAtOnce) {
  // No text at all (missing or unreadable document).
  {
    // Declared first, so the marker goes into the private folder and the folder outlives
    // everything that may write there.
    TempConfigHome config;
    UiHarness ui;
    FakePlatform platform;
    // The gate is drawn directly on a default LauncherApp, with a loader that returns empty text
    // for every language.
    LauncherApp app;
    auto draw = [&] {
      begin_panel("central", ImVec2(0, 0), ImGui::GetIO().DisplaySize, kDialogBackdrop);
      draw_eula_gate({app.language, app.language_menu_open, app.eula_scrolled_to_end, app.eula_is_accepted}, platform,
                     build_text_set(app.language), [](Language) { return std::string(); });
      end_panel();
    };
    ui.frame(draw);
    // With nothing to scroll, one frame sets the end flag and the button is usable at once.
    EXPECT_TRUE(app.eula_scrolled_to_end);
    EXPECT_TRUE(drawn(ui, kAcceptFill, layout().right_min, layout().right_max));
    ui.click(centre(layout().right_min, layout().right_max), draw);
    EXPECT_TRUE(app.eula_is_accepted);
    EXPECT_EQ(read_bytes(config.marker()), "1");
  }
  // A window tall enough for the whole document.
  {
    // At 2000 x 2400 the whole agreement fits in its scroll area.
    AppFixture f(false, ImVec2(2000, 2400));
    f.frame();
    EXPECT_TRUE(f.app->eula_scrolled_to_end);
    const DialogLayout g = eula_gate_layout(ImVec2(0, 0), ImVec2(2000, 2400)).dialog;
    EXPECT_TRUE(drawn(f.ui, kAcceptFill, g.right_min, g.right_max));
  }
}

TEST_F(EulaGate, DeclineClosesTheWindowAndRecordsNothing) {
  AppFixture f(false);
  const DialogLayout g = layout();
  f.frame();
  f.ui.move_to(centre(g.left_min, g.left_max));
  f.frame();
  // The hover colour replaces the grey fill rather than drawing over it.
  EXPECT_TRUE(drawn(f.ui, kGreyButtonHover, g.left_min, g.left_max));
  EXPECT_FALSE(drawn(f.ui, kGreyButton, g.left_min, g.left_max));

  // A close request from the window is let through.
  f.request_close();
  // No cancel_close and no dialog: the window's close request passes unchanged.
  EXPECT_TRUE(f.platform.commands.empty());
  EXPECT_FALSE(f.app->close_dialog_open);

  // Decline sends close and nothing else.
  f.click(centre(g.left_min, g.left_max));
  EXPECT_EQ(f.platform.commands, (std::vector<std::string>{"close"}));
  EXPECT_FALSE(f.app->eula_is_accepted);
  EXPECT_FALSE(std::filesystem::exists(f.config.marker()));
  // Not even the folder that would hold the marker is created.
  EXPECT_FALSE(std::filesystem::exists(f.config.marker().parent_path()));
}

// ---------------------------------------------------- the close confirmation

class CloseConfirm : public DialogTest {
 protected:
  static DialogLayout layout() { return close_confirm_layout(ImVec2(0, 0), ImVec2(1280, 720)); }
};

TEST_F(CloseConfirm, TitleQuestionAndAnswers) {
  AppFixture f(true);
  f.request_close();
  const TextSet texts = build_text_set(Language::French);
  const auto title = f.ui.find_text(std::string(texts.close_title));
  const auto question = f.ui.find_text(std::string(texts.close_question));
  const auto minimise = f.ui.find_text(std::string(texts.minimize_button));
  const auto quit = f.ui.find_text(std::string(texts.quit_button));
  ASSERT_TRUE(title && question && minimise && quit);
  // The close box starts at (400,250), so the title sits on its content corner 24 px inside.
  EXPECT_TRUE(near(title->pos.x, 424) && near(title->pos.y, 274));
  EXPECT_EQ(title->size, 18.0f);
  EXPECT_EQ(title->colour, IM_COL32_WHITE);
  EXPECT_EQ(question->size, 13.0f);
  EXPECT_EQ(question->colour, IM_COL32(190, 190, 190, 255));
  EXPECT_GT(question->pos.y, title->pos.y + 18.0f + 8.0f - 0.5f);
  EXPECT_EQ(minimise->colour, IM_COL32(220, 220, 220, 255));
  EXPECT_EQ(quit->colour, IM_COL32_WHITE);
  EXPECT_EQ(quit->size, 15.0f);

  // The question is wrapped inside the content: its text never runs past it.
  const ImVec2 wrapped = text_size(13.0f, texts.close_question, 432.0f);
  EXPECT_LE(wrapped.x, 432.0f);
  // Over one and a half lines high, so the question really wraps and the check below covers a
  // wrapped text.
  EXPECT_GT(wrapped.y, 13.0f * 1.5f);
  // 856 is the content's right edge, plus half a pixel of slack.
  for (const Shape& s : f.ui.shapes_of(IM_COL32(190, 190, 190, 255))) EXPECT_LE(s.max.x, 856.5f);
}

TEST_F(CloseConfirm, MinimiseLightsUpUnderThePointerAndHidesTheWindow) {
  AppFixture f(true);
  f.request_close();
  const DialogLayout g = layout();
  f.ui.move_to(centre(g.left_min, g.left_max));
  f.frame();
  EXPECT_TRUE(drawn(f.ui, kGreyButtonHover, g.left_min, g.left_max));
  EXPECT_FALSE(drawn(f.ui, kGreyButton, g.left_min, g.left_max));

  f.click(centre(g.left_min, g.left_max));
  EXPECT_FALSE(f.app->close_dialog_open);
  // The close is cancelled first, then the window hidden.
  EXPECT_EQ(f.platform.commands, (std::vector<std::string>{"cancel_close", "invisible"}));
}

TEST_F(CloseConfirm, MinimiseWithoutATrayIconShownMinimisesInsteadOfHiding) {
  // Hidden with no icon to bring it back, the window would be lost: no
  // tray at all, or one whose icon no host or tray shows at the moment of
  // the click (it may have shown it when the dialog opened).
  for (const bool tray_made : {false, true}) {
    SCOPED_TRACE(tray_made ? "icon not shown" : "no tray");
    AppFixture f(true, ImVec2(1280, 720), tray_made ? WithTray::Yes : WithTray::No);
    f.request_close();
    // The made tray is switched off only after the dialog opened; with no tray fake_tray stays
    // null.
    if (f.fake_tray) f.fake_tray->shown = false;
    const DialogLayout g = layout();
    f.click(centre(g.left_min, g.left_max));
    EXPECT_FALSE(f.app->close_dialog_open);
    // Minimising replaces hiding, so the window stays visible.
    EXPECT_EQ(f.platform.commands, (std::vector<std::string>{"cancel_close", "minimize"}));
    EXPECT_TRUE(f.platform.window_visible());
  }
}

TEST_F(CloseConfirm, QuitKeepsItsColourAndEndsTheGamesThenTheProcess) {
  AppFixture f(true);
  // A real child process stands for a running game; it sleeps 30 s so it is still alive when quit
  // is clicked.
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the test process's exit handlers in the child.
    _exit(127);
  }
  int pipe_fds[2];
  // The write end is closed at once; the read end goes to the game record, and quit must close it.
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[1]);
  f.app->running_games.push_back(ChildProcess{game, -1, pipe_fds[0], -1});

  f.request_close();
  const DialogLayout g = layout();
  f.ui.move_to(centre(g.right_min, g.right_max));
  f.frame();
  // Hovering quit keeps its own fill colour.
  EXPECT_TRUE(drawn(f.ui, kQuitFill, g.right_min, g.right_max));
  try {
    f.click(centre(g.right_min, g.right_max));
    // Reached only if the click returns instead of throwing ProcessExit.
    ADD_FAILURE() << "quit should end the process";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_TRUE(f.app->running_games.empty());
  // Cleared so the ECHILD check reads this call's error alone.
  errno = 0;
  // -1 with ECHILD: the launcher has already waited for the child.
  EXPECT_EQ(waitpid(game, nullptr, WNOHANG), -1);  // already reaped
  EXPECT_EQ(errno, ECHILD);
  // F_GETFD fails on a closed descriptor, so -1 shows the read end was closed.
  EXPECT_EQ(fcntl(pipe_fds[0], F_GETFD), -1);
  // Cleanup for when quit did not end the child.
  if (waitpid(game, nullptr, WNOHANG) == 0) {  // never leave the child behind
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
  }
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

// A label wider than its button goes onto two lines inside it.
TEST(DialogButton, LongLabelStaysInsideItsButton) {
  AppFixture f(true);
  f.request_close();
  const DialogLayout g = close_confirm_layout(ImVec2(0, 0), ImVec2(1280, 720));
  // Every shape of the minimise label's colour must lie inside the left button.
  for (const Shape& s : f.ui.shapes_of(IM_COL32(220, 220, 220, 255))) {
    EXPECT_GE(s.min.x, g.left_min.x);
    EXPECT_LE(s.max.x, g.left_max.x);
    EXPECT_GE(s.min.y, g.left_min.y);
    EXPECT_LE(s.max.y, g.left_max.y);
  }
  // At least one such shape, so the loop above checked something.
  EXPECT_GT(f.ui.shapes_of(IM_COL32(220, 220, 220, 255)).size(), 0u);
}

}  // namespace
}  // namespace orvane::testing
