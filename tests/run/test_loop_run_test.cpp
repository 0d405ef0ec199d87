// Whole runs through the Test loop: each runtime parameters line a Test over every grid
// point of the process list, up to the climate and the chronologies of each point; the ways
// a Test stops the run; the Colorado network.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::count_of;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const std::string field_exe = VOK_FIELD_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "tests";

const std::string exit_pause = "*** Exit VOK_r4k1m7x_ZADovi ***";
const std::string fatal_pause = "*** Fatal Exit VOK_r4k1m7x_ZADovi ***";
const std::string use_params = "\n\n\n\ny\nparams.txt\n";

// A runtime parameters line; MINS 2 selects both Colorado chronologies of the fixture.
struct Line {
  int dist = 500, mins = 2, armod = 1, nlag = 2, save = 0, nboot = 0;
  std::string text() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", dist,
                  mins, 1800, 5, armod, nlag, 90, 2, 2, save, 1.0, 0, nboot);
    return buf;
  }
};

std::vector<std::string> fixed_lines() {
  std::istringstream in(read_file(fixtures / "params.txt"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  lines.resize(19);
  return lines;
}

// The fixture inputs in `dir` and a parameter file of `lines` and the runtime lines.
void prepare(const ScratchDir &dir, const std::vector<std::string> &lines,
             const std::vector<std::string> &tests) {
  for (const char *f : {"climate.txt", "coords.txt", "headers.txt", "CO.crns", "NZ.crns"})
    fs::copy_file(fixtures / f, dir / f);
  std::string text;
  for (const std::string &l : lines)
    text += l + "\r\n";
  for (const std::string &t : tests)
    text += t + "\r\n";
  write_file(dir / "params.txt", text);
}

// The files a run wrote in `dir` (its inputs and captured streams left out).
std::set<std::string> outputs(const ScratchDir &dir) {
  const std::set<std::string> inputs = {"climate.txt", "coords.txt", "headers.txt",
                                        "params.txt",  "CO.crns",    "NZ.crns"};
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    if (n.rfind("vok_std", 0) != 0 && !inputs.contains(n))
      names.insert(n);
  }
  return names;
}

// The fixture run: points 1 and 3 flagged, AR modelling, the power transformation; each
// point selects and reads both Colorado chronologies (MINS 2 within DIST 500) and is fitted.
TEST(TestLoopRun, OneTestOverTheProcessList) {
  ScratchDir dir;
  prepare(dir, fixed_lines(), {Line().text()});
  const auto r = run_program(boot_exe, dir, use_params);
  EXPECT_EQ(r.status, 0) << r.out;
  // The Test echo, the column header of the per-point summary lines, one summary line per
  // processed point (its number, grid point, coordinates and season come from the inputs),
  // then the normal end.
  const std::string head =
      "\n              DVAR  MON   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  SCALE  "
      "SAVE    WGT   HPLP   NBOOT\n"
      " Test:   1    PDSI  JJA    500    2   1800     5     1      2     90      2      2      0"
      "   1.000      0       0\n\n"
      "   NUM   GPT    LAT    LON   MON  MOD  IFYR  ILYR   DIS  NSR  NTR  EIG  EV1  ORD   RSQ    "
      "CVRE   NYV    R2     RR      RE      CE       RMSE\n";
  const auto at = r.out.rfind(head);
  ASSERT_NE(at, std::string::npos) << r.out;
  std::vector<std::string> rest;
  {
    std::istringstream in(r.out.substr(at + head.size()));
    for (std::string line; std::getline(in, line);)
      rest.push_back(line);
  }
  ASSERT_EQ(rest.size(), 4u) << r.out.substr(at);
  EXPECT_EQ(rest[0].substr(0, 33), "     1     1  37.25 -108.50  JJA ");
  EXPECT_EQ(rest[1].substr(0, 33), "     2     3  40.00 -105.50  JJA ");
  EXPECT_EQ(rest[2], " ");
  EXPECT_EQ(rest[3], exit_pause);

  // SAVE 0: the chronology-use list goes to the Test's implicit "tr_used.txt"; with the
  // power transformation the actual-data tables are the transformed and back-transformed.
  const std::string p = "PDSI_JJA_00500_002_90cl_1.00wgt_AR_";
  EXPECT_EQ(outputs(dir),
            (std::set<std::string>{p + "out.txt", p + "mod_stat.txt", p + "mod1_stat.txt",
                                   p + "mod2_stat.txt", p + "nest_screen.txt",
                                   p + "nest_corr_param.txt", p + "tr_used.txt",
                                   "PDSI_ptAct_JJA.txt",
                                   "PDSI_iptAct_JJA.txt", "climate_Stats.txt"}));
  EXPECT_EQ(read_file(dir / "climate_Stats.txt"),
            "    LAT    LON    CALAVE    VERAVE     CALVAR      VERVAR     FRATIO    PROB\r\n"
            "  37.25 -108.50    41.326    31.354     558.837     180.361    3.098   0.0127\r\n"
            "  40.00 -105.50    25.560    25.933     168.414      72.524    2.322   0.1442\r\n");
  const std::string listing = read_file(dir / (p + "out.txt"));
  EXPECT_EQ(count_of(listing, "PDSI GRID POINT"), 2);
  EXPECT_NE(listing.find("   PDSI GRID POINT     1:"), std::string::npos);
  EXPECT_NE(listing.find("   PDSI GRID POINT     3:"), std::string::npos);
  EXPECT_EQ(count_of(listing, "SKEW AFTER:"), 2);
  EXPECT_EQ(count_of(listing, "    JJA    1941   1960    1  "), 2);
  // The chronologies of each point: selection, reading and truncation to MINC 5 (the first
  // four years have 1-4 cores), their prewhitening. Distances by the spherical law of
  // cosines on the 6387.195 km sphere, computed independently in Python.
  EXPECT_EQ(count_of(listing, "\r\n GRID POINT:     1  -108.50  37.25    2 SERIES FOUND WITHIN"
                              "     500 KM\r\n"),
            1);
  EXPECT_EQ(count_of(listing, "\r\n GRID POINT:     3  -105.50  40.00    2 SERIES FOUND WITHIN"
                              "     500 KM\r\n"),
            1);
  EXPECT_EQ(count_of(listing, "KM RADIUS, ADD 50 KM"), 0);
  EXPECT_EQ(count_of(listing, "   ==> FILE CO.crns   OPENED AND READ"), 2);
  for (const char *read : {"      1    1  1180  1963      5.57 km   CO  CO021 Schulman",
                           "      2    2  1614  1964    409.86 km   CO  CO033 El Dorado",
                           "      1    1  1180  1963    407.06 km   CO  CO021 Schulman",
                           "      2    2  1614  1964     19.95 km   CO  CO033 El Dorado"})
    EXPECT_EQ(count_of(listing, read), 1) << read;
  EXPECT_EQ(count_of(listing, "   ==> NUMBER OF SERIES FOUND AND READ IN:   2\r\n"), 2);
  EXPECT_EQ(count_of(listing, "   ==> AUTOREGRESSIVELY PREWHITEN TREE-RING DATA\r\n"), 2);
}

// Two Tests and trailing blank lines: each Test its own files and its own pass over the
// points; the variance-test file holds the last Test's lines.
TEST(TestLoopRun, TwoTests) {
  ScratchDir dir;
  Line a, b;
  a.nboot = 10;
  b.dist = 600;
  b.armod = 0;
  b.save = 1;
  prepare(dir, fixed_lines(), {a.text(), b.text(), "", ""});
  const auto r = run_program(boot_exe, dir, use_params);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(r.out, " Test:   1    PDSI"), 1);
  EXPECT_EQ(count_of(r.out, " Test:   2    PDSI"), 1);
  EXPECT_EQ(count_of(r.out, " Test:   3"), 0);
  const std::string l1 = read_file(dir / "PDSI_JJA_00500_002_90cl_1.00wgt_AR_out.txt");
  const std::string l2 = read_file(dir / "PDSI_JJA_00600_002_90cl_1.00wgt_noAR_out.txt");
  EXPECT_EQ(count_of(l1, "PDSI GRID POINT"), 2);
  EXPECT_EQ(count_of(l2, "PDSI GRID POINT"), 2);
  EXPECT_EQ(count_of(l1, "NUMBER OF SERIES FOUND AND READ IN:   2"), 2);
  EXPECT_EQ(count_of(l2, "NUMBER OF SERIES FOUND AND READ IN:   2"), 2);
  // ARMOD 1 prewhitens the climate and the chronologies of each point, ARMOD 0 neither.
  for (const char *what :
       {"AUTOREGRESSIVELY PREWHITEN PDSI DATA", "AUTOREGRESSIVELY PREWHITEN TREE-RING DATA"}) {
    EXPECT_EQ(count_of(l1, what), 2) << what;
    EXPECT_EQ(count_of(l2, what), 0) << what;
  }
  EXPECT_TRUE(fs::exists(dir / "PDSI_JJA_00500_002_90cl_1.00wgt_AR_boot_stats.txt"));
  EXPECT_TRUE(fs::exists(dir / "PDSI_JJA_00600_002_90cl_1.00wgt_noAR_tr_used.txt"));
  EXPECT_EQ(count_of(read_file(dir / "climate_Stats.txt"), "\r\n"), 3);
}

// The variance-test file is named from the climate file's own name and written in the
// working folder, wherever the climate file lies.
TEST(TestLoopRun, VarianceTestFileInTheWorkingFolder) {
  ScratchDir dir;
  auto lines = fixed_lines();
  lines[0] = "in.d/climate.txt";
  prepare(dir, lines, {Line().text()});
  fs::create_directory(dir / "in.d");
  fs::rename(dir / "climate.txt", dir / "in.d" / "climate.txt");
  const auto r = run_program(boot_exe, dir, use_params);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(read_file(dir / "climate_Stats.txt"), "\r\n"), 3);
  std::vector<std::string> in_folder;
  for (const auto &e : fs::directory_iterator(dir / "in.d"))
    in_folder.push_back(e.path().filename().string());
  EXPECT_EQ(in_folder, std::vector<std::string>{"climate.txt"});
}

// How a runtime parameters line ends a whole run.
TEST(TestLoopRun, StopsOfTheTestLoop) {
  std::vector<std::string> many;
  for (int i = 0; i < 31; ++i)
    many.push_back(Line().text());
  Line nlag0, boot10;
  nlag0.nlag = 0;
  boot10.nboot = 10;
  struct Case {
    const char *what;
    std::string exe;
    std::vector<std::string> tests;
    int status;
    std::string ending;
  } cases[] = {
      {"NLAG 0",
       boot_exe,
       {nlag0.text()},
       1,
       "\n Inadmissible NLAG:      0. Must be -3, -2, -1, 1, 2 or 3. Fix it!\n \n"},
      {"more Tests than mxtst", boot_exe, many, 1,
       "\n > You are trying to run more than the maximum allowable number of Tests:      30\n"
       " > The program will not work. Reduce the runtime parameters lines to this maximum or\n"
       " > get Ix to enlarge the maximum number to run. Say PLEASE and buy Ix a beer.\n \n" +
           exit_pause + "\n"},
      {"bootstrap in the field build",
       field_exe,
       {boot10.text()},
       1,
       "number of ZADovi replications:       0\n"
       " > The program will not work. Reduce the ZADovi replications to this maximum or\n"
       " > get Ix to enlarge the maximum number to run. Say PLEASE and buy Ix a beer.\n \n" +
           exit_pause + "\n"},
      {"a line that does not read",
       boot_exe,
       {Line().text(), "PDSI   5OO"},
       1,
       "\n ERROR READING PARAMETER FILE NTEST LINE:   2\n" + fatal_pause + "\n"},
      {"no runtime parameters line",
       boot_exe,
       {},
       0,
       "\n No spline variance stabilization is being applied.\n \n" + exit_pause + "\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    prepare(dir, fixed_lines(), c.tests);
    const auto r = run_program(c.exe, dir, use_params);
    EXPECT_EQ(r.status, c.status);
    ASSERT_GE(r.out.size(), c.ending.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - c.ending.size()), c.ending) << r.out;
  }
}

// The Colorado network: 42 grid points of monthly precipitation 1901-2019, the water-year
// sum, bootstrap replicates, AR modelling and the power transformation; the run reaches
// every grid point and reads its chronologies.
TEST(TestLoopRun, ColoradoNetwork) {
  const fs::path data = fs::path(VOK_SOURCE_DIR) / ".." / "shared" / "data" / "colorado";
  const char *files[] = {"ppt_co.txt", "coords_co.txt", "headers_co.txt", "CO.crns"};
  for (const char *f : files)
    if (!fs::exists(data / f))
      GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  ScratchDir dir;
  for (const char *f : files)
    fs::create_symlink(fs::absolute(data / f), dir / f);
  auto lines = fixed_lines();
  lines[0] = "ppt_co.txt";
  lines[2] = "coords_co.txt";
  lines[3] = "(2f10.4)";
  lines[5] = "headers_co.txt";
  lines[6] = "1931 2000";
  lines[7] = "1901 1930";
  lines[10] = "000000000111111111112";
  Line l;
  l.nboot = 10;
  std::string text;
  for (const std::string &s : lines)
    text += s + "\r\n";
  write_file(dir / "params.txt", text + l.text() + "\r\n");
  const auto r = run_program(boot_exe, dir, use_params);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - exit_pause.size() - 1), exit_pause + "\n");
  const std::string listing = read_file(dir / "PDSI_OtS_00500_002_90cl_1.00wgt_AR_out.txt");
  EXPECT_EQ(count_of(listing, "PDSI GRID POINT"), 42);
  EXPECT_NE(listing.find("   PDSI GRID POINT    42:"), std::string::npos);
  EXPECT_EQ(count_of(listing, "   ==> PDSI DATA READ:   1901  2019   119 YEARS\r\n"), 42);
  EXPECT_EQ(count_of(listing, "SEASONALIZING REDUCES NUMBER OF YEARS TO:   1902  2019   118\r\n"),
            42);
  EXPECT_EQ(count_of(listing, "    OtS    1931   2000    1  "), 42);
  // Every point reads its chronologies from CO.crns.
  EXPECT_EQ(count_of(listing, "\r\n GRID POINT:"), 42);
  EXPECT_EQ(count_of(listing, "   ==> NUMBER OF SERIES FOUND AND READ IN:"), 42);
  const std::string stats = read_file(dir / "ppt_co_Stats.txt");
  EXPECT_EQ(count_of(stats, "\r\n"), 43);
  EXPECT_EQ(stats.find("NaN"), std::string::npos);
  EXPECT_EQ(stats.find("*"), std::string::npos);
}

} // namespace
