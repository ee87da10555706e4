/*
 * Turns keyboard keys and game-controller buttons, left-stick motion and trigger pulls into
 * navigation commands posted through describer(). handle() takes each SDL event; controller
 * buttons and stick crossings go through press() and release(), which keep at most one held
 * direction. longest_wait() reports that direction's next repeat time to the loop's sleep, and
 * repeat_due() posts the repeat. start() creates the ControllerWakes and the SDL subsystem
 * together, so add_wait(), finish_wait() and poll() reach the controllers only once both exist.
 * Keyboard commands post once per SDL key-down and never become held.
 */
#include "platform/focus_input.h"

#include <algorithm>

#include "platform/nav_keys.h"

namespace orvane {

namespace {

using namespace std::chrono_literals;

// A held direction first repeats about 400 ms after its press, then about every 120 ms after each
// repeat is posted.
constexpr auto kFirstRepeat = 400ms;
constexpr auto kRepeat = 120ms;
// A stick or trigger counts as pushed past half way, and as let go under a
// quarter, so that a resting stick's noise moves nothing.
constexpr int kPushed = 16384;
constexpr int kLetGo = 8192;

// Only the d-pad, A, B and the shoulder buttons map to commands; any other button gives nullopt,
// and handle() still reports its event as handled without posting anything.
std::optional<NavCommand> command_of(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return NavCommand::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return NavCommand::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return NavCommand::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return NavCommand::Right;
    case SDL_CONTROLLER_BUTTON_A: return NavCommand::Activate;
    case SDL_CONTROLLER_BUTTON_B: return NavCommand::Cancel;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return NavCommand::Previous;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return NavCommand::Next;
    default: return std::nullopt;
  }
}

bool is_direction(NavCommand c) {
  return c == NavCommand::Up || c == NavCommand::Down || c == NavCommand::Left || c == NavCommand::Right;
}

// -1, 0 or 1 from an axis value, keeping the last answer between the two thresholds.
int axis_direction(int value, int previous) {
  if (value >= kPushed) return 1;
  if (value <= -kPushed) return -1;
  if (value > -kLetGo && value < kLetGo) return 0;
  // Between the thresholds the last answer stands: with previous 1, a value of 10000 stays 1, 5000
  // gives 0 and -20000 gives -1.
  return previous;
}

}  // namespace

FocusInput::~FocusInput() {
  // The open controllers are closed before the subsystem quits; started_ is false when
  // initialisation failed, so no quit is issued then.
  for (SDL_GameController* c : open_) SDL_GameControllerClose(c);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void FocusInput::start() {
  if (started_) return;
  // The controllers are read when the loop has reason to (poll() below), not
  // on each of SDL's event pumps.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  // The folders are watched before SDL looks for devices, so that none
  // plugged in between goes unnoticed.
  wakes_.emplace();
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // Dropping the watcher on failure keeps wakes_ set only when started_ is, and a later start()
  // tries both again.
  if (!started_) wakes_.reset();
}

void FocusInput::add_wait(std::vector<pollfd>& fds, Clock::time_point now) {
  if (wakes_) wakes_->add_wait(fds, now);
}

void FocusInput::finish_wait(std::span<const pollfd> fds, Clock::time_point now) {
  if (wakes_) wakes_->finish_wait(fds, now);
}

void FocusInput::poll(Clock::time_point now) {
  // Auto-update is off (see start()), so controllers are read only when the watcher says an update
  // is due; before start() nothing is read.
  if (wakes_ && wakes_->take_update(now)) SDL_GameControllerUpdate();
}

void FocusInput::press(std::optional<NavCommand> direction, NavCommand command, Clock::time_point now) {
  describer().post_nav(command);
  // Every command posts at once; only a direction becomes held, replacing any earlier one, so the
  // newest direction pressed is the one that repeats.
  if (direction) {
    held_ = *direction;
    next_repeat_ = now + kFirstRepeat;
  }
}

void FocusInput::release(NavCommand command) {
  // Releasing a direction other than the held one leaves the newer hold repeating.
  if (held_ == command) held_.reset();
}

void FocusInput::stick(int axis, int value, Clock::time_point now) {
  // Any axis other than LEFTX updates stick_y_, so callers pass only LEFTX or LEFTY.
  int& current = axis == SDL_CONTROLLER_AXIS_LEFTX ? stick_x_ : stick_y_;
  const int next = axis_direction(value, current);
  if (next == current) return;
  const NavCommand negative = axis == SDL_CONTROLLER_AXIS_LEFTX ? NavCommand::Left : NavCommand::Up;
  const NavCommand positive = axis == SDL_CONTROLLER_AXIS_LEFTX ? NavCommand::Right : NavCommand::Down;
  // Example: the x stick swinging from -1 to 1 in one event releases Left, then presses and holds
  // Right, with its first repeat 400 ms later.
  if (current != 0) release(current < 0 ? negative : positive);
  current = next;
  if (next != 0) press(next < 0 ? negative : positive, next < 0 ? negative : positive, now);
}

bool FocusInput::handle(const SDL_Event& event, Clock::time_point now) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // Keys post on every SDL key-down, SDL's own key repeats included, and never set held_, so
      // repeat_due() adds no repeats for them.
      if (const auto command = nav_command_for_key(event.key.keysym.scancode, event.key.keysym.mod)) {
        describer().post_nav(*command);
        return true;
      }
      return false;
    case SDL_CONTROLLERDEVICEADDED:
      // Open returns a pointer that compares equal to one already open, so the duplicate open is
      // closed again.
      if (SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which)) {
        // A controller already open arrives again when the subsystem starts.
        if (std::find(open_.begin(), open_.end(), c) == open_.end()) {
          open_.push_back(c);
          const char* node = SDL_GameControllerPath(c);
          // The device node may be null; an empty path is passed on then.
          if (wakes_) wakes_->add(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)), node ? node : "");
        } else {
          SDL_GameControllerClose(c);
        }
      }
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      std::erase_if(open_, [&](SDL_GameController* c) {
        // event.cdevice.which is the instance id here, unlike the device index used when a
        // controller is added.
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != event.cdevice.which) return false;
        if (wakes_) wakes_->remove(event.cdevice.which);
        SDL_GameControllerClose(c);
        return true;
      });
      if (open_.empty()) held_.reset();
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
      if (const auto command = command_of(event.cbutton.button))
        press(is_direction(*command) ? command : std::nullopt, *command, now);
      return true;
    case SDL_CONTROLLERBUTTONUP:
      if (const auto command = command_of(event.cbutton.button)) release(*command);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_LEFTY: stick(event.caxis.axis, event.caxis.value, now); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
          const bool left = event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
          bool& pulled = left ? left_trigger_ : right_trigger_;
          // A trigger counts as pulled from 16384 and stays pulled down to 8192: after a pull,
          // 10000 keeps it pulled, while from rest 10000 does not pull it. Each pull posts one
          // page command, with no repeat.
          const bool now_pulled = event.caxis.value >= kPushed || (pulled && event.caxis.value >= kLetGo);
          if (now_pulled && !pulled) describer().post_nav(left ? NavCommand::PageUp : NavCommand::PageDown);
          pulled = now_pulled;
          break;
        }
        default: break;
      }
      return true;
    // Every other event type is left to the caller; controller events always count as handled,
    // even when they post nothing.
    default: return false;
  }
}

std::chrono::milliseconds FocusInput::longest_wait(std::chrono::milliseconds wait, Clock::time_point now) const {
  if (wakes_) wait = wakes_->longest_wait(wait, now);
  if (held_) {
    // Rounded up so the loop does not wake a fraction early, and clamped at zero once the repeat
    // is already due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_repeat_ - now);
    wait = std::clamp(left, 0ms, wait);
  }
  return wait;
}

bool FocusInput::repeat_due(Clock::time_point now) {
  if (!held_ || now < next_repeat_) return false;
  describer().post_nav(*held_);
  // The next repeat counts from this wake-up, not from the missed due time, so a late wake posts
  // one repeat rather than a burst.
  next_repeat_ = now + kRepeat;
  return true;
}

}  // namespace orvane
