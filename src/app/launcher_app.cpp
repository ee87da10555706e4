#include "app/launcher_app.h"

#include <chrono>
#include <limits>

#include "app/tray_menu.h"
#include "base/settings.h"
#include "base/startup_stamps.h"
#include "base/text.h"
#include "dialogs/close_confirm.h"
#include "dialogs/eula_gate.h"
#include "library/game_page.h"
#include "library/main_layout.h"
#include "pictures/assets.h"
#include "shell/frame_description.h"
#include "shell/layout.h"
#include "shell/paint.h"
#include "tray/menu_events.h"
#include "update_check/update_check.h"
#include "update_check/update_notice.h"

namespace orvane {

namespace {

using namespace std::chrono_literals;

constexpr auto kRepaintInterval = 250ms;
constexpr std::string_view kLaunchGamePrefix = "launch_game:";
constexpr std::string_view kLogoPath = "branding/logo.png";
constexpr std::string_view kWindowsBadgePath = "branding/os_windows.png";
constexpr std::string_view kLinuxBadgePath = "branding/os_linux.png";
constexpr std::string_view kMacosBadgePath = "branding/os_macos.png";
constexpr std::string_view kAiLabelPath = "branding/eu_ai_label.png";
constexpr ImU32 kTopBarFill = rgba(14, 14, 18);
constexpr ImU32 kGameListFill = rgba(18, 18, 22);

void dispatch_menu_event(LauncherApp& app, Platform& platform, const TextSet& texts, std::string_view id) {
  if (id == "quit") {
    terminate_running_games(app.running_games);
    platform.exit_process(0);
  }
  if (id == "show_launcher") {
    platform.set_visible(true);
    platform.focus();
    return;
  }
  if (id.starts_with(kLaunchGamePrefix)) {
    const auto index = parse_game_index(id.substr(kLaunchGamePrefix.size()), app.games.size());
    if (!index) return;
    platform.set_visible(true);
    platform.focus();
    app.status_message.assign(app.games[*index].title);
    app.status_message += ' ';
    app.status_message += texts.not_implemented;
  }
}

void draw_main_layout(LauncherApp& app, Platform& platform, const TextSet& texts) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The language the texts were chosen in: a choice made in the top bar is
  // drawn from the next frame on, so no frame mixes the two languages.
  const Language shown = app.language;
  float top = 0.0f;

  begin_panel("top_bar", ImVec2(0, top), ImVec2(display.x, kTopBarHeight), kTopBarFill);
  panel_separator(ImVec2(0, kTopBarHeight - 0.5f), ImVec2(display.x, kTopBarHeight - 0.5f));
  {
    const DescribedGroup region(Role::Panel, "top_bar", {}, ImVec2(0, top), ImVec2(display.x, top + kTopBarHeight));
    draw_top_bar({app.logo_texture, {app.language, app.language_menu_open}, app.status_message}, texts,
                 texts.not_implemented);
  }
  end_panel();
  top += kTopBarHeight;

  if (app.update_info) {
    // Fresh copies each frame: the banner never holds on to the state.
    const std::string version = app.update_info->version;
    const std::string url = app.update_info->download_url;
    begin_panel("update_banner", ImVec2(0, top), ImVec2(display.x, kBannerHeight), kAccent);
    panel_separator(ImVec2(0, top + kBannerHeight - 0.5f), ImVec2(display.x, top + kBannerHeight - 0.5f));
    draw_update_banner(platform, texts.update_available, texts.download_button, version, url);
    end_panel();
    top += kBannerHeight;
  }

  begin_panel("game_list", ImVec2(0, top), ImVec2(kGameListWidth, display.y - top), kGameListFill);
  panel_separator(ImVec2(kGameListWidth - 0.5f, top), ImVec2(kGameListWidth - 0.5f, display.y));
  {
    const DescribedGroup region(Role::Panel, "game_list", {}, ImVec2(0, top), ImVec2(kGameListWidth, display.y));
    draw_game_list(app.games, app.selected_game);
  }
  end_panel();

  begin_panel("game_page", ImVec2(kGameListWidth, top), ImVec2(display.x - kGameListWidth, display.y - top), 0);
  const GamePageTextures textures{
      {app.os_windows_texture, app.os_macos_texture, app.os_macos_gray_texture, app.os_linux_texture},
      app.eu_ai_label_texture};
  {
    const DescribedGroup region(Role::Panel, "game_page", app.games[app.selected_game].title,
                                ImVec2(kGameListWidth, top), display);
    draw_game_page(app.games, app.selected_game, app.status_message, shown, textures, texts);
  }
  end_panel();
}

}  // namespace

std::optional<std::size_t> parse_game_index(std::string_view rest, std::size_t game_count) {
  const auto value = parse_plus_digits(rest, std::numeric_limits<std::uint64_t>::max());
  if (!value || *value >= game_count) return std::nullopt;
  return static_cast<std::size_t>(*value);
}

std::vector<DecodeRequest> startup_pictures(const std::vector<GameEntry>& games) {
  // The order of the creation routine below: each game's icon (tile and
  // menu item) and background, then the tray's icon, then the interface
  // textures. The window's icon comes from its own small pictures.
  std::vector<DecodeRequest> requests;
  for (const GameEntry& game : games) {
    requests.push_back({game.icon_path, 2});
    requests.push_back({game.background_path, 1});
  }
  requests.push_back({kAppIconPath, 1});
  for (std::string_view path : {kLogoPath, kWindowsBadgePath, kLinuxBadgePath}) requests.push_back({path, 1});
  requests.push_back({kMacosBadgePath, 2});  // the colour badge and its grey form
  requests.push_back({kAiLabelPath, 1});
  return requests;
}

CreationServices default_creation_services(DecodeQueue* pictures, CheckConfig update_service) {
  CreationServices services;
  services.pictures = pictures;
  services.build_tray = [](const std::vector<GameEntry>& games, DecodeQueue* queue) {
    return build_tray(games, queue);
  };
  services.read_acceptance = [] { return read_acceptance(); };
  services.start_update_check = [update_service = std::move(update_service)]() -> std::optional<UpdateReceiver> {
    return spawn_check(update_service);
  };
  return services;
}

std::unique_ptr<LauncherApp> create_launcher_app(Platform& platform, const CreationServices& services) {
  auto app = std::make_unique<LauncherApp>();
  // 1. The catalogue, each game's icon then background.
  app->games = build_catalogue();
  upload_catalogue_textures(platform, services.pictures, app->games);
  // 2-3. The tray menu and icon; absent on any failure.
  if (services.build_tray) app->tray = services.build_tray(app->games, services.pictures);
  stamp("tray");
  // 4. The interface textures, in this order.
  app->logo_texture = load_texture(platform, services.pictures, "logo", kLogoPath);
  app->os_windows_texture = load_texture(platform, services.pictures, "os_windows", kWindowsBadgePath);
  app->os_linux_texture = load_texture(platform, services.pictures, "os_linux", kLinuxBadgePath);
  app->os_macos_texture = load_texture(platform, services.pictures, "os_macos", kMacosBadgePath);
  app->os_macos_gray_texture = load_greyscale_texture(platform, services.pictures, "os_macos_gray", kMacosBadgePath);
  app->eu_ai_label_texture = load_texture(platform, services.pictures, "eu_ai_label", kAiLabelPath);
  // 5. The licence flag from the marker.
  app->eula_is_accepted = services.read_acceptance ? services.read_acceptance() : false;
  stamp("marker read");
  // 6. The update check.
  if (services.start_update_check) app->update_receiver = services.start_update_check();
  stamp("update check started");
  return app;
}

namespace {
void draw_frame(LauncherApp& app, Platform& platform);
}  // namespace

std::string_view locale_of(Language language) { return language == Language::French ? "fr_FR.UTF-8" : "en_US.UTF-8"; }

void update(LauncherApp& app, Platform& platform) {
  // Every widget drawn below describes itself to the frame's description.
  struct DescribedFrame {
    LauncherApp& app;
    Platform& platform;
    DescribedFrame(LauncherApp& a, Platform& p) : app(a), platform(p) {
      describer().begin_frame(platform.window_visible(), kWindowTitle, locale_of(app.language), platform.drawing());
    }
    ~DescribedFrame() {
      describer().end_frame();
      // What a click from a reader changed is drawn at once.
      if (describer().took_posted_request()) platform.request_repaint_after(std::chrono::nanoseconds(0));
    }
  } described(app, platform);
  draw_frame(app, platform);
}

namespace {

void draw_frame(LauncherApp& app, Platform& platform) {
  const TextSet texts = build_text_set(app.language);
  const ImVec2 display = ImGui::GetIO().DisplaySize;

  // Until the licence is accepted the gate is all there is: no tray event is
  // taken, no repaint is asked for, nothing is polled and closing is allowed;
  // a run that draws nothing (one a screen reader's start asked for) draws
  // none of it either.
  if (!app.eula_is_accepted) {
    if (!platform.drawing()) return;
    begin_panel("central", ImVec2(0, 0), display, kDialogBackdrop);
    draw_eula_gate({app.language, app.language_menu_open, app.eula_scrolled_to_end, app.eula_is_accepted}, platform,
                   texts);
    end_panel();
    return;
  }

  // What a tray click or the update result changes is drawn at once, also
  // when this run draws nothing.
  bool changed = false;
  if (auto event = try_take_menu_event()) {
    dispatch_menu_event(app, platform, texts, *event);
    changed = true;
  }
  // A window hidden to an icon nobody shows any more (the panel quit or
  // crashed) comes back rather than staying out of reach.
  if (!platform.window_visible() && !tray_icon_shown(app.tray)) {
    platform.set_visible(true);
    changed = true;
  }

  platform.request_repaint_after(kRepaintInterval);
  // Clicks that arrived together are taken one a frame, in frames that
  // follow at once.
  if (has_menu_events()) platform.request_repaint_after(0ns);

  const bool awaiting_update = app.update_receiver.has_value();
  poll_update(app.update_receiver, app.update_info);
  changed = changed || (awaiting_update && !app.update_receiver);
  if (changed && !platform.drawing()) platform.request_repaint_after(0ns);

  if (platform.close_requested()) {
    platform.cancel_close();
    app.close_dialog_open = true;
  }

  // A hidden window shows nothing, so nothing is drawn for it; nor in a
  // timed run with nothing to answer.
  if (!platform.drawing()) return;

  if (app.close_dialog_open) {
    begin_panel("central", ImVec2(0, 0), display, kDialogBackdrop);
    draw_close_confirm({app.close_dialog_open, app.running_games, tray_icon_shown(app.tray)}, platform, texts);
    end_panel();
    return;
  }

  draw_main_layout(app, platform, texts);
}

}  // namespace

}  // namespace orvane
