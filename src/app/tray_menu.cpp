/*
 * Builds the tray's menu from the game list and hands it, with the decoded app icon, to
 * create_tray_icon; the menu is built first, so every game's icon is taken from `pictures` before
 * the app icon is.
 */
#include "app/tray_menu.h"

#include <string>

#include "pictures/assets.h"

namespace orvane {

std::vector<TrayMenuItem> build_tray_menu(const std::vector<GameEntry>& games, DecodeQueue* pictures) {
  std::vector<TrayMenuItem> items;
  items.push_back({TrayMenuItem::Kind::Normal, "show_launcher", "Ouvrir Orvane Studio Launcher", nullptr});
  items.push_back({TrayMenuItem::Kind::Separator, {}, {}, nullptr});
  // An item's identifier carries the game's position in `games`, so the third game becomes
  // "launch_game:2".
  for (std::size_t i = 0; i < games.size(); ++i) {
    // Each game's icon is decoded just before its item is added.
    items.push_back({TrayMenuItem::Kind::WithIcon, "launch_game:" + std::to_string(i), std::string(games[i].title),
                     take_decoded(pictures, games[i].icon_path)});
  }
  items.push_back({TrayMenuItem::Kind::Separator, {}, {}, nullptr});
  items.push_back({TrayMenuItem::Kind::Normal, "quit", "Quitter", nullptr});
  return items;
}

std::unique_ptr<TrayIcon> build_tray(const std::vector<GameEntry>& games, DecodeQueue* pictures) {
  // The games' icons are taken even when the tray is then given up for want of the app icon.
  auto menu = build_tray_menu(games, pictures);
  const SharedImage icon = take_decoded(pictures, kAppIconPath);
  if (!icon) return nullptr;  // no icon image: no tray at all
  return create_tray_icon(std::move(menu), *icon, "Orvane Studio Launcher");
}

}  // namespace orvane
