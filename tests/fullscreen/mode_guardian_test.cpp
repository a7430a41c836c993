// The program's side of the display guardian, with this test process standing
// in for the program: the guardian runs only from an absolute path beside the
// program, never from the current folder; it starts clean whatever the
// program's signal mask, dispositions and descriptors are; and it is reaped,
// never left a zombie, however it ends, while the program goes on without
// waiting for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "display/mode_guardian.h"
#include "testing/scratch_dir.h"
#include "testing/x11_server.h"
#include "testing/x11_xorg_dummy.h"
#include "tests/fullscreen/process_table.h"

namespace ombrel::fullscreen {
namespace {

using e2e::PollUntil;
using std::chrono::milliseconds;

constexpr auto kEndTimeout = milliseconds(5000);
constexpr ui::Size kDesktop{1024, 768};

// A stand-in for the guardian: a shell script in the scratch folder, run
// with the guardian's arguments and its end of the connection on
// descriptor 3.
std::filesystem::path StandInGuardian(const test::ScratchDir& folder, const std::string& name,
                                      const std::string& body) {
  const std::filesystem::path script = folder.Path() / name;
  std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

TEST(GuardianPath, IsBesideAProgramKnownByItsAbsolutePathOnly) {
  const struct {
    const char* program;
    std::optional<std::filesystem::path> guardian;
  } cases[] = {
      {"/usr/bin/ombrel99", "/usr/bin/ombrel99-guardian"},
      {"/opt/disk/ombrel99", "/opt/disk/ombrel99-guardian"},
      {"ombrel99", std::nullopt},
      {"build/release/ombrel99", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GuardianBeside(c.program), c.guardian) << "beside \"" << c.program << "\"";
  }
  EXPECT_EQ(GuardianBesideProgram(),
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ombrel99-guardian");
}

// The current folder is the user's song folder, which may hold anything: a
// program there named like the guardian is never run.
TEST(GuardianStart, NeverRunsAGuardianFromTheCurrentFolder) {
  const test::ScratchDir songFolder;
  StandInGuardian(songFolder, "ombrel99-guardian", ": > ran; printf R >&3");
  EXPECT_EQ(ModeGuardian::Start("ombrel99-guardian", ":0", 640, 480), nullptr);
  EXPECT_EQ(ModeGuardian::Start("./ombrel99-guardian", ":0", 640, 480), nullptr);
  EXPECT_FALSE(std::filesystem::exists(songFolder.Path() / "ran")) << "the song folder's program ran";
}

// What the program has that the guardian must not get: the end-notice
// signals blocked (the platform blocks them for its watcher thread), a signal
// its own starter left ignored, and a descriptor that is not closed on exec.
class ProgramLikeState {
 public:
  ProgramLikeState() {
    sigset_t endNotice;
    sigemptyset(&endNotice);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endNotice, signal);
    pthread_sigmask(SIG_BLOCK, &endNotice, &previousMask_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGQUIT, &ignore, &previousQuit_);
    if (pipe(pipe_.data()) != 0) ADD_FAILURE() << "no pipe";
  }
  ~ProgramLikeState() {
    close(pipe_[0]);
    close(pipe_[1]);
    sigaction(SIGQUIT, &previousQuit_, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  ProgramLikeState(const ProgramLikeState&) = delete;
  ProgramLikeState& operator=(const ProgramLikeState&) = delete;

 private:
  sigset_t previousMask_;
  struct sigaction previousQuit_ {};
  std::array<int, 2> pipe_{-1, -1};
};

TEST(GuardianStart, TheGuardianStartsWithDefaultSignalsAndOnlyItsConnectionOpen) {
  e2e::XServer server(kDesktop);
  std::unique_ptr<ModeGuardian> guardian;
  {
    const ProgramLikeState program;
    guardian = ModeGuardian::Start(GUARDIAN_PATH, server.DisplayName(), 640, 480);
  }
  ASSERT_NE(guardian, nullptr) << "the guardian did not record the setting of the X server";
  const pid_t pid = guardian->Pid();

  EXPECT_EQ(StatusField(pid, "SigBlk"), SignalMaskText({})) << "blocked signals";
  // Only what the guardian itself ignores (the terminal's Ctrl+C and
  // hang-up, a SIGTERM to all of the user's processes, and a write to a
  // closed connection), and glibc's two signals of its own, which its
  // posix_spawn ignores in every child it starts so that no handler of the
  // parent's can run there before the exec.
  EXPECT_EQ(StatusField(pid, "SigIgn"), SignalMaskText({SIGHUP, SIGINT, SIGPIPE, SIGTERM, __SIGRTMIN, __SIGRTMIN + 1}))
      << "ignored signals";
  EXPECT_EQ(getsid(pid), pid) << "the guardian has no session of its own";
  std::map<int, std::string> open = OpenDescriptors(pid);
  ASSERT_TRUE(open.contains(3)) << "the guardian has no connection";
  EXPECT_TRUE(open[3].starts_with("socket:")) << open[3];
  open.erase(3);
  const std::map<int, std::string> standard = {{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}};
  EXPECT_EQ(open, standard) << "descriptors besides the connection";

  guardian->Disarm();
  guardian.reset();
  EXPECT_TRUE(PollUntil([&] { return Reaped(pid, getpid()); }, kEndTimeout));
}

// Each way a guardian ends, with the test process as the program: once it has
// ended, nothing of it is left, no zombie either, while the program goes on.
class GuardianEnd : public ::testing::Test {
 protected:
  // Starts the guardian as the program does, noting the children the test
  // had before, so that those it has since are the guardian's.
  std::unique_ptr<ModeGuardian> Start(const std::filesystem::path& guardian, const std::string& display) {
    for (const ProcessEntry& child : ChildrenOf(getpid())) before_.insert(child.pid);
    return ModeGuardian::Start(guardian, display, 640, 480);
  }
  // A guardian a failed test left running is ended here.
  void TearDown() override {
    for (const pid_t pid : GuardianProcesses()) kill(pid, SIGKILL);
  }

  // Waits until no process of the guardian is left, zombie or not.
  testing::AssertionResult AllReaped() {
    if (PollUntil([&] { return GuardianProcesses().empty(); }, kEndTimeout)) return testing::AssertionSuccess();
    testing::AssertionResult left = testing::AssertionFailure() << "left of the guardian:";
    for (const pid_t pid : GuardianProcesses())
      if (const auto entry = ProcessOf(pid))
        left << " " << entry->name << " (" << pid << ", state " << entry->state << ")";
    return left;
  }

  test::ScratchDir folder_;

 private:
  std::set<pid_t> GuardianProcesses() const {
    std::set<pid_t> since;
    for (const ProcessEntry& child : ChildrenOf(getpid()))
      if (!before_.contains(child.pid)) since.insert(child.pid);
    return since;
  }

  std::set<pid_t> before_;
};

TEST_F(GuardianEnd, DisarmedWhenTheProgramHasRestoredTheDisplay) {
  e2e::XServer server(kDesktop);
  auto guardian = Start(GUARDIAN_PATH, server.DisplayName());
  ASSERT_NE(guardian, nullptr);
  guardian->Disarm();
  guardian.reset();
  EXPECT_TRUE(AllReaped());
}

TEST_F(GuardianEnd, ByItselfWhileTheProgramStillRuns) {
  const auto path = StandInGuardian(folder_, "ends", "printf R >&3");
  const auto guardian = Start(path, ":0");
  ASSERT_NE(guardian, nullptr);
  EXPECT_TRUE(AllReaped()) << "with the program still holding its connection";
}

TEST_F(GuardianEnd, WhenItCannotGuardTheDisplay) {
  XvfbWithoutRandr server;
  EXPECT_EQ(Start(GUARDIAN_PATH, server.DisplayName()), nullptr);
  EXPECT_TRUE(AllReaped());
}

// A SIGTERM sent to all of the user's processes does not take the
// guardian with it: it stays for the program's end, and only when the
// program's end of the connection closes does it restore and end.
TEST_F(GuardianEnd, NotByASigtermButWhenTheProgramLetsGo) {
  e2e::XServer server(kDesktop);
  auto guardian = Start(GUARDIAN_PATH, server.DisplayName());
  ASSERT_NE(guardian, nullptr);
  const pid_t pid = guardian->Pid();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // A guardian the signal ended would be gone long before this.
  std::this_thread::sleep_for(milliseconds(300));
  const auto running = ProcessOf(pid);
  ASSERT_TRUE(running.has_value());
  EXPECT_NE(running->state, 'Z') << "the guardian ended on SIGTERM";
  guardian.reset();
  EXPECT_TRUE(AllReaped());
}

// A guardian that takes its time after the program let go of it (it has a
// second for its restore): the program does not wait for it, and whenever
// it ends it is reaped.
TEST_F(GuardianEnd, LongAfterTheProgramLetGo) {
  const auto path = StandInGuardian(folder_, "slow", "printf R >&3; exec sleep 600");
  auto guardian = Start(path, ":0");
  ASSERT_NE(guardian, nullptr);
  const pid_t pid = guardian->Pid();
  guardian.reset();
  const auto running = ProcessOf(pid);
  ASSERT_TRUE(running.has_value());
  EXPECT_NE(running->state, 'Z') << "the guardian is still at work when the program has let go";
  kill(pid, SIGKILL);
  EXPECT_TRUE(AllReaped());
}

// A guardian that never says it is ready is no guardian: the start gives up
// after its time and ends it.
TEST_F(GuardianEnd, WhenItIsNeverReady) {
  const auto path = StandInGuardian(folder_, "mute", "exec sleep 600");
  EXPECT_EQ(Start(path, ":0"), nullptr);
  EXPECT_TRUE(AllReaped());
}

}  // namespace
}  // namespace ombrel::fullscreen
