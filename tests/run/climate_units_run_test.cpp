// Whole runs of the example network (examples/network), for its season and for the twelve
// months, with its climate field multiplied by 2^K and read under (1x,i4,12e16.8). Scaling by
// a power of two is exact in binary floating point, so every field of the model-statistics,
// statistics and summary lines other than RMSE must be K = 0's, and RMSE K = 0's times 2^K to
// its printed precision; the run listing and the nest-screen file, which carry no climate
// units, must be K = 0's byte for byte; no field may print asterisks; a field beyond what
// single precision carries through the statistics stops the run with a message that gives
// its largest magnitude.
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

// The example's climate field, read under (1x,i4,12f7.2), with every value times 2^k,
// written under (1x,i4,12e16.8), each read back exactly. `largest` is the largest magnitude of
// the first block as the program reads it back.
std::string scaled_climate(int k, float &largest) {
  std::istringstream in(read_file(network / "climate.txt"));
  std::string out;
  int block = 0, inexact = 0;
  largest = 0.0f;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind("GP", 0) == 0) {
      ++block;
      out += line + "\n";
      continue;
    }
    out += line.substr(0, 5);
    for (int m = 0; m < 12; ++m) {
      const float v =
          std::strtof(line.substr(5 + 7 * static_cast<std::size_t>(m), 7).c_str(), nullptr);
      const std::string field = e16_8(std::ldexp(v, k));
      const float back = std::strtof(field.c_str(), nullptr);
      inexact += back != std::ldexp(v, k) ? 1 : 0;
      if (block == 1)
        largest = std::max(largest, std::fabs(back));
      out += field;
    }
    out += "\n";
  }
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

Outcome run_scaled(int k, bool power, bool monthly, float &largest) {
  ScratchDir dir;
  for (const char *f : {"SY.crns", "coords.txt", "headers.txt"})
    fs::copy_file(network / f, dir / f);
  write_file(dir / "climate.txt", scaled_climate(k, largest));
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

TEST(ClimateUnits, StatisticsDoNotDependOnTheUnits) {
  struct Case {
    int k;
    bool power;
    bool monthly;
    bool stops; // beyond what single precision carries
  };
  // The first case of each setting (K = 0) is the reference of the others. A "MON" run with
  // the power transformation on keeps its narrower bounds: its months are not transformed,
  // but its season is, and goes into the listing and the actual-data tables.
  const Case cases[] = {
      {0, false, false, false},  {-40, false, false, false}, {-16, false, false, false},
      {16, false, false, false}, {30, false, false, false},  {40, false, false, false},
      {64, false, false, true},  {-64, false, false, true},  {0, true, false, false},
      {-16, true, false, false}, {30, true, false, true},    {0, false, true, false},
      {-39, false, true, false}, {30, true, true, true}};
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
      EXPECT_NE(o.console.find("> Rescale the climate field"), std::string::npos);
      EXPECT_EQ(o.lines.at("mod_stat.txt").size(), 1u) << "the header line only";
      continue;
    }
    ASSERT_EQ(o.status, 0) << o.console;
    if (c.k == 0) {
      ASSERT_GT(o.lines.at("mod2_stat.txt").size(), 1u);
      reference[{c.power, c.monthly}] = o;
      continue;
    }
    const Outcome &ref = reference.at({c.power, c.monthly});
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
        const double scale = std::ldexp(1.0, c.k);
        EXPECT_LE(std::fabs(rk - r0 * scale), 0.0005 * (1.0 + scale) * (1.0 + 1e-9));
        if (ending == "mod2_stat.txt") { // the same summary line on the console
          EXPECT_NE(o.console.find("\n" + got[i] + "\n"), std::string::npos);
        }
      }
    }
  }
}

} // namespace
