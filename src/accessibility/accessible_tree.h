#pragma once
// What the screen reader is shown of one frame: the frame's description
// (every region and control it drew) with where the window is. The frame
// routine hands one to the bridge whenever it changed; the bridge answers
// every call from the last one.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/frame_description.h"
#include "shell/platform.h"

namespace orvane {

struct AccessibleTree {
  // In drawing order, parents first; widgets[0] is the window's frame
  // (kFrameWidgetId).
  std::vector<WidgetDescription> widgets;
  ImGuiID focused = 0;        // 0: nothing has the focus
  std::string locale;         // the POSIX locale of the language shown
  WindowPlacement placement;  // where the window is, its scale and whether it is active
};

// The tree of a described frame in a window placed so.
AccessibleTree accessible_tree(const FrameDescription& frame, const WindowPlacement& placement);

// What an assistive technology asked of a widget; carried out by the frame
// routine on the next frame.
struct AccessibleRequest {
  enum class Kind : std::uint8_t {
    Click,      // acts like a pointer click on the widget
    Focus,      // moves the keyboard focus there
    ReadToEnd,  // the document was read to its end
    Caret,      // the document's caret moves to `offset` (its view follows)
  };
  Kind kind = Kind::Click;
  ImGuiID id = 0;
  int offset = 0;  // Caret: a character offset
  bool operator==(const AccessibleRequest&) const = default;
};

}  // namespace orvane
