// What the main screen does over time and under the user's hands: the intro
// tick by tick, the highlighting as the pointer moves, and the credits, the
// quit button and the keys. Everything runs on the headless platform with a
// fake clock and a recording player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/screen/screen_under_test.h"

namespace ombrel::test {
namespace {

using ui::Point;
using ui::Rect;
using Type = ui::PlatformEvent::Type;

// ---------------------------------------------------------------------------
// The intro.

class Intro : public ::testing::Test, public ScreenUnderTest {
 public:
  // The three things the intro switches on and off, compared as one value through the defaulted
  // ==, so a failing row shows all three at once.
  struct View {
    bool titlePicture, menu, pointer;
    friend bool operator==(const View&, const View&) = default;
  };

 protected:
  // The title picture is read from the "Logo" element and the menu from "PanelPoz", but the
  // pointer comes from the platform, not from any element.
  View Now() { return {E("Logo").Visible(), E("PanelPoz").Visible(), platform_.PointerVisible()}; }
};

// Defined in the same namespace as Intro, so argument-dependent lookup lets gtest print a
// mismatched View as readable text instead of raw bytes.
void PrintTo(const Intro::View& v, std::ostream* out) {
  *out << "{title picture " << v.titlePicture << ", menu " << v.menu << ", pointer " << v.pointer << "}";
}

TEST_F(Intro, EachTickTakesItsStepAndTheMenuComesAtTheNinth) {
  struct Row {
    int tick;
    Intro::View view;
    std::vector<std::string> loaded;  // songs loaded by then, the start-up song first
  };
  const std::string startup = "MUSICDAT\\sweet.xm", intro = "MUSICDAT\\intros.xm";
  // Rows must be in rising tick order, because the loop only ever moves the fake clock forward.
  // Tick 2 loads the intro song, tick 3 shows the title picture, tick 7 hides it again, and tick 9
  // brings the menu and the pointer.
  const Row rows[] = {
      {0, {false, false, false}, {startup}},        {1, {false, false, false}, {startup}},
      {2, {false, false, false}, {startup, intro}}, {3, {true, false, false}, {startup, intro}},
      {6, {true, false, false}, {startup, intro}},  {7, {false, false, false}, {startup, intro}},
      {8, {false, false, false}, {startup, intro}}, {9, {false, true, true}, {startup, intro}},
      {12, {false, true, true}, {startup, intro}},
  };
  for (const Row& row : rows) {
    while (platform_.Now().time_since_epoch() < std::chrono::seconds(row.tick)) Tick();
    SCOPED_TRACE("after " + std::to_string(row.tick) + " s");
    // IntroTick stops at 9: the row for second 12 still expects 9.
    EXPECT_EQ(form_.IntroTick, std::min(row.tick, 9));
    EXPECT_EQ(Now(), row.view);
    EXPECT_EQ(SongsLoaded(), row.loaded);
  }
  // Counts exact matches over all twelve seconds, so a replay on any later tick would make the
  // count 2.
  EXPECT_EQ(std::count(player_.calls.begin(), player_.calls.end(), "MIDASplayModule(7, 1)"), 1)
      << "the start-up song is never played, the intro song once";
  EXPECT_EQ(Lit(), "Alabaster2") << "the menu comes up with the first title lit";
  EXPECT_EQ(platform_.PointerShape() != nullptr, true) << "the menu pointer shows with the menu";
}

TEST_F(Intro, TicksThatCameTogetherCountAsOneAndNoStepIsSkipped) {
  // After 3.5 s of silence, a single FireDueTimer moves IntroTick only from 0 to 1. A second call
  // returns false, so no backlog was queued.
  platform_.Advance(std::chrono::milliseconds(3500));  // the thread was busy for three ticks
  app_.FireDueTimer();
  EXPECT_EQ(form_.IntroTick, 1);
  EXPECT_FALSE(app_.FireDueTimer()) << "the missed ticks came as one";
  // This ordinary tick reaches step 2, the step that loads the intro song, so the late ticks
  // skipped no step.
  Tick();
  EXPECT_EQ(form_.IntroTick, 2);
  EXPECT_EQ(SongsLoaded().back(), "MUSICDAT\\intros.xm");
}

TEST_F(Intro, ASlowSongLoadDelaysTheTitlePictureToTheNextTickStillAsTheThird) {
  // The hook runs on each recorded player call. Advancing the clock inside the load makes the load
  // itself take time.
  player_.onCall = [this](const std::string& call) {
    if (call == "MIDASloadModule(MUSICDAT\\intros.xm)") platform_.Advance(std::chrono::milliseconds(2500));
  };
  Tick();
  // The second tick loads intros.xm and the clock jumps 2.5 s. Tick 3 is then already due, but it
  // has not run yet, which is why Logo is still hidden.
  Tick();  // the intro song takes two and a half seconds to load
  EXPECT_FALSE(E("Logo").Visible());
  // True means a due tick ran at once, which is the step that shows the title picture.
  EXPECT_TRUE(app_.FireDueTimer()) << "the tick that fell due during the load comes at once";
  EXPECT_EQ(form_.IntroTick, 3);
  EXPECT_TRUE(E("Logo").Visible());
}

TEST_F(Intro, WithoutTheIntroSongItRunsSilentlyToTheMenu) {
  // Removed before the intro reaches tick 2, where it would be loaded.
  std::filesystem::remove(scratch_.Path() / "MUSICDAT" / "intros.xm");
  RunIntro();
  EXPECT_TRUE(E("PanelPoz").Visible());
  // An empty list means no player call of any kind was made, not merely no play call.
  EXPECT_TRUE(player_.calls.empty()) << "nothing was played";
  EXPECT_TRUE(platform_.Dialogs().empty()) << "and nothing said";
}

TEST_F(Intro, PointerInputChangesNothingButTheKeysEndTheProgram) {
  Tick();
  Tick();
  // At step 3 the title picture is up and the menu is hidden, yet its elements keep their places
  // and Alabaster2 stays lit underneath.
  Tick();  // the title picture is up
  // A copy of the calls, so any call caused by the pointer input shows up as a difference.
  const auto calls = player_.calls;
  Move({300, 200});   // over a title of the hidden menu
  Click({300, 120});  // on the lit first title
  Click({30, 440});   // on the question mark
  EXPECT_EQ(player_.calls, calls);
  EXPECT_EQ(Lit(), "Alabaster2");
  EXPECT_FALSE(E("Credits").Visible());
  EXPECT_FALSE(app_.Terminated());

  // A release, not a press: the key table below shows that Esc acts on KeyUp.
  Key(Type::KeyUp, ui::kVkEscape);
  EXPECT_TRUE(app_.Terminated()) << "Esc closes during the intro";
  // Closing goes through the player, and its close is the last call made.
  EXPECT_EQ(player_.calls.back(), "MIDASclose");
}

// ---------------------------------------------------------------------------
// Highlighting.

class Highlighting : public ::testing::Test, public ScreenUnderTest {
 protected:
  // Every test starts from the menu as the intro leaves it, with Alabaster2 lit.
  Highlighting() { RunIntro(); }
};

// Callers pass only names from kElementTable. The row's rect serves directly as window
// coordinates.
Rect RectOf(std::string_view name) {
  return std::ranges::find(kElementTable, name, &ElementRow::name)->rect;  // the panel lies at (0,0)
}

// Each song's lit picture reaches over the top rows of the next song's hot
// zone. Moving down a shared column keeps the upper song lit through those
// rows and lights the lower one below them; moving back up keeps the lower
// one lit through them and lights the upper one above them.
TEST_F(Highlighting, TheStripWhereALitTitleCoversTheNextHotZoneBelongsToWhicheverIsLit) {
  // Pairs each title with the next one. The last title has no lower neighbour and is skipped.
  for (std::size_t i = 0; i + 1 < kTitleTable.size(); ++i) {
    const TitleRow& upper = kTitleTable[i];
    const TitleRow& lower = kTitleTable[i + 1];
    SCOPED_TRACE(std::string(upper.highlight) + " over " + std::string(lower.hotZone));
    const Rect picture = RectOf(upper.highlight), zone = RectOf(upper.hotZone), next = RectOf(lower.hotZone);
    // Intersects the lit picture with its own hot zone and with the next hot zone's columns, a
    // band tall enough for any row, to find the columns all three share. x is the middle of those
    // columns.
    const Rect shared = Intersect(Intersect(picture, zone), Rect{next.left, 0, next.width, 1000});
    ASSERT_FALSE(shared.IsEmpty());
    const int x = shared.left + shared.width / 2;
    // In the rows from next.top up to picture.Bottom(), both titles can claim the pointer.
    const int stripTop = next.top, stripBottom = picture.Bottom();  // rows [top, bottom)
    ASSERT_LT(stripTop, stripBottom) << "the lit picture reaches into the next hot zone";

    // Starting on the background clears the highlight, so the first move inside the zone, at
    // zone.top + 1, is what lights the upper title.
    Move({20, 20});  // the background: nothing lit
    // Going down, the lit upper picture covers the strip and keeps upper lit. At stripBottom the
    // pointer leaves that picture and lower lights.
    for (int y = zone.top + 1; y <= stripBottom; ++y) {
      Move({x, y});
      EXPECT_EQ(Lit(), y < stripBottom ? upper.highlight : lower.highlight) << "down to (" << x << "," << y << ")";
    }
    // Going up from stripBottom with lower lit, the upper picture is hidden, so lower's hot zone
    // holds the strip. Only at stripTop - 1, inside upper's zone alone, does upper light.
    for (int y = stripBottom; y >= stripTop - 1; --y) {
      Move({x, y});
      EXPECT_EQ(Lit(), y >= stripTop ? lower.highlight : upper.highlight) << "up to (" << x << "," << y << ")";
    }
  }
}

// One row of the table: its name for the failure message, the input to replay, and the expected
// lit name.
struct MoveCase {
  const char* name;
  std::function<void(ScreenUnderTest&)> steps;
  const char* lit;  // what is lit afterwards, "" for nothing
};

TEST_F(Highlighting, MovesLightExactlyTheHotZoneUnderThePointerAndNothingElse) {
  // clang-format off
  const MoveCase cases[] = {
      {"a resting pointer is no move: the first title stays lit", [](ScreenUnderTest&) {}, "Alabaster2"},
      {"onto a title", [](ScreenUnderTest& s) { s.Move({320, 300}); }, "SweetHarmony2"},
      {"from a title sideways onto the background",
       [](ScreenUnderTest& s) { s.Move({320, 300}), s.Move({520, 300}); }, ""},
      {"the hot zone's margin beyond its picture lights it too", [](ScreenUnderTest& s) { s.Move({468, 120}); },
       "Alabaster2"},
      {"help lights from its hot zone and stays lit in its margin",
       [](ScreenUnderTest& s) { s.Move({30, 440}), s.Move({3, 420}); }, "Help2"},
      {"quit, on the column beyond the screen", [](ScreenUnderTest& s) { s.Move({640, 450}); }, "Quit2"},
      {"the strip beyond the screen is background", [](ScreenUnderTest& s) { s.Move({660, 500}); }, ""},
      {"the credits cover the titles: nothing lights over them",
       [](ScreenUnderTest& s) { s.E("Credits").SetVisible(true), s.Move({320, 300}), s.Move({320, 120}); }, ""},
      {"help still lights beside the credits",
       [](ScreenUnderTest& s) { s.E("Credits").SetVisible(true), s.Move({30, 440}); }, "Help2"},
      {"dragging from the background lights nothing until the release",
       [](ScreenUnderTest& s) { s.Press({520, 300}), s.Move({320, 300}), s.Move({320, 190}); }, ""},
      {"after the release the next move lights again",
       [](ScreenUnderTest& s) { s.Press({520, 300}), s.Move({320, 190}), s.Release({320, 190}), s.Move({320, 191}); },
       "DancingRainbow2"},
      {"pressing on a lit title freezes the highlighting",
       [](ScreenUnderTest& s) { s.Press({320, 120}), s.Move({320, 300}), s.Move({30, 440}); }, "Alabaster2"},
      {"pressing on a hot zone's bare margin keeps its title lit wherever the pointer goes",
       [](ScreenUnderTest& s) { s.Move({200, 300}), s.Press({470, 300}), s.Move({320, 120}), s.Move({520, 20}); },
       "SweetHarmony2"},
  };
  // clang-format on
  for (const MoveCase& c : cases) {
    // Each case gets a fresh screen, so highlight and press state from one case cannot carry into
    // the next. The lambdas chain their steps with the comma operator.
    ScreenUnderTest screen;
    screen.RunIntro();
    c.steps(screen);
    EXPECT_EQ(screen.Lit(), c.lit) << c.name;
  }
}

// ---------------------------------------------------------------------------
// The credits, the quit button and the keys, with the credits shown and hidden.

enum class Outcome { Nothing, CreditsShown, CreditsHidden, Closed };

// Each input carries two expectations, one for each starting state of the credits.
struct InputCase {
  const char* name;
  std::function<void(ScreenUnderTest&)> input;
  Outcome withCreditsHidden, withCreditsShown;
};

// Gives each Outcome a readable name for failure messages. "?" is returned only for a value
// outside the four enumerators.
const char* Describe(Outcome o) {
  switch (o) {
    case Outcome::Nothing: return "nothing";
    case Outcome::CreditsShown: return "credits shown";
    case Outcome::CreditsHidden: return "credits hidden";
    case Outcome::Closed: return "closed";
  }
  return "?";
}

TEST(CreditsAndKeys, EachInputDoesWhatItShouldWithTheCreditsShownAndHidden) {
  // Each designated initializer sets one modifier and leaves the others at their defaults.
  const ui::ShiftState shift{.shift = true}, ctrl{.ctrl = true}, alt{.alt = true};
  // The move lights the button first, so the click lands on its lit picture, which the delivery
  // table shows as the receiver.
  const auto help = [](ScreenUnderTest& s) { s.Move({30, 440}), s.Click({30, 440}); };
  const auto quit = [](ScreenUnderTest& s) { s.Move({600, 450}), s.Click({600, 450}); };
  const InputCase cases[] = {
      {"a click on the question mark", help, Outcome::CreditsShown, Outcome::CreditsHidden},
      {"a second click, without a move, takes the first back",
       [&](ScreenUnderTest& s) {
         // No move comes between the two clicks, so the second hits what the first left behind.
         // Together they cancel, leaving Nothing from either state.
         help(s), s.Click({30, 440});
       },
       Outcome::Nothing, Outcome::Nothing},
      {"a click on the credits",
       [](ScreenUnderTest& s) {
         // The credits cover this point when shown. When hidden, the point lies over titles with
         // none lit there, so no song starts.
         s.Click({300, 200});
       },
       Outcome::Nothing, Outcome::CreditsHidden},
      {"a click on the quit button", quit, Outcome::Closed, Outcome::CreditsHidden},
      {"Esc pressed and held", [](ScreenUnderTest& s) { s.Key(Type::KeyDown, ui::kVkEscape); }, Outcome::Nothing,
       Outcome::Nothing},
      {"Esc released", [](ScreenUnderTest& s) { s.Key(Type::KeyUp, ui::kVkEscape); }, Outcome::Closed,
       Outcome::CreditsHidden},
      {"Shift+Esc released", [&](ScreenUnderTest& s) { s.Key(Type::KeyUp, ui::kVkEscape, shift); }, Outcome::Closed,
       Outcome::CreditsHidden},
      {"F10 pressed", [](ScreenUnderTest& s) { s.Key(Type::KeyDown, ui::kVkF10); }, Outcome::Closed, Outcome::Closed},
      {"Ctrl+F10 pressed", [&](ScreenUnderTest& s) { s.Key(Type::KeyDown, ui::kVkF10, ctrl); }, Outcome::Closed,
       Outcome::Closed},
      {"Alt+F10 pressed", [&](ScreenUnderTest& s) { s.Key(Type::KeyDown, ui::kVkF10, alt); }, Outcome::Closed,
       Outcome::Closed},
      {"F10 released", [](ScreenUnderTest& s) { s.Key(Type::KeyUp, ui::kVkF10); }, Outcome::Nothing, Outcome::Nothing},
      {"another key pressed and released",
       [](ScreenUnderTest& s) { s.Key(Type::KeyDown, 'Q'), s.Key(Type::KeyUp, 'Q'), s.Key(Type::KeyUp, 0x0D); },
       Outcome::Nothing, Outcome::Nothing},
      {"the window manager's close request",
       [](ScreenUnderTest& s) {
         // Only the type is set. Unlike Esc, this request closes in both states.
         ui::PlatformEvent close;
         close.type = Type::CloseRequest;
         s.Deliver(close);
       },
       Outcome::Closed, Outcome::Closed},
  };
  for (const InputCase& c : cases) {
    // Every input runs twice, credits hidden and then shown, each time on a fresh screen after the
    // intro.
    for (const bool creditsShown : {false, true}) {
      ScreenUnderTest screen;
      screen.RunIntro();
      ui::Element& credits = screen.E("Credits");
      credits.SetVisible(creditsShown);
      c.input(screen);

      // Closed is checked first, so an input that also changes the credits counts as Closed. For
      // example, Esc released with the credits shown leaves the screen open with the credits
      // hidden, which gives CreditsHidden.
      Outcome outcome = Outcome::Nothing;
      if (screen.Closed()) {
        outcome = Outcome::Closed;
      } else if (credits.Visible() != creditsShown) {
        outcome = credits.Visible() ? Outcome::CreditsShown : Outcome::CreditsHidden;
      }
      const Outcome expected = creditsShown ? c.withCreditsShown : c.withCreditsHidden;
      // Compares the names rather than the enum values, so a failure prints both outcomes
      // readably.
      EXPECT_EQ(Describe(outcome), std::string(Describe(expected)))
          << c.name << (creditsShown ? ", credits shown" : ", credits hidden");
    }
  }
}

}  // namespace
}  // namespace ombrel::test
