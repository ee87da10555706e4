// The update banner: its strip, its label and the Download button.
#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "update_check/update_notice.h"

namespace orvane::testing {
namespace {

constexpr ImU32 kBannerFill = IM_COL32(64, 200, 220, 255);

struct Banner : ::testing::Test {
  Banner() : f(true) {
    f.sender->send(UpdateAvailable{{" 2.0.0 ", "https://example.com/orvane/download"}});
    f.frame();
  }
  // The Download button's centre, from where its label was drawn.
  ImVec2 button_centre() const {
    const auto label = f.ui.find_text(f.app->language == Language::French ? "Télécharger" : "Download");
    EXPECT_TRUE(label);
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
      EXPECT_FLOAT_EQ(s.min.y, 100);
    }
  EXPECT_TRUE(list_found);
}

TEST_F(Banner, LabelKeepsTheVersionAsSentAndFollowsTheLanguage) {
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
  f.click(at);
  f.click(at);
  EXPECT_EQ(f.platform.opened_urls,
            (std::vector<std::string>{"https://example.com/orvane/download", "https://example.com/orvane/download"}));
  EXPECT_TRUE(f.app->update_info);
  EXPECT_TRUE(f.ui.shows("Une nouvelle version du launcher est disponible : v 2.0.0 "));
}

TEST_F(Banner, OnlyWebAddressesAreHandedToTheDesktop) {
  f.app->update_info->download_url = "file:///etc/passwd";
  f.frame();
  f.click(button_centre());
  EXPECT_TRUE(f.platform.opened_urls.empty());
}

TEST(WebAddress, HttpAndHttpsOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/x", true}, {"http://example.com", true},  {"HTTPS://example.com", true},
      {"https://", false},             {"", false},                   {"ftp://example.com", false},
      {"file:///etc/passwd", false},   {"javascript:alert(1)", false}, {"https://exa mple.com", false},
      {"https://example.com/\n", false}, {"--help", false},           {"/usr/bin/xterm", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(is_web_address(url), ok) << url;
}

}  // namespace
}  // namespace orvane::testing
