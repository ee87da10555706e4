// A launcher ended by a signal takes its tray folder with it: real child
// processes make the folder, then receive the signal. One killed outright
// (SIGKILL) cannot; the next launcher removes its folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "tray/tray.h"
#include "tray/tray_files.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

enum class Before { Nothing, Ignored, OwnHandler };

volatile sig_atomic_t g_own_handler_ran = 0;
void own_handler(int) { g_own_handler_ran = 1; }

// What happened to a child that made its tray folder and was then sent a signal.
struct Ending {
  bool signalled = false;
  int signal_number = 0;
  bool folder_left = false;
  std::string folder;
};

// A child that made its tray folder and waits.
struct Child {
  pid_t pid = -1;
  std::string folder;
};

class SignalCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-signals-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The child sets `before` up for the first signal, makes its folder,
  // writes the folder's path on a pipe and waits; then it is sent the
  // signals in order.
  Ending send_after_folder_made(std::initializer_list<int> signals, Before before) {
    const Child child = start_child(*signals.begin(), before);
    for (int sent : signals) kill(child.pid, sent);
    int status = 0;
    waitpid(child.pid, &status, 0);
    Ending ending;
    ending.signalled = WIFSIGNALED(status);
    ending.signal_number = ending.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    ending.folder_left = !child.folder.empty() && fs::exists(child.folder);
    ending.folder = child.folder;
    return ending;
  }

  Child start_child(int signal_number = SIGTERM, Before before = Before::Nothing) {
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_ends[0]);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT, SIGABRT... would dump one
      setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
      if (before == Before::Ignored) signal(signal_number, SIG_IGN);
      if (before == Before::OwnHandler) signal(signal_number, own_handler);
      const std::uint8_t pixel[4] = {1, 2, 3, 255};
      const auto file = write_private_icon(pixel, 1, 1);
      const std::string folder = file ? fs::path(*file).parent_path().string() + "\n" : "\n";
      if (write(pipe_ends[1], folder.data(), folder.size()) < 0) _exit(3);
      // Alive until told otherwise, or for a bounded time.
      for (int i = 0; i < 200 && !g_own_handler_ran; ++i) usleep(50'000);
      _exit(g_own_handler_ran ? 2 : 4);
    }
    close(pipe_ends[1]);
    char buffer[4096] = {};
    std::size_t filled = 0;
    while (filled < sizeof buffer - 1) {
      const ssize_t got = read(pipe_ends[0], buffer + filled, sizeof buffer - 1 - filled);
      if (got <= 0) break;
      filled += static_cast<std::size_t>(got);
      if (std::memchr(buffer, '\n', filled)) break;
    }
    close(pipe_ends[0]);
    const std::string folder(buffer, std::strcspn(buffer, "\n"));
    EXPECT_FALSE(folder.empty()) << "the child made no folder";
    EXPECT_TRUE(fs::is_directory(folder));
    return {child, folder};
  }

  static void end(const Child& child) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
  }

  fs::path root_;
};

TEST_F(SignalCleanupTest, EverySignalThatEndsTheLauncherRemovesTheFolderFirst) {
  const int cases[] = {SIGTERM,   SIGINT,  SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,     SIGALRM,
                       SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGABRT, SIGRTMIN + 2};
  for (int signal_number : cases) {
    SCOPED_TRACE(strsignal(signal_number));
    const Ending ending = send_after_folder_made({signal_number}, Before::Nothing);
    // Still ended by that same signal, as its sender expects.
    EXPECT_TRUE(ending.signalled);
    EXPECT_EQ(ending.signal_number, signal_number);
    EXPECT_FALSE(ending.folder_left);
  }
}

TEST_F(SignalCleanupTest, AnIgnoredOrOtherwiseHandledSignalIsLeftAsItWas) {
  // Ignored (nohup): SIGHUP is dropped, and the SIGUSR2 that follows is
  // what ends the launcher, with the clean-up.
  Ending ending = send_after_folder_made({SIGHUP, SIGUSR2}, Before::Ignored);
  EXPECT_TRUE(ending.signalled);
  EXPECT_EQ(ending.signal_number, SIGUSR2);
  EXPECT_FALSE(ending.folder_left);

  // Someone else's handler still receives it (the child then leaves with
  // status 2, skipping every exit handler).
  ending = send_after_folder_made({SIGUSR1}, Before::OwnHandler);
  EXPECT_FALSE(ending.signalled);
  EXPECT_EQ(ending.signal_number, 2);
  EXPECT_TRUE(ending.folder_left);
}

TEST_F(SignalCleanupTest, TheNextLauncherRemovesTheFoldersOfKilledOnesAndNothingElse) {
  // Two launchers killed outright, one still running.
  const Ending killed = send_after_folder_made({SIGKILL}, Before::Nothing);
  ASSERT_TRUE(killed.folder_left);
  const Ending killed_too = send_after_folder_made({SIGKILL}, Before::Nothing);
  const Child running = start_child();

  // Look-alikes that are not a dead launcher's: a folder with no lock file
  // (an older launcher's, or one being made), a link to a dead folder, a
  // file, and (when the test can make one) a dead folder of another user.
  const fs::path unlocked = root_ / "orvane-tray-AAAAAA";
  fs::create_directory(unlocked);
  std::ofstream(unlocked / "orvane-studio-launcher.png") << "x";
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  std::ofstream(elsewhere / "owner.lock") << "";
  fs::create_directory_symlink(elsewhere, root_ / "orvane-tray-BBBBBB");
  std::ofstream(root_ / "orvane-tray-CCCCCC") << "x";
  const fs::path foreign = root_ / "orvane-tray-DDDDDD";
  const bool can_chown = geteuid() == 0;
  if (can_chown) {
    fs::create_directory(foreign);
    std::ofstream(foreign / "owner.lock") << "";
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  }

  // The next launcher starts its tray.
  const pid_t next = fork();
  if (next == 0) {
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    const std::uint8_t pixel[4] = {1, 2, 3, 255};
    _exit(write_private_icon(pixel, 1, 1) ? 0 : 1);
  }
  int status = 0;
  waitpid(next, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_FALSE(fs::exists(killed.folder));
  EXPECT_FALSE(fs::exists(killed_too.folder));
  EXPECT_TRUE(fs::exists(fs::path(running.folder) / "orvane-studio-launcher.png"));
  EXPECT_TRUE(fs::exists(unlocked / "orvane-studio-launcher.png"));
  EXPECT_TRUE(fs::exists(elsewhere / "owner.lock"));
  EXPECT_TRUE(fs::is_symlink(root_ / "orvane-tray-BBBBBB"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "orvane-tray-CCCCCC"));
  if (can_chown) {
    EXPECT_TRUE(fs::exists(foreign / "owner.lock"));
  }
  end(running);
}

}  // namespace
}  // namespace orvane
