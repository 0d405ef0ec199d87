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

// The example's climate file with the July value of 1950 at grid point 1 replaced by `july`
// (7 characters, read under F7.2: an explicit exponent sets the value), and with June to
// August of grid point `constant` (when not 0) at 50 in every year.
std::string climate_with_july(const std::string &july, int constant = 0) {
  std::string text = read_file(example / "climate.txt");
  if (!july.empty()) {
    const std::size_t at = text.find("\n 1950 ");
    EXPECT_NE(at, std::string::npos);
    text.replace(at + 1 + 5 + 7 * 6, 7, july);
  }
  int block = 0;
  for (std::size_t at = 0; constant != 0 && at < text.size(); at = text.find('\n', at) + 1) {
    if (text.compare(at, 2, "GP") == 0)
      ++block;
    else if (block == constant)
      text.replace(at + 5 + 7 * 5, 21, "  50.00  50.00  50.00");
  }
  return text;
}

// The example's parameter file with HPLP set, NBOOT 0 and, when given, the verification
// period.
std::string params_with_hplp(int hplp, const std::string &verification = "") {
  std::string text = read_file(example / "params.txt");
  if (!verification.empty())
    text.replace(text.find("1851 1925 "), 9, verification);
  const std::size_t at = text.find("\nPDSI ");
  char line[128];
  std::snprintf(line, sizeof line, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 100, 12,
                1851, 5, 0, 2, 90, 2, 2, 2, 1.0, hplp, 0);
  text.replace(at + 1, std::string(line).size(), line);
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
    write_file(dir / "params.txt", params_with_hplp(c.hplp, c.verification));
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

} // namespace
