// The real module player's error codes and the sentences the user reads after
// "MIDAS error: ". Each code has a summary (for a code asked about on its own)
// and a detail pattern that names the file and the reason.
#pragma once

#include <string>
#include <string_view>

#include "playback/module_player.h"

namespace ombrel {

enum class PlayerError : PlayerErrorNumber {
  None = 0,
  AudioSystemUnavailable,
  NoAudioDevice,
  NotStarted,
  FileMissing,
  FileIsFolder,
  FileNotRegular,
  FileUnreadable,
  FileEmpty,
  FileTooLarge,
  NotAModule,
  ModuleDamaged,
  UnknownModule,
  ModuleAlreadyPlaying,
};

// One failure as the user will read it: its code and the full sentence.
struct PlayerFailure {
  PlayerError code = PlayerError::None;
  std::string text;
};

// Builds the sentence for `code` from its detail pattern. `file` replaces
// {file} and `reason` replaces {reason}; patterns without them ignore them.
PlayerFailure DescribeFailure(PlayerError code, std::string_view file = {}, std::string_view reason = {});

// The summary sentence for `code`, zero-terminated and static; a code that is
// not ours gets a sentence saying so.
const char* PlayerErrorSummary(PlayerErrorNumber code);

}  // namespace ombrel
