#pragma once
// The whole application state, its creation routine and its frame routine.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/running_games.h"
#include "dialogs/texts.h"
#include "library/catalogue.h"
#include "pictures/decoded_images.h"
#include "shell/platform.h"
#include "shell/textures.h"
#include "tray/tray.h"
#include "update_check/endpoint_client.h"
#include "update_check/update_types.h"

namespace orvane {

struct LauncherApp {
  TextureHandle logo_texture;
  TextureHandle os_windows_texture;
  TextureHandle os_linux_texture;
  TextureHandle os_macos_texture;
  TextureHandle os_macos_gray_texture;
  TextureHandle eu_ai_label_texture;
  std::optional<UpdateReceiver> update_receiver;
  std::vector<GameEntry> games;
  std::string status_message;
  std::vector<ChildProcess> running_games;
  std::unique_ptr<TrayIcon> tray;
  std::optional<UpdateInfo> update_info;
  std::size_t selected_game = 0;
  Language language = Language::French;
  bool language_menu_open = false;
  bool eula_is_accepted = false;
  bool eula_scrolled_to_end = false;
  bool close_dialog_open = false;
};

// The outside effects of creation, replaceable in tests.
struct CreationServices {
  // The pictures decoded ahead for start-up; none: each is decoded when taken.
  DecodeQueue* pictures = nullptr;
  std::function<std::unique_ptr<TrayIcon>(const std::vector<GameEntry>&, DecodeQueue*)> build_tray;
  std::function<bool()> read_acceptance;
  std::function<std::optional<UpdateReceiver>()> start_update_check;
};
// The program's own services; the update check asks `update_service`.
CreationServices default_creation_services(DecodeQueue* pictures, CheckConfig update_service);

// Builds the state in its fixed order: catalogue and its textures, tray menu
// and icon, the six interface textures, the acceptance marker, the update
// check. Never fails: whatever cannot be made stays absent.
std::unique_ptr<LauncherApp> create_launcher_app(Platform& platform, const CreationServices& services);

// Every picture the creation routine uses, in the order it uses them, with
// how many times each is taken: what start-up decodes ahead.
std::vector<DecodeRequest> startup_pictures(const std::vector<GameEntry>& games);

constexpr std::string_view kWindowTitle = "Orvane Studio Launcher";

// The POSIX locale of the language shown ("fr_FR.UTF-8", "en_US.UTF-8").
std::string_view locale_of(Language language);

// The frame routine, called once per frame on the GUI thread between
// ImGui::NewFrame and ImGui::Render (while the window is hidden it draws
// nothing and may be called outside an ImGui frame).
void update(LauncherApp& app, Platform& platform);

// The number after "launch_game:" when it names a game: an optional "+", one
// or more ASCII digits, within 64 bits, smaller than `game_count`.
std::optional<std::size_t> parse_game_index(std::string_view rest, std::size_t game_count);

}  // namespace orvane
