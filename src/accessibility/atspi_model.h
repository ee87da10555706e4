#pragma once
// The AT-SPI 2 view of a frame's tree, without D-Bus: role numbers, state
// words, object names, parents and children, the text of a document by
// characters, and the events that tell a screen reader what changed from
// one frame to the next. The bridge answers every call from here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "accessibility/accessible_tree.h"

namespace orvane::atspi {

// A role as AT-SPI numbers it (at-spi2-core's AtspiRole), with the name
// libatspi gives that number: what a screen reader calls the widget.
struct RoleInfo {
  std::uint32_t number;
  std::string_view name;
  bool operator==(const RoleInfo&) const = default;
};
inline constexpr RoleInfo kApplicationRole{75, "application"};
// The role of a widget: the one table of roles, used by the bridge and by
// the tests' and messages' listings alike.
RoleInfo role_of(const WidgetDescription& widget);

// AT-SPI's state numbers (AtspiStateType) used here.
enum StateNumber : std::uint32_t {
  kStateActive = 1,
  kStateChecked = 4,
  kStateDefunct = 6,
  kStateEnabled = 8,
  kStateExpandable = 9,
  kStateExpanded = 10,
  kStateFocusable = 11,
  kStateFocused = 12,
  kStateModal = 16,
  kStateMultiLine = 17,
  kStateResizable = 21,
  kStateSelectable = 22,
  kStateSelected = 23,
  kStateSensitive = 24,
  kStateShowing = 25,
  kStateVisible = 30,
  kStateCheckable = 41,
  kStateReadOnly = 43,
};
using StateWords = std::array<std::uint32_t, 2>;  // bit n of the 64 is state n
// A widget's states; the frame is active while the window has the focus.
StateWords state_words(const WidgetDescription& widget, bool window_active);

// The object path's last part: "frame" for the window's frame, "n<id>" for
// the others, "n<id>_<k>" for a widget's k-th return after it was gone (a
// reader may still hold the object that went, which stays defunct); and
// back (nothing for names that are not ours).
struct ObjectName {
  ImGuiID id = 0;
  std::uint32_t appearance = 0;
  bool operator==(const ObjectName&) const = default;
};
std::string object_name(ImGuiID id, std::uint32_t appearance = 0);
std::optional<ObjectName> parse_object_name(std::string_view name);

// Whether a reader reads the widget by characters (the Text interface):
// the agreement and every text described with its painted characters.
bool has_text(const WidgetDescription& widget);
// That text: the agreement's whole text, or the text a widget shows.
const std::string& text_of(const WidgetDescription& widget);

// A document's text addressed by characters (code points), as AT-SPI
// counts them.
class TextDocument {
 public:
  explicit TextDocument(std::string text = {}, std::vector<int> line_starts = {});
  int character_count() const { return static_cast<int>(starts_.size()) - 1; }
  // The characters [start, end); end -1 (or past the end) means to the end.
  std::string slice(int start, int end) const;
  // The piece of text around `offset` at a granularity of Text's
  // GetStringAtOffset: 0 char, 1 word (with the spaces after it), 2
  // sentence, 3 line (a painted line, as wrapped on the screen, when the
  // painted lines are known; else a line of the text) and 4 paragraph (a
  // line of the text with its line break).
  struct Range {
    int start = 0, end = 0;
    bool operator==(const Range&) const = default;
  };
  Range segment_at(int offset, std::uint32_t granularity) const;
  const std::string& text() const { return text_; }
  const std::vector<int>& line_starts() const { return line_starts_; }

 private:
  bool is_space(int offset) const;
  char ascii_at(int offset) const;  // 0 for a character outside ASCII
  std::string text_;
  std::vector<std::uint32_t> starts_;  // byte offset of each character, then the size
  std::vector<int> line_starts_;       // the painted lines' first characters
};

// The granularity of a boundary type of GetTextAtOffset and its kin (char,
// word start or end, sentence start or end, line start or end).
std::uint32_t granularity_of_boundary(std::uint32_t boundary);

// A frame's tree with its links worked out.
class TreeIndex {
 public:
  TreeIndex();  // an empty window
  explicit TreeIndex(AccessibleTree tree);
  const AccessibleTree& tree() const { return tree_; }
  // The widget of an id (the frame included); null for unknown ids.
  const WidgetDescription* widget(ImGuiID id) const;
  const WidgetDescription& frame() const { return tree_.widgets.front(); }
  // A widget's children in drawing order.
  const std::vector<ImGuiID>& children(ImGuiID id) const;
  int index_in_parent(ImGuiID id) const;  // 0 for the frame
  ImGuiID parent(ImGuiID id) const;       // 0 for the frame (its parent is the application)
  // A widget's rectangle in device pixels: on the screen (coord type 0), in
  // the window (1), or relative to its parent (2).
  std::array<int, 4> extents(ImGuiID id, std::uint32_t coord_type) const;
  // The deepest showing widget at a point given in the same coordinates;
  // nothing outside the window.
  std::optional<ImGuiID> widget_at(int x, int y, std::uint32_t coord_type) const;
  // Where a text's character is painted, in the same device-pixel
  // coordinates as extents(); the box of the characters [start, end); and
  // the character painted at a point (-1: none: outside the text's lines).
  std::array<int, 4> character_extents(ImGuiID id, int offset, std::uint32_t coord_type) const;
  std::array<int, 4> range_extents(ImGuiID id, int start, int end, std::uint32_t coord_type) const;
  int offset_at_point(ImGuiID id, int x, int y, std::uint32_t coord_type) const;

 private:
  // A rectangle in logical pixels as device pixels in the coordinates of
  // `coord_type` (2: relative to the parent of widget `id`).
  std::array<int, 4> device_box(ImGuiID id, ImVec2 min, ImVec2 max, std::uint32_t coord_type) const;
  AccessibleTree tree_;
  std::unordered_map<ImGuiID, std::size_t> at_;
  std::unordered_map<ImGuiID, std::vector<ImGuiID>> children_;
};

// An event for the accessibility bus: signal `member` of interface
// org.a11y.atspi.Event.<kind> on the widget `id`, with AT-SPI's arguments.
struct Event {
  enum class Value : std::uint8_t { Int, Text, Object };
  ImGuiID id = 0;
  std::string kind;    // "Object", "Window", "Focus"
  std::string member;  // "StateChanged", "ChildrenChanged", "PropertyChange", "Activate", ...
  std::string detail;  // "focused", "add", "accessible-name", ...
  int detail1 = 0, detail2 = 0;
  Value value = Value::Int;
  std::string text;    // the value for Value::Text
  ImGuiID object = 0;  // the value for Value::Object
  bool operator==(const Event&) const = default;
};

// The widgets of `before` that `after` no longer has.
std::vector<ImGuiID> gone_objects(const TreeIndex& before, const TreeIndex& after);

// What a screen reader must be told when the tree `before` becomes `after`:
// objects gone ("defunct"), children, names and states that changed, a status line or banner that
// appeared or changed (as "showing", which screen readers announce), a
// caret that moved (readers speak the line it is on), the window's
// activation, and the focus last (the event screen readers follow, sent
// once everything else is known).
std::vector<Event> tree_events(const TreeIndex& before, const TreeIndex& after);

}  // namespace orvane::atspi
