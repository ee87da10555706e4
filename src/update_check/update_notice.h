#pragma once
// The banner that announces a newer launcher, and the per-frame poll.
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform.h"
#include "update_check/update_types.h"

namespace orvane {

// Takes the check's one message if it has arrived: UpdateAvailable replaces
// `update_info`, NoUpdate leaves it; either way the receiver is dropped.
void poll_update(std::optional<UpdateReceiver>& receiver, std::optional<UpdateInfo>& update_info);

// Only http and https addresses are handed to the desktop's opener.
bool is_web_address(std::string_view url);

// Contents of the banner panel: "<notice> : v<version>" and a Download button.
void draw_update_banner(Platform& platform, std::string_view update_available, std::string_view download_button,
                        const std::string& version, const std::string& download_url);

}  // namespace orvane
