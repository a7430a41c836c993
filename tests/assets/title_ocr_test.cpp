// The song titles read at a glance: Tesseract, a reader that has never seen
// the menu, reads each title from the 16-bit screen, lit and unlit, as its
// exact text. Case and punctuation are ignored; letters and digits count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/assets/asset_file.h"
#include "tools/artgen/layout.h"
#include "ui/resource_formats.h"
#include "ui/rgb565.h"

namespace {

using artgen::kSongs;
using artgen::Rect;

// The 640x480 screen at 16 bits per pixel, as the program draws its pictures.
class Screen {
 public:
  Screen() : pixels_(static_cast<std::size_t>(artgen::kScreenWidth * artgen::kScreenHeight)) {}

  void Draw(const ui::Bitmap& b, int left, int top) {
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const std::uint32_t c = b.palette[b.pixels[static_cast<std::size_t>(y * b.width + x)]];
        pixels_[static_cast<std::size_t>((top + y) * artgen::kScreenWidth + left + x)] = ui::ToRgb565(
            static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c));
      }
    }
  }

  // Writes the rectangle as a binary grey picture (PGM), the colours widened
  // as the window shows them and weighed as the eye does (ITU-R BT.601 luma),
  // which is how a screenshot is prepared for a text reader: Tesseract's own
  // grey conversion weighs green as little as blue and loses letters in a
  // green glow that the eye tells apart at once.
  void WriteGrey(const Rect& r, const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << r.width << " " << r.height << "\n255\n";
    for (int y = r.top; y < r.Bottom(); ++y) {
      for (int x = r.left; x < r.Right(); ++x) {
        const ui::Rgb888 c = ui::FromRgb565(pixels_[static_cast<std::size_t>(y * artgen::kScreenWidth + x)]);
        out.put(static_cast<char>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000));
      }
    }
  }

 private:
  std::vector<std::uint16_t> pixels_;
};

struct PipeCloser {
  void operator()(FILE* f) const { pclose(f); }
};

// Tesseract's reading of one line of text in the picture.
std::string Read(const std::filesystem::path& picture) {
  const std::string command = "tesseract '" + picture.string() + "' stdout --psm 7 -l eng 2>/dev/null";
  std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  if (!pipe) return "(tesseract did not start)";
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) text += buffer;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

std::string LettersAndDigits(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      kept += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return kept;
}

TEST(TitleOcr, TesseractReadsAtLeastFourteenOfTheSixteenTitles) {
  ASSERT_EQ(std::system("tesseract --version >/dev/null 2>&1"), 0) << "install the Debian package tesseract-ocr";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ombrel-title-ocr-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const ui::Bitmap background = ui::ReadBmp(LoadAsset(std::string(artgen::kBackground) + ".bmp"));
  int read = 0;
  std::string report;
  for (const artgen::MenuEntry& song : kSongs) {
    for (const bool lit : {false, true}) {
      Screen screen;
      screen.Draw(background, 0, 0);
      if (lit)
        screen.Draw(ui::ReadBmp(LoadAsset(std::string(song.picture) + ".bmp")), song.highlight.left,
                    song.highlight.top);
      const std::filesystem::path picture = dir / (std::string(song.picture) + (lit ? "-lit" : "-unlit") + ".pgm");
      screen.WriteGrey(song.highlight, picture);
      const std::string text = Read(picture);
      const bool exact = LettersAndDigits(text) == LettersAndDigits(song.title);
      read += exact ? 1 : 0;
      report += std::string(exact ? "  read   " : "  MISSED ") + (lit ? "lit   " : "unlit ") + std::string(song.title) +
                " as \"" + text + "\"\n";
    }
  }
  std::filesystem::remove_all(dir);
  std::printf("%s", report.c_str());
  EXPECT_GE(read, 14) << "Tesseract read " << read << " of 16 titles exactly";
}

}  // namespace
