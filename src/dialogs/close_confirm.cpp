/*
 * Draws the close confirmation each frame into the current full-window panel: a centred box, a
 * heading and a question in its content child, then two buttons whose clicks act at once. The
 * layout is computed again from the window's position and size on every call, so it follows
 * resizes. The minimise button clears the caller's open flag and either hides or minimises the
 * window, depending on the tray flag. The quit button ends the games in running_games, then asks
 * Platform to exit the process.
 */
#include "dialogs/close_confirm.h"

#include <algorithm>

#include "dialogs/running_games.h"
#include "shell/frame_description.h"
#include "shell/layout.h"
#include "shell/paint.h"

namespace orvane {

namespace {

constexpr float kBoxMinWidth = 320.0f, kBoxMaxWidth = 480.0f, kBoxHeight = 220.0f;

constexpr ImU32 kQuestionColour = rgba(190, 190, 190);
constexpr ImU32 kMinimizeFill = rgba(40, 40, 40), kMinimizeHover = rgba(60, 60, 60);
constexpr ImU32 kMinimizeText = rgba(220, 220, 220);
constexpr ImU32 kQuitFill = rgba(200, 60, 60);

}  // namespace

DialogLayout close_confirm_layout(ImVec2 p, ImVec2 size) {
  // The width is half the region, clamped: an 800 px region gives 400, a 500 px region gives 250,
  // raised to 320, and a 1200 px region gives 600, capped at 480.
  return dialog_layout(p, size, std::clamp(size.x * 0.5f, kBoxMinWidth, kBoxMaxWidth), kBoxHeight);
}

void draw_close_confirm(CloseConfirmFields fields, Platform& platform, const TextSet& texts) {
  const DialogLayout g = close_confirm_layout(ImGui::GetWindowPos(), ImGui::GetWindowSize());
  ImDrawList* dl = ImGui::GetWindowDrawList();

  // Modal: the focus it takes goes back where it was once it is answered.
  const DescribedGroup dialog(Role::Dialog, "close_confirm", texts.close_title, g.box_min, g.box_max, true);
  paint_dialog_box(dl, g);

  const ImVec2 content_size = begin_dialog_content(g, "close_content");
  layout_label(18.0f, kWhite, texts.close_title);
  describe_last_item(Role::Heading, "close_title", texts.close_title, 18.0f);
  add_space(8.0f);
  layout_label(13.0f, kQuestionColour, texts.close_question, content_size.x);
  describe_last_item(Role::Label, "close_question", texts.close_question, 13.0f, content_size.x);
  ImGui::EndChild();

  // Minimise is handled before quit is drawn.
  const Interaction minimize = button({"close_minimize", Role::PushButton, texts.minimize_button, g.left_min,
                                       g.left_max, true, 0, kDialogButtonRounding});
  paint_dialog_button(dl, g.left_min, g.left_max, minimize.hovered ? kMinimizeHover : kMinimizeFill, kMinimizeText,
                      texts.minimize_button);
  if (minimize.clicked) {
    // fields is passed by value, but its members are references, so this clears the caller's flag.
    fields.close_dialog_open = false;
    // A hidden window with no tray icon could never be brought back.
    if (fields.tray_present) {
      platform.set_visible(false);
    } else {
      platform.minimize();
    }
  }

  const Interaction quit = button(
      {"close_quit", Role::PushButton, texts.quit_button, g.right_min, g.right_max, true, 0, kDialogButtonRounding});
  paint_dialog_button(dl, g.right_min, g.right_max, kQuitFill, kWhite,
                      texts.quit_button);  // same fill under the pointer
  if (quit.clicked) {
    // The started games are ended before the process is asked to exit with status 0.
    terminate_running_games(fields.running_games);
    platform.exit_process(0);
  }
}

}  // namespace orvane
