// The one-message channel between the update check and the GUI thread.
#include <gtest/gtest.h>

#include <thread>

#include "update_check/channel.h"

namespace orvane {
namespace {

TEST(OneShotChannel, DeliversOneMessageWithoutWaiting) {
  auto [tx, rx] = OneShotChannel<int>::make();
  EXPECT_FALSE(rx.try_receive());  // empty: nothing, at once
  EXPECT_TRUE(tx.send(7));
  EXPECT_FALSE(tx.send(8));  // at most one message
  EXPECT_EQ(rx.try_receive(), 7);
  EXPECT_FALSE(rx.try_receive());  // taken
}

TEST(OneShotChannel, SendingToAGoneReceiverDropsTheMessage) {
  auto [tx, rx] = OneShotChannel<int>::make();
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(1));
}

TEST(OneShotChannel, ASenderThatEndsWithoutSendingLeavesTheChannelEmpty) {
  auto [tx, rx] = OneShotChannel<int>::make();
  std::thread([t = std::move(tx)]() mutable { (void)t; }).join();
  EXPECT_FALSE(rx.try_receive());
}

TEST(OneShotChannel, CrossesThreads) {
  auto [tx, rx] = OneShotChannel<std::string>::make();
  std::thread sender([t = std::move(tx)]() mutable { t.send(std::string(1000, 'x')); });
  std::optional<std::string> got;
  while (!(got = rx.try_receive())) std::this_thread::yield();
  sender.join();
  EXPECT_EQ(got->size(), 1000u);
}

}  // namespace
}  // namespace orvane
