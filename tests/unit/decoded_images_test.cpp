// Pictures decoded ahead of their use: once each, shared, and let go after
// their last announced use.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shell/decoded_images.h"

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
  const DecodeRequest requests[] = {{"branding/app_icon.png", 2}, {"branding/eu_ai_label.png", 1},
                                    {"branding/missing.png", 1}};
  DecodeQueueHandle queue = start_decoding(requests);
  ASSERT_TRUE(queue);
  SharedImage icon = take_decoded(queue.get(), "branding/app_icon.png");  // one of two uses
  EXPECT_FALSE(take_decoded(queue.get(), "branding/missing.png"));  // a failed decode is shared as nothing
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
  const DecodeRequest requests[] = {{"branding/app_icon.png", 2}, {"branding/logo.png", 1},
                                    {"branding/os_linux.png", 1},  {"branding/os_windows.png", 1},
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

}  // namespace
}  // namespace orvane
