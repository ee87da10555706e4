/*
 * Sets up the current ImGui context: no ini or log file, dark style, tighter spacing.
 */
#include "shell/style.h"

namespace orvane {

void prepare_context() {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().ItemSpacing = ImVec2(8.0f, 3.0f);
}

}  // namespace orvane
