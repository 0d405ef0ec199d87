#pragma once
// Runs a built program in a scratch folder with given standard input and captures its
// standard output, standard error and exit status.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace vok::test {

namespace fs = std::filesystem;

// A fresh, empty folder under the system temp folder, removed with its contents.
class ScratchDir {
public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "vokrun_XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  const fs::path &path() const { return path_; }
  fs::path operator/(const std::string &name) const { return path_ / name; }

private:
  fs::path path_;
};

inline std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path &p, const std::string &text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

struct RunResult {
  int status = -1; // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `exe` in `dir` with `input` as standard input (files beside it: vok_stdin.txt,
// vok_stdout.txt, vok_stderr.txt). A run that hangs is killed after 60 s.
inline RunResult run_program(const std::string &exe, const ScratchDir &dir,
                             const std::string &input) {
  write_file(dir / "vok_stdin.txt", input);
  const std::string cmd = "cd '" + dir.path().string() + "' && timeout 60 '" + exe +
                          "' < vok_stdin.txt > vok_stdout.txt 2> vok_stderr.txt";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  if (raw != -1 && WIFEXITED(raw))
    r.status = WEXITSTATUS(raw);
  r.out = read_file(dir / "vok_stdout.txt");
  r.err = read_file(dir / "vok_stderr.txt");
  return r;
}

// Number of non-overlapping occurrences of `what` in `text`.
inline int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos;
       p = text.find(what, p + what.size()))
    ++n;
  return n;
}

} // namespace vok::test
