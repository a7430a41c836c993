// Ombrel '99 for Windows under Debian's wine64, for the end-to-end harness: a
// Wine prefix of its own for each test, copied from one that the test run
// made once, and the options that start the Windows program in it.
//
//   fullscreen::XorgDummy xorg;
//   XServer x(XServer::Running{xorg.DisplayName()});
//   WinePrefix prefix;                           // declared before the program
//   ProgramUnderTest program(&x, prefix.Starting(WineProgram()));
//
// Going, the prefix ends its Wine server and with it every Windows process
// still running in it, then removes itself.
#pragma once

#include <filesystem>
#include <string>

#include "testing/e2e_harness.h"

namespace ombrel::e2e {

// Where the test run keeps what Wine needs: wine64 and wineserver, the
// prefix made once for the run, and ombrel99.exe unpacked from the zip.
struct WineSetUp {
  std::filesystem::path wine64;
  std::filesystem::path wineserver;
  std::filesystem::path templatePrefix;
  std::filesystem::path program;
};

class WinePrefix {
 public:
  // Copies the run's prefix into a scratch folder. Throws HarnessError when
  // the run's prefix or the program is missing.
  explicit WinePrefix(WineSetUp setUp);
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;
  ~WinePrefix();

  const std::filesystem::path& Folder() const { return folder_; }

  // Sets the screen's pixels per inch as Wine's own setting holds it (the
  // LogPixels value that winecfg writes), through Wine's reg.
  void SetPixelsPerInch(int dpi);

  // `options` with the command that starts `program` (ombrel99.exe from the
  // zip when empty) under wine64 in this prefix; the harness's environment
  // (DISPLAY, SDL's disk audio) reaches it as it reaches the Linux program.
  ProgramOptions Starting(ProgramOptions options = {}, const std::filesystem::path& program = {}) const;

  // Runs a Wine program in this prefix to its end (wineboot --end-session,
  // say); throws HarnessError when it fails or takes longer than `timeout`.
  void Run(std::vector<std::string> arguments, const std::string& displayName, milliseconds timeout) const;

 private:
  void StopServer() const;

  WineSetUp setUp_;
  std::filesystem::path folder_;
  std::filesystem::path prefix_;
};

}  // namespace ombrel::e2e
