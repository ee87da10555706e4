// The end-to-end build announces every run of the frame routine and every
// presented frame on standard output, so tests wait for a fresh frame
// instead of sleeping. It also reads its own frame description, as an
// assistive technology would, and announces where the focus is and what
// the status line says; and it has a game controller the tests drive.
#include <cstdio>
#include <string>

#include "main/sdl_platform.h"
#include "shell/frame_description.h"
#include "virtual_controller.h"

namespace orvane {

namespace {

void announce(const char* what, std::uint64_t frame) {
  std::printf("%s %llu\n", what, static_cast<unsigned long long>(frame));
  std::fflush(stdout);
}

// "focus <role>|<name>|<enabled 0/1>" whenever the focus, its name or its
// state changes; "status <text>" whenever the status line does.
void announce_description() {
  static std::string last_focus, last_status;
  const FrameDescription& frame = describer().last_frame();
  if (!frame.window_showing) return;
  std::string focus = "(none)";
  if (const WidgetDescription* w = frame.find(frame.focused))
    focus = std::string(role_name(w->role)) + "|" + w->name + "|" + ((w->states & widget_state::kEnabled) ? "1" : "0");
  std::string status;
  for (const WidgetDescription& w : frame.widgets())
    if (w.role == Role::StatusLine) status = w.name;
  if (focus != last_focus) std::printf("focus %s\n", focus.c_str());
  if (status != last_status && !status.empty()) std::printf("status %s\n", status.c_str());
  last_focus = focus;
  last_status = status;
}

}  // namespace

LoopObserver program_loop_observer() {
  describer().set_reader_attached(true);
  start_virtual_controller();
  return {[](std::uint64_t frame) {
            announce_description();
            announce("frame", frame);
          },
          [](std::uint64_t frame) { announce("presented", frame); }};
}

}  // namespace orvane
