#include "dialogs/dialog_box.h"

#include "shell/paint.h"

namespace orvane {

namespace {
constexpr float kPadding = 24.0f;
constexpr float kButtonHeight = 44.0f;
constexpr float kButtonGap = 16.0f;
constexpr float kButtonRounding = 10.0f;
constexpr float kButtonTextSize = 15.0f;
}  // namespace

DialogLayout dialog_layout(ImVec2 p, ImVec2 size, float box_w, float box_h) {
  DialogLayout g;
  const ImVec2 centre(p.x + size.x * 0.5f, p.y + size.y * 0.5f);
  g.box_min = ImVec2(centre.x - box_w * 0.5f, centre.y - box_h * 0.5f);
  g.box_max = ImVec2(centre.x + box_w * 0.5f, centre.y + box_h * 0.5f);
  g.content_min = ImVec2(g.box_min.x + kPadding, g.box_min.y + kPadding);
  g.content_max = ImVec2(g.box_max.x - kPadding, g.box_max.y - kPadding - kButtonHeight - kButtonGap);
  const float w = (g.content_max.x - g.content_min.x - kButtonGap) * 0.5f;
  const float top = g.content_max.y + kButtonGap;
  g.left_min = ImVec2(g.content_min.x, top);
  g.left_max = ImVec2(g.content_min.x + w, top + kButtonHeight);
  g.right_min = ImVec2(g.content_min.x + w + kButtonGap, top);
  g.right_max = ImVec2(g.content_max.x, top + kButtonHeight);
  return g;
}

void paint_dialog_box(ImDrawList* dl, const DialogLayout& g) {
  fill_rect(dl, g.box_min, g.box_max, kDialogFill, kDialogRounding);
  stroke_outside(dl, g.box_min, g.box_max, kDialogOutline, kDialogRounding, 1.0f);
}

void paint_dialog_button(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 fill, ImU32 text_colour, std::string_view text) {
  fill_rect(dl, min, max, fill, kButtonRounding);
  draw_text_centred(dl, kButtonTextSize, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), text_colour, text);
}

}  // namespace orvane
