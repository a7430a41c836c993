// Who receives a pointer event, and when a press and release make a click.
#include <gtest/gtest.h>

#include "tests/ui/test_form.h"

namespace ui::testing {
namespace {

using Log = std::vector<std::string>;

struct ReceiverCase {
  const char* name;
  Point point;
  bool litVisible;
  bool panelVisible;
  // Element names come from the test form.
  const char* expected;  // "" for the form itself
};

TEST(PointerDelivery, TopmostShowingElementUnderThePointReceives) {
  const ReceiverCase cases[] = {
      {"shared row goes to the later (upper) zone", {30, 20}, false, true, "Lower"},
      {"last row of the upper zone alone", {30, 19}, false, true, "Upper"},
      {"lit picture over the lower zone", {30, 21}, true, true, "Lit"},
      {"lit picture hidden: lower zone again", {30, 21}, false, true, "Lower"},
      {"zone margin beside its picture", {11, 15}, true, true, "Upper"},
      {"right edge is outside (half-open)", {50, 15}, false, true, "Back"},
      {"last column is inside", {49, 15}, false, true, "Upper"},
      {"panel where no element lies", {95, 75}, false, true, "Panel"},
      {"hidden panel: nothing inside it reaches", {30, 15}, true, false, ""},
  };
  // Each case builds a fresh Shown, so the visibility set by one case never carries into the next.
  for (const auto& c : cases) {
    Shown s;
    s.form.lit->SetVisible(c.litVisible);
    s.form.panel->SetVisible(c.panelVisible);
    const Element* got = s.form.ReceiverAt(c.point);
    // A null receiver, meaning the form itself, is shown as "".
    EXPECT_EQ(got != nullptr ? got->Name() : "", c.expected) << c.name;
  }
}

TEST(PointerDelivery, HiddenPanelLetsThePictureBeneathTakeThePointer) {
  Shown s;
  s.form.panel->SetVisible(false);
  s.form.title->SetVisible(true);
  EXPECT_EQ(s.form.ReceiverAt({30, 15}), s.form.title);
  s.form.panel->SetVisible(true);  // a panel lies above the picture elements of its parent
  // With both the panel and the title picture showing at (30,15), the panel's zone takes the
  // point.
  EXPECT_EQ(s.form.ReceiverAt({30, 15}), s.form.upper);
}

TEST(PointerDelivery, MoveHandlerGetsPositionRelativeToTheReceiver) {
  Shown s;
  // 15,12 arrives as 5,2, which places Upper's origin at 10,10.
  EXPECT_EQ(s.Run({MoveTo(15, 12)}), (Log{"move Upper 5,2"}));
}

TEST(PointerDelivery, TheHolderTakesEveryEventUntilTheLeftButtonIsReleased) {
  Shown s;
  // While the left button is held, Upper gets the moves even outside it, offset from 10,10: 80,70
  // becomes 70,60. After the release, 30,25 goes to Lower as 20,5, and the release outside Upper
  // clicks nothing. The right-button move goes to Back unshifted.
  EXPECT_EQ(s.Run({PressAt(15, 12), MoveTo(80, 70), MoveTo(30, 25), ReleaseAt(80, 70), MoveTo(30, 25)}),
            (Log{"move Upper 70,60", "move Upper 20,15", "move Lower 20,5"}));
  // The right button neither holds nor clicks.
  EXPECT_EQ(s.Run({PressAt(15, 12, MouseButton::Right), MoveTo(80, 70), ReleaseAt(15, 12, MouseButton::Right)}),
            (Log{"move Back 80,70"}));
}

TEST(PointerDelivery, ABoxEndsTheHoldingSinceTheReleaseNeverReachesTheWindow) {
  Shown s;
  s.Run({PressAt(15, 12)});
  // The release happens while the box is up, where the box takes it.
  s.app.ShowMessageDialog("Songy nebyly nalezeny!");
  // The dialog's own log entries are cleared, so that only the events run afterwards are compared.
  s.platform.Log().clear();
  EXPECT_EQ(s.Run({MoveTo(30, 25), ReleaseAt(30, 25), MoveTo(30, 25)}), (Log{"move Lower 20,5", "move Lower 20,5"}))
      << "the move after the box goes to the element under the pointer, and the late release clicks nothing";
}

struct ClickCase {
  const char* name;
  std::vector<PlatformEvent> events;
  Log expected;
};

TEST(Clicks, PressAndReleaseInsideTheSameElementClick) {
  const ClickCase cases[] = {
      {"press and release inside", {PressAt(20, 12), ReleaseAt(25, 14)}, {"click Lit"}},
      {"released outside", {PressAt(20, 12), ReleaseAt(60, 60)}, {}},
      {"left the element and came back", {PressAt(20, 12), MoveTo(90, 70), ReleaseAt(20, 12)}, {"click Lit"}},
      {"double click clicks once",
       {PressAt(20, 12), ReleaseAt(20, 12), PressAt(20, 12, MouseButton::Left, Press::Double), ReleaseAt(20, 12)},
       {"click Lit"}},
      {"triple click clicks twice",
       {PressAt(20, 12), ReleaseAt(20, 12), PressAt(20, 12, MouseButton::Left, Press::Double), ReleaseAt(20, 12),
        PressAt(20, 12), ReleaseAt(20, 12)},
       {"click Lit", "click Lit"}},
      {"right button never clicks", {PressAt(20, 12, MouseButton::Right), ReleaseAt(20, 12, MouseButton::Right)}, {}},
      {"pressed elsewhere, released inside", {PressAt(80, 70), ReleaseAt(20, 12)}, {}},
  };
  for (const auto& c : cases) {
    Shown s;
    s.form.lit->SetVisible(true);
    s.Run({});
    auto log = s.Run(c.events);
    // Moves are dropped from the log, so that only clicks are compared.
    std::erase_if(log, [](const std::string& line) { return line.starts_with("move"); });
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

TEST(Clicks, AFailingHandlerIsReportedInTheErrorBoxAndTheLoopGoesOn) {
  Shown s;
  s.form.upper->OnClick = [](Element&) { throw std::runtime_error("Cannot play the song"); };
  // The error box must hold the handler's message with a full stop added, and the move after it
  // must still be handled without the run stopping.
  s.Run({PressAt(15, 12), ReleaseAt(15, 12), MoveTo(15, 12)});
  ASSERT_EQ(s.platform.Dialogs().size(), 1u);
  EXPECT_EQ(s.platform.Dialogs()[0].kind, HeadlessPlatform::Dialog::Kind::Error);
  EXPECT_EQ(s.platform.Dialogs()[0].text, "Cannot play the song.");
}

TEST(ErrorBox, AddsAFullStopOnlyAfterACharacterAboveIt) {
  // A full stop is added where the text ends in a letter or digit ("memory", "42", "mode"). A
  // final '.', '!', ')', ',' or blank is left as it is, and so is empty text.
  const std::pair<const char*, const char*> cases[] = {
      {"Out of memory", "Out of memory."},
      {"Code 42", "Code 42."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"(see above)", "(see above)"},
      {"a, b,", "a, b,"},
      {"trailing ", "trailing "},
      {"", ""},
      {"Chyba: soubor", "Chyba: soubor."},
      {"Nelze inicializovat DirectDraw!", "Nelze inicializovat DirectDraw!"},
      {"DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode",
       "DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ErrorBoxText(in), out) << '"' << in << '"';
}

TEST(Boxes, EveryTextIsAlsoOneLineOnStderrAfterTheTitle) {
  Shown s;
  s.app.SetTitle("Ombrel '99");
  ::testing::internal::CaptureStderr();
  s.app.ShowMessageDialog("Songy nebyly nalezeny!");
  s.app.ShowErrorBox("DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode");
  // Each stderr line is the title, ": " and the text, with the '\r' turned into a space. The error
  // box's full stop appears there too.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Ombrel '99: Songy nebyly nalezeny!\n"
            "Ombrel '99: DirectDraw call failed: 88760078 DirectDraw does not support the requested mode.\n");
  ASSERT_EQ(s.platform.Dialogs().size(), 2U);
  EXPECT_EQ(s.platform.Dialogs()[1].text,
            "DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode.")
      << "the box itself keeps its line break";
}

}  // namespace
}  // namespace ui::testing
