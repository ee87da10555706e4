/*
 * Ends the process on a lost display with write and _exit only, so neither stdio buffers nor exit
 * handlers run.
 */
#include "base/display_lost.h"

#include <unistd.h>

namespace orvane {

void end_for_lost_display(void (*remove_files)()) {
  static constexpr char kMessage[] = "Error: the connection to the display was lost\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  if (remove_files) remove_files();
  _exit(1);
}

}  // namespace orvane
