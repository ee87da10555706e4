// Pictures decoded ahead of their use: once each, shared, and let go after
// their last announced use.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "pictures/decoded_images.h"

namespace orvane {
namespace {

TEST(DecodedImages, EachPictureIsDecodedOnceAndSharedByItsUsers) {
  const DecodeRequest requests[] = {{"branding/os_macos.png", 2}, {"branding/logo.png", 1}};
  const DecodeQueueHandle queue = start_decoding(requests);
  ASSERT_TRUE(queue);
  SharedImage first = take_decoded(queue.get(), "branding/os_macos.png");
  SharedImage second = take_decoded(queue.get(), "branding/os_macos.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  // After its last use the store holds no reference: the pixels go with ours.
  EXPECT_EQ(first.use_count(), 2);
  second.reset();
  EXPECT_EQ(first.use_count(), 1);
  // A third, unannounced use decodes the picture again.
  SharedImage third = take_decoded(queue.get(), "branding/os_macos.png");
  ASSERT_TRUE(third);
  EXPECT_NE(third.get(), first.get());
  EXPECT_EQ(third->pixels, first->pixels);

  SharedImage logo = take_decoded(queue.get(), "branding/logo.png");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->width, 901u);
  EXPECT_EQ(logo.use_count(), 1);
}

TEST(DecodedImages, WithoutABackgroundDecodeThePictureIsDecodedOnTheSpot) {
  SharedImage icon = take_decoded(nullptr, "games/quillmarch/icon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 1024u);
  EXPECT_FALSE(take_decoded(nullptr, "branding/missing.png"));
  EXPECT_FALSE(take_decoded(nullptr, "legal/eula_en.txt"));
}

TEST(DecodedImages, PicturesNeverTakenAreDroppedAtTheEnd) {
  const DecodeRequest requests[] = {
      {"branding/app_icon.png", 2}, {"branding/eu_ai_label.png", 1}, {"branding/missing.png", 1}};
  DecodeQueueHandle queue = start_decoding(requests);
  ASSERT_TRUE(queue);
  SharedImage icon = take_decoded(queue.get(), "branding/app_icon.png");  // one of two uses
  EXPECT_FALSE(take_decoded(queue.get(), "branding/missing.png"));        // a failed decode is shared as nothing
  queue.reset();
  EXPECT_EQ(icon.use_count(), 1);
}

// Waits (boundedly) until `n` decoded pictures wait, then a little more to
// see that no further one is decoded meanwhile.
bool settles_at(const DecodeQueue* queue, std::size_t n) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 400 && pictures_waiting(queue) != n; ++i) std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(100ms);
  return pictures_waiting(queue) == n;
}

TEST(DecodedImages, TheBackgroundDecodeStaysThreePicturesAheadOfItsTakers) {
  const DecodeRequest requests[] = {{"branding/app_icon.png", 2},    {"branding/logo.png", 1},
                                    {"branding/os_linux.png", 1},    {"branding/os_windows.png", 1},
                                    {"branding/eu_ai_label.png", 1}, {"branding/os_macos.png", 1}};
  DecodeQueueHandle queue = start_decoding(requests);
  ASSERT_TRUE(queue);
  EXPECT_TRUE(settles_at(queue.get(), 3));
  // A first use of two keeps the picture waiting; the last one makes room.
  SharedImage icon = take_decoded(queue.get(), "branding/app_icon.png");
  EXPECT_TRUE(settles_at(queue.get(), 3));
  EXPECT_TRUE(take_decoded(queue.get(), "branding/app_icon.png"));
  EXPECT_TRUE(take_decoded(queue.get(), "branding/logo.png"));
  EXPECT_TRUE(settles_at(queue.get(), 3));
  // Finishing while the thread waits for room, with pictures never taken, ends it.
  queue.reset();
}

// Takers may come in any order: a picture announced last, taken first while
// the background thread waits for room, is decoded by its taker. Each order
// runs on its own thread, so a hang shows as a failure rather than a stuck run.
TEST(DecodedImages, PicturesTakenOutOfTheirAnnouncedOrderNeverHang) {
  const DecodeRequest requests[] = {{"branding/app_icon.png", 1},
                                    {"branding/logo.png", 1},
                                    {"branding/os_linux.png", 1},
                                    {"branding/os_windows.png", 1},
                                    {"branding/eu_ai_label.png", 1}};
  const std::vector<std::vector<int>> orders = {{4, 3, 2, 1, 0}, {4, 0, 1, 2, 3}, {2, 4, 0, 3, 1}, {3, 4, 1, 0, 2}};
  for (const auto& order : orders) {
    DecodeQueueHandle queue = start_decoding(requests);
    ASSERT_TRUE(queue);
    // The background thread first fills its room, so the first take finds it waiting.
    ASSERT_TRUE(settles_at(queue.get(), 3));
    auto taking = std::async(std::launch::async, [&] {
      int decoded = 0;
      for (const int i : order) decoded += take_decoded(queue.get(), requests[i].path) != nullptr;
      return decoded;
    });
    if (taking.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      // The hung taker cannot be joined: end the run with the reason.
      std::fprintf(stderr, "hung taking picture %d first\n", order.front());
      std::abort();
    }
    EXPECT_EQ(taking.get(), 5);
    EXPECT_EQ(pictures_waiting(queue.get()), 0u);
  }
}

}  // namespace
}  // namespace orvane
