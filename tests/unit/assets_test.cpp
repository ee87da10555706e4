// The embedded asset store, image decoding and the grey badge.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pictures/assets.h"
#include "pictures/images.h"

namespace orvane {
namespace {

// The store holds every file of assets/ and nothing else, each found by its
// path (the lookup relies on the table's order), with its time.
TEST(Assets, HoldsEveryFileOfTheAssetsFolderEachFoundByItsPath) {
  const std::filesystem::path folder = std::filesystem::path(ORVANE_SOURCE_DIR) / "assets";
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(folder).generic_string());
  std::set<std::string> held;
  for (const auto& e : Assets::entries()) {
    held.insert(std::string(e.path));
    const AssetEntry* found = Assets::get(e.path);
    EXPECT_TRUE(found && found->path == e.path) << e.path << " is held but not found";
    EXPECT_TRUE(e.last_modified.has_value()) << e.path;
  }
  EXPECT_EQ(held, files);
}

struct LookupCase {
  const char* path;
  const char* found;  // nullptr: nothing
};

class AssetLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(AssetLookup, FollowsTheLookupRules) {
  const AssetEntry* e = Assets::get(GetParam().path);
  if (!GetParam().found) {
    EXPECT_EQ(e, nullptr);
  } else {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->path, GetParam().found);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AssetLookup,
    ::testing::Values(LookupCase{"branding/logo.png", "branding/logo.png"},
                      LookupCase{"branding\\logo.png", "branding/logo.png"},  // a backslash counts as "/"
                      LookupCase{"Branding/logo.png", nullptr}, LookupCase{"/branding/logo.png", nullptr},
                      LookupCase{"./branding/logo.png", nullptr}, LookupCase{"branding/logo.png ", nullptr},
                      LookupCase{"", nullptr}, LookupCase{"branding", nullptr},
                      LookupCase{"branding/app_icon.ico", "branding/app_icon.ico"},  // first entry
                      LookupCase{"legal/eula_fr.txt", "legal/eula_fr.txt"},          // last entry
                      LookupCase{"legal\\eula_fr.txt", "legal/eula_fr.txt"}));

TEST(Assets, EveryHashIsTheFilesSha256) {
  for (const auto& e : Assets::entries()) {
    const std::string file = std::string(ORVANE_SOURCE_DIR) + "/assets/" + std::string(e.path);
    FILE* pipe = popen(("sha256sum '" + file + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[200] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    std::string hex;
    for (auto b : e.hash) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02x", b);
      hex += buf;
    }
    EXPECT_EQ(std::string(line, 64), hex) << e.path;
    // And the bytes are the file's.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.size(), e.data.size()) << e.path;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(e.data.data()))) << e.path;
  }
}

TEST(Assets, HandsOutTheSameBytesEveryTime) {
  EXPECT_EQ(Assets::get("branding/logo.png")->data.data(), Assets::get("branding\\logo.png")->data.data());
}

struct ImageCase {
  const char* path;
  unsigned width, height;
};

TEST(Images, EmbeddedPicturesDecodeAtTheirSizes) {
  const ImageCase cases[] = {{"branding/app_icon.png", 1024, 1024},
                             {"branding/eu_ai_label.png", 512, 512},
                             {"branding/logo.png", 901, 264},
                             {"branding/os_linux.png", 1024, 1024},
                             {"branding/os_macos.png", 1024, 1024},
                             {"branding/os_windows.png", 1024, 1024},
                             {"games/quillmarch/background.png", 1344, 768},
                             {"games/quillmarch/icon.png", 1024, 1024}};
  for (const auto& c : cases) {
    const auto image = load_rgba(c.path);
    ASSERT_TRUE(image) << c.path;
    EXPECT_EQ(image->width, c.width) << c.path;
    EXPECT_EQ(image->height, c.height) << c.path;
    EXPECT_EQ(image->pixels.size(), size_t{4} * c.width * c.height) << c.path;
  }
}

TEST(Images, WhatIsNotAPictureGivesNothing) {
  EXPECT_FALSE(load_rgba("legal/eula_en.txt"));      // text, whatever its bytes
  EXPECT_FALSE(load_rgba("branding/app_icon.ico"));  // not a format we read
  EXPECT_FALSE(load_rgba("branding/missing.png"));   // no entry
  // A PNG cut short after its header.
  const auto& logo = Assets::get("branding/logo.png")->data;
  EXPECT_FALSE(decode_image(logo.subspan(0, 100)));
  EXPECT_FALSE(decode_image({}));
}

TEST(Images, TheIconFileGivesEverySizeSmallestFirst) {
  const std::vector<RgbaImage> sizes = load_icon_sizes(kAppIconSizesPath);
  std::vector<std::uint32_t> sides;
  for (const RgbaImage& size : sizes) {
    EXPECT_EQ(size.height, size.width);
    EXPECT_EQ(size.pixels.size(), std::size_t{4} * size.width * size.height);
    sides.push_back(size.width);
  }
  EXPECT_EQ(sides, (std::vector<std::uint32_t>{16, 24, 32, 48, 64, 128, 256}));
}

TEST(Images, ADamagedIconFileGivesWhatItStillHolds) {
  const auto file = Assets::get(kAppIconSizesPath)->data;
  std::vector<std::uint8_t> bytes(file.begin(), file.end());
  const auto sides = [](std::span<const std::uint8_t> b) {
    std::vector<std::uint32_t> found;
    for (const RgbaImage& size : decode_icon_sizes(b)) found.push_back(size.width);
    return found;
  };
  // The directory claims more pictures than it holds: none at all.
  std::vector<std::uint8_t> counted = bytes;
  counted[4] = counted[5] = 0xff;
  EXPECT_TRUE(sides(counted).empty());
  // The first picture points past the end of the file: the others stay.
  std::vector<std::uint8_t> pointing = bytes;
  pointing[6 + 12 + 3] = 0x7f;
  EXPECT_EQ(sides(pointing).size(), 6u);
  // Cut anywhere before the pictures, or not an icon file at all.
  EXPECT_TRUE(sides(std::span(bytes).subspan(0, 5)).empty());
  EXPECT_TRUE(sides(std::span(bytes).subspan(0, 40)).empty());
  EXPECT_TRUE(sides(Assets::get(kAppIconPath)->data).empty());
  // Cut in the middle: the pictures wholly before the cut.
  EXPECT_FALSE(sides(std::span(bytes).subspan(0, bytes.size() / 2)).empty());
  EXPECT_LT(sides(std::span(bytes).subspan(0, bytes.size() / 2)).size(), 7u);
}

}  // namespace
}  // namespace orvane

namespace pages {

// Whether each page of `bytes` is in this process's resident memory, from
// /proc/self/pagemap (bit 63: present).
std::vector<bool> resident(std::span<const std::uint8_t> bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(bytes.data()) / page;
  const auto last = (reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size() - 1) / page;
  const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  std::vector<bool> present;
  for (auto p = first; p <= last; ++p) {
    std::uint64_t entry = 0;
    const bool read = pread(map, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) == sizeof entry;
    present.push_back(read && (entry >> 63) != 0);
  }
  if (map >= 0) close(map);
  return present;
}

}  // namespace pages

// A decoded picture's compressed bytes leave the resident memory (all but
// the pages it shares with its neighbours), and read back the same after.
TEST(Assets, APictureDecodedLetsGoOfItsBytesWhichReadBackTheSame) {
  constexpr std::string_view kPath = "games/quillmarch/background.png";
  const orvane::AssetEntry* entry = orvane::Assets::get(kPath);
  ASSERT_NE(entry, nullptr);
  const std::vector<std::uint8_t> copy(entry->data.begin(), entry->data.end());  // every page read
  const auto before = pages::resident(entry->data);
  ASSERT_TRUE(std::all_of(before.begin(), before.end(), [](bool p) { return p; }));

  ASSERT_TRUE(orvane::load_rgba(kPath));
  const auto after = pages::resident(entry->data);
  const auto kept = std::count(after.begin(), after.end(), true);
  EXPECT_LE(kept, 2) << "of " << after.size() << " pages, " << kept << " are still resident";
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), entry->data.begin(), entry->data.end()));
}
