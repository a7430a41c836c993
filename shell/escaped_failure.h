// The one line for a failure that nothing in the program answers, whichever
// thread it escapes on: the program ends with exit code 1 and this line on
// stderr, after "ombrel99: ".
#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace ombrel {

inline constexpr int kExitAfterEscapedFailure = 1;

// What escaped, in words.
inline std::string DescribeEscapedFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& caught) {
    std::string text = caught.what();
    return text.empty() ? "an unexpected failure ended the program" : text;
  } catch (...) {
    return "an unexpected failure of an unknown kind ended the program";
  }
}

// Writes `text` as the program's line for a failure that escaped it, kept on
// one line, and returns it as written.
inline std::string WriteEscapedFailure(std::FILE* errors, std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::fprintf(errors, "ombrel99: %s\n", text.c_str());
  std::fflush(errors);
  return text;
}

}  // namespace ombrel
