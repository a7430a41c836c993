#include "testing/sound_servers.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "testing/poll_until.h"

namespace ombrel::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// How long a server may take to come up with its sink. Generous: the
// sanitizer build and a loaded CI machine are slow, and a passing start
// never waits it out. PipeWire restarted while a client keeps connecting
// now and then holds its PulseAudio server's answers until WirePlumber gives
// up on a stream it found half made ("pending linkable(s) not activated in
// 20sec"), and then comes up as usual.
constexpr auto kStartTimeout = milliseconds(45000);

// The largest quantum PipeWire runs at unless told otherwise.
constexpr unsigned kDefaultQuantumLimit = 8192;

// The null sink at the player's own format, so that what reaches it is the
// player's output sample for sample.
constexpr const char* kPipeWireSink = R"(context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = "ombrel"
      node.description = "Ombrel test sink"
      media.class = "Audio/Sink"
      audio.format = "F32"
      audio.rate = 48000
      audio.channels = 2
      audio.position = [ FL FR ]
      object.linger = true
      monitor.channel-volumes = true
    }
  }
]
)";

// PipeWire first, then its session manager and its PulseAudio server once
// its socket is there; the shell waits for them all, and they all go with
// its process group.
constexpr const char* kPipeWireSession = R"(pipewire &
while [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do sleep 0.01; done
wireplumber &
pipewire-pulse &
wait)";

bool CanConnect(const fs::path& socket) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const fs::path folder(rest.substr(0, colon));
    if (::access((folder / program).c_str(), X_OK) == 0) {
      return true;
    }
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return false;
}

}  // namespace

std::string_view NameOf(SoundServerKind kind) {
  return kind == SoundServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
}

bool SoundServerInstalled(SoundServerKind kind) {
  if (kind == SoundServerKind::PulseAudio) {
    return OnPath("pulseaudio") && OnPath("pactl");
  }
  return OnPath("pipewire") && OnPath("pipewire-pulse") && OnPath("wireplumber") && OnPath("dbus-run-session") &&
         OnPath("pactl");
}

SoundServer::SoundServer(SoundServerKind kind, fs::path folder, unsigned quantum)
    : kind_(kind), folder_(std::move(folder)) {
  // A longer path would be cut short in the socket's address, silently, and
  // the server could not be started again after a kill.
  if (Socket().string().size() >= sizeof(sockaddr_un::sun_path)) {
    throw e2e::HarnessError("the sound server's socket " + Socket().string() + " is longer than the " +
                            std::to_string(sizeof(sockaddr_un::sun_path) - 1) + " bytes a socket address holds");
  }
  fs::create_directories(folder_ / "home");
  fs::create_directories(folder_ / "runtime");
  if (kind_ == SoundServerKind::PipeWire) {
    const fs::path drop = folder_ / "config/pipewire/pipewire.conf.d";
    fs::create_directories(drop);
    std::ofstream(drop / "ombrel-null-sink.conf") << kPipeWireSink;
    if (quantum != 0) {
      // No client can ask for less than the smallest quantum, nor more than
      // the largest: the graph runs at it. Beyond 8192 frames the limit of a
      // quantum rises too, in PipeWire and in its PulseAudio server and
      // clients alike, which each read their own configuration.
      std::ostringstream conf;
      conf << "context.properties = {\n  default.clock.quantum = " << quantum
           << "\n  default.clock.min-quantum = " << quantum << "\n  default.clock.max-quantum = " << quantum;
      if (quantum > kDefaultQuantumLimit) {
        conf << "\n  default.clock.quantum-limit = " << quantum;
      }
      conf << "\n}\n";
      for (const char* reader : {"pipewire.conf.d", "pipewire-pulse.conf.d", "client.conf.d"}) {
        const fs::path folder = folder_ / "config/pipewire" / reader;
        fs::create_directories(folder);
        std::ofstream(folder / "ombrel-quantum.conf") << conf.str();
      }
    }
  }
  Start();
}

SoundServer::~SoundServer() = default;

fs::path SoundServer::Socket() const { return folder_ / "runtime/pulse/native"; }

e2e::Environment SoundServer::ClientEnvironment() const {
  e2e::Environment env = e2e::Environment::Inherited();
  env.Set("PULSE_SERVER", "unix:" + Socket().string())
      .Set("PULSE_RUNTIME_PATH", (folder_ / "runtime/pulse").string())
      .Set("XDG_RUNTIME_DIR", (folder_ / "runtime").string())
      .Set("HOME", (folder_ / "home").string())
      .Unset("DBUS_SESSION_BUS_ADDRESS")
      .Unset("SDL_AUDIODRIVER");
  return env;
}

void SoundServer::Start() {
  e2e::LaunchOptions options;
  options.environment = ClientEnvironment();
  options.environment.Unset("PULSE_SERVER");
  options.workingFolder = folder_;
  options.stdoutFile = folder_ / "server.out";
  options.stderrFile = folder_ / "server.log";
  if (kind_ == SoundServerKind::PulseAudio) {
    // As root PulseAudio warns that it is meant for a user session and runs
    // all the same; it loads only the modules named here. The sink does not
    // rewind: its monitor then delivers at once, where it would otherwise
    // hold back its rewind window (up to 2 s), and a player cannot lean on
    // the sink taking back what it has read, as on PipeWire.
    options.argv = {"pulseaudio",
                    "-n",
                    "--daemonize=no",
                    "--exit-idle-time=-1",
                    "--use-pid-file=no",
                    "--disallow-exit",
                    "-L",
                    "module-native-protocol-unix auth-anonymous=1 socket=" + Socket().string(),
                    "-L",
                    "module-null-sink sink_name=ombrel format=float32le rate=48000 channels=2 norewinds=1"};
  } else {
    options.environment.Set("XDG_CONFIG_HOME", (folder_ / "config").string())
        .Set("PIPEWIRE_RUNTIME_DIR", (folder_ / "runtime").string());
    options.argv = {"dbus-run-session", "--", "/bin/sh", "-c", kPipeWireSession};
  }
  process_ = std::make_unique<e2e::ChildProcess>(options);
  const bool up = PollUntil([this] { return !process_->Running() || (CanConnect(Socket()) && SinkListed(kSinkName)); },
                            kStartTimeout, milliseconds(10));
  if (!up || !process_->Running()) {
    throw e2e::HarnessError(std::string(NameOf(kind_)) + " did not come up with its sink; its log is " +
                            (folder_ / "server.log").string() + ":\n" + e2e::OutputOf(folder_ / "server.log"));
  }
}

void SoundServer::Kill() {
  if (process_) {
    process_->Kill();
    process_.reset();
  }
  // A server killed outright leaves its sockets and their locks behind; the
  // next one must not be taken for up before it listens on fresh ones.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder_ / "runtime", ignored)) {
    if (entry.path().filename().string().starts_with("pipewire-")) {
      fs::remove(entry.path(), ignored);
    }
  }
  fs::remove(Socket(), ignored);
}

std::vector<pid_t> SoundServer::Processes() const {
  std::vector<pid_t> pids;
  if (!process_) {
    return pids;
  }
  const pid_t group = process_->Pid();
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) {
      continue;
    }
    const pid_t pid = std::stoi(name);
    if (::getpgid(pid) == group) {
      pids.push_back(pid);
    }
  }
  return pids;
}

namespace {

// Runs pactl against the server at `env` and gives its output.
std::string Pactl(const e2e::Environment& env, const fs::path& scratch, std::vector<std::string> args) {
  e2e::LaunchOptions options;
  options.argv = {"pactl"};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.environment = env;
  options.stdoutFile = scratch;
  try {
    e2e::RunTool(options, milliseconds(5000));
  } catch (const e2e::HarnessError&) {
    return {};
  }
  return e2e::OutputOf(scratch);
}

}  // namespace

bool SoundServer::SinkListed(std::string_view name) const {
  const std::string sinks = Pactl(ClientEnvironment(), folder_ / "sinks.txt", {"list", "short", "sinks"});
  return sinks.find(std::string(name) + "\t") != std::string::npos;
}

void SoundServer::AddSink(std::string_view name, unsigned quantum) {
  std::string properties = "device.description=" + std::string(name);
  if (kind_ == SoundServerKind::PipeWire && quantum != 0) {
    properties += " node.force-quantum=" + std::to_string(quantum);
  }
  std::vector<std::string> args = {"load-module",
                                   "module-null-sink",
                                   "sink_name=" + std::string(name),
                                   "sink_properties=" + properties,
                                   "format=float32le",
                                   "rate=48000",
                                   "channels=2"};
  if (kind_ == SoundServerKind::PulseAudio) {
    args.emplace_back("norewinds=1");
  }
  Pactl(ClientEnvironment(), folder_ / "module.txt", args);
  if (!PollUntil([&] { return SinkListed(name); }, kStartTimeout, milliseconds(10))) {
    throw e2e::HarnessError("the sink " + std::string(name) + " did not come up on " + std::string(NameOf(kind_)));
  }
}

int SoundServer::MoveStreams(std::string_view sink) {
  // The sink's index, as the streams' list names it.
  std::string sinkIndex;
  {
    std::istringstream sinks(Pactl(ClientEnvironment(), folder_ / "sinks.txt", {"list", "short", "sinks"}));
    for (std::string line; std::getline(sinks, line);) {
      const auto tab = line.find('\t');
      if (tab != std::string::npos && line.compare(tab + 1, sink.size() + 1, std::string(sink) + "\t") == 0) {
        sinkIndex = line.substr(0, tab);
      }
    }
  }
  // Each stream is moved until the server lists it on the sink: a sink just
  // added may not take a stream yet, and the move is then refused or undone.
  const auto notThereYet = [&] {
    std::vector<std::string> streams;
    std::istringstream lines(Pactl(ClientEnvironment(), folder_ / "streams.txt", {"list", "short", "sink-inputs"}));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string index, on;
      if (fields >> index >> on && on != sinkIndex) {
        streams.push_back(index);
      }
    }
    return streams;
  };
  const int streams = PlaybackStreams();
  std::vector<std::string> left;
  const bool moved = PollUntil(
      [&] {
        left = notThereYet();
        for (const std::string& index : left) {
          Pactl(ClientEnvironment(), folder_ / "move.txt", {"move-sink-input", index, std::string(sink)});
        }
        return left.empty();
      },
      kStartTimeout, milliseconds(100));
  return moved ? streams : streams - static_cast<int>(left.size());
}

int SoundServer::PlaybackStreams() const {
  const std::string streams = Pactl(ClientEnvironment(), folder_ / "streams.txt", {"list", "short", "sink-inputs"});
  return static_cast<int>(std::count(streams.begin(), streams.end(), '\n'));
}

}  // namespace ombrel::test
