// The update banner: its strip, its label and the Download button.
#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "update_check/update_notice.h"

namespace orvane::testing {
namespace {

// The strip's fill colour, the key by which its shapes are picked out of the frame.
constexpr ImU32 kBannerFill = IM_COL32(64, 200, 220, 255);

// Each test starts on the main view with an update already received and drawn once; the version
// keeps its surrounding spaces so the tests can see it shown exactly as sent.
struct Banner : ::testing::Test {
  Banner() : f(true) {
    f.sender->send(UpdateAvailable{{" 2.0.0 ", "https://example.com/orvane/download"}});
    f.frame();
  }
  // The Download button's centre, from where its label was drawn.
  ImVec2 button_centre() const {
    // The button is located through its drawn label, whose text depends on the current language.
    const auto label = f.ui.find_text(f.app->language == Language::French ? "Télécharger" : "Download");
    EXPECT_TRUE(label);
    // Offsetting the label's top-left corner by (20, 8) lands inside the button: a label drawn at
    // (1200, 72) gives a click at (1220, 80).
    return ImVec2(label->pos.x + 20, label->pos.y + 8);
  }
  AppFixture f;
};

TEST_F(Banner, StripUnderTheTopBarAcrossTheWindow) {
  bool found = false;
  for (const Shape& s : f.ui.shapes_of(kBannerFill)) {
    if (s.window != "update_banner") continue;
    found = true;
    EXPECT_FLOAT_EQ(s.min.x, 0);
    // The strip runs from y 64 to y 100, so it is 36 pixels tall, directly under the top bar.
    EXPECT_FLOAT_EQ(s.min.y, 64);
    EXPECT_FLOAT_EQ(s.max.x, 1280);
    EXPECT_FLOAT_EQ(s.max.y, 100);
  }
  EXPECT_TRUE(found);
  // The game list starts under it.
  bool list_found = false;
  for (const Shape& s : f.ui.shapes_of(IM_COL32(18, 18, 22, 255)))
    if (s.window == "game_list") {
      list_found = true;
      // The list's background starts at the strip's bottom edge, 100, so nothing is hidden behind
      // the strip.
      EXPECT_FLOAT_EQ(s.min.y, 100);
    }
  EXPECT_TRUE(list_found);
}

TEST_F(Banner, LabelKeepsTheVersionAsSentAndFollowsTheLanguage) {
  // The fixture starts in French; the version's spaces appear after "v" and at the end, untouched.
  const auto fr = f.ui.find_text("Une nouvelle version du launcher est disponible : v 2.0.0 ");
  ASSERT_TRUE(fr);
  EXPECT_FLOAT_EQ(fr->pos.x, 20);
  EXPECT_EQ(fr->colour, IM_COL32(10, 15, 15, 255));
  EXPECT_TRUE(f.ui.shows("Télécharger"));
  f.app->language = Language::English;
  f.frame();
  EXPECT_TRUE(f.ui.shows("A new launcher version is available : v 2.0.0 "));
  EXPECT_TRUE(f.ui.shows("Download"));
}

TEST_F(Banner, EachClickOpensTheAddressAndTheBannerStays) {
  const ImVec2 at = button_centre();
  // Two clicks must give two openings, and the banner must stay up after both.
  f.click(at);
  f.click(at);
  EXPECT_EQ(f.platform.opened_urls,
            (std::vector<std::string>{"https://example.com/orvane/download", "https://example.com/orvane/download"}));
  EXPECT_TRUE(f.app->update_info);
  EXPECT_TRUE(f.ui.shows("Une nouvelle version du launcher est disponible : v 2.0.0 "));
}

TEST_F(Banner, OnlyWebAddressesAreHandedToTheDesktop) {
  // The address is replaced after it was received; the next frame draws the button with the new
  // address, and clicking it must hand nothing to the platform.
  f.app->update_info->download_url = "file:///etc/passwd";
  f.frame();
  f.click(button_centre());
  EXPECT_TRUE(f.platform.opened_urls.empty());
}

// A hostile or broken answer still gives a one-line notice inside the strip
// and a Download button that fits and works; the text in update_info stays
// as it was received.
TEST_F(Banner, AnyVersionTextStaysOnOneLineAndLeavesTheButtonInside) {
  struct Case {
    const char* name;
    std::string version;
    // Long versions end in an ellipsis; with 900,000 leading zeros the cut falls among the zeros,
    // giving "0…".
    std::string shown_end;  // how the drawn notice ends
  };
  const Case cases[] = {
      {"line feeds first", "\n\n\n\r\n2.0.0", ": v2.0.0"},
      {"tabs, controls, separators", "2.\t0\x1b[31m.0\u2028\u0085x", ": v2.0[31m.0x"},
      {"5,000 trailing spaces", "2.0.0" + std::string(5000, ' '), "\u2026"},
      {"900,000 leading zeros", std::string(900000, '0') + "2.0.0", "0\u2026"},
  };
  // Both languages are covered because the notice's length, and so where the text is cut, differs
  // between them.
  for (const Language language : {Language::French, Language::English}) {
    f.app->language = language;
    const std::string notice = language == Language::French ? "Une nouvelle version" : "A new launcher version";
    const std::string button = language == Language::French ? "Télécharger" : "Download";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      f.app->update_info->version = c.version;
      f.frame();
      // Cleaning the text happens only when it is drawn; the stored version stays as received.
      EXPECT_EQ(f.app->update_info->version, c.version);

      std::optional<Text> label;
      // If several texts start with the notice, the last one drawn is kept.
      for (const Text& t : f.ui.texts())
        if (t.text.starts_with(notice)) label = t;
      ASSERT_TRUE(label);
      EXPECT_EQ(label->text.find_first_of("\n\r\t\x1b"), std::string::npos);
      EXPECT_TRUE(label->text.ends_with(c.shown_end)) << label->text.substr(0, 200);

      // Every glyph of the strip's text colour lies inside it, the notice's
      // before the button's.
      const auto button_label = f.ui.find_text(button);
      ASSERT_TRUE(button_label);
      // Each glyph in the strip's text colour must lie within the strip's rectangle, from 0 to
      // 1280 and from 64 to 100.
      for (const Shape& s : f.ui.shapes_of(IM_COL32(10, 15, 15, 255))) {
        if (s.window != "update_banner") continue;
        EXPECT_GE(s.min.x, 0);
        EXPECT_LE(s.max.x, 1280);
        EXPECT_GE(s.min.y, 64);
        EXPECT_LE(s.max.y, 100);
      }
      EXPECT_GT(button_label->pos.x, label->pos.x);
      // 80 pixels past the button label's left edge must still be inside the 1280-pixel width.
      EXPECT_LT(button_label->pos.x + 80, 1280);
      EXPECT_GE(label->pos.y, 64);
      EXPECT_LE(label->pos.y + 14, 100);

      // Cleared so that each case checks exactly one opening.
      f.platform.opened_urls.clear();
      f.click(button_centre());
      EXPECT_EQ(f.platform.opened_urls, std::vector<std::string>{"https://example.com/orvane/download"});
    }
  }
}

// The table shows that the scheme is matched without regard to case, a host is required, and
// spaces, line feeds, other schemes and bare paths or options are refused.
TEST(WebAddress, HttpAndHttpsOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/x", true},
      {"http://example.com", true},
      {"HTTPS://example.com", true},
      {"https://", false},
      {"", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://exa mple.com", false},
      {"https://example.com/\n", false},
      {"--help", false},
      {"/usr/bin/xterm", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(is_web_address(url), ok) << url;
}

}  // namespace
}  // namespace orvane::testing
