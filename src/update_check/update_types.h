#pragma once
// What the update check finds out, and how it reaches the GUI thread.
#include <string>
#include <variant>

#include "update_check/channel.h"

namespace orvane {

// A newer launcher that the user may download; both texts exactly as the
// service sent them.
struct UpdateInfo {
  std::string version;
  std::string download_url;
  bool operator==(const UpdateInfo&) const = default;
};

struct UpdateAvailable {
  UpdateInfo info;
};
struct NoUpdate {};

// The one message the check thread sends.
using UpdateCheckResult = std::variant<NoUpdate, UpdateAvailable>;

using UpdateChannel = OneShotChannel<UpdateCheckResult>;
using UpdateReceiver = UpdateChannel::Receiver;

}  // namespace orvane
