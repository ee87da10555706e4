#pragma once
// The tray's menu built from the catalogue, and the tray made from it.
#include <memory>
#include <vector>

#include "library/catalogue.h"
#include "pictures/decoded_images.h"
#include "tray/tray.h"

namespace orvane {

// "Ouvrir Orvane Studio Launcher", separator, one item per game, separator,
// "Quitter"; the games' icons are taken from `pictures` (see take_decoded).
std::vector<TrayMenuItem> build_tray_menu(const std::vector<GameEntry>& games, DecodeQueue* pictures);

// The menu, the decoded app icon and the tray, as the creation routine builds them.
std::unique_ptr<TrayIcon> build_tray(const std::vector<GameEntry>& games, DecodeQueue* pictures);

}  // namespace orvane
