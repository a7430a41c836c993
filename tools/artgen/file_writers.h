// Writers for the Windows file formats the program carries its artwork in.
// Each writes the plainest form of its format: uncompressed, bottom-up rows
// padded to four bytes, one image per file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "tools/artgen/raster.h"
#include "ui/resource_formats.h"

namespace artgen {

using Bytes = std::vector<std::byte>;

Bytes EncodeBmp(const IndexedImage& image);     // 8 bits with its 256-entry palette
Bytes EncodeBmp(const TrueColourImage& image);  // 24 bits
Bytes EncodeCur(const ui::CursorShape& shape);  // 1 bit, black and white
// A 4-bit icon of at most 16 colours; `transparent` holds one flag per pixel.
Bytes EncodeIco(const IndexedImage& image, const std::vector<bool>& transparent);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace artgen
