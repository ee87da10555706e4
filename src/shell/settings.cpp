/*
 * Locates the launcher's configuration folder and reads or writes the licence acceptance marker
 * inside it. The folder is worked out again on every call, so reading and writing agree only while
 * the environment stays the same. Reading returns false whenever anything is off: no folder, no
 * file, a read error, bytes that are not UTF-8, or any other content.
 */
#include "shell/settings.h"

#include "shell/text.h"
#include "shell/utf8.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace orvane {

namespace {

constexpr const char* kAppFolder = "orvane-studio-launcher";
constexpr const char* kMarkerName = "eula_accepted";
constexpr std::string_view kAcceptanceValue = "1";

std::optional<std::filesystem::path> home_folder() {
  // A set, non-empty HOME wins. Only when it is missing does the code ask the account database for
  // the real user's home folder.
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  // No usable HOME: ask the account database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no limit, and a 16384-byte buffer is used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
      *result->pw_dir)
    return std::filesystem::path(result->pw_dir);
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> settings_folder() {
  std::filesystem::path config_home;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, so the path falls back to the home folder's ".config".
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
  std::ifstream in(*folder / kMarkerName, std::ios::binary);
  if (!in) return false;
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  // bad() tells a real read error apart from the ordinary end of file that ends the read.
  if (in.bad() || !is_valid_utf8(content)) return false;
  // For example, "1\n" or " 1 " is accepted, while "11" or an empty file is not.
  return trim_white_space(content) == kAcceptanceValue;
}

void record_acceptance() {
  const auto folder = settings_folder();
  if (!folder) return;
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);  // 0777 less the umask; errors ignored
  const auto marker = (*folder / kMarkerName).string();
  // O_TRUNC drops any earlier content, and the file mode is 0666 less the umask.
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, kAcceptanceValue.data(), kAcceptanceValue.size());
  ::close(fd);
}

}  // namespace orvane
