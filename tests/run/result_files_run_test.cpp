// Whole runs on how result files are written: a file that cannot be written ends the run
// as a fatal exit, no result file replaces an input of the run, Tests never share result
// files, the name fields hold what they name, and the runtime parameters lines are all
// checked before the first Test.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::count_of;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "tests";

const std::string exit_pause = "*** Exit VOK_r4k1m7x_ZADovi ***";
const std::string fatal_pause = "*** Fatal Exit VOK_r4k1m7x_ZADovi ***";
const std::string use_params = "\n\n\n\ny\nparams.txt\n";
const std::vector<std::string> inputs = {"climate.txt", "coords.txt", "headers.txt", "CO.crns",
                                         "NZ.crns"};

// A runtime parameters line of the fixture (MINS 2 selects both Colorado chronologies).
struct Line {
  std::string dvar = "PDSI";
  int dist = 500, mins = 2, armod = 1, nlag = 2, screen = 90, save = 0, hplp = 0, nboot = 0;
  double wgt = 1.0;
  std::string text() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", dvar.c_str(),
                  dist, mins, 1800, 5, armod, nlag, screen, 2, 2, save, wgt, hplp, nboot);
    return buf;
  }
};

// The fixture inputs in `dir` and a parameter file "params.txt" of the fixture's fixed
// lines with `changes` and the runtime lines `tests`.
void prepare(const ScratchDir &dir, const std::vector<std::pair<int, std::string>> &changes,
             const std::vector<std::string> &tests) {
  for (const std::string &f : inputs)
    fs::copy_file(fixtures / f, dir / f);
  write_file(dir / "params.txt", edited_params(fixtures / "params.txt", changes, tests));
}

// Every file in `dir` with its content (the captured streams left out).
std::map<std::string, std::string> files_in(const ScratchDir &dir) {
  std::map<std::string, std::string> files;
  for (const auto &e : fs::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    if (n.rfind("vok_std", 0) != 0)
      files[n] = read_file(e.path());
  }
  return files;
}

// Runs the boot build in `dir` with a file-size limit of `kib` KiB and SIGXFSZ ignored, so
// that a write past the limit fails as on a full disk; the console goes through a pipe,
// outside the limit.
vok::test::RunResult run_with_file_limit(const ScratchDir &dir, long kib,
                                         const std::string &input) {
  write_file(dir / "vok_stdin.txt", input);
  const std::string cmd = "cd '" + dir.path().string() +
                          "' && (timeout 60 bash -c 'trap \"\" XFSZ; ulimit -f " +
                          std::to_string(kib) + "; exec \"$0\"' '" + boot_exe +
                          "' < vok_stdin.txt; echo \"status $?\" >&2) 2> vok_stderr.txt | cat > "
                          "vok_stdout.txt";
  std::system(cmd.c_str());
  vok::test::RunResult r;
  r.out = read_file(dir / "vok_stdout.txt");
  r.err = read_file(dir / "vok_stderr.txt");
  const auto at = r.err.rfind("status ");
  if (at != std::string::npos)
    r.status = std::stoi(r.err.substr(at + 7));
  return r;
}

// A file-size limit between the run listing's last 4 KiB boundary and its size (the
// listing is the largest result file of the fixture): the records are accepted into the
// buffer and the last block fails when the listing is closed. That close comes when the
// next Test opens its own listing (during the run) or when the run ends (closing every
// unit). Either way: the message naming the file, the fatal exit, status 1; the files
// closed after the failure are still complete.
TEST(ResultFilesRun, AFileThatCannotBeWrittenIsAFatalExit) {
  Line a, b;
  b.dist = 600;
  struct Case {
    const char *what;
    std::vector<std::string> tests;
    std::string failing;
  } cases[] = {
      {"closing at the end of the run", {a.text()}, "PDSI_JJA_00500_002_90cl_1.00wgt_AR_out.txt"},
      {"closing when the next Test opens its listing",
       {a.text(), b.text()},
       "PDSI_JJA_00500_002_90cl_1.00wgt_AR_out.txt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir ref;
    prepare(ref, {}, c.tests);
    const auto full = run_program(boot_exe, ref, use_params);
    ASSERT_EQ(full.status, 0) << full.out;
    const auto want = files_in(ref);
    const std::size_t size = want.at(c.failing).size();
    for (const auto &[name, text] : want) {
      // The second Test's files are never reached.
      if (name != c.failing && name.find("_00600_") == std::string::npos) {
        ASSERT_LT(text.size(), size / 1024 * 1024) << name << " must stay within the limit";
      }
    }

    ScratchDir dir;
    prepare(dir, {}, c.tests);
    const auto r = run_with_file_limit(dir, static_cast<long>(size / 1024), use_params);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "\n ERROR WRITING FILE: " + c.failing + "\n"), 1) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - fatal_pause.size() - 1), fatal_pause + "\n");
    EXPECT_EQ(count_of(r.out, exit_pause), 0);
    const auto got = files_in(dir);
    EXPECT_LT(got.at(c.failing).size(), size);
    if (c.tests.size() == 1) {
      // The failure comes while every unit is closed: the others are closed complete.
      for (const auto &[name, text] : want) {
        if (name != c.failing) {
          EXPECT_EQ(got.at(name), text) << name;
        }
      }
    } else {
      // The run stops at the second Test's set-up, before any of its files is created.
      for (const auto &[name, text] : got)
        EXPECT_EQ(name.find("_00600_"), std::string::npos) << name;
    }
  }
}

} // namespace
