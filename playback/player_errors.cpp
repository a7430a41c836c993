/*
 * Keeps one table of error rows, indexed by code, and builds the user's sentences from it.
 * DescribeFailure copies a row's detail pattern and fills in the file and the reason.
 * PlayerErrorSummary returns a row's fixed summary and gives numbers past the table a fallback
 * sentence. A compile-time check ties each row's position to its enum value, so indexing by code
 * always picks the matching row.
 */
#include "playback/player_errors.h"

#include <algorithm>
#include <array>

namespace ombrel {
namespace {

// summary is a string literal, so PlayerErrorSummary can hand it out zero-terminated and static.
// detail is only a pattern, copied before its placeholders are filled.
struct ErrorRow {
  PlayerError code;
  const char* summary;
  std::string_view detail;
};

// One row per code, in code order. Details name the file in double quotes and
// end with a full stop, so "MIDAS error: " followed by one reads as a sentence.
constexpr std::array kErrorTable = {
    ErrorRow{PlayerError::None, "No error.", "No error."},
    ErrorRow{PlayerError::AudioSystemUnavailable, "No audio output is available.",
             "No audio output is available: the sound system could not be started ({reason})."},
    ErrorRow{PlayerError::NoAudioDevice, "No audio output device could be opened.",
             "No audio output device could be opened ({reason})."},
    ErrorRow{PlayerError::NotStarted, "The module player is not started.",
             "The module player is not started, so it cannot {reason}."},
    ErrorRow{PlayerError::FileMissing, "A song file is missing.",
             "Could not open the song file \"{file}\": there is no such file."},
    ErrorRow{PlayerError::FileIsFolder, "A song file is a folder.",
             "Could not open the song file \"{file}\": it is a folder, not a file."},
    ErrorRow{PlayerError::FileNotRegular, "A song file is not a regular file.",
             "Could not open the song file \"{file}\": it is not a regular file."},
    ErrorRow{PlayerError::FileUnreadable, "A song file could not be read.",
             "Could not read the song file \"{file}\" ({reason})."},
    ErrorRow{PlayerError::FileEmpty, "A song file is empty.", "The song file \"{file}\" is empty."},
    ErrorRow{PlayerError::FileTooLarge, "A song file is too large.",
             "The song file \"{file}\" is too large to be a module ({reason})."},
    ErrorRow{PlayerError::NotAModule, "A song file is not a module.",
             "The song file \"{file}\" is not a module file that the player can read."},
    ErrorRow{PlayerError::ModuleDamaged, "A song file is damaged.",
             "The song file \"{file}\" is damaged and could not be loaded ({reason})."},
    ErrorRow{PlayerError::UnknownModule, "The module to play is not loaded.",
             "The module to play is not loaded (there is no module with the handle {reason})."},
    ErrorRow{PlayerError::ModuleAlreadyPlaying, "The module is already playing.",
             "The module is already playing; the player must be closed before it plays again."},
};

// Each row's position must equal its code's value. FileMissing sits at position 4 and has the
// value 4, for example. Swapping any two rows stops the build.
static_assert(std::ranges::all_of(kErrorTable,
                                  [](const ErrorRow& row) {
                                    return &row - kErrorTable.data() == static_cast<std::ptrdiff_t>(row.code);
                                  }),
              "the error table is indexed by code, so its rows must be in code order");

void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  // The search resumes just past the inserted value, so text inside a value is never searched
  // again. Replacing {file} with "{file}" therefore leaves one copy and the loop ends.
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

PlayerFailure DescribeFailure(PlayerError code, std::string_view file, std::string_view reason) {
  // at() checks the index, so a code outside the table throws std::out_of_range rather than
  // reading past the array. The cast is needed because the enum is scoped.
  const auto& row = kErrorTable.at(static_cast<std::size_t>(code));
  std::string text(row.detail);
  // A pattern without a placeholder is left unchanged by that call, so None ignores both
  // arguments.
  ReplaceAll(text, "{file}", file);
  ReplaceAll(text, "{reason}", reason);
  return {code, std::move(text)};
}

const char* PlayerErrorSummary(PlayerErrorNumber code) {
  // The table has 14 rows, so any number from 14 upward gets the fallback sentence instead of a
  // row.
  if (code >= kErrorTable.size()) {
    return "The module player reported an error it does not know.";
  }
  return kErrorTable[code].summary;
}

}  // namespace ombrel
