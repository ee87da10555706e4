#pragma once
// Ties the accessibility bridge to the frame description, once per frame
// on the GUI thread, around the frame routine.
#include <cstdint>

#include "accessibility/atspi_bridge.h"
#include "shell/frame_description.h"
#include "shell/platform.h"

namespace orvane {

class ReaderLink {
 public:
  explicit ReaderLink(AccessibilityBridge& bridge) : bridge_(bridge) {}

  // Before the frame routine: starts the bridge once the first frame is on
  // the screen, has the describer record names while a reader is attached,
  // and posts what the reader asked for (clicks, focus, reading to the end).
  void before_frame(FrameDescriber& describer, Platform& platform);

  // After it: hands the frame's description to the bridge when anything a
  // reader sees changed, or the window moved or gained or lost the focus.
  void after_frame(const FrameDescriber& describer, const Platform& platform);

 private:
  AccessibilityBridge& bridge_;
  std::uint64_t frames_ = 0;
  bool attached_ = false;
  std::uint64_t exports_ = 0;  // the bridge's export the last tree went to
  bool sent_ = false;          // something was handed over in this export
  std::uint64_t sent_fingerprint_ = 0;
  WindowPlacement sent_placement_;
};

}  // namespace orvane
