/*
 * Draws the selected game's page into the current window's draw list from back to front, from the
 * background up to the status line. Every rectangle comes from game_page_layout, computed again
 * each call from the window's position and size, so resizing needs no stored state. The only state
 * changed is the caller's status_message, written when the action button is clicked and drawn
 * under the card while not empty. Each drawn element is also described at the position where it is
 * drawn.
 */
#include "library/game_page.h"

#include <algorithm>
#include <cmath>

#include "shell/fonts.h"
#include "shell/frame_description.h"
#include "shell/layout.h"
#include "shell/paint.h"

namespace orvane {

namespace {

constexpr ImU32 kCardFill = rgba(0, 0, 0, 190);
constexpr ImU32 kRequirementsFill = rgba(0, 0, 0, 160);
constexpr ImU32 kSeparator = rgba(45, 45, 45);
constexpr ImU32 kSoftText = rgba(190, 190, 190);
constexpr ImU32 kStatusText = rgba(200, 200, 200);
constexpr float kTitleGap = 151.1875f;

// Scales each colour channel by 1.15 with rounding and caps it at 255, with alpha forced opaque:
// 200 becomes 230, 230 becomes 255.
ImU32 brighten(ImU32 c) {
  auto ch = [&](unsigned shift) {
    const float v = static_cast<float>((c >> shift) & 0xFF) * 1.15f + 0.5f;
    return static_cast<unsigned>(std::min(v, 255.0f));
  };
  return IM_COL32(ch(IM_COL32_R_SHIFT), ch(IM_COL32_G_SHIFT), ch(IM_COL32_B_SHIFT), 255);
}

// Colour of gradient band i (0..23), drawn when a game has no background.
ImU32 gradient_band_colour(int i) {
  // Blue climbs from 28 at band 0 to about 47 at band 23, with green at 0.75 and red at 0.6 of it,
  // so band 0 is (16, 21, 28).
  const float t = 28.0f + 20.0f * static_cast<float>(i) / 24.0f;
  return rgba(static_cast<unsigned>(t * 0.6f), static_cast<unsigned>(t * 0.75f), static_cast<unsigned>(t), 255);
}

// Opacity of darkening band i (14..39).
unsigned darkening_band_alpha(int i) {
  // u runs 0.35 to 0.975 over bands 14..39; the curve gives opacity 0 at band 14 rising to 222 at
  // band 39.
  const float u = static_cast<float>(i) / 40.0f;
  return static_cast<unsigned>(235.0f * std::pow((u - 0.35f) / 0.65f, 1.4f));
}

}  // namespace

// If the page is wider than the picture, full width is kept and only the top a / r of the height
// is used (1600 x 900 over 1024 x 1024 uses v 0 to 0.5625); otherwise a centred strip r / a wide
// is used (1000 x 1000 over 2000 x 1000 uses u 0.25 to 0.75).
Crop background_crop(float page_w, float page_h, float tex_w, float tex_h) {
  const float r = page_w / page_h;
  const float a = tex_w / tex_h;
  if (r > a) return {ImVec2(0, 0), ImVec2(1, a / r)};
  const float o = (1.0f - r / a) / 2.0f;
  return {ImVec2(o, 0), ImVec2(o + r / a, 1)};
}

// Ownership is tested first, so an unowned game offers Buy even if a version is recorded as
// installed.
GameAction action_for(const GameEntry& game) {
  if (!game.owned) return GameAction::Buy;
  return game.installed_game_version ? GameAction::Play : GameAction::Install;
}

std::string_view action_label(GameAction action, Language language) {
  switch (action) {
    case GameAction::Buy: return action_buy(language);
    case GameAction::Install: return action_install(language);
    case GameAction::Play: return action_play(language);
  }
  // Reached only for a value outside the three enumerators, giving an empty label.
  return {};
}

ImU32 action_fill(GameAction action, bool hovered) {
  ImU32 fill = kAccent;
  if (action == GameAction::Install) fill = rgba(230, 170, 60);
  if (action == GameAction::Play) fill = rgba(70, 190, 110);
  return hovered ? brighten(fill) : fill;
}

GamePageLayout game_page_layout(ImVec2 page_min, ImVec2 page_max) {
  const float x0 = page_min.x, y0 = page_min.y, x1 = page_max.x, y1 = page_max.y;
  GamePageLayout page;
  page.title_bar_min = ImVec2(x0 + 20, y0 + 20);
  page.title_bar_max = ImVec2(x1 - 20, y0 + 70);
  page.title_left = x0 + 38 + kTitleGap;
  page.version_right = x1 - 38;
  page.description_card_min = ImVec2(x0 + 20, y0 + 94);
  page.description_card_max = ImVec2(x1 - 20, y1 - 224);
  page.description_min = ImVec2(x0 + 40, y0 + 110);
  // Height is clamped at zero, so a page under 380 px tall gets an empty scroll area rather than a
  // negative size; for a 700 px page it is 320.
  page.description_size = ImVec2(x1 - 40 - page.description_min.x, std::max(0.0f, y1 - 270 - page.description_min.y));
  page.separator_from = ImVec2(x0 + 40, y1 - 262);
  page.separator_to = ImVec2(x1 - 40, y1 - 262);
  page.ai_label_min = ImVec2(x0 + 40, y1 - 259);
  page.ai_label_max = ImVec2(x0 + 56, y1 - 243);
  page.ai_text_left_with_label = x0 + 64;
  page.ai_text_left_without_label = x0 + 40;
  page.ai_row_middle = y1 - 251;
  page.action_min = ImVec2(x0 + 20, y1 - 154);
  page.action_max = ImVec2(x0 + 228, y1 - 66);
  page.requirements_min = ImVec2(x0 + 252, y1 - 200);
  page.requirements_max = ImVec2(x1 - 20, y1 - 20);
  page.status_clip_min = ImVec2(x0 + 40, y1 - 20);
  page.status_clip_max = ImVec2(x0 + 440, y1);
  page.status_at = ImVec2(x0 + 40, y1 - 17);
  return page;
}

// selected_game must be a valid index into games; it is used without a bounds check.
void draw_game_page(const std::vector<GameEntry>& games, std::size_t selected_game, std::string& status_message,
                    Language language, const GamePageTextures& textures, const TextSet& texts) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p0 = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const float x0 = p0.x, y0 = p0.y, x1 = p0.x + size.x, y1 = p0.y + size.y;
  const float W = size.x, H = size.y;
  const GamePageLayout page = game_page_layout(p0, ImVec2(x1, y1));
  const GameEntry& game = games[selected_game];

  // Background: the picture cropped without distortion, or a gradient.
  if (const auto& bg = game.background_texture) {
    const Crop crop = background_crop(W, H, static_cast<float>(bg->width), static_cast<float>(bg->height));
    draw_image(dl, bg->id, ImVec2(x0, y0), ImVec2(x1, y1), crop.uv0, crop.uv1);
  } else {
    for (int i = 0; i < 24; ++i)
      fill_rect(dl, ImVec2(x0, y0 + H * static_cast<float>(i) / 24.0f),
                ImVec2(x1, y0 + H * static_cast<float>(i + 1) / 24.0f), gradient_band_colour(i));
  }

  // Darkening of the lower 65 %, in 26 bands of rising opacity.
  for (int i = 14; i < 40; ++i) {
    const float u = static_cast<float>(i) / 40.0f;
    fill_rect(dl, ImVec2(x0, y0 + H * u), ImVec2(x1, y0 + H * (u + 0.025f)), rgba(0, 0, 0, darkening_band_alpha(i)));
  }

  // Title bar.
  fill_rect(dl, page.title_bar_min, page.title_bar_max, kCardFill, 12.0f);
  {
    const float row_top = page.title_bar_min.y;
    const ImVec2 title_size = text_size(22.0f, game.title);
    // The row is as tall as its tallest text, and both texts are centred on its middle so title
    // and version line up.
    float row_height = title_size.y;
    std::string version;
    ImVec2 version_size(0, 0);
    if (game.installed_game_version) {
      version.assign(texts.installed_version);
      version += " : ";
      version += *game.installed_game_version;
      version_size = text_size(13.0f, version);
      row_height = std::max(row_height, version_size.y);
    }
    const float middle = row_top + row_height * 0.5f;
    const ImVec2 title_at(page.title_left, middle - title_size.y * 0.5f);
    draw_text(dl, 22.0f, title_at, kWhite, game.title);
    describe_text_at(Role::Heading, "game_title", game.title, title_at, 22.0f);
    if (game.installed_game_version) {
      // Right-aligned: the version's width is subtracted so it ends at version_right.
      const ImVec2 version_at(page.version_right - version_size.x, middle - version_size.y * 0.5f);
      draw_text(dl, 13.0f, version_at, kSoftText, version);
      describe_text_at(Role::Label, "installed_version", version, version_at, 13.0f);
    }
  }

  // Action button.
  {
    const ImVec2 min = page.action_min, max = page.action_max;
    const GameAction action = action_for(game);
    const std::string_view label = action_label(action, language);
    // The button is queried before painting so the fill reflects this frame's hover state.
    const Interaction pressed = button({"action_btn", Role::PushButton, label, min, max, true, 0, 14.0f});
    fill_rect(dl, min, max, action_fill(action, pressed.hovered), 14.0f);
    draw_text_centred(dl, 20.0f, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), kTextOnAccent, label);
    if (pressed.clicked) {
      // The message reads, for instance, "Buy : Quillmarch (not implemented yet)".
      status_message.assign(label);
      status_message += " : ";
      status_message += game.title;
      status_message += ' ';
      status_message += texts.not_implemented;
    }
  }

  // Description card: a short text sits vertically centred, a long one scrolls.
  fill_rect(dl, page.description_card_min, page.description_card_max, kCardFill, 12.0f);
  {
    const ImVec2 area_min = page.description_min;
    const ImVec2 area_size = page.description_size;
    const std::string_view text = language == Language::French ? game.description_fr : game.description_en;
    const float full_height = text_size(15.0f, text, area_size.x).y;
    // g is half the room left under a short text, used as top padding to centre it; a text taller
    // than the area leaves g at 0 and turns on the scroll bar.
    const float g = std::max(0.0f, (area_size.y - full_height) * 0.5f);
    const bool needs_bar = full_height > area_size.y;
    const float wrap = scroll_content_width(area_size.x, needs_bar);
    ImGui::SetCursorScreenPos(area_min);
    begin_scroll_area("description", area_size, needs_bar);
    scroll_pane(Role::ScrollPane, {}, needs_bar);
    // The padding is rounded to 1/32 px: g = 37.3 becomes 1194 / 32 = 37.3125.
    if (g > 0.0f) add_space(std::round(g * 32.0f) / 32.0f);
    const ImVec2 text_at = ImGui::GetCursorScreenPos();
    layout_label(15.0f, kWhite, text, wrap);
    describe_paragraphs(text, text_at, 15.0f, wrap);
    end_scroll_area();
  }

  // Separator and the AI-assistance label.
  hairline(dl, page.separator_from, page.separator_to, kSeparator);
  {
    const float row_middle = page.ai_row_middle;
    float text_left = page.ai_text_left_without_label;
    if (const auto& label = textures.eu_ai_label) {
      draw_image(dl, label->id, page.ai_label_min, page.ai_label_max);
      // With the label picture, the text moves from 40 to 64 px, clearing the 16 px picture by 8
      // px.
      text_left = page.ai_text_left_with_label;
    }
    const ImVec2 ts = text_size(11.0f, texts.ai_disclosure);
    const ImVec2 at(text_left, row_middle - ts.y * 0.5f);
    draw_text(dl, 11.0f, at, kSoftText, texts.ai_disclosure);
    // A sentence: read as a paragraph, not run together with the page's name.
    describe_text_at(Role::Paragraph, "ai_disclosure", texts.ai_disclosure, at, 11.0f);
  }

  // Requirements card.
  fill_rect(dl, page.requirements_min, page.requirements_max, kRequirementsFill, 10.0f);
  {
    // The group object spans the card's drawing inside these braces, so the card's badges,
    // headings and lines are described within it.
    const DescribedGroup card(Role::Panel, "requirements", {}, page.requirements_min, page.requirements_max);
    draw_requirements_card(dl, page.requirements_min, page.requirements_max, game, language, textures.badges, texts);
  }

  // Status line: in the 20 px under the card, so the whole line is readable.
  if (!status_message.empty()) {
    const std::string copy = status_message;
    // The clip is 400 by 20 px, so a long message is cut at x0 + 440 rather than spilling over the
    // page.
    ImGui::PushClipRect(page.status_clip_min, page.status_clip_max, true);
    draw_text(dl, 11.0f, page.status_at, kStatusText, copy);
    ImGui::PopClipRect();
    describe(Role::StatusLine, "status_line", copy, page.status_clip_min, page.status_clip_max);
  }
}

}  // namespace orvane
