// Whole runs whose streams are not ordinary files: a standard output that cannot be
// written (a full device, a closed descriptor, a pipe whose reader has gone), and a
// runtime parameter file that is a pipe. Neither may end with status 0 while
// the console record or a copy of the parameter file is lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::count_of;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::ScratchDir;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "tests";
const std::vector<std::string> inputs = {"climate.txt", "coords.txt", "headers.txt", "CO.crns",
                                         "NZ.crns"};
const std::string use_params = "\n\n\n\ny\nparams.txt\n";

// The fixture inputs in `dir`; the parameter file is written as `params_name`.
void prepare(const ScratchDir &dir, const std::vector<std::string> &tests,
             const std::string &params_name = "params.txt") {
  for (const std::string &f : inputs)
    fs::copy_file(fixtures / f, dir / f);
  write_file(dir / params_name, edited_params(fixtures / "params.txt", {}, tests));
}

// The fixture's runtime parameters line with DIST `dist`.
std::string line_with_dist(int dist) {
  std::istringstream in(read_file(fixtures / "params.txt"));
  std::string line;
  for (int n = 0; n < 20; ++n)
    std::getline(in, line);
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  char field[16];
  std::snprintf(field, sizeof field, "%7d", dist);
  return line.replace(4, 7, field);
}

// Runs the boot build in `dir` after the shell commands `before`, with standard input from
// vok_stdin.txt, standard output sent as `out` says and standard error to vok_stderr.txt;
// returns the status, standard output when it went to vok_stdout.txt, and standard error.
vok::test::RunResult run_shell(const ScratchDir &dir, const std::string &input,
                               const std::string &before, const std::string &out) {
  write_file(dir / "vok_stdin.txt", input);
  const std::string cmd = "cd '" + dir.path().string() + "' && " + before + " timeout 60 '" +
                          boot_exe + "' < vok_stdin.txt " + out + " 2> vok_stderr.txt";
  const int raw = std::system(cmd.c_str());
  vok::test::RunResult r;
  if (raw != -1 && WIFEXITED(raw))
    r.status = WEXITSTATUS(raw);
  r.out = read_file(dir / "vok_stdout.txt");
  r.err = read_file(dir / "vok_stderr.txt");
  return r;
}

// Every regular file in `dir` with its content (the captured streams left out).
std::map<std::string, std::string> files_in(const ScratchDir &dir) {
  std::map<std::string, std::string> files;
  for (const auto &e : fs::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    if (n.rfind("vok_std", 0) != 0 && e.is_regular_file())
      files[n] = read_file(e.path());
  }
  return files;
}

// Standard output on a full device or closed: the run still writes every result file as
// an ordinary run does (none takes the console's descriptor and receives its records: the
// parameter file the dialogue writes would be the first), then ends with status 1 and says
// on standard error that the console record is incomplete.
TEST(StreamsRun, StandardOutputThatCannotBeWrittenFailsTheRun) {
  const std::string message =
      " ERROR WRITING STANDARD OUTPUT: the console record of this run is incomplete.\n";
  const std::string dialogue =
      "\n\n\n\nn\nclimate.txt\n(1x,i4,12f7.2)\ncoords.txt\n(f9.2,f8.2,1x,a1)\n1\nheaders.txt\n"
      "1941\n1960\n1921\n1940\n1\n00000113\n\n\n\n\n\n0.5\n\n"
      "PDSI\n500\n2\n1800\n5\n1\n2\n90\n2\n2\n0\n1\n\n0\n\n";
  for (const std::string &input : {use_params, dialogue}) {
    SCOPED_TRACE(input == use_params ? "parameter file" : "dialogue");
    ScratchDir ordinary;
    prepare(ordinary, {line_with_dist(500)});
    const auto base = run_shell(ordinary, input, "", "> vok_stdout.txt");
    ASSERT_EQ(base.status, 0) << base.out;
    EXPECT_EQ(base.err, "");
    const auto results = files_in(ordinary);
    ASSERT_GT(results.size(), inputs.size() + 5);

    for (const std::string out : {"> /dev/full", ">&-"}) {
      SCOPED_TRACE(out);
      ScratchDir dir;
      prepare(dir, {line_with_dist(500)});
      const auto r = run_shell(dir, input, "", out);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, message);
      const auto files = files_in(dir);
      ASSERT_EQ(files.size(), results.size());
      for (const auto &[name, text] : results) {
        const auto it = files.find(name);
        ASSERT_NE(it, files.end()) << name;
        EXPECT_TRUE(it->second == text) << name << " differs from the ordinary run's";
      }
    }
  }
}

// How the boot build piped into a reader ended: its status, or the signal that killed it,
// and the bytes the pipe held (0 when the reader was gone before the run).
struct PipedEnd {
  int status = -1;
  int signal = 0;
  long pipe_size = 0;
};

// Runs the boot build in `dir` with standard input from vok_stdin.txt, standard error to
// vok_stderr.txt and standard output into a pipe whose reader has gone: before the run
// starts (`lines_read` < 0), or after reading `lines_read` lines as `head -n` does. The pipe
// is cut to one page, so that a console longer than the pipe and those lines cannot all
// fit in it: some write must meet the closed reader. The program starts with SIGPIPE at its default
// action, as from a shell, whatever the test runner's own setting.
PipedEnd run_into_gone_reader(const ScratchDir &dir, const std::string &input, int lines_read) {
  write_file(dir / "vok_stdin.txt", input);
  int fds[2] = {-1, -1};
  PipedEnd end;
  if (lines_read >= 0) {
    if (::pipe(fds) != 0)
      return end;
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    end.pipe_size = ::fcntl(fds[1], F_GETPIPE_SZ);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (lines_read < 0 && ::pipe(fds) != 0)
      ::_exit(125);
    ::close(fds[0]);
    if (::chdir(dir.path().c_str()) != 0)
      ::_exit(125);
    const int in = ::open("vok_stdin.txt", O_RDONLY);
    const int err = ::open("vok_stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(err, 2) < 0)
      ::_exit(125);
    ::signal(SIGPIPE, SIG_DFL);
    ::alarm(60); // a run that hangs is ended
    ::execl(boot_exe.c_str(), boot_exe.c_str(), static_cast<char *>(nullptr));
    ::_exit(126);
  }
  if (lines_read >= 0) {
    ::close(fds[1]);
    char c = 0;
    for (int n = 0; n < lines_read && ::read(fds[0], &c, 1) == 1;)
      n += c == '\n';
    ::close(fds[0]);
  }
  int raw = 0;
  if (pid < 0 || ::waitpid(pid, &raw, 0) != pid)
    return end;
  if (WIFEXITED(raw))
    end.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw))
    end.signal = WTERMSIG(raw);
  return end;
}

// A console piped into a reader that has gone (`vokrecon_boot < answers | head -n 1`) ends
// the run as a full one does: every result file as the ordinary run writes it, status 1 and
// the message on standard error, never a death by SIGPIPE without the results.
TEST(StreamsRun, ConsolePipeWhoseReaderHasGoneFailsTheRun) {
  ScratchDir ordinary;
  prepare(ordinary, {line_with_dist(500)});
  const auto base = run_shell(ordinary, use_params, "", "> vok_stdout.txt");
  ASSERT_EQ(base.status, 0) << base.out;
  const auto results = files_in(ordinary);
  ASSERT_GT(results.size(), inputs.size() + 5);

  for (const int lines_read : {-1, 1}) {
    SCOPED_TRACE(lines_read < 0 ? "reader gone before the run" : "reader gone after one line");
    ScratchDir dir;
    prepare(dir, {line_with_dist(500)});
    const PipedEnd end = run_into_gone_reader(dir, use_params, lines_read);
    ASSERT_GT(static_cast<long>(base.out.size()),
              end.pipe_size + static_cast<long>(base.out.find('\n')) + 1)
        << "the console fits in the pipe: no write need meet the closed reader";
    EXPECT_EQ(end.signal, 0) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(read_file(dir / "vok_stderr.txt"),
              " ERROR WRITING STANDARD OUTPUT: the console record of this run is incomplete.\n");
    const auto files = files_in(dir);
    ASSERT_EQ(files.size(), results.size());
    for (const auto &[name, text] : results) {
      const auto it = files.find(name);
      ASSERT_NE(it, files.end()) << name;
      EXPECT_TRUE(it->second == text) << name << " differs from the ordinary run's";
    }
  }
}

// A parameter file that is a FIFO is read once. With one Test the run needs nothing more;
// with two the Test-comparison files would copy it, so the run stops before Test 1 with a
// message instead of writing them without the copy.
TEST(StreamsRun, ParameterFileThatCannotBeReadAgain) {
  struct Case {
    const char *what;
    std::vector<std::string> tests;
    int status;
  } cases[] = {
      {"one Test", {line_with_dist(500)}, 0},
      {"two Tests", {line_with_dist(500), line_with_dist(600)}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    prepare(dir, c.tests, "params_text.txt");
    ASSERT_EQ(::mkfifo((dir / "params.txt").c_str(), 0600), 0);
    // The writer is started in the background; the run opens the FIFO and reads it through.
    const auto r =
        run_shell(dir, use_params, "(cat params_text.txt > params.txt &);", "> vok_stdout.txt");
    EXPECT_EQ(r.status, c.status) << r.out;
    if (c.status == 0) {
      EXPECT_EQ(count_of(r.out, "*** Exit VOK_r4k1m7x_ZADovi ***"), 1) << r.out;
      continue;
    }
    EXPECT_NE(r.out.find("\n The runtime parameters file params.txt is not a regular file and "
                         "cannot be read\n again, but the Test-comparison files of a run of 2 "
                         "Tests copy it.\n Save it as a file and name that file. Fix it!\n \n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(count_of(r.out, " Test:   1"), 0) << r.out;
    auto files = files_in(dir);
    files.erase("params_text.txt");
    for (const std::string &f : inputs)
      files.erase(f);
    EXPECT_TRUE(files.empty()) << files.begin()->first;
  }
}

} // namespace
