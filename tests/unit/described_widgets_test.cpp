// A control drawn without its description would be clickable with the
// pointer but missing for the keyboard, a controller and a screen reader.
// Screens draw hit areas only through the describing calls of
// shell/frame_description.h; the toolkit's own clickable widgets are handed
// to toolkit_item on the next lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every place in the screens' sources where a clickable widget is made
// without being described, as "file:line".
std::vector<std::string> undescribed_widgets(const fs::path& sources) {
  const std::string makers[] = {"ImGui::InvisibleButton", "ImGui::Button",        "ImGui::SmallButton",
                                "ImGui::ImageButton",     "ImGui::Selectable",    "ImGui::Checkbox",
                                "ImGui::RadioButton",     "ImGui::ButtonBehavior"};
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(sources)) {
    if (entry.path().extension() != ".cpp" || entry.path().filename() == "frame_description.cpp") continue;
    std::ifstream in(entry.path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      for (const std::string& maker : makers) {
        if (lines[i].find(maker + "(") == std::string::npos) continue;
        bool described = false;
        for (std::size_t j = i; j < std::min(lines.size(), i + 4); ++j)
          described |= lines[j].find("toolkit_item(") != std::string::npos;
        if (!described) found.push_back(fs::relative(entry.path(), sources).string() + ":" + std::to_string(i + 1));
      }
    }
  }
  return found;
}

TEST(DescribedWidgets, EveryClickableWidgetOfTheScreensIsDescribed) {
  EXPECT_EQ(undescribed_widgets(fs::path(ORVANE_SOURCE_DIR) / "src"), std::vector<std::string>{});
}

}  // namespace
