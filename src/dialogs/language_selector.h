#pragma once
// The flag button that switches the interface language, and the painted flags.
#include <imgui.h>

#include <string_view>

#include "dialogs/texts.h"

namespace orvane {

// The fields of the state the selector reads and changes.
struct LanguageChoice {
  Language& language;
  bool& language_menu_open;
};

constexpr float kSelectorWidth = 36.0f;
constexpr float kSelectorHeight = 24.0f;

// Paints the language's flag so that it fills [min, max].
void draw_flag(ImDrawList* painter, ImVec2 min, ImVec2 max, Language language);

// Draws the 36 x 24 flag button with its top-left corner at `at` in the
// current window, handles its pop-up and returns true when the user picked a
// language other than the current one in this frame (already stored in
// choice.language). `id_salt` keeps the pop-ups of different placements apart.
bool draw_language_selector(LanguageChoice choice, ImVec2 at, std::string_view id_salt);

}  // namespace orvane
