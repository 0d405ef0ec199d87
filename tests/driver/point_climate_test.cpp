// The climate of a grid point: the seasonal series and its shift for a season reaching
// into the year before, anomalies, the variance-test line, the adaptive power
// transformation, the climate replicates and their random stream, the filter and the
// prewhitening. Reference values from tests/oracles/point_climate_oracle.py.
#include "driver/point_climate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/param_file.hpp"
#include "driver/startup.hpp"
#include "stats/splines.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vok::EndKind;
using vok::test::count_of;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::seeds_after;
using vok::test::write_file;

const fs::path fixtures = vok::test::repo_root() / "tests" / "fixtures" / "tests";

struct Line {
  int armod = 0, save = 0, hplp = 0, nboot = 0;
  std::string text() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 500, 10,
                  1800, 5, armod, 2, 90, 2, 2, save, 1.0, hplp, nboot);
    return buf;
  }
};

using Change = std::pair<int, std::string>; // (line number, text)

// Fixed lines of the fixture with a June-August mean and a water-year sum.
const std::vector<Change> jja = {};
const std::vector<Change> water_year = {{11, "000000000111111111112"}};
const std::vector<Change> no_power = {{15, "NO"}};

std::vector<Change> operator+(std::vector<Change> a, const std::vector<Change> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The Test set-up of the fixture and the climate stage of its grid points, driven
// directly in a scratch folder with the console in a file.
class Climate : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *f : {"climate.txt", "headers.txt"})
      fs::copy_file(fixtures / f, dir_ / f);
    // Every point processed unless a test flags some.
    write_file(dir_ / "coords.txt",
               "    37.25 -108.50  \n    38.75 -107.25  \n    40.00 -105.50  \n");
  }
  void TearDown() override { vok::rl::close_all(); }

  // Sets up the Test of `line` under the fixture's fixed lines with `changes`.
  void begin(const std::vector<Change> &changes, const Line &line) {
    vok::rl::close_all();
    st_ = {};
    rs_ = {};
    lists_ = {};
    run_ = {};
    ts_ = {};
    pt_ = {};
    pc_ = {};
    write_file(dir_ / "params.txt",
               edited_params(fixtures / "params.txt", changes, {line.text()}, "\n"));
    vok::init_run_state(st_);
    st_.lim = vok::boot_limits;
    ASSERT_TRUE(vok::rl::open(8, "params.txt", vok::rl::Status::old));
    vok::rdparm(st_, rs_, lists_);
    vok::init_test_run(rs_, lists_, run_);
    ASSERT_TRUE(vok::begin_test(st_, rs_, lists_, run_, ts_));
  }

  // Rewrites the fixture's climate file with edit(year, field) applied to the f7.2 fields of
  // June, July and August of every year line of grid point `block`.
  template <class Edit> void edit_june_to_august(int block, Edit edit) {
    std::istringstream in(read_file(fixtures / "climate.txt"));
    std::string text;
    int b = 0;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("GP", 0) == 0)
        ++b;
      else if (b == block)
        for (int m = 6; m <= 8; ++m) {
          const std::size_t at = 5 + 7 * static_cast<std::size_t>(m - 1);
          std::string field = l.substr(at, 7);
          edit(std::stoi(l.substr(0, 5)), field);
          l.replace(at, 7, field);
        }
      text += l + "\n";
    }
    write_file(dir_ / "climate.txt", text);
  }

  // The climate of process-list position k.
  void point(int k) { vok::climate_of_point(k, st_, rs_, lists_, run_, ts_, pt_, pc_); }

  std::string listing() {
    vok::rl::close(vok::units::listing);
    const std::string prefix = ts_.prefix.substr(0, ts_.prefix.find(' '));
    return read_file(dir_ / prefix);
  }
  // Lines of the variance-test file after its header.
  std::vector<std::string> stats_lines() {
    vok::rl::close(vok::units::variance_test);
    std::istringstream in(read_file(dir_ / "climate_Stats.txt"));
    std::vector<std::string> lines;
    std::string l;
    std::getline(in, l);
    while (std::getline(in, l))
      lines.push_back(l.substr(0, l.size() - 1)); // without the CR
    return lines;
  }

  vok::test::ScratchDir dir_{vok::test::ScratchDir::enter};
  vok::test::ConsoleCapture con_;
  vok::RunState st_;
  vok::RunSettings rs_;
  vok::InputLists lists_;
  vok::TestRun run_;
  vok::TestState ts_;
  vok::PointState pt_;
  vok::PointClimate pc_;
};

// Month m (1..12) of year y (1..) of a hand block: 100 y + m.
vok::Mat<float> hand_block(int years) {
  vok::Mat<float> b(years, 13, 0.0f);
  for (int y = 1; y <= years; ++y)
    for (int m = 1; m <= 12; ++m)
      b(y, m) = static_cast<float>(100 * y + m);
  return b;
}

TEST(SeasonalSeries, FromTheMaskByHand) {
  struct Case {
    const char *what;
    int tmo, ism, iem, nmo;
    float divisor;
    int n, offset;
    std::vector<float> s;
  } cases[] = {
      // mean of June-August of each year
      {"JJA mean", 8, 6, 8, 3, 3.0f, 3, 0, {107, 207, 307}},
      // October-December of year y and January-September of year y + 1, summed
      {"water-year sum", 21, 10, 21, 12, 1.0f, 2, 1, {2178, 3378}},
      // June-August of the year before the growth year; the later year carries it
      {"previous-year season", 16, 6, 8, 3, 3.0f, 2, 1, {107, 207}},
      // January-March of the year after
      {"following-year season", 15, 13, 15, 3, 3.0f, 2, 1, {202, 302}},
      // leading blanks: three marked positions, all in the second twelve
      {"mask with leading blanks", 3, 13, 15, 3, 3.0f, 2, 1, {202, 302}},
      {"one month summed", 1, 12, 12, 1, 1.0f, 3, 0, {112, 212, 312}},
  };
  const vok::Mat<float> block = hand_block(3);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vok::RunSettings rs;
    rs.tmo = c.tmo, rs.ism = c.ism, rs.iem = c.iem, rs.nmo = c.nmo, rs.divisor = c.divisor;
    vok::Vec<float> s;
    int offset = -1;
    EXPECT_EQ(vok::seasonal_series(block, 3, rs, s, offset), c.n);
    EXPECT_EQ(offset, c.offset);
    ASSERT_EQ(s.size(), c.n);
    for (int y = 1; y <= c.n; ++y)
      EXPECT_FLOAT_EQ(s(y), c.s[static_cast<std::size_t>(y - 1)]) << y;
  }
}

// The variance-test lines and the normality of the listing against the oracle, with the
// power chosen per point: a root, the logarithm (first of its two tries), and a point not
// skewed enough to be transformed.
TEST_F(Climate, StatisticsOfTheSeason) {
  struct Case {
    const char *what;
    std::vector<Change> changes;
    std::vector<std::string> stats;
    std::vector<std::string> before; // SKEW BEFORE fields up to HINKLEY D
    std::vector<std::string> after;  // SKEW AFTER fields, "" when not written
    std::vector<float> power;
  } cases[] = {
      {"JJA mean, power transformation",
       jja,
       {"  37.25 -108.50    41.326    31.354     558.837     180.361    3.098   0.0127",
        "  38.75 -107.25    49.805    50.312       9.715      11.874    0.818   0.6867",
        "  40.00 -105.50    25.560    25.933     168.414      72.524    2.322   0.1442"},
       {"   0.878  0.0192  POWER:  1.000  K2 NORMALITY TEST:  5.9751  PROB: 0.0491",
        "  -0.363  0.2957  POWER:  1.000  K2 NORMALITY TEST:  1.6363  PROB: 0.4447",
        "   1.253  0.0019  POWER:  1.000  K2 NORMALITY TEST: 15.9724  PROB: 0.0004"},
       {"   0.020  0.9540  POWER:  0.350  K2 NORMALITY TEST:  0.0041  PROB: 0.9982", "",
        "   0.052  0.8776  POWER:  0.050  K2 NORMALITY TEST:  0.0366  PROB: 0.9825"},
       {0.349999964f, 1.0f, 0.0499999709f}},
      {"water-year sum, power transformation",
       water_year,
       {"  37.25 -108.50   482.764   420.199   21922.221    5793.355    3.784   0.0111",
        "  38.75 -107.25   598.586   601.561     575.483     520.871    1.105   0.4203",
        "  40.00 -105.50   325.966   332.195    5079.106    3623.711    1.402   0.2453"},
       {"   0.795  0.0331  POWER:  1.000  K2 NORMALITY TEST:  5.8391  PROB: 0.0525",
        "  -0.144  0.6775  POWER:  1.000  K2 NORMALITY TEST:  0.2605  PROB: 0.8781",
        "  -0.031  0.9287  POWER:  1.000  K2 NORMALITY TEST:  0.0203  PROB: 0.9907"},
       {"   0.014  0.9665  POWER:  0.050  K2 NORMALITY TEST:  0.3912  PROB: 0.8243", "", ""},
       {0.0499999709f, 1.0f, 1.0f}},
      {"JJA anomalies",
       {{12, "YES"}, {15, "NO"}},
       {"  37.25 -108.50     4.986    -4.986     558.837     180.361    3.098   0.0127",
        "  38.75 -107.25    -0.254     0.254       9.715      11.874    0.818   0.6867",
        "  40.00 -105.50    -0.186     0.186     168.414      72.524    2.322   0.1442"},
       {},
       {"", "", ""},
       {1.0f, 1.0f, 1.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    begin(c.changes, Line());
    std::vector<std::vector<float>> raw;
    for (int k = 1; k <= 3; ++k) {
      point(k);
      EXPECT_EQ(pt_.power, c.power[static_cast<std::size_t>(k - 1)]) << k;
      EXPECT_EQ(pt_.power_switch, c.after[static_cast<std::size_t>(k - 1)].empty() ? 0 : 1);
      // Column k of the actual-data table: the transformed series of the point.
      for (int y = 1; y <= pt_.nyears; ++y)
        EXPECT_EQ(run_.actual(y, k), pc_.season(y)) << y;
    }
    EXPECT_EQ(stats_lines(), c.stats);
    const std::string list = listing();
    for (std::size_t i = 0; i < c.before.size(); ++i)
      EXPECT_NE(list.find("\r\n   ==> SKEW BEFORE:" + c.before[i] + "  HINKLEY D: "),
                std::string::npos)
          << c.before[i] << "\n"
          << list;
    int afters = 0;
    for (const std::string &a : c.after)
      if (!a.empty()) {
        ++afters;
        EXPECT_NE(list.find("\r\n   ==> SKEW AFTER: " + a + "  HINKLEY D: "), std::string::npos)
            << a;
      }
    EXPECT_EQ(count_of(list, "SKEW BEFORE:"), 3);
    EXPECT_EQ(count_of(list, "SKEW AFTER:"), afters);
    if (std::string(c.what) == "JJA anomalies") {
      double sum = 0.0;
      for (int y = 1; y <= pt_.nyears; ++y)
        sum += pc_.season(y);
      EXPECT_NEAR(sum / pt_.nyears, 0.0, 1e-4);
    }
  }
}

// A season reaching into the year before the growth year: one year fewer, the months
// moved up a year, and the earlier period raised to the first seasonal year.
TEST_F(Climate, PreviousYearSeason) {
  begin(water_year + no_power, Line());
  point(1);
  EXPECT_EQ(pt_.nyears, 39);
  EXPECT_EQ(pt_.first_year, 1922);
  EXPECT_EQ(pt_.last_year, 1960);
  EXPECT_FLOAT_EQ(pc_.season(1), 493.419952f); // October 1921 to September 1922
  EXPECT_FLOAT_EQ(pc_.season(39), 591.300049f);
  // January 1922 is now the first row of the months, in the block and in plane 0.
  EXPECT_FLOAT_EQ(pc_.block(1, 1), 126.35f);
  EXPECT_FLOAT_EQ(pc_.series(1, 0)[0], 126.35f);
  EXPECT_FLOAT_EQ(pc_.series(12, 0)[0], pc_.block(1, 12));
  for (int y = 1; y <= 39; ++y) {
    EXPECT_EQ(pc_.block(y, 13), pc_.season(y));
    EXPECT_EQ(pc_.series(vok::season_slot, 0)[y - 1], pc_.season(y));
  }
  // The verification period starts before the seasonal data: raised for the point and in
  // the run parameter table; the Test's period stays for the next point to start from.
  EXPECT_EQ(pt_.ver.first, 1922);
  EXPECT_EQ(run_.params(6, 1), 1922);
  EXPECT_EQ(ts_.ver.first, 1921);
  EXPECT_EQ(pt_.cal.first, 1941);
  const std::string list = listing();
  EXPECT_NE(list.find("\r\n\r\n   ==> SEASONALIZING REDUCES NUMBER OF YEARS TO:   1922  1960    39"
                      "\r\n"),
            std::string::npos)
      << list;

  // Within the first twelve months nothing moves.
  begin(jja + no_power, Line());
  point(1);
  EXPECT_EQ(pt_.nyears, 40);
  EXPECT_EQ(pt_.first_year, 1921);
  EXPECT_FLOAT_EQ(pc_.block(1, 1), 268.64f);
  EXPECT_FLOAT_EQ(pc_.season(1), 21.1299992f);
  EXPECT_EQ(pt_.ver.first, 1921);
  EXPECT_EQ(count_of(listing(), "SEASONALIZING"), 0);

  // Both periods starting before the seasonal data (here in the same year): both raised.
  begin(water_year + no_power + std::vector<Change>{{7, "1921 1940"}, {8, "1921 1960"}}, Line());
  point(1);
  EXPECT_EQ(pt_.cal.first, 1922);
  EXPECT_EQ(pt_.ver.first, 1922);
  EXPECT_EQ(run_.params(5, 1), 1922);
  EXPECT_EQ(run_.params(6, 1), 1922);
  EXPECT_EQ(stats_lines().size(), 1u);
}

// The point's block found by its number, the listing lines of the point, the working
// values set afresh.
TEST_F(Climate, GridPointsOfTheProcessList) {
  write_file(dir_ / "coords.txt",
             "    37.25 -108.50 *\n    38.75 -107.25  \n    40.00 -105.50 *\n");
  begin(jja + no_power, Line());
  lists_.headers.working.set(1, 1, 2);
  point(1);
  EXPECT_EQ(lists_.headers.working.first(1), 1176);
  EXPECT_EQ(lists_.headers.working.last(1), 1963);
  EXPECT_EQ(pc_.title, vok::rl::fixlen("GP0001 fixture field point 1", 100));
  point(2);
  EXPECT_EQ(pt_.g, 3);
  EXPECT_EQ(pt_.k, 2);
  EXPECT_FLOAT_EQ(pt_.lat, 40.0f);
  EXPECT_FLOAT_EQ(pt_.lon, -105.5f);
  EXPECT_FLOAT_EQ(pt_.radius, 500.0f);
  EXPECT_EQ(pc_.title, vok::rl::fixlen("GP0003 fixture field point 3", 100));
  EXPECT_EQ(run_.processed(1), 1);
  EXPECT_EQ(run_.processed(2), 3);
  const std::string list = listing();
  EXPECT_NE(
      list.find("\r\n\r\n " + std::string(99, '=') +
                "\r\n\r\n"
                "   PDSI GRID POINT     3:   LATITUDE  40.00N   LONGITUDE -105.50W  JJA PDSI\r\n"
                "   SERIES HEADER:  " +
                vok::rl::fixlen("GP0003 fixture field point 3", 100) +
                "\r\n\r\n   ==> PDSI DATA READ:   1921  1960    40 YEARS\r\n"),
      std::string::npos)
      << list;
  EXPECT_EQ(count_of(list, "PDSI GRID POINT"), 2);
}


// The climate replicates: all thirteen slots drawn, so that the seeds after a point are
// the generator's after 13 x NBOOT x n draws; every replicate keeps its series' rank order.
TEST_F(Climate, ReplicatesAndTheRandomStream) {
  struct Case {
    std::vector<Change> changes;
    int nboot, n;
    vok::SeedBlock after_first; // from the oracle
  } cases[] = {{jja, 20, 40, {28028, 17629, 18719}}, {water_year, 10, 39, {26292, 9331, 13734}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nboot);
    Line l;
    l.nboot = c.nboot;
    begin(c.changes, l);
    for (int k = 1; k <= 3; ++k) {
      point(k);
      ASSERT_EQ(pt_.nyears, c.n);
      const vok::SeedBlock want = seeds_after(13LL * c.nboot * c.n * k);
      EXPECT_EQ(st_.seeds.s1, want.s1) << k;
      EXPECT_EQ(st_.seeds.s2, want.s2);
      EXPECT_EQ(st_.seeds.s3, want.s3);
      if (k == 1) {
        EXPECT_EQ(st_.seeds.s1, c.after_first.s1);
        EXPECT_EQ(st_.seeds.s2, c.after_first.s2);
        EXPECT_EQ(st_.seeds.s3, c.after_first.s3);
      }
    }
    for (int j : {1, 7, vok::season_slot}) {
      const float *obs = pc_.series(j, 0);
      std::vector<int> rank0(static_cast<std::size_t>(c.n));
      std::iota(rank0.begin(), rank0.end(), 0);
      std::stable_sort(rank0.begin(), rank0.end(), [&](int a, int b) { return obs[a] < obs[b]; });
      for (int b : {1, c.nboot}) {
        const float *rep = pc_.series(j, b);
        for (std::size_t i = 1; i < rank0.size(); ++i)
          EXPECT_LE(rep[rank0[i - 1]], rep[rank0[i]]) << "slot " << j << " plane " << b;
        EXPECT_NE(std::vector<float>(rep, rep + c.n), std::vector<float>(obs, obs + c.n));
      }
    }
  }

  // NBOOT -20: the tree rings only are resampled. The climate planes are copies at every
  // point and nothing is drawn; NBOOT is positive from the first point on.
  Line l;
  l.nboot = -20;
  begin(jja, l);
  for (int k = 1; k <= 3; ++k) {
    point(k);
    EXPECT_EQ(ts_.nboot, 20);
    EXPECT_EQ(st_.seeds.s1, 12848);
    EXPECT_EQ(st_.seeds.s2, 13079);
    EXPECT_EQ(st_.seeds.s3, 22085);
    for (int j : {1, vok::season_slot})
      for (int b : {1, 20})
        EXPECT_EQ(std::vector<float>(pc_.series(j, b), pc_.series(j, b) + 40),
                  std::vector<float>(pc_.series(j, 0), pc_.series(j, 0) + 40));
  }
}

// The time-dependent filter: the season of every plane high- or low-passed, the months
// and the actual-data table left unfiltered.
TEST_F(Climate, TimeDependentFilter) {
  for (int hplp : {10, -10}) {
    SCOPED_TRACE(hplp);
    Line l;
    l.hplp = hplp;
    l.nboot = 10;
    begin(jja + no_power, l);
    point(1);
    const int n = pt_.nyears;
    std::vector<float> raw(static_cast<std::size_t>(n)), smooth(static_cast<std::size_t>(n));
    for (int y = 1; y <= n; ++y)
      raw[static_cast<std::size_t>(y - 1)] = run_.actual(y, 1);
    vok::SPLINE(n, raw.data(), smooth.data(), 10, st_.lim.mxy);
    for (int y = 1; y <= n; ++y) {
      const std::size_t i = static_cast<std::size_t>(y - 1);
      const float want = hplp > 0 ? raw[i] - smooth[i] : smooth[i];
      EXPECT_EQ(pc_.season(y), want) << y;
      EXPECT_EQ(pc_.block(y, 13), want);
      EXPECT_EQ(pc_.series(vok::season_slot, 0)[i], want);
      EXPECT_EQ(pc_.series(6, 0)[i], pc_.block(y, 6)); // months are not filtered
    }
    // A replicate plane is filtered too: its high-pass has no trend left to speak of.
    if (hplp > 0) {
      double mean = 0.0;
      for (int i = 0; i < n; ++i)
        mean += pc_.series(vok::season_slot, 10)[i];
      EXPECT_NEAR(mean / n, 0.0, 1.0);
    }
    const std::string list = listing();
    EXPECT_NE(list.find(std::string("\r\n\r\n   ==> ") + (hplp > 0 ? "HIGH" : "LOW") +
                        "-PASS FILTER THE CLIMATE DATA\r\n"
                        "   ==> SPLINE 50% FREQUENCY RESPONSE:   10 YEARS\r\n"),
              std::string::npos)
        << list;
  }
}

// Burg's first-order coefficient of x(f..n) after removing its mean over those years.
double burg1(const float *x, int f, int n) {
  double mean = 0.0;
  for (int i = f; i <= n; ++i)
    mean += x[i - 1];
  mean /= (n - f + 1);
  double num = 0.0, den = 0.0;
  for (int i = f; i < n; ++i) {
    const double a = x[i - 1] - mean, b = x[i] - mean;
    num += a * b;
    den += a * a + b * b;
  }
  return 2.0 * num / den;
}

// Climate prewhitening with first-order models fitted from the calibration or the full
// period to the last climate year, the listing lines and the AR model table.
TEST_F(Climate, Prewhitening) {
  struct Case {
    const char *what;
    std::vector<Change> changes;
    int fit_first, listed_last, slots;
  } cases[] = {
      {"calibration period", jja + no_power, 1941, 1960, 13},
      {"whole record", jja + no_power + std::vector<Change>{{9, "2"}}, 1921, 1960, 13},
      {"monthly mode", no_power + std::vector<Change>{{10, "MONTHLY"}, {11, "113"}}, 1941, 1960,
       12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Line l;
    l.armod = 1;
    l.nboot = 10;
    begin(c.changes, l);
    point(1);
    EXPECT_EQ(pt_.prewhitening.first, c.fit_first);
    EXPECT_EQ(run_.params.period(4).first, c.fit_first);
    EXPECT_EQ(run_.params.period(4).last, 1960);
    const std::string list = listing();
    EXPECT_NE(list.find("\r\n\r\n   ==> AUTOREGRESSIVELY PREWHITEN PDSI DATA\r\n\r\n"
                        "   MONTH  IFYPW  ILYPW  ORDER  AR COEFFICIENTS (1 -> P)\r\n\r\n"),
              std::string::npos)
        << list;
    const int f = c.fit_first - 1921 + 1;
    for (int j = 1; j <= 13; ++j) {
      for (int p : {0, 10}) {
        const float *rec = pc_.ar_model(j, p);
        if (j > c.slots) {
          EXPECT_EQ(rec[10], 0.0f);
          continue;
        }
        EXPECT_EQ(rec[10], 1.0f);
        EXPECT_NEAR(rec[0], burg1(pc_.series(j, p), f, 40), 1e-5) << j << " " << p;
        // The prewhitened series is centred on the fitting years.
        double mean = 0.0;
        for (int y = f; y <= 40; ++y)
          mean += pc_.prewhitened_series(j, p)[y - 1];
        EXPECT_NEAR(mean / (40 - f + 1), 0.0, 1e-3);
      }
      if (j > c.slots)
        continue;
      char want[80];
      std::snprintf(want, sizeof want, "\r\n    %s%8d%7d    1  %7.3f\r\n",
                    st_.month_codes[static_cast<std::size_t>(j - 1)].c_str(), c.fit_first,
                    c.listed_last, static_cast<double>(pc_.ar_model(j, 0)[0]));
      EXPECT_NE(list.find(want), std::string::npos) << want;
    }
    EXPECT_EQ(count_of(list, "    1  "), c.slots);
  }
}

// A grid point whose series holds negative values is not power-transformed, even when it
// is skewed: with its June-August values negated, point 1 (otherwise transformed with the
// power 0.35) keeps the power 1 and its negative series, and the listing says why; the
// other points are transformed as before.
TEST_F(Climate, NegativeSeriesIsNotTransformed) {
  edit_june_to_august(1, [](int, std::string &field) {
    char text[16];
    std::snprintf(text, sizeof text, "%7.2f", -std::stod(field));
    field = text;
  });
  begin(jja, Line());
  const float power[3] = {1.0f, 1.0f, 0.0499999709f};
  for (int k = 1; k <= 3; ++k) {
    point(k);
    EXPECT_EQ(pt_.power, power[k - 1]) << k;
    EXPECT_EQ(pt_.power_switch, k == 3 ? 1 : 0) << k;
    if (k == 1) {
      for (int y = 1; y <= pt_.nyears; ++y) {
        EXPECT_LT(run_.actual(y, 1), 0.0f) << y;
        EXPECT_EQ(run_.actual(y, 1), pc_.season(y)) << y;
      }
    }
  }
  const std::string list = listing();
  EXPECT_NE(list.find("\r\n   ==> GRID POINT     1: SERIES HAS NEGATIVE VALUES, SO NO POWER "
                      "TRANSFORMATION\r\n"),
            std::string::npos)
      << list;
  EXPECT_EQ(count_of(list, "NEGATIVE VALUES"), 1);
  EXPECT_NE(list.find("\r\n   ==> SKEW BEFORE:  -0.878  0.0192  POWER:  1.000"),
            std::string::npos);
  EXPECT_EQ(count_of(list, "SKEW AFTER:"), 1); // point 3 only
}

// A season with one year far above the rest (June to August of 1930 at point 1 set to
// 9999.99) takes Hinkley's d beyond its field (F6.4): the listing writes it in full after a
// blank, where a plain write would give asterisks, and it reads back as the value the stage
// computed; K2, which fits, keeps its field.
TEST_F(Climate, ShapeOfAStronglySkewedSeasonIsWrittenInFull) {
  edit_june_to_august(1, [](int year, std::string &field) {
    if (year == 1930)
      field = "9999.99";
  });
  begin(no_power, Line());
  point(1);
  ASSERT_GE(std::fabs(pc_.before.hinkley), 10.0f);
  const std::string list = listing();
  const std::size_t at = list.find("==> SKEW BEFORE:");
  ASSERT_NE(at, std::string::npos);
  const std::string line = list.substr(at, list.find('\r', at) - at);
  EXPECT_EQ(line.find('*'), std::string::npos) << line;
  const auto value_after = [&](const std::string &label) {
    const std::size_t p = line.find(label);
    EXPECT_NE(p, std::string::npos) << label;
    EXPECT_EQ(line[p + label.size()], ' ') << label;
    return std::stod(line.substr(p + label.size()));
  };
  EXPECT_NEAR(value_after("K2 NORMALITY TEST:"), pc_.before.k2, 0.00005 + 1e-6 * pc_.before.k2);
  EXPECT_NEAR(value_after("HINKLEY D:"), pc_.before.hinkley, 0.00005);
}

// The magnitudes a block may hold, the bounds inclusive: from 1e-2, where the result
// tables' three decimals still show two significant digits, to 1e15, what single precision
// carries through the statistics. A block beyond them stops the run (validation) with the
// climate field file, the grid point, the largest magnitude and the bounds, asking for other
// units; a block of zeros is left to the later checks. A season as formed (or a month's
// series in a "MON" run) is held to the lower bound only, the same 1e-2: its upper bound
// follows from the block's. A season transformed with its chosen power is held to 1e-2 to
// 1e15 again, and its stop names the power.
TEST(ClimateMagnitude, BlocksAndSeasonsBeyondTheBoundsStop) {
  enum Kind { block, season, month, transformed };
  struct Case {
    float largest;     // placed at year 3, month 7 (negated in a block); the others 1e-3 of it
    Kind kind;         //
    float power;       // of a transformed season
    const char *shown; // the magnitude in the message; nullptr: the run goes on
  };
  constexpr float log_power = 0.0499999709f; // the logarithm, as the search forms it
  const Case cases[] = {
      {1.0e15f, block, 0.0f, nullptr},
      {1.0e-2f, block, 0.0f, nullptr},
      {0.0f, block, 0.0f, nullptr},
      {1.01e15f, block, 0.0f, "1.010E+15"},
      {9.9e-3f, block, 0.0f, "9.900E-03"},
      {1.0e-6f, block, 0.0f, "1.000E-06"},
      {1.648e21f, block, 0.0f, "1.648E+21"},
      {1.0e-2f, season, 0.0f, nullptr},
      {0.0f, season, 0.0f, nullptr},
      {2.4e16f, season, 0.0f, nullptr},
      {3.6e-3f, season, 0.0f, "3.600E-03"},
      {9.9e-3f, month, 0.0f, "9.900E-03"},
      {1.0e-2f, month, 0.0f, nullptr},
      {1.0e15f, transformed, 2.0f, nullptr},
      {1.0e-2f, transformed, 0.35f, nullptr},
      {0.0f, transformed, 2.0f, nullptr},
      {4.612e22f, transformed, 2.0f, "4.612E+22"},
      {9.9e-3f, transformed, 0.35f, "9.900E-03"},
      {5.76e-4f, transformed, 2.0f, "5.760E-04"},
      {1.5e15f, transformed, log_power, "1.500E+15"},
  };
  vok::test::ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.largest << " kind " << c.kind << " power " << c.power);
    vok::test::ConsoleCapture con;
    ASSERT_TRUE(
        vok::rl::open(vok::units::climate, dir.file("field.txt"), vok::rl::Status::unknown));
    std::optional<EndKind> end;
    try {
      if (c.kind == block) {
        vok::Mat<float> b(5, 13, 0.001f * c.largest);
        b(3, 7) = -c.largest;
        vok::check_climate_magnitude(b, 5, 4);
      } else {
        vok::Vec<float> s(5, 0.001f * c.largest);
        s(3) = c.largest;
        if (c.kind == transformed)
          vok::check_transformed_season(s, 5, 4, c.power);
        else
          vok::check_season_magnitude(s.data(), 5, 4, c.kind == season ? "season" : "month",
                                      c.kind == season ? "JJA" : "JUL");
      }
    } catch (const vok::RunEnd &e) {
      end = e.kind;
    }
    vok::rl::close(vok::units::climate);
    if (c.shown == nullptr) {
      EXPECT_FALSE(end.has_value());
      EXPECT_EQ(con.text(), "");
      continue;
    }
    EXPECT_EQ(end, EndKind::validation);
    const std::string head =
        "\n ERROR IN CLIMATE FIELD FILE: " + dir.file("field.txt") + "\n > Grid point 4: ";
    const std::string power = c.power == 2.0f    ? "2.000"
                              : c.power == 0.35f ? "0.350"
                                                 : "0.050 (the natural logarithm)";
    const std::string seasonal = c.kind == season ? "season" : "month";
    std::string want;
    switch (c.kind) {
    case block:
      want = head + "the largest magnitude of its values is " + c.shown +
             ".\n > The program takes magnitudes of 1.0E-02 to 1.0E+15: the result tables "
             "show\n > two significant digits from 1.0E-02 on, and the statistics, in "
             "single precision, carry them up to 1.0E+15.\n > Rescale the climate field "
             "(for example into other units). Fix it!\n";
      break;
    case season:
    case month:
      want = head + "its " + seasonal + (c.kind == season ? " JJA" : " JUL") +
             " has a largest magnitude of " + c.shown + ".\n > The program takes " + seasonal +
             "s of 1.0E-02 and more: the result tables show\n > two significant digits from "
             "1.0E-02 on.\n > Rescale the climate field (for example into other units). Fix "
             "it!\n";
      break;
    case transformed:
      want = head + "its season, transformed with the chosen power " + power +
             ", has a largest magnitude of " + c.shown +
             ".\n > The program takes transformed seasons of 1.0E-02 to 1.0E+15: the "
             "result tables\n > show two significant digits from 1.0E-02 on, and the "
             "statistics, in single precision,\n > carry them up to 1.0E+15. Rescale the "
             "climate field (for example into other\n > units), or turn the power "
             "transformation off. Fix it!\n";
      break;
    }
    EXPECT_EQ(con.text(), want);
  }
}

// The normality of a season does not depend on its units: scaled by powers of two it is
// the same bit for bit, and finite for a season squared from a block at the upper bound,
// whose squares and fourth powers single precision could not hold.
TEST(PowerTransformation, NormalityInAnyUnits) {
  const float v[] = {3.1f, 4.7f, 2.2f, 9.8f, 5.5f, 4.1f, 3.3f, 12.6f, 2.9f, 6.4f, 3.8f, 4.4f};
  std::vector<float> x(std::begin(v), std::end(v));
  const vok::Normality ref = vok::normality(x.data(), 12);
  for (int k : {-60, -20, 15, 40, 100}) {
    SCOPED_TRACE(k);
    std::vector<float> y(x);
    for (float &e : y)
      e = std::ldexp(e, k);
    const vok::Normality n = vok::normality(y.data(), 12);
    EXPECT_EQ(n.skew, ref.skew);
    EXPECT_EQ(n.skew_prob, ref.skew_prob);
    EXPECT_EQ(n.k2, ref.k2);
    EXPECT_EQ(n.k2_prob, ref.k2_prob);
    EXPECT_EQ(n.hinkley, ref.hinkley);
  }
  // Every candidate of the search on a season of sums of 24 months at the upper bound has
  // the shape of the same candidate in small units (a multiple of it; for the logarithm,
  // a shift), up to the rounding of the powers.
  vok::Vec<float> small(12), big(12);
  for (int i = 1; i <= 12; ++i) {
    small(i) = 24.0f * v[i - 1] / 12.6f;
    big(i) = small(i) * 1.0e15f;
  }
  for (int w = 1; w <= 41; ++w) {
    const float p = static_cast<float>(2.0 - static_cast<double>(0.05f) * (w - 1));
    SCOPED_TRACE(testing::Message() << "power " << p);
    std::vector<float> a(12), b(12);
    for (int i = 1; i <= 12; ++i) {
      a[static_cast<std::size_t>(i - 1)] = p >= 0.05f ? std::pow(small(i), p) : std::log(small(i));
      b[static_cast<std::size_t>(i - 1)] = p >= 0.05f ? std::pow(big(i), p) : std::log(big(i));
    }
    const vok::Normality want = vok::normality(a.data(), 12);
    const vok::Normality got = vok::normality(b.data(), 12);
    EXPECT_NEAR(got.skew, want.skew, 1e-3 * (1.0 + std::fabs(want.skew)));
    EXPECT_NEAR(got.k2, want.k2, 1e-3 * (1.0 + std::fabs(want.k2)));
    EXPECT_NEAR(got.hinkley, want.hinkley, 1e-3 * (1.0 + std::fabs(want.hinkley)));
    EXPECT_GT(std::fabs(want.hinkley), 0.01f) << "a skewed series";
  }
}

// More than half of a season's values equal (a dry season's zeros): the biweight scale is
// 0 and Hinkley's d, which divides by it, takes the missing code -9.99 instead of an
// infinity; the moments stay as they are. The skewness is checked against its closed form
// (sermom's: the third central moment over the cube of the standard deviation with the
// n - 1 denominator).
TEST(PowerTransformation, HinkleyOfASeasonOfTiedValues) {
  const float v[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.0f, 1.0f, 8.0f, 2.0f, 4.0f};
  const vok::Normality r = vok::normality(v, 12);
  EXPECT_EQ(r.hinkley, -9.99f);
  // mean 1.5; sum of squares 94, so s^2 = (94 - 12 * 2.25) / 11 = 67 / 11; third central
  // moment (27 + 1 + 512 + 8 + 64) / 12 - 3 * 1.5 * 94 / 12 + 2 * 1.5^3 = 51 - 35.25 + 6.75
  EXPECT_NEAR(r.skew, 22.5 / std::pow(67.0 / 11.0, 1.5), 1e-5);
  EXPECT_TRUE(std::isfinite(r.k2));
  EXPECT_TRUE(std::isfinite(r.k2_prob) && std::isfinite(r.skew_prob));
}

// The one back-transform against closed forms: x^(1/p), exp(x) for the logarithm (both
// exponents below 0.05 that the search tries), the identity at exactly 1 (negative values
// kept); the table's missing code for a missing input, a negative value under any other
// power, and a result or input that is not finite.
TEST(PowerTransformation, UndoPower) {
  constexpr float rec = -99.99f, rep = -99.9f; // the reconstruction and replicate codes
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, power, missing, want;
  };
  const Case cases[] = {
      {4.0f, 0.5f, rec, 16.0f},                   // x^(1/p)
      {8.0f, 3.0f, rec, 2.0f},                    // a cube root
      {0.0f, 0.35f, rec, 0.0f},                   // zero stays zero
      {1.0f, 0.0499999709f, rec, 2.71828183f},    // the logarithm, first exponent
      {1.0f, -2.98023224e-8f, rec, 2.71828183f},  // the logarithm, second exponent
      {-1.0f, 0.0499999709f, rec, 0.367879441f},  // the logarithm's inverse takes any x
      {-2.5f, 1.0f, rec, -2.5f},                  // the identity keeps negative values
      {rec, 0.5f, rec, rec},                      // the missing code stays
      {rec, 1.0f, rec, rec},                      //
      {rep, 0.5f, rep, rep},                      // the replicate tables' code
      {rec, 0.5f, rep, rep},                      // another table's code is a negative value
      {-8.0f, 0.3f, rec, rec},                    // a negative value under a fractional root
      {-4.0f, 0.5f, rec, rec},                    // ... or a square, which would lose its sign
      {-4.0f, 2.0f, rep, rep},                    //
      {std::nanf(""), 0.5f, rec, rec},            // not a number
      {inf, 2.0f, rec, rec},                      // not finite
      {200.0f, 0.0499999709f, rec, rec},          // exp overflows
      {1.0e5f, 0.1f, rec, rec},                   // x^10 overflows
  };
  for (const Case &c : cases)
    EXPECT_NEAR(vok::undo_power(c.x, c.power, c.missing), c.want, 1e-6f * std::fabs(c.want))
        << c.x << " " << c.power;
}

// The power search on its own: candidates that are not finite are passed over; of the two
// logarithms the first stays.
TEST(PowerTransformation, Candidates) {
  // Symmetric with negatives and a zero: only the powers 2 and 1 are defined, and 1 keeps
  // the skewness at 0.
  vok::Vec<float> s(9);
  const float v[] = {-4, -3, -2, -1, 0, 1, 2, 3, 4};
  for (int i = 1; i <= 9; ++i)
    s(i) = v[i - 1];
  vok::Normality best;
  best.skew = 42.0f;
  EXPECT_EQ(vok::choose_power(s, 9, best), 1.0f);
  EXPECT_NEAR(best.skew, 0.0f, 1e-6f);

  // Log-symmetric: the logarithm wins, first tried at the exponent 0.04999997.
  const float e[] = {-2.0f, -1.5f, -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 0.25f, -0.25f};
  vok::Vec<float> x(11);
  for (int i = 1; i <= 11; ++i)
    x(i) = std::exp(e[i - 1]);
  const float p = vok::choose_power(x, 11, best);
  EXPECT_EQ(p, 0.0499999709f);
  EXPECT_LT(std::fabs(best.skew), 1e-3f);
  vok::apply_power(x, 11, p);
  for (int i = 1; i <= 11; ++i)
    EXPECT_NEAR(x(i), e[i - 1], 1e-6f);

  // Nothing qualifies (a value that is not a number): the power stays 1 and the normality
  // as it came in.
  vok::Vec<float> bad(10, 1.0f);
  bad(4) = std::nanf("");
  best.skew = 7.0f;
  EXPECT_EQ(vok::choose_power(bad, 10, best), 1.0f);
  EXPECT_EQ(best.skew, 7.0f);
}

} // namespace
