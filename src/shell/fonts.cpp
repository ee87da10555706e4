#include "shell/fonts.h"

#include <imgui_freetype.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pictures/assets.h"

namespace orvane {

namespace {

// Every size a screen draws text at; 14 px first as the default.
constexpr float kSizes[] = {14.0f, 11.0f, 12.0f, 13.0f, 15.0f, 16.0f, 18.0f, 20.0f, 22.0f, 40.0f};

// Latin-1 for French, plus the typographic marks the texts use (— • ’ …).
constexpr ImWchar kRanges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C,
                               0x201D, 0x2022, 0x2022, 0x2026, 0x2026, 0x20AC, 0x20AC, 0};

std::uint32_t read_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
int read_i16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]));
}
void write_i16(std::vector<std::uint8_t>& b, std::size_t at, int value) {
  const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// Where the font's horizontal header keeps its ascender and descender (the
// descender two bytes further on), if it has one.
std::optional<std::size_t> hhea_ascender_at(std::span<const std::uint8_t> ttf) {
  if (ttf.size() < 12) return std::nullopt;
  const std::size_t tables = static_cast<std::size_t>(ttf[4] << 8 | ttf[5]);
  for (std::size_t i = 0; i < tables && 12 + 16 * (i + 1) <= ttf.size(); ++i) {
    const std::size_t entry = 12 + 16 * i;
    if (ttf[entry] == 'h' && ttf[entry + 1] == 'h' && ttf[entry + 2] == 'e' && ttf[entry + 3] == 'a') {
      const std::size_t at = read_u32(ttf, entry + 8) + 4;
      if (at + 4 <= ttf.size()) return at;
    }
  }
  return std::nullopt;
}

// FreeType's rasteriser as ImGui drives it takes whole pixel sizes only
// (the size is cut to an integer), and it sizes the font so that ascender
// minus descender spans that many pixels. For a fractional size, a copy of
// the font whose ascender and descender are shrunk by whole / fractional
// gets the outlines drawn at the fractional size through the whole one.
std::vector<std::uint8_t> font_for_fractional_size(std::span<const std::uint8_t> ttf, float size) {
  std::vector<std::uint8_t> copy(ttf.begin(), ttf.end());
  const auto at = hhea_ascender_at(ttf);
  if (!at) return copy;
  const double shrink = std::floor(size) / static_cast<double>(size);
  write_i16(copy, *at, static_cast<int>(std::lround(read_i16(ttf, *at) * shrink)));
  write_i16(copy, *at + 2, static_cast<int>(std::lround(read_i16(ttf, *at + 2) * shrink)));
  return copy;
}

void rasterise(ImFontAtlas& atlas, float pixel_scale) {
  const auto ttf = embedded_ui_font();
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  // The copies for fractional sizes live until the atlas is built.
  std::vector<std::vector<std::uint8_t>> resized;
  resized.reserve(std::size(kSizes));
  for (float size : kSizes) {
    const float device_size = size * pixel_scale;
    std::span<const std::uint8_t> bytes = ttf;
    if (device_size != std::floor(device_size))
      bytes = resized.emplace_back(font_for_fractional_size(ttf, device_size));
    ImFontConfig config;
    // The bytes live inside the program, but the atlas copies them for every
    // size whatever this flag says; the copies go once the atlas is built.
    config.FontDataOwnedByAtlas = false;
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = false;
    atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), device_size,
                               &config, kRanges);
  }
  atlas.Build();
  // Rasterised: the font file is read again only for another scale.
  release_ui_font_pages();
}

// What text at 1x measures: per font its ascent and descent, and each
// glyph's advance.
struct DesignFont {
  float ascent = 0.0f, descent = 0.0f;
  std::vector<std::pair<unsigned, float>> advances;
};
using DesignMetrics = std::vector<DesignFont>;

DesignMetrics design_metrics(const ImFontAtlas& atlas) {
  DesignMetrics metrics;
  for (const ImFont* font : atlas.Fonts) {
    DesignFont& d = metrics.emplace_back();
    d.ascent = font->Ascent;
    d.descent = font->Descent;
    for (const ImFontGlyph& glyph : font->Glyphs) d.advances.emplace_back(glyph.Codepoint, glyph.AdvanceX);
  }
  return metrics;
}

// An atlas built by this file at 1x (at start-up the fonts are made at 1x
// while the window comes up, so a HiDPI screen has them at hand).
bool built_at_1x(const ImFontAtlas& atlas) {
  if (!atlas.IsBuilt() || atlas.Fonts.Size != static_cast<int>(std::size(kSizes))) return false;
  for (int i = 0; i < atlas.Fonts.Size; ++i)
    if (atlas.Fonts[i]->FontSize != kSizes[i]) return false;
  return true;
}

// Text at any scale is laid out exactly as at 1x: every glyph advances by
// its 1x advance times the scale, so lines measure the design's width times
// the scale and wrap at the same words; and the baseline sits where the 1x
// one does, scaled (each glyph is then drawn on whole device pixels).
void lay_out_as_at_1x(ImFontAtlas& atlas, const DesignMetrics& design, float pixel_scale) {
  for (int i = 0; i < atlas.Fonts.Size && i < static_cast<int>(design.size()); ++i) {
    ImFont* font = atlas.Fonts[i];
    const DesignFont& at_1x = design[static_cast<std::size_t>(i)];
    const float lower = std::round(at_1x.ascent * pixel_scale) - std::round(font->Ascent);
    for (ImFontGlyph& glyph : font->Glyphs) {
      glyph.Y0 += lower;
      glyph.Y1 += lower;
    }
    for (const auto& [codepoint, advance] : at_1x.advances)
      if (auto* glyph = const_cast<ImFontGlyph*>(font->FindGlyphNoFallback(static_cast<ImWchar>(codepoint))))
        glyph->AdvanceX = advance * pixel_scale;
    font->Ascent = at_1x.ascent * pixel_scale;
    font->Descent = at_1x.descent * pixel_scale;
    font->BuildLookupTable();
  }
}

}  // namespace

void build_font_atlas(ImFontAtlas& atlas, float pixel_scale) {
  if (pixel_scale <= 0.0f) pixel_scale = 1.0f;
  DesignMetrics design;
  if (pixel_scale != 1.0f) {
    if (built_at_1x(atlas)) {
      design = design_metrics(atlas);
    } else {
      ImFontAtlas at_1x;
      rasterise(at_1x, 1.0f);
      design = design_metrics(at_1x);
    }
  }
  rasterise(atlas, pixel_scale);
  if (pixel_scale != 1.0f) lay_out_as_at_1x(atlas, design, pixel_scale);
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
