// The thread reserve: a start the limit refuses runs on a reserved thread,
// for askers that cannot go without, and only while one waits.
#include "base/thread_reserve.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <cerrno>

namespace orvane {
namespace {

int refuse(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }
int fail_otherwise(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EINVAL; }
bool cannot_go_without(const void*) { return true; }
bool can_go_without(const void*) { return false; }

std::atomic<int> ran{0};
void* note_run(void* value) {
  ran.fetch_add(1);
  return value;
}

// Runs until the test lets it go.
std::atomic<bool> released{false};
void* wait_for_release(void*) {
  while (!released.load()) sched_yield();
  return nullptr;
}

// Whether SIGUSR1 is blocked on the thread that runs it.
void* usr1_blocked(void*) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(sigismember(&mask, SIGUSR1)));
}

TEST(ThreadReserve, RefusedStartsRunOnReservedThreadsOnlyForThoseThatCannotGoWithout) {
  ASSERT_TRUE(fill_thread_reserve(2));
  ASSERT_EQ(threads_in_reserve(), 2u);
  pthread_t thread{};
  int token = 7;

  // The program's own threads go without: the refusal stands.
  EXPECT_EQ(start_thread(&refuse, &can_go_without, nullptr, &thread, nullptr, &note_run, &token), EAGAIN);
  // Other failures are not the limit's: the reserve does not hide them.
  EXPECT_EQ(start_thread(&fail_otherwise, &cannot_go_without, nullptr, &thread, nullptr, &note_run, &token), EINVAL);
  EXPECT_EQ(threads_in_reserve(), 2u);

  // A joinable start hands back the routine's result through join.
  ran = 0;
  ASSERT_EQ(start_thread(&refuse, &cannot_go_without, nullptr, &thread, nullptr, &note_run, &token), 0);
  void* result = nullptr;
  ASSERT_EQ(pthread_join(thread, &result), 0);
  EXPECT_EQ(result, &token);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(threads_in_reserve(), 1u);

  // The asker's signal mask goes with the work, as to a new thread.
  sigset_t usr1, before;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &before);
  ASSERT_EQ(start_thread(&refuse, &cannot_go_without, nullptr, &thread, nullptr, &usr1_blocked, nullptr), 0);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_EQ(pthread_join(thread, &result), 0);
  EXPECT_EQ(result, reinterpret_cast<void*>(1));

  // Spent: the refusal stands until the reserve is filled again.
  EXPECT_EQ(start_thread(&refuse, &cannot_go_without, nullptr, &thread, nullptr, &note_run, &token), EAGAIN);
  EXPECT_TRUE(fill_thread_reserve(1));
}

TEST(ThreadReserve, DetachedStartsAreDetached) {
  ASSERT_TRUE(fill_thread_reserve(1));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  ASSERT_EQ(start_thread(&refuse, &cannot_go_without, nullptr, &thread, &attributes, &wait_for_release, nullptr), 0);
  pthread_attr_destroy(&attributes);
  // Asked while the work still runs (joining a detached thread, or asking
  // one that has ended, is undefined).
  pthread_attr_t actual;
  ASSERT_EQ(pthread_getattr_np(thread, &actual), 0);
  int state = PTHREAD_CREATE_JOINABLE;
  pthread_attr_getdetachstate(&actual, &state);
  pthread_attr_destroy(&actual);
  released.store(true);
  EXPECT_EQ(state, PTHREAD_CREATE_DETACHED);
  EXPECT_EQ(threads_in_reserve(), 0u);
}

TEST(ThreadReserve, GlibIsTheAskerThatCannotGoWithout) {
  EXPECT_FALSE(asked_by_glib(reinterpret_cast<const void*>(&refuse)));
  EXPECT_FALSE(asked_by_glib(nullptr));
}

}  // namespace
}  // namespace orvane
