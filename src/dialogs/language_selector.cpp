/*
 * Draws the flag button that opens a small language menu, and paints the two flags.
 * draw_language_selector reads and writes the open state and the language through LanguageChoice's
 * references, so they persist across frames in the caller's state. While the menu is open, the
 * pop-up is built every frame as its own ImGui window, placed under the button and kept on the
 * display. The menu closes on a second press of the button, on a cancel request, on a picked row,
 * or on a click outside it.
 */
#include "dialogs/language_selector.h"

#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>

#include "shell/fonts.h"
#include "shell/frame_description.h"
#include "shell/paint.h"

namespace orvane {

namespace {

constexpr ImU32 kFrenchBlue = rgba(0, 40, 130);
constexpr ImU32 kFrenchRed = rgba(210, 20, 45);
constexpr ImU32 kEnglishField = rgba(0, 30, 90);
constexpr ImU32 kEnglishRed = rgba(200, 20, 40);
constexpr ImU32 kFlagOutline = rgba(60, 60, 60);
constexpr ImU32 kButtonOutline = rgba(90, 90, 90);
constexpr ImU32 kPopupFill = rgba(24, 24, 30);
constexpr ImU32 kPopupOutline = rgba(60, 60, 60);

constexpr float kPopupMargin = 10.0f;
constexpr float kPopupRowSpacing = 6.0f;
const ImVec2 kRowFlag(32.0f, 22.0f);
constexpr float kRowGap = 4.0f + 8.0f;  // the 4 px space plus the usual item spacing
constexpr float kRowTextSize = 16.0f;
constexpr float kSelectablePadding = 4.0f;

// True when a pointer button was clicked (released after a press) this frame.
bool any_click() {
  // ImGui's buttons 0 to 2 (left, right, middle); a release of any of them counts.
  for (int b = 0; b < 3; ++b)
    if (ImGui::IsMouseReleased(b)) return true;
  return false;
}

// A straight stroke exactly on a->b (AddLine would move it by half a pixel).
void segment(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 colour, float width) {
  dl->PathLineTo(a);
  dl->PathLineTo(b);
  dl->PathStroke(colour, 0, width);
}

}  // namespace

// French is three vertical stripes of a third of the width each, so a 36 px button gives 12 px
// stripes; otherwise the English field with its diagonals and cross is drawn, and both get an
// outline last.
void draw_flag(ImDrawList* dl, ImVec2 min, ImVec2 max, Language language) {
  const float w = max.x - min.x;
  const ImVec2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
  if (language == Language::French) {
    const float t = w / 3.0f;
    dl->AddRectFilled(min, ImVec2(min.x + t, max.y), kFrenchBlue);
    dl->AddRectFilled(ImVec2(min.x + t, min.y), ImVec2(min.x + 2 * t, max.y), kWhite);
    dl->AddRectFilled(ImVec2(min.x + 2 * t, min.y), ImVec2(min.x + 3 * t, max.y), kFrenchRed);
  } else {
    dl->AddRectFilled(min, max, kEnglishField, 3.0f);
    // The wide white stroke goes first and the red one over it, leaving (5-2)/2 = 1.5 px of white
    // on each side.
    for (auto [width, colour] : {std::pair{5.0f, kWhite}, std::pair{2.0f, kEnglishRed}}) {
      segment(dl, min, max, colour, width);
      segment(dl, ImVec2(max.x, min.y), ImVec2(min.x, max.y), colour, width);
    }
    // The cross is drawn after the diagonals so it covers them at the centre; the white edge here
    // is (8-3.5)/2 = 2.25 px.
    for (auto [width, colour] : {std::pair{8.0f, kWhite}, std::pair{3.5f, kEnglishRed}}) {
      segment(dl, ImVec2(c.x, min.y), ImVec2(c.x, max.y), colour, width);
      segment(dl, ImVec2(min.x, c.y), ImVec2(max.x, c.y), colour, width);
    }
  }
  stroke_outside(dl, min, max, kFlagOutline, 3.0f, 1.0f);
}

bool draw_language_selector(LanguageChoice choice, ImVec2 at, std::string_view id_salt) {
  // Copied into a std::string because PushID and the pop-up's window name need NUL-terminated
  // text.
  const std::string salt(id_salt);
  ImDrawList* dl = ImGui::GetWindowDrawList();

  // 1-3: the flag button with its tooltip.
  ImGui::PushID(salt.c_str());
  const ImVec2 bmin = at, bmax(at.x + kSelectorWidth, at.y + kSelectorHeight);
  using namespace widget_state;
  const Interaction flag_button =
      button({"language_button", Role::PushButton, language_name(choice.language), bmin, bmax, true,
              kExpandable | (choice.language_menu_open ? kExpanded : 0u), 3.0f});
  // Only the button's ID is salted this way; the pop-up gets the salt through its window name
  // instead.
  ImGui::PopID();
  const bool activated = flag_button.clicked;
  draw_flag(dl, bmin, bmax, choice.language);
  stroke_outside(dl, bmin, bmax, kButtonOutline, 3.0f, 1.0f);
  if (flag_button.hovered) {
    const std::string name(language_name(choice.language));
    note_text(name, ImGui::GetIO().MousePos, ImGui::GetFontSize(), kWhite);
    sharpen_next_window();
    ImGui::BeginTooltip();
    ImDrawList* tip = ImGui::GetWindowDrawList();
    const int first_vertex = tip->VtxBuffer.Size;
    ImGui::TextUnformatted(name.c_str());
    snap_glyphs(tip, first_vertex);
    ImGui::EndTooltip();
  }

  // 4-5: the button toggles the pop-up; closing it draws nothing this frame.
  // Escape (or a controller's B) closes it as a click outside it would.
  if (activated) {
    // A press while the menu was open only closes it, returning before the pop-up is built, so
    // nothing of it is drawn this frame.
    const bool was_open = choice.language_menu_open;
    choice.language_menu_open = !choice.language_menu_open;
    if (was_open) return false;
  }
  if (!choice.language_menu_open) return false;
  // The request is taken here, so the cancel closes the menu and it draws nothing this frame.
  if (describer().cancel_requested()) {
    describer().take_cancel();
    choice.language_menu_open = false;
    return false;
  }

  // 6: the pop-up, a floating area in front of the panels.
  bool changed = false;
  ImFont* row_font = font_for(kRowTextSize);
  float text_width = 0.0f;
  // The wider of the two names at 16 px sets one selectable width for both rows.
  for (Language l : {Language::French, Language::English}) {
    const auto name = language_name(l);
    text_width = std::max(text_width,
                          row_font->CalcTextSizeA(kRowTextSize, FLT_MAX, 0, name.data(), name.data() + name.size()).x);
  }
  const ImVec2 selectable_size(text_width + 2 * kSelectablePadding, kRowFlag.y);
  // Height: 10+10 margin, two 22 px rows and one 6 px gap make 70 px; width: 20 + 32 + 12 + 8 = 72
  // px plus the name width.
  const ImVec2 popup_size(kPopupMargin * 2 + kRowFlag.x + kRowGap + selectable_size.x,
                          kPopupMargin * 2 + kRowFlag.y * 2 + kPopupRowSpacing);
  // Like every floating area it stays inside the window, moved left or up.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImVec2 popup_pos(bmin.x, bmax.y + 4.0f);
  // With an 800 px display and a 150 px pop-up, x is capped at 650. The max with 0 comes last, so
  // a pop-up wider than the display stays at 0.
  popup_pos.x = std::max(0.0f, std::min(popup_pos.x, display.x - popup_size.x));
  popup_pos.y = std::max(0.0f, std::min(popup_pos.y, display.y - popup_size.y));
  const ImRect popup_rect(popup_pos, ImVec2(popup_pos.x + popup_size.x, popup_pos.y + popup_size.y));

  ImGui::SetNextWindowPos(popup_pos);
  ImGui::SetNextWindowSize(popup_size);
  // These four pushes are undone together by PopStyleVar(4) after End; the style var pushed inside
  // the loop is popped inside it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kPopupMargin, kPopupMargin));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, kPopupRowSpacing));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_straight(kPopupFill));
  const std::string popup_id = "language_popup##" + salt;
  sharpen_next_window();
  ImGui::Begin(popup_id.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse);
  // The window does not take focus when it appears, but it is raised above the other windows every
  // frame.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImDrawList* pdl = ImGui::GetWindowDrawList();
  // Held in an optional so the group can be ended explicitly with reset() before the window ends.
  std::optional<DescribedGroup> menu;  // ends with the pop-up's window
  menu.emplace(Role::Menu, "language_menu", language_name(choice.language), popup_rect.Min, popup_rect.Max, true);
  // The window clips its own drawing to its inner area, which leaves out half
  // the padding left and right: the outline on the frame's edge is drawn
  // under the whole frame instead.
  pdl->PushClipRect(popup_rect.Min, popup_rect.Max, false);
  stroke_outside(pdl, ImVec2(popup_rect.Min.x + 1, popup_rect.Min.y + 1),
                 ImVec2(popup_rect.Max.x - 1, popup_rect.Max.y - 1), kPopupOutline, 7.0f, 1.0f);
  pdl->PopClipRect();
  for (Language row : {Language::French, Language::English}) {
    // The row's language value keeps the two rows' IDs apart.
    ImGui::PushID(static_cast<int>(row));
    const ImVec2 flag_min = ImGui::GetCursorScreenPos();
    // The flag only senses hovering; clicking it does nothing.
    ImGui::Dummy(kRowFlag);
    draw_flag(pdl, flag_min, ImVec2(flag_min.x + kRowFlag.x, flag_min.y + kRowFlag.y), row);
    ImGui::SameLine(0.0f, kRowGap);
    ImGui::PushFont(row_font);
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    const std::string name(language_name(row));
    note_text(name, ImGui::GetCursorScreenPos(), kRowTextSize, kWhite);
    const int first_vertex = pdl->VtxBuffer.Size;
    // Shown selected for the current language, with the fixed size that keeps both rows equally
    // wide.
    const bool picked = ImGui::Selectable(name.c_str(), choice.language == row, 0, selectable_size);
    snap_glyphs(pdl, first_vertex);
    const Interaction item = toolkit_item(
        {name.c_str(), Role::MenuItem, name, {}, {}, true, kCheckable | (choice.language == row ? kChecked : 0u)},
        picked);
    if (item.clicked) {
      // Picking the current language closes the menu without reporting a change.
      if (choice.language != row) {
        choice.language = row;
        changed = true;
      }
      choice.language_menu_open = false;
    }
    ImGui::PopStyleVar();
    ImGui::PopFont();
    ImGui::PopID();
  }
  // Ends the group while the pop-up window is still current.
  menu.reset();
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(4);

  // 7: a click anywhere else closes the pop-up.
  if (any_click() && !activated && !popup_rect.Contains(ImGui::GetIO().MousePos)) choice.language_menu_open = false;
  return changed;
}

}  // namespace orvane
