// Pearson, robust and rank correlations, ranks, biweight estimates, sorts and medians.
//
// Reference values: tests/oracles/robust_oracle.py (numpy for the Pearson line, astropy's
// biweight location and scale for the iterated biweight and the robust correlation,
// scipy.stats.spearmanr / linregress for the rank correlations, a float64 transcription for
// biwmad). The sorts are checked against std::sort.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "stats/robust.hpp"
#include "stats/sorting.hpp"
#include "support/test_support_core.hpp"

namespace {

using namespace vok;
using vok::test::rel;

// Fixtures, as in the oracle: x with an outlier at 8, y loosely following x with an outlier
// at 20, a heavy-tailed series of even length, tied integer scores.
const std::vector<float> X = {10.0f, 10.6f,  9.45f,  8.22f,  9.09f, 8.02f,  10.12f, 24.5f, 9.02f,
                              8.76f, 10.98f, 10.71f, 10.21f, 8.14f, 9.94f,  11.39f, 7.31f, 9.08f,
                              6.2f,  7.42f,  6.32f,  9.53f,  7.47f, 10.54f, 10.31f};
const std::vector<float> Y = {5.78f, 3.34f, 5.02f, 4.87f, 5.59f, 2.98f, 5.5f,  6.43f, 4.44f,
                              6.53f, 5.62f, 6.39f, 7.19f, 4.18f, 5.83f, 6.97f, 4.46f, 3.98f,
                              3.81f, -3.0f, 1.94f, 6.75f, 4.63f, 5.55f, 8.59f};
const std::vector<float> Z = {1.73f,  0.72f, -0.06f, -0.7f,  0.29f,  -0.15f, -2.29f,
                              -2.85f, 1.07f, -0.47f, -0.56f, -0.15f, -0.02f, 0.75f,
                              -0.25f, 1.42f, -8.44f, -0.95f, -1.3f,  0.61f};
const std::vector<float> TA = {5, 6, 6, 1, 3, 6, 2, 1, 4, 5, 5, 5, 4, 1, 6};
const std::vector<float> TB = {6, 9, 9, 4, 3, 9, 4, 2, 7, 8, 7, 5, 6, 1, 6};
const std::vector<float> PA = {1, 2, 2, 4};
const std::vector<float> PB = {1, 2, 3, 4};

int size(const std::vector<float> &v) { return static_cast<int>(v.size()); }

// v times 2^k, exact in binary floating point.
std::vector<float> scaled(const std::vector<float> &v, int k) {
  std::vector<float> s(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    s[i] = std::ldexp(v[i], k);
  return s;
}

// ---- linreg --------------------------------------------------------------------------------

TEST(Linreg, MatchesNumpy) {
  float r, a, b;
  linreg(X.data(), Y.data(), size(X), r, a, b);
  EXPECT_NEAR(r, 0.379141828, rel(0.379141828, 1e-5));
  EXPECT_NEAR(a, 2.52775468, rel(2.52775468, 1e-5));
  EXPECT_NEAR(b, 0.247302563, rel(0.247302563, 1e-5));
}

// The units of x and y do not change r, and change the line only by the scale factors, bit
// for bit: also where Sxx Syy is beyond the range of single precision (|kx + ky| of 30 or
// more here), which used to give r = 0 (overflow) or an infinite r (underflow).
TEST(Linreg, UnitsDoNotChangeTheCorrelation) {
  float r0, a0, b0;
  linreg(X.data(), Y.data(), size(X), r0, a0, b0);
  const std::pair<int, int> units[] = {{50, 50},  {-50, -50}, {0, 40},   {-40, 0},
                                       {30, -45}, {20, 20},   {-20, -20}};
  for (const auto &[kx, ky] : units) {
    const std::vector<float> x = scaled(X, kx), y = scaled(Y, ky);
    float r, a, b;
    linreg(x.data(), y.data(), size(x), r, a, b);
    SCOPED_TRACE(testing::Message() << "x times 2^" << kx << ", y times 2^" << ky);
    EXPECT_EQ(r, r0);
    EXPECT_EQ(b, std::ldexp(b0, ky - kx));
    EXPECT_EQ(a, std::ldexp(a0, ky));
  }
}

TEST(Linreg, NoSpreadGivesNaN) {
  const std::vector<float> flat(5, 3.0f), some = {1, 2, 4, 3, 5};
  struct Case {
    const float *x, *y;
    int n;
  };
  const Case cases[] = {
      {flat.data(), some.data(), 5}, {some.data(), flat.data(), 5}, {some.data(), some.data(), 1}};
  for (const auto &c : cases) {
    float r = 0, a = 0, b = 0;
    linreg(c.x, c.y, c.n, r, a, b);
    EXPECT_TRUE(std::isnan(r) && std::isnan(a) && std::isnan(b)) << c.n;
  }
}

// ---- biweight ------------------------------------------------------------------------------

TEST(Biwgt, MatchesAstropyIterated) {
  struct Case {
    const std::vector<float> *x;
    double t, s, t1, s1;
  };
  const Case cases[] = {
      {&X, 9.18212682, 1.53535953, 9.22728945, 1.55390822},
      {&Y, 5.28226032, 1.59640766, 5.32741084, 1.60441614},
      {&Z, -0.0774938081, 1.17571672, -0.0928314532, 1.18104207}, // even n
  };
  for (const auto &c : cases) {
    std::vector<float> x = *c.x;
    float t, s, t1, s1;
    biwgt(x.data(), size(x), t, s, t1, s1);
    SCOPED_TRACE(testing::Message() << "n " << x.size());
    EXPECT_NEAR(t, c.t, 2e-5 * std::max(1.0, std::fabs(c.t)));
    EXPECT_NEAR(s, c.s, rel(c.s, 2e-5));
    EXPECT_NEAR(t1, c.t1, 2e-5 * std::max(1.0, std::fabs(c.t1)));
    EXPECT_NEAR(s1, c.s1, rel(c.s1, 2e-5));
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end())) << "the input comes back sorted";
  }
}

// More than half the values equal: the MAD is 0 and the median and 0 are returned.
TEST(Biwgt, ZeroMadReturnsMedianAndZero) {
  std::vector<float> flat = {3, 3, 9, 3, 1, 3, 7};
  float t, s, t1, s1;
  biwgt(flat.data(), size(flat), t, s, t1, s1);
  EXPECT_EQ(t, 3.0f);
  EXPECT_EQ(t1, 3.0f);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(s1, 0.0f);
}

// The estimates follow the units of the data bit for bit: a MAD that is small only because
// of the units (5e-5, values near 1 differing in the fifth decimal, or the fixture in units
// 2^20 times smaller) is not taken for more than half the values equal.
TEST(Biwgt, UnitsOnlyScaleTheEstimates) {
  const float hi = 1.00005f;
  const std::vector<float> near = {1.0f, hi, 1.0f, hi, hi, 1.0f, 9.0f};
  struct Case {
    const std::vector<float> *x;
    int k;
  };
  for (const Case c :
       {Case{&near, 20}, Case{&X, -20}, Case{&X, -40}, Case{&X, 40}, Case{&Z, -30}, Case{&Z, 30}}) {
    std::vector<float> x = *c.x, big = scaled(*c.x, c.k);
    float t, s, t1, s1, bt, bs, bt1, bs1;
    biwgt(x.data(), size(x), t, s, t1, s1);
    biwgt(big.data(), size(big), bt, bs, bt1, bs1);
    SCOPED_TRACE(testing::Message() << "n " << x.size() << " times 2^" << c.k);
    EXPECT_GT(s, 0.0f);
    EXPECT_EQ(bt, std::ldexp(t, c.k));
    EXPECT_EQ(bs, std::ldexp(s, c.k));
    EXPECT_EQ(bt1, std::ldexp(t1, c.k));
    EXPECT_EQ(bs1, std::ldexp(s1, c.k));
  }
}

// ---- robcor --------------------------------------------------------------------------------

TEST(Robcor, MatchesBiweightOracle) {
  struct Case {
    const std::vector<float> *x, *y;
    double r, a, b, s;
  };
  const Case cases[] = {
      {&X, &Y, 0.708558886, -1.48250836, 0.736732221, 2.80504615},
      {&Y, &X, 0.708558886, 5.58246224, 0.681462927, 3.31788067},
  };
  // Each case twice: the second call finds y's estimates kept from the first, the next case
  // (same length, another y) must not.
  for (const auto &c : {cases[0], cases[0], cases[1], cases[1]}) {
    const std::vector<float> x0 = *c.x, y0 = *c.y;
    std::vector<float> u(x0.size()), v(x0.size());
    float r, a, b, s;
    robcor(x0.data(), y0.data(), u.data(), v.data(), size(x0), r, a, b, s);
    EXPECT_NEAR(r, c.r, rel(c.r, 5e-5));
    EXPECT_NEAR(a, c.a, rel(c.a, 5e-5));
    EXPECT_NEAR(b, c.b, rel(c.b, 5e-5));
    EXPECT_NEAR(s, c.s, rel(c.s, 5e-5));
    EXPECT_EQ(x0, *c.x);
    EXPECT_EQ(y0, *c.y);
  }
}

TEST(Robcor, ZeroBiweightScaleGivesMissingCode) {
  const std::vector<float> flat = {2, 2, 2, 2, 5, 2, 1};
  const std::vector<float> some = {1, 4, 2, 8, 5, 7, 3};
  for (auto [x, y] : {std::pair{&flat, &some}, std::pair{&some, &flat}}) {
    std::vector<float> u(7), v(7);
    float r = 0, a = 0, b = 0, s = 0;
    robcor(x->data(), y->data(), u.data(), v.data(), 7, r, a, b, s);
    EXPECT_EQ(r, -9.99f);
    EXPECT_EQ(a, -9.99f);
    EXPECT_EQ(b, -9.99f);
    EXPECT_EQ(s, -9.99f);
  }
}

// Screening correlates tree rings with the climate in whatever units it comes: the robust
// correlation is the same bit for bit, and the line follows the scale factors.
TEST(Robcor, UnitsDoNotChangeTheCorrelation) {
  std::vector<float> u(X.size()), v(X.size());
  float r0, a0, b0, s0;
  robcor(X.data(), Y.data(), u.data(), v.data(), size(X), r0, a0, b0, s0);
  for (const auto &[kx, ky] : {std::pair{0, -20}, std::pair{0, -40}, std::pair{0, 40},
                               std::pair{-30, 30}, std::pair{20, 20}}) {
    const std::vector<float> x = scaled(X, kx), y = scaled(Y, ky);
    float r, a, b, s;
    robcor(x.data(), y.data(), u.data(), v.data(), size(x), r, a, b, s);
    SCOPED_TRACE(testing::Message() << "x times 2^" << kx << ", y times 2^" << ky);
    EXPECT_EQ(r, r0);
    EXPECT_EQ(b, std::ldexp(b0, ky - kx));
    EXPECT_EQ(a, std::ldexp(a0, ky));
    EXPECT_EQ(s, std::ldexp(s0, ky));
  }
}

// ---- ranks ---------------------------------------------------------------------------------

TEST(Rankti, MidranksAndTieSum) {
  struct Case {
    std::vector<float> w, ranks;
    float s;
  };
  const Case cases[] = {
      {{5, 5, 5, 2}, {2, 2, 2, 4}, 24.0f},
      {{1, 2, 2, 3, 3, 3}, {1, 2.5f, 2.5f, 5, 5, 5}, 30.0f},
      {{9, 7, 4, 1}, {1, 2, 3, 4}, 0.0f},
      {{4, 4}, {1.5f, 1.5f}, 6.0f},
      {{8}, {1}, 0.0f},
  };
  for (const auto &c : cases) {
    std::vector<float> w = c.w;
    float s = -1;
    rankti(size(w), w.data(), s);
    EXPECT_EQ(w, c.ranks);
    EXPECT_EQ(s, c.s);
  }
}

TEST(Rankcor, MatchesSpearmanWithTies) {
  struct Case {
    const std::vector<float> *x, *y;
    double rs, t, p, p_exact;
  };
  const Case cases[] = {
      {&X, &Y, 0.67, 4.32836151, 0.0002933332, 0.000248372697},
      {&TA, &TB, 0.84800731, 5.76910067, 8.04939846e-05, 6.50002014e-05},
      {&TB, &TA, 0.84800731, 5.76910067, 8.04939846e-05, 6.50002014e-05},
      // x ranks 4, 2.5, 2.5, 1 (descending), Tx = 6
      {&PA, &PB, 0.948683298, 4.24264193, 0.0487993173, 0.0513167019},
  };
  // Each case twice (y's order kept from the previous call); TA/TB then TB/TA: same length,
  // another y.
  for (const auto &c : {cases[0], cases[1], cases[1], cases[2], cases[2], cases[3], cases[3]}) {
    const int n = size(*c.x);
    std::vector<float> wx(n), wy(n);
    float rs, t, p;
    rankcor(c.x->data(), c.y->data(), n, wx.data(), wy.data(), rs, t, p);
    SCOPED_TRACE(testing::Message() << "n " << n);
    EXPECT_NEAR(rs, c.rs, rel(c.rs, 2e-6));
    EXPECT_NEAR(t, c.t, rel(c.t, 1e-5));
    EXPECT_NEAR(p, c.p, rel(c.p, 1e-4));
    EXPECT_NEAR(p, c.p_exact, 0.005);
  }
}

// Perfect agreement makes t infinite and p 0; too few values, or one series all ties, leave
// the test undefined: p = 1.
TEST(Rankcor, DegenerateCases) {
  const std::vector<float> up = {1, 2, 3, 4, 5, 6}, twice = {2, 4, 6, 8, 10, 12},
                           down = {6, 5, 4, 3, 2, 1}, flat(6, 3.0f);
  std::vector<float> wx(6), wy(6);
  float rs, t, p;
  rankcor(up.data(), twice.data(), 6, wx.data(), wy.data(), rs, t, p);
  EXPECT_EQ(rs, 1.0f);
  EXPECT_EQ(t, std::numeric_limits<float>::infinity());
  EXPECT_EQ(p, 0.0f);
  rankcor(up.data(), down.data(), 6, wx.data(), wy.data(), rs, t, p);
  EXPECT_EQ(rs, -1.0f);
  EXPECT_EQ(t, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(p, 0.0f);
  rankcor(flat.data(), up.data(), 6, wx.data(), wy.data(), rs, t, p);
  EXPECT_TRUE(std::isnan(rs));
  EXPECT_EQ(p, 1.0f);
  rankcor(up.data(), down.data(), 2, wx.data(), wy.data(), rs, t, p);
  EXPECT_EQ(rs, -1.0f);
  EXPECT_TRUE(std::isnan(t));
  EXPECT_EQ(p, 1.0f);
}

TEST(Rankpear, MatchesLinregressOnRanks) {
  struct Case {
    const std::vector<float> *x, *y;
    double r, a, b;
  };
  const Case cases[] = {
      {&X, &Y, 0.67, 4.29, 0.67},
      {&TA, &TB, 0.84800731, 1.12149533, 0.859813084},
  };
  for (const auto &c : cases) {
    float r, a, b;
    rankpear(c.x->data(), c.y->data(), size(*c.x), r, a, b);
    EXPECT_NEAR(r, c.r, rel(c.r, 1e-5));
    EXPECT_NEAR(a, c.a, rel(c.a, 1e-5));
    EXPECT_NEAR(b, c.b, rel(c.b, 1e-5));
  }
}

// ---- biwmad --------------------------------------------------------------------------------

TEST(Biwmad, MatchesTranscription) {
  struct Case {
    const std::vector<float> *x;
    double t, s, se, eff;
    int passes;
  };
  const Case cases[] = {
      {&X, 9.18212682, 1.54086078, 0.308172155, 4.84708709, 3},
      {&Z, -0.0774185243, 1.18293542, 0.2645124, 3.35843422, 2},
  };
  for (const auto &c : cases) {
    std::vector<float> x = *c.x, d(c.x->size());
    float t, s, se, eff;
    int passes = -5;
    std::string msg = "old";
    biwmad(x.data(), d.data(), 6.0f, size(x), t, s, se, eff, passes, msg);
    EXPECT_NEAR(t, c.t, 2e-5 * std::max(1.0, std::fabs(c.t)));
    EXPECT_NEAR(s, c.s, rel(c.s, 2e-5));
    EXPECT_NEAR(se, c.se, rel(c.se, 2e-5));
    EXPECT_NEAR(eff, c.eff, rel(c.eff, 5e-5));
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(msg, std::string(80, ' '));
  }
}

TEST(Biwmad, ShortAndDegenerateSamples) {
  auto padded = [](std::string s) {
    s.resize(80, ' ');
    return s;
  };
  std::vector<float> d(8);
  float t = 1, s = 1, se = 1, eff = 1;
  int passes = 9;
  std::string msg;

  std::vector<float> none;
  biwmad(none.data(), d.data(), 6.0f, 0, t, s, se, eff, passes, msg);
  EXPECT_EQ(t, -999.0f);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(msg, padded("FATAL ERROR: N IS ZERO OR NEGATIVE"));

  std::vector<float> one = {4.0f};
  t = 1;
  biwmad(one.data(), d.data(), 6.0f, 1, t, s, se, eff, passes, msg);
  EXPECT_EQ(t, 1.0f) << "not set";
  EXPECT_EQ(s, -999.0f);
  EXPECT_EQ(eff, -999.0f);
  EXPECT_EQ(msg, padded("WARNING ERROR: N = 1, NO MEAN OR VARIANCE COMPUTED"));

  std::vector<float> flat = {2, 2, 2, 5, 2, 1, 2};
  biwmad(flat.data(), d.data(), 6.0f, 7, t, s, se, eff, passes, msg);
  EXPECT_EQ(t, 2.0f);
  EXPECT_EQ(msg, padded("fatal error: mad .le. 0"));

  // n < 6: median 4, absolute deviations 0 2 3 3 7, MAD 3, S = 1.5 MAD
  std::vector<float> few = {11, 2, 4, 7, 1};
  eff = 123;
  biwmad(few.data(), d.data(), 6.0f, 5, t, s, se, eff, passes, msg);
  EXPECT_EQ(t, 4.0f);
  EXPECT_EQ(s, 4.5f);
  EXPECT_FLOAT_EQ(se, 4.5f / std::sqrt(5.0f));
  EXPECT_EQ(eff, 123.0f);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(msg, std::string(80, ' '));
}

// ---- sorts and medians ---------------------------------------------------------------------

TEST(HeapSorts, AgreeWithStdSort) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> pick(0, 9); // many duplicates
  for (int n = 0; n <= 40; ++n) {
    std::vector<float> a(n), b(n);
    for (int i = 0; i < n; ++i) {
      a[i] = static_cast<float>(pick(gen)) * 0.5f;
      b[i] = static_cast<float>(i);
    }
    SCOPED_TRACE(testing::Message() << "n " << n);

    std::vector<float> asc = a, want = a;
    hpsort(n, asc.data());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(asc, want);

    std::vector<float> desc = a, comp = b;
    hpsrt2(n, desc.data(), comp.data());
    EXPECT_EQ(desc, std::vector<float>(want.rbegin(), want.rend()));
    for (int i = 0; i < n; ++i) // every companion still sits beside its own key
      EXPECT_EQ(desc[i], a[static_cast<int>(comp[i])]);
    std::vector<float> seen = comp;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, b);

    std::vector<int> idx(n, -1);
    const std::vector<float> a0 = a;
    hpindx(n, a.data(), idx.data());
    EXPECT_EQ(a, a0);
    if (n >= 2) {
      std::vector<int> perm = idx;
      std::sort(perm.begin(), perm.end());
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(perm[i], i + 1);
      for (int i = 1; i < n; ++i)
        EXPECT_GE(a[idx[i - 1] - 1], a[idx[i] - 1]);
    }
  }
}

TEST(HeapSorts, SmallExamplesAndIntegerYears) {
  const float a[] = {3.0f, 7.0f, 5.0f};
  int idx[3];
  hpindx(3, a, idx);
  EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{2, 3, 1}));

  float keys[] = {3, 7, 5};
  char comp[] = {'a', 'b', 'c'};
  hpsrt2(3, keys, comp);
  EXPECT_EQ(std::vector<float>(keys, keys + 3), (std::vector<float>{7, 5, 3}));
  EXPECT_EQ(std::string(comp, 3), "bca");

  int first[] = {1750, 1820, 1600, 1820, 1901};
  int last[] = {1990, 1985, 1979, 1988, 1995};
  hpsrt2(5, first, last);
  EXPECT_EQ(std::vector<int>(first, first + 5), (std::vector<int>{1901, 1820, 1820, 1750, 1600}));
  EXPECT_EQ(last[0], 1995);
  EXPECT_EQ(last[3], 1990);
  EXPECT_EQ(last[4], 1979);

  float single[] = {4.0f};
  char solo[] = {'z'};
  int one_idx[] = {-1};
  hpsort(1, single);
  hpsrt2(1, single, solo);
  hpindx(1, single, one_idx);
  EXPECT_EQ(single[0], 4.0f);
  EXPECT_EQ(solo[0], 'z');
}

// medn leaves x as the heap sort does, bit for bit, also where a faster sort could order
// equal keys differently: zeros of both signs, NaN, zeros of one sign among ties.
TEST(Medians, MednLeavesTheHeapSortOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<float>> cases = {
      {0.0f, -0.0f, 1.0f, -0.0f, 0.0f, -1.0f, 0.0f},
      {-0.0f, -0.0f, 2.0f, 2.0f, -3.0f},
      {3.0f, nan, 1.0f, 2.0f, nan, 0.5f},
      {5, 3, 5, 1, 3, 5, 2, 0, 0, 4, 1},
  };
  for (const auto &c : cases) {
    std::vector<float> got = c, want = c;
    float m;
    medn(got.data(), size(got), m);
    hpsort(size(want), want.data());
    SCOPED_TRACE(testing::Message() << "n " << c.size() << " first " << c[0]);
    for (std::size_t i = 0; i < c.size(); ++i) {
      EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << i;
      EXPECT_TRUE(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i]))) << i;
    }
  }
}

TEST(Medians, MednSortsAndMedabsDoesNot) {
  std::vector<float> odd = {3, 1, 2};
  float m;
  medn(odd.data(), 3, m);
  EXPECT_EQ(m, 2.0f);
  EXPECT_EQ(odd, (std::vector<float>{1, 2, 3}));
  std::vector<float> even = {4, 1, 3, 2};
  medn(even.data(), 4, m);
  EXPECT_EQ(m, 2.5f);

  const std::vector<float> x = {9, 1, 4, 6, 2};
  std::vector<float> copy = x;
  float mad;
  medabs(copy.data(), 5, 4.0f, mad); // deviations 5 3 0 2 2
  EXPECT_EQ(mad, 2.0f);
  EXPECT_EQ(copy, x);
  medabs(copy.data(), 4, 4.0f, mad); // deviations 5 3 0 2
  EXPECT_EQ(mad, 2.5f);

  medn(copy.data(), 0, m);
  medabs(copy.data(), 0, 0.0f, mad);
  EXPECT_TRUE(std::isnan(m));
  EXPECT_TRUE(std::isnan(mad));
}


// Long series and ties reach the selection's partitioning; the values come from numpy
// (tests/oracles/medabs_oracle.py).
TEST(Medians, MedabsLongAndTiedSeries) {
  struct Case {
    bool tied;
    int n;
    float mad;
  };
  const Case cases[] = {{false, 2, 18.5f},  {false, 7, 20.5f}, {false, 100, 25.0f},
                        {false, 101, 25.5f}, {false, 250, 25.0f}, {true, 2, 2.0f},
                        {true, 7, 2.5f},     {true, 100, 2.5f},  {true, 101, 2.5f},
                        {true, 250, 2.5f}};
  for (const Case &c : cases) {
    std::vector<float> x(static_cast<std::size_t>(c.n));
    for (int i = 1; i <= c.n; ++i)
      x[static_cast<std::size_t>(i - 1)] =
          static_cast<float>(c.tied ? (i * 7) % 10 : (i * 37) % 101 - 50);
    const std::vector<float> before = x;
    float mad = 0.0f;
    medabs(x.data(), c.n, 3.5f, mad);
    EXPECT_EQ(mad, c.mad) << (c.tied ? "tied" : "spread") << " n=" << c.n;
    EXPECT_EQ(x, before);
  }
}

} // namespace
