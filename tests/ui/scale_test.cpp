// Every screen at fractional and whole scales: anti-aliased edges one device
// pixel wide, and every glyph on whole device pixels.
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/paint.h"
#include "support/app_fixture.h"

namespace orvane::testing {
namespace {

bool on_device_pixel(float v, float scale) {
  const float device = v * scale;
  return std::fabs(device - std::round(device)) < 1e-3f;
}

// Checks the last frame: each window's fringe and each glyph's corners.
void expect_sharp(const UiHarness& ui, float scale, const std::string& screen) {
  const ImGuiContext& g = *ui.context();
  int glyphs = 0;
  for (const ImGuiWindow* window : g.Windows) {
    if (!window->WasActive) continue;
    EXPECT_FLOAT_EQ(window->DrawList->_FringeScale, 1.0f / scale) << screen << ": " << window->Name;
  }
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    const ImVec2 white = list->_Data->TexUvWhitePixel;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != ui.font_texture()) continue;
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const ImDrawVert& v =
            list->VtxBuffer[static_cast<int>(list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)] + cmd.VtxOffset)];
        if (v.uv.x == white.x && v.uv.y == white.y) continue;  // a plain fill
        ++glyphs;
        EXPECT_TRUE(on_device_pixel(v.pos.x, scale) && on_device_pixel(v.pos.y, scale))
            << screen << " at " << scale << "x: a glyph corner at (" << v.pos.x * scale << ", " << v.pos.y * scale
            << ") device pixels in " << (list->_OwnerName ? list->_OwnerName : "?");
      }
    }
  }
  EXPECT_GT(glyphs, 100) << screen;
}

struct Screen {
  const char* name;
  bool accepted;
  std::function<void(AppFixture&)> reach;
};

TEST(Scales, EdgesAreOneDevicePixelAndGlyphsSitOnWholeDevicePixels) {
  const Screen screens[] = {
      {"gate", false, [](AppFixture&) {}},
      {"main view", true, [](AppFixture&) {}},
      {"language pop-up and tooltip", true,
       [](AppFixture& f) {
         f.click(ImVec2(1250, 32));
         f.ui.move_to(ImVec2(1250, 32));
         f.frames(2);
       }},
      {"close question", true, [](AppFixture& f) { f.request_close(); }},
  };
  for (float scale : {1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 2.5f, 2.75f, 3.0f}) {
    for (const Screen& screen : screens) {
      SCOPED_TRACE(screen.name);
      TempConfigHome home;
      AppFixture f(screen.accepted, ImVec2(1280, 720), WithTray::Yes, scale);
      f.frames(3);
      screen.reach(f);
      f.frames(2);
      expect_sharp(f.ui, scale, screen.name);
    }
  }
}

// Every text breaks its lines at the words where it breaks at 1x, and its
// lines measure the 1x width times the scale: here the close question, whose
// English first line just fits its width at 1x.
TEST(Scales, TextBreaksAtTheWordsItBreaksAtAt1x) {
  struct Ink {
    std::map<int, int> lines;  // glyphs a line, by the line's top
    float right = 0.0f;        // the rightmost glyph's right edge
  };
  const auto ink_at = [](Language language, float scale) {
    TempConfigHome home;
    AppFixture f(true, ImVec2(1280, 720), WithTray::Yes, scale);
    f.app->language = language;
    f.frames(2);
    f.request_close();
    f.frames(2);
    Ink ink;
    for (const Shape& s : f.ui.shapes_of(IM_COL32(190, 190, 190, 255))) {
      if (s.texture != f.ui.font_texture()) continue;
      ++ink.lines[static_cast<int>(std::lround(s.min.y / 13.0f))];
      ink.right = std::max(ink.right, s.max.x);
    }
    return ink;
  };
  for (Language language : {Language::French, Language::English}) {
    const Ink at_1x = ink_at(language, 1.0f);
    for (float scale : {1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 2.5f, 2.75f, 3.0f}) {
      SCOPED_TRACE(::testing::Message() << (language == Language::English ? "English" : "French") << " at " << scale);
      const Ink ink = ink_at(language, scale);
      std::vector<int> glyphs, glyphs_at_1x;
      for (const auto& [top, count] : ink.lines) glyphs.push_back(count);
      for (const auto& [top, count] : at_1x.lines) glyphs_at_1x.push_back(count);
      EXPECT_EQ(glyphs, glyphs_at_1x);
      // Glyphs drawn at another size may reach a device pixel or so further.
      EXPECT_NEAR(ink.right * scale, at_1x.right * scale, std::max(1.5f, scale));
    }
  }
}

// The dialog boxes' and the pop-up's outlines and fills have their edges on
// whole device pixels at every scale, so that an edge solid at 1x is solid
// at 1.25x too, and no fill reaches past its outline.
TEST(Scales, OutlinesAndFillsEndOnWholeDevicePixels) {
  const Screen screens[] = {
      {"gate", false, [](AppFixture&) {}},
      {"language pop-up", true,
       [](AppFixture& f) {
         f.click(ImVec2(1250, 32));
         f.frames(2);
       }},
      {"close question", true, [](AppFixture& f) { f.request_close(); }},
  };
  const ImU32 outlines[] = {IM_COL32(50, 50, 50, 255), IM_COL32(60, 60, 60, 255), to_straight(kDialogFill)};
  for (float scale : {1.25f, 1.5f, 1.75f, 2.25f, 2.5f, 2.75f}) {
    for (const Screen& screen : screens) {
      SCOPED_TRACE(::testing::Message() << screen.name << " at " << scale);
      TempConfigHome home;
      AppFixture f(screen.accepted, ImVec2(1280, 720), WithTray::Yes, scale);
      f.frames(3);
      screen.reach(f);
      f.frames(2);
      int seen = 0;
      for (ImU32 colour : outlines) {
        for (const Shape& s : f.ui.shapes_of(colour)) {
          if (s.texture == f.ui.font_texture() && s.vertices <= 4) continue;
          ++seen;
          for (float v : {s.min.x, s.min.y, s.max.x, s.max.y})
            EXPECT_TRUE(on_device_pixel(v, scale)) << std::hex << colour << std::dec << " edge at " << v * scale;
        }
      }
      EXPECT_GT(seen, 0);
    }
  }
}

}  // namespace
}  // namespace orvane::testing
