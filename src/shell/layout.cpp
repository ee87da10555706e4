/*
 * Draws fixed, borderless panels and vertical scroll areas on top of ImGui windows. Each begin
 * function pushes its style variables and colours only around Begin or BeginChild and pops them
 * straight after, so nothing leaks into the content; callers still pair each begin with its end.
 * Scroll areas pick their bar opacity every frame from the pointer position and from whether the
 * previous frame's child window has its scrollbar active.
 */
#include "shell/layout.h"

#include <imgui_internal.h>

#include "shell/paint.h"

namespace orvane {

namespace {
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollWithMouse;
constexpr ImU32 kTrack = rgba(40, 40, 48);
constexpr ImU32 kHandle = rgba(140, 140, 150);

ImU32 with_opacity(ImU32 c, float opacity) {
  // Replaces the alpha of c outright, with rounding: opacity 0.6 gives 255 × 0.6 + 0.5 = 153.5, so
  // alpha 153, and opacity 0 gives a fully transparent colour.
  const unsigned a = static_cast<unsigned>(255.0f * opacity + 0.5f);
  return (c & ~IM_COL32_A_MASK) | (a << IM_COL32_A_SHIFT);
}
}  // namespace

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_straight(fill));
  sharpen_next_window();
  // A fill whose alpha byte is 0 turns the window background off entirely rather than drawing an
  // invisible one.
  ImGui::Begin(id, nullptr, kPanelFlags | ((fill >> IM_COL32_A_SHIFT) == 0 ? ImGuiWindowFlags_NoBackground : 0));
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

void end_panel() { ImGui::End(); }

void panel_separator(ImVec2 from, ImVec2 to) { hairline(ImGui::GetWindowDrawList(), from, to, rgba(60, 60, 60)); }

void add_space(float px) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorPos.y += px;
  // Raising CursorMaxPos makes the added space count toward the content size, so it also extends
  // the scroll range.
  window->DC.CursorMaxPos.y = ImMax(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

void begin_scroll_area(const char* id, ImVec2 size, bool scrollbar) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const ImRect area(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  const ImRect bar(ImVec2(area.Max.x - kScrollBarWidth, area.Min.y), area.Max);

  // Whether the bar is being dragged: its id is only known through the
  // child window of the previous frame.
  bool dragging = false;
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const ImGuiID child_id = parent->GetID(id);
  char child_name[256];
  // Builds the name BeginChild gives this child, so the child window of the previous frame can be
  // found; on its first frame there is none and dragging stays false.
  ImFormatString(child_name, sizeof child_name, "%s/%s_%08X", parent->Name, id, child_id);
  if (ImGuiWindow* previous = ImGui::FindWindowByName(child_name))
    dragging = ImGui::GetActiveID() != 0 && ImGui::GetActiveID() == ImGui::GetWindowScrollbarID(previous, ImGuiAxis_Y);

  float track = 0.0f, handle = 0.0f;
  if (dragging || bar.Contains(mouse)) {
    track = 0.7f;
    handle = 1.0f;
  } else if (area.Contains(mouse)) {
    track = 0.4f;
    handle = 0.6f;
  }
  // Matches the bar rectangle worked out above, so the hover test and the drawn bar cover the same
  // pixels.
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, kScrollBarWidth);
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, 3.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, with_opacity(kTrack, track));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, with_opacity(kHandle, handle));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, with_opacity(kHandle, handle));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, with_opacity(kHandle, handle));
  sharpen_next_window();
  ImGui::BeginChild(id, size, false,
                    ImGuiWindowFlags_NoBackground |
                        (scrollbar ? ImGuiWindowFlags_AlwaysVerticalScrollbar : ImGuiWindowFlags_NoScrollbar));
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar(4);
}

void end_scroll_area() { ImGui::EndChild(); }

}  // namespace orvane
