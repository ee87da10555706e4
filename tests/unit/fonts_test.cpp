// The font atlas: every size the screens use, and nothing of the font file
// kept once the atlas is built.
#include <gtest/gtest.h>

#include "shell/fonts.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "dialogs/texts.h"
#include "library/quillmarch_texts.h"

namespace orvane {
namespace {

const float kSizes[] = {14.0f, 11.0f, 12.0f, 13.0f, 15.0f, 16.0f, 18.0f, 20.0f, 22.0f, 40.0f};

TEST(Fonts, AtlasKeepsNoCopyOfTheFontFileAndBuildsAgainAtAnotherScale) {
  ImFontAtlas atlas;
  for (float scale : {1.0f, 2.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    build_font_atlas(atlas, scale);
    // The atlas copies the font file for every size it adds; those copies
    // are only needed while it builds.
    EXPECT_EQ(atlas.ConfigData.Size, 0);
    EXPECT_TRUE(atlas.IsBuilt());
    EXPECT_NE(atlas.TexPixelsRGBA32, nullptr);
    ASSERT_EQ(atlas.Fonts.Size, static_cast<int>(std::size(kSizes)));
    for (int i = 0; i < atlas.Fonts.Size; ++i) {
      const ImFont* font = atlas.Fonts[i];
      EXPECT_FLOAT_EQ(font->FontSize, kSizes[i] * scale);
      for (ImWchar c : {ImWchar('A'), ImWchar(0x00E9), ImWchar(0x2019)})
        EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << c;
    }
  }
}

// Every text the screens show, in both languages.
std::vector<std::string_view> shown_texts() {
  std::vector<std::string_view> texts = {QUILLMARCH_DESCRIPTION_FR, QUILLMARCH_DESCRIPTION_EN, "Orvane Studio",
                                         "Quillmarch"};
  for (Language language : {Language::French, Language::English}) {
    const TextSet t = build_text_set(language);
    for (std::string_view text :
         {t.log_in, t.installed_version, t.minimum, t.recommended, t.disk, t.not_implemented, t.ai_disclosure,
          t.eula_title, t.eula_prompt, t.accept_button, t.decline_button, t.close_title, t.close_question,
          t.minimize_button, t.quit_button, t.update_available, t.download_button})
      texts.push_back(text);
    for (std::string_view text :
         {action_buy(language), action_install(language), action_play(language), language_name(language)})
      texts.push_back(text);
  }
  return texts;
}

// Where a text breaks when wrapped at `wrap` (logical pixels), drawn at `px`
// with `font` whose pixels are 1/scale logical pixels.
std::vector<std::size_t> breaks(const ImFont* font, float px, float scale, std::string_view text, float wrap) {
  std::vector<std::size_t> at;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const float size = px * scale;  // as ImGui sees it: the font at its own size, the wrap width scaled alike
  for (const char* s = begin; s < end;) {
    const char* line_end = font->CalcWordWrapPositionA(size / font->FontSize, s, end, wrap * scale);
    if (line_end == s) ++line_end;
    at.push_back(static_cast<std::size_t>(line_end - begin));
    s = line_end;
    while (s < end && (*s == ' ' || *s == '\n')) ++s;
  }
  return at;
}

// At any scale text measures its 1x width times the scale, within one
// device pixel, and wraps at the same words as at 1x (the rasteriser only
// takes whole pixel sizes, and rounds every glyph's advance at its own size).
TEST(Fonts, TextAtEveryScaleMeasuresAndWrapsAsAt1x) {
  ImFontAtlas design;
  build_font_atlas(design, 1.0f);
  const std::vector<std::string_view> texts = shown_texts();
  for (float scale : {1.25f, 1.5f, 2.0f}) {
    ImFontAtlas atlas;
    build_font_atlas(atlas, scale);
    for (int i = 0; i < atlas.Fonts.Size; ++i) {
      const float px = kSizes[i];
      const ImFont* at_1x = design.Fonts[i];
      const ImFont* font = atlas.Fonts[i];
      for (std::string_view text : texts) {
        const char* end = text.data() + text.size();
        const float width_1x = at_1x->CalcTextSizeA(px, FLT_MAX, 0.0f, text.data(), end).x;
        const float device_width = font->CalcTextSizeA(px * scale, FLT_MAX, 0.0f, text.data(), end).x;
        EXPECT_NEAR(device_width, width_1x * scale, 1.0f) << scale << "x, " << px << " px: " << text;
        for (float wrap : {200.0f, 385.0f, 600.0f, 1080.0f}) {
          EXPECT_EQ(breaks(font, px, scale, text, wrap), breaks(at_1x, px, 1.0f, text, wrap))
              << scale << "x, " << px << " px, wrapped at " << wrap << ": " << text;
        }
      }
    }
  }
}

// The glyphs are drawn at the size asked for, fractional ones too: the
// capitals of a font at 13.75 px are together wider than at 13 px (where a
// size cut to a whole pixel would leave them) and no wider than at 14 px.
TEST(Fonts, GlyphsAreRasterisedAtTheFractionalDeviceSize) {
  const auto ink = [](const ImFont* font) {
    float width = 0.0f;
    for (ImWchar c = 'A'; c <= 'Z'; ++c)
      if (const ImFontGlyph* glyph = font->FindGlyphNoFallback(c)) width += glyph->X1 - glyph->X0;
    return width;
  };
  const auto font_at = [](ImFontAtlas& atlas, int index, float device_size) {
    build_font_atlas(atlas, device_size / kSizes[index]);
    return atlas.Fonts[index];
  };
  struct Case {
    int index;  // into kSizes
    float scale;
  };
  for (const Case c : {Case{1, 1.25f}, Case{0, 1.25f}, Case{8, 1.25f}, Case{1, 1.5f}, Case{3, 1.5f}}) {
    const float size = kSizes[c.index] * c.scale;
    ImFontAtlas fractional, below, above;
    const float width = ink(font_at(fractional, c.index, size));
    EXPECT_GT(width, ink(font_at(below, c.index, std::floor(size)))) << size << " px";
    EXPECT_LE(width, ink(font_at(above, c.index, std::ceil(size)))) << size << " px";
  }
}

}  // namespace
}  // namespace orvane
