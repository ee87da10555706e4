#include "tray/tray_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <spng.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "tray/tray.h"

namespace orvane {

namespace {

constexpr const char* kFolderPrefix = "orvane-tray-";
constexpr std::size_t kFolderSuffixLength = 6;  // mkdtemp's XXXXXX
constexpr const char* kIconName = "orvane-studio-launcher.png";
// Held locked by the launcher that made the folder for as long as it runs:
// the kernel lets go of the lock when the process ends, however it ends,
// so a folder whose lock can be taken belongs to a launcher that is gone.
// It is made under the second name and renamed once locked, so the first
// name never names a lock nobody holds while its owner lives.
constexpr const char* kLockName = "owner.lock";
constexpr const char* kNewLockName = "owner.lock.new";

// What remove_tray_files() deletes. Fixed buffers, so the exit path neither
// allocates nor touches objects that may already be destroyed.
// The flags are what a signal handler may read; each is set only after its
// path is complete.
struct TrayFilesRecord {
  char folder[PATH_MAX] = {};
  char file[PATH_MAX] = {};
  char lock[PATH_MAX] = {};
  volatile std::sig_atomic_t folder_present = 0;
  volatile std::sig_atomic_t file_present = 0;
  volatile std::sig_atomic_t lock_present = 0;
  volatile std::sig_atomic_t lock_fd = -1;
};

TrayFilesRecord g_record;
bool g_cleanup_installed = false;

void remove_at_exit() { remove_tray_files(); }

// A launcher ended by a signal (logout, `kill`, a crash) removes its icon
// too, then ends the way the signal asks. unlink and rmdir are safe in a
// handler and the record is plain memory.
void remove_on_signal(int signal_number) {
  remove_tray_files();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Every signal whose default action ends the process (SIGKILL and SIGSTOP
// cannot be caught), the real-time ones included.
std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
  for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) signals.push_back(rt);
  return signals;
}

// Only signals still at their default action get the clean-up: one someone
// chose to ignore (nohup, a parent's choice) stays ignored, and one another
// component handles (a sanitizer, a crash reporter) stays theirs.
void install_signal_cleanup() {
  for (int signal_number : ending_signals()) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = remove_on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal_number, &action, nullptr);
  }
}

bool usable_directory(const char* path) {
  if (!path || path[0] != '/') return false;
  struct stat info {};
  if (stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return access(path, W_OK | X_OK) == 0;
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Encodes in memory first, so a failed encoding never leaves a partial file.
bool write_png(const char* path, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (!ctx) return false;
  bool ok = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1) == 0;
  // A private file the tray host reads once: quick to write matters more
  // than a few kilobytes of size.
  ok = ok && spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1) == 0;
  ok = ok && spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB) == 0;
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  ok = ok && spng_set_ihdr(ctx, &ihdr) == 0;
  const std::size_t size = static_cast<std::size_t>(width) * height * 4;
  ok = ok && spng_encode_image(ctx, rgba, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0;
  std::size_t png_size = 0;
  int error = 0;
  void* png = ok ? spng_get_png_buffer(ctx, &png_size, &error) : nullptr;
  spng_ctx_free(ctx);
  if (!png || error != 0) {
    std::free(png);
    return false;
  }
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  ok = fd >= 0 && write_all(fd, png, png_size);
  std::free(png);
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok && fd >= 0) unlink(path);
  return ok;
}

// Keeps `path` (made within PATH_MAX) in `record`, for the clean-up.
void record_path(char (&record)[PATH_MAX], const std::string& path, volatile std::sig_atomic_t& present) {
  std::memcpy(record, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the path is whole before a handler may see it
  present = 1;
}

// Creates and locks the folder's lock file; false when that fails.
bool lock_folder(const std::string& folder) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  bool ok = false;
  const int fd = openat(dir, kNewLockName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && renameat(dir, kNewLockName, dir, kLockName) == 0) {
      g_record.lock_fd = fd;
      record_path(g_record.lock, folder + "/" + kLockName, g_record.lock_present);
      ok = true;
    } else {
      unlinkat(dir, kNewLockName, 0);
      close(fd);
    }
  }
  close(dir);
  return ok;
}

// A tray folder of this user's under `base`, named as ours are, whose
// launcher is gone (its lock can be taken), loses our files and then
// itself; a folder that still holds anything else stays. Folders without
// a lock file (an older launcher's, one being made) are never judged.
void remove_if_abandoned(int base, const char* name) {
  struct stat seen {};
  if (fstatat(base, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(seen.st_mode) || seen.st_uid != geteuid())
    return;
  const int dir = openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  struct stat opened {};
  const bool same = fstat(dir, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino;
  const int lock = same ? openat(dir, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK) : -1;
  struct stat lock_info {};
  if (lock >= 0 && fstat(lock, &lock_info) == 0 && S_ISREG(lock_info.st_mode) && lock_info.st_uid == geteuid() &&
      flock(lock, LOCK_EX | LOCK_NB) == 0) {
    unlinkat(dir, kIconName, 0);
    unlinkat(dir, kNewLockName, 0);
    unlinkat(dir, kLockName, 0);
    unlinkat(base, name, AT_REMOVEDIR);  // fails, and keeps it, unless it is empty now
  }
  if (lock >= 0) close(lock);
  close(dir);
}

void remove_abandoned_folders(const std::string& base_path) {
  const int base = open(base_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return;
  const int listing = dup(base);
  DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!entries && listing >= 0) close(listing);
  const std::size_t prefix_length = std::strlen(kFolderPrefix);
  while (entries) {
    const dirent* entry = readdir(entries);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name.size() == prefix_length + kFolderSuffixLength && name.starts_with(kFolderPrefix))
      remove_if_abandoned(base, entry->d_name);
  }
  if (entries) closedir(entries);
  close(base);
}

}  // namespace

std::string private_folder_base(const char* runtime_dir, const char* tmpdir) {
  if (usable_directory(runtime_dir)) return without_trailing_slashes(runtime_dir);
  if (usable_directory(tmpdir)) return without_trailing_slashes(tmpdir);
  return "/tmp";
}

std::optional<std::string> write_private_icon(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
  if (!rgba || width == 0 || height == 0) return std::nullopt;
  remove_tray_files();

  const std::string base = private_folder_base(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"));
  // Launchers killed outright (SIGKILL, a power cut of the session) could
  // not remove theirs.
  remove_abandoned_folders(base);
  std::string folder = base;
  if (folder != "/") folder += '/';
  folder += kFolderPrefix;
  folder += "XXXXXX";
  const std::string file_suffix = std::string("/") + kIconName;
  if (folder.size() + file_suffix.size() >= PATH_MAX) return std::nullopt;

  // The clean-up is in place before there is anything to clean.
  if (!g_cleanup_installed) {
    g_cleanup_installed = true;
    std::atexit(remove_at_exit);
    install_signal_cleanup();
  }

  // mkdtemp: a new folder, mode 0700, with a name nobody can guess or
  // prepare in advance in a shared /tmp.
  if (!mkdtemp(folder.data())) return std::nullopt;
  record_path(g_record.folder, folder, g_record.folder_present);
  if (!lock_folder(folder)) {
    remove_tray_files();
    return std::nullopt;
  }

  const std::string file = folder + file_suffix;
  // Recorded before it is written, so a signal in between removes a partial file.
  record_path(g_record.file, file, g_record.file_present);
  if (!write_png(file.c_str(), rgba, width, height)) {
    remove_tray_files();
    return std::nullopt;
  }
  return file;
}

void remove_tray_files() {
  if (g_record.file_present) {
    g_record.file_present = 0;
    unlink(g_record.file);
  }
  if (g_record.lock_present) {
    g_record.lock_present = 0;
    unlink(g_record.lock);
  }
  if (g_record.lock_fd >= 0) {
    close(g_record.lock_fd);
    g_record.lock_fd = -1;
  }
  if (g_record.folder_present) {
    g_record.folder_present = 0;
    rmdir(g_record.folder);
  }
}

}  // namespace orvane
