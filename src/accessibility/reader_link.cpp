#include "accessibility/reader_link.h"

#include <chrono>

namespace orvane {

namespace {
// The bridge starts this long after the first frame, which thus pays
// nothing for it (a window still showing the gate asks for no frames of its
// own, so one is asked for).
constexpr auto kStartAfterFirstFrame = std::chrono::milliseconds(100);
}  // namespace

void ReaderLink::before_frame(FrameDescriber& describer, Platform& platform) {
  ++frames_;
  if (frames_ == 1) platform.request_repaint_after(kStartAfterFirstFrame);
  if (frames_ == 2) bridge_.start();

  const bool live = bridge_.live();
  if (live != attached_) {
    describer.set_reader_attached(live);
    attached_ = live;
  }
  if (live && bridge_.exports() != exports_) {
    exports_ = bridge_.exports();
    sent_ = false;
  }
  for (const AccessibleRequest& request : bridge_.take_requests()) {
    switch (request.kind) {
      case AccessibleRequest::Kind::Click: describer.post_click(request.id); break;
      case AccessibleRequest::Kind::Focus: describer.post_focus(request.id); break;
      case AccessibleRequest::Kind::ReadToEnd: describer.post_scroll(request.id, ScrollTo::End); break;
      case AccessibleRequest::Kind::Caret: describer.post_caret(request.id, request.offset); break;
    }
  }
  // The frame routine that follows takes them, and asks for another frame
  // so that what they changed is drawn.
}

void ReaderLink::after_frame(const FrameDescriber& describer, const Platform& platform) {
  if (!attached_ || !bridge_.live()) return;
  const FrameDescription& frame = describer.last_frame();
  const WindowPlacement placement = platform.window_placement();
  if (sent_ && frame.fingerprint == sent_fingerprint_ && placement == sent_placement_) return;
  sent_ = true;
  sent_fingerprint_ = frame.fingerprint;
  sent_placement_ = placement;
  bridge_.publish(accessible_tree(frame, placement));
}

}  // namespace orvane
