// Nest periods: nestyr.
//
// The cases of the nest rules as one table; random year sets against an independent
// transcription of the rules (tests/oracles/nests_oracle.py); properties on random year sets.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/nests.hpp"

namespace {

using vok::NestTable;
using vok::Vec;
using vok::YearTable;

struct NestCase {
  std::vector<int> first, last;           // column years
  std::vector<std::pair<int, int>> nests; // expected (first, last) per nest
};

// Runs nestyr on the columns; the year table has the extra span row of the matrix, filled
// with values no column has, so that reading it by mistake shows.
struct NestRun {
  NestTable nests;
  Vec<int> order;
  int count = -1;
  explicit NestRun(const std::vector<int> &first, const std::vector<int> &last) {
    const int n = static_cast<int>(first.size());
    YearTable years(n + 1);
    for (int i = 1; i <= n; ++i)
      years.set(i, first[static_cast<std::size_t>(i - 1)], last[static_cast<std::size_t>(i - 1)]);
    years.set(n + 1, -77777, 77777);
    nests.assign(n, -1);
    order.assign(n, -1);
    vok::nestyr(years, nests, order, n, count);
  }
  std::vector<std::pair<int, int>> list() const {
    std::vector<std::pair<int, int>> v;
    for (int k = 1; k <= count; ++k)
      v.emplace_back(nests.first(k), nests.last(k));
    return v;
  }
};

void check(const NestCase &c) {
  const NestRun r(c.first, c.last);
  EXPECT_EQ(r.list(), c.nests);
  for (int k = r.count + 1; k <= static_cast<int>(c.first.size()); ++k) {
    EXPECT_EQ(r.nests.first(k), 0) << "row " << k;
    EXPECT_EQ(r.nests.last(k), 0) << "row " << k;
  }
}

TEST(Nestyr, RuleCases) {
  const NestCase cases[] = {
      // 1655 rounds to 1660; the last nest is covered by the 1600 column alone, whose 1990
      // is lowered to nest 3's 1985
      {{1600, 1650, 1655, 1700},
       {1990, 1985, 1980, 1995},
       {{1700, 1980}, {1660, 1980}, {1650, 1985}, {1600, 1985}}},
      // nest 2 starts within ten years of nest 1 and is dropped
      {{1705, 1700, 1600}, {1990, 1985, 1995}, {{1705, 1985}, {1600, 1985}}},
      // a dropped nest 2 moves the later nests up a row
      {{1705, 1700, 1650, 1600},
       {1990, 1985, 1995, 1999},
       {{1705, 1985}, {1650, 1995}, {1600, 1995}}},
      // 1695 rounds up to 1700, nest 1's start: it starts no nest
      {{1700, 1695, 1600}, {1980, 1990, 1970}, {{1700, 1970}, {1600, 1970}}},
      // 1702 rounds past the latest start (1703): no nest of its own either
      {{1703, 1702, 1600}, {1980, 1990, 1995}, {{1703, 1980}, {1600, 1980}}},
      // one start year: one nest ending at the earliest last year
      {{1650, 1650, 1650}, {1990, 1980, 1985}, {{1650, 1980}}},
      // two columns: neither first year is rounded
      {{1655, 1603}, {1980, 1990}, {{1655, 1980}, {1603, 1980}}},
      // negative years round to the next multiple of ten above: -1234 to -1230
      {{-1000, -1234, -1500}, {1990, 1980, 1985}, {{-1000, 1980}, {-1230, 1980}, {-1500, 1980}}},
      // an intermediate year equal to the earliest is not rounded
      {{1700, 1601, 1601}, {1990, 1980, 1985}, {{1700, 1980}, {1601, 1980}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    check(cases[i]);
  }
}

TEST(Nestyr, RandomSetsMatchTheTranscription) {
  const NestCase cases[] = {
      {{-1223, -1276, -1026},
       {-972, -1108, -852},
       {{-1026, -1108}, {-1220, -1108}, {-1276, -1108}}},
      {{-1002, -1041, -1281, -1078},
       {-838, -837, -1109, -821},
       {{-1002, -1109}, {-1040, -1109}, {-1070, -1109}, {-1281, -1109}}},
      {{1523, 1682, 1430, 1689, 1514},
       {1696, 1940, 1791, 1870, 1825},
       {{1689, 1696}, {1530, 1696}, {1520, 1791}, {1430, 1791}}},
      {{2098, 1831, 2099, 1825, 1913, 2085},
       {2490, 2128, 2350, 2224, 2074, 2454},
       {{2099, 2074}, {1920, 2074}, {1840, 2128}, {1825, 2128}}},
      {{1548, 1473, 1460, 1557, 1492, 1697, 1496, 1449},
       {1805, 1761, 1756, 1850, 1668, 1993, 1741, 1739},
       {{1697, 1668},
        {1560, 1668},
        {1550, 1668},
        {1500, 1668},
        {1480, 1739},
        {1460, 1739},
        {1449, 1739}}},
      {{1832, 1830, 1905, 2072, 1960, 2099, 2032, 1953, 1892, 1924},
       {2126, 2138, 2182, 2331, 2229, 2485, 2274, 2166, 2220, 2094},
       {{2099, 2094},
        {2080, 2094},
        {2040, 2094},
        {1960, 2094},
        {1930, 2094},
        {1910, 2126},
        {1900, 2126},
        {1840, 2126},
        {1830, 2126}}},
      {{1953, 2053, 1975, 2029, 1837, 2062, 1884, 1975, 2050, 1820, 1839, 2085},
       {2237, 2427, 2311, 2252, 2017, 2319, 2227, 2163, 2307, 2216, 2184, 2381},
       {{2085, 2017},
        {2070, 2017},
        {2060, 2017},
        {2050, 2017},
        {2030, 2017},
        {1980, 2017},
        {1960, 2017},
        {1890, 2017},
        {1840, 2017},
        {1820, 2017}}},
      {{-1126, -1121, -1046, -1067, -1253, -1162, -1267, -1142, -1005, -1072, -1103, -1123, -1064,
        -1214, -1241},
       {-799, -819, -748, -900, -862, -891, -1102, -827, -681, -850, -726, -968, -824, -908, -965},
       {{-1005, -1102},
        {-1040, -1102},
        {-1060, -1102},
        {-1070, -1102},
        {-1100, -1102},
        {-1120, -1102},
        {-1140, -1102},
        {-1160, -1102},
        {-1210, -1102},
        {-1240, -1102},
        {-1250, -1102},
        {-1267, -1102}}},
      {{1700, 1700, 1695, 1690, 1600},
       {1990, 1980, 1985, 1979, 1991},
       {{1700, 1979}, {1690, 1979}, {1600, 1979}}},
      {{1703, 1702, 1698, 1600, 1600},
       {1990, 1980, 1985, 1991, 1970},
       {{1703, 1970}, {1600, 1970}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    check(cases[i]);
  }
}

// Next multiple of ten strictly above y.
int next_decade(int y) {
  const int down = y >= 0 ? y / 10 * 10 : -((-y + 9) / 10 * 10);
  return down + 10;
}

TEST(Nestyr, PropertiesOnRandomYearSets) {
  std::mt19937 gen(12345);
  auto draw = [&gen](int lo, int span) {
    return lo + static_cast<int>(gen() % static_cast<std::uint32_t>(span));
  };
  for (int trial = 0; trial < 500; ++trial) {
    SCOPED_TRACE(trial);
    const int n = draw(2, 40);
    const int base = draw(-2000, 3800);
    const int spread = draw(1, 400);
    std::vector<int> first(static_cast<std::size_t>(n)), last(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
      first[i] = base + draw(0, spread);
      last[i] = first[i] + draw(20, 300);
    }
    const NestRun r(first, last);
    const int fmax = *std::max_element(first.begin(), first.end());
    const int fmin = *std::min_element(first.begin(), first.end());

    ASSERT_GE(r.count, 1);
    ASSERT_LE(r.count, n);
    EXPECT_EQ(r.nests.first(1), fmax);
    if (r.count >= 2) {
      EXPECT_EQ(r.nests.first(r.count), fmin);
    }
    for (int k = 1; k <= r.count; ++k) {
      const int f = r.nests.first(k);
      if (k > 1) {
        EXPECT_LT(f, r.nests.first(k - 1)) << "nest " << k;
      }
      // a start is a column's first year or the next decade above one
      const bool column_year = std::find(first.begin(), first.end(), f) != first.end();
      const bool raised =
          std::any_of(first.begin(), first.end(), [f](int y) { return next_decade(y) == f; });
      EXPECT_TRUE(column_year || raised) << "nest " << k << " starts " << f;
      // the earliest last year of the covering columns, lowered for a one-column last nest
      int want = 9999, covering = 0;
      for (std::size_t j = 0; j < first.size(); ++j)
        if (first[j] <= f) {
          want = std::min(want, last[j]);
          ++covering;
        }
      if (covering == 1 && k > 1 && k == r.count)
        want = std::min(want, r.nests.last(k - 1));
      EXPECT_EQ(r.nests.last(k), want) << "nest " << k;
    }
    for (int k = r.count + 1; k <= n; ++k)
      EXPECT_EQ(r.nests.first(k) + r.nests.last(k), 0);
    // the work list: every column once, latest first year first
    std::vector<int> seen;
    for (int i = 1; i <= n; ++i) {
      seen.push_back(r.order(i));
      if (i > 1) {
        EXPECT_GE(first[static_cast<std::size_t>(r.order(i - 1) - 1)],
                  first[static_cast<std::size_t>(r.order(i) - 1)]);
      }
    }
    std::sort(seen.begin(), seen.end());
    for (int i = 1; i <= n; ++i)
      EXPECT_EQ(seen[static_cast<std::size_t>(i - 1)], i);
  }
}

} // namespace
