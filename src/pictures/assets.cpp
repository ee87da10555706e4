#include "pictures/assets.h"

#include <algorithm>
#include <string>

namespace orvane {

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
