#pragma once
// A LauncherApp driven frame by frame, headless: a stand-in tray icon (or
// none), no network, the
// update channel's sending end in the test's hands and a private
// configuration folder.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/launcher_app.h"
#include "dialogs/close_confirm.h"
#include "platform/nav_keys.h"
#include "shell/frame_description.h"
#include "support/ui_fixture.h"

namespace orvane::testing {

class TempConfigHome {
 public:
  TempConfigHome() {
    char pattern[] = "/tmp/orvane-test-XXXXXX";
    path_ = mkdtemp(pattern);
    old_ = std::getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME")) : std::nullopt;
    setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
  }
  ~TempConfigHome() {
    if (old_)
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path marker() const { return path_ / "orvane-studio-launcher" / "eula_accepted"; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> old_;
};

// Stands for a notification-area icon that was created; `shown` says
// whether a host or tray shows it now.
struct FakeTray : TrayIcon {
  bool shown = true;
  bool icon_shown() const override { return shown; }
};

enum class WithTray { Yes, No };

class AppFixture {
 public:
  explicit AppFixture(bool accepted, ImVec2 display = ImVec2(1280, 720), WithTray tray = WithTray::Yes,
                      float scale = 1.0f)
      : ui(display, scale) {
    CreationServices services;
    services.build_tray = [this, tray](const std::vector<GameEntry>&, DecodeQueue*) -> std::unique_ptr<TrayIcon> {
      if (tray == WithTray::No) return nullptr;
      auto icon = std::make_unique<FakeTray>();
      fake_tray = icon.get();
      return icon;
    };
    services.read_acceptance = [accepted] { return accepted; };
    services.start_update_check = [this]() -> std::optional<UpdateReceiver> {
      auto [tx, rx] = UpdateChannel::make();
      sender.emplace(std::move(tx));
      return std::move(rx);
    };
    app = create_launcher_app(platform, services);
  }

  // One frame of the frame routine; the platform's close request holds for
  // this frame only.
  void frame() {
    platform.repaint_after.reset();
    ui.frame([this] { update(*app, platform); });
    platform.close_request = false;
    platform.end_frame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void click(ImVec2 at) {
    platform.repaint_after.reset();
    ui.click(at, [this] { update(*app, platform); });
    platform.end_frame();
  }
  // A key through the platform's own table of keys: its command is taken
  // by the next frame, and what it changed is drawn by the one after.
  void press(SDL_Scancode key, Uint16 modifiers = KMOD_NONE) {
    const std::optional<NavCommand> command = nav_command_for_key(key, modifiers);
    ASSERT_TRUE(command.has_value()) << "scancode " << key << " moves no focus";
    describer().post_nav(*command);
    frames(2);
  }
  void wheel(float notches) {
    ui.wheel(notches, [this] { update(*app, platform); });
  }
  void request_close() {
    platform.close_request = true;
    frame();
  }

  TempConfigHome config;
  UiHarness ui;
  FakePlatform platform;
  std::optional<UpdateChannel::Sender> sender;
  FakeTray* fake_tray = nullptr;  // owned by `app`, absent WithTray::No
  std::unique_ptr<LauncherApp> app;
};

}  // namespace orvane::testing
