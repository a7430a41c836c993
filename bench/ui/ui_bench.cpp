// What a pointer move costs on the real main screen, and what the screen costs
// to build and to bring to the window.
//
// - PointerMove/NoChange/...: moves that change nothing. The hit test finds the
//   receiver, its handler writes ten visibilities that already are as wanted
//   (or, over a lit picture, there is no handler), and the flush presents
//   nothing. presents_per_move must be 0.
// - PointerMove/Lights/...: the pointer alternates between two places so that
//   every move changes the highlighting: delivery, handler, the repaint of the
//   changed rectangles and one present. px_repainted is what was repainted and
//   presented per move, px_changed the union of the rectangles of the pictures
//   whose visibility changed; the two should be equal, and far below
//   px_window.
// - BuildMainScreen: the main screen built from its element table (every
//   picture decoded) and torn down; DecodePicture splits the decoding of the
//   large pictures into reading the file and converting it to 16 bits.
// - SdlPresent: the platform's Present of a lit move's rectangles and of the
//   whole window, beside the same blits from one source surface made once
//   (the platform makes a source surface per call). Both run on SDL's X11
//   driver, the one the platform insists on, on a private Xvfb the benchmark
//   starts, so the transfer to an X server is in both.
// - LitTitle/<window>: a move that lights a title (as
//   PointerMove/Lights/NeighbourSongs), and what the SDL platform then draws
//   into a full-screen window of that size: the reach of the presented
//   rectangles, scaled where the desktop made the window larger than the
//   mode (at 640 x 480 the picture's own pixels, converted), by the program's
//   scaler and, as LitTitle/<window>/previous, by the release before's
//   (bench/ui/previous_scaler.h), with each scaler's own reach. The transfer
//   to the X server, which grows with the pixels too, is not in it. Run with
//   --benchmark_repetitions and random interleaving to compare them pair by
//   pair; min and max are reported beside the mean and median.
//
// The screen runs on the headless platform with a recording module player
// that always succeeds and a shell that prints any message and aborts at the
// stop that follows it: no move may end up in a message or a stop.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <signal.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ui/previous_scaler.h"
#include "playback/playback.h"
#include "screen/element_table.h"
#include "screen/ombrel_form.h"
#include "screen/resources.h"
#include "testing/pointer_events.h"
#include "testing/recording_display.h"
#include "testing/recording_player.h"
#include "testing/recording_shell.h"
#include "testing/x11_server.h"
#include "ui/application.h"
#include "ui/headless_platform.h"
#include "ui/picture_scaling.h"
#include "ui/resource_formats.h"
#include "ui/sdl_platform.h"

namespace ombrel {
namespace {

// A menu entry: pointing at the hot zone lights the highlight picture.
struct MenuEntry {
  std::string_view hotZone, highlight;
};
constexpr std::array<MenuEntry, 10> kMenuEntries = [] {
  std::array<MenuEntry, 10> entries{};
  for (std::size_t i = 0; i < kTitleTable.size(); ++i) entries[i] = {kTitleTable[i].hotZone, kTitleTable[i].highlight};
  entries[8] = {"Help1", "Help2"};
  entries[9] = {"Quit1", "Quit2"};
  return entries;
}();
constexpr ui::Point kOnBackground = {20, 20};

// The start-up looks for the song files in the current directory.
struct InTheSongFolder {
  InTheSongFolder() { std::filesystem::current_path(OMBREL_SOURCE_DIR); }
};

// The main screen shown and its first full repaint flushed, as the menu is
// once the intro is over.
struct MenuScreen {
  InTheSongFolder songFolder;
  ui::HeadlessPlatform platform;
  test::RecordingPlayer player;
  test::RecordingShell shell{test::OnMessage::Print, test::OnStop::Return};
  Playback playback{player, shell};
  // Outlives the application, whose end gives the display back.
  test::Log displayCalls;
  test::RecordingDisplayLibrary display = test::SwitchingHeadlessDisplay(platform, displayCalls);
  ui::Application app{platform};
  TOmbrelForm& form = app.CreateForm<TOmbrelForm>(shell, playback, display);
  std::array<ui::Element*, 10> highlights{};
  bool highlightingWorks = false;

  MenuScreen() {
    for (std::size_t i = 0; i < kMenuEntries.size(); ++i) highlights[i] = form.FindElement(kMenuEntries[i].highlight);
    form.PanelPoz->SetVisible(true);
    form.Logo->SetVisible(false);
    app.Show(form);
    form.Flush();
    highlightingWorks = HighlightingWorks();
  }

  void MoveTo(ui::Point p) {
    app.HandleEvent(ui::testing::MoveTo(p.x, p.y));
    form.Flush();
  }

  // Which of the ten highlight pictures are visible, one bit each.
  unsigned LitSet() const {
    unsigned set = 0;
    for (std::size_t i = 0; i < highlights.size(); ++i)
      if (highlights[i]->Visible()) set |= 1u << i;
    return set;
  }

  ui::Element* Highlight(std::string_view name) const {
    for (std::size_t i = 0; i < kMenuEntries.size(); ++i)
      if (kMenuEntries[i].highlight == name) return highlights[i];
    return nullptr;
  }

  void Light(std::string_view name) {
    for (ui::Element* h : highlights) h->SetVisible(h->Name() == name);
    form.Flush();
  }

 private:
  // Whether the screen's move handlers do the highlighting: a move over the
  // background unlights all, a move onto each hot zone lights exactly its own
  // picture.
  bool HighlightingWorks() {
    bool works = true;
    for (std::size_t i = 0; i < kMenuEntries.size() && works; ++i) {
      MoveTo(kOnBackground);
      works = LitSet() == 0;
      ui::Element* zone = form.FindElement(kMenuEntries[i].hotZone);
      const ui::Rect r = zone->WindowRect();
      const ui::Point centre{r.left + r.width / 2, r.top + r.height / 2};
      MoveTo(centre);
      works = works && LitSet() == 1u << i;
    }
    Light("Alabaster2");  // back to the state in which the menu comes up
    return works;
  }
};

// The number of pixels that a set of rectangles covers, overlaps counted once.
long UnionArea(std::span<const ui::Rect> rects, ui::Size window) {
  std::vector<bool> covered(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height));
  for (const ui::Rect& r : rects) {
    const ui::Rect c = ui::Intersect(r, {0, 0, window.width, window.height});
    for (int y = c.top; y < c.Bottom(); ++y)
      for (int x = c.left; x < c.Right(); ++x)
        covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width) + static_cast<std::size_t>(x)] =
            true;
  }
  return std::ranges::count(covered, true);
}

struct MoveCase {
  const char* name;
  std::string_view litBefore;  // empty: nothing lit
  ui::Point a, b;              // the pointer goes to a, b, a, b, ...
  bool changes;                // whether every move changes the highlighting
};
// clang-format off
constexpr MoveCase kMoveCases[] = {
  // Alabaster1 right of its lit picture: the handler writes ten unchanged visibilities.
  {"PointerMove/NoChange/HotZoneOfLitPicture", "Alabaster2", {465, 120}, {470, 130}, false},
  // The background with nothing lit: its handler hides ten hidden pictures.
  {"PointerMove/NoChange/BackgroundNothingLit", "",          { 20,  20}, {600,  60}, false},
  // Over the lit picture itself, which takes moves without a handler.
  {"PointerMove/NoChange/OverLitPicture",       "Alabaster2", {300, 120}, {310, 125}, false},
  // Two neighbouring song titles: one picture hidden, the other shown.
  {"PointerMove/Lights/NeighbourSongs",         "Alabaster2", {300, 160}, {465, 120}, true},
  // The first and the last song title, far apart.
  {"PointerMove/Lights/FarSongs",               "Alabaster2", {490, 380}, {465, 120}, true},
  // The help and the quit button.
  {"PointerMove/Lights/HelpAndQuit",            "Quit2",      {  5, 430}, {630, 450}, true},
  // Onto a song title and off it again: one picture shown or hidden per move.
  {"PointerMove/Lights/SongAndBackground",      "",           {300, 160}, { 20,  20}, true},
};
// clang-format on

void PointerMove(benchmark::State& state, const MoveCase& c) {
  MenuScreen menu;
  if (!menu.highlightingWorks) {
    state.SkipWithError("the screen's move handlers do not light the titles");
    return;
  }
  menu.Light(c.litBefore);
  // One round untimed: the case must do what its name says.
  for (ui::Point p : {c.a, c.b}) {
    const unsigned before = menu.LitSet();
    const int presents = menu.platform.PresentCount();
    menu.MoveTo(p);
    const bool changed = menu.LitSet() != before;
    const bool presented = menu.platform.PresentCount() != presents;
    if (changed != c.changes || presented != c.changes) {
      state.SkipWithError(c.changes ? "a move of this case did not change the highlighting"
                                    : "a move of this case changed the screen");
      return;
    }
  }

  ui::PlatformEvent move = ui::testing::MoveTo(c.a.x, c.a.y);
  const int presentsBefore = menu.platform.PresentCount();
  bool toA = true;
  for (auto _ : state) {
    move.position = toA ? c.a : c.b;
    toA = !toA;
    menu.app.HandleEvent(move);
    menu.form.Flush();
  }
  const int presents = menu.platform.PresentCount() - presentsBefore;

  // One more move, untimed, to see what a move repaints.
  std::vector<ui::Rect> changedRects;
  const unsigned before = menu.LitSet();
  const int presentsBeforeLast = menu.platform.PresentCount();
  menu.MoveTo(toA ? c.a : c.b);
  const unsigned after = menu.LitSet();
  for (std::size_t i = 0; i < menu.highlights.size(); ++i)
    if (((before ^ after) >> i) & 1u) changedRects.push_back(menu.highlights[i]->WindowRect());
  const ui::Size window = menu.form.Settings().clientSize;
  const bool presentedLast = menu.platform.PresentCount() != presentsBeforeLast;

  state.counters["presents_per_move"] = benchmark::Counter(presents, benchmark::Counter::kAvgIterations);
  const long repainted = presentedLast ? UnionArea(menu.platform.LastPresented(), window) : 0;
  state.counters["px_repainted"] = static_cast<double>(repainted);
  state.counters["px_changed"] = static_cast<double>(UnionArea(changedRects, window));
  state.counters["px_window"] = window.width * window.height;
}

void BuildMainScreen(benchmark::State& state) {
  ui::HeadlessPlatform platform;
  test::RecordingPlayer player;
  test::RecordingShell shell{test::OnMessage::Print, test::OnStop::Return};
  Playback playback(player, shell);
  ui::Application app(platform);
  test::Log displayCalls;
  test::RecordingDisplayLibrary display = test::SwitchingHeadlessDisplay(platform, displayCalls);
  for (auto _ : state) {
    TOmbrelForm form(app, shell, playback, display);
    benchmark::DoNotOptimize(form.Framebuffer().pixels.data());
  }
}

struct PictureCase {
  const char* name;
  std::string_view resource;
};
constexpr PictureCase kPictures[] = {
    {"ImagePozadi", "ImagePozadi"},  // 640 x 480, 8 bits
    {"Logo", "Logo"},                // 640 x 480, 24 bits
    {"Credits", "Credits"},          // 441 x 409, 24 bits
};

void DecodePictureRead(benchmark::State& state, std::string_view resource) {
  const auto bytes = FindResource(resource)->Bytes();
  for (auto _ : state) {
    ui::Bitmap bitmap = ui::ReadBmp(bytes);
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
}

void DecodePictureConvert(benchmark::State& state, std::string_view resource) {
  const ui::Bitmap bitmap = ui::ReadBmp(FindResource(resource)->Bytes());
  for (auto _ : state) {
    ui::Image16 image = ui::ToImage16(bitmap);
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.counters["px"] = bitmap.width * bitmap.height;
}

// The platform's window, with the platform's signal blocking undone
// afterwards so that Ctrl+C still ends the benchmark.
class PlatformWindow {
 public:
  PlatformWindow() {
    pthread_sigmask(SIG_SETMASK, nullptr, &oldMask_);
    platform_ = std::make_unique<ui::SdlPlatform>();
    const ui::FormSettings settings = MainScreenSettings();
    platform_->CreateWindow({"Ombrel '99", settings.clientSize, settings.designPosition, nullptr});
    platform_->ShowWindow({0, 0});
  }
  ~PlatformWindow() {
    platform_.reset();
    pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
  }
  PlatformWindow(const PlatformWindow&) = delete;
  PlatformWindow& operator=(const PlatformWindow&) = delete;

  void Present(const ui::Image16& framebuffer, std::span<const ui::Rect> dirty) {
    platform_->Present(framebuffer, dirty);
  }

 private:
  sigset_t oldMask_{};
  std::unique_ptr<ui::SdlPlatform> platform_;
};

// The baseline: a window made the same way, and one source surface over the
// framebuffer made once and blitted from on every present.
class OneSourceSurfaceWindow {
 public:
  explicit OneSourceSurfaceWindow(const ui::Image16& framebuffer) {
    // The driver and the window surface the platform insists on.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    videoUp_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!videoUp_) return;
    window_ = SDL_CreateWindow("Ombrel '99", 0, 0, framebuffer.width, framebuffer.height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (window_ != nullptr) SDL_ShowWindow(window_);
    source_ =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint16_t*>(framebuffer.pixels.data()), framebuffer.width,
                                           framebuffer.height, 16, framebuffer.width * 2, SDL_PIXELFORMAT_RGB565);
  }
  ~OneSourceSurfaceWindow() {
    if (source_ != nullptr) SDL_FreeSurface(source_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  }
  OneSourceSurfaceWindow(const OneSourceSurfaceWindow&) = delete;
  OneSourceSurfaceWindow& operator=(const OneSourceSurfaceWindow&) = delete;

  bool Ready() const { return window_ != nullptr && source_ != nullptr; }

  void Present(std::span<const SDL_Rect> dirty) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    for (SDL_Rect r : dirty) {
      SDL_Rect to = r;
      SDL_BlitSurface(source_, &r, target, &to);
    }
    SDL_UpdateWindowSurfaceRects(window_, dirty.data(), static_cast<int>(dirty.size()));
  }

 private:
  bool videoUp_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* source_ = nullptr;
};

struct PresentCase {
  const char* name;
  std::vector<ui::Rect> (*rects)(const TOmbrelForm&);
};
const PresentCase kPresentCases[] = {
    {"LitMove",
     [](const TOmbrelForm& f) {
       return std::vector<ui::Rect>{f.Alabaster2->WindowRect(), f.BrainStorming2->WindowRect()};
     }},
    {"WholeWindow",
     [](const TOmbrelForm& f) {
       const ui::Size size = f.Settings().clientSize;
       return std::vector<ui::Rect>{{0, 0, size.width, size.height}};
     }},
};

// Which window the rectangles go to: the platform's, or the baseline's that
// blits from one source surface made once.
enum class PresentThrough { Platform, OneSourceSurface };

void SdlPresent(benchmark::State& state, const PresentCase& c, PresentThrough through) {
  MenuScreen menu;  // for a framebuffer with the menu in it
  const std::vector<ui::Rect> rects = c.rects(menu.form);
  const ui::Image16& framebuffer = menu.form.Framebuffer();
  long px = 0;
  for (const ui::Rect& r : rects) px += static_cast<long>(r.width) * r.height;
  if (through == PresentThrough::Platform) {
    PlatformWindow window;
    for (auto _ : state) window.Present(framebuffer, rects);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + " video driver");
  } else {
    OneSourceSurfaceWindow window(framebuffer);
    if (!window.Ready()) {
      state.SkipWithError((std::string("no SDL window for the baseline: ") + SDL_GetError()).c_str());
      return;
    }
    std::vector<SDL_Rect> dirty;
    for (const ui::Rect& r : rects) dirty.push_back({r.left, r.top, r.width, r.height});
    for (auto _ : state) window.Present(dirty);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + " video driver");
  }
  state.counters["px"] = static_cast<double>(px);
}

// Which scaler draws the lit title: the program's, or the release before's.
enum class Scaler { Program, Previous };

struct LitWindowCase {
  const char* name;
  ui::Size window;
  Scaler scaler;
};
constexpr LitWindowCase kLitWindows[] = {
    {"LitTitle/640x480", {640, 480}, Scaler::Program},
    {"LitTitle/640x480/previous", {640, 480}, Scaler::Previous},
    {"LitTitle/1366x768", {1366, 768}, Scaler::Program},
    {"LitTitle/1366x768/previous", {1366, 768}, Scaler::Previous},
    {"LitTitle/1920x1080", {1920, 1080}, Scaler::Program},
    {"LitTitle/1920x1080/previous", {1920, 1080}, Scaler::Previous},
    {"LitTitle/3840x2160", {3840, 2160}, Scaler::Program},
    {"LitTitle/3840x2160/previous", {3840, 2160}, Scaler::Previous},
};

void LitTitle(benchmark::State& state, const LitWindowCase& c) {
  MenuScreen menu;
  if (!menu.highlightingWorks) {
    state.SkipWithError("the screen's move handlers do not light the titles");
    return;
  }
  menu.Light("Alabaster2");
  const ui::Size window = c.window;
  const ui::PictureFit fit = ui::FitPicture({640, 480}, window);
  const auto reach = c.scaler == Scaler::Program ? ui::PictureToWindow : previous_scaler::PictureToWindow;
  const auto draw = c.scaler == Scaler::Program ? ui::DrawScaled : previous_scaler::DrawScaled;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height));
  // Two neighbouring song titles: each move hides one picture and shows the other.
  const std::array<ui::Point, 2> places = {ui::Point{300, 160}, ui::Point{465, 120}};
  std::size_t next = 0;
  long drawn = 0;
  for (auto _ : state) {
    menu.MoveTo(places[next]);
    next ^= 1;
    for (const ui::Rect& r : menu.platform.LastPresented()) {
      const ui::Rect area = reach(fit, r);
      if (area.IsEmpty()) continue;
      std::uint32_t* first = pixels.data() + static_cast<std::ptrdiff_t>(area.top) * window.width + area.left;
      draw(menu.form.Framebuffer(), fit, area, {first, window.width});
      drawn += static_cast<long>(area.width) * area.height;
    }
  }
  benchmark::DoNotOptimize(pixels.data());
  state.counters["px_drawn_per_move"] =
      benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
}

double Least(const std::vector<double>& v) { return *std::ranges::min_element(v); }
double Most(const std::vector<double>& v) { return *std::ranges::max_element(v); }

// The start-up checks look for the songs in the current directory's MUSICDAT:
// run from the source tree when the current directory has none.
void Prepare() {
  if (!std::filesystem::exists("MUSICDAT") &&
      std::filesystem::exists(std::filesystem::path(OMBREL_SOURCE_DIR) / "MUSICDAT")) {
    std::filesystem::current_path(OMBREL_SOURCE_DIR);
  }
}

void RegisterAll() {
  for (const MoveCase& c : kMoveCases) benchmark::RegisterBenchmark(c.name, PointerMove, c);
  benchmark::RegisterBenchmark("BuildMainScreen", BuildMainScreen)->Unit(benchmark::kMillisecond);
  for (const PictureCase& p : kPictures) {
    benchmark::RegisterBenchmark((std::string("DecodePicture/ReadBmp/") + p.name).c_str(), DecodePictureRead,
                                 p.resource)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("DecodePicture/ToImage16/") + p.name).c_str(), DecodePictureConvert,
                                 p.resource)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const LitWindowCase& c : kLitWindows) {
    benchmark::RegisterBenchmark(c.name, LitTitle, c)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", Least)
        ->ComputeStatistics("max", Most);
  }
  for (const PresentCase& c : kPresentCases) {
    benchmark::RegisterBenchmark((std::string("SdlPresent/Platform/") + c.name).c_str(), SdlPresent, c,
                                 PresentThrough::Platform)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("SdlPresent/OneSourceSurface/") + c.name).c_str(), SdlPresent, c,
                                 PresentThrough::OneSourceSurface)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace
}  // namespace ombrel

int main(int argc, char** argv) {
  ombrel::Prepare();
  // The SDL cases' display: a private Xvfb, for the X11 driver that the
  // platform insists on whatever the environment says.
  std::unique_ptr<ombrel::e2e::XServer> display;
  try {
    display = std::make_unique<ombrel::e2e::XServer>(ui::Size{1024, 768});
    ::setenv("DISPLAY", display->DisplayName().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "no private Xvfb (%s): the SdlPresent cases will fail\n", failure.what());
  }
  ombrel::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
