/*
 * Finds an embedded resource by name, ignoring letter case, and returns a pointer into the
 * resource table, or null when no name matches.
 */
#include "screen/resources.h"

#include <algorithm>
#include <cctype>

namespace ombrel {

const EmbeddedResource* FindResource(std::string_view name) {
  const auto same = [&](const EmbeddedResource& r) {
    return std::ranges::equal(r.name, name, [](char a, char b) {
      // The cast to unsigned char keeps std::toupper defined for bytes above 127.
      return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
  };
  const auto all = EmbeddedResources();
  const auto it = std::ranges::find_if(all, same);
  return it != all.end() ? &*it : nullptr;
}

}  // namespace ombrel
