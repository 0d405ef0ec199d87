// Whole runs on how result files are written: a file that cannot be written ends the run
// as a fatal exit, no result file replaces an input of the run or another file the run
// holds open, Tests never share result files, the name fields hold what they name, and the
// runtime parameters lines are all checked before the first Test.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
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

// Runs the boot build in `dir` under a file-size limit of `kib` KiB (bash's ulimit -f), with
// SIGXFSZ at its default action, which would kill the program, whatever the test runner's
// own setting. The console goes through a pipe, outside the limit, or (`console_in_limit`)
// straight into vok_stdout.txt under it. Standard error ends with the status line.
vok::test::RunResult run_with_file_limit(const ScratchDir &dir, long kib, const std::string &input,
                                         bool console_in_limit = false) {
  write_file(dir / "vok_stdin.txt", input);
  std::signal(SIGXFSZ, SIG_DFL); // inherited by the program (this process meets no limit)
  const std::string cmd = "cd '" + dir.path().string() + "' && (timeout 60 bash -c '" +
                          "ulimit -f " + std::to_string(kib) + "; exec \"$0\"' '" + boot_exe +
                          "' < vok_stdin.txt" + (console_in_limit ? " > vok_stdout.txt" : "") +
                          "; echo \"status $?\" >&2) 2> vok_stderr.txt" +
                          (console_in_limit ? "" : " | cat > vok_stdout.txt");
  std::system(cmd.c_str());
  vok::test::RunResult r;
  r.out = read_file(dir / "vok_stdout.txt");
  r.err = read_file(dir / "vok_stderr.txt");
  const auto at = r.err.rfind("status ");
  if (at != std::string::npos) {
    r.status = std::stoi(r.err.substr(at + 7));
    r.err.erase(at);
  }
  return r;
}

// A result file that meets a file-size limit (ulimit -f) fails as on a full disk: the
// message naming the file, the fatal exit, status 1, never a death by SIGXFSZ. The listing is
// the largest result file of the fixture. A limit between its last 4 KiB boundary and its
// size: the records are accepted into the buffer and the last block fails when the listing
// is closed, when the next Test opens its own listing (during the run) or when the run ends
// (closing every unit); the files closed after the failure are still complete. A limit of
// 4 KiB: a block fails during the run. With the console in a file under the limit too, the
// console is cut short as well, and the name of the failing file goes to standard error
// with the word that the console record is incomplete. Whatever the case, the file named is
// the one the limit cut, what it holds is what the run wrote up to the limit, and no other
// file reaches the limit: each holds the start of (or all) its content in the full run.
TEST(ResultFilesRun, AFileThatCannotBeWrittenIsAFatalExit) {
  Line a, b;
  b.dist = 600;
  const std::string listing = "PDSI_JJA_00500_002_90cl_1.00wgt_AR_out.txt";
  struct Case {
    const char *what;
    std::vector<std::string> tests;
    long kib; // 0: the listing's size in whole KiB
    bool console_in_limit;
  } cases[] = {
      {"closing at the end of the run", {a.text()}, 0, false},
      {"closing when the next Test opens its listing", {a.text(), b.text()}, 0, false},
      {"a block written during the run", {a.text()}, 4, false},
      {"a block written during the run, the console under the limit", {a.text()}, 4, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir ref;
    prepare(ref, {}, c.tests);
    const auto full = run_program(boot_exe, ref, use_params);
    ASSERT_EQ(full.status, 0) << full.out;
    const auto want = files_in(ref);
    const long kib = c.kib != 0 ? c.kib : static_cast<long>(want.at(listing).size() / 1024);
    const std::size_t limit = static_cast<std::size_t>(kib) * 1024;
    ASSERT_GT(want.at(listing).size(), limit);
    for (const auto &[name, text] : want) {
      // The second Test's files are never reached.
      if (name != listing && name.find("_00600_") == std::string::npos &&
          std::find(inputs.begin(), inputs.end(), name) == inputs.end()) {
        ASSERT_LT(text.size(), limit) << name << " must stay within the limit";
      }
    }
    if (c.console_in_limit) {
      ASSERT_GT(full.out.size(), limit) << "the console must outgrow the limit";
    }

    ScratchDir dir;
    prepare(dir, {}, c.tests);
    const auto r = run_with_file_limit(dir, kib, use_params, c.console_in_limit);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string failed = " ERROR WRITING FILE: " + listing + "\n";
    if (c.console_in_limit) {
      EXPECT_EQ(r.out.size(), limit);
      EXPECT_EQ(r.err, failed + " ERROR WRITING STANDARD OUTPUT: the console record of this run "
                                "is incomplete.\n");
    } else {
      EXPECT_EQ(count_of(r.out, "\n" + failed), 1) << r.out;
      EXPECT_EQ(r.out.substr(r.out.size() - fatal_pause.size() - 1), fatal_pause + "\n");
      EXPECT_EQ(count_of(r.out, exit_pause), 0);
      EXPECT_EQ(r.err, "");
    }
    const auto got = files_in(dir);
    EXPECT_EQ(got.at(listing).size(), limit);
    for (const auto &[name, text] : got) {
      if (name == listing || std::find(inputs.begin(), inputs.end(), name) != inputs.end())
        continue;
      ASSERT_TRUE(want.contains(name)) << name;
      EXPECT_LT(text.size(), limit) << name;
    }
    for (const auto &[name, text] : got) {
      EXPECT_EQ(want.at(name).compare(0, text.size(), text), 0) << name;
    }
    if (c.kib == 0 && c.tests.size() == 1) {
      // The failure comes while every unit is closed: the others are closed complete.
      for (const auto &[name, text] : want) {
        if (name != listing) {
          EXPECT_EQ(got.at(name), text) << name;
        }
      }
    } else if (c.tests.size() == 2) {
      // The run stops at the second Test's set-up, before any of its files is created.
      for (const auto &[name, text] : got)
        EXPECT_EQ(name.find("_00600_"), std::string::npos) << name;
    }
  }
}

// The result files of a run (its inputs and the captured streams left out).
std::set<std::string> outputs(const ScratchDir &dir) {
  std::set<std::string> names;
  for (const auto &[name, text] : files_in(dir))
    if (name != "params.txt" && std::find(inputs.begin(), inputs.end(), name) == inputs.end())
      names.insert(name);
  return names;
}

// `name` with `tag` before its ".txt".
std::string tagged(const std::string &name, const std::string &tag) {
  return name.substr(0, name.size() - 4) + tag + ".txt";
}

// Two Tests that differ only in NLAG would write the same names: the second Test's
// per-Test and per-grid-point files carry "_T02", the console and its listing say so, and
// the first Test's files stay its own. The actual-data tables and the variance-test file
// keep their names.
TEST(ResultFilesRun, TestsWithTheSameNamesKeepTheirOwnFiles) {
  Line a, b;
  a.save = b.save = 2;
  b.nlag = 1;
  ScratchDir dir;
  prepare(dir, {}, {a.text(), b.text()});
  const auto r = run_program(boot_exe, dir, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "\n Test:   2    PDSI  JJA    500    2   1800     5     1      1 "
                            "    90      2      2      2   1.000      0       0\n"
                            " File names as in Test  1: the names of this Test carry _T02.\n"),
            1)
      << r.out;

  const std::string p = "PDSI_JJA_00500_002_90cl_1.00wgt_AR_";
  const std::set<std::string> all = outputs(dir);
  std::set<std::string> first, second, shared;
  for (const std::string &n : all) {
    if (n.find("_T02.txt") != std::string::npos)
      second.insert(n);
    else if (n.rfind(p, 0) == 0 || n.rfind("GP#", 0) == 0)
      first.insert(n);
    else
      shared.insert(n);
  }
  EXPECT_EQ(shared, (std::set<std::string>{"PDSI_ptAct_JJA.txt", "PDSI_iptAct_JJA.txt",
                                           "climate_Stats.txt", "Test_CRSQ.txt", "Test_CVRE.txt",
                                           "Test_VRSQ.txt", "Test_VRE.txt", "Test_VCE.txt"}));
  // Every file of the first Test has its twin from the second, per-grid-point tables too.
  std::set<std::string> twins;
  for (const std::string &n : first)
    twins.insert(tagged(n, "_T02"));
  EXPECT_EQ(second, twins);
  for (const char *n : {"GP#1_37.25N_108.50W_JJA_PDSI_00500_002_90cl_1.00wgt_AR_recon.txt",
                        "GP#3_40.00N_105.50W_JJA_PDSI_00500_002_90cl_1.00wgt_AR_recon.txt",
                        "PDSI_JJA_00500_002_90cl_1.00wgt_AR_dec_crsq.txt"})
    EXPECT_TRUE(first.contains(n)) << n;

  // Each listing holds its own Test: two lags are read as predictors in the first only.
  const std::string l1 = read_file(dir / (p + "out.txt"));
  const std::string l2 = read_file(dir / (p + "out_T02.txt"));
  EXPECT_EQ(count_of(l1, "FILE NAMES AS IN TEST"), 0);
  EXPECT_EQ(count_of(l2, "\r\n FILE NAMES AS IN TEST  1: THE NAMES OF THIS TEST CARRY _T02\r\n"),
            1);
  EXPECT_NE(read_file(dir / (p + "mod_stat.txt")), read_file(dir / (p + "mod_stat_T02.txt")));
}

// A negative SCREEN (a correlation threshold) is written as its two digits and "cr": the
// Tests with SCREEN -30, -5 and 5 write names of their own, per Test and per grid point,
// and no name holds "*".
TEST(ResultFilesRun, NegativeScreensNameTheirFiles) {
  std::vector<std::string> tests;
  for (int screen : {-30, -5, 5}) {
    Line l;
    l.screen = screen;
    l.save = 2;
    tests.push_back(l.text());
  }
  ScratchDir dir;
  prepare(dir, {}, tests);
  const auto r = run_program(boot_exe, dir, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "File names as in Test"), 0);
  const std::set<std::string> all = outputs(dir);
  for (const std::string field : {"30cr", "05cr", "05cl"}) {
    SCOPED_TRACE(field);
    for (const std::string &name :
         {"PDSI_JJA_00500_002_" + field + "_1.00wgt_AR_out.txt",
          "PDSI_JJA_00500_002_" + field + "_1.00wgt_AR_mod_stat.txt",
          "PDSI_JJA_00500_002_" + field + "_1.00wgt_AR_dec_crsq.txt",
          "GP#3_40.00N_105.50W_JJA_PDSI_00500_002_" + field + "_1.00wgt_AR_recon.txt",
          "GP#3_40.00N_105.50W_JJA_PDSI_00500_002_" + field + "_1.00wgt_AR_iptrecon.txt"})
      EXPECT_TRUE(all.contains(name)) << name;
  }
  for (const std::string &n : all)
    EXPECT_EQ(n.find('*'), std::string::npos) << n;
}

// Every runtime parameters line is read and checked before the first Test: a line that does
// not read, a refused line and more lines than the build's Test limit stop the run before
// Test 1 runs or writes anything, naming the line's Test number; a refused line is echoed
// with its Test number first.
TEST(ResultFilesRun, EveryLineIsCheckedBeforeTheFirstTest) {
  Line good, nlag0, screen, boot;
  nlag0.nlag = 0;
  screen.screen = 9999999;
  boot.nboot = 301;
  std::vector<std::string> many(31, good.text());
  struct Case {
    const char *what;
    std::vector<std::string> tests;
    std::string ending;
  } cases[] = {
      {"a 31st line in the boot build", many,
       "\n > You are trying to run more than the maximum allowable number of Tests:      30\n"
       " > The program will not work. Reduce the runtime parameters lines to this maximum or\n"
       " > get Ix to enlarge the maximum number to run. Say PLEASE and buy Ix a beer.\n \n" +
           exit_pause + "\n"},
      {"a 3rd line that does not read",
       {good.text(), good.text(), "PDSI   5OO"},
       "\n ERROR READING PARAMETER FILE NTEST LINE:   3\n" + fatal_pause + "\n"},
      {"a refused 3rd line",
       {good.text(), good.text(), nlag0.text()},
       "\n Test:   3    PDSI  JJA    500    2   1800     5     1      0     90      2      2      0"
       "   1.000      0       0\n"
       "\n Inadmissible NLAG:      0. Must be -3, -2, -1, 1, 2 or 3. Fix it!\n \n"},
      {"a SCREEN outside -99..99",
       {good.text(), screen.text()},
       "\n Inadmissible SCREEN: 9999999. Must be -99 to 99. Fix it!\n \n"},
      {"NBOOT above mxb on the 2nd line",
       {good.text(), boot.text()},
       "\n Test:   2    PDSI  JJA    500    2   1800     5     1      2     90      2      2      0"
       "   1.000      0     301\n"
       "\n > You are trying to perform more than the maximum allowable number of ZADovi "
       "replications:     300\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    prepare(dir, {}, c.tests);
    const auto r = run_program(boot_exe, dir, use_params);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.ending), std::string::npos) << r.out;
    EXPECT_EQ(count_of(r.out, " Test:   1"), 0) << r.out;
    EXPECT_EQ(outputs(dir), std::set<std::string>{});
  }

  // Each Test's echo lines and notes stay at the start of that Test.
  Line small = good;
  small.nboot = 5;
  ScratchDir dir;
  prepare(dir, {}, {good.text(), small.text()});
  const auto r = run_program(boot_exe, dir, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  const auto test1 = r.out.find(" Test:   1");
  const auto point = r.out.find("\n     2     3  40.00 -105.50  JJA ");
  const auto test2 = r.out.find(" Test:   2");
  const auto note = r.out.find(" NBOOT  5 is below 10 replications: this Test runs with NBOOT 0.");
  ASSERT_NE(note, std::string::npos) << r.out;
  EXPECT_LT(test1, point);
  EXPECT_LT(point, test2);
  EXPECT_LT(test2, note);
}

// Inputs named like result files: each run stops with the fatal exit naming the file
// before it is opened, and the input is left byte for byte as it was. The actual-data
// table and the Test-comparison files are checked at the first Test's set-up; a
// per-grid-point table when its point comes. A result name that is a link to an input is
// that input.
TEST(ResultFilesRun, NoResultFileReplacesAnInput) {
  const std::string p = "PDSI_JJA_00500_002_90cl_1.00wgt_AR_";
  const std::string gp1 = "GP#1_37.25N_108.50W_JJA_" + p.substr(0, 4) + p.substr(8) + "recon.txt";
  Line one, two, save2;
  two.dist = 600;
  save2.save = 2;
  struct Case {
    const char *what;
    std::string input;      // the input's new name
    int param_line;         // the fixed line naming it (0: the parameter file itself)
    std::string fixture;    // the fixture file it is
    std::vector<std::string> tests;
    bool tests_run;         // whether a Test runs before the stop
    std::string link = {};  // a result name made a link to the input
  } cases[] = {
      {"climate file named like the actual-data table", "PDSI_ptAct_JJA.txt", 1, "climate.txt",
       {one.text()}, false},
      {"climate file named like the untransformed one", "PDSI_Act_JJA.txt", 1, "climate.txt",
       {one.text()}, false},
      {"coordinate file named like the run listing", p + "out.txt", 3, "coords.txt",
       {one.text()}, false},
      {"header list named like a Test-comparison file", "Test_CRSQ.txt", 6, "headers.txt",
       {one.text(), two.text()}, false},
      {"parameter file named like the model-statistics file", p + "mod_stat.txt", 0,
       "params.txt", {one.text()}, false},
      {"parameter file named like the variance-test file", "climate_Stats.txt", 0, "params.txt",
       {one.text()}, false},
      {"a per-grid-point table's name linked to the coordinate file", "coords.txt", 3,
       "coords.txt", {save2.text()}, true, gp1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::vector<std::pair<int, std::string>> changes;
    if (c.param_line > 0)
      changes.push_back({c.param_line, c.input});
    prepare(dir, changes, c.tests);
    if (c.fixture != c.input)
      fs::rename(dir / c.fixture, dir / c.input);
    if (!c.link.empty())
      fs::create_symlink(c.input, dir / c.link);
    const std::string before = read_file(dir / c.input);
    const std::string result = c.link.empty() ? c.input : c.link;
    const auto r = run_program(boot_exe, dir,
                               c.param_line > 0 ? use_params : "\n\n\n\ny\n" + c.input + "\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(count_of(r.out, "\n RESULT FILE WOULD REPLACE AN INPUT FILE OF THE RUN: " +
                                  result + "\n" + fatal_pause + "\n"),
              1)
        << r.out;
    EXPECT_EQ(read_file(dir / c.input), before);
    EXPECT_EQ(count_of(r.out, "PDSI GRID POINT") > 0 || count_of(r.out, "\n     1     1  ") > 0,
              c.tests_run);
  }
}

// Every entry of a folder: its text for a file, "-> target" for a symbolic link.
std::map<std::string, std::string> entries_of(const fs::path &dir) {
  std::map<std::string, std::string> out;
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("vok_std", 0) == 0)
      continue;
    out[n] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : read_file(e.path());
  }
  return out;
}

// Result names with something already under them, on the example network: a symbolic link
// to a file outside the run folder, a dangling link, a hard link, a link to another result
// or to an input of a run that is not a result reconstruction. Each run is made in "run"
// inside a scratch folder beside a folder "outside"; a clean run of the same inputs without
// the link is made beside it. Each ends with the folder "outside" as it was, every input
// byte for byte as it was, and every file of the run folder (the link's name now a file of
// its own) as in the clean run: the name is replaced, nothing is written through it.
TEST(ResultFilesRun, ResultNamesAreReplacedNeverWrittenThrough) {
  const fs::path example = fs::path(VOK_SOURCE_DIR) / "examples" / "network";
  const std::string listing1 = "PDSI_JJA_00100_012_90cl_1.00wgt_noAR_out.txt";
  const std::string listing2 = "PDSI_JJA_00200_012_90cl_1.00wgt_noAR_out.txt";
  const std::string corr1 = "PDSI_JJA_00100_012_90cl_1.00wgt_noAR_nest_corr_boots.txt";
  const std::string corr2 = "PDSI_JJA_00200_012_90cl_1.00wgt_noAR_nest_corr_boots.txt";
  const std::string answers = read_file(example / "answers.txt");
  std::string runtime_line;
  {
    std::istringstream in(read_file(example / "params.txt"));
    for (int i = 0; i < 20 && std::getline(in, runtime_line);) {
      ++i;
    }
    if (!runtime_line.empty() && runtime_line.back() == '\r')
      runtime_line.pop_back();
  }
  std::string second_line = runtime_line; // DIST 200: names of their own
  second_line.replace(second_line.find("    100 "), 8, "    200 ");
  const std::string two_tests =
      edited_params(example / "params.txt", {}, {runtime_line, second_line});
  // The example's parameter file built through the dialogue, and one header line created.
  const std::string dialogue =
      "y\nn\nn\nn\nn\nclimate.txt\n(1x,i4,12f7.2)\ncoords.txt\n(f9.2,f8.2,1x,a1)\n1\nheaders.txt\n"
      "1926\n2000\n1851\n1925\n1\n00000113\n\n2\n\n\n\n0.5\n\n"
      "PDSI\n100\n12\n1851\n5\n0\n2\n90\n2\n2\n2\n1\n0\n20\n\n";
  const std::string header =
      "y\ny\nPK\nCHP1JU\nJUEX\n1640\n1993\n36\n20\n74\n2\nCHAPROT CHAP1 VARNO JUNIPER\n/\n";
  const auto symlink = [](std::string target, std::string name) {
    return [=](const fs::path &run) { fs::create_symlink(target, run / name); };
  };
  const auto hard_link = [](std::string target, std::string name) {
    return [=](const fs::path &run) { fs::create_hard_link(run / target, run / name); };
  };
  struct Case {
    const char *what;
    std::string params, input; // empty: the example's
    std::function<void(const fs::path &run)> make;
  } cases[] = {
      {"the actual-data table as a link to a file outside", "", "",
       symlink("../outside/kept.txt", "PDSI_Act_JJA.txt")},
      {"the actual-data table as a dangling link", "", "",
       symlink("../outside/new.txt", "PDSI_Act_JJA.txt")},
      {"the listing's name as a dangling link", "", "", symlink("../outside/new.txt", listing1)},
      {"the listing's name as a dangling absolute link", "", "",
       [&](const fs::path &run) {
         fs::create_symlink(run.parent_path() / "outside" / "new.txt", run / listing1);
       }},
      {"a Test-comparison file as a hard link to a file outside", two_tests, "",
       hard_link("../outside/kept.txt", "Test_CRSQ.txt")},
      {"the actual-data table linked to the listing", "", "",
       symlink(listing1, "PDSI_Act_JJA.txt")},
      {"the actual-data table as a hard link to the listing", "", "",
       [&](const fs::path &run) {
         // The listing exists only once the run makes it: the link is to a copy the run
         // replaces, made here as an earlier run's listing.
         write_file(run / listing1, "an earlier listing\r\n");
         fs::create_hard_link(run / listing1, run / "PDSI_Act_JJA.txt");
       }},
      {"Test 2's listing linked to Test 1's", two_tests, "", symlink(listing1, listing2)},
      {"Test 2's nest-correlation table linked to Test 1's", two_tests, "", symlink(corr1, corr2)},
      // (Linked to an input the dialogue names, it is that input: the dialogue asks for
      // another name; see ParamRun.DialogueNeverReplacesAnInput.)
      {"the dialogue's parameter file as a link to a file outside", "", dialogue,
       symlink("../outside/kept.txt", "VOK_r4k1m7x_Params_File.txt")},
      {"the dialogue's parameter file as a hard link to a file outside", "", dialogue,
       hard_link("../outside/kept.txt", "VOK_r4k1m7x_Params_File.txt")},
      {"headerfile.txt linked to the header list", "", header,
       symlink("headers.txt", "headerfile.txt")},
      {"headerfile.txt as a hard link to the header list", "", header,
       hard_link("headers.txt", "headerfile.txt")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir ref, top;
    const fs::path run = top.path() / "run";
    fs::create_directory(run);
    fs::create_directory(top.path() / "outside");
    write_file(top.path() / "outside" / "kept.txt", "a file outside the run folder\n");
    for (const fs::path &d : {ref.path(), run}) {
      for (const auto &e : fs::directory_iterator(example))
        fs::copy_file(e.path(), d / e.path().filename());
      if (!c.params.empty())
        write_file(d / "params.txt", c.params);
    }
    const std::string input = c.input.empty() ? answers : c.input;
    const auto clean = run_program(boot_exe, ref.path(), input);
    ASSERT_EQ(clean.status, 0) << clean.out;

    const auto inputs_before = entries_of(run);
    const auto outside_before = entries_of(top.path() / "outside");
    c.make(run);
    const auto r = run_program(boot_exe, run, input);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, clean.out);
    EXPECT_EQ(entries_of(top.path() / "outside"), outside_before);
    const auto want = entries_of(ref.path());
    const auto got = entries_of(run);
    for (const auto &[name, text] : inputs_before)
      EXPECT_TRUE(got.count(name) && got.at(name) == text) << name << " changed";
    EXPECT_EQ(got.size(), want.size());
    for (const auto &[name, text] : want)
      EXPECT_TRUE(got.count(name) && got.at(name) == text) << name << " differs or is missing";
  }
}

// A copy of a finished run made with hard links ("cp -al run1 run2"), given a climate file
// of its own and run again: every file of the first run stays as it was.
TEST(ResultFilesRun, ARunInAHardLinkedCopyLeavesTheFirstRunAlone) {
  const fs::path example = fs::path(VOK_SOURCE_DIR) / "examples" / "network";
  ScratchDir top;
  const fs::path run1 = top.path() / "run1", run2 = top.path() / "run2";
  fs::create_directory(run1);
  for (const auto &e : fs::directory_iterator(example))
    fs::copy_file(e.path(), run1 / e.path().filename());
  const std::string answers = read_file(example / "answers.txt");
  ASSERT_EQ(run_program(boot_exe, run1, answers).status, 0);
  const auto first = entries_of(run1);
  fs::copy(run1, run2, fs::copy_options::recursive | fs::copy_options::create_hard_links);
  // A climate file of its own: the example's with every June value raised by 1.
  std::istringstream in(read_file(example / "climate.txt"));
  std::string climate;
  for (std::string l; std::getline(in, l);) {
    if (l.size() >= 47 && l[0] == ' ' && std::isdigit(static_cast<unsigned char>(l[4]))) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%7.2f", std::stod(l.substr(40, 7)) + 1.0);
      l.replace(40, 7, buf);
    }
    climate += l + "\n";
  }
  fs::remove(run2 / "climate.txt");
  write_file(run2 / "climate.txt", climate);
  const auto r = run_program(boot_exe, run2, answers);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(entries_of(run1), first);
  EXPECT_NE(read_file(run2 / "PDSI_Act_JJA.txt"), first.at("PDSI_Act_JJA.txt"));
}

} // namespace

namespace {

// A name is checked only where the run can write it: without the power transformation no
// transformed actual-data table is written, so a climate file may bear its name.
TEST(ResultFilesRun, NamesThatAreNeverWrittenDoNotStopTheRun) {
  ScratchDir dir;
  prepare(dir, {{1, "PDSI_ptAct_JJA.txt"}, {15, "NO"}}, {Line{}.text()});
  fs::rename(dir / "climate.txt", dir / "PDSI_ptAct_JJA.txt");
  const std::string before = read_file(dir / "PDSI_ptAct_JJA.txt");
  const auto r = run_program(boot_exe, dir, use_params);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "RESULT FILE WOULD REPLACE"), 0) << r.out;
  EXPECT_EQ(read_file(dir / "PDSI_ptAct_JJA.txt"), before);
  EXPECT_TRUE(fs::exists(dir / "PDSI_Act_JJA.txt"));
}

} // namespace
