#include "pictures/assets.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace orvane {

namespace {

// The embedded bytes live in the program's read-only data, a mapping of the
// program file: pages dropped from it are read from the file again on use.
void release_pages(std::span<const std::uint8_t> bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + bytes.size()) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace

void release_asset_pages(std::string_view path) {
  if (const AssetEntry* entry = Assets::get(path)) release_pages(entry->data);
}

void release_ui_font_pages() { release_pages(embedded_ui_font()); }

const AssetEntry* Assets::get(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  const auto table = entries();
  // string_view compares bytes as unsigned char, the shorter first on a tie:
  // exactly the order the table was sorted in.
  const auto it = std::lower_bound(table.begin(), table.end(), std::string_view(key),
                                   [](const AssetEntry& e, std::string_view k) { return e.path < k; });
  if (it == table.end() || it->path != key) return nullptr;
  return &*it;
}

}  // namespace orvane
