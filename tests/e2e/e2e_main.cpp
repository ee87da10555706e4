// The end-to-end build of the launcher. It announces every run of the frame
// routine and what became of it on standard output ("frame N", then
// "presented N", or "kept N" when it put nothing new on the screen), so
// tests wait for a fresh frame instead of sleeping, and each time it makes
// its fonts again for a new scale ("fonts S"). It asks
// the version service the test hands it at run time:
//   ORVANE_E2E_UPDATE_SERVICE  its address (https://localhost:PORT/t/e2e);
//                              unset or empty: no update check is made
//   ORVANE_E2E_UPDATE_CA       the certificate authority to trust for it
// so that every test can run its own service on a port of its own.
// It also reads its own frame description, as an assistive technology
// would, and announces where the focus is and what the status line says;
// and it has a game controller the tests drive (virtual_controller.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "accessibility/atspi_model.h"
#include "main/program.h"
#include "shell/frame_description.h"
#include "virtual_controller.h"

namespace {

void announce(const char* what, std::uint64_t frame) {
  std::printf("%s %llu\n", what, static_cast<unsigned long long>(frame));
  std::fflush(stdout);
}

// "focus <role>|<name>|<enabled 0/1>" whenever the focus, its name or its
// state changes; "status <text>" whenever the status line does.
void announce_description() {
  static std::string last_focus, last_status;
  const orvane::FrameDescription& frame = orvane::describer().last_frame();
  if (!frame.window_showing) return;
  std::string focus = "(none)";
  if (const orvane::WidgetDescription* w = frame.find(frame.focused))
    focus = std::string(orvane::atspi::role_of(*w).name) + "|" + w->name + "|" +
            ((w->states & orvane::widget_state::kEnabled) ? "1" : "0");
  std::string status;
  for (const orvane::WidgetDescription& w : frame.widgets())
    if (w.role == orvane::Role::StatusLine) status = w.name;
  if (focus != last_focus) std::printf("focus %s\n", focus.c_str());
  if (status != last_status && !status.empty()) std::printf("status %s\n", status.c_str());
  last_focus = focus;
  last_status = status;
}

const char* env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main() {
  orvane::ProgramParts parts;
  parts.update_service.base_url = env_or_empty("ORVANE_E2E_UPDATE_SERVICE");
  parts.update_service.ca_file = env_or_empty("ORVANE_E2E_UPDATE_CA");
  parts.update_service.token = "e2e-test-token";
  parts.update_service.platform = orvane::platform_key();
  parts.observer = {[](std::uint64_t frame) {
                      announce_description();
                      announce("frame", frame);
                    },
                    [](std::uint64_t frame) { announce("presented", frame); },
                    [](float scale) {
                      std::printf("fonts %g\n", static_cast<double>(scale));
                      std::fflush(stdout);
                    },
                    [](std::uint64_t frame) { announce("kept", frame); }};
  orvane::describer().set_reader_attached(true);
  orvane::start_virtual_controller();
  orvane::run_program(parts);
}
