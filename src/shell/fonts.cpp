#include "shell/fonts.h"

#include <imgui_freetype.h>

#include <cmath>
#include <iterator>

#include "shell/assets.h"

namespace orvane {

namespace {

// Every size a screen draws text at; 14 px first as the default.
constexpr float kSizes[] = {14.0f, 11.0f, 12.0f, 13.0f, 15.0f, 16.0f, 18.0f, 20.0f, 22.0f, 40.0f};

// Latin-1 for French, plus the typographic marks the texts use (— • ’ …).
constexpr ImWchar kRanges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x2013, 0x2014, 0x2018, 0x2019,
                               0x201C, 0x201D, 0x2022, 0x2022, 0x2026, 0x2026, 0x20AC, 0x20AC, 0};

}  // namespace

void build_font_atlas(ImFontAtlas& atlas, float pixel_scale) {
  if (pixel_scale <= 0.0f) pixel_scale = 1.0f;
  const auto ttf = embedded_ui_font();
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  for (float size : kSizes) {
    ImFontConfig config;
    // The bytes live inside the program, but the atlas copies them for every
    // size whatever this flag says; the copies go once the atlas is built.
    config.FontDataOwnedByAtlas = false;
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(ttf.data()), static_cast<int>(ttf.size()),
                               size * pixel_scale, &config, kRanges);
  }
  atlas.Build();
  // The renderer takes RGBA; converting here keeps it off the first frame.
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  // The glyphs and the texture are all the screens need: let go of the ten
  // copies of the font file (a later call with another scale adds the font
  // again before it rebuilds).
  atlas.ClearInputData();
}

void use_fonts(ImGuiIO& io, float pixel_scale) {
  if (pixel_scale <= 0.0f) pixel_scale = 1.0f;
  io.FontGlobalScale = 1.0f / pixel_scale;
  io.FontDefault = io.Fonts->Fonts.empty() ? nullptr : io.Fonts->Fonts[0];
}

ImFont* font_for(float px) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  const float scale = ImGui::GetIO().FontGlobalScale;
  ImFont* best = nullptr;
  float best_size = 0.0f;
  for (ImFont* font : atlas->Fonts) {
    const float size = font->FontSize * scale;
    const bool better = !best || (best_size < px ? size > best_size : (size >= px && size < best_size));
    if (better) {
      best = font;
      best_size = size;
    }
  }
  return best;
}

}  // namespace orvane
