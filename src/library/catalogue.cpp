/*
 * Builds the launcher's fixed game list, here a single entry filled field by field, and later
 * attaches textures to each entry in a second pass. Entries leave build_catalogue with empty
 * texture handles, so upload_catalogue_textures has to run before the page can show artwork; until
 * then the page and list draw their gradient and letter fallbacks.
 */
#include "library/catalogue.h"

#include <string>

#include "library/quillmarch_texts.h"

namespace orvane {

std::vector<GameEntry> build_catalogue() {
  std::vector<GameEntry> games;
  GameEntry quillmarch;
  quillmarch.title = "Quillmarch";
  quillmarch.description_fr = QUILLMARCH_DESCRIPTION_FR;
  quillmarch.description_en = QUILLMARCH_DESCRIPTION_EN;
  quillmarch.min_cpu = "Quad-core 2.5 GHz";
  quillmarch.min_gpu = "Vulkan/DX12 compatible, 2 VRAM";
  quillmarch.rec_cpu = "Quad-core 3.5 GHz";
  quillmarch.rec_gpu = "Vulkan/DX12 compatible, 4 VRAM";
  quillmarch.os_requirements_fr =
      "Windows 10/11 (64 bits) • macOS 12 Monterey ou supérieur (Apple Silicon natif) • Linux (Ubuntu 20.04+ ou "
      "équivalent)";
  quillmarch.os_requirements_en =
      "Windows 10/11 (64-bit) • macOS 12 Monterey or later (native Apple Silicon) • Linux (Ubuntu 20.04+ or "
      "equivalent)";
  quillmarch.min_ram_gb = 4;
  quillmarch.min_disk_gb = 8;
  quillmarch.rec_ram_gb = 8;
  quillmarch.rec_disk_gb = 12;
  quillmarch.icon_path = "games/quillmarch/icon.png";
  quillmarch.background_path = "games/quillmarch/background.png";
  // No installed version and not owned, so the page's action button reads Buy.
  quillmarch.installed_game_version = std::nullopt;
  quillmarch.owned = false;
  quillmarch.supports_windows = true;
  quillmarch.supports_macos = false;
  quillmarch.supports_linux = true;
  games.push_back(quillmarch);
  return games;
}

void upload_catalogue_textures(Platform& platform, DecodeQueue* pictures, std::vector<GameEntry>& games) {
  for (auto& game : games) {
    // Texture names join a prefix and the title, here "icon_Quillmarch" and "bg_Quillmarch".
    game.icon_texture = load_texture(platform, pictures, "icon_" + std::string(game.title), game.icon_path);
    game.background_texture = load_texture(platform, pictures, "bg_" + std::string(game.title), game.background_path);
  }
}

}  // namespace orvane
