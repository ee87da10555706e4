#pragma once
// The confirmation that replaces the window when the user closes it.
#include <imgui.h>

#include <vector>

#include "dialogs/dialog_box.h"
#include "dialogs/running_games.h"
#include "dialogs/texts.h"
#include "shell/platform.h"

namespace orvane {

// The fields of the state the confirmation changes.
struct CloseConfirmFields {
  bool& close_dialog_open;
  std::vector<ChildProcess>& running_games;
  bool tray_present;  // the notification-area icon is shown now, to bring the window back
};

// The box is half the region's width (320..480 px) and always 220 px high,
// centred; the left button minimises, the right one quits.
DialogLayout close_confirm_layout(ImVec2 region_min, ImVec2 region_size);

// Minimise hides the window (the launcher stays in the notification area);
// without a notification-area icon it minimises the window through the
// window manager instead, so the taskbar or the window list can bring it
// back. Quit ends every game the launcher started, then the process.
void draw_close_confirm(CloseConfirmFields fields, Platform& platform, const TextSet& texts);

}  // namespace orvane
