// The main screen as the user meets it: which element a pointer event reaches
// in each state, the exact pixels it draws, and which song a click on each lit
// title starts. Everything runs on the headless platform with a recording
// player, in a scratch folder that holds the eight song files.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "screen/resources.h"
#include "testing/print_geometry.h"
#include "tests/screen/screen_under_test.h"
#include "ui/image.h"
#include "ui/resource_formats.h"

namespace ombrel::test {
namespace {

using ui::Point;
using ui::Rect;

// The menu as the intro leaves it.
class MenuScreen : public ::testing::Test, public ScreenUnderTest {
 protected:
  MenuScreen() { RunIntro(); }
};

TEST(PictureDecoding, OnlyThePicturesThatHaveBeenOnScreenAreDecoded) {
  ScreenUnderTest screen;
  // The first frame is black: nothing has been drawn yet.
  for (const ElementRow& row : kElementTable)
    EXPECT_EQ(screen.E(row.name).PictureDecoded(), row.picture.empty()) << row.name;

  // The intro showed the title picture and then the menu with its first
  // title lit; the credits and the other lit titles wait until first shown.
  screen.RunIntro();
  for (const ElementRow& row : kElementTable) {
    const bool shown = screen.E(row.name).Showing() || row.role == Role::TitlePicture;
    EXPECT_EQ(screen.E(row.name).PictureDecoded(), row.picture.empty() || shown) << row.name;
  }
  screen.Light("SweetHarmony2");
  screen.Move({320, 311});  // over the lit title, which keeps it lit; the screen is drawn after input
  EXPECT_TRUE(screen.E("SweetHarmony2").PictureDecoded()) << "a lit title is decoded when it is drawn";
}

TEST_F(MenuScreen, EveryPictureHasItsElementsSizeAndTheMenuComesUpWithTheFirstTitleLit) {
  for (const ElementRow& row : kElementTable) {
    SCOPED_TRACE(std::string(row.name));
    const ui::Element& e = E(row.name);
    EXPECT_EQ(e.Visible(), row.visibleAtStart);
    if (row.picture.empty()) {
      EXPECT_EQ(e.Picture(), nullptr);
    } else if (row.role == Role::TitlePicture || row.role == Role::Background) {
      // These two fill the visible 640 x 480 of a window that reaches beyond the screen.
      EXPECT_EQ(e.Picture()->Extent(), (ui::Size{640, 480}));
    } else {
      EXPECT_EQ(e.Picture()->Extent(), (ui::Size{row.rect.width, row.rect.height}));
    }
  }
  std::vector<std::string> lit;
  for (const ElementRow& row : kElementTable)
    if (row.role == Role::Highlight && E(row.name).Visible()) lit.emplace_back(row.name);
  EXPECT_EQ(lit, std::vector<std::string>{"Alabaster2"});
}

struct DeliveryCase {
  const char* what;
  Point at;
  const char* lit;  // the one highlight picture shown, or "" for none
  bool creditsShown;
  const char* receiver;
};

TEST_F(MenuScreen, PointerEventsReachTheTopmostVisibleElementUnderThePoint) {
  const DeliveryCase cases[] = {
      {"the shared row of two hot zones goes to the lower one", {300, 144}, "", false, "BrainStorming1"},
      {"a lit picture reaching over the next hot zone takes it", {300, 145}, "Alabaster2", false, "Alabaster2"},
      {"with that picture hidden the next hot zone has it", {300, 145}, "", false, "BrainStorming1"},
      {"the lower song's lit picture over the upper song's row", {300, 180}, "BrainStorming2", false, "BrainStorming2"},
      {"the hot zone's margin beyond its picture", {465, 120}, "Alabaster2", false, "Alabaster1"},
      {"the picture sticking out left of its hot zone", {182, 120}, "Alabaster2", false, "Alabaster2"},
      {"the same point with the picture hidden", {182, 120}, "", false, "ImagePozadi"},
      {"a picture one row below its hot zone", {300, 401}, "YellowButtonTo2", false, "YellowButtonTo2"},
      {"that row with the picture hidden", {300, 401}, "", false, "ImagePozadi"},
      {"help, lit", {30, 430}, "Help2", false, "Help2"},
      {"help, unlit", {30, 430}, "", false, "Help1"},
      {"help's margin, lit", {5, 430}, "Help2", false, "Help1"},
      {"help's row below the screen", {20, 480}, "", false, "Help1"},
      {"quit's column beyond the screen", {640, 450}, "", false, "Quit1"},
      {"the strip beyond the screen", {660, 500}, "", false, "ImagePozadi"},
      {"the credits cover the titles", {300, 200}, "", true, "Credits"},
      {"the credits cover a lit title", {300, 120}, "Alabaster2", true, "Credits"},
      {"help stays free of the credits", {30, 430}, "", true, "Help1"},
      {"quit stays free of the credits", {600, 450}, "Quit2", true, "Quit2"},
  };
  for (const DeliveryCase& c : cases) {
    Light(c.lit);
    E("Credits").SetVisible(c.creditsShown);
    EXPECT_EQ(ReceiverAt(c.at), c.receiver) << c.what << " at (" << c.at.x << "," << c.at.y << ")";
  }
}

TEST_F(MenuScreen, WhileThePanelIsHiddenPointerInputReachesOnlyTheTitlePictureOrTheScreen) {
  E("PanelPoz").SetVisible(false);
  EXPECT_EQ(ReceiverAt({300, 120}), "form");
  E("Logo").SetVisible(true);
  EXPECT_EQ(ReceiverAt({300, 120}), "Logo");
  EXPECT_EQ(ReceiverAt({660, 500}), "Logo");
  Click({300, 120});
  EXPECT_TRUE(player_.calls.empty()) << "no click reaches a song while the menu is hidden";
}

TEST_F(MenuScreen, AClickOnEachLitTitleStartsItsSong) {
  for (const TitleRow& row : kTitleTable) {
    Light(row.highlight);
    const Rect r = E(row.highlight).WindowRect();
    Click({r.left + r.width / 2, r.top + r.height / 2});
  }
  std::vector<std::string> expected;
  for (const TitleRow& row : kTitleTable) expected.emplace_back(SongTitled(row.song).path);
  EXPECT_EQ(SongsLoaded(), expected);
}

// What the user does: point at a title, see it lit, click it, hear its song.
// Written out by hand, so a title bound to the wrong picture or the wrong file
// shows here whatever the tables say.
TEST_F(MenuScreen, PointingAtATitleLightsItAndClickingItPlaysItsOwnSong) {
  struct Case {
    Point onTitle;
    std::string_view lit, song;
  };
  const Case cases[] = {
      {{320, 128}, "Alabaster2", "MUSICDAT\\alabaste.xm"},      {{320, 162}, "BrainStorming2", "MUSICDAT\\brain.xm"},
      {{320, 200}, "DancingRainbow2", "MUSICDAT\\drainbow.xm"}, {{320, 236}, "FuzzyBeatles2", "MUSICDAT\\fbeatles.xm"},
      {{320, 272}, "IntroToOmbrel2", "MUSICDAT\\intros.xm"},    {{320, 308}, "SweetHarmony2", "MUSICDAT\\sweet.xm"},
      {{320, 345}, "YeahOmbrel2", "MUSICDAT\\yeah.xm"},         {{320, 383}, "YellowButtonTo2", "MUSICDAT\\yellow.xm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lit));
    Move(c.onTitle);
    EXPECT_EQ(Lit(), c.lit);
    Click(c.onTitle);
    EXPECT_EQ(SongsLoaded(), std::vector<std::string>{std::string(c.song)});
    player_.calls.clear();
  }
}

TEST_F(MenuScreen, OnlyAPressAndReleaseInsideTheLitTitleStartsItsSong) {
  // The lit picture's hot zone reaches beyond it; hot zones take no clicks.
  Click({465, 120});
  // Pressed on the title, released outside it.
  app_.HandleEvent(ui::testing::PressAt(300, 120));
  app_.HandleEvent(ui::testing::ReleaseAt(300, 200));
  EXPECT_TRUE(SongsLoaded().empty());

  // A double click starts the song once, a triple click twice.
  Click({300, 120});
  Click({300, 120}, ui::testing::Press::Double);
  EXPECT_EQ(SongsLoaded().size(), 1U);
  Click({300, 120});
  EXPECT_EQ(SongsLoaded().size(), 2U);
}

TEST_F(MenuScreen, AClickOnATitleWhoseFileWentMissingLeavesTheSongPlaying) {
  Click({300, 120});
  std::filesystem::remove(scratch_.Path() / "MUSICDAT" / "brain.xm");
  std::filesystem::create_directory(scratch_.Path() / "MUSICDAT" / "brain.xm");  // a folder is no song
  Light("BrainStorming2");
  const auto before = player_.calls;
  Click({300, 160});
  EXPECT_EQ(player_.calls, before);
}

// The picture of the named resource in the screen's format.
ui::Image16 PictureOf(std::string_view name) {
  const EmbeddedResource* resource = FindResource(name);
  EXPECT_NE(resource, nullptr) << name;
  return ui::ToImage16(ui::ReadBmp(resource->Bytes()));
}

// What the window should show: black, with the named pictures copied opaque
// at their elements' places, in the order given.
ui::Image16 Composed(std::initializer_list<std::string_view> pictures) {
  ui::Image16 expected(674, 518, 0);
  for (std::string_view name : pictures) {
    const auto row = std::ranges::find(kElementTable, name, &ElementRow::name);
    const ui::Image16 picture = PictureOf(row->picture);
    // Elements of the panel are placed in window coordinates, since the panel lies at (0,0).
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) expected.At(row->rect.left + x, row->rect.top + y) = picture.At(x, y);
  }
  return expected;
}

::testing::AssertionResult SamePixels(const ui::Image16& expected, const ui::Image16& actual) {
  if (expected.Extent() != actual.Extent()) return ::testing::AssertionFailure() << "the sizes differ";
  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      if (expected.At(x, y) != actual.At(x, y) && differing++ < 5)
        first << " (" << x << "," << y << ") expected " << std::hex << expected.At(x, y) << " got " << actual.At(x, y)
              << std::dec;
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, first:" << first.str();
}

TEST_F(MenuScreen, DrawsExactlyTheVisibleElementsInStackingOrder) {
  EXPECT_TRUE(SamePixels(Composed({"ImagePozadi", "Alabaster2"}), form_.Framebuffer())) << "the menu at start";

  E("Credits").SetVisible(true);
  form_.Flush();
  EXPECT_TRUE(SamePixels(Composed({"ImagePozadi", "Alabaster2", "Credits"}), form_.Framebuffer()))
      << "the credits over the lit title";

  E("Credits").SetVisible(false);
  Light("YeahOmbrel2");
  form_.Flush();
  EXPECT_TRUE(SamePixels(Composed({"ImagePozadi", "YeahOmbrel2"}), form_.Framebuffer()))
      << "hiding a picture uncovers the background beneath it";

  E("PanelPoz").SetVisible(false);
  E("Logo").SetVisible(true);
  form_.Flush();
  EXPECT_TRUE(SamePixels(Composed({"Logo"}), form_.Framebuffer())) << "the title picture alone";

  E("Logo").SetVisible(false);
  form_.Flush();
  EXPECT_TRUE(SamePixels(Composed({}), form_.Framebuffer())) << "black";
}

TEST_F(MenuScreen, OnlyAChangeOfVisibilityRepaintsAndThenOnlyTheElementsRectangle) {
  // What the highlighting writes on every move over the first title.
  Light("Alabaster2");
  EXPECT_TRUE(form_.PendingRepaint().empty());
  const int presents = platform_.PresentCount();
  form_.Flush();
  EXPECT_EQ(platform_.PresentCount(), presents) << "nothing changed, so nothing is presented";

  Light("SweetHarmony2");
  const std::vector<Rect> both = {{182, 293, 276, 37}, {181, 112, 279, 35}};
  EXPECT_EQ(form_.PendingRepaint(), both);
  form_.Flush();
  EXPECT_EQ(platform_.LastPresented(), both);
}

}  // namespace
}  // namespace ombrel::test
