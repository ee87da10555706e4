// Where the acceptance marker lives, how it is read and how it is written.
#include "base/settings.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A private temporary folder, and HOME and XDG_CONFIG_HOME put back as they
// were after the test.
class SettingsTest : public ::testing::Test {
 protected:
  // Saves the current values before overriding them, so TearDown can restore them. It then points
  // both variables into a fresh private folder whose config and home subfolders do not exist yet,
  // so every test starts with no marker and no settings folder.
  void SetUp() override {
    // An optional left empty here means the variable was unset, and TearDown unsets it again.
    for (auto& [name, value] : saved_)
      if (const char* v = std::getenv(name)) value = v;
    char pattern[] = "/tmp/orvane-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    set("XDG_CONFIG_HOME", (root_ / "config").c_str());
    set("HOME", (root_ / "home").c_str());
  }
  // The error_code overloads keep a failed clean-up from throwing out of TearDown.
  void TearDown() override {
    for (auto& [name, value] : saved_) set(name, value ? value->c_str() : nullptr);
    std::error_code ec;
    // Gives the owner full rights on the root before removing it, in case a test left it
    // restricted.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // A null value unsets the variable, so the same helper restores both the set and the unset
  // state.
  static void set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Creates missing parent folders first; the stream truncates, so each call replaces the previous
  // content.
  static void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Gives an empty string when the file cannot be opened.
  static std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // The marker path expected while XDG_CONFIG_HOME still points at root_/config, as SetUp leaves
  // it.
  fs::path marker() const { return root_ / "config" / "orvane-studio-launcher" / "eula_accepted"; }

  fs::path root_;

 private:
  // Exactly the two variables SetUp overrides, each with its saved value.
  std::pair<const char*, std::optional<std::string>> saved_[2] = {{"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
};

TEST_F(SettingsTest, MarkerIsValidExactlyWhenItsTrimmedTextIsOne) {
  struct Case {
    std::string content;
    bool accepted;
  };
  // Leading and trailing space, tab, CR, LF, VT and FF are trimmed, and what is left must be
  // exactly the single character 1. A NUL, a 0xFF byte or a byte-order mark is not trimmed, so it
  // rejects the marker.
  const Case cases[] = {
      {"1", true},
      {"1\n", true},
      {" \t1\r\n", true},
      {"\n\n1\v\f ", true},
      {"01", false},
      {"1.0", false},
      {"true", false},
      {"2", false},
      {"1\nx", false},
      {"1 1", false},
      {"", false},
      {" \n", false},
      {"1\xff", false},
      {"\xef\xbb\xbf"
       "1",
       false},  // a byte-order mark is not white space
      {std::string("1\0", 2), false},
  };
  // Checked before the loop writes anything, while the folder does not exist.
  EXPECT_FALSE(read_acceptance());  // no marker at all
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    // Every case overwrites the same file in turn.
    write_file(marker(), c.content);
    EXPECT_EQ(read_acceptance(), c.accepted);
  }
}

TEST_F(SettingsTest, FolderComesFromAnAbsoluteConfigHomeElseFromHome) {
  const fs::path home = root_ / "home";
  struct Case {
    const char* xdg;  // nullptr: unset
    fs::path expected;
  };
  // Only an absolute config home is used; relative, dot-relative, empty and unset values all fall
  // back to HOME/.config.
  const Case cases[] = {
      {"/somewhere/cfg", "/somewhere/cfg/orvane-studio-launcher"},
      {"relative/cfg", home / ".config" / "orvane-studio-launcher"},
      {"./cfg", home / ".config" / "orvane-studio-launcher"},
      {"", home / ".config" / "orvane-studio-launcher"},
      {nullptr, home / ".config" / "orvane-studio-launcher"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    set("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(settings_folder(), std::optional<fs::path>(c.expected));
  }

  // A relative config home is ignored for writing and reading as well.
  set("XDG_CONFIG_HOME", "relative/cfg");
  record_acceptance();
  EXPECT_EQ(read_file(home / ".config" / "orvane-studio-launcher" / "eula_accepted"), "1");
  // A relative path would resolve against the test's working directory, so its absence shows
  // nothing was written there.
  EXPECT_FALSE(fs::exists("relative"));
  EXPECT_TRUE(read_acceptance());
}

TEST_F(SettingsTest, WithoutHomeTheAccountDatabaseGivesTheFolder) {
  set("XDG_CONFIG_HOME", nullptr);
  // An empty HOME is treated the same as an unset one.
  for (const char* home : {"", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(home ? "HOME empty" : "HOME unset");
    set("HOME", home);
    const auto folder = settings_folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->is_absolute()) << *folder;
    EXPECT_EQ(folder->filename(), "orvane-studio-launcher");
    // Compared only when the account database gives a non-empty home; otherwise the folder is only
    // required to be absolute and correctly named.
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir && *account->pw_dir) {
      EXPECT_EQ(*folder, fs::path(account->pw_dir) / ".config" / "orvane-studio-launcher");
    }
  }
}

TEST_F(SettingsTest, RecordingWritesTheSingleByteOneAndCreatesTheFolder) {
  // SetUp created nothing under the config home, so recording must create the folder itself.
  ASSERT_FALSE(fs::exists(marker().parent_path()));
  record_acceptance();
  EXPECT_EQ(read_file(marker()), "1");
  EXPECT_EQ(fs::file_size(marker()), 1u);
  EXPECT_TRUE(read_acceptance());

  // An older, longer marker is replaced, not patched.
  write_file(marker(), "garbage\n12345");
  EXPECT_FALSE(read_acceptance());
  // Getting exactly "1" back shows the longer file was truncated, not overwritten in place.
  record_acceptance();
  EXPECT_EQ(read_file(marker()), "1");
}

TEST_F(SettingsTest, AnUnwritableConfigHomeIsSilentlyIgnored) {
  // A regular file where a folder is expected: creation fails even for root.
  const fs::path file = root_ / "file-not-dir";
  write_file(file, "x");
  set("XDG_CONFIG_HOME", file.c_str());
  EXPECT_NO_THROW(record_acceptance());
  // The blocking file keeps its content, so recording touched nothing there.
  EXPECT_EQ(read_file(file), "x");
  EXPECT_FALSE(read_acceptance());

  // A folder without write permission (root would write anyway).
  if (geteuid() != 0) {
    const fs::path locked = root_ / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    set("XDG_CONFIG_HOME", locked.c_str());
    EXPECT_NO_THROW(record_acceptance());
    EXPECT_FALSE(fs::exists(locked / "orvane-studio-launcher"));
    EXPECT_FALSE(read_acceptance());
    // Gives the rights back so TearDown can remove the folder.
    fs::permissions(locked, fs::perms::owner_all);
  }
}

// The sanitizers' allocators reserve far more address space than the
// child's memory limit below allows: under them the watchdog alone guards.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_LIMITS_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANE_LIMITS_MEMORY 0
#endif
#endif
#ifndef ORVANE_LIMITS_MEMORY
// Without a detected sanitizer, the child's address space is limited.
#define ORVANE_LIMITS_MEMORY 1
#endif

// Runs `work` in a child process and gives what it returned (0..255), or a
// message when it did not return: a marker that blocks the launcher or eats
// memory without end fails the test instead of hanging it.
std::variant<int, std::string> in_child(const std::function<int()>& work) {
  // The work runs in a forked copy of the process, so a hang or a memory blow-up stays in the
  // child and the parent only reads the exit status.
  const pid_t child = fork();
  if (child < 0) return std::string("fork failed");
  if (child == 0) {
    // SIGALRM's default action kills the child, which the parent reports as the watchdog firing.
    alarm(10);  // the watchdog: blocked longer than this means a fault
#if ORVANE_LIMITS_MEMORY
    // A 1 GiB address-space cap makes endless allocation fail with an exception, reported as 254,
    // instead of exhausting the machine.
    const rlimit memory{1u << 30, 1u << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
    int result = 255;
    try {
      result = work();
    } catch (...) {
      result = 254;
    }
    // _exit skips atexit handlers and stdio flushing, so the child does not run the test
    // framework's exit work a second time.
    _exit(result);
  }
  int status = 0;
  // Retries when a signal interrupts the wait, so the child is always reaped.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    return std::string(sig == SIGALRM ? "blocked (the watchdog fired)" : strsignal(sig));
  }
  const int code = WEXITSTATUS(status);
  if (code == 254) return std::string("an exception escaped");
  // Work here only returns 0 or 1, so these codes never clash with the reserved 254.
  return code;
}

TEST_F(SettingsTest, OnlyASmallRegularFileCountsAndNothingElseBlocksOrThrows) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& marker, const fs::path& root)> make;
    bool accepted;                  // read before anything is written
    bool accepted_after_recording;  // read after record_acceptance()
    // Set where only the permission check keeps the file from being read.
    bool needs_non_root = false;
  };
  const auto text = [](std::string bytes) {
    return [bytes](const fs::path& m, const fs::path&) { std::ofstream(m, std::ios::binary) << bytes; };
  };
  // The size limit is 4 KiB: "1" plus 4095 spaces is 4096 bytes and accepted, one more byte is
  // rejected. Recording then replaces an oversized regular file with "1", but leaves a folder,
  // FIFO or link untouched.
  const Case cases[] = {
      {"a folder", [](const fs::path& m, const fs::path&) { fs::create_directory(m); }, false, false},
      {"a FIFO", [](const fs::path& m, const fs::path&) { ASSERT_EQ(mkfifo(m.c_str(), 0600), 0); }, false, false},
      {"a link to /dev/zero", [](const fs::path& m, const fs::path&) { fs::create_symlink("/dev/zero", m); }, false,
       false},
      {"a dangling link", [](const fs::path& m, const fs::path& r) { fs::create_symlink(r / "gone" / "x", m); }, false,
       false},
      {"an unreadable file",
       [](const fs::path& m, const fs::path&) {
         std::ofstream(m) << "1";
         fs::permissions(m, fs::perms::none);
       },
       false, false, true},
      {"1 MiB of white space after the one", text("1" + std::string((1u << 20) - 1, ' ')), false, true},
      {"4 KiB exactly", text("1" + std::string(4095, ' ')), true, true},
      {"one byte over 4 KiB", text("1" + std::string(4096, ' ')), false, true},
      {"a link to a marker file",
       [](const fs::path& m, const fs::path& r) {
         std::ofstream(r / "dotfiles-marker") << "1\n";
         fs::create_symlink(r / "dotfiles-marker", m);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_non_root && geteuid() == 0) continue;  // root reads every file
    // A fresh, empty folder for each case, so nothing from the previous case remains.
    fs::remove_all(marker().parent_path());
    fs::create_directories(marker().parent_path());
    c.make(marker(), root_);
    const auto kind = fs::symlink_status(marker()).type();

    using Outcome = std::variant<int, std::string>;
    // Each read and write runs in its own child, so a blocking FIFO or an endless /dev/zero
    // becomes a failure message rather than a hung test.
    EXPECT_EQ(in_child([] { return read_acceptance() ? 1 : 0; }), Outcome(c.accepted ? 1 : 0));
    EXPECT_EQ(in_child([] {
                record_acceptance();
                return 0;
              }),
              Outcome(0));
    EXPECT_EQ(fs::symlink_status(marker()).type(), kind) << "the marker was replaced";
    EXPECT_EQ(in_child([] { return read_acceptance() ? 1 : 0; }), Outcome(c.accepted_after_recording ? 1 : 0));
  }
}

}  // namespace
}  // namespace orvane
