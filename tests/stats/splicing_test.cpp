// Nest splicing and nest correlation: splice, nestcor, nestcor2.
//
// Reference values: tests/oracles/splice_oracle.py. The nest series are built from the same
// recipe on both sides (an integer hash turned into single-precision noise, an AR(1) signal
// by year, nest k = signal + c_k * its own noise); the oracle computes r, the lag-1
// autocorrelations, Neff and T with numpy and the probability with the independent
// transcription of the t approximation, and gfortran writes the report records from them.
// The splice expectations are by hand: every year takes the value of the lowest-numbered
// nest whose period contains it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "stats/lagged_matrix.hpp"
#include "stats/splicing.hpp"
#include "support/test_support.hpp"

namespace {

using vok::Mat;
using vok::Vec;
using vok::YearTable;
using vok::test::unit_records;

using Periods = std::vector<std::pair<int, int>>;

YearTable year_table(const Periods &p) {
  YearTable t(static_cast<int>(p.size()) + 2, 0);
  for (std::size_t k = 0; k < p.size(); ++k)
    t.set(static_cast<int>(k) + 1, p[k].first, p[k].second);
  return t;
}

// ---- the oracle's fixture recipe ---------------------------------------------------------

// Noise in [-2, 2] for index i and stream seed, from a 32-bit integer hash.
float noise(int i, int seed) {
  std::uint32_t h =
      static_cast<std::uint32_t>(i) * 2654435761u + static_cast<std::uint32_t>(seed) * 40503u;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return static_cast<float>(static_cast<int>((h >> 16) % 2001u) - 1000) / 500.0f;
}

// AR(1) signal by year, 1800..2000.
std::map<int, float> signal(float phi) {
  std::map<int, float> s;
  float v = 0.0f;
  for (int y = 1800; y <= 2000; ++y) {
    v = phi * v + noise(y, 0);
    s[y] = v;
  }
  return s;
}

struct Nest {
  int first, last;
  float c;
  bool flip = false;
};

// Nest table of the recipe: column k rows 1..length = signal + c_k * noise(year, k), negated
// when flipped; one scratch column more; unused cells -9.99.
Mat<float> nest_table(const std::map<int, float> &sig, const std::vector<Nest> &nests,
                      int rows = 300) {
  Mat<float> t(rows, static_cast<int>(nests.size()) + 1, -9.99f);
  for (std::size_t j = 0; j < nests.size(); ++j) {
    const Nest &n = nests[j];
    const int k = static_cast<int>(j) + 1;
    for (int y = n.first; y <= n.last; ++y) {
      const float v = sig.at(y) + n.c * noise(y, k);
      t(y - n.first + 1, k) = n.flip ? -v : v;
    }
  }
  return t;
}

Periods periods(const std::vector<Nest> &nests) {
  Periods p;
  for (const Nest &n : nests)
    p.emplace_back(n.first, n.last);
  return p;
}

// ---- splice ------------------------------------------------------------------------------

// Value of row i of nest j's own column.
float own(int j, int i) { return static_cast<float>(1000 * j + i); }

TEST(Splice, NestOneOver1950To1989OverNestTwoFrom1900) {
  const int rows = 120;
  Mat<float> t(rows, 3, 7.0f);
  for (int i = 1; i <= 40; ++i)
    t(i, 1) = own(1, i);
  for (int i = 1; i <= 90; ++i)
    t(i, 2) = own(2, i);
  std::vector<float> out(rows, 555.0f);
  vok::splice(t, out, year_table({{1950, 1989}, {1900, 1989}}), 2);

  // 1900-1949 from nest 2 (its rows 1..50), 1950-1989 from nest 1 (its rows 1..40).
  EXPECT_EQ(out[0], 2001.0f);
  EXPECT_EQ(out[49], 2050.0f);
  EXPECT_EQ(out[50], 1001.0f);
  EXPECT_EQ(out[89], 1040.0f);
  EXPECT_EQ(out[90], 555.0f);
  // Nest 1 realigned on 1900: rows 1..50 missing, 51..90 its values, rows below untouched.
  EXPECT_EQ(t(50, 1), -99.99f);
  EXPECT_EQ(t(51, 1), 1001.0f);
  EXPECT_EQ(t(90, 1), 1040.0f);
  EXPECT_EQ(t(91, 1), 7.0f);
  EXPECT_EQ(t(1, 2), 2001.0f);
  EXPECT_EQ(t(90, 3), 1040.0f);
}

TEST(Splice, EachYearTakesTheLowestNestThatCoversIt) {
  struct Case {
    const char *name;
    Periods nests;
  };
  const std::vector<Case> cases = {
      {"one nest", {{1900, 1989}}},
      {"move overlaps its own column", {{1950, 1989}, {1930, 1989}}},
      {"later nest ends later", {{1950, 1989}, {1900, 1995}}},
      {"replicate without its middle nest", {{1950, 1989}, {1850, 1989}}},
      {"three nests", {{1950, 1989}, {1920, 1989}, {1850, 1989}}},
      {"years in no nest", {{1950, 1989}, {1900, 1940}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int nn = static_cast<int>(c.nests.size()), rows = 200;
    const float untouched = -9.99f;
    Mat<float> t(rows, nn + 1, untouched);
    int earliest = 9999, latest = -9999;
    for (int j = 1; j <= nn; ++j) {
      const auto [f, l] = c.nests[static_cast<std::size_t>(j - 1)];
      for (int i = 1; i <= l - f + 1; ++i)
        t(i, j) = own(j, i);
      earliest = std::min(earliest, f);
      latest = std::max(latest, l);
    }
    std::vector<float> out(rows, 555.0f);
    vok::splice(t, out, year_table(c.nests), nn);

    for (int y = earliest; y <= latest; ++y) {
      float expect = -99.99f;
      for (int j = nn; j >= 1; --j) {
        const auto [f, l] = c.nests[static_cast<std::size_t>(j - 1)];
        if (y >= f && y <= l)
          expect = own(j, y - f + 1);
      }
      const int r = y - earliest + 1;
      EXPECT_EQ(out[static_cast<std::size_t>(r - 1)], expect) << "year " << y;
      EXPECT_EQ(t(r, nn + 1), expect) << "scratch, year " << y;
    }
    EXPECT_EQ(out[static_cast<std::size_t>(latest - earliest + 1)], 555.0f);
    for (int j = 1; j <= nn; ++j) {
      const auto [f, l] = c.nests[static_cast<std::size_t>(j - 1)];
      for (int r = 1; r <= rows; ++r) {
        const int y = earliest + r - 1;
        const float expect = y < f ? -99.99f : (y <= l ? own(j, y - f + 1) : untouched);
        ASSERT_EQ(t(r, j), expect) << "nest " << j << " row " << r;
      }
    }
  }
}

// ---- nestcor -----------------------------------------------------------------------------

const std::string header =
    "     Nest     Nest Period    Correlation    Nyrs     R1      R2    Neff    T-Stat     Prob";

TEST(Nestcor, ReportAgainstOracle) {
  struct Case {
    const char *name;
    float phi;
    std::vector<Nest> nests;
    float rmin;
    int gp;
    std::vector<int> mask;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"nest 1 1950-1989 over nest 2 1900-1989, nest 3 below the threshold",
       0.6f,
       {{1950, 1989, 0.3f}, {1900, 1989, 1.5f}, {1850, 1989, 3.0f}},
       0.5f,
       17,
       {1, 1, 0},
       {
           "",
           " Grid point:    17   First NestMask:  1 1 1",
           " Correlation threshold between nest #1 and the rest:  0.50",
           " Correlations of nest #1 with all the rest:",
           header,
           "    2 vs 1    1900   1989       0.687*        40   0.480   0.039     38     5.832   "
           "0.000003",
           "    3 vs 1    1850   1989       0.291         40   0.480   0.068     37     1.878   "
           "0.065660",
           " Grid point:    17   Final NestMask:  1 1 0",
       }},
      {"negative lag-1 autocorrelations count as 0: Neff = N",
       -0.5f,
       {{1960, 1989, 0.2f}, {1930, 1995, 3.5f}},
       0.25f,
       4,
       {1, 1},
       {
           "",
           " Grid point:     4   First NestMask:  1 1",
           " Correlation threshold between nest #1 and the rest:  0.25",
           " Correlations of nest #1 with all the rest:",
           header,
           "    2 vs 1    1930   1995       0.736*        30   0.000   0.000     30     5.748   "
           "0.000006",
           " Grid point:     4   Final NestMask:  1 1",
       }},
      {"one nest: no rows",
       0.6f,
       {{1950, 1989, 0.3f}},
       0.5f,
       17,
       {1},
       {
           "",
           " Grid point:    17   First NestMask:  1",
           " Correlation threshold between nest #1 and the rest:  0.50",
           " Correlations of nest #1 with all the rest:",
           header,
           " Grid point:    17   Final NestMask:  1",
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Mat<float> t = nest_table(signal(c.phi), c.nests);
    Vec<int> mask(150, -1);
    const auto lines = unit_records(69, [&] {
      vok::nestcor(t, year_table(periods(c.nests)), static_cast<int>(c.nests.size()), mask, c.rmin,
                   c.gp, 69);
    });
    EXPECT_EQ(lines, c.lines);
    for (std::size_t k = 0; k < c.mask.size(); ++k)
      EXPECT_EQ(mask(static_cast<int>(k) + 1), c.mask[k]) << "nest " << k + 1;
    EXPECT_EQ(mask(static_cast<int>(c.mask.size()) + 1), -1);
  }
}

// Statistics that are undefined or infinite take the missing code -9.99: a later nest that
// is constant over nest 1's years (r, R2, Neff, T and Prob undefined; the NaN r is flagged
// and dropped), and later nests that repeat nest 1 over its years, as they are and negated
// (r = 1 and -1: T infinite, Prob 0).
TEST(Nestcor, UndefinedOrInfiniteStatisticsTakeTheMissingCode) {
  struct Case {
    const char *name;
    std::vector<Nest> nests;
    bool constant; // the later nest is 2.5 throughout; else the later nests repeat nest 1
    std::vector<int> mask;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"a constant nest",
       {{1970, 1989, 0.3f}, {1940, 1989, 0.0f}},
       true,
       {1, 0},
       {"    2 vs 1    1940   1989      -9.990*        20   0.359  -9.990  -9.99    -9.990  "
        "-9.990000"}},
      {"nest 1 repeated and negated",
       {{1970, 1989, 0.3f}, {1940, 1989, 0.3f}, {1940, 1989, 0.3f}},
       false,
       {1, 1, 0},
       {"    2 vs 1    1940   1989       1.000*        20   0.359   0.359     15    -9.990   "
        "0.000000",
        "    3 vs 1    1940   1989      -1.000         20   0.359   0.359     15    -9.990   "
        "0.000000"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int nn = static_cast<int>(c.nests.size());
    Mat<float> t = nest_table(signal(0.6f), c.nests);
    for (int k = 2; k <= nn; ++k)
      for (int i = 1; i <= 50; ++i) // nest 1's years, from 1970, are rows 31..50 of the others
        if (c.constant)
          t(i, k) = 2.5f;
        else if (i > 30)
          t(i, k) = k == 2 ? t(i - 30, 1) : -t(i - 30, 1);
    Vec<int> mask(nn, -1);
    const auto lines = unit_records(
        69, [&] { vok::nestcor(t, year_table(periods(c.nests)), nn, mask, 0.4f, 9, 69); });
    std::vector<std::string> expect = {
        "", " Grid point:     9   First NestMask:  1 1" + std::string(nn == 3 ? " 1" : ""),
        " Correlation threshold between nest #1 and the rest:  0.40",
        " Correlations of nest #1 with all the rest:", header};
    expect.insert(expect.end(), c.rows.begin(), c.rows.end());
    expect.push_back(" Grid point:     9   Final NestMask:  1 " +
                     std::string(nn == 3 ? "1 0" : "0"));
    EXPECT_EQ(lines, expect);
    for (int k = 1; k <= nn; ++k)
      EXPECT_EQ(mask(k), c.mask[static_cast<std::size_t>(k - 1)]) << k;
  }
}

TEST(Nestcor, CorrelationEqualToTheMinimumIsFlaggedAndKept) {
  // Nest 2 repeats nest 1 over nest 1's years, so r is exactly 1.
  const std::vector<Nest> nests = {{1950, 1989, 0.3f}, {1900, 1989, 0.0f}};
  Mat<float> t = nest_table(signal(0.6f), nests);
  for (int i = 1; i <= 40; ++i)
    t(50 + i, 2) = t(i, 1);
  struct Case {
    float rmin;
    char flag;
    int kept;
  };
  for (const Case &c : {Case{1.0f, '*', 1}, Case{std::nextafter(1.0f, 2.0f), ' ', 0}}) {
    SCOPED_TRACE(c.rmin);
    Vec<int> mask(2, -1);
    const auto lines = unit_records(
        69, [&] { vok::nestcor(t, year_table(periods(nests)), 2, mask, c.rmin, 1, 69); });
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5].substr(0, 37), "    2 vs 1    1900   1989       1.000");
    EXPECT_EQ(lines[5][37], c.flag);
    EXPECT_EQ(mask(2), c.kept);
  }
}

TEST(Nestcor, MaskBlocksOf30And31Nests) {
  // Nest k runs from 1950 - 5 (k - 1) to 1989; every seventh nest is the negated signal and
  // falls below the threshold. Exactly 30 values end the block with an empty record (the
  // format's slash), 31 continue on a line of 37 blanks.
  const std::string first30 =
      " Grid point:   123   First NestMask:  1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
      "1 1 1 1 1";
  const std::string final30 =
      " Grid point:   123   Final NestMask:  1 1 1 1 1 1 0 1 1 1 1 1 1 0 1 1 1 1 1 1 0 1 1 1 1 "
      "1 1 0 1 1";
  const std::string threshold = " Correlation threshold between nest #1 and the rest:  0.60";
  const std::string more = "                                      1";
  struct Case {
    int n;
    std::vector<std::string> head, tail;
  };
  const std::vector<Case> cases = {
      {30, {"", first30, "", threshold}, {final30, ""}},
      {31, {"", first30, more, threshold}, {final30, more}},
  };
  const auto sig = signal(0.6f);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<Nest> nests;
    for (int k = 1; k <= c.n; ++k)
      nests.push_back({1950 - 5 * (k - 1), 1989, 0.3f, k % 7 == 0});
    const Mat<float> t = nest_table(sig, nests);
    Vec<int> mask(150, -1);
    const auto lines = unit_records(
        69, [&] { vok::nestcor(t, year_table(periods(nests)), c.n, mask, 0.6f, 123, 69); });
    ASSERT_EQ(lines.size(), 4u + 2u + static_cast<std::size_t>(c.n - 1) + 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), c.head);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), c.tail);
    for (int k = 1; k <= c.n; ++k)
      EXPECT_EQ(mask(k), k % 7 == 0 ? 0 : 1) << "nest " << k;
  }
}

// ---- nestcor2 ----------------------------------------------------------------------------

TEST(Nestcor2, StoresCorrelationsInThePassColumn) {
  const float untouched = -9.99f;
  const auto sig = signal(0.6f);
  const std::vector<Nest> all = {{1950, 1989, 0.3f}, {1900, 1989, 1.5f}, {1850, 1989, 3.0f}};
  const std::vector<double> r_oracle = {0.687253829, 0.29135911}; // nests 2 and 3 with nest 1
  Mat<float> store(150, 11, untouched);

  // Observed-data pass: column 1 (the ACTUAL correlations).
  vok::nestcor2(nest_table(sig, all), year_table(periods(all)), 3, store, 1);
  EXPECT_NEAR(store(1, 1), r_oracle[0], 2e-6);
  EXPECT_NEAR(store(2, 1), r_oracle[1], 2e-6);
  EXPECT_EQ(store(3, 1), untouched);

  // A replicate in which the middle nest got order 0: the accepted nests are nests 1 and 3,
  // numbered 1 and 2, so row 1 holds nest 3's correlation and row 2 keeps its old value.
  const std::vector<Nest> kept = {all[0], all[2]};
  Mat<float> t = nest_table(sig, all);
  for (int i = 1; i <= 140; ++i)
    t(i, 2) = t(i, 3);
  vok::nestcor2(t, year_table(periods(kept)), 2, store, 5);
  EXPECT_NEAR(store(1, 5), r_oracle[1], 2e-6);
  EXPECT_EQ(store(2, 5), untouched);
  for (int col : {2, 4, 6})
    EXPECT_EQ(store(1, col), untouched);

  // A later nest that ends before nest 1: nest 1's last four years meet -99.999 in it.
  const std::vector<Nest> short_end = {{1950, 1989, 0.3f}, {1900, 1985, 1.5f}};
  vok::nestcor2(nest_table(sig, short_end), year_table(periods(short_end)), 2, store, 3);
  EXPECT_NEAR(store(1, 3), 0.270121887, 2e-6);
}

TEST(Nestcor2, MoreNestsThanTheFixedTablesHeld) {
  // 150 nests (the boot build's nest capacity), nest k from 1990 - (k - 1) to 2000.
  const int n = 150;
  std::vector<Nest> nests;
  for (int k = 1; k <= n; ++k)
    nests.push_back({1990 - (k - 1), 2000, static_cast<float>(0.1 + 0.01 * k)});
  Mat<float> store(n, 2, -9.99f);
  vok::nestcor2(nest_table(signal(0.6f), nests), year_table(periods(nests)), n, store, 2);
  const std::vector<std::pair<int, double>> expect = {
      {1, 0.989855546}, {99, 0.44829829}, {100, 0.709423468}, {149, 0.797063491}};
  for (const auto &[row, r] : expect)
    EXPECT_NEAR(store(row, 2), r, 2e-6) << "row " << row;
  EXPECT_EQ(store(n, 2), -9.99f);
}

} // namespace
