// What the drawing rule puts in the framebuffer, and what a visibility write
// costs in repainting.
#include <gtest/gtest.h>

#include "tests/ui/test_form.h"

namespace ui::testing {
namespace {

// The colour the framebuffer holds at each probe point.
struct Probe {
  Point at;
  std::uint16_t colour;
};

void ExpectPixels(const Form& form, std::initializer_list<Probe> probes, const char* state) {
  for (const Probe& p : probes)
    EXPECT_EQ(form.Framebuffer().At(p.at.x, p.at.y), p.colour) << state << " at (" << p.at.x << "," << p.at.y << ")";
}

TEST(Drawing, ElementsDrawInStackingOrderAndHiddenOnesNot) {
  Shown s;
  const auto back = TestForm::kBackColour, lit = TestForm::kPictureColour, title = TestForm::kTitleColour;
  // The background picture is 90 x 70 in a 100 x 80 element: beyond it the panel is black.
  ExpectPixels(s.form, {{{0, 0}, back}, {{89, 69}, back}, {{90, 10}, 0}, {{10, 70}, 0}, {{20, 15}, back}}, "menu");

  s.form.lit->SetVisible(true);
  s.form.Flush();
  ExpectPixels(s.form, {{{12, 10}, lit}, {{41, 21}, lit}, {{11, 10}, back}, {{42, 21}, back}, {{41, 22}, back}}, "lit");

  s.form.panel->SetVisible(false);
  s.form.Flush();
  ExpectPixels(s.form, {{{20, 15}, 0}, {{0, 0}, 0}}, "panel hidden");
  s.form.title->SetVisible(true);
  s.form.Flush();
  ExpectPixels(s.form, {{{20, 15}, title}, {{99, 79}, title}}, "title shown");
  s.form.panel->SetVisible(true);  // the panel covers the title picture whole
  s.form.Flush();
  ExpectPixels(s.form, {{{20, 15}, lit}, {{95, 75}, 0}}, "panel over title");
}

TEST(Drawing, WritingTheCurrentVisibilityRepaintsNothing) {
  Shown s;
  const int presents = s.platform.PresentCount();
  s.form.lit->SetVisible(false);
  s.form.back->SetVisible(true);
  s.form.Flush();
  EXPECT_TRUE(s.form.PendingRepaint().empty());
  EXPECT_EQ(s.platform.PresentCount(), presents);
}

TEST(Drawing, AChangeRepaintsExactlyTheElementsRectangleOnceAfterTheHandler) {
  Shown s;
  const int presents = s.platform.PresentCount();
  s.form.lit->SetVisible(true);
  s.form.lit->SetVisible(false);
  s.form.lit->SetVisible(true);
  EXPECT_EQ(s.platform.PresentCount(), presents) << "nothing reaches the window before the flush";
  s.form.Flush();
  EXPECT_EQ(s.platform.PresentCount(), presents + 1);
  EXPECT_EQ(s.platform.LastPresented(), (std::vector<Rect>{{12, 10, 30, 12}}));
}

TEST(Drawing, ChangesInsideAHiddenPanelRepaintNothingUntilItShows) {
  Shown s;
  s.form.panel->SetVisible(false);
  s.form.Flush();
  const int presents = s.platform.PresentCount();
  s.form.lit->SetVisible(true);
  s.form.Flush();
  EXPECT_EQ(s.platform.PresentCount(), presents);
  s.form.panel->SetVisible(true);
  s.form.Flush();
  EXPECT_EQ(s.form.Framebuffer().At(20, 15), TestForm::kPictureColour);
}

}  // namespace
}  // namespace ui::testing
