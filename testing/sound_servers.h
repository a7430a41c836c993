// Sound servers of our own for the tests and benchmarks that play through a
// real one: a PulseAudio server, or PipeWire with its PulseAudio server and
// WirePlumber (the desktop default on Debian 12). Each runs in a private
// folder (its runtime folder, home and configuration) with one null sink,
// "ombrel", at the player's own format, whose monitor a recorder can read; no
// system service is touched. PipeWire runs under a session bus of its own
// (dbus-run-session).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The child launcher; the one place this file names where it lives.
#include "testing/child_process.h"

namespace ombrel::test {

enum class SoundServerKind { PulseAudio, PipeWire };

inline constexpr SoundServerKind kSoundServerKinds[] = {SoundServerKind::PulseAudio, SoundServerKind::PipeWire};

std::string_view NameOf(SoundServerKind kind);

// The null sink every server has, and its monitor.
inline constexpr std::string_view kSinkName = "ombrel";
inline constexpr std::string_view kMonitorName = "ombrel.monitor";

class SoundServer {
 public:
  // Starts the server in `folder` (made if missing) and waits until it
  // answers with its sink; throws e2e::HarnessError when it does not. A
  // PipeWire graph runs at `quantum` frames at least when it is given, as it
  // does with Bluetooth and many USB devices; otherwise at the server's own.
  SoundServer(SoundServerKind kind, std::filesystem::path folder, unsigned quantum = 0);
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;
  ~SoundServer();

  SoundServerKind Kind() const { return kind_; }

  // Ends every process of the server at once, as a crash would.
  void Kill();
  // Starts it again after a Kill, and waits until it answers with its sink.
  void Start();
  bool Running() const { return static_cast<bool>(process_); }

  // The socket clients connect to.
  std::filesystem::path Socket() const;
  // What a client of this server needs: the test's own environment with
  // PULSE_SERVER, XDG_RUNTIME_DIR, PULSE_RUNTIME_PATH and HOME pointing here.
  e2e::Environment ClientEnvironment() const;
  // The server's processes (its process group), for CPU accounting.
  std::vector<pid_t> Processes() const;

  // How many playback streams the server lists now.
  int PlaybackStreams() const;

  // Adds a second null sink, `name`, at the player's own format, whose
  // monitor is "<name>.monitor"; on PipeWire its graph runs at `quantum`
  // frames when one is given. Waits until it is listed.
  void AddSink(std::string_view name, unsigned quantum = 0);
  // Moves every playback stream to `sink`, as a user picking another output
  // in the desktop's sound settings does; returns how many it moved.
  int MoveStreams(std::string_view sink);

 private:
  bool SinkListed(std::string_view name) const;

  SoundServerKind kind_;
  std::filesystem::path folder_;
  std::unique_ptr<e2e::ChildProcess> process_;
};

// Whether the programs a kind of server needs are installed.
bool SoundServerInstalled(SoundServerKind kind);

}  // namespace ombrel::test
