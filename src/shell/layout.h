#pragma once
// Layout helpers: full-size panels and the launcher's scroll areas.
#include <imgui.h>

namespace orvane {

// A fixed panel (an undecorated ImGui window) with no margin, rounding or
// border, filled with `fill` (fully transparent for none). Always pair with
// end_panel().
void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill);
void end_panel();

// The thin separator line a panel shows along its inner edge.
void panel_separator(ImVec2 from, ImVec2 to);

// Moves the layout cursor down by `px` without adding item spacing.
void add_space(float px);

// A vertical scroll area with a solid 6 px bar (4 px from the content, no
// outer margin, handle at least 12 px). The bar is invisible while the
// pointer is away from the area; over the area the track shows at 40 % and
// the handle at 60 %; on the bar or while dragging, 70 % and 100 %.
// `scrollbar` says whether the content is taller than the area.
void begin_scroll_area(const char* id, ImVec2 size, bool scrollbar);
void end_scroll_area();

// Width left for content inside a scroll area of `width` with or without bar.
constexpr float kScrollBarWidth = 6.0f;
constexpr float kScrollBarGap = 4.0f;
inline float scroll_content_width(float width, bool scrollbar) {
  return scrollbar ? width - kScrollBarWidth - kScrollBarGap : width;
}

}  // namespace orvane
