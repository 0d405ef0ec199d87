// Whole-program runs of the runtime parameter file: choosing it, building it through the
// dialogue, reading its fixed lines with the coordinate and header lists, and every way
// the reading can stop. A file that reads goes on to its Tests (the fixture climate
// covers the periods and every header has its chronology; see tests/fixtures/params/
// README.md) and to the normal end.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::count_of;
using vok::test::pad;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const std::string field_exe = VOK_FIELD_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "params";

const std::string exit_pause = "*** Exit VOK_r4k1m7x_ZADovi ***";
const std::string fatal_pause = "*** Fatal Exit VOK_r4k1m7x_ZADovi ***";
// Replies to the start-up questions: read the box, no headers, no scans.
const std::string startup = "\n\n\n\n";
const std::string use_params = startup + "y\nparams.txt\n";

// A console line with "==> " at column 50 after `text`, as "(1x,text,t50,'==> ',...)".
std::string at50(const std::string &text) {
  std::string s = " " + text;
  s.resize(49, ' ');
  return s + "==> ";
}

// The fixed lines of the fixture parameter file, one entry per line.
std::vector<std::string> fixture_lines() {
  std::istringstream in(read_file(fixtures / "params.txt"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// Copies the fixture input files (lists, climate field, chronology files) into `dir` and
// writes params.txt from `lines`.
void prepare(const ScratchDir &dir, const std::vector<std::string> &lines,
             const std::string &eol = "\n") {
  for (const char *f : {"climate.txt", "coords.txt", "headers.txt", "CO.crns", "NZ.crns"})
    fs::copy_file(fixtures / f, dir / f);
  std::string text;
  for (const std::string &l : lines)
    text += l + eol;
  write_file(dir / "params.txt", text);
}

// The transcript from the opening of the fixture parameter file to the end of the
// fixed-line echo: every echo of the fixed lines and the lists, laid out by their formats.
std::string fixture_echo() {
  return "\n" + at50("Run time parameters file opened") + pad("params.txt", 60) + "\n" + "\n" +
         at50("Climate variable file opened") + pad("climate.txt", 50) + "\n" +
         at50("Climate variable format to use") + pad("(1x,i4,12f7.2)", 40) + "\n" + "\n" +
         at50("Climate variable lat-lon file opened") + pad("coords.txt", 50) + "\n" +
         at50("Lat-Lon read format to use") + pad("(f9.2,f8.2,1x,a1)", 30) + "\n" +
         at50("Lat-Lon coordinates order read") + "latlon\n" +
         at50("Total number of climate grid points read") + "    3\n" +
         at50("Number of climate grid points to process") + "    1\n" + "\n" +
         at50("Tree-ring header file opened") + pad("headers.txt", 40) + "\n" +
         at50("Number of tree-ring header formats checked") + "   3\n" +
         at50("Number of tree-ring headers formally read") + "   3\n" + "\n" +
         at50("Calibration period first and last years") + " 1951  1989\n" +
         at50("Verification period first and last years") + " 1920  1950\n" + "\n " +
         pad("JFMAMJJASONDJFMAMJJASOND", 40) + "\n" + " " + pad("00000113", 24) + "\n" +
         "\n tmo,ism,iem,nmo:    8   6   8   3  3.0\n" +
         "\n Season to be reconstructed: Months  6  8  JJA\n" +
         "\n Climate data in original units as read in are reconstructed\n" +
         "\n AIC regression model order selection criterion chosen\n" +
         "\n No backtracking to best verified model used.\n" +
         "\n No adaptive power transformation applied to predictands.\n" +
         "\n No spline hi-pass filtering applied to tree rings.\n" +
         "\n Minimum acceptible correlation between nests:  0.50\n" +
         "\n No spline variance stabilization is being applied.\n";
}

// The Test echo of a runtime parameters line "PDSI  `dist`  1  1800  5  0  2  90  2  2  2
// 0.000  0  0" (the fixture's, and the dialogue's below) under the JJA season.
std::string test_echo(int ntest, int dist) {
  char line[160];
  std::snprintf(line, sizeof line,
                " Test: %3d    PDSI  JJA%7d    1   1800     5     0      2     90      2      2"
                "      2   0.000      0       0\n",
                ntest, dist);
  return line;
}

// What a Test set-up prints first: the time-dependent filter (none here), the column
// header and the Test echo.
std::string test_opening(int ntest, int dist) {
  return std::string("\n No time-dependent reconstruction is being done:\n") +
         " No spline high-pass or low-pass filtering applied.\n" +
         "\n              DVAR  MON   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  "
         "SCALE  SAVE    WGT   HPLP   NBOOT\n" +
         test_echo(ntest, dist);
}

// The normal end: status 0, the closing blank line and the exit pause last.
void expect_normal_end(const vok::test::RunResult &r) {
  EXPECT_EQ(r.status, 0);
  const std::string end = " \n" + exit_pause + "\n";
  ASSERT_GE(r.out.size(), end.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.out;
}

TEST(ParamRun, NamedFileIsReadAndEchoed) {
  // The same file with Windows line ends and with tabs between the two years.
  struct Variant {
    const char *what;
    std::string eol;
    bool tabs;
  } variants[] = {{"LF", "\n", false}, {"CR LF", "\r\n", false}, {"tabs", "\n", true}};
  for (const Variant &v : variants) {
    SCOPED_TRACE(v.what);
    ScratchDir dir;
    auto lines = fixture_lines();
    if (v.tabs) {
      lines[6] = "1951\t1989\t!calibration";
      lines[7] = "\t1920,1950";
    }
    prepare(dir, lines, v.eol);
    const auto r = run_program(boot_exe, dir, use_params);
    // The echo exactly, the Test set-up straight after it, then the normal end.
    const std::string expected = fixture_echo() + test_opening(1, 500);
    EXPECT_EQ(count_of(r.out, expected), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "\n Test: "), 1);
    expect_normal_end(r);
    // The flagged point's chronologies: only NZ001 reaches the year the periods and two lags
    // need (1990), so the radius widens from 500 km in 50 km steps until it reaches NZ001
    // (11729 km by the spherical law of cosines, computed independently in Python).
    const std::string listing = read_file(dir / "PDSI_JJA_00500_001_90cl_0.00wgt_noAR_out.txt");
    EXPECT_EQ(count_of(listing, "KM RADIUS, ADD 50 KM"), 225);
    EXPECT_EQ(count_of(listing, "\r\n GRID POINT:     2  -107.25  38.75    1 SERIES FOUND WITHIN"
                                "   11750 KM\r\n"),
              1);
    EXPECT_EQ(count_of(listing, "   ==> NUMBER OF SERIES FOUND AND READ IN:   1\r\n"), 1);
  }
}

// The question: empty means yes, "/" quits at once, other letters are refused; a name
// that fails once asks again, a second failure is the fatal exit.
TEST(ParamRun, ChoosingTheFile) {
  struct Case {
    const char *what;
    std::string input;
    int status;
    int errors_finding;
    int morons;
    bool fool;
    bool read; // the fixed lines were read
    bool quit; // ended without a pause
  } cases[] = {
      {"empty reply means yes", startup + "\nparams.txt\n", 0, 0, 0, false, true, false},
      {"refused reply", startup + "x\nY\nparams.txt\n", 0, 0, 1, false, true, false},
      {"one failing name", startup + "y\nmissing.txt\ny\nparams.txt\n", 0, 1, 0, false, true,
       false},
      {"two failing names", startup + "y\nmissing.txt\n\nalso missing.txt\n", 1, 2, 0, true, false,
       false},
      {"slash at the question", startup + "/\n", 0, 0, 0, false, false, true},
      {"slash as the name", startup + "y\n/\n", 0, 0, 0, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    prepare(dir, fixture_lines());
    const auto r = run_program(boot_exe, dir, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(count_of(r.out, "\n ERROR FINDING RUN TIME PARAMETERS FILE: "), c.errors_finding);
    EXPECT_EQ(count_of(r.out, "\n Please enter the corrrect answer, moron!\n"), c.morons);
    EXPECT_EQ(count_of(r.out, "\n TRIED AGAIN BUT FAILED, FOOL! SO STOP!\n" + fatal_pause + "\n"),
              c.fool ? 1 : 0);
    EXPECT_EQ(count_of(r.out, "No spline variance stabilization"), c.read ? 1 : 0);
    EXPECT_EQ(count_of(r.out, test_echo(1, 500)), c.read ? 1 : 0);
    if (c.quit) {
      EXPECT_EQ(count_of(r.out, "Exit VOK_r4k1m7x_ZADovi"), 0) << r.out;
      EXPECT_FALSE(fs::exists(dir / "VOK_r4k1m7x_Params_File.txt"));
    }
  }
}

// How a run that stops in the fixed lines ends.
enum class Ending {
  validation, // message, one-blank pause
  silent,     // message, no pause
  fatal,      // message, fatal exit pause
  normal      // the normal end
};

// Each message of the fixed lines with a file that triggers it, and the values the
// reader accepts although they look odd.
TEST(ParamRun, FixedLineMessages) {
  // A climate field file name of 50 characters, the field of line 1; every case's folder
  // holds a copy of the climate field file under it.
  const std::string climate50 = "climate" + std::string(39, '_') + ".txt";
  // The stop of a name line `line` whose name, up to its comment, is longer than `field`.
  const auto too_long = [](const std::string &what, int line, int field, const std::string &name) {
    const std::string n = std::to_string(field);
    return "\n The " + what + " name on line " + std::to_string(line) +
           " of params.txt is longer than " + n + " characters:\n > " + name +
           "\n Shorten the name (or its path) to " + n + " characters. Fix it!\n";
  };
  const std::string season_rule = " The season code is part of every result file name: no /, "
                                  "\\ or control characters. Fix it!\n";
  struct Change {
    int line;
    std::string text;
  };
  struct Case {
    const char *what;
    std::vector<Change> changes;
    std::string message;
    Ending ending;
  } cases[] = {
      {"anomalies",
       {{12, "MAYBE"}},
       "\n Inadmissible anomaly calculation parameter. Must be YES or NO.\n",
       Ending::validation},
      {"model order",
       {{13, "4"}},
       "\n Inadmissible regression model selection criterion.\n"
       " Must be either 1 for t=1, 2 for AIC, or 3 for BIC.\n",
       Ending::silent},
      {"backtracking",
       {{14, "X"}},
       "\n Inadmissible model backtracking parameter. Must be YES or NO.\n",
       Ending::validation},
      {"power transformation",
       {{15, "?"}},
       "\n Inadmissible power transformation parameter. Must be YES or NO.\n",
       Ending::validation},
      {"power transformation of anomalies",
       {{12, "yes"}, {15, "Y"}},
       "\n Climate data anomalies from full period are reconstucted\n"
       "\n AIC regression model order selection criterion chosen\n"
       "\n No backtracking to best verified model used.\n"
       "\n ====================================================================\n"
       " You cannot apply a power transformation to data in anomaly form.\n"
       " The data must be .GE. zero before power transformations are applied.\n"
       " Go back to the parameters file and set ANOMALIES to NO if you want\n"
       " to use the adaptive power transformation in the program. Capeche?\n"
       " ====================================================================\n",
       Ending::validation},
      {"nest correlation above 1",
       {{17, "1.5"}},
       "\n Correlation between nests must be in the range 0-1. Fix it!\n",
       Ending::validation},
      {"nest correlation below 0",
       {{17, "-0.01"}},
       "\n Correlation between nests must be in the range 0-1. Fix it!\n",
       Ending::validation},
      {"stabilisation below 100 years",
       {{18, "99"}},
       "\n Variance stabilization spline filter cutoff cannot be <100 yrs. Fix it!\n",
       Ending::validation},
      {"calibration years reversed",
       {{7, "1989 1951"}},
       "\n" + at50("Calibration period first and last years") + " 1989  1951\n" +
           "\n Calibration period first year is after its last year. Fix it!\n",
       Ending::validation},
      {"verification years reversed",
       {{8, "1950,1920"}},
       "\n Verification period first year is after its last year. Fix it!\n",
       Ending::validation},
      {"mask selecting no month",
       {{11, "000000000000"}},
       "\n Climate mask selects no month. Mark the season with 1, 2 or 3. Fix it!\n",
       Ending::validation},
      {"blank mask",
       {{11, ""}},
       "\n Climate mask selects no month. Mark the season with 1, 2 or 3. Fix it!\n",
       Ending::validation},
      {"mask run ending on another character",
       {{11, "0000011x"}},
       "\n Climate mask season must end with 1 or 3 (mean) or 2 (sum). Fix it!\n",
       Ending::validation},
      // Input files and unreadable lines: the fatal exit.
      {"climate field file missing",
       {{1, "nofield.txt"}},
       "\n ERROR FINDING GRIDDED PDSI DATA FILE: " + pad("nofield.txt", 50) + "\n",
       Ending::fatal},
      {"coordinate file missing",
       {{3, "nocoords.txt"}},
       "\n ERROR FINDING GRID COORDINATES FILE: " + pad("nocoords.txt", 50) + "\n",
       Ending::fatal},
      {"header list file missing",
       {{6, "noheaders.txt"}},
       "\n ERROR FINDING TREE-RING SERIES LIST FIlE: " + pad("noheaders.txt", 40) + "\n",
       Ending::fatal},
      // A name longer than its field stops, even when a file has the name cut to the
      // field; a name that fills its field is read.
      {"climate field file name longer than 50",
       {{1, climate50 + "_version2.txt"}},
       too_long("climate field file", 1, 50, climate50 + "_version2.txt"),
       Ending::validation},
      {"climate field file name of 50 characters",
       {{1, climate50}},
       "\n" + at50("Climate variable file opened") + climate50 + "\n",
       Ending::normal},
      {"climate field file name of 50 characters, a comment in column 51",
       {{1, climate50 + "!climate field"}},
       "\n" + at50("Climate variable file opened") + climate50 + "\n",
       Ending::normal},
      {"coordinate file name longer than 50",
       {{3, "coords.txt" + std::string(40, ' ') + "x"}},
       too_long("grid coordinates file", 3, 50, "coords.txt" + std::string(40, ' ') + "x"),
       Ending::validation},
      {"header list name longer than 40",
       {{6, "headers.txt" + std::string(29, ' ') + "x" + std::string(10, ' ') + "!list"}},
       too_long("tree-ring header list file", 6, 40, "headers.txt" + std::string(29, ' ') + "x"),
       Ending::validation},
      // The season code's letters (mask 00000113: columns 6 to 8 of line 10) go into every
      // result name: "/", "\", control characters and a TAB that moves them are refused.
      {"a slash in the season letters",
       {{10, "JFMAM/abSONDJFMAMJJASOND"}},
       "\n Inadmissible season code \"/ab\" from the letters on line 10 of params.txt.\n" +
           season_rule,
       Ending::validation},
      {"a backslash in the season letters",
       {{10, "JFMAMJ\\ASONDJFMAMJJASOND"}},
       "\n Inadmissible season code \"J\\A\" from the letters on line 10 of params.txt.\n" +
           season_rule,
       Ending::validation},
      {"an escape in the season letters",
       {{10, "JFMAMJ\x1b[2J"}},
       "\n Inadmissible season code \"J^[[\" from the letters on line 10 of params.txt.\n" +
           season_rule,
       Ending::validation},
      {"a TAB before the season's last letter",
       {{10, "JFMAMJ\tASOND"}},
       "\n Inadmissible season code \"J^I\" from the letters on line 10 of params.txt.\n" +
           season_rule,
       Ending::validation},
      {"climate format that does not parse",
       {{2, "(1x,i4,12q7.2)"}},
       "\n ERROR IN CLIMATE VARIABLE READ FORMAT: (1x,i4,12q7.2)\n",
       Ending::fatal},
      {"coordinate format that does not parse",
       {{4, "(f9.2,f8.2"}},
       "\n ERROR IN LAT-LON READ FORMAT: (f9.2,f8.2\n",
       Ending::fatal},
      {"a year that is not a number",
       {{7, "1951 l989"}},
       "\n ERROR READING RUN TIME PARAMETERS FILE: line  7 needs two years, first and last\n"
       " OFFENDING LINE:\n 1951 l989\n",
       Ending::fatal},
      {"a comment inside the values",
       {{8, "1920 !verification 1950"}},
       "\n ERROR READING RUN TIME PARAMETERS FILE: line  8 needs two years, first and last\n",
       Ending::fatal},
      {"a blank numeric line",
       {{13, ""}},
       "\n ERROR READING RUN TIME PARAMETERS FILE: line 13 needs one integer, 1, 2 or 3\n",
       Ending::fatal},
      {"a number too big for an integer",
       {{16, "99999999999"}},
       "\n ERROR READING RUN TIME PARAMETERS FILE: line 16 needs one integer",
       Ending::fatal},
      // Odd values that are accepted.
      {"anomalies nope",
       {{12, "nope"}},
       "\n Climate data in original units as read in are reconstructed\n",
       Ending::normal},
      {"power transformation NOp",
       {{15, "NOp"}},
       "\n No adaptive power transformation applied to predictands.\n",
       Ending::normal},
      {"negative stabilisation period",
       {{18, "-5"}},
       "\n Minimum acceptible correlation between nests:  0.50\n",
       Ending::normal},
      {"stabilisation of 100 years",
       {{18, "100"}},
       "\n Stabilized reconstruction variance using a  100-yr spline.\n",
       Ending::normal},
      {"high-pass of 10 years",
       {{16, "10"}},
       "\n Spline hi-pass filtering applied to tree rings:    10 years\n",
       Ending::normal},
      {"backtracking and power",
       {{14, "y"}, {15, "yes"}},
       "\n Backtracking to best verified, most parsimonious, model used.\n"
       "\n Adaptive power transformation applied to predictands.\n",
       Ending::normal},
      {"anomalies without power",
       {{12, "Y"}},
       "\n No adaptive power transformation applied to predictands.\n"
       " Predictand anomalies being reconstructed - no power.\n",
       Ending::normal},
      {"t=1 and BIC",
       {{13, "3"}},
       "\n BIC regression model order selection criterion chosen\n",
       Ending::normal},
      {"previous-year season",
       {{11, "0000011300000000"}},
       "\n tmo,ism,iem,nmo:   16   6   8   3  3.0\n"
       "\n Season to be reconstructed: Months  6  8  JJA\n"
       "\n This season is in the previous year. The first year of climate data \n"
       " will be shifted forward one year for proper alignment with the tree-ring data.\n",
       Ending::normal},
      {"water year summed",
       {{11, "000000000111111111112"}},
       "\n tmo,ism,iem,nmo:   21  10  21  12  1.0\n"
       "\n Season to be reconstructed: Months 10 21  OtS\n",
       Ending::normal},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto lines = fixture_lines();
    for (const Change &ch : c.changes)
      lines[static_cast<std::size_t>(ch.line - 1)] = ch.text;
    prepare(dir, lines);
    fs::copy_file(dir / "climate.txt", dir / climate50);
    const auto r = run_program(boot_exe, dir, use_params);
    const auto at = r.out.find(c.message);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string tail = r.out.substr(at + c.message.size());
    switch (c.ending) {
    case Ending::validation:
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(tail, " \n");
      break;
    case Ending::silent:
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(tail, "");
      break;
    case Ending::fatal:
      EXPECT_EQ(r.status, 1);
      ASSERT_GE(tail.size(), fatal_pause.size() + 1);
      EXPECT_EQ(tail.substr(tail.size() - fatal_pause.size() - 1), fatal_pause + "\n") << tail;
      break;
    case Ending::normal: // through the Test set-up (the season code varies here)
      EXPECT_EQ(count_of(r.out, "\n Test:   1    PDSI  "), 1) << r.out;
      expect_normal_end(r);
      break;
    }
  }
}

// Numbers without a digit: a value of signs or points only ("-", "+", ".", "-.") in a fixed
// line or a field of a runtime parameters line would read as 0; it stops the run naming the
// file, the line and the value or field, in the first and last numeric fixed lines, the
// first and last fields of the runtime line, in its real field, and in the last runtime
// line. The dialogue asks again for such a reply. Guard: blank runtime fields read as 0.
TEST(ParamRun, NumbersWithoutADigit) {
  // The fixture's runtime parameters line (line 20) with the columns from `first` on
  // replaced by `text`.
  const std::string line20 = fixture_lines()[19];
  const auto runtime = [&](int first, const std::string &text) {
    std::string l = line20;
    l.replace(static_cast<std::size_t>(first - 1), text.size(), text);
    return l;
  };
  const auto fixed = [](int line, const std::string &needs, const std::string &offending,
                        const std::string &value) {
    return "\n ERROR READING RUN TIME PARAMETERS FILE: line " +
           (line < 10 ? " " + std::to_string(line) : std::to_string(line)) + " needs " + needs +
           "\n OFFENDING LINE:\n " + offending + "\n > Line " + std::to_string(line) +
           " of params.txt: the " + value +
           " holds a sign or a point but no digit.\n > Write the number with its digits, 0 for "
           "zero. Fix it!\n";
  };
  const auto field = [](int ntest, int line, const std::string &name, const std::string &columns,
                        const std::string &text) {
    return "\n ERROR READING PARAMETER FILE NTEST LINE:   " + std::to_string(ntest) + "\n > Line " +
           std::to_string(line) + " of params.txt, field " + name + " (columns " + columns +
           "): \"" + text +
           "\" holds a sign or a point but no digit.\n > Write the number within those columns, "
           "or leave them blank for 0. Fix it!\n";
  };
  // Dialogue replies for the fixture's file, the nest correlation and WGT as given.
  const auto dialogue = [](const std::string &nest_corr, const std::string &wgt) {
    return "climate.txt\n(1x,i4,12f7.2)\ncoords.txt\n(f9.2,f8.2,1x,a1)\n1\nheaders.txt\n"
           "1951\n1989\n1920\n1950\n1\n00000113\n\n2\n\n\n\n" +
           nest_corr + "\n\nPDSI\n500\n1\n1800\n5\n0\n2\n90\n2\n2\n2\n" + wgt + "\n\n0\n\n";
  };
  struct Change {
    int line;
    std::string text;
  };
  struct Case {
    const char *what;
    std::vector<Change> changes; // of the fixture's params.txt
    std::string dialogue;        // replies building the file instead, when not empty
    std::string message;
    Ending ending;
  } cases[] = {
      {"first numeric fixed line: a first year of \"-\"",
       {{7, "- 1989"}},
       "",
       fixed(7, "two years, first and last", "- 1989", "first year of the calibration period"),
       Ending::fatal},
      {"AR model period \".\"",
       {{9, "."}},
       "",
       fixed(9, "one number, 1 or 2", ".", "climate AR model period"),
       Ending::fatal},
      {"minimum nest correlation \".\"",
       {{17, "."}},
       "",
       fixed(17, "one number from 0 to 1", ".", "minimum nest correlation"),
       Ending::fatal},
      {"minimum nest correlation \"-.\" before its comment",
       {{17, "-. !minimum correlation"}},
       "",
       fixed(17, "one number from 0 to 1", "-. !minimum correlation", "minimum nest correlation"),
       Ending::fatal},
      {"last numeric fixed line: \"+\"",
       {{18, "+"}},
       "",
       fixed(18, "one integer, the spline period in years", "+",
             "variance-stabilisation spline period"),
       Ending::fatal},
      {"first field of the runtime line: DIST \"-\"",
       {{20, runtime(5, "      -")}},
       "",
       field(1, 20, "DIST", "5-11", "      -"),
       Ending::fatal},
      {"WGT \"-\"",
       {{20, runtime(71, "      - ")}},
       "",
       field(1, 20, "WGT", "71-78", "      - "),
       Ending::fatal},
      {"WGT \" .\"",
       {{20, runtime(71, " .      ")}},
       "",
       field(1, 20, "WGT", "71-78", " .      "),
       Ending::fatal},
      {"last field of the runtime line: NBOOT \"-.\"",
       {{20, runtime(86, "      -.")}},
       "",
       field(1, 20, "NBOOT", "86-93", "      -."),
       Ending::fatal},
      {"last runtime line: WGT \"+\"",
       {{21, runtime(71, "       +")}},
       "",
       field(2, 21, "WGT", "71-78", "       +"),
       Ending::fatal},
      // Guard: fields left blank read as 0 (the fixture's WGT, HPLP and NBOOT are 0).
      {"blank WGT, HPLP and NBOOT, the line cut after SAVE",
       {{20, line20.substr(0, 70)}},
       "",
       test_opening(1, 500),
       Ending::normal},
      {"blank WGT, HPLP and NBOOT within the line",
       {{20, runtime(71, std::string(23, ' '))}},
       "",
       test_opening(1, 500),
       Ending::normal},
      // The dialogue asks again, and writes the number then given.
      {"dialogue: nest correlation \".\", \"-.\" and \"-\" asked again",
       {},
       dialogue(".\n-.\n-\n0.5", "0"),
       "\n Minimum acceptible correlation between nests:  0.50\n",
       Ending::normal},
      {"dialogue: WGT \"-\", \"+\" and \".\" asked again",
       {},
       dialogue("0.5", "-\n+\n.\n1.5"),
       " Test:   1    PDSI  JJA    500    1   1800     5     0      2     90      2      2      2"
       "   1.500      0       0\n",
       Ending::normal},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto lines = fixture_lines();
    lines.push_back(line20);
    for (const Change &ch : c.changes)
      lines[static_cast<std::size_t>(ch.line - 1)] = ch.text;
    prepare(dir, lines);
    const auto r =
        run_program(boot_exe, dir, c.dialogue.empty() ? use_params : startup + "n\n" + c.dialogue);
    const auto at = r.out.find(c.message);
    if (at == std::string::npos) {
      ADD_FAILURE() << r.out;
      continue;
    }
    if (c.ending == Ending::fatal) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out.substr(at + c.message.size()), fatal_pause + "\n");
    } else {
      EXPECT_EQ(count_of(r.out, "\n Test: "), c.dialogue.empty() ? 2 : 1) << r.out;
      expect_normal_end(r);
    }
  }
}

// A file that ends early: each missing fixed line is named.
TEST(ParamRun, MissingFixedLines) {
  for (int keep : {0, 1, 6, 10, 17}) {
    SCOPED_TRACE(keep);
    ScratchDir dir;
    auto lines = fixture_lines();
    lines.resize(static_cast<std::size_t>(keep));
    prepare(dir, lines);
    const auto r = run_program(boot_exe, dir, use_params);
    EXPECT_EQ(r.status, 1);
    char msg[80];
    std::snprintf(msg, sizeof msg,
                  "\n ERROR READING RUN TIME PARAMETERS FILE: line %2d is missing\n", keep + 1);
    EXPECT_NE(r.out.find(msg + fatal_pause), std::string::npos) << r.out;
  }
}

// Header list errors: every line is tested and reported, then the summary and the normal
// end; nothing after line 6 is read.
TEST(ParamRun, HeaderErrorsTakeTheNormalEnd) {
  ScratchDir dir;
  prepare(dir, fixture_lines());
  write_file(dir / "headers.txt",
             "CO    CO021    PSME   1176  1963   37 12  -108 30   CO021 First\n"
             "CO    CO022    PSME   1176  1963   37x12  -108 30   CO022 Spacing\n"
             "CO    CO023    PSME   11x6  1963   37 12  -108 30   CO023 Numeric\n");
  const auto r = run_program(boot_exe, dir, use_params);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count_of(r.out, "Header spacing test error:"), 1);
  EXPECT_EQ(count_of(r.out, "Header numeric read error:"), 1);
  const std::string summary =
      at50("Number of tree-ring header formats checked") + "   3\n" +
      "\n > Tree-ring header line errors have been encountered. Fix them both in the header "
      "file\n"
      " > and in the headers of the tree-ring series themselves.\n\n \n" +
      exit_pause + "\n";
  ASSERT_GE(r.out.size(), summary.size());
  EXPECT_EQ(r.out.substr(r.out.size() - summary.size()), summary);
}

// The capacity limits of the boot build: 51 coordinate lines, 601 header lines.
TEST(ParamRun, LimitExitsOfTheBootBuild) {
  struct Case {
    const char *what;
    std::string file;
    int lines;
    std::string message;
  } cases[] = {
      {"grid points", "coords.txt", 51,
       "\n > You are trying to read in more than the maximum allowable grid points:      50\n"
       " > The program will not work. Reduce the number of grid points to this maximum or\n"
       " > get Ix to enlarge the maximum number to process. Say PLEASE and buy Ix a beer.\n"},
      {"headers", "headers.txt", 601,
       "\n > You are trying to read in more than the maximum allowable tree-ring series "
       "headers:     601\n"
       " > The program will not work. Reduce the number of tree-ring series headers to read "
       "in or\n"
       " > get Ix to enlarge the maximum number to process. Say PLEASE and buy Ix a beer.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    prepare(dir, fixture_lines());
    const std::string one = c.lines == 51
                                ? "    37.25 -108.50  \n"
                                : "CO    CO021    PSME   1176  1963   37 12  -108 30   CO021\n";
    std::string text;
    for (int i = 0; i < c.lines; ++i)
      text += one;
    write_file(dir / c.file, text);
    const auto r = run_program(boot_exe, dir, use_params);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message + " \n" + exit_pause + "\n"), std::string::npos) << r.out;
  }
}

// Building the file through the dialogue: three Tests, default answers, a refused order
// reply and model-order reply, the mask help; the file is then read back.
TEST(ParamRun, DialogueBuildsTheFileAndItIsReadBack) {
  ScratchDir dir;
  prepare(dir, fixture_lines());
  fs::remove(dir / "params.txt");
  const std::string test_line_replies = "PDSI\n%d\n1\n1800\n5\n0\n2\n90\n2\n2\n2\n0\n\n0\n";
  auto test_replies = [&](int dist) {
    char buf[80];
    std::snprintf(buf, sizeof buf, test_line_replies.c_str(), dist);
    return std::string(buf);
  };
  const std::string input = startup + "n\n" +
                            "climate.txt\n(1x,i4,12f7.2)\ncoords.txt\n" // lines 1-3
                            "\n"                                        // line 4: free-form
                            "3\n1\n"                                    // refused, then latlon
                            "headers.txt\n"
                            "1951\n1989\n1920\n1950\n" // periods
                            "1\n"                      // AR period
                            "h\ny\n\n"                 // mask help, more help, pause
                            "00000113\n"
                            "\n"     // anomalies: no
                            "7\n\n"  // model order: refused, then the default t=1
                            "\n\n\n" // backtracking, power, high-pass: no
                            "0.5\n"  // nest correlation
                            "\n" +   // stabilisation: no
                            test_replies(500) +
                            "y\n" + test_replies(600) + "Y\n" + test_replies(700) + "\n";
  const auto r = run_program(boot_exe, dir, input);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "You did not enter 1 for LAT/LON or 2 for LON/LAT data. Try again!"),
            1);
  EXPECT_EQ(count_of(r.out, "Inadmissible model selection choice. Try again!"), 1);
  EXPECT_EQ(count_of(r.out, "Hit return to return to main program"), 1);

  const std::string file = read_file(dir / "VOK_r4k1m7x_Params_File.txt");
  std::vector<std::string> lines;
  std::istringstream in(file);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  ASSERT_EQ(lines.size(), 22u) << file;
  EXPECT_EQ(lines[3].substr(0, 96), pad("*", 95) + "!");
  EXPECT_EQ(lines[4].substr(0, 6), "latlon");
  EXPECT_EQ(lines[10].substr(0, 8), "00000113");
  EXPECT_EQ(lines[12].substr(0, 2), "1 ");
  EXPECT_EQ(lines[19].substr(0, 11), "PDSI    500");
  EXPECT_EQ(lines[20].substr(0, 11), "PDSI    600");
  EXPECT_EQ(lines[21].substr(0, 11), "PDSI    700");

  // Read back as a file the user named.
  const std::string back = at50("Lat-Lon read format to use") + pad("*", 30) + "\n" +
                           at50("Lat-Lon coordinates order read") + "latlon\n" +
                           at50("Total number of climate grid points read") + "    3\n" +
                           at50("Number of climate grid points to process") + "    3\n";
  EXPECT_NE(r.out.find(back), std::string::npos) << r.out;
  for (const char *echo : {"\n Season to be reconstructed: Months  6  8  JJA\n",
                           "\n t=1 regression model order selection criterion chosen\n",
                           "\n Minimum acceptible correlation between nests:  0.50\n"})
    EXPECT_EQ(count_of(r.out, echo), 1) << echo;
  // Its three runtime parameters lines are run as Tests 1 to 3, in order.
  const auto test1 = r.out.find(test_opening(1, 500));
  const auto test2 = r.out.find(test_opening(2, 600));
  const auto test3 = r.out.find(test_opening(3, 700));
  ASSERT_NE(test1, std::string::npos) << r.out;
  ASSERT_NE(test2, std::string::npos) << r.out;
  ASSERT_NE(test3, std::string::npos) << r.out;
  EXPECT_LT(test1, test2);
  EXPECT_LT(test2, test3);
  EXPECT_EQ(count_of(r.out, "\n Test: "), 3);
  expect_normal_end(r);
}

// Every entry of `dir` (the captured streams left out): a file by its content, a symbolic
// link by its target.
std::map<std::string, std::string> entries_of(const fs::path &dir) {
  std::map<std::string, std::string> out;
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("vok_std", 0) != 0)
      out[n] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : read_file(e.path());
  }
  return out;
}

// Runs the boot build in `dir` under a file-size limit of `kib` KiB (bash's ulimit -f); the
// console goes through a pipe, outside the limit.
vok::test::RunResult run_with_file_limit(const fs::path &dir, long kib, const std::string &input) {
  write_file(dir / "vok_stdin.txt", input);
  const std::string cmd = "cd '" + dir.string() + "' && (timeout 60 bash -c 'ulimit -f " +
                          std::to_string(kib) + "; exec \"$0\"' '" + boot_exe +
                          "' < vok_stdin.txt; echo \"status $?\" >&2) 2> vok_stderr.txt" +
                          " | cat > vok_stdout.txt";
  std::system(cmd.c_str());
  vok::test::RunResult r;
  r.out = read_file(dir / "vok_stdout.txt");
  const std::string err = read_file(dir / "vok_stderr.txt");
  const auto at = err.rfind("status ");
  if (at != std::string::npos)
    r.status = std::stoi(err.substr(at + 7));
  return r;
}

// The dialogue never replaces what the user keeps under its file's name,
// VOK_r4k1m7x_Params_File.txt. An input name that leads to that file (its name, another path
// to it, a symbolic link, dangling or not) ends the run with status 1 before anything is
// written, as does a chronology file the header list leads to through a link; the answers
// given after it (which would go on to a whole run) are never read. Where that file is itself
// a link to an input, or a hard link of one, the input is accepted: the run goes on, the
// input stays as it was and the file is replaced by the parameter file, the link and never
// its target. The file is written to a temporary and takes its name when the dialogue is
// complete: the end of input at a later question, or a write that fails (a file-size limit),
// leaves an earlier file byte for byte as it was. Whatever the end, no temporary is left.
TEST(ParamRun, DialogueNeverReplacesWhatStandsUnderItsFileName) {
  const std::string param = "VOK_r4k1m7x_Params_File.txt";
  using Make = std::function<void(const fs::path &)>;
  const auto renamed = [](std::string from, std::string to) -> Make {
    return [=](const fs::path &dir) { fs::rename(dir / from, dir / to); };
  };
  const auto copied = [](std::string from, std::string to) -> Make {
    return [=](const fs::path &dir) { fs::copy_file(dir / from, dir / to); };
  };
  const auto symlink = [](std::string target, std::string name) -> Make {
    return [=](const fs::path &dir) { fs::create_symlink(target, dir / name); };
  };
  const auto hard_link = [](std::string target, std::string name) -> Make {
    return [=](const fs::path &dir) { fs::create_hard_link(dir / target, dir / name); };
  };
  const auto both = [](Make a, Make b) -> Make {
    return [=](const fs::path &dir) {
      a(dir);
      b(dir);
    };
  };
  const std::string test_line = "PDSI\n500\n1\n1800\n5\n0\n2\n90\n2\n2\n2\n0\n\n0\n";
  // The whole dialogue, the three input names given as `climate`, `coords`, `headers`.
  const auto dialogue = [&](std::string climate, std::string coords, std::string headers) {
    return startup + "n\n" + climate + "\n(1x,i4,12f7.2)\n" + coords + "\n(f9.2,f8.2,1x,a1)\n1\n" +
           headers + "\n1951\n1989\n1920\n1950\n1\n00000113\n\n\n\n\n\n0.5\n\n" + test_line + "\n";
  };
  const std::string all = dialogue("climate.txt", "coords.txt", "headers.txt");
  // `all` up to and including the reply that ends with `last`.
  const auto upto = [&](const std::string &last) {
    return all.substr(0, all.find(last) + last.size());
  };
  const auto leads = [&](const std::string &name) {
    return "\n " + name + " leads to " + param +
           ",\n the name under which this dialogue writes its parameter file: writing it there\n"
           " would replace that input. Rename or move " +
           param + " and start again.\n \n";
  };
  enum class End { refused, goes_on, kept };
  struct Case {
    const char *what;
    Make make;
    std::string input;
    End end;
    std::string message; // the end of the console (refused, kept) or a line of it (goes_on)
    long kib = 0;        // a file-size limit, in KiB
  } cases[] = {
      {"the climate file under the name, then another name", renamed("climate.txt", param),
       dialogue(param + "\nclimate2.txt", "coords.txt", "headers.txt"), End::refused, leads(param)},
      {"the coordinate file under another path to the name", renamed("coords.txt", param),
       dialogue("climate.txt", "./" + param + "\ncoords.txt", "headers.txt"), End::refused,
       leads("./" + param)},
      {"a symbolic link to it named as the header list",
       both(renamed("headers.txt", param), symlink(param, "list.txt")),
       dialogue("climate.txt", "coords.txt", "list.txt\nheaders.txt"), End::refused,
       leads("list.txt")},
      {"a dangling link to the name named as the climate file", symlink(param, "clim.txt"),
       dialogue("clim.txt\nclimate.txt", "coords.txt", "headers.txt"), End::refused,
       leads("clim.txt")},
      {"a chronology file that is a link to it",
       both(renamed("CO.crns", param), symlink(param, "CO.crns")), all, End::refused,
       leads("CO.crns")},
      {"the name a symbolic link to the climate file", symlink("climate.txt", param), all,
       End::goes_on, "Climate variable file opened"},
      {"the name a hard link of the climate file", hard_link("climate.txt", param), all,
       End::goes_on, "Climate variable file opened"},
      {"the name a symbolic link to a chronology file", symlink("CO.crns", param), all,
       End::goes_on, "Climate variable file opened"},
      {"end of input at the calibration period", copied("params.txt", param), upto("headers.txt\n"),
       End::kept, "End of input: no reply to the question, run ended.\n"},
      {"end of input at the model-order question", copied("params.txt", param),
       upto("00000113\n\n"), End::kept, "End of input: no reply to the question, run ended.\n"},
      {"end of input at Add another set", copied("params.txt", param),
       all.substr(0, all.size() - 1), End::kept,
       "End of input: no reply to the question, run ended.\n"},
      {"a write that fails", copied("params.txt", param), all, End::kept,
       "\n ERROR WRITING FILE: " + param + "\n" + fatal_pause + "\n", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    prepare(dir, fixture_lines());
    c.make(dir.path());
    const auto before = entries_of(dir.path());
    const auto r = c.kib ? run_with_file_limit(dir.path(), c.kib, c.input)
                         : run_program(boot_exe, dir, c.input);
    const auto after = entries_of(dir.path());
    if (c.end == End::goes_on) {
      // The run reads the file back and goes on to its Test; every input is as it was and the
      // name holds the parameter file, a file of its own.
      EXPECT_EQ(count_of(r.out, c.message), 1) << r.out;
      EXPECT_EQ(count_of(r.out, test_opening(1, 500)), 1) << r.out;
      expect_normal_end(r);
      for (const auto &[name, text] : before)
        EXPECT_TRUE(name == param || (after.count(name) && after.at(name) == text))
            << name << " changed";
      EXPECT_FALSE(fs::is_symlink(dir / param));
      EXPECT_EQ(after.at(param).substr(0, 12), "climate.txt ");
      for (const auto &[name, text] : after)
        EXPECT_TRUE(name == param || name.find(param) == std::string::npos) << name;
    } else {
      EXPECT_EQ(r.status, 1) << r.out;
      ASSERT_GE(r.out.size(), c.message.size());
      EXPECT_EQ(r.out.substr(r.out.size() - c.message.size()), c.message) << r.out;
      EXPECT_EQ(after, before);
      if (c.end == End::refused) {
        // Nothing after the refused name was asked.
        EXPECT_EQ(count_of(r.out, "Enter the calibration period years:"), 0);
      }
    }
  }
}

// The real Colorado network: 42 grid points with their precipitation, 53 headers.
TEST(ParamRun, ColoradoNetwork) {
  const fs::path data = fs::path(VOK_SOURCE_DIR) / ".." / "shared" / "data" / "colorado";
  const char *files[] = {"ppt_co.txt", "coords_co.txt", "headers_co.txt", "CO.crns"};
  for (const char *f : files)
    if (!fs::exists(data / f))
      GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  ScratchDir dir;
  for (const char *f : files)
    fs::create_symlink(fs::absolute(data / f), dir / f);
  auto lines = fixture_lines();
  lines[0] = "ppt_co.txt";
  lines[2] = "coords_co.txt";
  lines[3] = "(2f10.4)";
  lines[5] = "headers_co.txt";
  lines[6] = "1931 2000";
  lines[7] = "1901 1930";
  write_file(dir / "params.txt", [&] {
    std::string t;
    for (const std::string &l : lines)
      t += l + "\r\n";
    return t;
  }());
  const auto r = run_program(field_exe, dir, use_params);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string lists = at50("Total number of climate grid points read") + "   42\n" +
                            at50("Number of climate grid points to process") + "   42\n" + "\n" +
                            at50("Tree-ring header file opened") + pad("headers_co.txt", 40) +
                            "\n" + at50("Number of tree-ring header formats checked") + "  53\n" +
                            at50("Number of tree-ring headers formally read") + "  53\n";
  EXPECT_NE(r.out.find(lists), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - exit_pause.size() - 1), exit_pause + "\n");
  // Every point reads its chronologies from CO.crns.
  const std::string listing = read_file(dir / "PDSI_JJA_00500_001_90cl_0.00wgt_noAR_out.txt");
  EXPECT_EQ(count_of(listing, "   ==> NUMBER OF SERIES FOUND AND READ IN:"), 42);
}

} // namespace
