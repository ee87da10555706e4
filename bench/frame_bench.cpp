// Cost of one frame routine call for the main view, headless.
#include <benchmark/benchmark.h>

#include "main/launcher_app.h"
#include "support/ui_fixture.h"

namespace {

using orvane::testing::FakePlatform;
using orvane::testing::UiHarness;

void BM_MainViewFrame(benchmark::State& state) {
  UiHarness ui(ImVec2(1280, 720));
  FakePlatform platform;
  orvane::CreationServices services;
  services.read_acceptance = [] { return true; };
  auto app = orvane::create_launcher_app(platform, services);
  ui.move_to(ImVec2(640, 300));
  for (int i = 0; i < 3; ++i) ui.frame([&] { orvane::update(*app, platform); });
  ImGuiIO& io = ImGui::GetIO();
  for (auto _ : state) {
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 0.25f;
    ImGui::NewFrame();
    orvane::update(*app, platform);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_MainViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
