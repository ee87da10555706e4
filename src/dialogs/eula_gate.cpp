#include "dialogs/eula_gate.h"

#include <imgui_internal.h>

#include <algorithm>

#include "base/settings.h"
#include "base/utf8.h"
#include "dialogs/language_selector.h"
#include "pictures/assets.h"
#include "shell/fonts.h"
#include "shell/frame_description.h"
#include "shell/layout.h"
#include "shell/paint.h"

namespace orvane {

namespace {

constexpr float kSelectorRightGap = 20.0f;
constexpr float kBoxMinWidth = 360.0f, kBoxMaxWidth = 720.0f;
constexpr float kBoxVerticalMargin = 70.0f;

constexpr ImU32 kPromptColour = rgba(190, 190, 190);
constexpr ImU32 kDeclineFill = rgba(40, 40, 40), kDeclineHover = rgba(60, 60, 60);
constexpr ImU32 kDeclineText = rgba(220, 220, 220);
constexpr ImU32 kAcceptDisabledFill = rgba(22, 70, 77, 89);  // the accent at 35 %
constexpr ImU32 kAcceptDisabledText = rgba(0, 0, 0, 140);    // black at 55 %

}  // namespace

std::string eula_text(Language language) {
  const AssetEntry* entry = Assets::get(language == Language::English ? "legal/eula_en.txt" : "legal/eula_fr.txt");
  if (!entry) return {};
  std::string text(reinterpret_cast<const char*>(entry->data.data()), entry->data.size());
  if (!is_valid_utf8(text)) return {};
  return text;
}

EulaGateLayout eula_gate_layout(ImVec2 p, ImVec2 size) {
  const float box_w = std::clamp(size.x * 0.6f, kBoxMinWidth, kBoxMaxWidth);
  return {dialog_layout(p, size, box_w, size.y - 2 * kBoxVerticalMargin),
          ImVec2(p.x + size.x - kSelectorRightGap - kSelectorWidth, p.y)};
}

void draw_eula_gate(EulaGateFields gate, Platform& platform, const TextSet& texts) {
  draw_eula_gate(gate, platform, texts, &eula_text);
}

void draw_eula_gate(EulaGateFields gate, Platform& platform, const TextSet& texts, std::string (*agreement)(Language)) {
  const ImVec2 p = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const EulaGateLayout layout = eula_gate_layout(p, size);
  const DialogLayout& g = layout.dialog;
  ImDrawList* dl = ImGui::GetWindowDrawList();

  // Modal, as a GTK dialog is: the focus stays inside, and starts on the agreement.
  const DescribedGroup dialog(Role::Dialog, "eula_gate", texts.eula_title, g.box_min, g.box_max, true);

  // 1. The language selector in the top right corner.
  if (draw_language_selector({gate.language, gate.language_menu_open}, layout.selector_at, "eula_gate"))
    gate.eula_scrolled_to_end = false;

  // 2. The box, painted directly.
  paint_dialog_box(dl, g);

  // 3-4. Title, prompt and the agreement in its scroll area.
  const ImVec2 content_size = begin_dialog_content(g, "eula_content");
  layout_label(20.0f, kWhite, texts.eula_title);
  describe_last_item(Role::Heading, "eula_title", texts.eula_title, 20.0f);
  add_space(4.0f);
  layout_label(13.0f, kPromptColour, texts.eula_prompt);
  describe_last_item(Role::Label, "eula_prompt", texts.eula_prompt, 13.0f);
  add_space(10.0f);

  const std::string text = agreement(gate.language);
  const float max_view = content_size.y - 60.0f;
  const bool needs_bar = text_size(13.0f, text, content_size.x).y > max_view;
  const float wrap = scroll_content_width(content_size.x, needs_bar);
  const float content_height = text_size(13.0f, text, wrap).y;
  const float view = std::max(0.0f, std::min(content_height, max_view));
  begin_scroll_area("eula_scroll", ImVec2(content_size.x, view), needs_bar);
  document_pane(texts.eula_title, needs_bar, text, 13.0f, wrap);
  layout_label(13.0f, kWhite, text, wrap);
  // The kept scroll position is limited to the document shown now, so a
  // shorter document counts as read when the position is past its end.
  const float offset = ImGui::GetScrollY();
  end_scroll_area();
  if (offset >= std::max(content_height - view, 0.0f) - 1.0f) gate.eula_scrolled_to_end = true;
  ImGui::EndChild();

  // 5. The buttons: decline is handled before accept is drawn.
  const Interaction decline = button(
      {"eula_decline", Role::PushButton, texts.decline_button, g.left_min, g.left_max, true, 0, kDialogButtonRounding});
  paint_dialog_button(dl, g.left_min, g.left_max, decline.hovered ? kDeclineHover : kDeclineFill, kDeclineText,
                      texts.decline_button);
  if (decline.clicked) platform.close();

  // No click, no focus change by the pointer and no hover change until the end is reached.
  const bool enabled = gate.eula_scrolled_to_end;
  const Interaction accept = button({"eula_accept", Role::PushButton, texts.accept_button, g.right_min, g.right_max,
                                     enabled, 0, kDialogButtonRounding});
  const ImU32 fill = !enabled ? kAcceptDisabledFill : accept.hovered ? kAccentHover : kAccent;
  paint_dialog_button(dl, g.right_min, g.right_max, fill, enabled ? kTextOnAccent : kAcceptDisabledText,
                      texts.accept_button);
  if (accept.clicked && enabled) {
    gate.eula_is_accepted = true;
    record_acceptance();
  }
}

}  // namespace orvane
