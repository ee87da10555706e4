// The end-to-end build of the launcher. It announces every run of the frame
// routine and every presented frame on standard output ("frame N",
// "presented N"), so tests wait for a fresh frame instead of sleeping, and
// each time it makes its fonts again for a new scale ("fonts S"). It asks
// the version service the test hands it at run time:
//   ORVANE_E2E_UPDATE_SERVICE  its address (https://localhost:PORT/t/e2e);
//                              unset or empty: no update check is made
//   ORVANE_E2E_UPDATE_CA       the certificate authority to trust for it
// so that every test can run its own service on a port of its own.
#include <cstdio>
#include <cstdlib>

#include "main/program.h"

namespace {

void announce(const char* what, std::uint64_t frame) {
  std::printf("%s %llu\n", what, static_cast<unsigned long long>(frame));
  std::fflush(stdout);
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
  parts.observer = {[](std::uint64_t frame) { announce("frame", frame); },
                    [](std::uint64_t frame) { announce("presented", frame); },
                    [](float scale) {
                      std::printf("fonts %g\n", static_cast<double>(scale));
                      std::fflush(stdout);
                    }};
  orvane::run_program(parts);
}
