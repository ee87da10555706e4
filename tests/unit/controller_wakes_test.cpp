#include "platform/controller_wakes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = ControllerWakes::Clock;

constexpr auto kIdle = 250ms;  // the loop's own longest sleep

// A device folder of our own, and pipes standing in for controllers' nodes.
class ControllerWakesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("controller-wakes-" + std::to_string(getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    for (int fd : pipe_ends_) close(fd);
    std::filesystem::remove_all(folder_);
  }

  // One turn of the loop: what it would sleep on, polled (without
  // sleeping), and whether SDL is then asked to update.
  static bool turn(ControllerWakes& wakes, Clock::time_point now) {
    std::vector<pollfd> fds;
    wakes.add_wait(fds, now);
    poll(fds.data(), fds.size(), 0);
    wakes.finish_wait(fds, now);
    return wakes.take_update(now);
  }

  std::filesystem::path folder_;
  std::vector<int> pipe_ends_;
};

TEST_F(ControllerWakesTest, NothingPluggedInNeverWakesNorAsksSdl) {
  ControllerWakes wakes({folder_.string()});
  const auto t0 = Clock::now();
  turn(wakes, t0);  // the first turn looks once, as SDL's start does
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(wakes.longest_wait(kIdle, t0 + i * kIdle), kIdle) << "turn " << i;
    EXPECT_FALSE(turn(wakes, t0 + i * kIdle)) << "turn " << i;
  }
}

TEST_F(ControllerWakesTest, ADeviceAppearingMakesSdlLookForAWhile) {
  ControllerWakes wakes({folder_.string()});
  const auto t0 = Clock::now();
  turn(wakes, t0);
  std::ofstream(folder_ / "event7").put('x');
  const auto seen = t0 + 1s;
  EXPECT_TRUE(turn(wakes, seen));
  EXPECT_EQ(wakes.longest_wait(kIdle, seen), ControllerWakes::kRescanStep);
  int looks = 0;
  for (auto at = seen + ControllerWakes::kRescanStep; at < seen + 3s; at += ControllerWakes::kRescanStep)
    looks += turn(wakes, at);
  EXPECT_EQ(looks, ControllerWakes::kRescanFor / ControllerWakes::kRescanStep - 1);
  EXPECT_EQ(wakes.longest_wait(kIdle, seen + 4s), kIdle);
}

TEST_F(ControllerWakesTest, AFolderMadeLaterIsWatchedThroughItsParent) {
  const auto later = folder_ / "input";
  ControllerWakes wakes({later.string()});
  const auto t0 = Clock::now();
  turn(wakes, t0);
  std::filesystem::create_directory(later);
  EXPECT_TRUE(turn(wakes, t0 + 1s));
  // Now the folder itself is watched: a node made in it is seen.
  const auto quiet = t0 + 10s;
  EXPECT_FALSE(turn(wakes, quiet));
  std::ofstream(later / "js0").put('x');
  EXPECT_TRUE(turn(wakes, quiet + 1s));
}

// A controller with a node of its own is read only when it sends input,
// and one streaming input without pause no more often than every 16 ms; a
// controller without a node (SDL's virtual ones) is polled every 16 ms.
TEST_F(ControllerWakesTest, AControllerIsReadWhenItsNodeHasInputOrPolledWithoutOne) {
  ControllerWakes wakes({folder_.string()});
  const std::string path = (folder_ / "event3").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const auto t0 = Clock::now();
  wakes.add(3, path);  // opened without blocking: a FIFO opens without a writer
  turn(wakes, t0);     // takes the folder's creation event
  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  pipe_ends_.push_back(writer);
  const auto quiet = t0 + 10s;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(wakes.longest_wait(kIdle, quiet + i * kIdle), kIdle) << "idle controller, turn " << i;
    EXPECT_FALSE(turn(wakes, quiet + i * kIdle)) << "idle controller, turn " << i;
  }

  const auto pressed = quiet + 2s;
  ASSERT_EQ(write(writer, "press", 5), 5);
  EXPECT_TRUE(turn(wakes, pressed));
  EXPECT_EQ(wakes.longest_wait(kIdle, pressed), ControllerWakes::kReadInterval) << "its node's turn comes again";
  ASSERT_EQ(write(writer, "more", 4), 4);
  EXPECT_FALSE(turn(wakes, pressed + 5ms)) << "read again before its turn";
  EXPECT_TRUE(turn(wakes, pressed + ControllerWakes::kReadInterval));
  EXPECT_FALSE(turn(wakes, pressed + 1s)) << "all input was taken";
  EXPECT_EQ(wakes.longest_wait(kIdle, pressed + 1s), kIdle);

  wakes.add(9, "");
  const auto polled = pressed + 2s;
  EXPECT_TRUE(turn(wakes, polled));
  EXPECT_EQ(wakes.longest_wait(kIdle, polled + 1ms), ControllerWakes::kReadInterval - 1ms);
  EXPECT_FALSE(turn(wakes, polled + 1ms));
  EXPECT_TRUE(turn(wakes, polled + ControllerWakes::kReadInterval));
  wakes.remove(9);
  EXPECT_FALSE(turn(wakes, polled + 1s));
  EXPECT_EQ(wakes.longest_wait(kIdle, polled + 1s), kIdle);
}

}  // namespace
}  // namespace orvane
