// A module player for tests and benchmarks: it records every call, with its
// arguments, as one line of `calls`, and answers as the test tells it. It
// needs only the player interface.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "playback/module_player.h"

namespace ombrel::test {

class RecordingPlayer final : public ModulePlayer {
 public:
  enum class Operation { Init, StartBackgroundPlay, LoadModule, PlayModule, Close };

  // One line per call, e.g. "MIDASloadModule(MUSICDAT\brain.xm)". A test may
  // let other fakes append to it so that the order across them shows.
  std::vector<std::string> calls;
  // Operations that answer with failure (false or 0).
  std::set<Operation> failing;
  ModuleHandle moduleHandle = 7;
  PlayHandle playHandle = 9;
  PlayerErrorNumber errorCode = 42;
  // May be null: a player may answer with no text at all.
  const char* errorText = "the fake player failed";
  // Runs on every call, after it is recorded: to put the calls into another
  // fake's log as well, or to let time pass while the player works.
  std::function<void(const std::string& call)> onCall;

  bool MIDASstartup() override {
    Record("MIDASstartup");
    return true;
  }
  bool MIDASinit() override { return Answer("MIDASinit", Operation::Init); }
  bool MIDASstartBackgroundPlay(std::uint32_t unused) override {
    return Answer("MIDASstartBackgroundPlay(" + std::to_string(unused) + ")", Operation::StartBackgroundPlay);
  }
  ModuleHandle MIDASloadModule(const char* path) override {
    const bool ok =
        Answer("MIDASloadModule(" + std::string(path != nullptr ? path : "null") + ")", Operation::LoadModule);
    return ok ? moduleHandle : 0;
  }
  PlayHandle MIDASplayModule(ModuleHandle module, int loop) override {
    const bool ok =
        Answer("MIDASplayModule(" + std::to_string(module) + ", " + std::to_string(loop) + ")", Operation::PlayModule);
    return ok ? playHandle : 0;
  }
  bool MIDASclose() override { return Answer("MIDASclose", Operation::Close); }
  PlayerErrorNumber MIDASgetLastError() override {
    Record("MIDASgetLastError");
    return errorCode;
  }
  const char* MIDASgetErrorMessage(PlayerErrorNumber code) override {
    Record("MIDASgetErrorMessage(" + std::to_string(code) + ")");
    return errorText;
  }

 private:
  void Record(std::string call) {
    calls.push_back(std::move(call));
    if (onCall) onCall(calls.back());
  }
  bool Answer(std::string call, Operation operation) {
    Record(std::move(call));
    return !failing.contains(operation);
  }
};

}  // namespace ombrel::test
