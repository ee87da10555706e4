#include "accessibility/atspi_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvane::atspi {

namespace {

struct RoleInfo {
  std::uint32_t number;
  std::string_view name;
};

// AtspiRole numbers and the names libatspi gives them.
constexpr RoleInfo kRoles[] = {
    {2, "alert"},        {16, "dialog"},    {23, "frame"},       {27, "image"},         {29, "label"},
    {31, "list"},        {32, "list item"}, {35, "menu item"},   {39, "panel"},         {41, "popup menu"},
    {43, "push button"}, {49, "scroll pane"}, {61, "text"},      {73, "paragraph"},     {75, "application"},
    {83, "heading"},     {101, "notification"},
};

void set_state(StateWords& words, std::uint32_t state) { words[state / 32] |= 1u << (state % 32); }

}  // namespace

std::uint32_t role_number(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Panel: return 39;
    case AccessibleRole::PushButton: return 43;
    case AccessibleRole::Label: return 29;
    case AccessibleRole::Paragraph: return 73;
    case AccessibleRole::Text: return 61;
    case AccessibleRole::Heading: return 83;
    case AccessibleRole::List: return 31;
    case AccessibleRole::ListItem: return 32;
    case AccessibleRole::Image: return 27;
    case AccessibleRole::ScrollPane: return 49;
    case AccessibleRole::Dialog: return 16;
    case AccessibleRole::Notification: return 101;
    case AccessibleRole::Alert: return 2;
    case AccessibleRole::PopupMenu: return 41;
    case AccessibleRole::MenuItem: return 35;
  }
  return 39;
}

std::string_view role_name(std::uint32_t number) {
  for (const RoleInfo& role : kRoles)
    if (role.number == number) return role.name;
  return "unknown";
}

StateWords state_words(const AccessibleNode& node) {
  StateWords words{};
  if (node.states & kShowing) {
    set_state(words, kStateShowing);
    set_state(words, kStateVisible);
  }
  if (node.states & kEnabled) {
    set_state(words, kStateEnabled);
    set_state(words, kStateSensitive);
  }
  if (node.states & kFocusable) set_state(words, kStateFocusable);
  if (node.states & kFocused) set_state(words, kStateFocused);
  if (node.states & kSelectable) set_state(words, kStateSelectable);
  if (node.states & kSelected) set_state(words, kStateSelected);
  if (node.states & kModal) set_state(words, kStateModal);
  if (node.role == AccessibleRole::Text) {
    set_state(words, kStateMultiLine);
    set_state(words, kStateReadOnly);
  }
  return words;
}

StateWords frame_state_words(bool window_active) {
  StateWords words{};
  for (std::uint32_t state : {kStateEnabled, kStateSensitive, kStateShowing, kStateVisible, kStateResizable})
    set_state(words, state);
  if (window_active) set_state(words, kStateActive);
  return words;
}

std::string object_name(std::uint32_t id) { return id == kFrameId ? "frame" : "n" + std::to_string(id); }

std::optional<std::uint32_t> parse_object_name(std::string_view name) {
  if (name == "frame") return kFrameId;
  if (name.size() < 2 || name[0] != 'n' || name[1] == '0') return std::nullopt;
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), id);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return id;
}

// --- Text by characters ------------------------------------------------------

TextDocument::TextDocument(std::string text) : text_(std::move(text)) {
  starts_.reserve(text_.size() + 1);
  for (std::uint32_t i = 0; i < text_.size(); ++i)
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) starts_.push_back(i);
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
}

std::string TextDocument::slice(int start, int end) const {
  const int count = character_count();
  if (end < 0 || end > count) end = count;
  start = std::clamp(start, 0, count);
  if (start >= end) return {};
  return text_.substr(starts_[start], starts_[end] - starts_[start]);
}

char TextDocument::ascii_at(int offset) const {
  if (offset < 0 || offset >= character_count()) return 0;
  const char c = text_[starts_[offset]];
  return static_cast<unsigned char>(c) < 0x80 ? c : 0;
}

bool TextDocument::is_space(int offset) const {
  const char c = ascii_at(offset);
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

TextDocument::Range TextDocument::segment_at(int offset, std::uint32_t granularity) const {
  const int count = character_count();
  if (count == 0) return {0, 0};
  offset = std::clamp(offset, 0, count - 1);
  int start = offset, end = offset + 1;
  switch (granularity) {
    case 0:  // a character
      break;
    case 1: {  // a word with the spaces after it; on a space, the word before it
      int p = offset;
      while (p > 0 && is_space(p)) --p;
      start = p;
      while (start > 0 && !is_space(start - 1)) --start;
      end = p;
      while (end < count && !is_space(end)) ++end;
      while (end < count && is_space(end)) ++end;
      break;
    }
    case 2: {  // a sentence: up to ". ", "! ", "? " or a line's end, with the spaces after it
      const auto ends_sentence = [this](int i) {
        const char c = ascii_at(i);
        return c == '\n' || ((c == '.' || c == '!' || c == '?') && is_space(i + 1));
      };
      while (start > 0 && !ends_sentence(start - 1)) --start;
      while (start < offset && is_space(start)) ++start;
      end = offset;
      while (end < count && !ends_sentence(end)) ++end;
      if (end < count) ++end;
      while (end < count && is_space(end) && ascii_at(end - 1) != '\n') ++end;
      break;
    }
    default:  // a line (paragraph) with its line break
      while (start > 0 && ascii_at(start - 1) != '\n') --start;
      end = offset;
      while (end < count && ascii_at(end) != '\n') ++end;
      if (end < count) ++end;
      break;
  }
  return {start, end};
}

std::uint32_t granularity_of_boundary(std::uint32_t boundary) {
  switch (boundary) {
    case 0: return 0;
    case 1:
    case 2: return 1;
    case 3:
    case 4: return 2;
    default: return 3;
  }
}

// --- The tree's links ---------------------------------------------------------

TreeIndex::TreeIndex(AccessibleTree tree) : tree_(std::move(tree)) {
  at_.reserve(tree_.nodes.size());
  children_[kFrameId];
  for (std::size_t i = 0; i < tree_.nodes.size(); ++i) {
    const AccessibleNode& node = tree_.nodes[i];
    if (node.id == kFrameId || at_.contains(node.id)) continue;  // an id described twice keeps its first place
    // A parent not described (yet) makes the node a child of the window.
    const std::uint32_t parent = at_.contains(node.parent) ? node.parent : kFrameId;
    at_.emplace(node.id, i);
    children_[parent].push_back(node.id);
  }
}

const AccessibleNode* TreeIndex::node(std::uint32_t id) const {
  const auto found = at_.find(id);
  return found == at_.end() ? nullptr : &tree_.nodes[found->second];
}

const std::vector<std::uint32_t>& TreeIndex::children(std::uint32_t id) const {
  static const std::vector<std::uint32_t> kNone;
  const auto found = children_.find(id);
  return found == children_.end() ? kNone : found->second;
}

std::uint32_t TreeIndex::parent(std::uint32_t id) const {
  const AccessibleNode* n = node(id);
  return n && at_.contains(n->parent) ? n->parent : kFrameId;
}

int TreeIndex::index_in_parent(std::uint32_t id) const {
  if (id == kFrameId) return 0;
  const auto& siblings = children(parent(id));
  const auto found = std::find(siblings.begin(), siblings.end(), id);
  return found == siblings.end() ? -1 : static_cast<int>(found - siblings.begin());
}

std::array<int, 4> TreeIndex::extents(std::uint32_t id, std::uint32_t coord_type) const {
  const float s = tree_.scale;
  std::array<int, 4> box{0, 0, tree_.window_width, tree_.window_height};
  if (const AccessibleNode* n = node(id)) {
    box = {static_cast<int>(std::lround(n->rect.x * s)), static_cast<int>(std::lround(n->rect.y * s)),
           static_cast<int>(std::lround(n->rect.width * s)), static_cast<int>(std::lround(n->rect.height * s))};
  } else if (id != kFrameId) {
    return {0, 0, 0, 0};
  }
  if (coord_type == 0) {
    box[0] += tree_.window_x;
    box[1] += tree_.window_y;
  } else if (coord_type == 2 && id != kFrameId && parent(id) != kFrameId) {
    const auto outer = extents(parent(id), 1);
    box[0] -= outer[0];
    box[1] -= outer[1];
  } else if (coord_type == 2) {
    // The frame's parent is the desktop: its position there is the screen's.
    if (id == kFrameId) box[0] += tree_.window_x, box[1] += tree_.window_y;
  }
  return box;
}

std::optional<std::uint32_t> TreeIndex::object_at(int x, int y, std::uint32_t coord_type) const {
  if (coord_type == 0) x -= tree_.window_x, y -= tree_.window_y;
  if (x < 0 || y < 0 || x >= tree_.window_width || y >= tree_.window_height) return std::nullopt;
  std::uint32_t found = kFrameId;
  // Nodes come parents first, so the last hit is the deepest (and the
  // topmost of siblings drawn later).
  for (const AccessibleNode& n : tree_.nodes) {
    if (!(n.states & kShowing) || node(n.id) != &n) continue;
    const auto box = extents(n.id, 1);
    if (x >= box[0] && y >= box[1] && x < box[0] + box[2] && y < box[1] + box[3]) found = n.id;
  }
  return found;
}

// --- What changed ---------------------------------------------------------------

namespace {

Event state_event(std::uint32_t id, std::string detail, bool on) {
  return {id, "Object", "StateChanged", std::move(detail), on ? 1 : 0, 0, Event::Value::Int, {}, 0};
}

void state_changes(std::vector<Event>& events, std::uint32_t id, const AccessibleNode& before,
                   const AccessibleNode& after) {
  struct Named {
    std::uint32_t bit;
    const char* first;
    const char* second;
  };
  // Focus is left to the focus events at the end.
  constexpr Named kStates[] = {{kShowing, "showing", "visible"},
                               {kEnabled, "enabled", "sensitive"},
                               {kSelected, "selected", nullptr},
                               {kFocusable, "focusable", nullptr}};
  const std::uint32_t changed = before.states ^ after.states;
  for (const Named& state : kStates) {
    if (!(changed & state.bit)) continue;
    const bool on = (after.states & state.bit) != 0;
    events.push_back(state_event(id, state.first, on));
    if (state.second) events.push_back(state_event(id, state.second, on));
  }
}

void children_changes(std::vector<Event>& events, std::uint32_t parent, const std::vector<std::uint32_t>& before,
                      const std::vector<std::uint32_t>& after) {
  if (before == after) return;
  for (std::size_t i = before.size(); i-- > 0;)
    if (std::find(after.begin(), after.end(), before[i]) == after.end())
      events.push_back({parent, "Object", "ChildrenChanged", "remove", static_cast<int>(i), 0, Event::Value::Object,
                        {}, before[i]});
  for (std::size_t i = 0; i < after.size(); ++i)
    if (std::find(before.begin(), before.end(), after[i]) == before.end())
      events.push_back({parent, "Object", "ChildrenChanged", "add", static_cast<int>(i), 0, Event::Value::Object, {},
                        after[i]});
}

}  // namespace

std::vector<Event> tree_events(const TreeIndex& before, const TreeIndex& after) {
  std::vector<Event> events;
  const AccessibleTree& was = before.tree();
  const AccessibleTree& now = after.tree();

  // Objects that went, and the children of every object that stayed.
  children_changes(events, kFrameId, before.children(kFrameId), after.children(kFrameId));
  for (const AccessibleNode& node : now.nodes) {
    const AccessibleNode* old = before.node(node.id);
    if (!old || after.node(node.id) != &node) continue;
    children_changes(events, node.id, before.children(node.id), after.children(node.id));
    if (old->name != node.name)
      events.push_back({node.id, "Object", "PropertyChange", "accessible-name", 0, 0, Event::Value::Text, node.name, 0});
    if (old->description != node.description)
      events.push_back({node.id, "Object", "PropertyChange", "accessible-description", 0, 0, Event::Value::Text,
                        node.description, 0});
    state_changes(events, node.id, *old, node);
  }
  if (was.window_title != now.window_title)
    events.push_back({kFrameId, "Object", "PropertyChange", "accessible-name", 0, 0, Event::Value::Text,
                      now.window_title, 0});

  // The window's activation, then the focus inside it.
  const bool first = was.nodes.empty() && !was.window_active;
  if (was.window_active != now.window_active || (first && now.window_active)) {
    events.push_back({kFrameId, "Window", now.window_active ? "Activate" : "Deactivate", "", 0, 0, Event::Value::Text,
                      now.window_title, 0});
    events.push_back(state_event(kFrameId, "active", now.window_active));
  }
  const std::uint32_t old_focus = before.node(was.focused) ? was.focused : 0;
  const std::uint32_t new_focus = after.node(now.focused) ? now.focused : 0;
  const bool regained = now.window_active && !was.window_active;
  if (old_focus != new_focus || (regained && new_focus)) {
    if (old_focus && old_focus != new_focus && after.node(old_focus)) events.push_back(state_event(old_focus, "focused", false));
    if (new_focus) {
      events.push_back(state_event(new_focus, "focused", true));
      events.push_back({new_focus, "Focus", "Focus", "", 0, 0, Event::Value::Int, {}, 0});
    }
  }
  return events;
}

}  // namespace orvane::atspi
