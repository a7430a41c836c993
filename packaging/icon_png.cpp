// Writes the program's icon (assets/MAINICON.ico) as a PNG for the desktop's
// icon theme, enlarged by a whole factor with every pixel kept square and
// sharp, as a 16-colour icon is meant to look.
//
//   icon_png MAINICON.ico <factor> out.png
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/resource_formats.h"

namespace {

std::vector<std::byte> ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error(std::string("cannot open ") + path);
  }
  std::vector<char> chars{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::byte> bytes(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    bytes[i] = static_cast<std::byte>(chars[i]);
  }
  return bytes;
}

// RGBA rows, each source pixel repeated `factor` times across and down.
std::vector<png_byte> Enlarge(const ui::IconImage& icon, int factor) {
  const int width = icon.width * factor;
  std::vector<png_byte> rgba;
  rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(icon.height * factor) * 4);
  for (int y = 0; y < icon.height * factor; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb = icon.argb[static_cast<std::size_t>((y / factor) * icon.width + x / factor)];
      rgba.push_back(static_cast<png_byte>(argb >> 16U));
      rgba.push_back(static_cast<png_byte>(argb >> 8U));
      rgba.push_back(static_cast<png_byte>(argb));
      rgba.push_back(static_cast<png_byte>(argb >> 24U));
    }
  }
  return rgba;
}

void WritePng(const char* path, int width, int height, const std::vector<png_byte>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot write ") + path + ": " + image.message);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: icon_png MAINICON.ico <factor> out.png\n", stderr);
    return 2;
  }
  try {
    const int factor = std::stoi(argv[2]);
    if (factor < 1 || factor > 16) {
      throw std::runtime_error("the factor must be between 1 and 16");
    }
    const ui::IconImage icon = ui::ReadIco(ReadWhole(argv[1]));
    WritePng(argv[3], icon.width * factor, icon.height * factor, Enlarge(icon, factor));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "icon_png: %s\n", error.what());
    return 1;
  }
  return 0;
}
