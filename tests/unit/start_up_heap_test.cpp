#include "base/start_up_heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace orvane {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

std::string read_file(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the mapping holding `address` is flagged for huge pages ("hg").
bool advised_huge(std::uintptr_t address) {
  std::istringstream maps(read_file("/proc/self/smaps"));
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= address && address < to;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

// The room start-up writes into is made before it is needed and flagged
// for huge pages: the pictures that follow neither move the break nor pay
// a fault per 4 KiB page where the system backs the room with huge pages.
TEST(StartUpHeap, MakesRoomAheadBackedByHugePages) {
  if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator has no break to grow";
  if (read_file("/sys/kernel/mm/transparent_hugepage/enabled").find("[never]") != std::string::npos)
    GTEST_SKIP() << "transparent huge pages are switched off on this system";
  constexpr std::size_t kRoom = std::size_t{32} << 20;
  ASSERT_TRUE(prepare_start_up_heap(kRoom));

  const auto brk_before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  constexpr std::size_t kPicture = std::size_t{4} << 20;  // a decoded 1024 x 1024 picture
  void* volatile picture = std::malloc(kPicture);
  ASSERT_NE(picture, nullptr);
  std::memset(picture, 1, kPicture);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sbrk(0)), brk_before) << "the heap had to grow for the picture";
  const auto middle = reinterpret_cast<std::uintptr_t>(picture) + kPicture / 2;
  EXPECT_TRUE(advised_huge(middle)) << "the picture's pages are not flagged for huge pages";
  std::free(picture);
}

}  // namespace
}  // namespace orvane
