// Every screen at fractional and whole scales: anti-aliased edges one device
// pixel wide, and every glyph on whole device pixels.
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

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
  for (float scale : {1.25f, 1.5f, 2.0f}) {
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

}  // namespace
}  // namespace orvane::testing
