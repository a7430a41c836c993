#include "ui/dialog_layout.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The length in bytes of the UTF-8 character that starts at `text[at]`; a
// stray byte counts as one character, so broken text still wraps.
std::size_t CharLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
  }
  return std::min(length, text.size() - at);
}

// Appends the blanks that stand between two words: a space as it is, a tab as
// spaces up to the next tab stop (at least one space).
void AppendBlanks(std::string& line, std::string_view blanks, const TextMeasure& measure, int tabSpaces) {
  const int tabWidth = measure.Width(" ") * tabSpaces;
  for (const char c : blanks) {
    if (c != '\t' || tabWidth <= 0) {
      line += ' ';
      continue;
    }
    const int stop = (measure.Width(line) / tabWidth + 1) * tabWidth;
    do {
      line += ' ';
    } while (measure.Width(line) < stop);
  }
}

// Breaks one paragraph (text without line breaks) into `lines`.
void WrapParagraph(std::string_view paragraph, const TextMeasure& measure, int maxWidth, int tabSpaces,
                   std::vector<std::string>& lines) {
  std::string line;
  std::string_view blanks;  // the blanks before the next word
  std::size_t at = 0;
  while (at < paragraph.size()) {
    const std::size_t start = at;
    const bool blank = IsBlank(paragraph[at]);
    while (at < paragraph.size() && IsBlank(paragraph[at]) == blank) ++at;
    const std::string_view run = paragraph.substr(start, at - start);
    if (blank) {
      blanks = run;
      continue;
    }
    std::string candidate = line;
    AppendBlanks(candidate, blanks, measure, tabSpaces);
    candidate += run;
    blanks = {};
    if (measure.Width(candidate) <= maxWidth) {
      line = std::move(candidate);
      continue;
    }
    // The word goes to a line of its own; the blanks before it are dropped.
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    std::string_view word = run;
    // The longest head that fits, but at least one character, so that a
    // limit narrower than any character still makes progress.
    while (CharLength(word, 0) < word.size() && measure.Width(word) > maxWidth) {
      std::size_t cut = CharLength(word, 0);
      for (std::size_t next = cut; next < word.size(); next += CharLength(word, next)) {
        const std::size_t longer = next + CharLength(word, next);
        if (measure.Width(word.substr(0, longer)) > maxWidth) break;
        cut = longer;
      }
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    line = std::string(word);
  }
  lines.push_back(std::move(line));
}

int Scaled(int base, int pixelsPerInch) {
  return static_cast<int>(std::lround(base * std::max(pixelsPerInch, 1) / 96.0));
}

}  // namespace

DialogMetrics DialogMetrics::ForResolution(int pixelsPerInch, DialogIcon icon) {
  const bool withIcon = icon != DialogIcon::None;
  DialogMetrics m;
  m.margin = Scaled(14, pixelsPerInch);
  m.iconSize = withIcon ? Scaled(32, pixelsPerInch) : 0;
  m.iconGap = withIcon ? Scaled(14, pixelsPerInch) : 0;
  m.buttonGap = Scaled(16, pixelsPerInch);
  m.button = {Scaled(80, pixelsPerInch), Scaled(26, pixelsPerInch)};
  return m;
}

std::vector<std::string> WrapText(std::string_view text, const TextMeasure& measure, int maxWidth, int tabSpaces) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = text.find_first_of("\r\n");
    WrapParagraph(text.substr(0, end), measure, maxWidth, tabSpaces, lines);
    if (end == std::string_view::npos) break;
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

DialogLayout LayOutDialog(std::string_view text, const TextMeasure& measure, Size screen,
                          const DialogMetrics& metrics) {
  DialogLayout layout;
  layout.lines = WrapText(text, measure, screen.width / 2, metrics.tabSpaces);

  int textWidth = 0;
  for (const std::string& line : layout.lines) textWidth = std::max(textWidth, measure.Width(line));
  const int textHeight = static_cast<int>(layout.lines.size()) * measure.LineHeight();

  // The icon stands left of the text; the shorter of the two is centred
  // against the taller.
  const int textLeft = metrics.margin + (metrics.iconSize > 0 ? metrics.iconSize + metrics.iconGap : 0);
  const int contentHeight = std::max(textHeight, metrics.iconSize);
  layout.text = {textLeft, metrics.margin + (contentHeight - textHeight) / 2, textWidth, textHeight};
  if (metrics.iconSize > 0) {
    layout.icon = {metrics.margin, metrics.margin + (contentHeight - metrics.iconSize) / 2, metrics.iconSize,
                   metrics.iconSize};
  }

  layout.box.width = std::max(textLeft + textWidth, metrics.margin + metrics.button.width) + metrics.margin;
  const int buttonTop = metrics.margin + contentHeight + metrics.buttonGap;
  layout.box.height = buttonTop + metrics.button.height + metrics.margin;
  layout.button = {(layout.box.width - metrics.button.width) / 2, buttonTop, metrics.button.width,
                   metrics.button.height};

  // A box larger than the screen keeps its top-left corner, with the caption
  // and the start of the text, on the screen.
  layout.position = {std::max(0, screen.width / 2 - layout.box.width / 2),
                     std::max(0, screen.height / 2 - layout.box.height / 2)};
  return layout;
}

std::vector<std::uint32_t> PaintStopIcon(int size) {
  if (size <= 0) return {};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  const double centre = size / 2.0;
  const double radius = size / 2.0 - 0.5;
  const double arm = radius * 0.42;     // half the length of each bar of the cross
  const double halfBar = size * 0.075;  // half the thickness of a bar
  // Coverage of a pixel by an edge `distance` pixels inside it: a one-pixel ramp.
  const auto cover = [](double inside) { return std::clamp(inside + 0.5, 0.0, 1.0); };
  // Distance from (x, y) to the segment from (centre - arm, centre - arm * s)
  // to (centre + arm, centre + arm * s), s being the bar's slope (+1 or -1).
  const auto barDistance = [&](double x, double y, double slope) {
    const double dx = x - centre, dy = (y - centre) * slope;
    const double t = std::clamp((dx + dy) / 2.0, -arm, arm);
    return std::hypot(dx - t, dy - t);
  };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double fromCentre = std::hypot(px - centre, py - centre);
      const double alpha = cover(radius - fromCentre);
      // Lighter at the top, a darker rim at the edge: a disc, not a blot.
      const double shade = py / size;
      const double rim = std::clamp(fromCentre - (radius - 1.5), 0.0, 1.0);
      double r = 222 - 34 * shade - 40 * rim;
      double g = 76 - 28 * shade - 24 * rim;
      double b = 64 - 24 * shade - 20 * rim;
      const double white = cover(halfBar - std::min(barDistance(px, py, 1.0), barDistance(px, py, -1.0)));
      r += (255 - r) * white;
      g += (255 - g) * white;
      b += (255 - b) * white;
      const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
          channel(alpha * 255) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
    }
  }
  return pixels;
}

}  // namespace ui
