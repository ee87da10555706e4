// The font atlas: every size the screens use, and nothing of the font file
// kept once the atlas is built.
#include <gtest/gtest.h>

#include "shell/fonts.h"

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
      for (ImWchar c : {ImWchar('A'), ImWchar(0x00E9), ImWchar(0x2019)}) EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << c;
    }
  }
}

}  // namespace
}  // namespace orvane
