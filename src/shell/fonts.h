#pragma once
// The embedded UI font, rasterised with FreeType once per size the screens use.
#include <imgui.h>

namespace orvane {

// Rasterises the font at every size into the atlas, baked at
// size * pixel_scale so text stays crisp on HiDPI screens, and keeps only the
// glyphs and the texture (RGBA). Whatever the atlas held before is replaced,
// so it may be called again with another scale. Needs no ImGui context, so it
// can run on another thread.
void build_font_atlas(ImFontAtlas& atlas, float pixel_scale);

// Makes a built atlas's fonts the context's fonts: io.FontGlobalScale undoes
// the pixel scale, and the first baked size, 14 px, is the default font.
void use_fonts(ImGuiIO& io, float pixel_scale);

// The baked font closest to `px` (never smaller when one exists); drawing at
// exactly `px` scales it by a fraction of a pixel at most.
ImFont* font_for(float px);

}  // namespace orvane
