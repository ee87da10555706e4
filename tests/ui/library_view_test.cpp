// The main layout's library: top bar, game list, game page and requirements
// card, read back from the draw lists of whole launcher frames.
#include <gtest/gtest.h>

#include <cmath>

#include "library/game_page.h"
#include "library/requirements_card.h"
#include "shell/paint.h"
#include "support/app_fixture.h"
#include "tray/menu_events.h"

namespace orvane::testing {
namespace {

const ImU32 kAccent = IM_COL32(64, 200, 220, 255);
const ImU32 kAccentHover = IM_COL32(74, 230, 253, 255);
const ImU32 kOnAccent = IM_COL32(10, 15, 15, 255);
const ImU32 kCard = IM_COL32(0, 0, 0, 190);
const ImU32 kSoft = IM_COL32(190, 190, 190, 255);
const ImU32 kBadgeTintOff = IM_COL32(255, 255, 255, 127);  // (127,127,127,127) once straight

// The page rectangle: right of the game list, under the top bar and banner.
struct PageRect {
  float x0, y0, x1, y1;
  float w() const { return x1 - x0; }
  float h() const { return y1 - y0; }
};
// The page starts right of the 120 px game list and under the 64 px top bar, or at 100 with the
// banner, and reaches the display's right and bottom edges; at 1280x720 without the banner it is
// 1160x656, the first case of the crop test.
PageRect page_rect(ImVec2 display, bool banner) { return {120, banner ? 100.0f : 64.0f, display.x, display.y}; }

// A text shown with this size and colour at `pos`.
::testing::AssertionResult shown(const UiHarness& ui, const std::string& text, float size, ImU32 colour, ImVec2 pos) {
  // Collects the size and position of every text with the same string but the wrong size, colour
  // or place, so a failure lists where it did appear or says "nowhere".
  std::string seen;
  for (const Text& t : ui.texts()) {
    if (t.text != text) continue;
    // Size and colour must match exactly and only the position is compared with `near`, so a
    // colour off by one unit fails even at the right place.
    if (t.size == size && t.colour == colour && near(t.pos.x, pos.x) && near(t.pos.y, pos.y))
      return ::testing::AssertionSuccess();
    seen += " " + std::to_string(t.size) + "px " + describe(t.pos, t.pos);
  }
  return ::testing::AssertionFailure() << "\"" << text << "\" not shown at " << describe(pos, pos)
                                       << "; shown:" << (seen.empty() ? " nowhere" : seen);
}

// A text shown with this size and colour, centred on `c`.
::testing::AssertionResult shown_centred(const UiHarness& ui, const std::string& text, float size, ImU32 colour,
                                         ImVec2 c) {
  // Converts a centre into the top-left corner `shown` expects by taking half the measured text
  // size off each axis.
  const ImVec2 ts = text_size(size, text);
  return shown(ui, text, size, colour, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f));
}

class LibraryView : public ::testing::Test {
 protected:
  // Cleared both before and after every test so no test sees menu events left behind by another.
  void SetUp() override { clear_menu_events(); }
  void TearDown() override { clear_menu_events(); }
};

// ---------------------------------------------------------------- top bar

const ImVec2 kLoginMin(1280 - 12 - 36 - 8 - 10 - 132, 16), kLoginMax(1280 - 12 - 36 - 8 - 10, 48);

TEST_F(LibraryView, TopBarShowsLogoOrNameAndFromTheRightSelectorThenLogin) {
  // One fixture serves both passes, so the logo pass must come first: once the logo texture is
  // reset it is not loaded again.
  AppFixture f(true);
  for (bool logo : {true, false}) {
    SCOPED_TRACE(logo ? "logo" : "no logo");
    if (!logo) f.app->logo_texture.reset();
    f.frame();
    if (logo) {
      const auto shape = f.ui.textured(f.app->logo_texture->id);
      ASSERT_TRUE(shape);
      // The logo keeps its picture's aspect at 48 px high (from y 8 to 56); a 200x100 picture
      // would be 96 px wide and end at x 108.
      const float w = 48.0f * f.platform.sizes["logo"].x / f.platform.sizes["logo"].y;
      EXPECT_TRUE(near(shape->min.x, 12) && near(shape->min.y, 8)) << describe(shape->min, shape->max);
      EXPECT_TRUE(near(shape->max.x, 12 + w) && near(shape->max.y, 56)) << describe(shape->min, shape->max);
      EXPECT_FALSE(f.ui.shows("Orvane Studio"));
    } else {
      const ImVec2 ts = text_size(14, "Orvane Studio");
      // Without a logo the studio name is drawn in its place, vertically centred on y 32, the
      // middle of the 64 px bar.
      EXPECT_TRUE(shown(f.ui, "Orvane Studio", 14, IM_COL32(230, 230, 230, 255), ImVec2(12, 32 - ts.y * 0.5f)));
    }
    // The flag button 12 px from the right, centred in the bar.
    EXPECT_TRUE(drawn(f.ui, IM_COL32(0, 40, 130, 255), ImVec2(1232, 20), ImVec2(1244, 44), "top_bar"));
    // The login button ends 12 + 36 + 8 + 10 px from the right edge and is 132 px wide: x 1082 to
    // 1214, y 16 to 48, left of the flag button.
    EXPECT_TRUE(drawn(f.ui, kAccent, kLoginMin, kLoginMax, "top_bar"));
    EXPECT_TRUE(shown_centred(f.ui, "Se connecter", 14, kOnAccent, centre(kLoginMin, kLoginMax)));
  }
  // Brighter under the pointer.
  f.ui.move_to(centre(kLoginMin, kLoginMax));
  // A frame after moving the pointer is needed before the hover colour can appear in the draw
  // lists.
  f.frame();
  EXPECT_TRUE(drawn(f.ui, kAccentHover, kLoginMin, kLoginMax, "top_bar"));
  // Checks that the hover fill replaces the normal fill rather than being drawn over it.
  EXPECT_FALSE(drawn(f.ui, kAccent, kLoginMin, kLoginMax, "top_bar"));
}

TEST_F(LibraryView, LoginWritesItsStatusInTheLanguageOfTheClick) {
  AppFixture f(true);
  f.frame();
  f.click(centre(kLoginMin, kLoginMax));
  EXPECT_EQ(f.app->status_message, "Se connecter (pas encore implémenté)");
  f.click(centre(kLoginMin, kLoginMax));
  // A second click must leave exactly one copy of the message.
  EXPECT_EQ(f.app->status_message, "Se connecter (pas encore implémenté)");  // replaced, not appended

  // Switch to English with the flag button: the text already written stays.
  f.click(ImVec2(1250, 32));
  ASSERT_TRUE(f.app->language_menu_open);
  // The language menu's rows are found by their text; the click lands 10 px right and 8 px below
  // the row text's top-left corner.
  const auto row = f.ui.find_text("English");
  ASSERT_TRUE(row);
  f.click(ImVec2(row->pos.x + 10, row->pos.y + 8));
  ASSERT_EQ(f.app->language, Language::English);
  // Changing the language does not rewrite a message already stored in `status_message`.
  EXPECT_EQ(f.app->status_message, "Se connecter (pas encore implémenté)");
  // The relabelled button only shows after a fresh frame.
  f.frame();
  EXPECT_TRUE(shown_centred(f.ui, "Log in", 14, kOnAccent, centre(kLoginMin, kLoginMax)));

  f.click(centre(kLoginMin, kLoginMax));
  EXPECT_EQ(f.app->status_message, "Log in (not implemented yet)");
}

// ---------------------------------------------------------------- game list

const ImVec2 kTile0Min(12, 64 + 20), kTile0Max(108, 64 + 20 + 96);

// A second game without icon: its placeholder shows where its tile is.
void add_second_game(AppFixture& f) {
  // A copy of the first game, so every other field (background, requirements) is the same; only
  // the title and the missing icon differ.
  GameEntry second = f.app->games[0];
  second.title = "Élan";
  second.icon_texture.reset();
  f.app->games.push_back(second);
}

TEST_F(LibraryView, TileShowsTheIconOrAGreySquareWithTheFirstCharacter) {
  AppFixture f(true);
  f.frame();
  // The icon fills the 96x96 tile, from (12, 84) to (108, 180), 20 px under the top bar.
  const auto icon = f.ui.textured(f.app->games[0].icon_texture->id);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(near(icon->min.x, kTile0Min.x) && near(icon->min.y, kTile0Min.y) && near(icon->max.x, kTile0Max.x) &&
              near(icon->max.y, kTile0Max.y))
      << describe(icon->min, icon->max);
  // "Q" is the first character of "Quillmarch"; with an icon no placeholder letter may be drawn.
  EXPECT_FALSE(f.ui.shows("Q"));

  f.app->games[0].icon_texture.reset();
  f.app->games[0].title = "Élan";
  f.frame();
  EXPECT_TRUE(drawn(f.ui, IM_COL32(45, 50, 60, 255), kTile0Min, kTile0Max, "game_list"));
  // "É" is two bytes in UTF-8, so the placeholder must take the whole first character, not its
  // first byte.
  EXPECT_TRUE(shown_centred(f.ui, "É", 40, IM_COL32(140, 140, 140, 255), centre(kTile0Min, kTile0Max)));
}

// The 3 px ring lies wholly outside the tile: sampled without anti-aliasing
// just inside the tile, on the ring and just beyond it, mid-way along each side.
::testing::AssertionResult ring_state(const UiHarness& ui, ImVec2 min, ImVec2 max, bool expect_ring) {
  // Each side is probed mid-way along it: 0.5 px inside the edge, 1.5 px outside (the middle of a
  // 3 px ring) and 3.5 px outside (just past it).
  const ImVec2 c = centre(min, max);
  struct Side {
    ImVec2 inside, on_ring, beyond;
  };
  const Side sides[] = {
      {{min.x + 0.5f, c.y}, {min.x - 1.5f, c.y}, {min.x - 3.5f, c.y}},
      {{max.x - 0.5f, c.y}, {max.x + 1.5f, c.y}, {max.x + 3.5f, c.y}},
      {{c.x, min.y + 0.5f}, {c.x, min.y - 1.5f}, {c.x, min.y - 3.5f}},
      {{c.x, max.y - 0.5f}, {c.x, max.y + 1.5f}, {c.x, max.y + 3.5f}},
  };
  auto is_ring = [&](ImVec2 p) {
    const auto paint = ui.paint_at(p);
    // Only accent paint in the game list window counts, so the accent login button or other accent
    // shapes never pass as a ring.
    return paint && paint->colour == kAccent && paint->window == "game_list";
  };
  for (const Side& s : sides) {
    // Ring over the tile and ring too wide are failures whatever `expect_ring` says; only the
    // on-ring sample depends on it.
    if (is_ring(s.inside))
      return ::testing::AssertionFailure() << "ring over the tile at " << describe(s.inside, s.inside);
    if (is_ring(s.beyond))
      return ::testing::AssertionFailure() << "ring wider than 3 px at " << describe(s.beyond, s.beyond);
    if (is_ring(s.on_ring) != expect_ring)
      return ::testing::AssertionFailure()
             << (expect_ring ? "no ring at " : "unexpected ring at ") << describe(s.on_ring, s.on_ring);
  }
  return ::testing::AssertionSuccess();
}

TEST_F(LibraryView, RingMarksTheSelectedAndTheHoveredTile) {
  struct Case {
    const char* name;
    std::size_t selected;
    int hovered;  // tile under the pointer, -1 for none
    bool ring0, ring1;
  };
  // A tile is ringed when selected or hovered, so hovering the selected tile adds nothing and
  // hovering the other tile rings both.
  const Case cases[] = {
      {"first selected", 0, -1, true, false},
      {"second selected", 1, -1, false, true},
      {"second selected, first hovered", 1, 0, true, true},
      {"first selected and hovered", 0, 0, true, false},
      {"first selected, second hovered", 0, 1, true, true},
  };
  AppFixture f(true);
  add_second_game(f);
  // Without anti-aliasing the ring's edges are whole pixels, so a sample 0.5 px from an edge
  // cannot land on a faded fringe.
  f.ui.set_anti_aliasing(false);
  f.frame();
  std::vector<Shape> placeholders;
  // Only the second game lacks an icon, so its grey placeholder is the one shape that gives the
  // second tile's rectangle.
  for (const Shape& s : f.ui.shapes_of(IM_COL32(45, 50, 60, 255)))
    if (s.window == "game_list") placeholders.push_back(s);
  ASSERT_EQ(placeholders.size(), 1u);
  const ImVec2 tile1_min = placeholders[0].min, tile1_max = placeholders[0].max;
  // The gap between tiles must exceed 3 px so the first tile's bottom ring and the second tile's
  // top ring do not meet.
  EXPECT_GT(tile1_min.y, kTile0Max.y + 3);  // room for both rings
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.app->selected_game = c.selected;
    // (700, 300) lies on the game page, away from every tile, for the cases with nothing hovered.
    f.ui.move_to(c.hovered == 0   ? centre(kTile0Min, kTile0Max)
                 : c.hovered == 1 ? centre(tile1_min, tile1_max)
                                  : ImVec2(700, 300));
    f.frame();
    // A second frame lets state taken from the first frame's pointer position reach the draw lists
    // before sampling.
    f.frame();
    EXPECT_TRUE(ring_state(f.ui, kTile0Min, kTile0Max, c.ring0)) << "first tile";
    EXPECT_TRUE(ring_state(f.ui, tile1_min, tile1_max, c.ring1)) << "second tile";
    // The icon is still the top paint just inside the first tile.
    const auto inside = f.ui.paint_at(ImVec2(kTile0Min.x + 0.5f, 132));
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->texture, f.app->games[0].icon_texture->id);
  }
}

TEST_F(LibraryView, ClickOnATileSelectsItsGame) {
  AppFixture f(true);
  add_second_game(f);
  f.frame();
  std::optional<Shape> tile1;
  for (const Shape& s : f.ui.shapes_of(IM_COL32(45, 50, 60, 255)))
    if (s.window == "game_list") tile1 = s;
  ASSERT_TRUE(tile1);
  f.click(centre(tile1->min, tile1->max));
  EXPECT_EQ(f.app->selected_game, 1u);
  // Selecting the second game puts its title on the page.
  EXPECT_TRUE(f.ui.find_text("Élan"));
  f.click(centre(kTile0Min, kTile0Max));
  EXPECT_EQ(f.app->selected_game, 0u);
}

// ---------------------------------------------------------------- background

TEST_F(LibraryView, BackgroundCropKeepsThePictureUndistorted) {
  struct Case {
    float page_w, page_h, tex_w, tex_h;
    ImVec2 uv0, uv1;
  };
  // With picture ratio a = 1344/768 = 1.75: a wider page (r > a) keeps the full width and the top
  // a/r of the height; a taller page keeps the full height and a centred strip r/a wide, e.g.
  // 680/1136 gives r/a ≈ 0.342 and a left edge of (1 - 0.342)/2 ≈ 0.329; a square page over a
  // 200x800 picture keeps the top 0.25.
  const Case cases[] = {
      {1160, 656, 1344, 768, {0, 0}, {1, 1.75f / (1160.0f / 656)}},  // wider page: bottom cut
      {1160, 620, 1344, 768, {0, 0}, {1, 1.75f / (1160.0f / 620)}},  // with the banner
      {680, 1136, 1344, 768, {0.32897f, 0}, {0.67103f, 1}},          // tall page: sides cut
      {700, 400, 1344, 768, {0, 0}, {1, 1}},                         // same ratio
      {400, 400, 200, 800, {0, 0}, {1, 0.25f}},                      // tall picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(ImVec2(c.page_w, c.page_h), ImVec2(c.tex_w, c.tex_h)));
    const Crop crop = background_crop(c.page_w, c.page_h, c.tex_w, c.tex_h);
    EXPECT_NEAR(crop.uv0.x, c.uv0.x, 1e-4);
    EXPECT_NEAR(crop.uv0.y, c.uv0.y, 1e-4);
    EXPECT_NEAR(crop.uv1.x, c.uv1.x, 1e-4);
    EXPECT_NEAR(crop.uv1.y, c.uv1.y, 1e-4);
  }
}

TEST_F(LibraryView, BackgroundFillsThePageWithTheCrop) {
  struct Case {
    const char* name;
    ImVec2 display;
    bool banner;
  };
  const Case cases[] = {
      {"1280x720", {1280, 720}, false},
      {"1280x720 with the banner", {1280, 720}, true},
      {"tall window", {800, 1200}, false},
  };
  // One fixture for all cases: the display is set and the banner toggled through `update_info`
  // each time.
  AppFixture f(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.ui.set_display(c.display);
    if (c.banner)
      f.app->update_info = UpdateInfo{"2.0.0", "https://example.com/get"};
    else
      f.app->update_info.reset();
    f.frame();
    const PageRect p = page_rect(c.display, c.banner);
    const ImVec2 tex = f.platform.sizes["bg_Quillmarch"];
    // The expected crop is worked out here with the same rule as the crop test; r == a falls into
    // the second branch with o = 0, giving the whole picture.
    const float r = p.w() / p.h(), a = tex.x / tex.y;
    ImVec2 uv0(0, 0), uv1(1, a / r);
    if (r <= a) {
      const float o = (1 - r / a) / 2;
      uv0 = ImVec2(o, 0);
      uv1 = ImVec2(o + r / a, 1);
    }
    const auto bg = f.ui.textured(f.app->games[0].background_texture->id);
    ASSERT_TRUE(bg);
    // The background belongs to the game page window and spans the whole page rectangle.
    EXPECT_EQ(bg->window, "game_page");
    EXPECT_TRUE(near(bg->min.x, p.x0) && near(bg->min.y, p.y0) && near(bg->max.x, p.x1) && near(bg->max.y, p.y1))
        << describe(bg->min, bg->max);
    EXPECT_NEAR(bg->uv_min.x, uv0.x, 1e-4);
    EXPECT_NEAR(bg->uv_min.y, uv0.y, 1e-4);
    EXPECT_NEAR(bg->uv_max.x, uv1.x, 1e-4);
    EXPECT_NEAR(bg->uv_max.y, uv1.y, 1e-4);
  }
}

TEST_F(LibraryView, WithoutBackgroundTheGradientAndDarkeningBandsFillThePage) {
  AppFixture f(true);
  f.app->games[0].background_texture.reset();
  f.frame();
  const PageRect p = page_rect(ImVec2(1280, 720), false);
  // Neighbouring bands of one colour come back as one shape: look for one
  // that covers the band.
  auto covered = [&](ImU32 colour, float top, float bottom) {
    for (const Shape& s : f.ui.shapes_of(colour))
      if (s.window == "game_page" && near(s.min.x, p.x0) && near(s.max.x, p.x1) && s.min.y <= top + 0.01f &&
          s.max.y >= bottom - 0.01f)
        return true;
    return false;
  };
  for (int i = 0; i < 24; ++i) {
    // t runs from 28 up to just under 48; band 0 is IM_COL32(16, 21, 28, 255), since 0.6 * 28 =
    // 16.8 and the cast truncates.
    const float t = 28.0f + 20.0f * static_cast<float>(i) / 24.0f;
    const ImU32 colour =
        IM_COL32(static_cast<unsigned>(t * 0.6f), static_cast<unsigned>(t * 0.75f), static_cast<unsigned>(t), 255);
    EXPECT_TRUE(
        covered(colour, p.y0 + p.h() * static_cast<float>(i) / 24, p.y0 + p.h() * static_cast<float>(i + 1) / 24))
        << "gradient band " << i;
  }
  // The lower 65 % darkens in bands of a fortieth, ever more opaque, up to
  // 235 * (39/40 - 0.35)^1.4 / 0.65^1.4 at the bottom (the first, at 35 %,
  // is clear).
  unsigned before = 0;
  // Band 14 starts at exactly 35 %, where the alpha is 0, so checking starts at band 15: u = 0.375
  // gives 235 * (0.025/0.65)^1.4 ≈ 2.46, alpha 2.
  for (int i = 15; i < 40; ++i) {
    const float u = static_cast<float>(i) / 40;
    const auto alpha = static_cast<unsigned>(235.0f * std::pow((u - 0.35f) / 0.65f, 1.4f));
    // Each band must be more opaque than the one above; a repeated alpha would fail here.
    EXPECT_GT(alpha, before) << "darkening band " << i;
    before = alpha;
    // Each band is a fortieth of the page high, 656/40 = 16.4 px at 1280x720.
    EXPECT_TRUE(drawn(f.ui, IM_COL32(0, 0, 0, alpha), ImVec2(p.x0, p.y0 + p.h() * u),
                      ImVec2(p.x1, p.y0 + p.h() * (u + 0.025f)), "game_page"))
        << "darkening band " << i;
  }
  // The last band, u = 0.975, gives 235 * (0.625/0.65)^1.4 ≈ 222.4, truncated to 222.
  EXPECT_EQ(before, 222u);
}

// ---------------------------------------------------------------- page parts

TEST_F(LibraryView, TitleBarWithTheInstalledVersionOnlyWhenKnown) {
  struct Case {
    Language language;
    std::optional<std::string_view> version;
    const char* line;
  };
  const Case cases[] = {
      {Language::French, std::nullopt, nullptr},
      {Language::French, "1.2", "Version installée : 1.2"},
      {Language::English, "1.2", "Installed version : 1.2"},
  };
  AppFixture f(true);
  const PageRect p = page_rect(ImVec2(1280, 720), false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "no version");
    f.app->language = c.language;
    // The game is owned in every case so only the installed version decides whether the version
    // line shows.
    f.app->games[0].owned = true;
    f.app->games[0].installed_game_version = c.version;
    f.frame();
    // The title bar card runs 20 px inside the page sides, from 20 to 70 px below the page top (y
    // 84 to 134 here).
    EXPECT_TRUE(drawn(f.ui, kCard, ImVec2(p.x0 + 20, p.y0 + 20), ImVec2(p.x1 - 20, p.y0 + 70), "game_page"));
    const auto title = f.ui.find_text("Quillmarch");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->size, 22);
    EXPECT_EQ(title->colour, IM_COL32(255, 255, 255, 255));
    // The same left edge as `title_left` in the layout test below.
    EXPECT_FLOAT_EQ(title->pos.x, p.x0 + 38 + 151.1875f);
    bool any_version = false;
    // Searches every text for the version suffix, so with no version known neither language may
    // show a version line.
    for (const Text& t : f.ui.texts()) any_version |= t.text.find(" : 1.2") != std::string::npos;
    EXPECT_EQ(any_version, c.line != nullptr);
    if (c.line) {
      const auto version = f.ui.find_text(c.line);
      ASSERT_TRUE(version);
      EXPECT_EQ(version->size, 13);
      EXPECT_EQ(version->colour, kSoft);
      // The version line is right-aligned to 38 px from the page's right edge.
      EXPECT_TRUE(near(version->pos.x + text_size(13, c.line).x, p.x1 - 38));
    }
  }
}

TEST_F(LibraryView, DescriptionCardSeparatorAndAiLabel) {
  AppFixture f(true);
  for (bool label : {true, false}) {
    SCOPED_TRACE(label ? "label picture" : "no label picture");
    if (!label) f.app->eu_ai_label_texture.reset();
    f.frame();
    const PageRect p = page_rect(ImVec2(1280, 720), false);
    // The description card runs from 94 px below the page top to 224 px above its bottom: y 158 to
    // 496 at 1280x720.
    EXPECT_TRUE(drawn(f.ui, kCard, ImVec2(p.x0 + 20, p.y0 + 94), ImVec2(p.x1 - 20, p.y1 - 224), "game_page"));
    // A 1 px line: its middle on y1 - 262 within half a pixel.
    bool separator = false;
    for (const Shape& s : f.ui.shapes_of(IM_COL32(45, 45, 45, 255)))
      separator |= s.window == "game_page" && near(s.min.x, p.x0 + 40) && near(s.max.x, p.x1 - 40) &&
                   near((s.min.y + s.max.y) * 0.5f, p.y1 - 262) && s.max.y - s.min.y < 4;
    EXPECT_TRUE(separator);
    // The fixture starts in French, as the French login label above shows, so the disclosure is
    // taken from the French text set.
    const std::string disclosure(build_text_set(Language::French).ai_disclosure);
    const auto text = f.ui.find_text(disclosure);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size, 11);
    EXPECT_EQ(text->colour, kSoft);
    // With the picture the text moves 24 px right: the 16 px label (x0 + 40 to x0 + 56) plus an 8
    // px gap.
    EXPECT_FLOAT_EQ(text->pos.x, p.x0 + (label ? 64 : 40));
    if (label) {
      const auto picture = f.ui.textured(f.app->eu_ai_label_texture->id);
      ASSERT_TRUE(picture);
      EXPECT_TRUE(near(picture->min.x, p.x0 + 40) && near(picture->min.y, p.y1 - 259) &&
                  near(picture->max.x, p.x0 + 56) && near(picture->max.y, p.y1 - 243))
          << describe(picture->min, picture->max);
    }
  }
}

TEST_F(LibraryView, ShortDescriptionIsCentredInItsArea) {
  AppFixture f(true);
  // Where a short text starts, for a window height and a text.
  auto start = [&f](float window_h, std::string_view text) {
    f.ui.set_display(ImVec2(1280, window_h));
    f.app->games[0].description_fr = text;
    f.frame();
    const auto shown_text = f.ui.find_text(std::string(text));
    EXPECT_TRUE(shown_text);
    return shown_text ? shown_text->pos : ImVec2(0, 0);
  };
  const ImVec2 one = start(720, "Court.");
  const ImVec2 two = start(720, "Court.\nDeux lignes.");
  const ImVec2 taller = start(820, "Court.");
  // 160 is the page's left edge (120) plus the 40 px text inset.
  EXPECT_FLOAT_EQ(one.x, 160);
  // A second line moves the start up by half its height, a taller window
  // (a taller area) moves it down by half the extra height.
  const float line = text_size(15, "Court.\nDeux lignes.").y - text_size(15, "Court.").y;
  EXPECT_NEAR(one.y - two.y, line * 0.5f, 0.05);
  // 100 px more window gives a 100 px taller description area, whose bottom follows y1 - 270, so
  // the centred text moves down 50 px.
  EXPECT_NEAR(taller.y - one.y, 50, 0.05);
}

TEST_F(LibraryView, ActionButtonByOwnershipAndInstallation) {
  struct Case {
    bool owned;
    std::optional<std::string_view> version;
    const char* french;
    const char* english;
    ImU32 fill, hover;
  };
  // Not owned shows Buy, owned but without a version shows Install, owned with an installed
  // version shows Play; each has its own normal and hover fill.
  const Case cases[] = {
      {false, std::nullopt, "Acheter", "Buy", kAccent, kAccentHover},
      {true, std::nullopt, "Installer", "Install", IM_COL32(230, 170, 60, 255), IM_COL32(255, 196, 69, 255)},
      {true, "1.2", "Jouer", "Play", IM_COL32(70, 190, 110, 255), IM_COL32(81, 219, 127, 255)},
  };
  const PageRect p = page_rect(ImVec2(1280, 720), false);
  // The button hangs from the page bottom: at 1280x720 it spans x 140 to 348, y 566 to 654, 208x88
  // px.
  const ImVec2 min(p.x0 + 20, p.y1 - 154), max(p.x0 + 228, p.y1 - 66);
  AppFixture f(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.french);
    f.app->games[0].owned = c.owned;
    f.app->games[0].installed_game_version = c.version;
    for (Language language : {Language::French, Language::English}) {
      SCOPED_TRACE(language_name(language));
      const std::string label = language == Language::French ? c.french : c.english;
      f.app->language = language;
      // Cleared so the message checked after the click can only come from that click.
      f.app->status_message.clear();
      // (700, 40) is in the top bar, clear of the button and of the login button, so the first
      // frame shows the normal fill.
      f.ui.move_to(ImVec2(700, 40));
      f.frame();
      EXPECT_TRUE(drawn(f.ui, c.fill, min, max, "game_page"));
      EXPECT_TRUE(shown_centred(f.ui, label, 20, kOnAccent, centre(min, max)));
      f.ui.move_to(centre(min, max));
      f.frame();
      EXPECT_TRUE(drawn(f.ui, c.hover, min, max, "game_page"));
      EXPECT_FALSE(drawn(f.ui, c.fill, min, max, "game_page"));
      f.click(centre(min, max));
      // The message is the button label, " : ", the game title, then the language's "not
      // implemented" note.
      EXPECT_EQ(f.app->status_message,
                label + " : Quillmarch " +
                    (language == Language::French ? "(pas encore implémenté)" : "(not implemented yet)"));
    }
  }
}

TEST_F(LibraryView, StatusLineOnlyWhenThereIsAStatus) {
  AppFixture f(true);
  const PageRect p = page_rect(ImVec2(1280, 720), false);
  f.frame();
  for (const Text& t : f.ui.texts())
    EXPECT_FALSE(t.colour == IM_COL32(200, 200, 200, 255) && t.size == 11) << "status line shows \"" << t.text << "\"";
  f.app->status_message = "Quillmarch (pas encore implémenté)";
  f.frame();
  const auto status = f.ui.find_text(f.app->status_message);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->size, 11);
  EXPECT_EQ(status->colour, IM_COL32(200, 200, 200, 255));
  EXPECT_FLOAT_EQ(status->pos.x, p.x0 + 40);
  // The status text lies wholly within the last 20 px of the page.
  EXPECT_GE(status->pos.y, p.y1 - 20);
  EXPECT_LE(status->pos.y + text_size(11, f.app->status_message).y, p.y1);
}

// Every part of the page from its rectangle: 20 px from the sides, the lower
// parts hanging from the bottom.
TEST(GamePageLayoutTest, PartsFromThePageRectangle) {
  struct Case {
    const char* name;
    ImVec2 page_min, page_max;
  };
  for (const Case& c :
       {Case{"1280x720", {120, 64}, {1280, 720}}, Case{"1600x900 with banner", {120, 100}, {1600, 900}}}) {
    SCOPED_TRACE(c.name);
    // `game_page_layout` is a plain function of the page corners, so it is checked here without
    // drawing a frame.
    const GamePageLayout page = game_page_layout(c.page_min, c.page_max);
    const float x0 = c.page_min.x, y0 = c.page_min.y, x1 = c.page_max.x, y1 = c.page_max.y;
    struct Rect {
      const char* part;
      ImVec2 min, max, expected_min, expected_max;
    };
    const Rect rects[] = {
        {"title bar", page.title_bar_min, page.title_bar_max, {x0 + 20, y0 + 20}, {x1 - 20, y0 + 70}},
        {"description card",
         page.description_card_min,
         page.description_card_max,
         {x0 + 20, y0 + 94},
         {x1 - 20, y1 - 224}},
        {"description text",
         page.description_min,
         ImVec2(page.description_min.x + page.description_size.x, page.description_min.y + page.description_size.y),
         {x0 + 40, y0 + 110},
         {x1 - 40, y1 - 270}},
        {"separator", page.separator_from, page.separator_to, {x0 + 40, y1 - 262}, {x1 - 40, y1 - 262}},
        {"AI label", page.ai_label_min, page.ai_label_max, {x0 + 40, y1 - 259}, {x0 + 56, y1 - 243}},
        {"action button", page.action_min, page.action_max, {x0 + 20, y1 - 154}, {x0 + 228, y1 - 66}},
        {"requirements card", page.requirements_min, page.requirements_max, {x0 + 252, y1 - 200}, {x1 - 20, y1 - 20}},
        {"status clip", page.status_clip_min, page.status_clip_max, {x0 + 40, y1 - 20}, {x0 + 440, y1}},
    };
    for (const Rect& r : rects) {
      // Rectangles are compared as `describe` strings, so they agree to the precision `describe`
      // prints and a failure prints both.
      EXPECT_EQ(describe(r.min, r.max), describe(r.expected_min, r.expected_max)) << r.part;
    }
    EXPECT_FLOAT_EQ(page.title_left, x0 + 38 + 151.1875f);
    EXPECT_FLOAT_EQ(page.version_right, x1 - 38);
    EXPECT_FLOAT_EQ(page.ai_text_left_with_label, x0 + 64);
    EXPECT_FLOAT_EQ(page.ai_text_left_without_label, x0 + 40);
    EXPECT_FLOAT_EQ(page.ai_row_middle, y1 - 251);
    // The status text starts 17 px above the page bottom, inside the status clip (y1 - 20 to y1).
    EXPECT_EQ(describe(page.status_at, page.status_at), describe(ImVec2(x0 + 40, y1 - 17), ImVec2(x0 + 40, y1 - 17)));
  }
  // A page too low for the description keeps an empty text area, not a negative one.
  EXPECT_EQ(game_page_layout(ImVec2(0, 0), ImVec2(800, 300)).description_size.y, 0.0f);
}

// ---------------------------------------------------------------- requirements

struct CardCase {
  const char* name;
  ImVec2 display;
  Language language;
  float column;  // width of the minimum column
  const char* recommended;
  const char* unit;
  const char* disk;
};

TEST_F(LibraryView, RequirementsCardColumnsAndLines) {
  const CardCase cases[] = {
      {"1280x720 French", {1280, 720}, Language::French, 378, "Recommandé", "Go", "Disque"},
      {"1280x720 English", {1280, 720}, Language::English, 378, "Recommended", "GB", "Disk"},
      {"1600x900 French", {1600, 900}, Language::French, 538, "Recommandé", "Go", "Disque"},
      {"1600x900 English", {1600, 900}, Language::English, 538, "Recommended", "GB", "Disk"},
  };
  AppFixture f(true);
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.name);
    f.ui.set_display(c.display);
    f.app->language = c.language;
    f.frame();
    const PageRect p = page_rect(c.display, false);
    const ImVec2 card_min(p.x0 + 252, p.y1 - 200), card_max(p.x1 - 20, p.y1 - 20);
    EXPECT_TRUE(drawn(f.ui, IM_COL32(0, 0, 0, 160), card_min, card_max, "game_page"));
    // The card is the page minus 252 px on the left and 20 px on the right: 888 px at 1280x720, so
    // (888 - 132) / 2 = 378; at 1600 wide it is 1208 px and 538.
    EXPECT_FLOAT_EQ((card_max.x - card_min.x - 132) / 2, c.column);

    const float top = card_min.y + 26;
    // The minimum column starts 94 px into the card, after the badge column; the recommended
    // column starts 20 px after the minimum one ends and stops 18 px short of the card's right
    // edge, so both get the same width.
    const float min_x = card_min.x + 94, rec_x = card_min.x + 114 + c.column;
    const RequirementsCardLayout layout = requirements_card_layout(card_min, card_max);
    EXPECT_FLOAT_EQ(layout.minimum_column_min.x, min_x);
    EXPECT_FLOAT_EQ(layout.minimum_column_max.x, min_x + c.column);
    EXPECT_FLOAT_EQ(layout.recommended_column_min.x, rec_x);
    EXPECT_FLOAT_EQ(layout.recommended_column_max.x, card_max.x - 18);

    EXPECT_TRUE(shown(f.ui, "Minimum", 14, kAccent, ImVec2(min_x, top)));
    EXPECT_TRUE(shown(f.ui, c.recommended, 14, kAccent, ImVec2(rec_x, top)));

    const std::string systems(c.language == Language::French ? f.app->games[0].os_requirements_fr
                                                             : f.app->games[0].os_requirements_en);
    const std::string unit = std::string(" ") + c.unit;
    const std::string minimum[] = {"CPU : Quad-core 2.5 GHz", "RAM : 4" + unit, std::string(c.disk) + " : 8" + unit,
                                   "GPU : Vulkan/DX12 compatible, 2 VRAM"};
    const std::string recommended[] = {"CPU : Quad-core 3.5 GHz", "RAM : 8" + unit,
                                       std::string(c.disk) + " : 12" + unit, "GPU : Vulkan/DX12 compatible, 4 VRAM"};
    for (bool rec : {false, true}) {
      const float x = rec ? rec_x : min_x;
      const float right = rec ? card_max.x - 18 : min_x + c.column;
      // The column's texts from the top: heading, systems, four lines.
      std::vector<Text> column;
      for (const Text& t : f.ui.texts())
        if (t.pos.y >= top - 0.5f && t.pos.y < card_max.y && near(t.pos.x, x)) column.push_back(t);
      // Exactly six texts per column: any stray text starting at the same x inside the card fails
      // here.
      ASSERT_EQ(column.size(), 6u) << (rec ? "recommended" : "minimum");
      EXPECT_EQ(column[1].text, systems);
      EXPECT_EQ(column[1].size, 11);
      EXPECT_EQ(column[1].colour, kSoft);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(column[static_cast<std::size_t>(k + 2)].text, (rec ? recommended : minimum)[k]);
        EXPECT_EQ(column[static_cast<std::size_t>(k + 2)].size, 12);
        EXPECT_EQ(column[static_cast<std::size_t>(k + 2)].colour, IM_COL32(215, 215, 215, 255));
      }
      // The column's texts must come in top-to-bottom order.
      for (std::size_t k = 1; k < column.size(); ++k) EXPECT_GT(column[k].pos.y, column[k - 1].pos.y);
      // The systems line wraps at the column's width, and uses it.
      bool wrapped = false;
      // The wrapped systems line comes back as one soft-grey shape; it must stay inside the
      // column, reach within 80 px of its right edge and span more than 1.5 lines of size-11 text.
      for (const Shape& s : f.ui.shapes_of(kSoft))
        if (s.window == "game_page" && near(s.min.x, x, 2) && near(s.min.y, column[1].pos.y, 4)) {
          wrapped = true;
          EXPECT_LE(s.max.x, right + 0.5f);
          EXPECT_GT(s.max.x, right - 80);
          EXPECT_GT(s.max.y - s.min.y, text_size(11, "W").y * 1.5f);
        }
      EXPECT_TRUE(wrapped) << "systems line of the " << (rec ? "recommended" : "minimum") << " column";
    }
  }
}

// The badge column: squares as high as a badge row, centred on (cx0 + 46, row middle).
struct BadgeRect {
  ImVec2 min, max;
};
BadgeRect badge_rect(const PageRect& p, int row) {
  // j is the badge side: the card's 128 px of content height minus two 8 px gaps, split into three
  // rows of about 37.33 px.
  const float j = (128.0f - 16.0f) / 3.0f;
  const float cx = p.x0 + 252 + 46;
  // Rows start 26 px into the card and step by j + 8; at 1280x720 the first row's middle is 520 +
  // 26 + 18.67 ≈ 564.67.
  const float cy = p.y1 - 200 + 26 + static_cast<float>(row) * (j + 8) + j / 2;
  return {ImVec2(cx - j / 2, cy - j / 2), ImVec2(cx + j / 2, cy + j / 2)};
}

TEST_F(LibraryView, BadgesTintedBySupport) {
  enum Tex { Colour, Grey, None };
  struct Case {
    const char* name;
    bool macos_supported;
    bool has_grey;
    Tex macos_shows;
    ImU32 tint;
  };
  // An unsupported macOS badge is drawn with the off tint, using the grey picture if it is loaded
  // and otherwise the colour picture; a supported one uses the colour picture untinted.
  const Case cases[] = {
      {"unsupported: the grey picture", false, true, Grey, kBadgeTintOff},
      {"unsupported without grey: the colour picture", false, false, Colour, kBadgeTintOff},
      {"supported: the colour picture", true, true, Colour, IM_COL32_WHITE},
  };
  const PageRect p = page_rect(ImVec2(1280, 720), false);
  AppFixture f(true);
  // Kept so each case can restore the grey picture after a case that cleared it, and so its id can
  // still be checked below.
  const TextureHandle grey = f.app->os_macos_gray_texture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.app->games[0].supports_macos = c.macos_supported;
    f.app->os_macos_gray_texture = c.has_grey ? grey : nullptr;
    f.frame();
    struct Row {
      int row;
      // A reference into the app, so the macOS row tracks whichever handle `macos` names.
      const TextureHandle& texture;
      ImU32 tint;
    };
    const TextureHandle& macos = c.macos_shows == Grey ? f.app->os_macos_gray_texture : f.app->os_macos_texture;
    for (const Row& r : {Row{0, f.app->os_windows_texture, IM_COL32_WHITE}, Row{1, macos, c.tint},
                         Row{2, f.app->os_linux_texture, IM_COL32_WHITE}}) {
      SCOPED_TRACE(r.row);
      const auto shape = f.ui.textured(r.texture->id);
      ASSERT_TRUE(shape);
      const BadgeRect b = badge_rect(p, r.row);
      EXPECT_TRUE(near(shape->min.x, b.min.x) && near(shape->min.y, b.min.y) && near(shape->max.x, b.max.x) &&
                  near(shape->max.y, b.max.y))
          << describe(shape->min, shape->max) << " instead of " << describe(b.min, b.max);
      // The Windows and Linux badges stay untinted in every case; only the macOS tint changes.
      EXPECT_EQ(shape->colour, r.tint);
    }
    if (c.macos_shows == Colour) {
      // When the colour picture stands in for macOS, the grey picture must not be drawn anywhere.
      EXPECT_FALSE(f.ui.textured(grey->id));
    }
    if (c.macos_shows == Grey) {
      EXPECT_FALSE(f.ui.textured(f.app->os_macos_texture->id));
    }
  }
}

TEST_F(LibraryView, BadgesWithoutPictureShowALetter) {
  const ImU32 supported = IM_COL32(200, 200, 200, 255), unsupported = IM_COL32(100, 100, 100, 128);
  struct Case {
    const char* name;
    int row;
    const char* letter;
    bool supported;
  };
  const Case cases[] = {
      {"Windows supported", 0, "W", true}, {"Windows unsupported", 0, "W", false},
      {"macOS supported", 1, "m", true},   {"macOS unsupported, no grey nor colour", 1, "m", false},
      {"Linux supported", 2, "L", true},   {"Linux unsupported", 2, "L", false},
  };
  const PageRect p = page_rect(ImVec2(1280, 720), false);
  const float j = (128.0f - 16.0f) / 3.0f;
  AppFixture f(true);
  // With every badge picture reset each row falls back to a grey square with a letter.
  f.app->os_windows_texture.reset();
  f.app->os_macos_texture.reset();
  f.app->os_macos_gray_texture.reset();
  f.app->os_linux_texture.reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameEntry& game = f.app->games[0];
    // All three systems get the opposite of the case's value before the tested row is set, so, for
    // example, "Windows unsupported" has macOS and Linux supported.
    game.supports_windows = game.supports_macos = game.supports_linux = !c.supported;
    (c.row == 0 ? game.supports_windows : c.row == 1 ? game.supports_macos : game.supports_linux) = c.supported;
    f.frame();
    const BadgeRect b = badge_rect(p, c.row);
    EXPECT_TRUE(drawn(f.ui, IM_COL32(45, 45, 45, 255), b.min, b.max, "game_page"));
    // The letter is 0.4 of the badge side, about 14.93 px, and its colour depends on whether the
    // row's system is supported.
    EXPECT_TRUE(shown_centred(f.ui, c.letter, 0.4f * j, c.supported ? supported : unsupported, centre(b.min, b.max)));
  }
}

}  // namespace
}  // namespace orvane::testing
