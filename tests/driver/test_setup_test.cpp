// The head of the Test loop: the output-name prefix and per-Test file names, the files a
// Test creates, the run-listing header, the checks of a runtime parameters line and the
// positioning of the climate field file.
#include "driver/test_setup.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/param_file.hpp"
#include "driver/startup.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vok::EndKind;
using vok::test::count_of;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::write_file;

// Fixture folder for this group: SetUp copies three of its inputs into each scratch folder, and
// params() builds params.txt from its params.txt through edited_params.
const fs::path fixtures = vok::test::repo_root() / "tests" / "fixtures" / "tests";

// One runtime parameters line, laid out in its fixed columns.
struct Line {
  // The defaults form the fixture Test that most cases start from. Its names begin
  // PDSI_JJA_00500_010_90cl_1.00wgt_AR_, and the expected file names and echoes below are written
  // for these values, so changing a default changes those expectations too.
  std::string dvar = "PDSI";
  int dist = 500, mins = 10, minfy = 1800, minc = 5, armod = 1, nlag = 2, screen = 90, ntail = 2,
      scale = 2, save = 0;
  double wgt = 1.0;
  int hplp = 0, nboot = 0;
  // Lays the line out in fixed columns: DVAR left-justified in four, then fields of 7, 5, 7, 6, 6,
  // 7, 7, 7, 7, 7, 8 (WGT with three decimals), 7 and 8, 97 characters in all. DvarMustBeAName
  // relies on DVAR's four columns when it cuts the line with substr(4).
  std::string text() const {
    char buf[128];
    // A value wider than its field widens the line rather than being cut. SCREEN 9999999 exactly
    // fills its 7 columns, while DIST 100000 (six digits) still fits in 7.
    std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", dvar.c_str(),
                  dist, mins, minfy, minc, armod, nlag, screen, ntail, scale, save, wgt, hplp,
                  nboot);
    // The 128-byte buffer holds the 97-character line; snprintf would cut anything beyond 127
    // characters.
    return buf;
  }
};

// Fixed line `n` (1-based) replaced by `text`.
using Change = std::pair<int, std::string>; // (line number, text)

// A scratch folder holding the fixture inputs, the console redirected to a file, and the
// stages up to the Test set-up driven directly.
class Setup : public ::testing::Test {
protected:
  // Only the three inputs are copied; params.txt is written by each case through params(), and
  // created() leaves out all four names when it lists what a Test made.
  void SetUp() override {
    for (const char *f : {"climate.txt", "coords.txt", "headers.txt"})
      fs::copy_file(fixtures / f, dir_ / f);
  }
  // Closes every unit a case left open so that no unit is still attached to a file when the
  // scratch folder goes away.
  void TearDown() override { vok::rl::close_all(); }

  // Writes params.txt: the fixture's fixed lines with `changes`, the column-header line,
  // then `tests` as the runtime parameters lines.
  void params(const std::vector<Change> &changes, const std::vector<std::string> &tests) {
    write_file(dir_ / "params.txt", edited_params(fixtures / "params.txt", changes, tests, "\n"));
  }

  // Reads the fixed lines and sets up the first Test. The kind of end when the run stops.
  std::optional<EndKind> first_test(vok::Limits lim = vok::boot_limits) {
    // Every piece of run state is reset, so a case loop can call first_test again and again. Units
    // from the previous case are closed first so none stays attached to a file that is rewritten
    // or deleted.
    vok::rl::close_all();
    st_ = {};
    rs_ = {};
    lists_ = {};
    run_ = {};
    ts_ = {};
    try {
      // The limits are set after init_run_state, so the chosen ones are in force when rdparm and
      // begin_test run.
      vok::init_run_state(st_);
      st_.lim = lim;
      // Unit 8 reads params.txt by its bare name; the file params() wrote into dir_ is found
      // because the scratch folder is entered as the working folder.
      EXPECT_TRUE(vok::rl::open(8, "params.txt", vok::rl::Status::old));
      vok::rdparm(st_, rs_, lists_);
      vok::init_test_run(rs_, lists_, run_);
      // The console offset is taken after rdparm and init_test_run have printed, so setup_console
      // shows only what begin_test wrote.
      mark_ = console().size();
      more_ = vok::begin_test(st_, rs_, lists_, run_, ts_);
    } catch (const vok::RunEnd &e) {
      vok::rl::close_all();
      return e.kind;
    }
    // nullopt means the set-up returned normally; more_ then tells whether a Test was set up or
    // the lines had run out.
    return std::nullopt;
  }

  // The next Test after the first.
  std::optional<EndKind> next_test() {
    try {
      // mark_ is not moved here, so setup_console after next_test shows the output of both
      // set-ups.
      more_ = vok::begin_test(st_, rs_, lists_, run_, ts_);
    } catch (const vok::RunEnd &e) {
      vok::rl::close_all();
      return e.kind;
    }
    return std::nullopt;
  }

  // The whole text the capture has taken since con_ was made, including the output of earlier
  // cases in the same fixture.
  std::string console() { return con_.text(); }
  // What the Test set-up wrote to the console.
  std::string setup_console() { return console().substr(mark_); }

  // Names of the files in the scratch folder that the Test created.
  std::set<std::string> created() {
    // Closing the units first makes the files complete on disk. It also detaches the Test's units,
    // so nothing can be written through them after a call to created().
    vok::rl::close_all();
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_.path())) {
      const std::string n = e.path().filename().string();
      // Anything other than the four inputs counts as created by the Test, including files of
      // earlier cases that were not removed.
      if (n != "climate.txt" && n != "coords.txt" && n != "headers.txt" && n != "params.txt")
        names.insert(n);
    }
    return names;
  }

  // Declared first, so the scratch folder is made before the console capture and dropped after it.
  vok::test::ScratchDir dir_{vok::test::ScratchDir::enter};
  vok::test::ConsoleCapture con_;
  // Offset in console() where the current set-up's output begins.
  std::size_t mark_ = 0;
  // Result of the last begin_test: false once the runtime parameters lines are used up, as the
  // third call in TestsInSequence shows.
  bool more_ = false;
  vok::RunState st_;
  vok::RunSettings rs_;
  vok::InputLists lists_;
  vok::TestRun run_;
  vok::TestState ts_;
};

// The names are padded with blanks to a fixed length; this drops the trailing blanks. For an
// all-blank string, find_last_not_of gives npos, npos + 1 wraps to 0, and the result is empty.
std::string trimmed(const std::string &s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// The prefix and the per-Test names over the fields that build them, with the zero fill
// of DIST, MINS and SCREEN by value.
TEST(TestNames, PrefixAndPerTestNames) {
  // Each case gives the fields that shape the name. ARMOD 1 gives AR, while 0 and -1 give noAR;
  // positive HPLP adds _hp, negative adds _lp and 0 adds nothing. WGT 9.999 would print as 10.00,
  // which does not fit its four columns, so the field shows ****.
  struct Case {
    Line line;
    const char *season;
    const char *prefix;
    const char *mod_stat;
  };
  const auto line = [](int dist, int mins, int screen, double wgt, int armod, int hplp) {
    Line l;
    l.dist = dist, l.mins = mins, l.screen = screen, l.wgt = wgt, l.armod = armod, l.hplp = hplp;
    return l;
  };
  const Case cases[] = {
      {line(500, 10, 90, 1.0, 1, 0), "JJA", "PDSI_JJA_00500_010_90cl_1.00wgt_AR_out.txt",
       "PDSI_JJA_00500_010_90cl_1.00wgt_AR_mod_stat.txt"},
      {line(5, 1, 5, 0.0, 0, 0), "OtS", "PDSI_OtS_000 5_001_05cl_0.00wgt_noAR_out.txt",
       "PDSI_OtS_000 5_001_05cl_0.00wgt_noAR_mod_stat.txt"},
      {line(50, 9, 10, 0.5, -1, 3), "JJA", "PDSI_JJA_00050_009_10cl_0.50wgt_noAR_hp_out.txt",
       "PDSI_JJA_00050_009_10cl_0.50wgt_noAR_hp_mod_stat.txt"},
      {line(1234, 99, 99, 2.25, 1, -3), "J2J", "PDSI_J2J_01234_099_99cl_2.25wgt_AR_lp_out.txt",
       "PDSI_J2J_01234_099_99cl_2.25wgt_AR_lp_mod_stat.txt"},
      {line(12345, 100, 95, 1.0, 0, -20), "MON", "PDSI_MON_12345_100_95cl_1.00wgt_noAR_lp_out.txt",
       "PDSI_MON_12345_100_95cl_1.00wgt_noAR_lp_mod_stat.txt"},
      {line(999, 0, 0, 9.999, 1, 10), "JUN", "PDSI_JUN_00999_000_00cl_****wgt_AR_hp_out.txt",
       "PDSI_JUN_00999_000_00cl_****wgt_AR_hp_mod_stat.txt"},
  };
  for (const Case &c : cases) {
    Line l = c.line;
    // RuntimeLine is filled directly, so output_prefix is checked without going through
    // params.txt. The cast matches WGT's float field, and 2.25 and 1.0 are exact in float.
    vok::RuntimeLine rl;
    rl.dvar = l.dvar, rl.dist = l.dist, rl.mins = l.mins, rl.screen = l.screen;
    rl.wgt = static_cast<float>(l.wgt), rl.armod = l.armod, rl.hplp = l.hplp;
    const std::string prefix = vok::output_prefix(rl, c.season);
    SCOPED_TRACE(c.prefix);
    // Both names are always padded to 60 characters, whatever their trimmed length.
    EXPECT_EQ(prefix.size(), 60u);
    EXPECT_EQ(trimmed(prefix), c.prefix);
    // test_file_name takes ARMOD and HPLP on their own, and the expected name shows it rebuilds
    // the same AR and hp/lp part before swapping out.txt for the given ending.
    const std::string mod = vok::test_file_name(prefix, l.armod, l.hplp, "mod_stat.txt");
    EXPECT_EQ(mod.size(), 60u);
    EXPECT_EQ(trimmed(mod), c.mod_stat);
  }
}

TEST(TestNames, VarianceTestFileAndLabels) {
  // The name is the last component's part before its last dot plus _Stats.txt. "field.v2.dat"
  // keeps "field.v2", and "nodot" has no dot, so the part before _Stats.txt is empty.
  EXPECT_EQ(trimmed(vok::stats_file_name("climate.txt")), "climate_Stats.txt");
  EXPECT_EQ(trimmed(vok::stats_file_name("field.v2.dat")), "field.v2_Stats.txt");
  EXPECT_EQ(trimmed(vok::stats_file_name("nodot")), "_Stats.txt");
  // Folders are dropped: the file goes to the working folder, and a "." of a folder
  // name is no extension.
  EXPECT_EQ(trimmed(vok::stats_file_name("data/PDSI.txt")), "PDSI_Stats.txt");
  EXPECT_EQ(trimmed(vok::stats_file_name("../clim.d/ppt.v2.txt")), "ppt.v2_Stats.txt");
  EXPECT_EQ(trimmed(vok::stats_file_name("../clim")), "_Stats.txt");
  EXPECT_EQ(trimmed(vok::stats_file_name("/abs/dir.x/field")), "_Stats.txt");
  // 50 characters of stem plus the 10 of "_Stats.txt" fill the 60 exactly; the check is on the
  // padded length.
  EXPECT_EQ(vok::stats_file_name(std::string(50, 'x') + ".txt").size(), 60u);

  struct Case {
    int item, value;
    const char *label;
  } cases[] = {{1, 0, "!PREDICTOR SEARCH RADIUS IN KILOMETERS"},
               {5, 1941, "!FIRST/LAST YEARS OF CALIBRATION PERIOD"},
               {8, 1, "!SCREEN WITH ONE-TAILED HYPOTHESIS TEST"},
               {8, 2, "!SCREEN WITH TWO-TAILED HYPOTHESIS TEST"},
               {8, -1, ""},
               {9, 0, "!FAST NON-ROBUST PCR PROCEDURES"},
               {9, 1, "!SLOW BUT ROBUST PCR PROCEDURES"},
               {9, 2, ""},
               {10, 0, "!bloody hell if i know!"}};
  // The label starts as "left over" so that the blank expectations prove parlbl overwrites it.
  // Values without a label, such as item 8 with -1 and item 9 with 2, give 100 blanks.
  for (const Case &c : cases) {
    std::string label = "left over";
    vok::parlbl(c.item, c.value, label);
    EXPECT_EQ(label, vok::rl::fixlen(c.label, 100)) << c.item << " " << c.value;
  }
}

// Which files a Test creates, by SAVE, NBOOT and the power transformation; the headers of
// the tables they start with.
TEST_F(Setup, FilesOfATest) {
  // The prefix of the default Line with season JJA; each result file name is this prefix plus its
  // own ending.
  const std::string p = "PDSI_JJA_00500_010_90cl_1.00wgt_AR_";
  const std::set<std::string> standard = {p + "out.txt",         p + "mod_stat.txt",
                                          p + "mod1_stat.txt",   p + "mod2_stat.txt",
                                          p + "nest_screen.txt", "climate_Stats.txt"};
  // Files expected only when SAVE is at least 1, once it has been brought into range.
  std::set<std::string> saved = {p + "tr_used.txt"};
  for (const char *s : {"crns", "core", "crsq", "cvre", "vrsq", "vre", "vce", "rmse"})
    saved.insert(p + "dec_" + s + ".txt");
  // Files expected whenever NBOOT is nonzero, whatever its sign, as the NBOOT -20 case shows.
  const std::set<std::string> boot = {p + "boot_stat.txt", p + "boot_stats.txt"};
  // The expected set is the union of parts plus extra. save_echoed is SAVE after adjustment: 7 and
  // -1 both become 1, and a power transformation of YES swaps dec_recs for dec_ptrecs and
  // dec_iptrecs.
  struct Case {
    const char *what;
    int save, nboot;
    const char *power;
    std::vector<std::set<std::string>> parts;
    std::set<std::string> extra;
    int save_echoed;
  } cases[] = {
      {"SAVE 0", 0, 0, "NO", {standard}, {}, 0},
      {"SAVE 1", 1, 0, "NO", {standard, saved}, {p + "dec_recs.txt"}, 1},
      {"SAVE 2, NBOOT 20, power",
       2,
       20,
       "YES",
       {standard, saved, boot},
       {p + "dec_ptrecs.txt", p + "dec_iptrecs.txt"},
       2},
      {"SAVE 7 becomes 1, NBOOT -20",
       7,
       -20,
       "NO",
       {standard, saved, boot},
       {p + "dec_recs.txt"},
       1},
      {"SAVE -1 becomes 1, power",
       -1,
       0,
       "YES",
       {standard, saved},
       {p + "dec_ptrecs.txt", p + "dec_iptrecs.txt"},
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Files from the previous case are removed so the created() check sees only this case's files;
    // created() also closes the units before they are removed.
    for (const std::string &f : created())
      fs::remove(dir_ / f);
    Line l;
    l.save = c.save;
    l.nboot = c.nboot;
    params({{15, c.power}}, {l.text()});
    ASSERT_EQ(first_test(), std::nullopt) << console();
    EXPECT_TRUE(more_);
    // save_switch is 1 for any adjusted SAVE of 1 or 2; point_tables is 1 only for 2.
    EXPECT_EQ(ts_.line.save, c.save_echoed);
    EXPECT_EQ(ts_.save_switch, c.save_echoed >= 1 ? 1 : 0);
    EXPECT_EQ(ts_.point_tables, c.save_echoed == 2 ? 1 : 0);
    const std::string echo = setup_console();
    char save_field[16];
    // In the echo, SAVE in seven columns is followed by WGT. For SAVE 7 this looks for "      1
    // 1.000", which proves the echo shows the adjusted value and not what was typed.
    std::snprintf(save_field, sizeof save_field, "%7d   1.000", c.save_echoed);
    EXPECT_NE(echo.find(save_field), std::string::npos) << echo;
    std::set<std::string> expected = c.extra;
    for (const auto &part : c.parts)
      expected.insert(part.begin(), part.end());
    EXPECT_EQ(created(), expected);

    const std::string stat_head =
        "   GPT    LAT    LON   MON  MOD  IFYR  ILYR   DIS  NSR  NTR  EIG  EV1  ORD   WRSQ   "
        "WCVRE   WR2    WRR     WRE     WCE    AR1    CRSQ    CVRE   VR2    VRR     VRE     VCE"
        "     RMSE\r\n";
    // Result files end their lines with CR LF, while the console text uses a bare newline.
    EXPECT_EQ(read_file(dir_ / (p + "mod_stat.txt")), stat_head);
    EXPECT_EQ(read_file(dir_ / (p + "mod1_stat.txt")),
              "   LAT    LON     CRSQ    CVRE    VRSQ     VRE     VCE     RMSE\r\n");
    const std::string console_head =
        "   NUM   GPT    LAT    LON   MON  MOD  IFYR  ILYR   DIS  NSR  NTR  EIG  EV1  ORD   RSQ "
        "   CVRE   NYV    R2     RR      RE      CE       RMSE";
    EXPECT_EQ(read_file(dir_ / (p + "mod2_stat.txt")), console_head + "\r\n");
    // The same column header goes to the console after a blank line, with the console's own line
    // end.
    EXPECT_NE(echo.find("\n\n" + console_head + "\n"), std::string::npos);
    EXPECT_EQ(read_file(dir_ / "climate_Stats.txt"),
              "    LAT    LON    CALAVE    VERAVE     CALVAR      VERVAR     FRATIO    PROB\r\n");
    // nest_screen.txt is created but left empty by the set-up.
    EXPECT_EQ(read_file(dir_ / (p + "nest_screen.txt")), "");
    // The bootstrap tables exist only for nonzero NBOOT; boot_stat.txt starts with the same header
    // as mod_stat.txt.
    if (c.nboot != 0) {
      EXPECT_EQ(read_file(dir_ / (p + "boot_stat.txt")), stat_head);
      EXPECT_EQ(read_file(dir_ / (p + "boot_stats.txt")),
                "   NUM    LAT    LON    MOD   IFY   ILY  CRSQMD  CRSQ05  CRSQ95  CVREMD  CVRE05"
                "  CVRE95  VRSQMD  VRSQ05  VRSQ95  VRRQMD  VRRQ05  VRRQ95   VREMD   VRE05   VRE95"
                "   VCEMD   VCE05   VCE95   RMSMD   RMS05   RMS95\r\n");
    }
  }
}

// A result file is written from its start whatever the unit held: the same file under the
// same name (which an open alone would go on writing), another file (left whole), or nothing
// while a file stands under the name.
TEST(CreateFile, WritesTheFileFromItsStart) {
  // held names the file unit 30 has open before create_file is called; an empty name leaves the
  // unit closed.
  struct Case {
    const char *what;
    std::string held; // the file the unit is writing first; empty: none
  } cases[] = {{"the same file", "t.txt"}, {"another file", "other.txt"}, {"no file", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scratch folder per case, so t.txt always starts as the one line written next.
    vok::test::ScratchDir dir(vok::test::ScratchDir::enter);
    write_file("t.txt", "a file that stood there\n");
    if (!c.held.empty()) {
      ASSERT_TRUE(vok::rl::open(30, c.held, vok::rl::Status::unknown));
      vok::rl::write(30, "(a)", "earlier");
    }
    // Whatever unit 30 held, the expected "new\r\n" shows t.txt is truncated and written from its
    // start. In the other-file case, other.txt keeps its "earlier\r\n".
    vok::create_file(30, "t.txt");
    vok::rl::write(30, "(a)", "new");
    vok::rl::close(30);
    EXPECT_EQ(read_file("t.txt"), "new\r\n");
    if (c.held == "other.txt") {
      EXPECT_EQ(read_file("other.txt"), "earlier\r\n");
    }
  }
}

// The run-listing header of the fixture Test, line by line.
TEST_F(Setup, RunListingHeader) {
  // No changes to the fixed lines, and the default Line is the single Test.
  params({}, {Line().text()});
  ASSERT_EQ(first_test(), std::nullopt) << console();
  // Closing the units makes the listing complete on disk before it is read.
  vok::rl::close_all();
  const std::string label_pad(50, ' ');
  // Parameter labels are always padded to 100 columns, as parlbl leaves them.
  const auto lbl = [&](const std::string &s) { return vok::rl::fixlen(s, 100); };
  // The listing opens with a blank line and a rule of 99 '=' characters. The numbered items carry
  // the fixture's values from the fixed lines and the default Line (500, 10, the two periods, 90
  // and 2), each followed by its padded label.
  const std::string expected =
      "\r\n " + std::string(99, '=') + "\r\n\r\n" +
      " [ 1] TREE-RING SEARCH RADIUS       500        " +
      lbl("!PREDICTOR SEARCH RADIUS IN KILOMETERS") + "\r\n" +
      " [ 2] MINIMUM NUMBER OF SERIES       10        " +
      lbl("!MINIMUM NUMBER OF PREDICTORS TO FIND") + "\r\n" +
      " [ 3] CALIBRATION PERIOD         1941  1960    " +
      lbl("!FIRST/LAST YEARS OF CALIBRATION PERIOD") + "\r\n" +
      " [ 4] VERIFICATION PERIOD        1921  1940    " +
      lbl("!FIRST/LAST YEARS OF VERIFICATION PERIOD") + "\r\n" +
      " [ 5] SCREENING CRITERION            90        " +
      lbl("!SCREENING SIGNIFICANCE LEVEL (PERCENT)") + "\r\n" +
      " [ 6] HYPOTHESIS TEST TAILS           2        " +
      lbl("!SCREEN WITH TWO-TAILED HYPOTHESIS TEST") + "\r\n" +
      "\r\n CLIMATE VARIABLE FILE OPENED:       " + vok::rl::fixlen("climate.txt", 50) + "\r\n" +
      " NUMBER OF CLIMATE GRID POINTS READ:        3\r\n" +
      " NUMBER OF TREE-RING HEADERS READ:          3\r\n" + "\r\n " +
      vok::rl::fixlen("JFMAMJJASONDJFMAMJJASOND", 40) + "\r\n " + vok::rl::fixlen("00000113", 24) +
      "\r\n" + "\r\n SEASON CONCURRENT WITH GROWTH TO BE RECONSTRUCTED:   8  6  8  3  JJA\r\n" +
      "\r\n CLIMATE DATA IN ORIGINAL UNITS AS READ IN ARE RECONSTRUCTED\r\n" +
      "\r\n CLIMATE DATA PREWHITENING BASED ON A CALIBRATION PERIOD AR MODEL:  1941 1960\r\n" +
      "\r\n AIC REGRESSION MODEL ORDER SELECTION CRITERION USED\r\n" +
      "\r\n NO BACKTRACKING TO BEST VERIFIED, MOST PARSIMONIOUS, MODEL USED\r\n" +
      "\r\n MINIMUM ACCEPTIBLE CORRELATION BETWEEN NESTS:  0.50\r\n" +
      "\r\n NO SPLINE VARIANCE STABILIZATION APPLIED TO THE RECONSTRUCTIONS\r\n";
  // The listing is the out.txt file, and its whole text is compared, so any added or reordered
  // line fails the check.
  EXPECT_EQ(read_file(dir_ / "PDSI_JJA_00500_010_90cl_1.00wgt_AR_out.txt"), expected);
}

// The lines of the header that depend on the settings and the line.
TEST_F(Setup, RunListingHeaderVariants) {
  struct Case {
    const char *what;
    std::vector<Change> changes;
    Line line;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // ar0 switches AR modelling off and tails gives NTAIL -1, whose label parlbl leaves blank; the
  // other cases use the default Line.
  Line ar0, tails;
  ar0.armod = 0;
  tails.ntail = -1;
  // Changes refer to fixed lines by number: 11 is the season mask, 9 the AR period choice, 13 the
  // order criterion, 14 backtracking and 18 the spline stabilisation. A cross-year mask leaves out
  // every SEASON line, and a stabilisation of -5 reads as none.
  const Case cases[] = {
      {"previous-year season",
       {{11, "0000011300000000"}},
       {},
       {"\r\n SEASON SOLELY IN PREVIOUS YEAR TO BE RECONSTRUCTED:  16  6  8  3  JJA\r\n"},
       {}},
      {"following-year season",
       {{11, "000000000000113"}},
       {},
       {"\r\n SEASON SOLELY IN FOLLOWING YEAR TO BE RECONSTRUCTED:  15 13 15  3  JFM\r\n"},
       {}},
      {"season across the two years", {{11, "000000000111111111112"}}, {}, {}, {"SEASON"}},
      {"anomalies",
       {{12, "YES"}, {15, "NO"}},
       {},
       {"\r\n CLIMATE DATA ANOMALIES FROM FULL PERIOD ARE RECONSTUCTED\r\n"},
       {"ORIGINAL UNITS"}},
      {"AR model over the whole record",
       {{9, "2"}},
       {},
       {"\r\n CLIMATE DATA PREWHITENING BASED ON A FULL DATA PERIOD AR MODEL:  1921 1960\r\n"},
       {}},
      {"no AR modelling", {}, ar0, {}, {"PREWHITENING"}},
      {"one-sided tails label blank",
       {},
       tails,
       {" [ 6] HYPOTHESIS TEST TAILS          -1        " + std::string(100, ' ') + "\r\n"},
       {}},
      {"t=1, backtracking, stabilisation",
       {{13, "1"}, {14, "YES"}, {18, "150"}},
       {},
       {"\r\n t=1 REGRESSION MODEL ORDER SELECTION CRITERION USED\r\n",
        "\r\n BACKTRACKING TO BEST VERIFIED, MOST PARSIMONIOUS, MODEL USED\r\n",
        "\r\n SPLINE VARIANCE STABILIZATION APPLIED TO THE RECONSTRUCTIONS:  150YRS\r\n"},
       {}},
      {"BIC, negative stabilisation",
       {{13, "3"}, {18, "-5"}},
       {},
       {"\r\n BIC REGRESSION MODEL ORDER SELECTION CRITERION USED\r\n",
        "\r\n NO SPLINE VARIANCE STABILIZATION APPLIED TO THE RECONSTRUCTIONS\r\n"},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    params(c.changes, {c.line.text()});
    ASSERT_EQ(first_test(), std::nullopt) << console();
    vok::rl::close_all();
    // ts_.prefix trimmed is the listing's own name, the one ending in out.txt.
    const std::string listing = read_file(dir_ / trimmed(ts_.prefix));
    ASSERT_FALSE(listing.empty());
    for (const std::string &s : c.present)
      EXPECT_NE(listing.find(s), std::string::npos) << s << "\n" << listing;
    for (const std::string &s : c.absent)
      EXPECT_EQ(listing.find(s), std::string::npos) << s;
  }
}

// DVAR begins every result name: a backslash, a DEL, an escape or a TAB within its four
// columns stops the run, the echo and the message showing the control characters in caret
// notation and the message naming the line of the file; names with dots, blanks or letters
// beyond ASCII are accepted.
TEST_F(Setup, DvarMustBeAName) {
  struct Case {
    const char *what;
    std::string line;
    std::string echo;    // DVAR in the echo of a refused line
    std::string message; // DVAR in the message; empty when the line is accepted
  };
  // The default line with its four DVAR columns cut off, so each case supplies its own DVAR.
  const std::string rest = Line().text().substr(4);
  // In the TAB case, the DVAR part is 3 characters and 4 more are cut from the DIST field. For the
  // echo to show "PD" and DIST 500, the TAB must stand for the blanks up to column 8, which puts
  // 500 in columns 9 to 11 as in the fixed layout. The echo shows the expanded columns, while the
  // message shows the TAB as ^I.
  const Case cases[] = {
      {"backslash", "a\\b " + rest, "a\\b ", "a\\b "},
      {"DEL", "P\x7fSI" + rest, "P^?SI", "P^?SI"},
      {"escape", "\x1b[2J" + rest, "^[[2J", "^[[2J"},
      {"TAB in column 3", "PD\t" + rest.substr(4), "PD  ", "PD^I"},
      {"dots", "..  " + rest, "", ""},
      {"blanks", "    " + rest, "", ""},
      {"UTF-8 letter", "T\xc2\xba " + rest, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    params({}, {c.line});
    const auto end = first_test();
    const std::string out = setup_console();
    // An empty message marks an accepted DVAR: the set-up ends normally and the listing exists
    // under the name built from it.
    if (c.message.empty()) {
      EXPECT_EQ(end, std::nullopt) << out;
      EXPECT_TRUE(fs::exists(dir_ / trimmed(ts_.prefix))) << ts_.prefix;
      continue;
    }
    EXPECT_EQ(end, EndKind::validation);
    // The echo of the refused line comes before the message and shows the season and the first
    // fields as usual.
    EXPECT_NE(out.find("\n Test:   1    " + c.echo + "  JJA    500   10"), std::string::npos)
        << out;
    const std::string message = "\n Inadmissible DVAR \"" + c.message +
                                "\" on line 20 of params.txt.\n DVAR begins every result "
                                "file name: no /, \\ or control characters. Fix it!\n";
    // The message must end the output. std::min keeps the start position from going below zero
    // when the output is shorter than the message.
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), message.size())), message);
    // A refused DVAR stops the run before any result file is made.
    EXPECT_EQ(created(), std::set<std::string>{});
  }
}

// Each way a runtime parameters line stops the run, and the values accepted at the edges.
TEST_F(Setup, ChecksOfTheLine) {
  struct Case {
    const char *what;
    std::vector<Change> changes;
    std::string line;
    vok::Limits lim;
    std::optional<EndKind> end;
    std::string message;
  };
  // Builds a line from the defaults with one change applied by set, so each case differs from the
  // fixture Test in the fields it names.
  const auto with = [](auto set) {
    Line l;
    set(l);
    return l.text();
  };
  // boot_limits allows 300 bootstrap replications, as the messages of the NBOOT cases show.
  const vok::Limits boot = vok::boot_limits;
  // Validation cases name the value and its range. Limit cases print a three-line notice, of which
  // some cases check only the tail. A line that cannot be read ends the run as fatal.
  const Case cases[] = {
      {"ARMOD 2",
       {},
       with([](Line &l) { l.armod = 2; }),
       boot,
       EndKind::validation,
       "\n Inadmissible ARMOD:      2. Must be -1, 0 or 1. Fix it!\n"},
      {"ARMOD -2",
       {},
       with([](Line &l) { l.armod = -2; }),
       boot,
       EndKind::validation,
       "\n Inadmissible ARMOD:     -2. Must be -1, 0 or 1. Fix it!\n"},
      {"NLAG 0",
       {},
       with([](Line &l) { l.nlag = 0; }),
       boot,
       EndKind::validation,
       "\n Inadmissible NLAG:      0. Must be -3, -2, -1, 1, 2 or 3. Fix it!\n"},
      {"NLAG 4",
       {},
       with([](Line &l) { l.nlag = 4; }),
       boot,
       EndKind::validation,
       "\n Inadmissible NLAG:      4. Must be -3, -2, -1, 1, 2 or 3. Fix it!\n"},
      {"NLAG -4",
       {},
       with([](Line &l) { l.nlag = -4; }),
       boot,
       EndKind::validation,
       "\n Inadmissible NLAG:     -4. Must be -3, -2, -1, 1, 2 or 3. Fix it!\n"},
      {"NTAIL 0",
       {},
       with([](Line &l) { l.ntail = 0; }),
       boot,
       EndKind::validation,
       "\n Inadmissible NTAIL:      0. Must be -1, 1 or 2. Fix it!\n"},
      {"NTAIL -2",
       {},
       with([](Line &l) { l.ntail = -2; }),
       boot,
       EndKind::validation,
       "\n Inadmissible NTAIL:     -2. Must be -1, 1 or 2. Fix it!\n"},
      {"SCALE 0",
       {},
       with([](Line &l) { l.scale = 0; }),
       boot,
       EndKind::validation,
       "\n Inadmissible SCALE:      0. Must be 1 or 2. Fix it!\n"},
      {"SCALE 3",
       {},
       with([](Line &l) { l.scale = 3; }),
       boot,
       EndKind::validation,
       "\n Inadmissible SCALE:      3. Must be 1 or 2. Fix it!\n"},
      // The fields the file names hold, in the ranges their name fields hold.
      {"DIST -500",
       {},
       with([](Line &l) { l.dist = -500; }),
       boot,
       EndKind::validation,
       "\n Inadmissible DIST: -500. Must be 0 to 99999. Fix it!\n"},
      {"DIST 100000",
       {},
       with([](Line &l) { l.dist = 100000; }),
       boot,
       EndKind::validation,
       "\n Inadmissible DIST: 100000. Must be 0 to 99999. Fix it!\n"},
      {"MINS -5",
       {},
       with([](Line &l) { l.mins = -5; }),
       boot,
       EndKind::validation,
       "\n Inadmissible MINS: -5. Must be 0 to 999. Fix it!\n"},
      {"MINS 1000",
       {},
       with([](Line &l) { l.mins = 1000; }),
       boot,
       EndKind::validation,
       "\n Inadmissible MINS: 1000. Must be 0 to 999. Fix it!\n"},
      {"SCREEN 100",
       {},
       with([](Line &l) { l.screen = 100; }),
       boot,
       EndKind::validation,
       "\n Inadmissible SCREEN: 100. Must be -99 to 99. Fix it!\n"},
      {"SCREEN -100",
       {},
       with([](Line &l) { l.screen = -100; }),
       boot,
       EndKind::validation,
       "\n Inadmissible SCREEN: -100. Must be -99 to 99. Fix it!\n"},
      {"SCREEN 9999999",
       {},
       with([](Line &l) { l.screen = 9999999; }),
       boot,
       EndKind::validation,
       "\n Inadmissible SCREEN: 9999999. Must be -99 to 99. Fix it!\n"},
      {"WGT -0.5",
       {},
       with([](Line &l) { l.wgt = -0.5; }),
       boot,
       EndKind::validation,
       "\n Inadmissible WGT:    -0.500. Must be 0 to 9.99. Fix it!\n"},
      {"WGT 9.995",
       {},
       with([](Line &l) { l.wgt = 9.995; }),
       boot,
       EndKind::validation,
       "\n Inadmissible WGT:     9.995. Must be 0 to 9.99. Fix it!\n"},
      {"NBOOT above mxb",
       {},
       with([](Line &l) { l.nboot = 301; }),
       boot,
       EndKind::limit,
       "\n > You are trying to perform more than the maximum allowable number of ZADovi "
       "replications:     300\n"
       " > The program will not work. Reduce the ZADovi replications to this maximum or\n"
       " > get Ix to enlarge the maximum number to run. Say PLEASE and buy Ix a beer.\n"},
      {"NBOOT below -mxb",
       {},
       with([](Line &l) { l.nboot = -301; }),
       boot,
       EndKind::limit,
       "replications:     300\n"},
      {"NBOOT in the build without bootstrap",
       {},
       with([](Line &l) { l.nboot = -10; }),
       vok::field_limits,
       EndKind::limit,
       "replications:       0\n"},
      {"more climate years than mxp",
       {},
       Line().text(),
       vok::Limits{50, 39, 2100, 600, 30, 300, 150},
       EndKind::limit,
       "\n > You are trying to read in more than the maximum allowable climate "
       "years:      39\n"},
      {"a line that does not read",
       {},
       "PDSI    5x0   10",
       boot,
       EndKind::fatal,
       "\n ERROR READING PARAMETER FILE NTEST LINE:   1\n"},
      {"calibration ends after the climate",
       {{7, "1941 1961"}},
       Line().text(),
       boot,
       EndKind::validation,
       "\n Calibration period  1941  1961 ends after the last climate year  1960. Fix it!\n"},
      {"verification before the climate",
       {{8, "1900 1920"}},
       Line().text(),
       boot,
       EndKind::validation,
       "\n Verification period  1900  1920 ends before the first year of seasonal climate  1921. "
       "Fix it!\n"},
      {"verification before the seasonal data",
       {{8, "1900 1921"}, {11, "000000000111111111112"}},
       Line().text(),
       boot,
       EndKind::validation,
       "\n Verification period  1900  1921 ends before the first year of seasonal climate  1922. "
       "Fix it!\n"},
      // Accepted.
      {"NBOOT at mxb", {}, with([](Line &l) { l.nboot = 300; }), boot, std::nullopt, ""},
      {"NBOOT at -mxb", {}, with([](Line &l) { l.nboot = -300; }), boot, std::nullopt, ""},
      {"every admissible ARMOD, NLAG, NTAIL, SCALE",
       {},
       with([](Line &l) { l.armod = -1, l.nlag = -3, l.ntail = -1, l.scale = 1; }),
       boot,
       std::nullopt,
       ""},
      {"the lowest DIST, MINS, SCREEN and WGT",
       {},
       with([](Line &l) { l.dist = 0, l.mins = 0, l.screen = -99, l.wgt = 0.0; }),
       boot,
       std::nullopt,
       ""},
      {"the highest DIST, MINS, SCREEN and WGT",
       {},
       with([](Line &l) { l.dist = 99999, l.mins = 999, l.screen = 99, l.wgt = 9.99; }),
       boot,
       std::nullopt,
       ""},
      {"periods starting before the climate",
       {{7, "1900 1960"}, {8, "1900 1921"}},
       Line().text(),
       boot,
       std::nullopt,
       ""},
  };
  // Each case rewrites params.txt and reruns the set-up from scratch through first_test.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    params(c.changes, {c.line});
    EXPECT_EQ(first_test(c.lim), c.end);
    const std::string out = setup_console();
    // For every stop, the message appears somewhere in the set-up output; validation stops are
    // checked more closely below.
    if (c.end) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    if (c.end == EndKind::validation) {
      // The echo of the line comes first.
      EXPECT_NE(out.find(" Test:   1    PDSI  "), std::string::npos) << out;
      // The message is the last thing written, so the output's tail must equal it exactly.
      EXPECT_EQ(out.substr(out.size() - c.message.size()), c.message);
    }
  }
}

// NBOOT from 1 to 9 runs as 0 with one line saying so; its echo shows what was typed.
TEST_F(Setup, SmallNbootRunsWithoutBootstrap) {
  // 5 and -9 fall below ten in size and are cut to 0; 10 and -10 are kept.
  for (int nboot : {5, -9, 10, -10}) {
    SCOPED_TRACE(nboot);
    Line l;
    l.nboot = nboot;
    params({}, {l.text()});
    ASSERT_EQ(first_test(), std::nullopt);
    const std::string out = setup_console();
    char echo[40], note[90];
    // The tail of the echo: WGT, then HPLP 0 in seven columns, then NBOOT in eight, showing the
    // value typed and not the one used.
    std::snprintf(echo, sizeof echo, "1.000      0%8d\n", nboot);
    std::snprintf(note, sizeof note,
                  "\n NBOOT%3d is below 10 replications: this Test runs with NBOOT 0.\n", nboot);
    EXPECT_NE(out.find(echo), std::string::npos) << out;
    const bool small = nboot > -10 && nboot < 10;
    EXPECT_EQ(count_of(out, note), small ? 1 : 0) << out;
    // ts_.nboot is 0 for the small values and otherwise what was typed; climate_copies is set only
    // for -10 and below, here -10.
    EXPECT_EQ(ts_.nboot, small ? 0 : nboot);
    EXPECT_EQ(ts_.climate_copies, nboot <= -10);
    EXPECT_EQ(fs::exists(dir_ / "PDSI_JJA_00500_010_90cl_1.00wgt_AR_boot_stat.txt"), !small);
    // Units are closed before the Test's PDSI files are removed, so each case's boot_stat check
    // sees only its own files.
    vok::rl::close_all();
    for (const auto &e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("PDSI", 0) == 0)
        fs::remove(e.path());
  }
}

// The echo of the line, the filter lines on the console and the derived values.
TEST_F(Setup, EchoAndDerivedValues) {
  // Of these cases, 5 and -20 switch the spline filter on and 0 and 4 do not. The console text is
  // searched as a substring, so for 4 only the first line is checked.
  struct Case {
    int hplp;
    const char *console;
    int filter;
  } cases[] = {
      {0,
       "\n No time-dependent reconstruction is being done:\n"
       " No spline high-pass or low-pass filtering applied.\n",
       0},
      {4, "\n No time-dependent reconstruction is being done:\n", 0},
      {5,
       "\n Osborn-Briffa time-dependent climate reconstruction:\n"
       " Spline high-pass filtering is applied:     5 years\n",
       1},
      {-20,
       "\n Osborn-Briffa time-dependent climate reconstruction:\n"
       " Spline low-pass filtering is applied:     20 years\n",
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.hplp);
    Line l;
    l.hplp = c.hplp;
    // MINFY 1950 lies after the verification start of 1921, and the checks below show it is
    // lowered to 1921. WGT 0.0 leaves weight_switch at 0.
    l.minfy = 1950;
    l.wgt = 0.0;
    params({}, {l.text()});
    ASSERT_EQ(first_test(), std::nullopt);
    const std::string out = setup_console();
    EXPECT_NE(out.find(c.console), std::string::npos) << out;
    char echo[400];
    std::snprintf(
        echo, sizeof echo,
        "\n              DVAR  MON   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  "
        "SCALE  SAVE    WGT   HPLP   NBOOT\n"
        " Test:   1    PDSI  JJA    500   10   1950     5     1      2     90      2"
        "      2      0   0.000%7d       0\n",
        c.hplp);
    EXPECT_NE(out.find(echo), std::string::npos) << out;
    EXPECT_EQ(ts_.filter_switch, c.filter);
    EXPECT_EQ(ts_.predictand_ar, 1);
    EXPECT_EQ(ts_.predictor_ar, 1);
    EXPECT_EQ(ts_.ar_text, "YES");
    EXPECT_EQ(ts_.scale_text, "YES");
    EXPECT_EQ(ts_.weight_switch, 0);
    EXPECT_EQ(ts_.monthly, 'N');
    // The expected last year needed is 2 + 1960 - 1 = 1961 for the fixture Test.
    EXPECT_EQ(ts_.required_last, 2 + 1960 - 1);
    EXPECT_EQ(ts_.minfy, 1921); // lowered to the earlier first year, the verification's
    // 40 years span 1921 to 1960, the verification start to the calibration end.
    EXPECT_EQ(ts_.nyears, 40);
    EXPECT_EQ(ts_.first_year, 1921);
    EXPECT_EQ(ts_.last_year, 1960);
    EXPECT_EQ(run_.params.period(3).first, 1710);
    EXPECT_EQ(run_.params.period(3).last, 1960);
    EXPECT_EQ(run_.params.period(4).first, 1941);
    EXPECT_EQ(run_.params(17, 1), 0);
    // The search radius is DIST as a float, 500 for the default Line.
    EXPECT_FLOAT_EQ(ts_.radius, 500.0f);
  }
}

// The first point of the process list: unit 9 is left at its block's title line.
TEST_F(Setup, ClimateFileAtTheFirstPointToProcess) {
  // Each coords line is a point; a '*' after a point moves the first point to process to it, and
  // with no '*' it is the first point. The title is the block name unit 9 should then be reading.
  struct Case {
    const char *coords;
    const char *title;
  } cases[] = {
      {"    37.25 -108.50  \n    38.75 -107.25  \n    40.00 -105.50  \n", "GP0001"},
      {"    37.25 -108.50  \n    38.75 -107.25 *\n    40.00 -105.50  \n", "GP0002"},
      {"    37.25 -108.50  \n    38.75 -107.25  \n    40.00 -105.50 *\n", "GP0003"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    write_file(dir_ / "coords.txt", c.coords);
    // Two identical lines, so next_test can set up a second Test against the same climate file.
    params({}, {Line().text(), Line().text()});
    ASSERT_EQ(first_test(), std::nullopt);
    std::string title;
    // Reading six characters from unit 9 takes the title of the block it was left at.
    vok::rl::read(9, "(a)", vok::rl::CharVar{&title, 6});
    EXPECT_EQ(title, c.title);
    // The next Test counts and positions the file afresh wherever it stands.
    ASSERT_EQ(next_test(), std::nullopt);
    EXPECT_TRUE(more_);
    EXPECT_EQ(ts_.number, 2);
    EXPECT_EQ(ts_.nyears, 40);
    vok::rl::read(9, "(a)", vok::rl::CharVar{&title, 6});
    EXPECT_EQ(title, c.title);
    vok::rl::close_all();
  }
}

// Tests in sequence: blank lines are no Tests, the end of the file ends the loop, each
// Test writes its own files, also through the units it never opens by name; the Test
// limit.
TEST_F(Setup, TestsInSequence) {
  Line a, b;
  b.dist = 700;
  b.armod = 0;
  b.save = 1;
  params({{10, "MONTHLY"}, {11, "113"}}, {a.text(), "", "   ", b.text(), "", ""});
  ASSERT_EQ(first_test(), std::nullopt) << console();
  EXPECT_EQ(ts_.monthly, 'Y');
  // Writes through units 31, 19 and 50 right after the first set-up; the checks below find them in
  // the first Test's tr_used, mon_crsq and mon_recons files.
  vok::rl::write(31, "(a)", "first Test");
  vok::rl::write(19, "(a)", "first Test");
  vok::rl::write(50, "(a)", "first Test");
  ASSERT_EQ(next_test(), std::nullopt) << console();
  EXPECT_TRUE(more_);
  EXPECT_EQ(ts_.number, 2);
  EXPECT_EQ(ts_.line.dist, 700);
  EXPECT_EQ(ts_.predictand_ar, 0);
  // The same units after the second set-up reach the second Test's files, so each set-up rebinds
  // them to its own names.
  vok::rl::write(31, "(a)", "second Test");
  vok::rl::write(19, "(a)", "second Test");
  // Only blank lines and the end of the file remain, so begin_test returns normally with more_
  // false, and the count of Tests stays at 2.
  ASSERT_EQ(next_test(), std::nullopt);
  EXPECT_FALSE(more_);
  EXPECT_EQ(run_.ntest, 2);
  vok::rl::close_all();

  // Monthly mode puts MON where the season would stand in the name. The second Test differs in
  // DIST 700 and in noAR.
  const std::string p1 = "PDSI_MON_00500_010_90cl_1.00wgt_AR_";
  const std::string p2 = "PDSI_MON_00700_010_90cl_1.00wgt_noAR_";
  const std::string month_head =
      "  LAT     LON     JAN     FEB     MAR     APR     MAY     JUN     JUL     AUG     SEP   "
      "  OCT     NOV     DEC\r\n";
  EXPECT_EQ(read_file(dir_ / (p1 + "tr_used.txt")), "first Test\r\n");
  EXPECT_EQ(read_file(dir_ / (p2 + "tr_used.txt")), "second Test\r\n");
  EXPECT_EQ(read_file(dir_ / (p1 + "mon_crsq.txt")), month_head + "first Test\r\n");
  EXPECT_EQ(read_file(dir_ / (p2 + "mon_crsq.txt")), month_head + "second Test\r\n");
  // The other monthly tables of the second Test hold only their header, since nothing was written
  // to them.
  for (const char *s : {"cvre", "vrsq", "vre", "vce", "rmse"})
    EXPECT_EQ(read_file(dir_ / (p2 + "mon_" + s + ".txt")), month_head) << s;
  EXPECT_EQ(read_file(dir_ / (p1 + "mon_recons.txt")), "first Test\r\n");
  // No mon_recons file is made for the second Test.
  EXPECT_FALSE(fs::exists(dir_ / (p2 + "mon_recons.txt")));
  // Monthly mode heads no model-statistics table at the set-up.
  EXPECT_EQ(read_file(dir_ / (p1 + "mod_stat.txt")), "");
  EXPECT_TRUE(fs::exists(dir_ / (p2 + "out.txt")));

  // Three Tests in a build that holds two: the limit exit before the first Test.
  params({}, {a.text(), b.text(), a.text()});
  // With room for two Tests, the three lines stop the run at reading, before any Test is echoed.
  vok::Limits lim = vok::boot_limits;
  lim.mxtst = 2;
  EXPECT_EQ(first_test(lim), EndKind::limit);
  EXPECT_EQ(count_of(setup_console(), " Test:"), 0);
  EXPECT_NE(console().find(
                "\n > You are trying to run more than the maximum allowable number of Tests:"
                "       2\n"
                " > The program will not work. Reduce the runtime parameters lines to this "
                "maximum or\n"
                " > get Ix to enlarge the maximum number to run. Say PLEASE and buy Ix a beer.\n"),
            std::string::npos);

  // A file that ends after the column-header line runs no Test.
  params({}, {});
  ASSERT_EQ(first_test(), std::nullopt);
  EXPECT_FALSE(more_);
  EXPECT_EQ(run_.ntest, 0);
}

} // namespace
