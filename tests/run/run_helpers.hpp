#pragma once
// Runs a built program in a scratch folder with given standard input and captures its
// standard output, standard error and exit status.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_support_core.hpp"

namespace vok::test {

struct RunResult {
  int status = -1; // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `exe` in the folder `dir` with `input` as standard input (files beside it:
// vok_stdin.txt, vok_stdout.txt, vok_stderr.txt). A run that hangs is killed after 60 s.
inline RunResult run_program(const std::string &exe, const std::filesystem::path &dir,
                             const std::string &input) {
  write_file(dir / "vok_stdin.txt", input);
  const std::string cmd = "cd '" + dir.string() + "' && timeout 60 '" + exe +
                          "' < vok_stdin.txt > vok_stdout.txt 2> vok_stderr.txt";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  if (raw != -1 && WIFEXITED(raw))
    r.status = WEXITSTATUS(raw);
  r.out = read_file(dir / "vok_stdout.txt");
  r.err = read_file(dir / "vok_stderr.txt");
  return r;
}

inline RunResult run_program(const std::string &exe, const ScratchDir &dir,
                             const std::string &input) {
  return run_program(exe, dir.path(), input);
}

} // namespace vok::test
