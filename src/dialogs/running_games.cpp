/*
 * Ends every game the launcher started; swapping the list into a local vector first leaves the
 * caller's vector empty before any child is touched.
 */
#include "dialogs/running_games.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace orvane {

void terminate_running_games(std::vector<ChildProcess>& running_games) {
  std::vector<ChildProcess> children;
  children.swap(running_games);
  for (ChildProcess& child : children) {
    if (child.pid > 0) {
      ::kill(child.pid, SIGKILL);
      int status = 0;
      // Retries only while a signal interrupts the wait.
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    for (int fd : {child.stdin_fd, child.stdout_fd, child.stderr_fd})
      if (fd >= 0) ::close(fd);
  }
}

}  // namespace orvane
