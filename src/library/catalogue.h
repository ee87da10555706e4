#pragma once
// The built-in game catalogue.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/platform.h"
#include "shell/textures.h"

namespace orvane {

// One game; identified by its position in the catalogue.
struct GameEntry {
  TextureHandle icon_texture;
  TextureHandle background_texture;
  std::string_view title;
  std::string_view description_fr;
  std::string_view description_en;
  std::string_view min_cpu;
  std::string_view min_gpu;
  std::string_view rec_cpu;
  std::string_view rec_gpu;
  std::string_view os_requirements_fr;
  std::string_view os_requirements_en;
  std::uint32_t min_ram_gb = 0;
  std::uint32_t min_disk_gb = 0;
  std::uint32_t rec_ram_gb = 0;
  std::uint32_t rec_disk_gb = 0;
  std::string_view icon_path;
  std::string_view background_path;
  std::optional<std::string_view> installed_game_version;
  bool owned = false;
  bool supports_windows = false;
  bool supports_macos = false;
  bool supports_linux = false;
};

// The catalogue in its fixed order, textures absent.
std::vector<GameEntry> build_catalogue();

// Uploads "icon_<title>" then "bg_<title>" for each entry, in order, taking
// the pictures from `pictures` (see take_decoded).
void upload_catalogue_textures(Platform& platform, DecodeQueue* pictures, std::vector<GameEntry>& games);

}  // namespace orvane
