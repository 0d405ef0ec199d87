// Whole runs of the example network (examples/network), for its season and for the twelve
// months, with its climate field multiplied by 2^K and read under (1x,i4,12e16.8). Scaling by
// a power of two is exact in binary floating point, so every field of the model-statistics,
// statistics and summary lines other than RMSE must be K = 0's, and RMSE K = 0's times 2^K to
// its printed precision; the run listing and the nest-screen file, which carry no climate
// units, must be K = 0's byte for byte; no field may print asterisks; a field beyond the
// magnitudes the program takes (below what the result tables show, above what single
// precision carries through the statistics) stops the run with a message that gives its
// largest magnitude. With the adaptive power transformation the same holds for the raw
// field, and a season is held to what the statistics carry once its power is chosen: the
// example network (not transformed), a left-skewed version of it (squared at every point)
// and the Colorado precipitation of November to January (transformed with powers below 1).
#include <algorithm>
#include <cmath>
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
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::split_crlf;
using vok::test::write_file;

const fs::path network = fs::path(VOK_SOURCE_DIR) / "examples" / "network";

// A value as gfortran writes it under 1PE16.8: one digit, the point and eight digits, the
// exponent in two. Nine significant digits give every float back exactly when read under
// E16.8; the eight of "0.dddddddd" do not (at K = -39 they change 539 of the example's
// values by a unit in the last place, and a nest correlation of 1.000 then moves its T).
std::string e16_8(float v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%16.8E", static_cast<double>(v));
  return buf;
}

// Left-skewed version of a value of the example network (values near 50).
float left_skewed(float v) {
  return static_cast<float>(200.0 - 10.0 * std::exp(-(static_cast<double>(v) - 50.0) / 12.0));
}

// A climate field read under (1x,i4,12f7.2) (by default the example's) with every value v of
// month m (1..12) of block b (1, 2, ...) as value(b, m, v), written under (1x,i4,12e16.8).
template <class Value>
std::string edited_climate(const Value &value, const fs::path &file = network / "climate.txt") {
  std::istringstream in(read_file(file));
  std::string out;
  int block = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind("GP", 0) == 0) {
      ++block;
      out += line + "\n";
      continue;
    }
    out += line.substr(0, 5);
    for (int m = 1; m <= 12; ++m) {
      const std::size_t at = 5 + 7 * static_cast<std::size_t>(m - 1);
      out += e16_8(value(block, m, std::strtof(line.substr(at, 7).c_str(), nullptr)));
    }
    out += "\n";
  }
  return out;
}

// The climate field `file` with every value (made left-skewed when asked) times 2^k, each
// read back exactly. `largest` is the largest magnitude of the first block as the program
// reads it back. With a `factor` other than 1 every value is that factor times its own,
// rounded to float.
std::string scaled_climate(int k, float &largest, bool skewed = false,
                           const fs::path &file = network / "climate.txt", double factor = 1.0) {
  int inexact = 0;
  largest = 0.0f;
  const std::string out = edited_climate(
      [&](int block, int, float v) {
        if (skewed)
          v = left_skewed(v);
        const float x = factor == 1.0 ? std::ldexp(v, k) : static_cast<float>(v * factor);
        const float back = std::strtof(e16_8(x).c_str(), nullptr);
        inexact += back != x ? 1 : 0;
        if (block == 1)
          largest = std::max(largest, std::fabs(back));
        return x;
      },
      file);
  EXPECT_EQ(inexact, 0) << "values that do not read back as 2^" << k << " times the example's";
  return out;
}

// The example's parameter file with the climate format (1x,i4,12e16.8), the power
// transformation on or off, and its JJA season or the twelve months ("MON": the letters
// MON over the first three mask positions).
std::string params(bool power, bool monthly) {
  std::istringstream in(read_file(network / "params.txt"));
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("(1x,i4,12f7.2) ", 0) == 0)
      line.replace(0, 15, "(1x,i4,12e16.8)");
    if (line.find("!adaptive power transformation used?") != std::string::npos)
      line.replace(0, 3, power ? "YES" : "NO ");
    if (monthly && line.find("!possible climate mask months") != std::string::npos)
      line.replace(0, 24, "MONDJFMAMJJASONDJFMAMJJA");
    if (monthly && line.find("!selected climate mask months") != std::string::npos)
      line.replace(0, 8, "111     ");
    out += line + "\n";
  }
  return out;
}

std::string prefix(bool monthly) {
  return monthly ? "PDSI_MON_00100_012_90cl_1.00wgt_noAR_"
                 : "PDSI_JJA_00100_012_90cl_1.00wgt_noAR_";
}

struct Outcome {
  int status = -1;
  std::string console;
  std::map<std::string, std::vector<std::string>> lines; // by file ending
  std::string listing, nest_screen;
};

// Width of the fields before RMSE, the last field of each kind of line.
const std::map<std::string, std::size_t> before_rmse = {
    {"mod_stat.txt", 6 + 7 + 8 + 2 + 3 + 5 + 18 + 25 + 7 + 8 + 14 + 16 + 14 + 8 + 14 + 16},
    {"boot_stat.txt", 6 + 7 + 8 + 2 + 3 + 5 + 18 + 25 + 7 + 8 + 14 + 16 + 14 + 8 + 14 + 16},
    {"mod1_stat.txt", 6 + 8 + 5 * 8},
    {"mod2_stat.txt", 12 + 7 + 8 + 2 + 3 + 5 + 18 + 25 + 7 + 8 + 5 + 14 + 16}};

// A run of the example network with the climate field `climate` (under (1x,i4,12e16.8)).
Outcome run_field(const std::string &climate, bool power, bool monthly) {
  ScratchDir dir;
  for (const char *f : {"SY.crns", "coords.txt", "headers.txt"})
    fs::copy_file(network / f, dir / f);
  write_file(dir / "climate.txt", climate);
  write_file(dir / "params.txt", params(power, monthly));
  const vok::test::RunResult r = run_program(VOK_BOOT_EXE, dir, read_file(network / "answers.txt"));
  Outcome o;
  o.status = r.status;
  o.console = r.out;
  for (const auto &[ending, width] : before_rmse)
    o.lines[ending] = split_crlf(read_file(dir / (prefix(monthly) + ending)));
  o.listing = read_file(dir / (prefix(monthly) + "out.txt"));
  o.nest_screen = read_file(dir / (prefix(monthly) + "nest_screen.txt"));
  // No value the run accepts prints as asterisks: in no result file, and on the console
  // from the Test's echo on (before it stands the welcome box).
  for (const auto &entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vok_", 0) == 0 || name == "climate.txt")
      continue;
    EXPECT_EQ(read_file(entry.path()).find("**"), std::string::npos) << name;
  }
  const std::string run_part = r.out.substr(std::min(r.out.find("Test:   1"), r.out.size()));
  EXPECT_EQ(run_part.find("**"), run_part.find("*** Exit")) << run_part;
  return o;
}

Outcome run_scaled(int k, bool power, bool monthly, float &largest, bool skewed = false) {
  return run_field(scaled_climate(k, largest, skewed), power, monthly);
}

// The run `o` of a field times 2^k against the run `ref` of the field itself: the listing and
// the nest-screen file byte for byte, every field of the statistics lines but RMSE equal,
// and RMSE (in the units of the season, raised to its power `p`) ref's times 2^(k p).
void expect_scaled(const Outcome &o, const Outcome &ref, int k, int p = 1) {
  EXPECT_TRUE(o.listing == ref.listing) << "the run listing";
  EXPECT_TRUE(o.nest_screen == ref.nest_screen) << "the nest-screen file";
  for (const auto &[ending, width] : before_rmse) {
    const std::vector<std::string> &want = ref.lines.at(ending), &got = o.lines.at(ending);
    ASSERT_EQ(got.size(), want.size()) << ending;
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(ending + " line " + std::to_string(i + 1) + "\n" + want[i] + "\n" + got[i]);
      // A line without an RMSE (a header, per point with "MON"; a model of order 0) is K = 0's.
      const std::string tail = want[i].substr(std::min(width, want[i].size()));
      const double r0 = std::strtod(tail.c_str(), nullptr);
      if (!(r0 > 0.0)) {
        EXPECT_EQ(got[i], want[i]);
        continue;
      }
      EXPECT_EQ(got[i].substr(0, width), want[i].substr(0, width));
      const double rk = std::stod(got[i].substr(width));
      const double scale = std::ldexp(1.0, k * p);
      EXPECT_LE(std::fabs(rk - r0 * scale), 0.0005 * (1.0 + scale) * (1.0 + 1e-9));
      if (ending == "mod2_stat.txt") { // the same summary line on the console
        EXPECT_NE(o.console.find("\n" + got[i] + "\n"), std::string::npos);
      }
    }
  }
}

TEST(ClimateUnits, StatisticsDoNotDependOnTheUnits) {
  struct Case {
    int k;
    bool power;
    bool monthly;
    bool stops; // beyond the magnitudes the program takes
  };
  // The first case of each setting (K = 0) is the reference of the others. The smallest
  // largest magnitude of the example's blocks is 80.1 (grid point 2): at K = -12 (0.0196)
  // the tables show two significant digits of it, at K = -13 (0.0098) they would not; grid
  // point 1 (89.3) stops at K = -16. Its seasons are not skewed enough to be transformed, so
  // the power transformation does not narrow the range.
  const Case cases[] = {
      {0, false, false, false},   {-40, false, false, true}, {-16, false, false, true},
      {-12, false, false, false}, {16, false, false, false}, {30, false, false, false},
      {40, false, false, false},  {64, false, false, true},  {-64, false, false, true},
      {0, true, false, false},    {-16, true, false, true},  {-12, true, false, false},
      {15, true, false, false},   {30, true, false, false},  {0, false, true, false},
      {-39, false, true, true},   {-12, false, true, false}, {0, true, true, false},
      {30, true, true, false}};
  std::map<std::pair<bool, bool>, Outcome> reference;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "climate times 2^" << c.k << ", power transformation "
                                    << (c.power ? "on" : "off") << (c.monthly ? ", MON" : ""));
    float largest = 0.0f;
    const Outcome o = run_scaled(c.k, c.power, c.monthly, largest);
    if (c.stops) {
      EXPECT_EQ(o.status, 1);
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.3E", static_cast<double>(largest));
      EXPECT_NE(o.console.find("\n ERROR IN CLIMATE FIELD FILE: climate.txt\n > Grid point 1: "
                               "the largest magnitude of its values is " +
                               std::string(shown) + ".\n"),
                std::string::npos)
          << o.console;
      EXPECT_NE(o.console.find("> Rescale the climate field (for example into other units)"),
                std::string::npos);
      EXPECT_EQ(o.lines.at("mod_stat.txt").size(), 1u) << "the header line only";
      continue;
    }
    ASSERT_EQ(o.status, 0) << o.console;
    if (c.k == 0) {
      ASSERT_GT(o.lines.at("mod2_stat.txt").size(), 1u);
      reference[{c.power, c.monthly}] = o;
      continue;
    }
    expect_scaled(o, reference.at({c.power, c.monthly}), c.k);
  }
}

// A season the result tables cannot show stops the run, as a block does: the example network
// with June to August made a dry season in metres (0.0006 to 0.0036, every other month its
// value times 0.005, to 0.45, so that the block passes), in its JJA run and in its "MON" run,
// where June is the first month too small. In millimetres the same field runs. A season of
// zeros (grid point 2's June to August) is left to the constant-predictand check: the point
// is not reconstructed, the others are.
TEST(ClimateUnits, SeasonsTheTablesCannotShowStop) {
  struct Case {
    const char *what;
    double scale; // of the dry field; 0: the example with grid point 2's June to August at 0
    bool monthly;
    const char *stops; // the season or month named when the run stops; nullptr: it runs
  };
  const Case cases[] = {
      {"a dry season in metres", 1.0, false, "season JJA"},
      {"a dry season in metres, MON", 1.0, true, "month JUN"},
      {"a dry season in millimetres", 1000.0, false, nullptr},
      {"a season of zeros at grid point 2", 0.0, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string field = edited_climate([&](int block, int m, float v) {
      const bool summer = m >= 6 && m <= 8;
      if (c.scale == 0.0)
        return block == 2 && summer ? 0.0f : v;
      const double dry = summer ? 0.0006 + 0.003 * std::fmod(static_cast<double>(v), 10.0) / 10.0
                                : 0.005 * static_cast<double>(v);
      return static_cast<float>(dry * c.scale);
    });
    const Outcome o = run_field(field, false, c.monthly);
    if (c.stops == nullptr) {
      ASSERT_EQ(o.status, 0) << o.console;
      const std::vector<std::string> &model = o.lines.at("mod_stat.txt");
      for (int g = 1; g <= 4; ++g) {
        const bool constant = c.scale == 0.0 && g == 2;
        char line[128];
        std::snprintf(line, sizeof line,
                      "\n GRID POINT%6d JJA: PREDICTAND CONSTANT OVER THE CALIBRATION PERIOD  1926"
                      "  2000, NOT RECONSTRUCTED\n",
                      g);
        EXPECT_EQ(o.console.find(line) != std::string::npos, constant) << g;
        const bool has_lines = std::any_of(model.begin() + 1, model.end(), [&](const auto &l) {
          return std::atoi(l.substr(0, 6).c_str()) == g;
        });
        EXPECT_NE(has_lines, constant) << g;
      }
      continue;
    }
    // The largest magnitude of grid point 1's June to August mean, or of its June, as the
    // program forms them from the values it reads.
    std::istringstream in(field);
    float largest = 0.0f;
    int block = 0;
    for (std::string line; std::getline(in, line) && block <= 1;) {
      if (line.rfind("GP", 0) == 0) {
        ++block;
        continue;
      }
      float month[13] = {};
      for (int m = 6; m <= 8; ++m)
        month[m] =
            std::strtof(line.substr(5 + 16 * static_cast<std::size_t>(m - 1), 16).c_str(), nullptr);
      largest = std::max(largest, c.monthly ? month[6] : (month[6] + month[7] + month[8]) / 3.0f);
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.3E", static_cast<double>(largest));
    const std::string kind = std::string(c.stops).substr(0, std::string(c.stops).find(' '));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.console.find("\n ERROR IN CLIMATE FIELD FILE: climate.txt\n > Grid point 1: its " +
                             std::string(c.stops) + " has a largest magnitude of " + shown +
                             ".\n > The program takes " + kind +
                             "s of 1.0E-02 and more: the result tables show\n > two significant "
                             "digits from 1.0E-02 on.\n > Rescale the climate field (for example "
                             "into other units). Fix it!\n"),
              std::string::npos)
        << o.console;
    EXPECT_EQ(o.lines.at("mod_stat.txt").size(), 1u) << "a header line only";
  }
}

// The example network made left-skewed (every value v as 200 - 10 exp(-(v - 50) / 12)):
// the power 2 is chosen at every point, so its season is squared. Times 2^16 (squared
// seasons to 1.7e14) it runs as itself.
TEST(ClimateUnits, SquaredSeasonsWithinWhatTheStatisticsCarry) {
  float largest = 0.0f;
  const Outcome ref = run_scaled(0, true, false, largest, true);
  ASSERT_EQ(ref.status, 0) << ref.console;
  std::size_t after = 0;
  for (std::size_t at = 0; (at = ref.listing.find("SKEW AFTER:", at)) != std::string::npos; ++at) {
    ++after;
    EXPECT_EQ(ref.listing.substr(ref.listing.find("POWER:", at), 13), "POWER:  2.000");
  }
  EXPECT_EQ(after, 4u) << "every point transformed";

  const Outcome o16 = run_scaled(16, true, false, largest, true);
  ASSERT_EQ(o16.status, 0) << o16.console;
  expect_scaled(o16, ref, 16, 2);

  // Times 2^30 its squared season at grid point 1 is beyond what the statistics carry;
  // times 2^-13 (a block within the accepted magnitudes, to 0.024) its squared season would
  // print as 0.000 in the transformed tables. Both stop naming the power and the largest
  // JJA mean of grid point 1, squared, as the program forms it.
  for (int k : {30, -13}) {
    SCOPED_TRACE(k);
    const Outcome o = run_scaled(k, true, false, largest, true);
    std::istringstream in(scaled_climate(k, largest, true));
    float season = 0.0f;
    int block = 0;
    for (std::string line; std::getline(in, line) && block <= 1;) {
      if (line.rfind("GP", 0) == 0) {
        ++block;
        continue;
      }
      float sum = 0.0f;
      for (int m = 6; m <= 8; ++m)
        sum +=
            std::strtof(line.substr(5 + 16 * static_cast<std::size_t>(m - 1), 16).c_str(), nullptr);
      season = std::max(season, std::pow(sum / 3.0f, 2.0f));
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.3E", static_cast<double>(season));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.console.find("\n ERROR IN CLIMATE FIELD FILE: climate.txt\n > Grid point 1: its "
                             "season, transformed with the chosen power 2.000, has a largest "
                             "magnitude of " +
                             std::string(shown) +
                             ".\n > The program takes transformed seasons of 1.0E-02 to 1.0E+15: "
                             "the result tables\n > show two significant digits from 1.0E-02 "
                             "on, and the statistics, in single precision,\n > carry them up to "
                             "1.0E+15. Rescale the climate field (for example into other\n > "
                             "units), or turn the power transformation off. Fix it!\n"),
              std::string::npos)
        << o.console;
  }
}

// Fields of text, numbers and words, compared: the same words, and numbers within 0.001
// (the last decimal of the statistics).
void expect_close_tokens(const std::string &got, const std::string &want) {
  std::istringstream g(got), w(want);
  std::string a, b;
  int differ = 0;
  while (w >> b) {
    ASSERT_TRUE(g >> a) << "ends before " << b;
    char *ea = nullptr, *eb = nullptr;
    const double x = std::strtod(a.c_str(), &ea), y = std::strtod(b.c_str(), &eb);
    const bool numbers = *ea == '\0' && *eb == '\0' && ea != a.c_str() && eb != b.c_str();
    if (numbers ? std::fabs(x - y) > 0.0011 : a != b) {
      EXPECT_LT(++differ, 5) << a << " where " << b;
    }
  }
  EXPECT_FALSE(g >> a) << "goes on with " << a;
  EXPECT_EQ(differ, 0);
}

// Colorado precipitation of November to January (mask 0000000000111, a season of two
// calendar years), the power transformation on, the first six grid points: its seasons are
// transformed with powers below 1. Times 2^14 and 2^24 (values to 3.9e6 and 4e9) the run
// chooses the same powers and gives the same statistics, within the rounding of the
// powers, but RMSE. In metres (times 1e-3) it runs; times 1e-6 (kg m-2 s-1) its largest
// values would print as 0.000 and the run stops asking for other units.
TEST(ClimateUnits, ColoradoInAnyUnits) {
  const fs::path data = fs::path(VOK_SOURCE_DIR) / ".." / "shared" / "data" / "colorado";
  if (!fs::exists(data / "ppt_co.txt"))
    GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  const auto run = [&](int k, double factor, Outcome &o) {
    ScratchDir dir;
    for (const char *f : {"headers_co.txt", "CO.crns"})
      fs::create_symlink(fs::absolute(data / f), dir / f);
    std::istringstream in(read_file(data / "coords_co.txt"));
    std::string coords;
    int n = 0;
    for (std::string l; std::getline(in, l); ++n) {
      if (!l.empty() && l.back() == '\r')
        l.pop_back();
      coords += l + (n < 6 ? " *" : "") + "\n";
    }
    write_file(dir / "coords_co.txt", coords);
    float largest = 0.0f;
    write_file(dir / "ppt_co.txt", scaled_climate(k, largest, false, data / "ppt_co.txt", factor));
    std::string params;
    for (const char *l :
         {"ppt_co.txt",
          "(1x,i4,12e16.8)",
          "coords_co.txt",
          "(2f10.4,1x,a1)",
          "latlon",
          "headers_co.txt",
          "1931 1990",
          "1901 1930",
          "1",
          "JFMAMJJASONDJFMAMJJASOND",
          "0000000000111",
          "NO",
          "2",
          "NO",
          "YES",
          "0",
          "0.50",
          "0",
          "DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  SCALE  SAVE    WGT   HPLP"
          "   NBOOT",
          "PDSI    100    8   1700     5     0      2     90      2      2      2   1.000      0"
          "       0"})
      params += std::string(l) + "\r\n";
    write_file(dir / "params.txt", params);
    const vok::test::RunResult r = run_program(VOK_BOOT_EXE, dir, "\n\n\n\ny\nparams.txt\n");
    o.status = r.status;
    o.console = r.out;
    const std::string p = "PDSI_NDJ_00100_008_90cl_1.00wgt_noAR_";
    for (const auto &[ending, width] : before_rmse)
      if (fs::exists(dir / (p + ending)))
        o.lines[ending] = split_crlf(read_file(dir / (p + ending)));
    if (fs::exists(dir / (p + "out.txt")))
      o.listing = read_file(dir / (p + "out.txt"));
  };
  Outcome ref;
  run(0, 1.0, ref);
  ASSERT_EQ(ref.status, 0) << ref.console;
  std::size_t transformed = 0;
  for (std::size_t at = 0; (at = ref.listing.find("SKEW AFTER:", at)) != std::string::npos; ++at)
    transformed += ref.listing.substr(ref.listing.find("POWER:", at), 13) < "POWER:  1.000";
  EXPECT_GE(transformed, 3u) << "seasons transformed with powers below 1";
  for (int k : {14, 24}) {
    SCOPED_TRACE(testing::Message() << "times 2^" << k);
    Outcome o;
    run(k, 1.0, o);
    ASSERT_EQ(o.status, 0) << o.console;
    expect_close_tokens(o.listing, ref.listing);
    ASSERT_EQ(o.lines.size(), ref.lines.size());
    for (const auto &[ending, want] : ref.lines) {
      SCOPED_TRACE(ending);
      const std::size_t width = before_rmse.at(ending);
      const auto &got = o.lines.at(ending);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < got.size(); ++i)
        expect_close_tokens(got[i].substr(0, std::min(width, got[i].size())),
                            want[i].substr(0, std::min(width, want[i].size())));
    }
  }
  Outcome metres, si;
  run(0, 1e-3, metres);
  EXPECT_EQ(metres.status, 0) << metres.console;
  EXPECT_GT(metres.lines.at("mod2_stat.txt").size(), 1u);
  run(0, 1e-6, si);
  EXPECT_EQ(si.status, 1);
  EXPECT_NE(si.console.find("\n ERROR IN CLIMATE FIELD FILE: ppt_co.txt\n > Grid point 1: the "
                            "largest magnitude of its values is "),
            std::string::npos)
      << si.console;
  EXPECT_NE(si.console.find("> Rescale the climate field (for example into other units)"),
            std::string::npos);
}

} // namespace
