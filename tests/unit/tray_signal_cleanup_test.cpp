// A launcher ended by a signal takes its tray folder with it: real child
// processes make the folder, then receive the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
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
    const int signal_number = *signals.begin();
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
    for (int sent : signals) kill(child, sent);
    int status = 0;
    waitpid(child, &status, 0);
    Ending ending;
    ending.signalled = WIFSIGNALED(status);
    ending.signal_number = ending.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    ending.folder_left = !folder.empty() && fs::exists(folder);
    return ending;
  }

  fs::path root_;
};

TEST_F(SignalCleanupTest, EverySignalThatEndsTheLauncherRemovesTheFolderFirst) {
  const int cases[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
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

}  // namespace
}  // namespace orvane
