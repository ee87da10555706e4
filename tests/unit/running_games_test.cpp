// Ending the games the launcher started, with real child processes.
#include "dialogs/running_games.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace orvane {
namespace {

void pause_ms(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// Starts `argv` with its three standard streams on pipes; the launcher's ends
// go into the ChildProcess.
ChildProcess spawn(const std::vector<const char*>& argv) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> args;
    for (const char* a : argv) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  return ChildProcess{pid, in[1], out[0], err[0]};
}

bool fd_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Gone and reaped: no longer our child and no process of that number.
bool reaped(pid_t pid) {
  errno = 0;
  const bool not_a_child = waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
  errno = 0;
  const bool no_process = kill(pid, 0) == -1 && errno == ESRCH;
  return not_a_child && no_process;
}

// Kills and reaps, at the end of the test, whatever a failure left behind.
struct LeftoverReaper {
  std::vector<pid_t> pids;
  ~LeftoverReaper() {
    for (pid_t pid : pids) {
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  }
};

TEST(TerminateRunningGames, KillsReapsAndClosesEveryChild) {
  std::vector<ChildProcess> games;
  LeftoverReaper reaper;

  // Still running.
  games.push_back(spawn({"/bin/sleep", "30"}));
  reaper.pids.push_back(games.back().pid);
  ASSERT_GT(games.back().pid, 0);

  // Already ended but not reaped yet: a zombie that is still ours.
  games.push_back(spawn({"/bin/true"}));
  reaper.pids.push_back(games.back().pid);
  ASSERT_GT(games.back().pid, 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(games.back().pid), &info, WEXITED | WNOWAIT), 0);

  // Ignores SIGTERM: only a kill it cannot ignore ends it.
  games.push_back(spawn({"/bin/sh", "-c", "trap '' TERM; echo ready; exec sleep 30"}));
  reaper.pids.push_back(games.back().pid);
  ASSERT_GT(games.back().pid, 0);
  char ready[6] = {};
  ASSERT_EQ(read(games.back().stdout_fd, ready, 6), 6);
  ASSERT_EQ(std::string(ready, 6), "ready\n");
  kill(games.back().pid, SIGTERM);
  pause_ms(100);
  ASSERT_EQ(waitpid(games.back().pid, nullptr, WNOHANG), 0) << "the child should have survived SIGTERM";

  const std::vector<ChildProcess> started = games;
  terminate_running_games(games);

  EXPECT_TRUE(games.empty());
  for (const ChildProcess& c : started) {
    SCOPED_TRACE(c.pid);
    EXPECT_TRUE(reaped(c.pid));
    for (int fd : {c.stdin_fd, c.stdout_fd, c.stderr_fd}) EXPECT_FALSE(fd_open(fd)) << "fd " << fd;
  }
}

TEST(TerminateRunningGames, ChildrenWithoutPipesAndAnEmptyList) {
  std::vector<ChildProcess> games;
  terminate_running_games(games);
  EXPECT_TRUE(games.empty());
  LeftoverReaper reaper;

  // No pipes (-1 everywhere): nothing else of ours is closed.
  const int unrelated = dup(1);
  ASSERT_GE(unrelated, 0);
  ChildProcess child = spawn({"/bin/sleep", "30"});
  reaper.pids.push_back(child.pid);
  ASSERT_GT(child.pid, 0);
  for (int fd : {child.stdin_fd, child.stdout_fd, child.stderr_fd}) close(fd);
  games.push_back(ChildProcess{child.pid, -1, -1, -1});
  terminate_running_games(games);
  EXPECT_TRUE(games.empty());
  EXPECT_TRUE(reaped(child.pid));
  EXPECT_TRUE(fd_open(unrelated));
  close(unrelated);
}

}  // namespace
}  // namespace orvane
