/*
 * Lays out and draws the requirements card: three platform badges stacked in a left column and two
 * text columns, minimum and recommended, to their right. requirements_card_layout turns the card
 * rectangle into a 128 px band centred vertically with every badge and column rectangle, and
 * draw_requirements_card paints into it. Each column shows its heading, the supported systems,
 * then CPU, RAM, disk and GPU lines from requirement_lines, moving down by each text's wrapped
 * height.
 */
#include "library/requirements_card.h"

#include <algorithm>
#include <string>
#include <utility>

#include "shell/frame_description.h"
#include "shell/paint.h"

namespace orvane {

namespace {

constexpr float kInnerGap = 18.0f;
constexpr float kBadgeColumn = 56.0f;
constexpr float kColumnGap = 20.0f;
constexpr float kBand = 128.0f;
constexpr float kRowGap = 8.0f;
constexpr float kItemSpacing = 3.0f;

constexpr ImU32 kUnsupportedTint = rgba(127, 127, 127, 127);
constexpr ImU32 kPlaceholderFill = rgba(45, 45, 45);
constexpr ImU32 kLetterSupported = rgba(200, 200, 200);
constexpr ImU32 kLetterUnsupported = rgba(100, 100, 100, 128);
constexpr ImU32 kSystemsColour = rgba(190, 190, 190);
constexpr ImU32 kLineColour = rgba(215, 215, 215);

}  // namespace

RequirementsCardLayout requirements_card_layout(ImVec2 card_min, ImVec2 card_max) {
  RequirementsCardLayout card{};
  const float height = card_max.y - card_min.y;
  // The band is centred in the card minus 10 px padding top and bottom, and sits at least 10 px
  // below the top: a 180 px card puts it 26 px down.
  card.band_top = card_min.y + 10.0f + std::max(0.0f, (height - 20.0f - kBand) * 0.5f);
  // Three rows and two 8 px gaps fill the band: (128 - 16) / 3 ≈ 37.3 px each.
  card.badge_row_height = (kBand - 16.0f) / 3.0f;
  // Badges are squares as wide as a row, unless that exceeds the 56 px column.
  const float side = std::min(card.badge_row_height, kBadgeColumn);
  const float cx = card_min.x + kInnerGap + kBadgeColumn * 0.5f;
  for (int k = 0; k < 3; ++k) {
    const float top = card.band_top + static_cast<float>(k) * (card.badge_row_height + kRowGap);
    const float cy = top + card.badge_row_height * 0.5f;
    card.badge_min[k] = ImVec2(cx - side * 0.5f, cy - side * 0.5f);
    card.badge_max[k] = ImVec2(cx + side * 0.5f, cy + side * 0.5f);
  }
  // 132 px is taken by 18 + 56 + 20 on the left, the 20 px gap between columns and 18 on the
  // right; a 728 px card leaves two 298 px columns.
  card.column_width = (card_max.x - card_min.x - 132.0f) * 0.5f;
  card.minimum_column_min = ImVec2(card_min.x + kInnerGap + kBadgeColumn + kColumnGap, card.band_top);
  card.minimum_column_max = ImVec2(card.minimum_column_min.x + card.column_width, card.band_top + kBand);
  card.recommended_column_min = ImVec2(card.minimum_column_max.x + kColumnGap, card.band_top);
  card.recommended_column_max = ImVec2(card_max.x - kInnerGap, card.band_top + kBand);
  return card;
}

RequirementLines requirement_lines(const GameEntry& game, bool recommended, Language language, const TextSet& texts) {
  const std::string unit(memory_unit(language));
  RequirementLines lines;
  lines.cpu = "CPU : " + std::string(recommended ? game.rec_cpu : game.min_cpu);
  // Reads, for instance, "RAM : 8 GB" for the recommended column in English, or "RAM : 4 Go" for
  // the minimum in French.
  lines.ram = "RAM : " + std::to_string(recommended ? game.rec_ram_gb : game.min_ram_gb) + " " + unit;
  lines.disk =
      std::string(texts.disk) + " : " + std::to_string(recommended ? game.rec_disk_gb : game.min_disk_gb) + " " + unit;
  lines.gpu = "GPU : " + std::string(recommended ? game.rec_gpu : game.min_gpu);
  return lines;
}

void draw_requirements_card(ImDrawList* dl, ImVec2 card_min, ImVec2 card_max, const GameEntry& game, Language language,
                            const BadgeTextures& badges, const TextSet& texts) {
  const RequirementsCardLayout card = requirements_card_layout(card_min, card_max);

  // Badges: Windows, macOS, Linux.
  struct Badge {
    bool supported;
    const TextureHandle* texture;
    const char* letter;
    const char* name;
  };
  // With no grey macOS picture, the coloured one is used and the unsupported tint greys it
  // instead.
  const TextureHandle& macos_unsupported = badges.macos_gray ? badges.macos_gray : badges.macos;
  const Badge rows[3] = {
      {game.supports_windows, &badges.windows, "W", "Windows"},
      {game.supports_macos, game.supports_macos ? &badges.macos : &macos_unsupported, "m", "macOS"},
      {game.supports_linux, &badges.linux_, "L", "Linux"},
  };
  for (int k = 0; k < 3; ++k) {
    const Badge& b = rows[k];
    // A missing texture falls back to a grey tile with the platform's letter.
    if (*b.texture) {
      draw_image(dl, (*b.texture)->id, card.badge_min[k], card.badge_max[k], {0, 0}, {1, 1},
                 b.supported ? kWhite : kUnsupportedTint);
    } else {
      fill_rect(dl, card.badge_min[k], card.badge_max[k], kPlaceholderFill, 6.0f);
      // The letter is 40 % of the row height, about 15 px for the standard band.
      draw_text_centred(dl, 0.4f * card.badge_row_height,
                        ImVec2((card.badge_min[k].x + card.badge_max[k].x) * 0.5f,
                               (card.badge_min[k].y + card.badge_max[k].y) * 0.5f),
                        b.supported ? kLetterSupported : kLetterUnsupported, b.letter);
    }
    // A platform the game does not support is drawn greyed, and heard so.
    describe(Role::Image, b.name, b.name, card.badge_min[k], card.badge_max[k], true, b.supported);
  }

  // The two columns flow top-down and are not clipped to the band.
  const std::string_view systems = language == Language::French ? game.os_requirements_fr : game.os_requirements_en;
  // Minimum is drawn first, then recommended, each in its own column rectangle.
  for (bool recommended : {false, true}) {
    const ImVec2 at = recommended ? card.recommended_column_min : card.minimum_column_min;
    const float width = (recommended ? card.recommended_column_max.x : card.minimum_column_max.x) - at.x;
    float y = at.y;
    const std::string_view heading = recommended ? texts.recommended : texts.minimum;
    // The ids "heading", "column", "cpu" and so on repeat in both columns; this scope keeps them
    // apart.
    ImGui::PushID(recommended ? "recommended" : "minimum");
    draw_text(dl, 14.0f, ImVec2(at.x, y), kAccent, heading, width);
    describe_text_at(Role::Heading, "heading", heading, ImVec2(at.x, y), 14.0f, width);
    y += text_size(14.0f, heading, width).y + kItemSpacing + 7.0f;
    // Each column's lines are one list named by its heading, so each value is
    // read with its column (and never run together as the page's labels).
    const ImVec2 column_max(at.x + width, recommended ? card.recommended_column_max.y : card.minimum_column_max.y);
    const DescribedGroup column(Role::List, "column", heading, ImVec2(at.x, y), column_max);
    draw_text(dl, 11.0f, ImVec2(at.x, y), kSystemsColour, systems, width);
    describe_text_at(Role::ListItem, "systems", systems, ImVec2(at.x, y), 11.0f, width);
    y += text_size(11.0f, systems, width).y + kItemSpacing + 6.0f;
    const RequirementLines lines = requirement_lines(game, recommended, language, texts);
    const std::pair<const char*, const std::string*> named[] = {
        {"cpu", &lines.cpu}, {"ram", &lines.ram}, {"disk", &lines.disk}, {"gpu", &lines.gpu}};
    for (const auto& [id, line] : named) {
      draw_text(dl, 12.0f, ImVec2(at.x, y), kLineColour, *line, width);
      describe_text_at(Role::ListItem, id, *line, ImVec2(at.x, y), 12.0f, width);
      y += text_size(12.0f, *line, width).y + 4.0f + kItemSpacing;
    }
    ImGui::PopID();
  }
}

}  // namespace orvane
