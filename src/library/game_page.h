#pragma once
// The page of the selected game: artwork, title, description, action button,
// AI label, requirements card and the status line.
#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

#include "dialogs/texts.h"
#include "library/catalogue.h"
#include "library/requirements_card.h"

namespace orvane {

struct GamePageTextures {
  BadgeTextures badges;
  TextureHandle eu_ai_label;
};

// Texture coordinates that fill a page of ratio page_w / page_h with a
// picture of ratio tex_w / tex_h without distortion (the bottom, or equal
// strips left and right, are cut).
struct Crop {
  ImVec2 uv0, uv1;
};
Crop background_crop(float page_w, float page_h, float tex_w, float tex_h);

// Colour of gradient band i (0..23) and opacity of darkening band i (14..39).
ImU32 gradient_band_colour(int i);
unsigned darkening_band_alpha(int i);

// The action button: label and fill by ownership and installation.
enum class GameAction { Buy, Install, Play };
GameAction action_for(const GameEntry& game);
std::string_view action_label(GameAction action, Language language);
ImU32 action_fill(GameAction action, bool hovered);

// Draws the page into the current panel (its rectangle is the page).
void draw_game_page(const std::vector<GameEntry>& games, std::size_t selected_game, std::string& status_message,
                    Language language, const GamePageTextures& textures, const TextSet& texts);

}  // namespace orvane
