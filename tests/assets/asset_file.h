// Loads a committed asset for the tests.
#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// Reads the named file under OMBREL_ASSETS_DIR whole, as raw bytes. A file that cannot be opened
// throws std::runtime_error naming the asset, so a test stops at the load instead of working on
// empty data.
inline std::vector<std::byte> LoadAsset(const std::string& name) {
  std::ifstream file(std::string(OMBREL_ASSETS_DIR) + "/" + name, std::ios::binary);
  if (!file) throw std::runtime_error("missing asset " + name);
  const std::vector<char> chars((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::byte> bytes(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
  return bytes;
}
