// Cost of one frame routine call for the main view, headless.
#include <benchmark/benchmark.h>

#include <memory>

#include "accessibility/atspi_model.h"
#include "app/launcher_app.h"
#include "shell/frame_description.h"
#include "support/ui_fixture.h"

namespace {

using orvane::testing::FakePlatform;
using orvane::testing::UiHarness;

// One frame of a screen. reader:0 is a pointer user with no assistive
// technology (the figure to hold against a build without the description);
// reader:1 has a reader attached, so every widget is described with its
// texts, and the keyboard's focus on a widget with its ring drawn: the
// difference is the description's cost per frame with a screen reader.
void run_frames(benchmark::State& state, bool accepted) {
  UiHarness ui(ImVec2(1280, 720));
  FakePlatform platform;
  orvane::CreationServices services;
  services.read_acceptance = [accepted] { return accepted; };
  auto app = orvane::create_launcher_app(platform, services);
  orvane::describer().set_reader_attached(state.range(0) != 0);
  ui.move_to(ImVec2(640, 300));
  for (int i = 0; i < 3; ++i) ui.frame([&] { orvane::update(*app, platform); });
  if (state.range(0) != 0) orvane::describer().post_nav(orvane::NavCommand::Next);
  ImGuiIO& io = ImGui::GetIO();
  for (auto _ : state) {
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 0.25f;
    ImGui::NewFrame();
    orvane::update(*app, platform);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  benchmark::DoNotOptimize(orvane::describer().last_frame().fingerprint);
}

void BM_MainViewFrame(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_MainViewFrame)->Arg(0)->Arg(1)->ArgName("reader")->Unit(benchmark::kMicrosecond);

void BM_GateFrame(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_GateFrame)->Arg(0)->Arg(1)->ArgName("reader")->Unit(benchmark::kMicrosecond);

// The launcher past its licence gate, with a screen reader attached.
std::unique_ptr<orvane::LauncherApp> accepted_app_with_reader(FakePlatform& platform) {
  orvane::CreationServices services;
  services.read_acceptance = [] { return true; };
  auto app = orvane::create_launcher_app(platform, services);
  orvane::describer().set_reader_attached(true);
  return app;
}

// The same frame with a screen reader attached, at its dearest: every
// widget records its name, and the description changes every frame (the
// focus moves back and forth), so the GUI thread copies the whole tree for
// the accessibility bridge each time. An unchanged frame only compares the
// description's fingerprint.
void BM_MainViewFrameWithReader(benchmark::State& state) {
  UiHarness ui(ImVec2(1280, 720));
  FakePlatform platform;
  auto app = accepted_app_with_reader(platform);
  orvane::FrameDescriber& describer = orvane::describer();
  ui.move_to(ImVec2(640, 300));
  for (int i = 0; i < 3; ++i) ui.frame([&] { orvane::update(*app, platform); });
  ImGuiIO& io = ImGui::GetIO();
  std::size_t widgets = 0;
  for (auto _ : state) {
    describer.post_nav(orvane::NavCommand::Next);
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 0.25f;
    ImGui::NewFrame();
    orvane::update(*app, platform);
    ImGui::Render();
    orvane::AccessibleTree tree = orvane::accessible_tree(describer.last_frame(), {0, 0, 1280, 720, 1.0f, true});
    widgets = tree.widgets.size();
    benchmark::DoNotOptimize(tree);
  }
  state.counters["widgets"] = static_cast<double>(widgets);
}
BENCHMARK(BM_MainViewFrameWithReader)->Unit(benchmark::kMicrosecond);

// The bridge thread's share when a frame changed: the tree indexed, and
// what changed worked out (here the focus moved). It runs beside the GUI
// thread, never in its frame.
void BM_BridgeTakesAChangedTree(benchmark::State& state) {
  UiHarness ui(ImVec2(1280, 720));
  FakePlatform platform;
  auto app = accepted_app_with_reader(platform);
  orvane::FrameDescriber& describer = orvane::describer();
  for (int i = 0; i < 3; ++i) ui.frame([&] { orvane::update(*app, platform); });
  const orvane::WindowPlacement placement{0, 0, 1280, 720, 1.0f, true};
  const orvane::AccessibleTree before = orvane::accessible_tree(describer.last_frame(), placement);
  describer.post_nav(orvane::NavCommand::Next);
  ui.frame([&] { orvane::update(*app, platform); });
  const orvane::AccessibleTree after = orvane::accessible_tree(describer.last_frame(), placement);
  const orvane::atspi::TreeIndex old_index(before);
  for (auto _ : state) {
    orvane::atspi::TreeIndex index(after);
    auto events = orvane::atspi::tree_events(old_index, index);
    benchmark::DoNotOptimize(events);
  }
}
BENCHMARK(BM_BridgeTakesAChangedTree)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
