/*
 * Keeps clicked tray-menu item ids first in, first out, so ids are taken in click order; an empty
 * queue gives nothing.
 */
#include "tray/menu_events.h"

#include <deque>

namespace orvane {

namespace {
// A function-local static, so the queue exists before its first use.
std::deque<std::string>& queue() {
  static std::deque<std::string> events;
  return events;
}
}  // namespace

void push_menu_event(std::string item_id) { queue().push_back(std::move(item_id)); }

std::optional<std::string> try_take_menu_event() {
  auto& q = queue();
  if (q.empty()) return std::nullopt;
  std::string id = std::move(q.front());
  q.pop_front();
  return id;
}

void clear_menu_events() { queue().clear(); }
bool has_menu_events() { return !queue().empty(); }

}  // namespace orvane
