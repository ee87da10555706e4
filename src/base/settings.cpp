#include "base/settings.h"

#include "base/text.h"
#include "base/utf8.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace orvane {

namespace {

constexpr const char* kAppFolder = "orvane-studio-launcher";
constexpr const char* kMarkerName = "eula_accepted";
constexpr std::string_view kAcceptanceValue = "1";
// A valid marker is a few bytes; anything longer is not one.
constexpr std::size_t kMarkerSizeLimit = 4096;

std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  // No usable HOME: ask the account database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
      *result->pw_dir)
    return std::filesystem::path(result->pw_dir);
  return std::nullopt;
}

// The whole content of a regular file of at most `limit` bytes; nothing for
// anything else (missing, unreadable, a folder, a FIFO, a device, longer).
// Opened non-blocking so a FIFO cannot hold the caller.
std::optional<std::string> read_small_regular_file(const std::filesystem::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= limit) {
    // One byte more than the limit is asked for, so a file that grew since
    // fstat is still seen as too long.
    std::string buffer(limit + 1, '\0');
    std::size_t filled = 0;
    bool failed = false;
    while (filled < buffer.size()) {
      const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed = true;
      if (got <= 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (!failed && filled <= limit) {
      buffer.resize(filled);
      content = std::move(buffer);
    }
  }
  ::close(fd);
  return content;
}

}  // namespace

std::optional<std::filesystem::path> settings_folder() {
  std::filesystem::path config_home;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    config_home = xdg;
  } else {
    const auto home = home_folder();
    if (!home) return std::nullopt;
    config_home = *home / ".config";
  }
  return config_home / kAppFolder;
}

bool read_acceptance() {
  const auto folder = settings_folder();
  if (!folder) return false;
  const std::optional<std::string> content = read_small_regular_file(*folder / kMarkerName, kMarkerSizeLimit);
  if (!content || !is_valid_utf8(*content)) return false;
  return trim_white_space(*content) == kAcceptanceValue;
}

void record_acceptance() {
  const auto folder = settings_folder();
  if (!folder) return;
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);  // 0777 less the umask; errors ignored
  const auto marker = (*folder / kMarkerName).string();
  // Non-blocking, so a FIFO without a reader fails at once instead of
  // holding the launcher; a symbolic link to a regular file (a dotfile
  // manager's) is followed like the file itself.
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // Only a regular file is emptied and written: never a FIFO, a device or
  // whatever else was put there.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd, kAcceptanceValue.data(), kAcceptanceValue.size());
  }
  ::close(fd);
}

}  // namespace orvane
