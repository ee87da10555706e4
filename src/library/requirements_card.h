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

// Where the card's contents go: a 128 px band, centred in the card's height
// (10 px from the top at least), holds the badge column and the two text
// columns side by side.
struct RequirementsCardLayout {
  float band_top;
  float badge_row_height;             // three rows 8 px apart fill the band
  ImVec2 badge_min[3], badge_max[3];  // Windows, macOS, Linux: squares centred in their rows
  ImVec2 minimum_column_min, minimum_column_max;
  ImVec2 recommended_column_min, recommended_column_max;  // to 18 px from the card's right edge
  float column_width;                                     // of the minimum column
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
