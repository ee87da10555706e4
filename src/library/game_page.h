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

// The action button: label and fill by ownership and installation.
enum class GameAction { Buy, Install, Play };
GameAction action_for(const GameEntry& game);
std::string_view action_label(GameAction action, Language language);
ImU32 action_fill(GameAction action, bool hovered);

// Where the page's parts go, for the page [page_min, page_max]. The cards
// keep 20 px from the page's sides; the lower parts hang from its bottom.
struct GamePageLayout {
  ImVec2 title_bar_min, title_bar_max;  // 50 px high, 20 px under the top
  float title_left;                     // the game's title; the version ends at version_right
  float version_right;
  ImVec2 description_card_min, description_card_max;
  ImVec2 description_min;  // the text's scroll area: its top left and size
  ImVec2 description_size;
  ImVec2 separator_from, separator_to;  // the rule above the AI line
  ImVec2 ai_label_min, ai_label_max;    // the 16 px label picture
  float ai_text_left_with_label, ai_text_left_without_label;
  float ai_row_middle;
  ImVec2 action_min, action_max;  // the 208 x 88 action button, bottom left
  ImVec2 requirements_min, requirements_max;
  ImVec2 status_clip_min, status_clip_max;  // the status line, in the 20 px under the card
  ImVec2 status_at;
};
GamePageLayout game_page_layout(ImVec2 page_min, ImVec2 page_max);

// Draws the page into the current panel (its rectangle is the page).
void draw_game_page(const std::vector<GameEntry>& games, std::size_t selected_game, std::string& status_message,
                    Language language, const GamePageTextures& textures, const TextSet& texts);

}  // namespace orvane
