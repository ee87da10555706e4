// The flag button, its pop-up and the painted flags, on a bare panel.
#include <gtest/gtest.h>

#include <sstream>
#include <string_view>
#include <vector>

#include "app/launcher_app.h"
#include "dialogs/language_selector.h"
#include "shell/layout.h"
#include "shell/paint.h"
#include "support/ui_fixture.h"

namespace orvane::testing {
namespace {

const ImU32 kWhiteFill = IM_COL32(255, 255, 255, 255);
const ImU32 kFrenchBlue = IM_COL32(0, 40, 130, 255);
const ImU32 kFrenchRed = IM_COL32(210, 20, 45, 255);
const ImU32 kEnglishField = IM_COL32(0, 30, 90, 255);
const ImU32 kEnglishRed = IM_COL32(200, 20, 40, 255);
const ImU32 kFlagOutline = IM_COL32(60, 60, 60, 255);
const ImU32 kButtonOutline = IM_COL32(90, 90, 90, 255);
const ImU32 kHostFill = IM_COL32(14, 14, 18, 255);

bool is_popup(const std::string& window) { return window.starts_with("language_popup"); }

// The selector alone in a full-window panel; every frame's return value kept.
struct SelectorHost {
  void frame() {
    ui.frame([this] { body(); });
  }
  void click(ImVec2 p) {
    ui.click(p, [this] { body(); });
  }
  void body() {
    begin_panel("host", ImVec2(0, 0), ImGui::GetIO().DisplaySize, kHostFill);
    returned.push_back(draw_language_selector({app.language, app.language_menu_open}, at, "test"));
    end_panel();
  }
  ImVec2 button_centre() const { return ImVec2(at.x + 18, at.y + 12); }
  void open() {
    click(button_centre());
    ASSERT_TRUE(app.language_menu_open);
  }

  // The pop-up's bounds: its largest plain fill is its background.
  std::optional<Shape> popup() const {
    std::optional<Shape> best;
    auto area = [](const Shape& s) { return (s.max.x - s.min.x) * (s.max.y - s.min.y); };
    for (const Shape& s : ui.shapes()) {
      const bool plain = s.uv_min.x == s.uv_max.x && s.uv_min.y == s.uv_max.y;
      if (is_popup(s.window) && plain && (!best || area(s) > area(*best))) best = s;
    }
    return best;
  }
  // A row name of the pop-up (16 px, unlike the tooltip).
  std::optional<Text> row(Language language) const {
    for (const Text& t : ui.texts())
      if (t.text == language_name(language) && t.size == 16.0f) return t;
    return std::nullopt;
  }

  UiHarness ui;
  LauncherApp app;
  ImVec2 at{100, 50};
  std::vector<bool> returned;
};

class Selector : public ::testing::Test, protected SelectorHost {};

TEST_F(Selector, ButtonIsTheCurrentFlagWithAnOutlineOutside) {
  for (Language language : {Language::French, Language::English}) {
    SCOPED_TRACE(language_name(language));
    app.language = language;
    frame();
    const auto outline = ui.shapes_of(kButtonOutline);
    ASSERT_EQ(outline.size(), 1u);
    // A 1 px stroke on a path half a pixel outside the button; the line
    // texture adds one pixel of margin on each side.
    EXPECT_TRUE(near(outline[0].min.x, at.x - 2) && near(outline[0].min.y, at.y - 2));
    EXPECT_TRUE(near(outline[0].max.x, at.x + 38) && near(outline[0].max.y, at.y + 26));
    EXPECT_EQ(ui.shapes_of(kFrenchBlue).size(), language == Language::French ? 1u : 0u);
    EXPECT_EQ(ui.shapes_of(kEnglishField).size(), language == Language::English ? 1u : 0u);
    EXPECT_FALSE(app.language_menu_open);
  }
}

TEST_F(Selector, TooltipNamesTheCurrentLanguageWhileThePointerIsOnTheButton) {
  for (Language language : {Language::French, Language::English}) {
    SCOPED_TRACE(language_name(language));
    app.language = language;
    ui.move_to(ImVec2(10, 10));
    frame();
    EXPECT_FALSE(ui.shows(std::string(language_name(language))));
    ui.move_to(button_centre());
    frame();
    EXPECT_TRUE(ui.shows(std::string(language_name(language))));
    EXPECT_FALSE(
        ui.shows(std::string(language_name(language == Language::French ? Language::English : Language::French))));
  }
}

TEST_F(Selector, ClickOpensThePopupUnderTheButtonWithFrenchThenEnglish) {
  open();
  EXPECT_FALSE(returned.back());
  const auto box = popup();
  ASSERT_TRUE(box);
  EXPECT_TRUE(near(box->min.x, at.x) && near(box->min.y, at.y + 24 + 4));
  const auto fr = row(Language::French), en = row(Language::English);
  ASSERT_TRUE(fr && en);
  EXPECT_LT(fr->pos.y, en->pos.y);
  // Each row: a 32 x 22 flag, then the name.
  for (ImU32 colour : {kFrenchBlue, kEnglishField}) {
    SCOPED_TRACE(colour);
    std::vector<Shape> flags;
    for (const Shape& s : ui.shapes_of(colour))
      if (is_popup(s.window)) flags.push_back(s);
    ASSERT_EQ(flags.size(), 1u);
    const float width = colour == kFrenchBlue ? 32.0f / 3 : 32.0f;  // one band of three
    EXPECT_NEAR(flags[0].max.x - flags[0].min.x, width, 0.01);
    EXPECT_NEAR(flags[0].max.y - flags[0].min.y, 22, 0.01);
    const Text& name = colour == kFrenchBlue ? *fr : *en;
    EXPECT_LT(flags[0].min.x + 32, name.pos.x);
    EXPECT_GT(name.pos.y + 8, flags[0].min.y);
    EXPECT_LT(name.pos.y, flags[0].max.y);
  }
}

TEST_F(Selector, PopupOutlineIsVisibleOnAllFourSides) {
  // Where the pop-up sits near the window's right edge (as in the top bar and
  // on the gate) and where it has room.
  for (ImVec2 button : {ImVec2(100, 50), ImVec2(1232, 20)}) {
    at = button;
    SCOPED_TRACE(describe(at, at));
    app.language_menu_open = false;
    ui.set_anti_aliasing(false);
    open();
    ui.move_to(ImVec2(640, 700));  // no tooltip over the pop-up
    frame();
    const auto box = popup();
    ASSERT_TRUE(box);
    // The outline: the largest (60, 60, 60) stroke of the pop-up (the row
    // flags have outlines of that colour too).
    std::optional<Shape> outline;
    for (const Shape& s : ui.shapes_of(kFlagOutline))
      if (is_popup(s.window) && (!outline || s.max.x - s.min.x > outline->max.x - outline->min.x)) outline = s;
    ASSERT_TRUE(outline);
    // Its 1 px stroke covers the pop-up's outermost pixels, none of it clipped.
    EXPECT_TRUE(near(outline->min.x, box->min.x) && near(outline->min.y, box->min.y) &&
                near(outline->max.x, box->max.x) && near(outline->max.y, box->max.y))
        << describe(outline->min, outline->max) << " around " << describe(box->min, box->max);
    EXPECT_TRUE(near(outline->visible_min().x, outline->min.x) && near(outline->visible_min().y, outline->min.y) &&
                near(outline->visible_max().x, outline->max.x) && near(outline->visible_max().y, outline->max.y))
        << "visible " << describe(outline->visible_min(), outline->visible_max()) << " of "
        << describe(outline->min, outline->max);
    // What ends up on top in the middle of each side.
    const ImVec2 middle = centre(box->min, box->max);
    for (ImVec2 p : {ImVec2(box->min.x + 0.5f, middle.y), ImVec2(box->max.x - 0.5f, middle.y),
                     ImVec2(middle.x, box->min.y + 0.5f), ImVec2(middle.x, box->max.y - 0.5f)}) {
      const auto paint = ui.paint_at(p);
      EXPECT_TRUE(paint && paint->colour == kFlagOutline) << "at " << describe(p, p);
    }
  }
}

TEST_F(Selector, PopupStaysInsideTheWindow) {
  struct Case {
    ImVec2 at;
  };
  for (const Case& c : {Case{ImVec2(1250, 20)}, Case{ImVec2(20, 700)}, Case{ImVec2(1250, 700)}}) {
    at = c.at;
    std::ostringstream name;
    name << "button at " << c.at.x << "," << c.at.y;
    SCOPED_TRACE(name.str());
    app.language_menu_open = false;
    open();
    const auto box = popup();
    ASSERT_TRUE(box);
    EXPECT_GE(box->min.x, 0.0f);
    EXPECT_GE(box->min.y, 0.0f);
    EXPECT_LE(box->max.x, 1280.5f);
    EXPECT_LE(box->max.y, 720.5f);
    // Moved only as far as needed.
    if (c.at.x + box->max.x - box->min.x <= 1280)
      EXPECT_TRUE(near(box->min.x, c.at.x));
    else
      EXPECT_TRUE(near(box->max.x, 1280));
    if (c.at.y + 28 + box->max.y - box->min.y <= 720)
      EXPECT_TRUE(near(box->min.y, c.at.y + 28));
    else
      EXPECT_TRUE(near(box->max.y, 720));
  }
}

// What a click does while the pop-up is open.
TEST(SelectorPopup, ClicksWhileOpen) {
  enum class Target { CurrentRow, OtherRow, Button, InsideOffTheRows, Outside };
  struct Case {
    const char* name;
    Target target;
    bool stays_open;
    Language language_after;
    bool reports_change;
  };
  const Case cases[] = {
      {"current row", Target::CurrentRow, false, Language::French, false},
      {"other row", Target::OtherRow, false, Language::English, true},
      {"flag button", Target::Button, false, Language::French, false},
      {"pop-up margin", Target::InsideOffTheRows, true, Language::French, false},
      {"elsewhere", Target::Outside, false, Language::French, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectorHost s;  // its own ImGui context: nothing left from the previous case
    s.app.language = Language::French;
    s.open();
    const auto box = s.popup();
    const auto fr = s.row(Language::French), en = s.row(Language::English);
    ASSERT_TRUE(box && fr && en);
    ImVec2 target;
    switch (c.target) {
      case Target::CurrentRow: target = ImVec2(fr->pos.x + 10, fr->pos.y + 8); break;
      case Target::OtherRow: target = ImVec2(en->pos.x + 10, en->pos.y + 8); break;
      case Target::Button: target = s.button_centre(); break;
      case Target::InsideOffTheRows: target = ImVec2(box->min.x + 4, box->min.y + 4); break;
      case Target::Outside: target = ImVec2(700, 400); break;
    }
    s.returned.clear();
    s.click(target);
    EXPECT_EQ(s.app.language_menu_open, c.stays_open);
    EXPECT_EQ(s.app.language, c.language_after);
    // true in the frame of the pick only
    EXPECT_EQ(s.returned, (std::vector<bool>{false, false, c.reports_change}));
    if (c.target == Target::Button) {
      EXPECT_FALSE(s.popup()) << "closing frame still draws the pop-up";
      EXPECT_FALSE(s.row(Language::English));
    }
    s.returned.clear();
    s.frame();
    EXPECT_EQ(s.app.language_menu_open, c.stays_open);
    EXPECT_EQ(s.popup().has_value(), c.stays_open);
    EXPECT_EQ(s.returned, std::vector<bool>{false});
  }
}

TEST_F(Selector, ClickOnTheButtonAgainReopensIt) {
  open();
  click(button_centre());
  EXPECT_FALSE(app.language_menu_open);
  click(button_centre());
  EXPECT_TRUE(app.language_menu_open);
  EXPECT_TRUE(popup());
}

// ---------------------------------------------------------------- the flags

struct Probe {
  ImVec2 at;
  ImU32 colour;
};

// draw_flag into the 36 x 24 rectangle at the origin, without anti-aliasing
// so every point has one colour.
class Flag : public ::testing::Test {
 protected:
  void paint(Language language) {
    ui.set_anti_aliasing(false);
    ui.frame([&] {
      begin_panel("host", ImVec2(0, 0), ImGui::GetIO().DisplaySize, 0);
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->PushClipRect(ImVec2(-8, -8), ImVec2(64, 64), false);  // the outline lies at -1..0
      draw_flag(dl, ImVec2(0, 0), ImVec2(36, 24), language);
      dl->PopClipRect();
      end_panel();
    });
  }
  void expect(const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
      const auto paint = ui.paint_at(p.at);
      const ImU32 seen = paint ? paint->colour : 0;
      EXPECT_EQ(seen, p.colour) << "at (" << p.at.x << "," << p.at.y << ") expected " << std::hex << p.colour << " got "
                                << seen;
    }
  }
  UiHarness ui;
};

TEST_F(Flag, FrenchBandsAreThirdsOfTheWidth) {
  paint(Language::French);
  expect({
      {{0.2f, 12}, kFrenchBlue},
      {{6, 1}, kFrenchBlue},
      {{11.8f, 23}, kFrenchBlue},
      {{12.2f, 1}, kWhiteFill},
      {{18, 12}, kWhiteFill},
      {{23.8f, 23}, kWhiteFill},
      {{24.2f, 1}, kFrenchRed},
      {{30, 23}, kFrenchRed},
      {{35.8f, 12}, kFrenchRed},
  });
}

TEST_F(Flag, EnglishFieldCrossDiagonalsAndOutline) {
  paint(Language::English);
  // Normals of the two diagonals, (0,0)-(36,24) and (36,0)-(0,24).
  const ImVec2 n1(-0.5547f, 0.8321f), n2(0.5547f, 0.8321f);
  auto along = [](ImVec2 p, ImVec2 n, float d) { return ImVec2(p.x + n.x * d, p.y + n.y * d); };
  const ImVec2 d1(6, 4), d2(30, 4);  // points on the diagonals, away from the cross
  expect({
      // the field
      {{13, 3}, kEnglishField},
      // the vertical bar at x = 18: red 16.25..19.75, white 14..22
      {{18, 3}, kEnglishRed},
      {{16.5f, 3}, kEnglishRed},
      {{19.5f, 3}, kEnglishRed},
      {{16.0f, 3}, kWhiteFill},
      {{20.0f, 3}, kWhiteFill},
      {{14.2f, 3}, kWhiteFill},
      {{21.8f, 3}, kWhiteFill},
      {{13.8f, 3}, kEnglishField},
      {{22.2f, 3}, kEnglishField},
      // the horizontal bar at y = 12: red 10.25..13.75, white 8..16
      {{3, 12}, kEnglishRed},
      {{3, 10.5f}, kEnglishRed},
      {{3, 13.5f}, kEnglishRed},
      {{3, 10.0f}, kWhiteFill},
      {{3, 14.0f}, kWhiteFill},
      {{3, 8.2f}, kWhiteFill},
      {{3, 15.8f}, kWhiteFill},
      {{3, 7.8f}, kEnglishField},
      {{3, 16.2f}, kEnglishField},
      // the diagonals: red within 1 px of the line, white within 2.5 px
      {d1, kEnglishRed},
      {along(d1, n1, 0.8f), kEnglishRed},
      {along(d1, n1, 1.2f), kWhiteFill},
      {along(d1, n1, 2.3f), kWhiteFill},
      {along(d1, n1, -2.3f), kWhiteFill},
      {along(d1, n1, 2.8f), kEnglishField},
      {along(d1, n1, -2.8f), kEnglishField},
      {d2, kEnglishRed},
      {along(d2, n2, -0.8f), kEnglishRed},
      {along(d2, n2, 1.2f), kWhiteFill},
      {along(d2, n2, -2.3f), kWhiteFill},
      {along(d2, n2, 2.8f), kEnglishField},
      // the outline, 1 px outside on every side
      {{-0.5f, 12}, kFlagOutline},
      {{36.5f, 12}, kFlagOutline},
      {{18, -0.5f}, kFlagOutline},
      {{18, 24.5f}, kFlagOutline},
      {{10, 24.5f}, kFlagOutline},
  });
  for (ImVec2 beyond : {ImVec2(-1.5f, 12), ImVec2(37.5f, 12), ImVec2(18, -1.5f), ImVec2(18, 25.5f)}) {
    const auto paint = ui.paint_at(beyond);
    EXPECT_TRUE(!paint || paint->colour != kFlagOutline) << beyond.x << "," << beyond.y;
  }
}

}  // namespace
}  // namespace orvane::testing
