/*
 * Draws the main window's top bar and its game list into the current window, placing every widget
 * from fixed pixel constants and the window's rectangle. Both functions call button first and
 * paint afterwards, so fills and rings follow this frame's hover and click. Results leave only
 * through references: the bar writes the caller's status message, and the list writes the selected
 * index.
 */
#include "library/main_layout.h"

#include <string>

#include "dialogs/language_selector.h"
#include "shell/frame_description.h"
#include "shell/paint.h"

namespace orvane {

namespace {

constexpr float kBarGap = 12.0f;
constexpr float kItemSpacing = 8.0f;
constexpr float kLogoHeight = 48.0f;
constexpr float kLoginGap = 10.0f;
const ImVec2 kLoginSize(132.0f, 32.0f);
constexpr float kLoginRounding = 13.0f;
constexpr ImU32 kLogoTextColour = rgba(230, 230, 230);

constexpr float kListTopGap = 20.0f;
constexpr float kTileSize = 96.0f;
constexpr float kTileGap = 12.0f;
constexpr float kColumnSpacing = 3.0f;
constexpr float kTileRounding = 12.0f;
constexpr float kRingWidth = 3.0f;
constexpr ImU32 kPlaceholderFill = rgba(45, 50, 60);
constexpr ImU32 kPlaceholderLetter = rgba(140, 140, 140);
constexpr std::string_view kStudioName = "Orvane Studio";

// The first character of a UTF-8 title.
std::string_view first_character(std::string_view title) {
  // Empty input returns the empty view; otherwise the first byte is kept along with any following
  // UTF-8 continuation bytes (10xxxxxx), so "Éden" yields the two bytes of "É".
  if (title.empty()) return title;
  size_t n = 1;
  while (n < title.size() && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) ++n;
  return title.substr(0, n);
}

}  // namespace

// bar is taken by value, but status_message is a reference, so the text written here lands in the
// caller's string.
void draw_top_bar(TopBarFields bar, const TextSet& texts, std::string_view not_implemented) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetWindowPos();
  const float width = ImGui::GetWindowSize().x;
  const float middle = p.y + kTopBarHeight * 0.5f;

  // The logo, 48 px high, its width from the picture's proportions.
  const float logo_x = p.x + kBarGap;
  if (const auto& logo = bar.logo_texture) {
    // Width keeps the picture's aspect: a 300 x 100 logo is drawn 144 px wide.
    const float w = kLogoHeight * static_cast<float>(logo->width) / static_cast<float>(logo->height);
    const ImVec2 logo_min(logo_x, middle - kLogoHeight * 0.5f), logo_max(logo_x + w, middle + kLogoHeight * 0.5f);
    draw_image(dl, logo->id, logo_min, logo_max);
    describe(Role::Image, "logo", kStudioName, logo_min, logo_max);
  } else {
    const ImVec2 size = text_size(14.0f, kStudioName);
    const ImVec2 at(logo_x, middle - size.y * 0.5f);
    draw_text(dl, 14.0f, at, kLogoTextColour, kStudioName);
    describe_text_at(Role::Label, "logo", kStudioName, at, 14.0f);
  }

  // From the right edge: a gap, the language selector, a gap, the log-in
  // button. The log-in button is drawn first so that the focus order is the
  // reading order, left to right.
  const float selector_right = p.x + width - kBarGap;
  const ImVec2 selector_at(selector_right - kSelectorWidth, middle - kSelectorHeight * 0.5f);
  // The log-in button ends 18 px (item spacing plus gap) left of the selector.
  const float login_right = selector_at.x - kItemSpacing - kLoginGap;
  const ImVec2 login_min(login_right - kLoginSize.x, middle - kLoginSize.y * 0.5f);
  const ImVec2 login_max(login_right, middle + kLoginSize.y * 0.5f);

  const Interaction login =
      button({"log_in", Role::PushButton, texts.log_in, login_min, login_max, true, 0, kLoginRounding});
  fill_rect(dl, login_min, login_max, login.hovered ? kAccentHover : kAccent, kLoginRounding);
  draw_text_centred(dl, 14.0f, ImVec2((login_min.x + login_max.x) * 0.5f, middle), kTextOnAccent, texts.log_in);
  if (login.clicked) {
    // Status becomes, for example, "Log in (not implemented yet)".
    bar.status_message.assign(texts.log_in);
    bar.status_message += ' ';
    bar.status_message += not_implemented;
  }

  draw_language_selector(bar.language, selector_at, "menu_bar");
}

void draw_game_list(const std::vector<GameEntry>& games, std::size_t& selected_game) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetWindowPos();
  const float panel_w = ImGui::GetWindowSize().x;
  float y = p.y + kListTopGap;
  const DescribedGroup list(Role::List, "games", {}, p, ImVec2(p.x + panel_w, p.y + ImGui::GetWindowSize().y));
  for (std::size_t i = 0; i < games.size(); ++i) {
    const GameEntry& game = games[i];
    // Tiles are centred in the panel: in the 120 px list, 12 px either side.
    const ImVec2 min(p.x + (panel_w - kTileSize) * 0.5f, y);
    const ImVec2 max(min.x + kTileSize, min.y + kTileSize);
    // Every tile uses the id "tile", so the index is pushed to keep each button distinct.
    ImGui::PushID(static_cast<int>(i));
    const Interaction tile =
        button({"tile", Role::ListItem, game.title, min, max, true,
                widget_state::kSelectable | (i == selected_game ? widget_state::kSelected : 0u), kTileRounding});
    ImGui::PopID();
    if (game.icon_texture) {
      draw_image(dl, game.icon_texture->id, min, max);
    } else {
      fill_rect(dl, min, max, kPlaceholderFill, kTileRounding);
      draw_text_centred(dl, 40.0f, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), kPlaceholderLetter,
                        first_character(game.title));
    }
    // Selection is updated before the ring test, so a clicked tile shows its ring in the same
    // frame.
    if (tile.clicked) selected_game = i;
    // Selection and hover look the same: a ring around the tile, never over it.
    if (i == selected_game || tile.hovered) stroke_outside(dl, min, max, kAccent, kTileRounding, kRingWidth);
    // Each tile advances by 96 + 12 + 3 = 111 px, so tile k starts 20 + 111k px below the panel
    // top.
    y = max.y + kTileGap + kColumnSpacing;
  }
}

}  // namespace orvane
