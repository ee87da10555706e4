#pragma once
// The licence agreement gate shown until the user accepts.
#include <string>

#include "dialogs/dialog_box.h"
#include "dialogs/texts.h"
#include "shell/platform.h"

namespace orvane {

// The fields of the state the gate reads and changes.
struct EulaGateFields {
  Language& language;
  bool& language_menu_open;
  bool& eula_scrolled_to_end;
  bool& eula_is_accepted;
};

// A copy of the agreement in the language; empty when the document is
// missing or not valid UTF-8.
std::string eula_text(Language language);

// Geometry of the gate inside the region at region_min of region_size: the
// box 60 % of the width (360..720 px) and the full height less 70 px above
// and below, centred; the flag button 20 px from the region's top right
// corner. In the box the left button declines, the right one accepts.
struct EulaGateLayout {
  DialogLayout dialog;
  ImVec2 selector_at;
};
EulaGateLayout eula_gate_layout(ImVec2 region_min, ImVec2 region_size);

// Draws the gate into the current (full-window) panel. Picking another
// language asks for the agreement to be read again; the accept button
// unlocks once the text has been scrolled to its end and records the
// acceptance; decline closes the window.
void draw_eula_gate(EulaGateFields gate, Platform& platform, const TextSet& texts);
// The same with another source for the agreement than eula_text; it is asked
// after the language selector, so a language picked this frame counts.
void draw_eula_gate(EulaGateFields gate, Platform& platform, const TextSet& texts, std::string (*agreement)(Language));

}  // namespace orvane
