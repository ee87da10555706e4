// The description allocates nothing per frame once its buffers have grown,
// with or without a reader: a screen made only of described widgets is
// drawn while the heap's operator new is counted. (The toolkit itself
// allocates through its own allocator, not counted here.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "shell/frame_description.h"
#include "shell/layout.h"
#include "shell/paint.h"
#include "support/ui_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// AddressSanitizer supplies its own allocator, so the replacement operator new below is left out
// and the test skips rather than count.
#define ORVANE_COUNTS_ALLOCATIONS 0
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_COUNTS_ALLOCATIONS 0
#endif
#ifndef ORVANE_COUNTS_ALLOCATIONS
#define ORVANE_COUNTS_ALLOCATIONS 1
#endif

namespace {
// Atomic so that allocations from any thread are counted without a race.
std::atomic<long> g_allocations{0};
}
#if ORVANE_COUNTS_ALLOCATIONS
void* operator new(std::size_t size) {
  ++g_allocations;
  // malloc(0) may return null, so a zero-byte request asks for one byte instead of throwing
  // bad_alloc.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both delete forms free with the C heap, matching the malloc in the counting operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace orvane::testing {
namespace {

// Every name and text is longer than a small-string buffer, so a per-frame copy into a fresh
// string would reach the heap and show in the count.
void screen() {
  begin_panel("panel", ImVec2(0, 0), ImVec2(1280, 720), rgba(0, 0, 0));
  {
    const DescribedGroup dialog(Role::Dialog, "dialog", "A dialog with a long enough name to leave the small buffer",
                                ImVec2(100, 100), ImVec2(600, 600));
    describe(Role::Label, "label", "A label with a long enough text to leave the small buffer", ImVec2(120, 120),
             ImVec2(500, 140));
    button({"one", Role::PushButton, "A button with a long enough name to leave the small buffer", ImVec2(120, 500),
            ImVec2(300, 540)});
    button({"two", Role::PushButton, "Another button with a long enough name for the heap", ImVec2(320, 500),
            ImVec2(500, 540), false});
    ImGui::SetCursorScreenPos(ImVec2(120, 160));
    begin_scroll_area("area", ImVec2(300, 100), true);
    document_pane("The document", true, "A text long enough to be kept on the heap, and more words.", 13.0f, 280.0f);
    ImGui::Dummy(ImVec2(280, 400));
    end_scroll_area();
  }
  end_panel();
}

TEST(DescriptionAllocations, NoneOnceTheBuffersHaveGrown) {
  if (!ORVANE_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer counts the heap itself";
  // Both reader states are run, since a frame with no reader may keep fewer widgets and no names,
  // which takes a different path.
  for (bool reader : {false, true}) {
    UiHarness ui;
    describer().set_reader_attached(reader);
    const std::function<void()> body = [] {
      describer().begin_frame(true, "Frame", "fr_FR.UTF-8");
      screen();
      describer().end_frame();
    };
    const long start = g_allocations.load();
    // The first frame, then a posted Next that focuses a widget and draws its ring, then five
    // frames, let every buffer reach its full size before the baseline is taken.
    ui.frame(body);
    describer().post_nav(NavCommand::Next);  // the focus on a widget, with its ring
    for (int i = 0; i < 5; ++i) ui.frame(body);
    const long before = g_allocations.load();
    // Checks that the counter works at all, so that a zero below means something.
    EXPECT_GT(before, start) << "the count works: the first frames grow the buffers";
    for (int i = 0; i < 10; ++i) ui.frame(body);
    EXPECT_EQ(g_allocations.load() - before, 0) << (reader ? "with" : "without") << " a reader";
    // A focused widget shows the focus path ran through the ten counted frames.
    EXPECT_NE(describer().last_frame().focused, 0u);
  }
}

}  // namespace
}  // namespace orvane::testing
