#include "update_check/update_check.h"

#include <system_error>
#include <thread>
#include <utility>

namespace orvane {

std::optional<UpdateReceiver> spawn_check(CheckConfig config) {
  auto [sender, receiver] = UpdateChannel::make();
  try {
    std::thread([config = std::move(config), sender = std::move(sender)]() mutable {
      std::optional<CheckOutcome> outcome;
      try {
        outcome = check_once(config);
      } catch (...) {
        // Out of memory in the middle of a check: it simply found nothing.
        outcome = CheckOutcome{CheckOutcome::Kind::Failure, std::nullopt, {}};
      }
      if (!outcome) return;  // no client: the GUI keeps waiting, harmlessly
      if (outcome->kind == CheckOutcome::Kind::Newer && outcome->info) {
        sender.send(UpdateAvailable{std::move(*outcome->info)});
      } else {
        sender.send(NoUpdate{});
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread, no update check: the launcher runs on without it, as it
    // does without the tray or the decoder's thread.
    return std::nullopt;
  }
  return std::move(receiver);
}

}  // namespace orvane
