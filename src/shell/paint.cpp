#include "shell/paint.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "shell/fonts.h"

namespace orvane {

namespace {
TextListener& listener() {
  static TextListener instance;
  return instance;
}
}  // namespace

void set_text_listener(TextListener l) { listener() = std::move(l); }

void note_text(std::string_view text, ImVec2 pos, float size, ImU32 colour) {
  if (listener()) listener()(ShownText{text, pos, size, colour});
}

ImU32 to_straight(ImU32 c) {
  const unsigned a = (c >> IM_COL32_A_SHIFT) & 0xFF;
  if (a == 255 || a == 0) return c;
  auto channel = [&](unsigned shift) {
    const unsigned v = (c >> shift) & 0xFF;
    return std::min(255u, (v * 255u + a / 2) / a);
  };
  return IM_COL32(channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT), a);
}

float device_pixel() {
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
  return scale > 0.0f ? 1.0f / scale : 1.0f;
}

namespace {
// Runs inside Begin, after the window's draw list was reset and before
// anything is drawn into it; the window is already on the stack.
void fringe_of_one_device_pixel(ImGuiSizeCallbackData*) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!g.CurrentWindowStack.empty()) g.CurrentWindowStack.back().Window->DrawList->_FringeScale = device_pixel();
}
}  // namespace

void sharpen_next_window() {
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX), &fringe_of_one_device_pixel);
}

void hairline(ImDrawList* dl, ImVec2 from, ImVec2 to, ImU32 c) {
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
  if (scale == 1.0f || (from.x != to.x && from.y != to.y)) {
    dl->AddLine(from, to, to_straight(c), 1.0f);
    return;
  }
  // At 1x the line is a thin textured stroke centred half a pixel past its
  // ends' coordinate: a pixel whose centre lies d away from that centre line
  // gets 1 - d of the colour, and along the line the pixels from the first
  // end's (rounded up) to the second end's are covered. The same pixels,
  // each a block of device pixels now, get the same share.
  const bool horizontal = from.y == to.y;
  const float across = (horizontal ? from.y : from.x) + 0.5f;
  const float a = std::ceil(std::min(horizontal ? from.x : from.y, horizontal ? to.x : to.y));
  const float b = std::ceil(std::max(horizontal ? from.x : from.y, horizontal ? to.x : to.y));
  const ImU32 straight = to_straight(c);
  const float alpha = static_cast<float>((straight >> IM_COL32_A_SHIFT) & 0xFF);
  for (float row = std::floor(across - 1.0f); row <= across; row += 1.0f) {
    const float share = 1.0f - std::fabs(row + 0.5f - across);
    if (share <= 0.0f) continue;
    const auto level = static_cast<ImU32>(alpha * share + 0.5f);
    const ImU32 colour = (straight & ~IM_COL32_A_MASK) | (level << IM_COL32_A_SHIFT);
    if (horizontal)
      dl->AddRectFilled(ImVec2(a, row), ImVec2(b, row + 1.0f), colour);
    else
      dl->AddRectFilled(ImVec2(row, a), ImVec2(row + 1.0f, b), colour);
  }
}

void snap_glyphs(ImDrawList* dl, int first_vertex) {
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
  if (scale == 1.0f || scale <= 0.0f) return;
  const ImVec2 white = dl->_Data->TexUvWhitePixel;
  const auto on_device_pixel = [scale](float v) { return std::round(v * scale) / scale - v; };
  // A glyph is one quad of four vertices, corners in the order top left,
  // top right, bottom right, bottom left, textured from the font.
  for (int i = first_vertex; i + 4 <= dl->VtxBuffer.Size;) {
    ImDrawVert* q = dl->VtxBuffer.Data + i;
    const bool glyph = q[0].pos.y == q[1].pos.y && q[1].pos.x == q[2].pos.x && q[2].pos.y == q[3].pos.y &&
                       q[3].pos.x == q[0].pos.x && (q[0].uv.x != white.x || q[0].uv.y != white.y);
    if (!glyph) {
      ++i;
      continue;
    }
    const ImVec2 move(on_device_pixel(q[0].pos.x), on_device_pixel(q[0].pos.y));
    for (int k = 0; k < 4; ++k) {
      q[k].pos.x += move.x;
      q[k].pos.y += move.y;
    }
    i += 4;
  }
}

namespace {

// At a scale that is not whole, a length on whole logical pixels lands
// between device pixels: an edge there is drawn as two partly covered
// device pixels instead of a solid one. Edges are moved onto the device
// pixel nearest (`outward`: the next one outward, for an outline that must
// cover whatever a fill beside it spreads onto).
float device_scale() {
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
  return scale > 0.0f ? scale : 1.0f;
}
bool whole_scale(float scale) { return scale == std::floor(scale); }
float on_device(float v, float scale) { return std::round(v * scale) / scale; }
ImVec2 on_device(ImVec2 v, float scale) { return ImVec2(on_device(v.x, scale), on_device(v.y, scale)); }

}  // namespace

void fill_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 c, float rounding) {
  const float scale = device_scale();
  if (!whole_scale(scale)) {
    min = on_device(min, scale);
    max = on_device(max, scale);
  }
  dl->AddRectFilled(min, max, to_straight(c), rounding);
}

void stroke_outside(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 c, float rounding, float width) {
  const float scale = device_scale();
  if (whole_scale(scale)) {
    const float h = width * 0.5f;
    dl->PathRect(ImVec2(min.x - h, min.y - h), ImVec2(max.x + h, max.y + h), rounding > 0 ? rounding + h : 0.0f);
    dl->PathStroke(to_straight(c), ImDrawFlags_Closed, width);
    return;
  }
  // The outer edge on the device pixel at or beyond the 1x one, the inner
  // edge where a fill of [min, max] ends (fill_rect), and one stroke as
  // thick as the widest side, so that no side leaves a gap of device
  // pixels between the outline and the fill: solid, as at 1x.
  const ImVec2 outer_min(std::floor((min.x - width) * scale) / scale, std::floor((min.y - width) * scale) / scale);
  const ImVec2 outer_max(std::ceil((max.x + width) * scale) / scale, std::ceil((max.y + width) * scale) / scale);
  const ImVec2 inner_min = on_device(min, scale);
  const ImVec2 inner_max = on_device(max, scale);
  const float thick = std::max({inner_min.x - outer_min.x, inner_min.y - outer_min.y, outer_max.x - inner_max.x,
                                outer_max.y - inner_max.y, 1.0f / scale});
  const float h = thick * 0.5f;
  dl->PathRect(ImVec2(outer_min.x + h, outer_min.y + h), ImVec2(outer_max.x - h, outer_max.y - h),
               rounding > 0 ? rounding + width * 0.5f : 0.0f);
  dl->PathStroke(to_straight(c), ImDrawFlags_Closed, thick);
}

float wrap_limit(float wrap_width) { return wrap_width > 0.0f ? wrap_width + kWrapSlack : wrap_width; }

ImVec2 text_size(float px, std::string_view text, float wrap_width) {
  ImFont* font = font_for(px);
  return font->CalcTextSizeA(px, FLT_MAX, wrap_limit(wrap_width), text.data(), text.data() + text.size());
}

void draw_text(ImDrawList* dl, float px, ImVec2 pos, ImU32 c, std::string_view text, float wrap_width) {
  note_text(text, pos, px, c);
  const int first = dl->VtxBuffer.Size;
  dl->AddText(font_for(px), px, pos, to_straight(c), text.data(), text.data() + text.size(), wrap_limit(wrap_width));
  snap_glyphs(dl, first);
}

namespace {
// Characters that would break the line or move the pen without a glyph.
bool is_control(unsigned c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }
}  // namespace

std::string one_line_within(float px, std::initializer_list<std::string_view> pieces, float max_width) {
  constexpr unsigned kEllipsis = 0x2026;
  ImFont* font = font_for(px);
  const float scale = px / font->FontSize;
  const float ellipsis_width = font->GetCharAdvance(kEllipsis) * scale;
  std::string line;
  float width = 0.0f;
  std::size_t cut = 0;  // the longest prefix that still leaves room for the ellipsis
  for (std::string_view piece : pieces) {
    const char* at = piece.data();
    const char* const end = at + piece.size();
    while (at < end) {
      unsigned c = 0;
      const int length = std::max(1, ImTextCharFromUtf8(&c, at, end));
      const char* const next = at + std::min<std::ptrdiff_t>(length, end - at);
      if (!is_control(c)) {
        width += font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
        if (width > max_width) {
          line.resize(cut);
          line += "\u2026";
          return line;
        }
        line.append(at, next);
        if (width + ellipsis_width <= max_width) cut = line.size();
      }
      at = next;
    }
  }
  return line;
}

void draw_text_centred(ImDrawList* dl, float px, ImVec2 centre, ImU32 c, std::string_view text) {
  const ImVec2 size = text_size(px, text);
  draw_text(dl, px, ImVec2(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f), c, text);
}

void draw_image(ImDrawList* dl, ImTextureID id, ImVec2 min, ImVec2 max, ImVec2 uv0, ImVec2 uv1, ImU32 tint) {
  dl->AddImage(id, min, max, uv0, uv1, to_straight(tint));
}

void layout_label(float px, ImU32 c, std::string_view text, float wrap_width) {
  const bool wrap = wrap_width > 0.0f;
  ImGui::PushFont(font_for(px));
  const float scale = px / ImGui::GetFontSize();
  if (scale != 1.0f) ImGui::SetWindowFontScale(scale);
  note_text(text, ImGui::GetCursorScreenPos(), px, c);
  ImGui::PushStyleColor(ImGuiCol_Text, to_straight(c));
  if (wrap) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap_limit(wrap_width));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const int first = dl->VtxBuffer.Size;
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  snap_glyphs(dl, first);
  if (wrap) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  if (scale != 1.0f) ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
}

}  // namespace orvane
