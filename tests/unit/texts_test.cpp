// The French and English texts and the tray-event game numbers.
#include <gtest/gtest.h>

#include "app/launcher_app.h"
#include "app/tray_menu.h"
#include "dialogs/texts.h"

namespace orvane {
namespace {

// Each language must end with the same text from the last " (" onward, so that part is shared
// between the two texts and not translated.
TEST(Texts, AiDisclosureNamesTheAssistantTheSameWayInBothLanguages) {
  const auto fr = build_text_set(Language::French).ai_disclosure;
  const auto en = build_text_set(Language::English).ai_disclosure;
  EXPECT_TRUE(en.starts_with("AI-assisted development"));
  EXPECT_TRUE(fr.starts_with("Développement assisté par IA"));
  // If a text has no " (", rfind gives npos, and substr then throws std::out_of_range, which fails
  // the test.
  const auto paren = [](std::string_view s) { return s.substr(s.rfind(" (")); };
  EXPECT_EQ(paren(fr), paren(en));
  EXPECT_TRUE(en.ends_with(")"));
  EXPECT_NE(paren(en).find(", "), std::string_view::npos);
}

// One parse_game_index call: rest is the text to parse, games is the number of games, and an empty
// expected means refusal.
struct IndexCase {
  const char* rest;
  std::size_t games;
  std::optional<std::size_t> expected;
};

// The rows allow one optional '+', then one or more ASCII digits and nothing else. The value must
// also be below games: "1" gives 1 with two games and nothing with one.
TEST(TrayEvents, GameNumbersFollowTheUnsignedDecimalRule) {
  const IndexCase cases[] = {
      {"0", 1, 0},
      {"+0", 1, 0},
      {"00", 1, 0},
      {"", 1, {}},
      {"+", 1, {}},
      {"-", 1, {}},
      {"-0", 1, {}},
      {"1a", 1, {}},
      {"1", 1, {}},  // out of range with one game
      {"1", 2, 1},
      {" 0", 1, {}},
      {"0 ", 1, {}},
      {"++0", 1, {}},
      {"０", 1, {}},                       // a full-width digit is not ASCII
      {"18446744073709551615", 1, {}},     // within 64 bits, out of range
      {"184467440737095516160", 1, {}},    // 21 digits: beyond 64 bits
      {"000000000000000000000000", 1, 0},  // leading zeros are fine
  };
  // The quoted input names the failing row, which the two optionals alone would not.
  for (const auto& c : cases) EXPECT_EQ(parse_game_index(c.rest, c.games), c.expected) << '"' << c.rest << '"';
}

TEST(TrayMenu, ItemsInOrderAndAlwaysFrench) {
  // The catalogue yields one game entry here, so the menu has five items: open, separator, the
  // game, separator and quit.
  const auto menu = build_tray_menu(build_catalogue(), nullptr);
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].id, "show_launcher");
  EXPECT_EQ(menu[0].text, "Ouvrir Orvane Studio Launcher");
  EXPECT_EQ(menu[1].kind, TrayMenuItem::Kind::Separator);
  EXPECT_EQ(menu[2].id, "launch_game:0");
  EXPECT_EQ(menu[2].text, "Quillmarch");
  ASSERT_TRUE(menu[2].icon);
  EXPECT_EQ(menu[2].icon->width, 1024u);
  EXPECT_EQ(menu[3].kind, TrayMenuItem::Kind::Separator);
  EXPECT_EQ(menu[4].id, "quit");
  EXPECT_EQ(menu[4].text, "Quitter");
}

}  // namespace
}  // namespace orvane
