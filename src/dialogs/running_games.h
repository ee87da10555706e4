#pragma once
// Games started by the launcher, and how they are ended when it quits.
#include <sys/types.h>

#include <vector>

namespace orvane {

// A child process and the pipes the launcher holds to it (-1 when none).
struct ChildProcess {
  pid_t pid = -1;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Takes the whole list (it is empty afterwards, whatever happens), then for
// each child in order: SIGKILL, wait and reap, close its pipes. Every error is
// ignored.
void terminate_running_games(std::vector<ChildProcess>& running_games);

}  // namespace orvane
