#pragma once
// The ways a run ends. Every end is thrown as one exception type and caught once at
// the top of recmain, which flushes and closes every unit, does the pause that kind of
// end calls for and returns the process exit status.
#include <stdexcept>
#include <string>

namespace vok {

enum class EndKind {
  normal,            // normal end: blank line, "*** Exit ..." pause; status 0
  limit,             // a capacity limit: the normal end's closing, status 1
  header_errors,     // header list errors: the normal end's closing, status 1
  fatal,             // fatal input error: "*** Fatal Exit ..." pause; status 1
  validation,        // inadmissible value: one-blank pause; status 1
  validation_silent, // inadmissible value that stops without a pause; status 1
  headers_created,   // end of the header-creation branch: one-blank pause; status 0
  quit,              // a slash typed by the user: no pause; status 0
  quit_eof,          // end of standard input at a question: no pause; status 1
  numerical          // a numerical routine met an impossible input: no pause; status 1
};

struct RunEnd : std::runtime_error {
  EndKind kind;
  explicit RunEnd(EndKind k, const std::string &what = {}) : std::runtime_error(what), kind(k) {}
};

// Process exit status of each kind of end.
inline int end_status(EndKind k) {
  switch (k) {
  case EndKind::normal:
  case EndKind::headers_created:
  case EndKind::quit:
    return 0;
  default:
    return 1;
  }
}

} // namespace vok
