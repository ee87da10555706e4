#pragma once
// The global queue of clicked tray-menu item identifiers. The tray fills it
// from GTK's callbacks on the GUI thread; only the frame routine takes events
// out, one per frame, so no lock is needed.
#include <optional>
#include <string>

namespace orvane {

void push_menu_event(std::string item_id);
std::optional<std::string> try_take_menu_event();
void clear_menu_events();
bool has_menu_events();

}  // namespace orvane
