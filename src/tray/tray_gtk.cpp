#include "tray/tray.h"

// Placeholder until the GTK + AppIndicator tray lands: no tray icon.
namespace orvane {

std::unique_ptr<TrayIcon> create_tray_icon(std::vector<TrayMenuItem>, const RgbaImage&, std::string_view) {
  return nullptr;
}
void pump_tray_events() {}
void remove_tray_files() {}

}  // namespace orvane
