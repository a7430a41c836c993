// The message dialog's layout: where the text breaks, how large the box is
// and where it sits on the screen, measured with a fixed-width fake font.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/print_geometry.h"
#include "ui/dialog_layout.h"

namespace ui::testing {
namespace {

// Every character 7 pixels wide, whatever its length in UTF-8; lines 13 apart.
// Both odd, so that boxes of odd sizes come out.
class FixedWidth final : public TextMeasure {
 public:
  static constexpr int kChar = 7, kLine = 13;
  int Width(std::string_view utf8) const override {
    int chars = 0;
    for (const char c : utf8) chars += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    return chars * kChar;
  }
  int LineHeight() const override { return kLine; }
};

constexpr DialogMetrics kPlain{.margin = 10, .iconSize = 0, .iconGap = 0, .buttonGap = 8, .button = {60, 20}};
constexpr DialogMetrics kWithIcon{.margin = 10, .iconSize = 32, .iconGap = 10, .buttonGap = 8, .button = {60, 20}};

const std::string kAudioError =
    "MIDAS error: No audio output is available: the sound system could not be started (Audio target "
    "'nosuchdriver' not available).";

struct LayoutCase {
  const char* name;
  std::string text;
  Size screen;
  std::vector<std::string> lines;
  Size box;
  Point position;
};

void PrintTo(const LayoutCase& row, std::ostream* out) { *out << row.name; }

// Box height for n lines without an icon: margin, lines, gap, button, margin.
constexpr int PlainHeight(int lines) { return 10 + lines * FixedWidth::kLine + 8 + 20 + 10; }

// clang-format off
const LayoutCase kLayoutCases[] = {
    // 49 characters, 60 bytes: a line is as wide as its characters, not its bytes.
    {"ShortTextOnOneLine", "Nesprávné dpi. Doporučeno je dpi 96 (malé fonty).", {1024, 768},
     {"Nesprávné dpi. Doporučeno je dpi 96 (malé fonty)."}, {10 + 49 * 7 + 10, PlainHeight(1)},
     {512 - 363 / 2, 384 - 61 / 2}},
    // The same odd-sized box (363 x 61) on an odd screen: every half rounds down.
    {"OddBoxOnOddScreen", "Nesprávné dpi. Doporučeno je dpi 96 (malé fonty).", {1023, 767},
     {"Nesprávné dpi. Doporučeno je dpi 96 (malé fonty)."}, {363, 61}, {511 - 181, 383 - 30}},
    // Half of 1024 is 512 pixels: 73 characters.
    {"LongTextWrappedAtHalfTheScreen", kAudioError, {1024, 768},
     {"MIDAS error: No audio output is available: the sound system could not be",
      "started (Audio target 'nosuchdriver' not available)."},
     {10 + 72 * 7 + 10, PlainHeight(2)}, {512 - 524 / 2, 384 - 74 / 2}},
    // The program's own full screen: 320 pixels, 45 characters.
    {"FullScreen640x480", kAudioError, {640, 480},
     {"MIDAS error: No audio output is available:", "the sound system could not be started (Audio",
      "target 'nosuchdriver' not available)."},
     {10 + 44 * 7 + 10, PlainHeight(3)}, {320 - 328 / 2, 240 - 87 / 2}},
    // 200 pixels hold 28 characters; the word of 60 is cut after 28 and 56,
    // and what is left of it shares its line with the next word.
    {"OverlongWordBrokenWhereItMustBe", "see " + std::string(60, 'a') + " end", {400, 300},
     {"see", std::string(28, 'a'), std::string(28, 'a'), "aaaa end"}, {10 + 28 * 7 + 10, PlainHeight(4)},
     {200 - 216 / 2, 150 - 100 / 2}},
    // "\n", "\r\n" and a lone "\r" each end a line; an empty line stays.
    {"LineBreaksKept", "first\nsecond\r\nthird\rfourth\n\nsixth", {1024, 768},
     {"first", "second", "third", "fourth", "", "sixth"}, {10 + 60 + 10, PlainHeight(6)},
     {512 - 40, 384 - 126 / 2}},
    // Tab stops every 8 spaces (56 pixels): "b" at 56, "c" at 168.
    {"TabsExpandedToTheNextStop", "a\tb\t\tc", {1024, 768},
     {"a" + std::string(7, ' ') + "b" + std::string(15, ' ') + "c"}, {10 + 25 * 7 + 10, PlainHeight(1)},
     {512 - 195 / 2, 384 - 30}},
    // Blanks at a break go; blanks at the start of a paragraph stay.
    {"BlanksAtABreakDropped", "  indented text   hereabouts", {200, 200}, {"  indented", "text", "hereabouts"},
     {10 + 10 * 7 + 10, PlainHeight(3)}, {100 - 45, 100 - 87 / 2}},
    // No text: one empty line, and the box as wide as the button needs.
    {"EmptyText", "", {1024, 768}, {""}, {10 + 60 + 10, PlainHeight(1)}, {512 - 40, 384 - 30}},
    // A box taller than the screen keeps its top-left corner on it.
    {"BoxLargerThanTheScreen", "a\nb\nc\nd\ne\nf", {120, 60}, {"a", "b", "c", "d", "e", "f"}, {80, PlainHeight(6)},
     {20, 0}},
};
// clang-format on

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, LinesBoxAndPosition) {
  const LayoutCase& c = GetParam();
  const DialogLayout layout = LayOutDialog(c.text, FixedWidth(), c.screen, kPlain);
  EXPECT_EQ(layout.lines, c.lines);
  EXPECT_EQ(layout.box, c.box);
  EXPECT_EQ(layout.position, c.position);

  // Whatever the text: no line wider than half the screen, the text block
  // as wide as its widest line, the button centred at the bottom.
  const FixedWidth measure;
  for (const std::string& line : layout.lines)
    EXPECT_LE(measure.Width(line), c.screen.width / 2) << "line \"" << line << "\"";
  EXPECT_EQ(layout.text.height, static_cast<int>(layout.lines.size()) * FixedWidth::kLine);
  EXPECT_EQ(layout.button.left, (layout.box.width - kPlain.button.width) / 2);
  EXPECT_EQ(layout.button.Bottom(), layout.box.height - kPlain.margin);
  EXPECT_TRUE(layout.icon.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Layout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Layout, TheIconStandsLeftOfTheTextAndTheShorterIsCentredAgainstTheTaller) {
  const FixedWidth measure;
  const DialogLayout one = LayOutDialog("One line.", measure, {1024, 768}, kWithIcon);
  EXPECT_EQ(one.icon, (Rect{10, 10, 32, 32}));
  EXPECT_EQ(one.text, (Rect{52, 10 + (32 - 13) / 2, 9 * 7, 13}));
  EXPECT_EQ(one.box, (Size{52 + 63 + 10, 10 + 32 + 8 + 20 + 10}));
  EXPECT_EQ(one.button, (Rect{(125 - 60) / 2, 50, 60, 20}));

  // Four lines (52 pixels) are taller than the icon, which moves down.
  const DialogLayout four = LayOutDialog("1\n2\n3\n4", measure, {1024, 768}, kWithIcon);
  EXPECT_EQ(four.text, (Rect{52, 10, 7, 52}));
  EXPECT_EQ(four.icon, (Rect{10, 10 + (52 - 32) / 2, 32, 32}));
  EXPECT_EQ(four.button.top, 10 + 52 + 8);
  // The error box wraps its text at half the screen too: the icon comes on top.
  const DialogLayout wrapped = LayOutDialog(kAudioError, measure, {640, 480}, kWithIcon);
  EXPECT_EQ(wrapped.lines.size(), 3U);
  EXPECT_EQ(wrapped.box.width, 52 + 44 * 7 + 10);
}

TEST(Layout, ANarrowerLimitThanOneCharacterStillPutsOneOnEachLine) {
  EXPECT_EQ(WrapText("abc de", FixedWidth(), 3), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // A character of several bytes is never cut in two.
  EXPECT_EQ(WrapText("čř", FixedWidth(), 0), (std::vector<std::string>{"č", "ř"}));
}

TEST(Layout, MetricsGrowWithTheResolution) {
  const DialogMetrics base = DialogMetrics::ForResolution(96, DialogIcon::Stop);
  const DialogMetrics doubled = DialogMetrics::ForResolution(192, DialogIcon::Stop);
  EXPECT_EQ(doubled.margin, 2 * base.margin);
  EXPECT_EQ(doubled.iconSize, 2 * base.iconSize);
  EXPECT_EQ(doubled.button, (Size{2 * base.button.width, 2 * base.button.height}));
  EXPECT_EQ(DialogMetrics::ForResolution(96, DialogIcon::None).iconSize, 0);
  EXPECT_EQ(DialogMetrics::ForResolution(96, DialogIcon::None).iconGap, 0);
}

// ---------------------------------------------------------------------------
// The stop icon.

struct Argb {
  unsigned a, r, g, b;
};
Argb At(const std::vector<std::uint32_t>& icon, int size, int x, int y) {
  const std::uint32_t p = icon[static_cast<std::size_t>(y * size + x)];
  return {p >> 24, (p >> 16) & 0xFFU, (p >> 8) & 0xFFU, p & 0xFFU};
}

TEST(StopIcon, ARedDiscWithAWhiteCrossAndSoftEdges) {
  constexpr int kSize = 32;
  const auto icon = PaintStopIcon(kSize);
  ASSERT_EQ(icon.size(), static_cast<std::size_t>(kSize * kSize));

  const Argb corner = At(icon, kSize, 0, 0), centre = At(icon, kSize, 15, 15), top = At(icon, kSize, 16, 4);
  EXPECT_EQ(corner.a, 0U) << "the corners lie outside the disc";
  EXPECT_EQ(centre.a, 255U);
  EXPECT_GE(std::min({centre.r, centre.g, centre.b}), 0xF0U) << "the cross is white where its bars meet";
  EXPECT_EQ(top.a, 255U);
  EXPECT_GT(top.r, 0xA0U) << "between the bars the disc is red";
  EXPECT_LT(top.g, 0x60U);

  int soft = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const unsigned a = At(icon, kSize, x, y).a;
      soft += a > 0 && a < 255;
      EXPECT_EQ(a, At(icon, kSize, kSize - 1 - x, y).a) << "the disc is symmetric, at (" << x << "," << y << ")";
    }
  }
  EXPECT_GT(soft, 40) << "the disc's edge is anti-aliased";
  EXPECT_TRUE(PaintStopIcon(0).empty());
}

}  // namespace
}  // namespace ui::testing
