// A shell for tests, benchmarks and probes: it writes each message it is
// asked to show and each orderly stop into a log, and then does what its
// user chose. The message dialog returns at once, as if the user had
// closed it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace ombrel::test {

// Thrown by the recording shell's orderly stop, so that a test can catch it
// and see that the stop never returned. Like the program's own stop it is no
// std::exception, so no handler meant for failures takes it.
struct OrderlyStopped {};

// What the shell does with a message besides writing it down.
enum class OnMessage {
  Keep,   // nothing more: the test reads the log
  Print,  // also writes it on stderr, where a benchmark that fails shows why
};

// What the orderly stop does once it is written down.
enum class OnStop {
  Throw,   // throws OrderlyStopped
  Return,  // comes back, against the shell's promise, so the shell aborts
           // the process: for benchmarks, where any stop is a failure, and
           // for the test of that guard
};

class RecordingShell final : public Shell {
 public:
  using Log = std::vector<std::string>;

  explicit RecordingShell(OnMessage onMessage = OnMessage::Keep, OnStop onStop = OnStop::Throw)
      : log_(ownLog_), onMessage_(onMessage), onStop_(onStop) {}
  // Writes into a log that other fakes write into as well, so that the order
  // of the dialogs, the stop and their calls shows in one list.
  explicit RecordingShell(Log& log, OnMessage onMessage = OnMessage::Keep, OnStop onStop = OnStop::Throw)
      : log_(log), onMessage_(onMessage), onStop_(onStop) {}
  RecordingShell(const RecordingShell&) = delete;
  RecordingShell& operator=(const RecordingShell&) = delete;

  // "ShowMessageDialog(<text>)" for each message, "OrderlyStop" for each stop.
  const Log& Calls() const { return log_; }
  // The texts of the messages shown, in order.
  const std::vector<std::string>& Messages() const { return messages_; }

  // The log keeps the text the box shows; the detail goes only on the real
  // program's stderr.
  void ShowMessage(std::string_view text, std::string_view /*detail*/) override {
    log_.push_back("ShowMessageDialog(" + std::string(text) + ")");
    messages_.emplace_back(text);
    if (onMessage_ == OnMessage::Print) {
      std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
    if (duringDialog) {
      duringDialog(text);
    }
  }

  // Runs while the dialog is open, as a nested event loop would run handlers
  // (a probe prints the text here instead).
  std::function<void(std::string_view text)> duringDialog;
  // Runs when the stop has been written down, before what OnStop says: a
  // stop that must end an application or a process does that here.
  std::function<void()> duringStop;

 private:
  void StopInOrder() override {
    log_.emplace_back("OrderlyStop");
    if (duringStop) {
      duringStop();
    }
    if (onStop_ == OnStop::Throw) {
      throw OrderlyStopped{};
    }
    std::fprintf(stderr, "orderly stop: the process ends here\n");
  }

  // Declared before log_, which may refer to it.
  Log ownLog_;
  Log& log_;
  std::vector<std::string> messages_;
  OnMessage onMessage_;
  OnStop onStop_;
};

}  // namespace ombrel::test
