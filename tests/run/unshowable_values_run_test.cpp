// Whole runs of the example network (examples/network, NBOOT 0) with accepted values whose
// statistics outgrow the run listing's columns or single precision: a long low-pass of the
// tree rings and climate (HPLP), one July value of grid point 1 far above the others, a
// season that is constant at one point, and a verification period of one year. No listing or
// result field may print asterisks, and no statistic may be infinite or undefined ("NaN"
// stands in the statistics file for a missing or insignificant value on purpose): where one
// is, the file's missing code stands. A grid point whose statistics cannot be formed is
// abandoned with a message, and leaves the other points' results as they are without it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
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
using vok::test::split_crlf;
using vok::test::write_file;

const fs::path example = fs::path(VOK_SOURCE_DIR) / "examples" / "network";

// The example's climate file with the 1950 value of `month` at grid point `point` replaced by
// `value` (7 characters, read under F7.2: an explicit exponent sets the value).
std::string climate_with(int point, int month, const std::string &value) {
  std::string text = read_file(example / "climate.txt");
  std::size_t at = std::string::npos;
  for (int p = 1; p <= point; ++p)
    at = text.find("\n 1950 ", at + 1);
  EXPECT_NE(at, std::string::npos);
  text.replace(at + 1 + 5 + 7 * static_cast<std::size_t>(month - 1), 7, value);
  return text;
}

// The same for the July value of grid point 1 (`july` empty: the file as it is), and with
// June to August of grid point `constant` (when not 0) at 50 in every year.
std::string climate_with_july(const std::string &july, int constant = 0) {
  std::string text = july.empty() ? read_file(example / "climate.txt") : climate_with(1, 7, july);
  int block = 0;
  for (std::size_t at = 0; constant != 0 && at < text.size(); at = text.find('\n', at) + 1) {
    if (text.compare(at, 2, "GP") == 0)
      ++block;
    else if (block == constant)
      text.replace(at + 5 + 7 * 5, 21, "  50.00  50.00  50.00");
  }
  return text;
}

// The example's parameter file with HPLP and NBOOT set, when given the verification period,
// and for `monthly` the season code "MON" (the letters "MON" before the months, all three
// flagged).
std::string params_with(int hplp, int nboot = 0, bool monthly = false,
                        const std::string &verification = "") {
  std::string text = read_file(example / "params.txt");
  if (!verification.empty())
    text.replace(text.find("1851 1925 "), 9, verification);
  const std::size_t at = text.find("\nPDSI ");
  char line[128];
  std::snprintf(line, sizeof line, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 100, 12,
                1851, 5, 0, 2, 90, 2, 2, 2, 1.0, hplp, nboot);
  text.replace(at + 1, std::string(line).size(), line);
  if (monthly) {
    text.replace(text.find("JFMAMJJASONDJFMAMJJASOND"), 24, "MONDJFMAMJJASONDJFMAMJJA");
    text.replace(text.find("\n00000113 ") + 1, 8, "111     ");
  }
  return text;
}

// The numbers of a listing line, '*' flags taken as blanks; false when the line holds
// anything else (asterisks, a non-finite value) or not `count` of them.
bool numbers_of(std::string line, std::size_t count, std::vector<double> &v) {
  for (char &ch : line)
    if (ch == '*')
      ch = ' ';
  v.clear();
  const char *p = line.c_str();
  for (;;) {
    while (*p == ' ')
      ++p;
    if (*p == '\0')
      break;
    char *end = nullptr;
    const double x = std::strtod(p, &end);
    if (end == p || !std::isfinite(x))
      return false;
    v.push_back(x);
    p = end;
  }
  return v.size() == count;
}

// Whether a value needs more than the w columns of Fw.d.
bool outgrows(double x, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", d, x);
  std::string s = buf;
  if (s.rfind("0.", 0) == 0 || s.rfind("-0.", 0) == 0) // the leading 0 may be left out
    s.erase(s.find('0'), 1);
  return static_cast<int>(s.size()) > w;
}

// The tables of the run listing whose values may outgrow their columns: the step table of
// the regression (12 numbers), the verification step lines (6) and the white and red
// statistics lines (6), each with the F widths and decimals of its values. Returns how many
// values needed a widened field; every line must read back as its numbers.
int check_listing_tables(const std::vector<std::string> &listing) {
  struct Table {
    std::string head;
    std::vector<std::pair<int, int>> fields; // (w, d) of each number
    bool one_line;
  };
  const Table tables[] = {
      {" STEP  VAR   PCVAR",
       {{4, 0},
        {5, 0},
        {9, 1},
        {8, 3},
        {8, 2},
        {7, 3},
        {7, 3},
        {7, 3},
        {7, 3},
        {7, 3},
        {8, 2},
        {8, 2}},
       false},
      {"                    STEP  VAR     RSQ",
       {{5, 0}, {5, 0}, {9, 3}, {9, 3}, {9, 3}, {9, 3}},
       false},
      {"          CALIB RSQ   CALIB CVRE",
       {{7, 3}, {12, 3}, {14, 3}, {13, 3}, {12, 3}, {11, 3}},
       true},
  };
  int widened = 0;
  for (std::size_t i = 0; i < listing.size(); ++i)
    for (const Table &t : tables) {
      if (listing[i].rfind(t.head, 0) != 0)
        continue;
      // The step tables have a line of dashes under the head; the statistics line a blank.
      for (std::size_t j = i + 2; j < listing.size() && !listing[j].empty(); ++j) {
        std::vector<double> v;
        EXPECT_TRUE(numbers_of(listing[j], t.fields.size(), v)) << listing[j];
        for (std::size_t q = 0; q < v.size() && q < t.fields.size(); ++q)
          widened += outgrows(v[q], t.fields[q].first, t.fields[q].second) ? 1 : 0;
        if (t.one_line)
          break;
      }
    }
  return widened;
}

const std::string prefix = "PDSI_JJA_00100_012_90cl_1.00wgt_noAR_";

TEST(UnshowableValuesRun, WidenedInTheListingOrThePointAbandoned) {
  struct Case {
    const char *what;
    int hplp;
    std::string july;
    bool widens;             // some listing value needs a widened field
    std::set<int> abandoned; // grid points abandoned; -1: not fixed, only consistent
    int constant = 0;        // a grid point whose season is constant: not reconstructed
    std::string verification = "";
    int missing_ratios = 0; // variance-test lines whose FRATIO and PROB have no value
  } cases[] = {
      {"ordinary", 0, "", false, {}},
      {"HPLP -500 (CVRE)", -500, "", true, {}},
      {"HPLP -2000 (TSTAT)", -2000, "", true, {-1}},
      {"HPLP -99999", -99999, "", true, {-1}},
      {"HPLP -99999, the season of point 2 constant", -99999, "", true, {-1}, 2, "", 1},
      {"a verification period of one year", 0, "", false, {1, 2, 3, 4}, 0, "1851 1851", 4},
      {"July 1950 of point 1 at 1e6", 0, "1.0E+06", true, {}},
      {"July 1950 of point 1 at 1e10", 0, "1.0E+10", true, {}},
      {"July 1950 of point 1 at 1e12", 0, "1.0E+12", false, {1}},
  };
  std::vector<std::string> ordinary_model_lines;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const char *f : {"SY.crns", "coords.txt", "headers.txt"})
      fs::copy_file(example / f, dir / f);
    write_file(dir / "climate.txt", climate_with_july(c.july, c.constant));
    write_file(dir / "params.txt", params_with(c.hplp, 0, false, c.verification));
    const auto r = run_program(VOK_BOOT_EXE, dir, read_file(example / "answers.txt"));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string pre = c.hplp < 0 ? prefix + "lp_" : prefix;

    // No asterisks and no infinite or undefined value in any file the run wrote, or on the
    // console after the welcome box.
    const std::regex not_finite("Inf|NaN|nan|inf\\b");
    for (const auto &e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("vok_", 0) == 0 || name == "climate.txt")
        continue;
      const std::string text = read_file(e.path());
      EXPECT_EQ(text.find("**"), std::string::npos) << name;
      if (name.ends_with("mod1_stat.txt")) { // "NaN" marks a missing statistic here
        for (const std::string &l : split_crlf(text))
          for (std::size_t at = l.find("NaN"); at != std::string::npos; at = l.find("NaN", at + 1))
            EXPECT_TRUE(at >= 3 && l.compare(at - 3, 3, "   ") == 0) << l;
        EXPECT_EQ(text.find("Inf"), std::string::npos) << name;
      } else {
        EXPECT_FALSE(std::regex_search(text, not_finite)) << name;
      }
    }
    const std::string run_part = r.out.substr(std::min(r.out.find("Test:   1"), r.out.size()));
    EXPECT_EQ(run_part.find("**"), run_part.find("*** Exit"));
    EXPECT_FALSE(std::regex_search(run_part, not_finite));

    const std::vector<std::string> listing = split_crlf(read_file(dir / (pre + "out.txt")));
    const int widened = check_listing_tables(listing);
    EXPECT_EQ(widened > 0, c.widens) << widened << " widened values";

    // A point is abandoned, with the message on the console and in the listing, or has its
    // lines in the model-statistics file, never both; a point whose season is constant has
    // neither, and the console says that it is not reconstructed.
    const std::vector<std::string> model = split_crlf(read_file(dir / (pre + "mod_stat.txt")));
    std::set<int> abandoned;
    for (int g = 1; g <= 4; ++g) {
      char tail[64];
      std::snprintf(tail, sizeof tail, ": GRID POINT%6d ABANDONED", g);
      const bool on_console = r.out.find(tail) != std::string::npos;
      bool in_listing = false;
      for (const std::string &l : listing)
        in_listing = in_listing ||
                     (l.rfind("   ==> STATISTICS NOT FINITE IN NEST", 0) == 0 && l.ends_with(tail));
      EXPECT_EQ(on_console, in_listing) << g;
      std::snprintf(tail, sizeof tail, "GRID POINT%6d JJA: PREDICTAND CONSTANT", g);
      const bool constant = g == c.constant;
      EXPECT_EQ(count_of(r.out, tail), constant ? 1 : 0) << g;
      bool has_lines = false;
      for (std::size_t i = 1; i < model.size(); ++i)
        has_lines = has_lines || std::atoi(model[i].substr(0, 6).c_str()) == g;
      EXPECT_NE(has_lines, on_console || constant) << g;
      EXPECT_NE(
          fs::exists(dir / ("GP#" + std::to_string(g) + "_" + (g <= 2 ? "40.00N_" : "41.50N_") +
                            (g % 2 == 1 ? "110.00W" : "108.50W") + "_JJA_PDSI_00100_012_" +
                            (c.hplp < 0 ? "90cl_1.00wgt_noAR_lp_recon.txt"
                                        : "90cl_1.00wgt_noAR_recon.txt"))),
          on_console || constant)
          << g;
      if (on_console)
        abandoned.insert(g);
    }
    if (!c.abandoned.contains(-1)) {
      EXPECT_EQ(abandoned, c.abandoned);
    }

    // The July value belongs to point 1: the lines of the other points are the ordinary
    // run's.
    std::vector<std::string> others;
    for (std::size_t i = 0; i < model.size(); ++i)
      if (i == 0 || std::atoi(model[i].substr(0, 6).c_str()) != 1)
        others.push_back(model[i]);
    if (std::string(c.what) == "ordinary") {
      ordinary_model_lines = others;
    } else if (c.hplp == 0 && !c.july.empty()) {
      EXPECT_EQ(others, ordinary_model_lines);
    }

    // The variance-test file: a ratio of two zero variances (a constant season) or with a
    // variance of one year, and its probability, take the missing code.
    EXPECT_EQ(count_of(read_file(dir / "climate_Stats.txt"), "   -9.990  -9.9900\r\n"),
              c.missing_ratios);
  }
}

// Statistics that are not numbers in a bootstrap replicate leave that replicate out, with a
// line like that of a replicate in which nothing passes screening; only the point's own fit
// on the actual data abandons it, in a "MON" run whatever the month. Each case runs with
// NBOOT 0 and with the bootstrap: the same points are abandoned, and the model-statistics
// files, to which the bootstrap adds no column (its lines go to the bootstrap files), are the
// same byte for byte. No heading of the model-statistics file is left without lines.
TEST(UnshowableValuesRun, OnlyThePointsOwnFitAbandonsIt) {
  struct Case {
    const char *what;
    int point, month;
    std::string value;
    bool monthly;
    int nboot;
    std::set<int> abandoned;
    int left_out; // replicates left out for statistics that are not numbers
  } cases[] = {
      {"July 1950 of point 1 at 3e11, NBOOT 20", 1, 7, "3.0E+11", false, 20, {}, 1},
      // NBOOT 10: every replicate has its blocks in the listing.
      {"July 1950 of point 2 at 4e11, NBOOT 10", 2, 7, "4.0E+11", false, 10, {}, 1},
      {"MON, March 1950 of point 2 at 1e13, NBOOT 20", 2, 3, "1.0E+13", true, 20, {2}, 0},
  };
  const std::regex left_out(
      R"(^     \d  \d\d\.\d\d -1\d\d\.\d\d  [A-Z]{3}    0     0     0.{49})"
      R"(---  STATISTICS NOT FINITE IN NEST +\d+, REPLICATE +\d+ LEFT OUT  ---$)");
  const std::regex not_finite("Inf|NaN|nan|inf\\b");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pre =
        std::string("PDSI_") + (c.monthly ? "MON" : "JJA") + "_00100_012_90cl_1.00wgt_noAR_";
    std::map<std::string, std::string> model[2];
    for (int boot = 0; boot <= 1; ++boot) {
      const int nboot = boot == 1 ? c.nboot : 0;
      SCOPED_TRACE(nboot);
      ScratchDir dir;
      for (const char *f : {"SY.crns", "coords.txt", "headers.txt"})
        fs::copy_file(example / f, dir / f);
      write_file(dir / "climate.txt", climate_with(c.point, c.month, c.value));
      write_file(dir / "params.txt", params_with(0, nboot, c.monthly));
      const auto r = run_program(VOK_BOOT_EXE, dir, read_file(example / "answers.txt"));
      ASSERT_EQ(r.status, 0) << r.out;

      std::set<int> abandoned;
      for (int g = 1; g <= 4; ++g) {
        char tail[64];
        std::snprintf(tail, sizeof tail, ": GRID POINT%6d ABANDONED", g);
        if (r.out.find(tail) != std::string::npos)
          abandoned.insert(g);
      }
      EXPECT_EQ(abandoned, c.abandoned);

      const std::vector<std::string> lines = split_crlf(read_file(dir / (pre + "mod_stat.txt")));
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("   GPT", 0) == 0) {
          EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1].rfind("   GPT", 0) != 0)
              << "a heading without lines, line " << i + 1;
        } else {
          EXPECT_FALSE(abandoned.contains(std::atoi(lines[i].substr(0, 6).c_str()))) << lines[i];
        }
      }

      // Nothing that is not a number is written, in the listing (where NBOOT 10 lists every
      // replicate), the bootstrap files or on the console.
      const std::string run_part = r.out.substr(std::min(r.out.find("Test:   1"), r.out.size()));
      EXPECT_FALSE(std::regex_search(run_part, not_finite));
      for (const char *f : {"out.txt", "mod_stat.txt", "boot_stat.txt", "boot_stats.txt"})
        if (fs::exists(dir / (pre + f))) {
          EXPECT_FALSE(std::regex_search(read_file(dir / (pre + f)), not_finite)) << f;
        }

      // Each replicate left out has its line on the console and in the bootstrap statistics
      // file, in place of its statistics line: every replicate of every slot of every point
      // kept has one line there (the file of a "MON" run has no heading); and its line in the
      // listing, in the same words.
      int on_console = 0;
      for (const std::string &l : vok::test::lines_of(r.out))
        on_console += std::regex_search(l, left_out) ? 1 : 0;
      EXPECT_EQ(on_console, nboot == 0 ? 0 : c.left_out) << r.out;
      const std::regex said(
          R"(^   ==> STATISTICS NOT FINITE IN NEST +\d+, REPLICATE +\d+ LEFT OUT$)");
      int in_listing = 0;
      for (const std::string &l : split_crlf(read_file(dir / (pre + "out.txt"))))
        in_listing += std::regex_search(l, said) ? 1 : 0;
      EXPECT_EQ(in_listing, nboot == 0 ? 0 : c.left_out);
      if (nboot >= 10) {
        const std::vector<std::string> stats = split_crlf(read_file(dir / (pre + "boot_stat.txt")));
        int in_file = 0;
        for (const std::string &l : stats)
          in_file += std::regex_search(l, left_out) ? 1 : 0;
        EXPECT_EQ(in_file, c.left_out);
        const std::size_t slots = c.monthly ? 12 : 1;
        EXPECT_EQ(stats.size(), (c.monthly ? 0 : 1) + static_cast<std::size_t>(nboot) * slots *
                                                          (4 - c.abandoned.size()));
      }
      for (const char *f : {"mod_stat.txt", "mod1_stat.txt", "mod2_stat.txt"})
        model[boot][f] = read_file(dir / (pre + f));
    }
    for (const auto &[f, text] : model[0])
      EXPECT_EQ(model[1][f], text) << f;
  }
}

} // namespace
