#pragma once
// The centred box shared by the licence gate and the close confirmation: a
// content area over two side-by-side buttons.
#include <imgui.h>

#include <string_view>

namespace orvane {

struct DialogLayout {
  ImVec2 box_min, box_max;
  ImVec2 content_min, content_max;
  ImVec2 left_min, left_max;    // decline / minimise
  ImVec2 right_min, right_max;  // accept / quit
};

constexpr float kDialogButtonRounding = 10.0f;

// A box of box_w x box_h centred in the region; 24 px padding, buttons 44 px
// high, 16 px below the content and 16 px apart.
DialogLayout dialog_layout(ImVec2 region_min, ImVec2 region_size, float box_w, float box_h);

// The rounded box with its 1 px outline outside the edge.
void paint_dialog_box(ImDrawList* dl, const DialogLayout& layout);

// Opens the content area (a child window without background or scrolling
// of its own, placed at the content's corner) and returns its size; the
// caller ends it with ImGui::EndChild.
ImVec2 begin_dialog_content(const DialogLayout& layout, const char* id);

// A painted button: rounded fill and its text centred at 15 px.
void paint_dialog_button(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 fill, ImU32 text_colour, std::string_view text);

}  // namespace orvane
