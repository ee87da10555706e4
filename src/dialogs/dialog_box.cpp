/*
 * Computes and paints the dialog geometry shared by the licence gate and the close confirmation.
 * dialog_layout turns a region and a box size into the box, its padded content rectangle and two
 * equal buttons under it. Callers compute that layout once per frame and pass the same
 * DialogLayout to paint_dialog_box, begin_dialog_content (whose child window they fill and then
 * end) and paint_dialog_button.
 */
#include "dialogs/dialog_box.h"

#include "shell/fonts.h"
#include "shell/paint.h"

namespace orvane {

namespace {
constexpr float kPadding = 24.0f;
constexpr float kButtonHeight = 44.0f;
constexpr float kButtonGap = 16.0f;
constexpr float kButtonTextSize = 15.0f;
constexpr float kButtonTextInset = 8.0f;
}  // namespace

// Example: an 800x600 region at (0,0) with a 400x220 box has its centre at (400,300) and the box
// at (200,190)-(600,410). The content is (224,214)-(576,326), since the bottom gives up 24+44+16
// px. Each button is (352-16)/2 = 168 px wide with its top at 342: left 224..392, right 408..576,
// both 342..386.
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

ImVec2 begin_dialog_content(const DialogLayout& g, const char* id) {
  const ImVec2 size(g.content_max.x - g.content_min.x, g.content_max.y - g.content_min.y);
  ImGui::SetCursorScreenPos(g.content_min);
  sharpen_next_window();
  // Without a background, the box painted underneath shows through, and no scrollbar or wheel
  // scrolling belongs to this child.
  ImGui::BeginChild(id, size, false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  return size;
}

void paint_dialog_button(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 fill, ImU32 text_colour, std::string_view text) {
  fill_rect(dl, min, max, fill, kDialogButtonRounding);
  const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
  // A label wider than its button ("Réduire dans la zone de notification"
  // in a 208 px button) goes onto two centred lines instead of running over
  // the button's edges.
  const float room = max.x - min.x - 2 * kButtonTextInset;
  // The room is the button width less 8 px on each side, so a 208 px button leaves 192 px; a label
  // that fits is drawn once, centred.
  if (text_size(kButtonTextSize, text).x <= room) {
    draw_text_centred(dl, kButtonTextSize, centre, text_colour, text);
    return;
  }
  // The lines break where the toolkit's own wrapping breaks them; each is
  // centred on its own.
  const ImVec2 block = text_size(kButtonTextSize, text, room);
  float y = centre.y - block.y * 0.5f;
  note_text(text, ImVec2(centre.x - block.x * 0.5f, y), kButtonTextSize, text_colour);
  ImFont* font = font_for(kButtonTextSize);
  const float scale = kButtonTextSize / font->FontSize;
  const char* end = text.data() + text.size();
  for (const char* line = text.data(); line < end;) {
    // Returns where the next line starts, which is at or after the break point within the room.
    const char* next = font->CalcWordWrapPositionA(scale, line, end, wrap_limit(room));
    // Forces progress; otherwise the loop would never leave a glyph that cannot fit.
    if (next == line) ++next;  // a single glyph wider than the room
    const char* line_end = next;
    while (line_end > line && line_end[-1] == ' ') --line_end;
    const float width = text_size(kButtonTextSize, std::string_view(line, static_cast<size_t>(line_end - line))).x;
    // The vertex count before AddText limits snap_glyphs to this line's glyphs.
    const int first_vertex = dl->VtxBuffer.Size;
    dl->AddText(font, kButtonTextSize, ImVec2(centre.x - width * 0.5f, y), to_straight(text_colour), line, line_end);
    snap_glyphs(dl, first_vertex);
    y += kButtonTextSize;
    line = next;
    while (line < end && *line == ' ') ++line;
  }
}

}  // namespace orvane
