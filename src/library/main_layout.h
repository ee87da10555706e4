#pragma once
// The top bar and the game list of the main window.
#include <imgui.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/language_selector.h"
#include "dialogs/texts.h"
#include "library/catalogue.h"
#include "shell/textures.h"

namespace orvane {

// The fields of the state the top bar reads and changes.
struct TopBarFields {
  const TextureHandle& logo_texture;
  LanguageChoice language;
  std::string& status_message;
};

constexpr float kTopBarHeight = 64.0f;
constexpr float kBannerHeight = 36.0f;
constexpr float kGameListWidth = 120.0f;

// Logo (or "Orvane Studio"), then from the right: the language selector and
// the log-in button, which only writes its status text.
void draw_top_bar(TopBarFields bar, const TextSet& texts, std::string_view not_implemented);

// One 96 px tile per game; a click selects the game.
void draw_game_list(const std::vector<GameEntry>& games, std::size_t& selected_game);

}  // namespace orvane
