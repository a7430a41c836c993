// artgen: draws every picture, pointer shape and the icon the program carries,
// and previews of what the 16-bit screen shows.
//
//   artgen --out assets        writes the assets
//   artgen --preview docs      writes menu.png, credits.png and logo.png
//
// The output depends only on this code and the fonts, so running it again
// reproduces the committed assets byte for byte.
#include <omp.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/artgen/art.h"
#include "tools/artgen/file_writers.h"
#include "tools/artgen/layout.h"
#include "ui/resource_formats.h"
#include "ui/rgb565.h"

namespace artgen {
namespace {

struct Options {
  std::optional<std::filesystem::path> out;
  std::optional<std::filesystem::path> preview;
};

constexpr std::string_view kUsage = "usage: artgen [--out DIR] [--preview DIR]";

std::optional<Options> ParseOptions(std::span<char* const> args, std::string& error) {
  Options options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if ((arg == "--out" || arg == "--preview") && i + 1 < args.size()) {
      (arg == "--out" ? options.out : options.preview) = std::filesystem::path(args[++i]);
    } else {
      error = "artgen: unexpected argument \"" + std::string(arg) + "\"";
      return std::nullopt;
    }
  }
  if (!options.out && !options.preview) {
    error = "artgen: nothing to do";
    return std::nullopt;
  }
  return options;
}

// One encoded file by its name in assets/.
struct Asset {
  std::string name;
  Bytes bytes;
};

std::vector<Asset> DrawAll() {
  const FontLibrary fonts;
  std::vector<Asset> assets;
  const MenuArt menu = DrawMenu(fonts);
  assets.push_back({std::string(kBackground) + ".bmp", EncodeBmp(menu.background)});
  assets.push_back({std::string(kLogo) + ".bmp", EncodeBmp(DrawLogo(fonts))});
  assets.push_back({std::string(kCredits) + ".bmp", EncodeBmp(DrawCredits(fonts))});
  for (std::size_t i = 0; i < kSongs.size(); ++i) {
    assets.push_back({std::string(kSongs[i].picture) + ".bmp", EncodeBmp(menu.songHighlights[i])});
  }
  assets.push_back({std::string(kHelp.picture) + ".bmp", EncodeBmp(menu.help)});
  assets.push_back({std::string(kQuit.picture) + ".bmp", EncodeBmp(menu.quit)});
  for (const NamedPointer& p : DrawPointers()) assets.push_back({std::string(p.name) + ".cur", EncodeCur(p.shape)});
  const IconArt icon = DrawIcon();
  assets.push_back({"MAINICON.ico", EncodeIco(icon.image, icon.transparent)});
  return assets;
}

const Bytes& Find(const std::vector<Asset>& assets, std::string_view stem) {
  for (const Asset& a : assets) {
    if (a.name == std::string(stem) + ".bmp") return a.bytes;
  }
  throw std::logic_error("no asset " + std::string(stem));
}

// The 640x480 screen at 16 bits per pixel, drawn the way the program draws
// its pictures: decoded by the program's readers, converted pixel by pixel.
class Screen {
 public:
  Screen() : pixels_(static_cast<std::size_t>(kScreenWidth * kScreenHeight), 0) {}

  void Draw(const Bytes& file, int left, int top) {
    const ui::Bitmap b = ui::ReadBmp(file);
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const int sx = left + x, sy = top + y;
        if (sx >= kScreenWidth || sy >= kScreenHeight) continue;
        const std::size_t at = static_cast<std::size_t>(y * b.width + x);
        std::uint8_t r, g, bl;
        if (b.bitsPerPixel == 8) {
          const std::uint32_t c = b.palette[b.pixels[at]];
          r = static_cast<std::uint8_t>(c >> 16);
          g = static_cast<std::uint8_t>(c >> 8);
          bl = static_cast<std::uint8_t>(c);
        } else {
          r = b.pixels[at * 3];
          g = b.pixels[at * 3 + 1];
          bl = b.pixels[at * 3 + 2];
        }
        pixels_[static_cast<std::size_t>(sy * kScreenWidth + sx)] = ui::ToRgb565(r, g, bl);
      }
    }
  }

  void WritePng(const std::filesystem::path& path) const {
    Canvas canvas(kScreenWidth, kScreenHeight, CAIRO_FORMAT_RGB24);
    cairo_surface_flush(canvas.Surface());
    std::uint8_t* data = cairo_image_surface_get_data(canvas.Surface());
    for (int y = 0; y < kScreenHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * canvas.Stride());
      for (int x = 0; x < kScreenWidth; ++x) {
        const ui::Rgb888 c = ui::FromRgb565(pixels_[static_cast<std::size_t>(y * kScreenWidth + x)]);
        row[x] = (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
      }
    }
    cairo_surface_mark_dirty(canvas.Surface());
    if (cairo_surface_write_to_png(canvas.Surface(), path.string().c_str()) != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error("cannot write " + path.string());
    }
  }

 private:
  std::vector<std::uint16_t> pixels_;
};

void WritePreviews(const std::vector<Asset>& assets, const std::filesystem::path& dir) {
  const Rect& lit = kSongs.front().highlight;  // the menu comes up with the first song lit
  Screen menu;
  menu.Draw(Find(assets, kBackground), 0, 0);
  menu.Draw(Find(assets, kSongs.front().picture), lit.left, lit.top);
  menu.WritePng(dir / "menu.png");
  menu.Draw(Find(assets, kCredits), kCreditsRect.left, kCreditsRect.top);
  menu.WritePng(dir / "credits.png");
  Screen logo;
  logo.Draw(Find(assets, kLogo), 0, 0);
  logo.WritePng(dir / "logo.png");
}

int Run(std::span<char* const> args) {
  std::string error;
  const std::optional<Options> options = ParseOptions(args, error);
  if (!options) {
    std::cerr << error << "\n" << kUsage << "\n";
    return 2;
  }
  // The quantiser's parallel loops add up colours in an order that depends on
  // the thread count; one thread makes the palettes the same on every machine.
  omp_set_num_threads(1);
  const std::vector<Asset> assets = DrawAll();
  if (options->out) {
    std::filesystem::create_directories(*options->out);
    for (const Asset& a : assets) WriteFile(*options->out / a.name, a.bytes);
  }
  if (options->preview) {
    std::filesystem::create_directories(*options->preview);
    WritePreviews(assets, *options->preview);
  }
  return 0;
}

}  // namespace
}  // namespace artgen

int main(int argc, char** argv) {
  try {
    return artgen::Run(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
  } catch (const std::exception& e) {
    std::cerr << "artgen: " << e.what() << "\n";
    return 1;
  }
}
