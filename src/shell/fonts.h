#pragma once
// The embedded UI font, rasterised with FreeType once per size the screens use.
#include <imgui.h>

namespace orvane {

// Adds the font at every size to the atlas, baked at size * pixel_scale so
// text stays crisp on HiDPI screens (io.FontGlobalScale undoes the scale).
// The first baked size, 14 px, is the default font.
void build_fonts(ImGuiIO& io, float pixel_scale);

// The baked font closest to `px` (never smaller when one exists); drawing at
// exactly `px` scales it by a fraction of a pixel at most.
ImFont* font_for(float px);

}  // namespace orvane
