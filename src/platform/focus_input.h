#pragma once
// The keyboard and game controllers, turned into the focus commands of the
// frame's description. Part of the SDL platform.
// Keyboard (nav_keys.h): every key press and its repeats, from SDL's events,
// so that a press and its release that arrive together still count.
// Controllers, through SDL's game-controller API: the d-pad and the left
// stick move the focus (held, they repeat), A activates, B cancels (it
// closes the language pop-up and nothing else), the shoulder buttons go to
// the next or previous widget and the triggers scroll a page.
#include <SDL.h>

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "platform/controller_wakes.h"
#include "shell/frame_description.h"

namespace orvane {

class FocusInput {
 public:
  using Clock = std::chrono::steady_clock;

  FocusInput() = default;
  ~FocusInput();
  FocusInput(const FocusInput&) = delete;
  FocusInput& operator=(const FocusInput&) = delete;

  // Starts SDL's game-controller subsystem; the controllers already plugged
  // in then arrive as device events. Called once the first frame is on the
  // screen, so that it costs the first frame nothing.
  void start();
  bool started() const { return started_; }

  // What the loop sleeps on for the controllers (controller_wakes.h): the
  // device folders and each open controller's node.
  void add_wait(std::vector<pollfd>& fds, Clock::time_point now);
  void finish_wait(std::span<const pollfd> fds, Clock::time_point now);

  // Reads the controllers and looks for new ones when there is reason to,
  // once a loop turn before the events are taken (SDL's event pump leaves
  // them alone).
  void poll(Clock::time_point now);

  // Takes an SDL event: posts the commands of keys, opens and closes
  // controllers as they come and go, and posts the commands of their
  // buttons. True when it was one of those.
  bool handle(const SDL_Event& event, Clock::time_point now);

  // The longest the loop may sleep from `now`: a controller SDL has to poll
  // (one without a device node) or a device just plugged in wakes it early,
  // and a held direction wakes it for its next repeat.
  std::chrono::milliseconds longest_wait(std::chrono::milliseconds wait, Clock::time_point now) const;

  // Repeats a held direction when its time has come; true when it posted.
  bool repeat_due(Clock::time_point now);

 private:
  void press(std::optional<NavCommand> direction, NavCommand command, Clock::time_point now);
  void release(NavCommand command);
  void stick(int axis, int value, Clock::time_point now);

  bool started_ = false;
  std::optional<ControllerWakes> wakes_;  // from start() on
  std::vector<SDL_GameController*> open_;
  std::optional<NavCommand> held_;
  Clock::time_point next_repeat_{};
  int stick_x_ = 0, stick_y_ = 0;  // -1, 0, 1: where the left stick points
  bool left_trigger_ = false, right_trigger_ = false;
};

}  // namespace orvane
