// The user's pointer and keyboard for the sound benchmark under Wine, given
// straight through XTEST on a connection of its own, so that the moment of a
// click or a key is known to the millisecond: each action returns when the X
// server has taken it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "ui/geometry.h"

namespace ombrel::bench {

class TimedInput {
 public:
  // Connects to the display (":N"); throws std::runtime_error when it cannot,
  // or when the server has no XTEST.
  explicit TimedInput(const std::string& displayName);
  TimedInput(const TimedInput&) = delete;
  TimedInput& operator=(const TimedInput&) = delete;
  ~TimedInput();

  void MoveTo(ui::Point onScreen);
  // A left click (press and release) where the pointer is; the moment the
  // server has taken the release.
  std::chrono::steady_clock::time_point Click();
  // A key press and release, by X key name ("Escape"); the moment the server
  // has taken the release.
  std::chrono::steady_clock::time_point Key(const std::string& keyName);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace ombrel::bench
