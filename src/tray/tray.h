#pragma once
// The notification-area icon and its menu (GTK 3 + AppIndicator, loaded at
// run time so the launcher runs without them).
#include <poll.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/images.h"

namespace orvane {

struct TrayMenuItem {
  enum class Kind { Normal, WithIcon, Separator };
  Kind kind = Kind::Normal;
  std::string id;
  std::string text;
  std::shared_ptr<const RgbaImage> icon;  // only for WithIcon; empty when it could not be decoded
};

// Keeps the icon and its menu alive; removing it removes the icon.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // True while the icon can be seen: a notification host shows the item or
  // an XEmbed tray holds the icon. Hosts and trays come and go while the
  // launcher runs, so ask at the moment it matters.
  virtual bool icon_shown() const = 0;
};

// Whether a window hidden now could be brought back through the tray.
inline bool tray_icon_shown(const std::unique_ptr<TrayIcon>& tray) { return tray && tray->icon_shown(); }

// Builds the icon from pixels, the menu and the tooltip; nothing on any failure.
std::unique_ptr<TrayIcon> create_tray_icon(std::vector<TrayMenuItem> menu, const RgbaImage& icon,
                                           std::string_view tooltip);

// The tray's share of the event loop's wait, so a menu click, a hover in a
// menu the launcher draws itself or a toolkit timer wakes the loop at once.
// prepare_tray_wait appends the file descriptors the desktop toolkit wants
// watched and lowers `timeout_ms` (-1: no limit) to its next timer; after
// the wait, finish_tray_wait takes the same entries with their `revents`,
// runs what is ready and returns true when a menu item was clicked or the
// icon may have come or gone (see TrayIcon::icon_shown). Without a tray both
// do nothing. GUI thread only, always in pairs.
void prepare_tray_wait(std::vector<pollfd>& fds, int& timeout_ms);
bool finish_tray_wait(std::span<pollfd> fds);

// GTK's accessibility bridge, through which a screen reader reads the
// tray's menu, asks the session bus for the accessibility bus as GTK starts:
// on a desktop where no assistive technology runs, that starts the
// accessibility bus, its daemon and the registry (some 20 MB) for nothing.
// hold_back_toolkit_bridge keeps GTK from starting its bridge by itself;
// call it first thing in main, before any thread starts (it changes the
// environment). A variable NO_AT_BRIDGE=1 of the user's own stays in force.
void hold_back_toolkit_bridge();
// An assistive technology wants the launcher's objects: the tray's menu is
// put on the accessibility bus as well, once, or as soon as the tray's GTK
// has started. GUI thread; cheap enough for every turn of the loop.
void show_tray_to_readers();

// Removes whatever the tray wrote to disk; safe to call more than once and
// from the exit path.
void remove_tray_files();

}  // namespace orvane
