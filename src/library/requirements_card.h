#pragma once
// The platforms and the minimum / recommended configurations of a game.
#include <imgui.h>

#include "dialogs/texts.h"
#include "library/catalogue.h"
#include "shell/textures.h"

namespace orvane {

struct BadgeTextures {
  TextureHandle windows, macos, macos_gray, linux_;
};

struct RequirementsCardLayout {
  float band_top;          // T
  float row_height;        // J
  ImVec2 badge_min[3], badge_max[3];  // Windows, macOS, Linux
  ImVec2 min_column_min, min_column_max;
  ImVec2 rec_column_min, rec_column_max;
  float column_width;      // C
};
RequirementsCardLayout requirements_card_layout(ImVec2 card_min, ImVec2 card_max);

// The four text lines of a column, e.g. "RAM : 4 Go".
struct RequirementLines {
  std::string cpu, ram, disk, gpu;
};
RequirementLines requirement_lines(const GameEntry& game, bool recommended, Language language, const TextSet& texts);

// Paints the card's contents; the page has already painted its background.
void draw_requirements_card(ImDrawList* dl, ImVec2 card_min, ImVec2 card_max, const GameEntry& game, Language language,
                            const BadgeTextures& badges, const TextSet& texts);

}  // namespace orvane
