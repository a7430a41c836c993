// The files the program carries inside itself: its pictures, pointer shapes
// and icon, found by name without regard to case.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ombrel {

struct EmbeddedResource {
  std::string_view name;
  std::string_view bytes;

  std::span<const std::byte> Bytes() const { return {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()}; }
};

// Every embedded file (the table is generated at build time).
std::span<const EmbeddedResource> EmbeddedResources();

// The resource of that name, matched without regard to case; null if missing.
const EmbeddedResource* FindResource(std::string_view name);

}  // namespace ombrel
