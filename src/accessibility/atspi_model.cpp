/*
 * Builds the AT-SPI 2 view of a frame's tree without D-Bus: role and state numbers, object path
 * names and their parsing, and a text addressed by characters with word, sentence and line
 * segments. TreeIndex takes one frame's tree, puts the frame first, and maps each id to its place
 * and each parent to its children; every geometry query (extents, widget_at, character boxes,
 * offset_at_point) reads that index and the window placement. tree_events compares an index of the
 * last frame with one of the new frame and lists events in a fixed order: defunct objects first,
 * then children, name, state and caret changes per widget, then the window's activation, and focus
 * last. accessible_tree builds the tree the index is made from, clearing the showing flag
 * everywhere when the window is not shown.
 */
#include "accessibility/atspi_model.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace orvane::atspi {

using namespace widget_state;

namespace {

// Sets bit `state` of the 64 across two words: state 25 is word 0 bit 25, state 43 is word 1 bit
// 11. Only states below 64 fit.
void set_state(StateWords& words, std::uint32_t state) { words[state / 32] |= 1u << (state % 32); }

}  // namespace

// The single table of roles; the switch covers each Role it names, and a value outside them falls
// through to panel.
RoleInfo role_of(const WidgetDescription& widget) {
  switch (widget.role) {
    case Role::Frame: return {23, "frame"};
    case Role::Dialog: return {16, "dialog"};
    case Role::Panel: return {39, "panel"};
    case Role::ScrollPane: return {49, "scroll pane"};
    case Role::PushButton: return {43, "push button"};
    case Role::Label: return {29, "label"};
    case Role::Heading: return {83, "heading"};
    case Role::Paragraph: return {73, "paragraph"};
    case Role::Document: return {61, "text"};  // a read-only text, read through the Text interface
    case Role::List: return {31, "list"};
    case Role::ListItem: return {32, "list item"};
    case Role::Image: return {27, "image"};
    // The status line is a notification too: Orca speaks one when it shows
    // (an alert that shows is not spoken, a status bar only on request).
    case Role::Notification:
    case Role::StatusLine: return {101, "notification"};
    case Role::Menu: return {33, "menu"};
    case Role::MenuItem:
      // A checkable menu item reports as a radio menu item whether it is checked or not; the
      // checked state is carried by state_words.
      if (widget.states & kCheckable) return {45, "radio menu item"};
      return {35, "menu item"};
    case Role::ToolTip: return {64, "tool tip"};
  }
  return {39, "panel"};
}

StateWords state_words(const WidgetDescription& widget, bool window_active) {
  StateWords words{};
  struct Mapped {
    std::uint32_t bit;
    std::uint32_t first, second;  // second 0: none
  };
  // Showing also sets visible and enabled also sets sensitive; a `second` of 0 means none, which
  // works because no mapped second state is numbered 0.
  constexpr Mapped kMapped[] = {
      {kShowing, kStateShowing, kStateVisible},
      {kEnabled, kStateEnabled, kStateSensitive},
      {kFocusable, kStateFocusable, 0},
      {kFocused, kStateFocused, 0},
      {kSelectable, kStateSelectable, 0},
      {kSelected, kStateSelected, 0},
      {kCheckable, kStateCheckable, 0},
      {kChecked, kStateChecked, 0},
      {kExpandable, kStateExpandable, 0},
      {kExpanded, kStateExpanded, 0},
      {kModal, kStateModal, 0},
  };
  for (const Mapped& m : kMapped) {
    if (!(widget.states & m.bit)) continue;
    set_state(words, m.first);
    if (m.second) set_state(words, m.second);
  }
  // A document is multi-line read-only text, matching the "text" role it gets from role_of.
  if (widget.role == Role::Document) {
    set_state(words, kStateMultiLine);
    set_state(words, kStateReadOnly);
  }
  // A modal dialog is the window a reader is in, as a GTK dialog is: active
  // with the window (else Orca counts it as an unfocused dialog).
  if (widget.role == Role::Dialog && (widget.states & kModal) && window_active) set_state(words, kStateActive);
  if (widget.role == Role::Frame) {
    // The window can always be used, and is active while it has the focus.
    set_state(words, kStateEnabled);
    set_state(words, kStateSensitive);
    set_state(words, kStateResizable);
    if (window_active) set_state(words, kStateActive);
  }
  return words;
}

// Inverse of parse_object_name: id 42 gives "n42", and with appearance 3 "n42_3". The frame is
// "frame" whatever its appearance.
std::string object_name(ImGuiID id, std::uint32_t appearance) {
  if (id == kFrameWidgetId) return "frame";
  std::string name = "n" + std::to_string(id);
  if (appearance != 0) name += "_" + std::to_string(appearance);
  return name;
}

std::optional<ObjectName> parse_object_name(std::string_view name) {
  if (name == "frame") return ObjectName{kFrameWidgetId, 0};
  // A number written as object_name writes it: digits, no leading zero.
  const auto number = [](std::string_view digits, std::uint32_t& value) {
    // An empty string and a leading zero are refused, so each number has one spelling: "n042" and
    // "n0" do not parse, and appearance 0 is only written by leaving the suffix off.
    if (digits.empty() || digits[0] == '0') return false;
    // from_chars fails on a value beyond 32 bits, and the end check refuses trailing characters,
    // as in "n12x".
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
  };
  // A name shorter than two characters, such as "n" alone, has no digits and is not ours.
  if (name.size() < 2 || name[0] != 'n') return std::nullopt;
  const std::string_view rest = name.substr(1);
  const std::size_t cut = rest.find('_');
  ObjectName parsed;
  // With no '_' the cut is npos and the whole rest is the id. "n<frame id>" is refused, since the
  // frame's only name is "frame".
  if (!number(rest.substr(0, cut), parsed.id) || parsed.id == kFrameWidgetId) return std::nullopt;
  // "n42_" leaves empty digits and is refused, as is "n42_0".
  if (cut != std::string_view::npos && !number(rest.substr(cut + 1), parsed.appearance)) return std::nullopt;
  return parsed;
}

// --- Text by characters ------------------------------------------------------

bool has_text(const WidgetDescription& widget) {
  // A document always has text; any other widget only when the line starts of its painted
  // characters were described.
  return widget.role == Role::Document || !widget.layout.line_starts.empty();
}

const std::string& text_of(const WidgetDescription& widget) {
  return widget.role == Role::Document ? widget.text : widget.name;
}

TextDocument::TextDocument(std::string text, std::vector<int> line_starts)
    : text_(std::move(text)), line_starts_(std::move(line_starts)) {
  // Records the byte offset of each UTF-8 lead byte (any byte not of the form 10xxxxxx), then the
  // total size as a sentinel: "aé" (3 bytes) gives {0, 1, 3}, so two characters.
  starts_.reserve(text_.size() + 1);
  for (std::uint32_t i = 0; i < text_.size(); ++i)
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) starts_.push_back(i);
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
}

// End -1 or past the end means to the end and start is clamped: on "aé", slice(1, -1) returns
// bytes 1 to 3, "é". An empty or inverted range gives an empty string.
std::string TextDocument::slice(int start, int end) const {
  const int count = character_count();
  if (end < 0 || end > count) end = count;
  start = std::clamp(start, 0, count);
  if (start >= end) return {};
  return text_.substr(starts_[start], starts_[end] - starts_[start]);
}

char TextDocument::ascii_at(int offset) const {
  // Out of range and non-ASCII characters both read as 0, so the word and sentence rules treat
  // them as neither space nor punctuation.
  if (offset < 0 || offset >= character_count()) return 0;
  const char c = text_[starts_[offset]];
  return static_cast<unsigned char>(c) < 0x80 ? c : '\0';
}

bool TextDocument::is_space(int offset) const {
  const char c = ascii_at(offset);
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

TextDocument::Range TextDocument::segment_at(int offset, std::uint32_t granularity) const {
  const int count = character_count();
  // An empty text gives {0, 0}; otherwise the offset is clamped, so one past the end yields the
  // last character's segment.
  if (count == 0) return {0, 0};
  offset = std::clamp(offset, 0, count - 1);
  int start = offset, end = offset + 1;
  switch (granularity) {
    case 0:  // a character
      break;
    // On "ab  cd" at offset 3 (a space), p steps back to 1, start to 0, and end runs to 2 and then
    // over the spaces to 4: {0, 4}, "ab  ".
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
    // On "Hi. Yo" at offset 4, start stops at 3 because character 2 is '.' followed by a space,
    // skips that space to 4, and end runs to 6: {4, 6}, "Yo".
    case 2: {  // a sentence: up to ". ", "! ", "? " or a line's end, with the spaces after it
      const auto ends_sentence = [this](int i) {
        const char c = ascii_at(i);
        return c == '\n' || ((c == '.' || c == '!' || c == '?') && is_space(i + 1));
      };
      while (start > 0 && !ends_sentence(start - 1)) --start;
      while (start < offset && is_space(start)) ++start;
      end = offset;
      while (end < count && !ends_sentence(end)) ++end;
      // The ending character belongs to the sentence, then the spaces after it, unless it was a
      // line break: spaces after a newline start the next sentence.
      if (end < count) ++end;
      while (end < count && is_space(end) && ascii_at(end - 1) != '\n') ++end;
      break;
    }
    case 3:
      if (!line_starts_.empty()) {  // a painted line, with the blanks its wrap swallowed
        // With line starts {0, 5}, offset 3 finds 5 as the next start and gives {0, 5}; offset 7
        // finds none and gives {5, count}.
        const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
        start = after == line_starts_.begin() ? 0 : *(after - 1);
        // The min keeps a described line start past the text's end from widening the range.
        end = after == line_starts_.end() ? count : std::min(*after, count);
        break;
      }
      [[fallthrough]];
    // From just after the previous '\n' to just after the next one, or to the text's end.
    default:  // a line of the text (a paragraph) with its line break
      while (start > 0 && ascii_at(start - 1) != '\n') --start;
      end = offset;
      while (end < count && ascii_at(end) != '\n') ++end;
      if (end < count) ++end;
      break;
  }
  return {start, end};
}

// Boundaries 1 and 2 (word start or end) become words, 3 and 4 sentences, and every other value
// lines, so the line boundaries use painted lines when known; paragraph granularity 4 is never
// produced here.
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

namespace {

// A tree holding only the frame with default states, so an index exists before any frame is
// published.
AccessibleTree empty_window() {
  AccessibleTree tree;
  WidgetDescription frame;
  frame.id = kFrameWidgetId;
  frame.role = Role::Frame;
  tree.widgets.push_back(frame);
  return tree;
}

}  // namespace

TreeIndex::TreeIndex() : TreeIndex(empty_window()) {}

// Guarantees the frame is the first widget: a tree that is empty or starts elsewhere gets an empty
// frame inserted in front, so frame() is always valid and the frame is at place 0.
TreeIndex::TreeIndex(AccessibleTree tree) : tree_(std::move(tree)) {
  if (tree_.widgets.empty() || tree_.widgets.front().id != kFrameWidgetId)
    tree_.widgets.insert(tree_.widgets.begin(), empty_window().widgets.front());
  at_.reserve(tree_.widgets.size());
  at_.emplace(kFrameWidgetId, 0);
  for (std::size_t i = 1; i < tree_.widgets.size(); ++i) {
    const WidgetDescription& w = tree_.widgets[i];
    // Id 0 is never indexed, since parent() returns 0 to mean the frame's parent; a duplicate id
    // keeps its first place.
    if (w.id == 0 || at_.contains(w.id)) continue;  // an id described twice keeps its first place
    // A parent not described before it makes the widget a child of the window.
    const ImGuiID parent = at_.contains(w.parent) ? w.parent : kFrameWidgetId;
    at_.emplace(w.id, i);
    // Children are appended in tree order, which is their drawing order.
    children_[parent].push_back(w.id);
  }
}

const WidgetDescription* TreeIndex::widget(ImGuiID id) const {
  const auto found = at_.find(id);
  return found == at_.end() ? nullptr : &tree_.widgets[found->second];
}

const std::vector<ImGuiID>& TreeIndex::children(ImGuiID id) const {
  // A static empty list lets the returned reference outlive the call for childless or unknown ids.
  static const std::vector<ImGuiID> kNone;
  const auto found = children_.find(id);
  return found == children_.end() ? kNone : found->second;
}

ImGuiID TreeIndex::parent(ImGuiID id) const {
  const WidgetDescription* w = widget(id);
  if (!w || id == kFrameWidgetId) return 0;
  // Unknown ids give 0; a described parent that is not indexed gives the frame.
  return at_.contains(w->parent) ? w->parent : kFrameWidgetId;
}

int TreeIndex::index_in_parent(ImGuiID id) const {
  if (id == kFrameWidgetId) return 0;
  // -1 when the id is not among its parent's children, as for an unknown id, whose parent 0 has
  // none.
  const auto& siblings = children(parent(id));
  const auto found = std::find(siblings.begin(), siblings.end(), id);
  return found == siblings.end() ? -1 : static_cast<int>(found - siblings.begin());
}

std::array<int, 4> TreeIndex::extents(ImGuiID id, std::uint32_t coord_type) const {
  const WidgetDescription* w = widget(id);
  // Nothing of a window not shown (hidden, minimised) is where a reader
  // could point.
  if (!w || !(frame().states & kShowing)) return {0, 0, 0, 0};
  return device_box(id, w->min, w->max, coord_type);
}

std::array<int, 4> TreeIndex::device_box(ImGuiID id, ImVec2 min, ImVec2 max, std::uint32_t coord_type) const {
  // Checked here too because range_extents and offset_at_point come here without extents().
  if (!(frame().states & kShowing)) return {0, 0, 0, 0};
  const WindowPlacement& place = tree_.placement;
  const float s = place.scale;
  // Width is the rounded right edge minus the rounded left one, so neighbouring boxes share edges:
  // at scale 1.5, min.x 3 gives 5 (4.5 rounds away from zero) and max.x 7 gives 11, width 6.
  const int left = static_cast<int>(std::lround(min.x * s));
  const int top = static_cast<int>(std::lround(min.y * s));
  std::array<int, 4> box{left, top, static_cast<int>(std::lround(max.x * s)) - left,
                         static_cast<int>(std::lround(max.y * s)) - top};
  // For coord type 2 the parent's window-relative origin is subtracted: a parent at (100, 40) and
  // a child at (120, 50) give (20, 10). The frame with type 2 takes the screen branch.
  if (coord_type == 2 && id != kFrameWidgetId) {
    const auto outer = extents(parent(id), 1);
    box[0] -= outer[0];
    box[1] -= outer[1];
  } else if (coord_type == 0 || coord_type == 2) {
    // On the screen; the frame's parent, the desktop, is the screen too.
    box[0] += place.x;
    box[1] += place.y;
  }
  return box;
}

std::optional<ImGuiID> TreeIndex::widget_at(int x, int y, std::uint32_t coord_type) const {
  // Only screen coordinates are moved into the window; types 1 and 2 are used as given.
  if (coord_type == 0) x -= tree_.placement.x, y -= tree_.placement.y;
  const auto window = extents(kFrameWidgetId, 1);
  // The frame's box is all zeros while the window is hidden, so every point misses then.
  if (x < 0 || y < 0 || x >= window[2] || y >= window[3]) return std::nullopt;
  ImGuiID found = kFrameWidgetId;
  // Parents come first, so the last hit is the deepest (and the topmost of
  // siblings drawn later).
  for (const WidgetDescription& w : tree_.widgets) {
    // Skips widgets not showing and duplicate entries that are not the indexed one for their id.
    if (!(w.states & kShowing) || widget(w.id) != &w) continue;
    const auto box = extents(w.id, 1);
    if (x >= box[0] && y >= box[1] && x < box[0] + box[2] && y < box[1] + box[3]) found = w.id;
  }
  return found;
}

std::array<int, 4> TreeIndex::character_extents(ImGuiID id, int offset, std::uint32_t coord_type) const {
  return range_extents(id, offset, offset + 1, coord_type);
}

std::array<int, 4> TreeIndex::range_extents(ImGuiID id, int start, int end, std::uint32_t coord_type) const {
  const WidgetDescription* w = widget(id);
  if (!w) return {0, 0, 0, 0};
  const TextLayout& layout = w->layout;
  const int count = layout.character_count();
  // Clamped to the described characters; an empty range gives zeros. The box spans each
  // character's cell: the leftmost left edge to the rightmost left plus advance, the first line's
  // top to the last line's bottom.
  start = std::max(start, 0);
  end = std::min(end, count);
  if (start >= end) return {0, 0, 0, 0};
  ImVec2 min(FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX);
  for (int i = start; i < end; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // A line's top is the layout top plus its index times the line height.
    const float top = layout.top + static_cast<float>(layout.line_of(i)) * layout.line_height;
    min = ImVec2(std::min(min.x, layout.left[at]), std::min(min.y, top));
    max = ImVec2(std::max(max.x, layout.left[at] + layout.advance[at]), std::max(max.y, top + layout.line_height));
  }
  return device_box(id, min, max, coord_type);
}

int TreeIndex::offset_at_point(ImGuiID id, int x, int y, std::uint32_t coord_type) const {
  const WidgetDescription* w = widget(id);
  if (!w || w->layout.line_starts.empty()) return -1;
  // Back to logical pixels of the window.
  const auto origin = device_box(id, ImVec2(0, 0), ImVec2(0, 0), coord_type);
  const float s = tree_.placement.scale;
  const float lx = static_cast<float>(x - origin[0]) / s, ly = static_cast<float>(y - origin[1]) / s;
  const TextLayout& layout = w->layout;
  // A non-positive line height would make the division meaningless; a point above the first line
  // has no character.
  if (layout.line_height <= 0.0f || ly < layout.top) return -1;
  const int line = static_cast<int>((ly - layout.top) / layout.line_height);
  if (line >= layout.line_count()) return -1;
  const int first = layout.line_starts[static_cast<std::size_t>(line)], end = layout.line_end(line);
  for (int i = first; i < end; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // The first character whose right edge lies right of the point.
    if (lx < layout.left[at] + layout.advance[at]) return i;
  }
  // An empty line (end equal to first) returns its first offset.
  return std::max(first, end - 1);  // right of the line: its last character
}

// --- What changed ---------------------------------------------------------------

namespace {

Event state_event(ImGuiID id, std::string detail, bool on) {
  // detail1 is 1 for a state set and 0 for one cleared.
  return {id, "Object", "StateChanged", std::move(detail), on ? 1 : 0, 0, Event::Value::Int, {}, 0};
}

void state_changes(std::vector<Event>& events, const WidgetDescription& before, const WidgetDescription& after) {
  struct Named {
    std::uint32_t bit;
    const char* first;
    const char* second;
  };
  // Focus is left to the focus events at the end.
  constexpr Named kStates[] = {{kShowing, "showing", "visible"}, {kEnabled, "enabled", "sensitive"},
                               {kSelected, "selected", nullptr}, {kChecked, "checked", nullptr},
                               {kExpanded, "expanded", nullptr}, {kFocusable, "focusable", nullptr}};
  // XOR finds the flags that flipped; each gives one event, or two for showing with visible and
  // enabled with sensitive.
  const std::uint32_t changed = before.states ^ after.states;
  for (const Named& state : kStates) {
    if (!(changed & state.bit)) continue;
    const bool on = (after.states & state.bit) != 0;
    events.push_back(state_event(after.id, state.first, on));
    if (state.second) events.push_back(state_event(after.id, state.second, on));
  }
}

void children_changes(std::vector<Event>& events, ImGuiID parent, const std::vector<ImGuiID>& before,
                      const std::vector<ImGuiID>& after) {
  if (before == after) return;
  // Removals use indices in `before` and go from the back; additions use indices in `after` and go
  // forward. {A, B, C} to {A, C, D} gives remove B at 1, then add D at 2.
  for (std::size_t i = before.size(); i-- > 0;)
    if (std::find(after.begin(), after.end(), before[i]) == after.end())
      events.push_back(
          {parent, "Object", "ChildrenChanged", "remove", static_cast<int>(i), 0, Event::Value::Object, {}, before[i]});
  for (std::size_t i = 0; i < after.size(); ++i)
    if (std::find(before.begin(), before.end(), after[i]) == before.end())
      events.push_back(
          {parent, "Object", "ChildrenChanged", "add", static_cast<int>(i), 0, Event::Value::Object, {}, after[i]});
}

bool announced(const WidgetDescription& w) {
  // Only a showing status line or notification with a non-empty name is announced.
  return (w.role == Role::StatusLine || w.role == Role::Notification) && (w.states & kShowing) && !w.name.empty();
}

}  // namespace

std::vector<ImGuiID> gone_objects(const TreeIndex& before, const TreeIndex& after) {
  std::vector<ImGuiID> gone;
  for (const WidgetDescription& w : before.tree().widgets)
    if (before.widget(w.id) == &w && !after.widget(w.id)) gone.push_back(w.id);
  return gone;
}

std::vector<Event> tree_events(const TreeIndex& before, const TreeIndex& after) {
  std::vector<Event> events;
  // Objects that are gone say so first, as a toolkit's destroyed widgets do.
  for (ImGuiID id : gone_objects(before, after)) events.push_back(state_event(id, "defunct", true));
  for (const WidgetDescription& w : after.tree().widgets) {
    if (after.widget(w.id) != &w) continue;
    const WidgetDescription* old = before.widget(w.id);
    // A new widget has no children before, so each of its children is reported as added.
    children_changes(events, w.id, old ? before.children(w.id) : std::vector<ImGuiID>{}, after.children(w.id));
    if (!old) {
      // A new widget otherwise sends nothing of its own; its parent's ChildrenChanged add covers
      // it.
      if (announced(w)) events.push_back(state_event(w.id, "showing", true));
      continue;
    }
    if (old->name != w.name)
      events.push_back({w.id, "Object", "PropertyChange", "accessible-name", 0, 0, Event::Value::Text, w.name, 0});
    state_changes(events, *old, w);
    // A negative caret sends no caret event.
    if (w.caret >= 0 && old->caret != w.caret)
      events.push_back({w.id, "Object", "TextCaretMoved", "", w.caret, 0, Event::Value::Int, {}, 0});
    // A status line or banner whose text changed is announced as shown again.
    if (announced(w) && old->name != w.name && (old->states & kShowing))
      events.push_back(state_event(w.id, "showing", true));
  }

  // The window's activation, then the focus inside it.
  const bool was_active = before.tree().placement.active;
  const bool active = after.tree().placement.active;
  if (was_active != active) {
    // Activate and Deactivate carry the frame's name as their value.
    events.push_back({kFrameWidgetId, "Window", active ? "Activate" : "Deactivate", "", 0, 0, Event::Value::Text,
                      after.frame().name, 0});
    events.push_back(state_event(kFrameWidgetId, "active", active));
  }
  // A focused id counts only when that tree has it; otherwise it is 0.
  const ImGuiID old_focus = before.widget(before.tree().focused) ? before.tree().focused : 0;
  const ImGuiID new_focus = after.widget(after.tree().focused) ? after.tree().focused : 0;
  // Focus is sent again when the window becomes active with a focused widget, so a reader
  // returning to the window hears where it is.
  if (old_focus != new_focus || (active && !was_active && new_focus)) {
    // A focused widget that is gone got "defunct" above and is not told it lost the focus.
    if (old_focus && old_focus != new_focus && after.widget(old_focus))
      events.push_back(state_event(old_focus, "focused", false));
    if (new_focus) {
      events.push_back(state_event(new_focus, "focused", true));
      events.push_back({new_focus, "Focus", "Focus", "", 0, 0, Event::Value::Int, {}, 0});
    }
  }
  return events;
}

}  // namespace orvane::atspi

namespace orvane {

// The front widget is taken as the window, so the frame's widget list must not be empty.
AccessibleTree accessible_tree(const FrameDescription& frame, const WindowPlacement& placement) {
  AccessibleTree tree;
  tree.widgets.assign(frame.widgets().begin(), frame.widgets().end());
  tree.focused = frame.focused;
  tree.locale = frame.locale;
  tree.placement = placement;
  // A window not shown (hidden to the notification area, or minimised: its
  // frame then has no size) shows none of its widgets.
  const WidgetDescription& window = tree.widgets.front();
  // A minimised window has a zero-size frame, so either no width or no height makes it not shown.
  const bool shown = frame.window_showing && window.max.x > window.min.x && window.max.y > window.min.y;
  if (!shown)
    for (WidgetDescription& w : tree.widgets) w.states &= ~widget_state::kShowing;
  return tree;
}

}  // namespace orvane
