#pragma once
// Small painting helpers shared by the screens. Colours are 8-bit RGBA with
// the R, G, B already multiplied by the opacity where A is below 255.
#include <imgui.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane {

constexpr ImU32 rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) { return IM_COL32(r, g, b, a); }

constexpr ImU32 kAccent = rgba(64, 200, 220);
constexpr ImU32 kAccentHover = rgba(74, 230, 253);
constexpr ImU32 kTextOnAccent = rgba(10, 15, 15);
constexpr ImU32 kWhite = rgba(255, 255, 255);
constexpr ImU32 kDialogFill = rgba(18, 18, 22);
constexpr ImU32 kDialogOutline = rgba(50, 50, 50);
constexpr ImU32 kDialogBackdrop = rgba(11, 11, 15);
constexpr float kDialogRounding = 12.0f;

// ImGui takes straight alpha; our colours with A < 255 are premultiplied.
ImU32 to_straight(ImU32 premultiplied);

void fill_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 premultiplied, float rounding = 0.0f);

// One device pixel in logical pixels: 1 at 1x, 0.5 at 2x, 0.8 at 1.25x.
float device_pixel();

// Makes the window begun next draw its anti-aliased edges over one device
// pixel, as at 1x. ImGui resets every draw list's fringe to one logical
// pixel when its window begins (two device pixels at 2x, which smears
// 1 px strokes and hard edges), and draws the window's own background,
// scroll bar and border before Begin returns: so the fringe is set from
// inside Begin, through its size-constraint callback (which also rounds the
// window's size down to whole logical pixels). Call right before Begin,
// BeginChild or SetTooltip.
void sharpen_next_window();

// A 1 px horizontal or vertical line from `from` to `to`, placed as ImGui's
// AddLine places it (half a pixel right and down). At scales other than 1
// it covers every device pixel of a 1x pixel as much as the 1x line covers
// that pixel, so the line looks the same, only finer.
void hairline(ImDrawList* dl, ImVec2 from, ImVec2 to, ImU32 premultiplied);

// Moves every glyph drawn into `dl` since vertex `first_vertex` onto whole
// device pixels. Glyphs are rasterised at the device scale and placed on
// whole logical pixels, which at a fractional scale fall between device
// pixels and blur the text; at whole scales nothing moves. The text helpers
// below call it; a widget that draws its own label (a button, a
// selectable) is followed by a call with the vertex count from before it.
void snap_glyphs(ImDrawList* dl, int first_vertex);

// An outline of `width` lying wholly outside [min, max].
void stroke_outside(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 premultiplied, float rounding, float width);

ImVec2 text_size(float px, std::string_view text, float wrap_width = -1.0f);

// Text is measured at any scale from its 1x advances times the scale, which
// floating point can leave a hair wider than at 1x: a line that just fits
// its width at 1x would break a word earlier. Every wrap is given this much
// room beyond its width, far below a device pixel.
inline constexpr float kWrapSlack = 1.0f / 64.0f;
// The width text wraps at for a wrap width (none when not positive).
float wrap_limit(float wrap_width);
void draw_text(ImDrawList* dl, float px, ImVec2 top_left, ImU32 premultiplied, std::string_view text,
               float wrap_width = 0.0f);
void draw_text_centred(ImDrawList* dl, float px, ImVec2 centre, ImU32 premultiplied, std::string_view text);

// The pieces, joined, as one line no wider than `max_width` at `px`:
// control characters (line breaks, tabs, C1 controls, line and paragraph
// separators) are left out and an end that does not fit is replaced by
// "…". Reads no further than what fits, apart from control characters.
std::string one_line_within(float px, std::initializer_list<std::string_view> pieces, float max_width);

// A texture over a rectangle with texture coordinates and a tint.
void draw_image(ImDrawList* dl, ImTextureID id, ImVec2 min, ImVec2 max, ImVec2 uv0 = {0, 0}, ImVec2 uv1 = {1, 1},
                ImU32 tint = IM_COL32_WHITE);

// A label in the current window's layout at `px`, wrapped at `wrap_width`
// from the cursor (0: no wrapping); advances the cursor like any item.
void layout_label(float px, ImU32 premultiplied, std::string_view text, float wrap_width = 0.0f);

// Every text a screen shows passes through note_text (the helpers above call
// it); a listener lets the headless tests read what a frame said, where and
// in which colour and size. No listener is set in the program.
struct ShownText {
  std::string_view text;
  ImVec2 pos;
  float size;
  ImU32 colour;
};
using TextListener = std::function<void(const ShownText&)>;
void set_text_listener(TextListener listener);
void note_text(std::string_view text, ImVec2 pos, float size, ImU32 colour);

}  // namespace orvane
