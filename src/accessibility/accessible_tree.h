#pragma once
// What the screen reader is shown of one frame: the window and, under it,
// every region and control the frame drew, as plain data. The frame routine
// fills one per frame; the accessibility bridge answers from the last one.
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// The kinds of object the screens draw, as a screen reader names them.
enum class AccessibleRole : std::uint8_t {
  Panel,         // a region grouping others (top bar, game page)
  PushButton,
  Label,         // a short text
  Paragraph,     // a longer text (a description, a requirement line)
  Text,          // a document to read through (the agreement)
  Heading,
  List,          // the game list
  ListItem,      // a game tile
  Image,         // a picture with a name (flags, badges, artwork)
  ScrollPane,
  Dialog,        // the licence gate, the close question
  Notification,  // the update banner
  Alert,         // the status line
  PopupMenu,     // the language pop-up
  MenuItem,      // a language in it
};

// Node states, as bits of `AccessibleNode::states`.
enum AccessibleState : std::uint32_t {
  kShowing = 1u << 0,    // drawn this frame (and visible)
  kEnabled = 1u << 1,    // can be used now (insensitive when clear)
  kFocusable = 1u << 2,
  kSelected = 1u << 3,   // the selected game tile, the current language
  kSelectable = 1u << 4,
  kFocused = 1u << 5,    // holds the keyboard focus (see AccessibleTree::focused)
  kModal = 1u << 6,
};

// A rectangle in the window's logical pixels (the toolkit's coordinates).
struct AccessibleRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const AccessibleRect&) const = default;
};

struct AccessibleNode {
  std::uint32_t id = 0;      // stable from frame to frame (never 0)
  std::uint32_t parent = 0;  // 0: a child of the window itself
  AccessibleRole role = AccessibleRole::Label;
  std::string name;          // the visible text, in the current language
  std::string description;
  AccessibleRect rect;
  std::uint32_t states = kShowing | kEnabled;
  bool clickable = false;    // offers the "click" action
  std::string text;          // a Text node's whole document
  bool operator==(const AccessibleNode&) const = default;
};

// One frame's tree. Nodes come parents first; children keep their drawing
// order.
struct AccessibleTree {
  std::vector<AccessibleNode> nodes;
  std::string window_title;
  std::string locale;          // "fr_FR.UTF-8" or "en_GB.UTF-8": the selected language
  bool window_active = false;  // the window has the keyboard focus
  int window_x = 0, window_y = 0;  // the window's top left on the screen, device pixels
  int window_width = 0, window_height = 0;  // its size in device pixels
  float scale = 1.0f;          // device pixels per logical pixel
  std::uint32_t focused = 0;   // the node holding the keyboard focus; 0: none
  bool operator==(const AccessibleTree&) const = default;
};

// What an assistive technology asked of a node; carried out by the frame
// routine on the next frame.
struct AccessibleRequest {
  enum class Kind : std::uint8_t {
    Click,      // acts like a pointer click on the node
    ReadToEnd,  // the document was read (or its caret moved) to its end
  };
  Kind kind = Kind::Click;
  std::uint32_t id = 0;
  bool operator==(const AccessibleRequest&) const = default;
};

}  // namespace orvane
