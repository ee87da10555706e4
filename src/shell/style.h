#pragma once
// The launcher's settings for a fresh ImGui context.
#include <imgui.h>

namespace orvane {

// Makes the current context the launcher's: nothing of the GUI stored
// between runs, the dark style with the screens' tighter item spacing. The
// program and the headless UI tests both start their context with it, so the
// tests draw what the window draws.
void prepare_context();

}  // namespace orvane
