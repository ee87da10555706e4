/*
 * Runs headless ImGui frames for tests and reads each finished frame back. UiHarness owns one
 * context per test, built on a font atlas shared by scale. Its frame() feeds the stored pointer,
 * button and wheel state to the context, and after Render it groups the draw lists' vertices into
 * Shape records. Texts shown during the frame arrive through the listener set in the constructor.
 * paint_at instead walks the last draw data triangle by triangle, and FakePlatform hands out
 * texture ids and records uploads and releases.
 */
#include "support/ui_fixture.h"

#include "shell/frame_description.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "shell/fonts.h"
#include "shell/paint.h"
#include "shell/style.h"

namespace orvane::testing {

namespace {

// Texture id given to every shared atlas and returned by font_texture; FakePlatform's ids start at
// 1000, so an uploaded texture never shares it.
constexpr std::intptr_t kFontTextureId = 1;

// One atlas per scale for the whole test run: FreeType rasterises the fonts
// once. The table is never destroyed, so the atlases stay reachable (and
// are not reported as leaks) when the test program ends.
ImFontAtlas& shared_atlas(float scale) {
  // Allocated and never freed. It is keyed by the exact float scale, so each distinct scale value
  // gets its own atlas, built on the first request for it.
  static auto& atlases = *new std::map<float, ImFontAtlas*>();
  ImFontAtlas*& atlas = atlases[scale];
  // Built once per scale: later harnesses at the same scale reuse the rasterised atlas and its
  // texture id.
  if (!atlas) {
    atlas = new ImFontAtlas();
    build_font_atlas(*atlas, scale);
    atlas->SetTexID(reinterpret_cast<ImTextureID>(kFontTextureId));
  }
  return *atlas;
}

}  // namespace

std::optional<ImTextureID> FakePlatform::upload_texture(const std::string& name, const std::uint8_t*,
                                                        std::uint32_t width, std::uint32_t height) {
  // Ids count up from 1000 per platform and the pixel data is ignored. Uploading one name twice
  // keeps one entry in sizes (the later size) but two in uploaded and two live ids.
  const std::intptr_t id = next_id_++;
  uploaded.push_back(name);
  sizes[name] = ImVec2(static_cast<float>(width), static_cast<float>(height));
  live[id] = name;
  return reinterpret_cast<ImTextureID>(id);
}

// Drops only the live entry, so uploaded and sizes keep the record; an unknown id leaves live
// unchanged.
void FakePlatform::release_texture(ImTextureID id) { live.erase(reinterpret_cast<std::intptr_t>(id)); }

UiHarness::UiHarness(ImVec2 display, float scale) : display_(display), scale_(scale) {
  ImFontAtlas& atlas = shared_atlas(scale);
  // The context is made on the shared atlas, so no fonts are rasterised again per test.
  ctx_ = ImGui::CreateContext(&atlas);
  ImGui::SetCurrentContext(ctx_);
  prepare_context();
  use_fonts(ImGui::GetIO(), scale);
  describer().reset();  // the program's one describer starts afresh for each test
  // Every text the screens report during a frame is copied into an owned string here, in the order
  // shown.
  set_text_listener([this](const ShownText& t) {
    texts_.push_back(Text{std::string(t.text), t.pos, t.size, t.colour});
  });
}

UiHarness::~UiHarness() {
  // The listener captures this harness, so it is removed before the harness and its context go
  // away.
  set_text_listener(nullptr);
  describer().reset();
  ImGui::DestroyContext(ctx_);
}

ImTextureID UiHarness::font_texture() const { return reinterpret_cast<ImTextureID>(kFontTextureId); }

void UiHarness::frame(const std::function<void()>& body) {
  ImGui::SetCurrentContext(ctx_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display_;
  io.DisplayFramebufferScale = ImVec2(scale_, scale_);
  io.DeltaTime = 1.0f / 60.0f;
  // Pointer state set by move_to, click or wheel takes effect here, at the start of the next
  // frame.
  io.MousePos = mouse_;
  io.MouseDown[0] = mouse_down_;
  io.MouseWheel = wheel_;
  // The wheel is consumed by one frame: wheel(-20) scrolls once, not again on every later frame.
  wheel_ = 0.0f;
  texts_.clear();
  ImGui::NewFrame();
  // If body throws, shapes_ keeps the previous frame's shapes while texts_ holds only what this
  // frame showed before the throw.
  try {
    body();
  } catch (...) {
    // Closes whatever the body left open so EndFrame can run and the context stays usable for the
    // next frame; the exception then goes on to the test.
    ImGui::ErrorCheckEndFrameRecover(nullptr);
    ImGui::EndFrame();
    throw;
  }
  ImGui::Render();

  // Read the draw lists back as shapes: maximal runs of vertices that share
  // a colour (anti-aliasing fringes share it at zero alpha) and a texture.
  shapes_.clear();
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    const std::string window = list->_OwnerName ? list->_OwnerName : "";
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // Callbacks draw nothing and empty commands have no vertices to read.
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      // The vertices this command uses, in order.
      unsigned lo = UINT32_MAX, hi = 0;
      // Finds the lowest and highest vertex the indices reach, then walks that whole range in
      // vertex order.
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        const unsigned v = list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)] + cmd.VtxOffset;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      unsigned i = lo;
      // Each pass takes one run beginning at vertex i, whose colour is that of its first vertex.
      while (i <= hi) {
        const ImU32 colour = list->VtxBuffer[static_cast<int>(i)].col;
        const ImU32 rgb = colour & ~IM_COL32_A_MASK;
        Shape s{ImVec2(FLT_MAX, FLT_MAX),
                ImVec2(-FLT_MAX, -FLT_MAX),
                colour,
                cmd.TextureId,
                ImVec2(FLT_MAX, FLT_MAX),
                ImVec2(-FLT_MAX, -FLT_MAX),
                0,
                window,
                ImVec2(cmd.ClipRect.x, cmd.ClipRect.y),
                ImVec2(cmd.ClipRect.z, cmd.ClipRect.w)};
        ImVec2 fringe_min(FLT_MAX, FLT_MAX), fringe_max(-FLT_MAX, -FLT_MAX);
        bool has_fringe = false;
        unsigned j = i;
        for (; j <= hi; ++j) {
          const ImDrawVert& v = list->VtxBuffer[static_cast<int>(j)];
          // A fringe vertex has the run's RGB at zero alpha; it extends the run but goes into
          // separate fringe bounds and adds no UV.
          const bool fringe = (v.col & IM_COL32_A_MASK) == 0 && (v.col & ~IM_COL32_A_MASK) == rgb;
          if (v.col != colour && !fringe) break;
          ImVec2& mn = fringe ? fringe_min : s.min;
          ImVec2& mx = fringe ? fringe_max : s.max;
          mn = ImMin(mn, v.pos);
          mx = ImMax(mx, v.pos);
          has_fringe |= fringe;
          if (!fringe) {
            s.uv_min = ImMin(s.uv_min, v.uv);
            s.uv_max = ImMax(s.uv_max, v.uv);
          }
          ++s.vertices;
        }
        // Example: a core with min.x 100 and a fringe with min.x 99 gives min.x 99.5. It needs
        // core vertices, which min.x <= max.x shows.
        if (has_fringe && s.min.x <= s.max.x) {
          // The path lies half way between the solid core and the fringe.
          s.min = ImVec2((s.min.x + fringe_min.x) * 0.5f, (s.min.y + fringe_min.y) * 0.5f);
          s.max = ImVec2((s.max.x + fringe_max.x) * 0.5f, (s.max.y + fringe_max.y) * 0.5f);
        }
        // A run made of fringe vertices alone keeps min at FLT_MAX and is dropped.
        if (s.min.x <= s.max.x) shapes_.push_back(s);
        // The next run starts at the vertex that broke this one; the j == i branch keeps the loop
        // advancing.
        i = j == i ? i + 1 : j;
      }
    }
  }
}

void UiHarness::click(ImVec2 pos, const std::function<void()>& body) {
  move_to(pos);
  frame(body);
  mouse_down_ = true;
  frame(body);
  // Released again so later frames see no held button.
  mouse_down_ = false;
  frame(body);
}

void UiHarness::wheel(float notches, const std::function<void()>& body) {
  wheel_ = notches;
  frame(body);
}

void UiHarness::set_anti_aliasing(bool on) {
  ImGui::SetCurrentContext(ctx_);
  ImGui::GetStyle().AntiAliasedLines = on;
  ImGui::GetStyle().AntiAliasedFill = on;
}

std::optional<Paint> UiHarness::paint_at(ImVec2 p) const {
  ImGui::SetCurrentContext(ctx_);
  // Reads the draw data of the last Render directly, not shapes_, so it sees every triangle;
  // before any frame it returns empty.
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return std::nullopt;
  // Which side of the edge a->b the point lies on.
  auto side = [](ImVec2 a, ImVec2 b, ImVec2 q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
  std::optional<Paint> top;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      const ImVec4& clip = cmd.ClipRect;
      // The clip rectangle is half-open: a point on its right or bottom edge counts as outside.
      if (p.x < clip.x || p.y < clip.y || p.x >= clip.z || p.y >= clip.w) continue;
      // Indices are read three at a time as triangles; a later hit overwrites top, so the last one
      // drawn wins.
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert* v[3];
        for (unsigned k = 0; k < 3; ++k)
          v[k] = &list->VtxBuffer[static_cast<int>(list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)] +
                                                   cmd.VtxOffset)];
        const float d0 = side(v[0]->pos, v[1]->pos, p), d1 = side(v[1]->pos, v[2]->pos, p),
                    d2 = side(v[2]->pos, v[0]->pos, p);
        // Either winding counts, and a point on an edge counts as inside. Example: triangle
        // (0,0),(10,0),(0,10) at (2,2) gives 20, 60 and 20, all non-negative.
        const bool inside = (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
        // All three are zero only when the triangle is flat and p lies on its line.
        const bool degenerate = d0 == 0 && d1 == 0 && d2 == 0;
        // Only the first vertex's colour is kept, which speaks for the whole triangle only with
        // anti-aliasing off.
        if (inside && !degenerate) top = Paint{v[0]->col, cmd.TextureId, list->_OwnerName ? list->_OwnerName : ""};
      }
    }
  }
  return top;
}

std::vector<Shape> UiHarness::shapes() const { return shapes_; }

std::vector<Shape> UiHarness::shapes_of(ImU32 colour) const {
  std::vector<Shape> out;
  for (const Shape& s : shapes_)
    if (s.colour == colour) out.push_back(s);
  return out;
}

std::optional<Shape> UiHarness::textured(ImTextureID id) const {
  // The first shape in drawing order with that texture.
  for (const Shape& s : shapes_)
    if (s.texture == id) return s;
  return std::nullopt;
}

std::optional<Text> UiHarness::find_text(const std::string& text) const {
  // Whole-text exact match among the last frame's texts; the first one wins.
  for (const Text& t : texts_)
    if (t.text == text) return t;
  return std::nullopt;
}

std::string describe(ImVec2 min, ImVec2 max) {
  std::ostringstream out;
  out << "(" << min.x << "," << min.y << ")-(" << max.x << "," << max.y << ")";
  return out.str();
}

::testing::AssertionResult drawn(const UiHarness& ui, ImU32 colour, ImVec2 min, ImVec2 max, const std::string& window) {
  std::string seen;
  for (const Shape& s : ui.shapes_of(colour)) {
    // An empty window name accepts shapes from any window.
    if (!window.empty() && s.window != window) continue;
    // Each bound must be within near's default tolerance of 0.51 px.
    if (near(s.min.x, min.x) && near(s.min.y, min.y) && near(s.max.x, max.x) && near(s.max.y, max.y))
      return ::testing::AssertionSuccess();
    // Misses are gathered so the failure lists every shape of that colour.
    seen += " " + describe(s.min, s.max);
  }
  return ::testing::AssertionFailure() << "no shape of colour " << std::hex << colour << std::dec
                                       << (window.empty() ? "" : " in " + window) << " at " << describe(min, max)
                                       << "; drawn:" << (seen.empty() ? " none" : seen);
}

}  // namespace orvane::testing
