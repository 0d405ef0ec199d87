// Maximum-entropy bootstrap and random numbers. The generator is checked against R's
// Wichmann-Hill (tests/oracles/bootstrap_oracle.R); the set-up, replicates, index sort,
// permutation and Park-Miller generator against an independent numpy transcription driven
// by the same stream (tests/oracles/bootstrap_oracle.py); the five-number summary against
// R's fivenum.
#include "stats/bootstrap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "datafiles/run_end.hpp"
#include "support/test_support.hpp"

namespace {

using vok::SeedBlock;
using vok::test::ConsoleCapture;
using vok::test::from1024;

// Runs f, expects a numerical run end, returns the console text.
template <class F> std::string numerical_stop(F f) {
  // Captures the console only for the duration of f, so the returned text is exactly what was
  // written before the run end. If f returns normally the test fails.
  ConsoleCapture con;
  try {
    f();
    ADD_FAILURE() << "no run end";
  } catch (const vok::RunEnd &e) {
    EXPECT_EQ(e.kind, vok::EndKind::numerical);
  }
  return con.text();
}

// A default SeedBlock holds the run seeds. Draws are compared with exact float equality, and the
// seeds are checked after 1003 draws.
TEST(Whrand, FollowsRsWichmannHillFromTheRunSeeds) {
  const float first[] = {0.6247105f,   0.236921266f, 0.909071863f, 0.670358419f, 0.0929264054f,
                         0.256075352f, 0.68925029f,  0.890503287f, 0.451990426f, 0.174042434f};
  const float later[] = {0.386442691f, 0.651616693f, 0.128102407f}; // draws 1001..1003
  SeedBlock seeds;
  for (float u : first)
    EXPECT_EQ(vok::whrand(seeds), u);
  // Draws 11 to 1000 are discarded so that the next three are draws 1001 to 1003.
  for (int i = 11; i <= 1000; ++i)
    vok::whrand(seeds);
  for (float u : later)
    EXPECT_EQ(vok::whrand(seeds), u);
  EXPECT_EQ(seeds.s1, 25145);
  EXPECT_EQ(seeds.s2, 29531);
  EXPECT_EQ(seeds.s3, 9794);
}

// order holds 1-based indices of the values in ascending order. z holds the n - 1 interior knots
// between the outer knots z0 and zn, and means holds one mean per interval.
struct MeSetup {
  std::vector<int> order;
  std::vector<float> means, z;
  float z0 = 0, zn = 0;
};

MeSetup prepare(const std::vector<float> &x) {
  const int n = static_cast<int>(x.size());
  MeSetup s;
  s.order.resize(x.size());
  s.means.resize(x.size());
  // One knot fewer than values; the guard keeps an empty or single-value series from wrapping the
  // unsigned size.
  s.z.resize(x.size() > 1 ? x.size() - 1 : 0);
  // 5000, as in the other calls here, is larger than any n these tests use.
  vok::meprep(5000, n, s.order.data(), s.z0, s.zn, x.data(), s.means.data(), s.z.data());
  return s;
}

// Each call draws from seeds, so consecutive calls with the same block give different replicates.
std::vector<float> replicate(const MeSetup &s, SeedBlock &seeds) {
  const int n = static_cast<int>(s.order.size());
  std::vector<float> r(s.order.size());
  vok::merep(5000, n, s.z0, s.zn, s.means.data(), r.data(), s.z.data(), s.order.data(), seeds);
  return r;
}

struct MeCase {
  const char *name;
  std::vector<int> series; // numerators of 1/1024
  std::vector<int> order;
  float z0, zn, m1, mn;
  // Only the listed replicates are compared; the second case lists one.
  std::vector<std::vector<float>> replicates; // first ones from the run seeds
  int s1, s2, s3;                             // seeds after three replicates
};

const MeCase kMeCases[] = {
    {"25 values with ties",
     {0,    2048, 1920, -768, -512, -768, 896,  -128,  1152,  -2816, 2432,  -128, 1024,
      -256, -640, 768,  1280, -256, -256, 1024, -1280, -2304, 640,   -1024, -2944},
     {25, 10, 22, 21, 24, 6, 4, 15, 5, 18, 19, 14, 12, 8, 1, 23, 16, 7, 20, 13, 9, 17, 3, 2, 11},
     -4.30000019f,
     3.79999995f,
     -2.84375f,
     2.28125f,
     {{0.712079525f,  1.83504891f,  1.66917396f,   -0.724882245f, -0.25f,
       -0.759621024f, 0.859433174f, 0.544160962f,  1.1165247f,    -2.75947356f,
       1.97129965f,   0.326529384f, 1.03725815f,   -0.137926698f, -0.702126026f,
       0.841407061f,  1.66096854f,  -0.231264949f, -0.155484736f, 0.916549206f,
       -2.19916868f,  -2.25762987f, 0.78237009f,   -1.03723478f,  -2.91672516f},
      {0.321265459f,  1.68296409f,    1.27571964f,   -0.722732782f, -0.384107172f,
       -0.782304823f, 0.83391571f,    0.0935301781f, 1.04681826f,   -2.07363439f,
       2.2853713f,    -0.0748335719f, 1.01326644f,   -0.102411985f, -0.681216478f,
       0.6929245f,    1.15977192f,    -0.213081241f, -0.107931852f, 0.972947836f,
       -0.91597867f,  -1.20933521f,   0.594406962f,  -0.810628355f, -2.74890018f},
      {-0.275266528f, 1.02491915f,   0.986385107f,   -1.82212961f,  -0.886063814f,
       -2.46278715f,  -0.204520345f, -0.598123193f,  0.293343663f,  -3.40217972f,
       1.09513474f,   -0.706725538f, -0.0875023603f, -0.714591563f, -1.63033473f,
       -0.20764184f,  0.702211857f,  -0.826141119f,  -0.725189447f, -0.192693174f,
       -2.68345618f,  -2.69152021f,  -0.267758608f,  -2.61425996f,  -3.54954052f}},
     8062,
     193,
     23736},
    {"60 values, many ties",
     {8448,  9216,  7680,  7168,  10240, 12032, 9728, 8704,  11008, 11776, 9728,  11264,
      12288, 9728,  8448,  11008, 10752, 12544, 7680, 8960,  8448,  6656,  10496, 11264,
      8704,  13056, 12032, 11520, 11008, 12288, 7424, 11520, 11520, 6656,  11008, 9728,
      11776, 9216,  10240, 11008, 8448,  11520, 9984, 11264, 9216,  12544, 11520, 9984,
      11520, 12800, 13824, 6912,  12032, 11264, 9984, 8192,  12800, 7680,  11520, 12800},
     {34, 22, 52, 4,  31, 3,  19, 58, 56, 1,  21, 15, 41, 25, 8,  20, 2,  38, 45, 14,
      7,  36, 11, 43, 48, 55, 39, 5,  23, 17, 9,  29, 16, 35, 40, 44, 54, 12, 24, 47,
      28, 42, 33, 32, 59, 49, 10, 37, 6,  53, 27, 30, 13, 46, 18, 50, 57, 60, 26, 51},
     4.5638299f,
     15.4361706f,
     6.5f,
     13.3125f,
     {{7.5f,        8.52690983f, 6.82681084f, 6.60183287f, 10.6286736f, 11.4446125f, 8.99008083f,
       8.40449142f, 10.75f,      11.25f,      9.68936062f, 11.0f,       11.75f,      8.90479469f,
       8.25f,       10.75f,      10.75f,      12.1787748f, 6.8471117f,  8.47246838f, 8.1595192f,
       6.51028252f, 10.7129517f, 11.0f,       8.25f,       12.4405594f, 11.5497274f, 11.1089907f,
       10.75f,      11.75f,      6.68499899f, 11.25f,      11.25f,      5.65049744f, 10.8248243f,
       9.5f,        11.3886795f, 8.71613026f, 10.1616039f, 10.9846745f, 8.25f,       11.25f,
       9.90136337f, 11.0f,       8.73676491f, 11.870575f,  11.0630188f, 10.0149279f, 11.25f,
       12.185339f,  13.0280666f, 6.55732822f, 11.5038395f, 11.0f,       10.10221f,   7.5f,
       12.1963711f, 7.44694805f, 11.25f,      12.3180389f}},
     29746,
     2995,
     4766},
};

TEST(Meboot, SetUpAndReplicatesMatchTheTranscription) {
  for (const MeCase &c : kMeCases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> x = from1024(c.series);
    const MeSetup s = prepare(x);
    EXPECT_EQ(s.order, c.order);
    EXPECT_FLOAT_EQ(s.z0, c.z0);
    EXPECT_FLOAT_EQ(s.zn, c.zn);
    EXPECT_FLOAT_EQ(s.means.front(), c.m1);
    EXPECT_FLOAT_EQ(s.means.back(), c.mn);
    SeedBlock seeds;
    // Three replicates are always drawn, even when fewer are listed, so the final seeds are
    // comparable across cases.
    for (int r = 0; r < 3; ++r) {
      const std::vector<float> rep = replicate(s, seeds);
      if (r >= static_cast<int>(c.replicates.size()))
        continue;
      for (std::size_t i = 0; i < rep.size(); ++i) {
        EXPECT_FLOAT_EQ(rep[i], c.replicates[static_cast<std::size_t>(r)][i])
            << "replicate " << r + 1 << " row " << i + 1;
      }
    }
    EXPECT_EQ(seeds.s1, c.s1);
    EXPECT_EQ(seeds.s2, c.s2);
    EXPECT_EQ(seeds.s3, c.s3);
  }
}

// The replicate values, read in the series' own ascending order, must never decrease, and every
// value must lie between the outer knots. The test runs over 200 replicates.
TEST(Meboot, ReplicatesKeepRankOrderAndStayInsideTheTails) {
  std::mt19937 gen(5);
  std::normal_distribution<float> nd(0.0f, 1.0f);
  std::vector<float> x(80);
  for (float &v : x)
    v = nd(gen) + 0.02f * static_cast<float>(&v - x.data());
  const MeSetup s = prepare(x);
  SeedBlock seeds;
  for (int r = 0; r < 200; ++r) {
    const std::vector<float> rep = replicate(s, seeds);
    for (std::size_t i = 1; i < s.order.size(); ++i)
      ASSERT_LE(rep[static_cast<std::size_t>(s.order[i - 1] - 1)],
                rep[static_cast<std::size_t>(s.order[i] - 1)])
          << "replicate " << r + 1;
    for (float v : rep) {
      ASSERT_GE(v, s.z0);
      ASSERT_LE(v, s.zn);
    }
  }
}

TEST(Meboot, SmallAndDegenerateSeries) {
  {
    // A constant series: no spread, every replicate is the series.
    const std::vector<float> x(12, 3.5f);
    const MeSetup s = prepare(x);
    EXPECT_EQ(s.z0, 3.5f);
    EXPECT_EQ(s.zn, 3.5f);
    SeedBlock seeds;
    EXPECT_EQ(replicate(s, seeds), x);
  }
  {
    // n = 2: one difference, the trimmed mean is that difference.
    const MeSetup s = prepare({1.5f, 4.0f});
    // For n = 2 the trimmed mean of the single difference 2.5 extends each end: 1.5 - 2.5 = -1 and
    // 4 + 2.5 = 6.5. The means 2.125 and 3.375 weight the two values 3:1 and 1:3.
    EXPECT_EQ(s.z0, 1.5f - 2.5f);
    EXPECT_EQ(s.zn, 4.0f + 2.5f);
    EXPECT_EQ(s.means, (std::vector<float>{2.125f, 3.375f}));
    SeedBlock seeds;
    const std::vector<float> rep = replicate(s, seeds);
    EXPECT_FLOAT_EQ(rep[0], 2.02690935f);
    EXPECT_FLOAT_EQ(rep[1], 2.43532872f);
  }
  {
    // A draw of exactly 1/n = (n-1)/n = 0.5 for n = 2 (seeds chosen so that the next
    // draw is 0.5f; the one after is 0.0622952). Set-up of 1.5, 4: knots -1, 2.75, 6.5,
    // tail means 2.125 and 3.375. The draw 0.5 gives the knot 2.75 and lies in the lower
    // tail (shift 2.125 - 0.875 = +1.25) but not in the upper one (shift -1.25): 4.0.
    // The draw 0.0623 gives -0.532786 + 1.25.
    const MeSetup s = prepare({1.5f, 4.0f});
    SeedBlock seeds{15046, 10842, 2670};
    // The check runs on a copy, so the draw of 0.5 is still the first one replicate consumes.
    SeedBlock probe = seeds;
    ASSERT_EQ(vok::whrand(probe), 0.5f);
    const std::vector<float> rep = replicate(s, seeds);
    EXPECT_EQ(rep[1], 4.0f);
    EXPECT_FLOAT_EQ(rep[0], 0.717214346f);
  }
  // One value has no difference to trim.
  EXPECT_EQ(numerical_stop([] { prepare({2.0f}); }), "\n in trimmed nx =              0\n");
}

TEST(Qsindx, TieOrderFollowsThePartitionSteps) {
  // 40 values with heavy ties: the order of equal values comes from the partitioning.
  const std::vector<float> x = {5, 4, 5, 0, 0, 0, 3, 2, 5, 1, 1, 5, 1, 4, 1, 3, 0, 3, 5, 4,
                                5, 4, 3, 5, 2, 0, 3, 3, 1, 0, 3, 2, 2, 4, 4, 5, 1, 4, 3, 0};
  // Indices are 1-based: the first entries 40, 30, 6, 5, 4 and 26 are the positions of the zeros.
  const std::vector<int> expected = {40, 30, 6,  5,  4,  26, 17, 15, 13, 29, 11, 10, 37, 8,
                                     25, 33, 32, 23, 27, 31, 18, 16, 28, 7,  39, 35, 38, 34,
                                     14, 22, 2,  20, 3,  9,  36, 12, 24, 19, 21, 1};
  std::vector<int> index(40);
  vok::qsindx(5000, 40, x.data(), index.data());
  EXPECT_EQ(index, expected);

  // Nine values: insertion only, so equal values keep their original order.
  const std::vector<float> y = {3, 1, 2, 1, 3, 0, 2, 1, 0};
  std::vector<int> iy(9);
  vok::qsindx(5000, 9, y.data(), iy.data());
  EXPECT_EQ(iy, (std::vector<int>{6, 9, 2, 4, 8, 3, 7, 1, 5}));
}

// Each size must give a permutation of 1 to n along which the values never decrease; n = 5000
// equals the capacity passed.
TEST(Qsindx, SortsLargeInputs) {
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> ud(0, 300);
  for (int n : {10, 11, 1000, 5000}) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (float &v : x)
      v = static_cast<float>(ud(gen));
    std::vector<int> index(x.size());
    vok::qsindx(5000, n, x.data(), index.data());
    std::vector<int> seen = index;
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
    for (int i = 1; i < n; ++i)
      ASSERT_LE(x[static_cast<std::size_t>(index[i - 1] - 1)],
                x[static_cast<std::size_t>(index[i] - 1)]);
  }
}

TEST(Trimmed, PositionsAndMeans) {
  std::vector<float> x(49);
  for (int i = 0; i < 49; ++i)
    x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  // first and last are 1-based positions of the kept sorted values. For 49 values kept from 6 to
  // 44, the mean is (6 + 44) / 2 = 25.
  struct Case {
    int n;
    float clo, chi;
    int first, last;
    float mean; // NaN: an empty range
  } const cases[] = {
      {49, 0.1f, 0.9f, 6, 44, 25.0f}, // 0.9 of 50 truncates to 44
      {49, 0.0f, 1.0f, 1, 49, 25.0f}, // everything
      {9, 0.1f, 0.9f, 1, 9, 5.0f},    // fractions beyond the extreme plotting positions
      {4, 0.5f, 0.5f, 3, 2, NAN},     // nothing between the two positions
      {9, 0.0f, 0.05f, 0, 0, 0.0f},   // upper fraction below 1/(n+1)
      {9, 0.95f, 1.0f, 0, 0, 0.0f},   // lower fraction above n/(n+1)
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.clo << " " << c.chi);
    int first = -1, last = -1;
    float mean = -1.0f;
    vok::trimmed(c.n, c.n, x.data(), c.clo, c.chi, first, last, mean);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    if (std::isnan(c.mean)) {
      EXPECT_TRUE(std::isnan(mean));
    } else {
      EXPECT_EQ(mean, c.mean);
    }
  }
}

// The kept values are summed in single precision, in order: for these nine values a double
// sum would give 0.51222223 (tests/oracles/bootstrap_oracle.py).
TEST(Trimmed, SumsInSinglePrecision) {
  const float x[9] = {0.01f, 0.13f, 0.29f, 0.41f, 0.53f, 0.67f, 0.71f, 0.89f, 0.97f};
  int first = -1, last = -1;
  float mean = -1.0f;
  vok::trimmed(9, 9, x, 0.0f, 1.0f, first, last, mean);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 9);
  EXPECT_EQ(mean, 0.512222171f);
}

TEST(Trimmed, BadArgumentsEndTheRun) {
  const float x[3] = {1, 2, 3};
  // a, b and m are only written by trimmed, never read here.
  int a, b;
  float m;
  struct Case {
    int capacity, n;
    float clo, chi;
    const char *message;
  } const cases[] = {
      {3, 0, 0.1f, 0.9f, "\n in trimmed nx =              0\n"},
      {2, 3, 0.1f, 0.9f, "\n in trimmed nx =              3\n"},
      {3, 3, -0.1f, 0.9f, "\n in trimmed clo = -0.1000000E+00\n"},
      {3, 3, 0.1f, 1.5f, "\n in trimmed chi =  0.1500000E+01\n"},
      {3, 3, 0.6f, 0.4f, "\n in trimmed clo > chi. see?  0.6000000E+00 0.4000000E+00\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(numerical_stop([&] { vok::trimmed(c.capacity, c.n, x, c.clo, c.chi, a, b, m); }),
              c.message);
}

TEST(Xintrp, InterpolatesAndClamps) {
  const float t[3] = {1.0f, 3.0f, 7.0f};
  const struct {
    float p, value;
  } cases[] = {{-0.5f, 1.0f}, {0.0f, 1.0f}, {0.25f, 2.0f}, {0.5f, 3.0f},
               {0.75f, 5.0f}, {1.0f, 7.0f}, {1.5f, 7.0f}};
  for (const auto &c : cases)
    EXPECT_EQ(vok::xintrp(3, 3, t, c.p), c.value) << c.p;
  EXPECT_TRUE(std::isnan(vok::xintrp(3, 3, t, NAN)));
  // A single-entry table and a count above the capacity both end the run, each reporting the
  // count.
  EXPECT_EQ(numerical_stop([&] { vok::xintrp(3, 1, t, 0.5f); }), "\n in xintrp nx =          1\n");
  EXPECT_EQ(numerical_stop([&] { vok::xintrp(2, 3, t, 0.5f); }), "\n in xintrp nx =          3\n");
}

TEST(Shuffle, PermutesWithTheRunStream) {
  std::vector<float> v;
  for (int i = 1; i <= 12; ++i)
    v.push_back(static_cast<float>(i));
  SeedBlock seeds;
  // The permutation depends only on the run seeds, so it is fixed exactly.
  vok::shuffle(12, v.data(), seeds);
  EXPECT_EQ(v, (std::vector<float>{8, 4, 12, 10, 5, 7, 11, 3, 2, 9, 1, 6}));
}

TEST(Pmrand, ParkMillerWithShuffleTable) {
  // A negative seed starts the generator; the state is reset to its default before the second
  // sequence so both start alike.
  int seed = -1;
  vok::PmrandState state;
  const float first[] = {0.415999353f, 0.091964893f, 0.75641048f, 0.52970022f, 0.930436492f};
  for (float u : first)
    EXPECT_EQ(vok::pmrand(seed, state), u);
  // Park and Miller's check: the 10000th value of the minimal standard from seed 1.
  seed = -1;
  state = vok::PmrandState{};
  // Each draw must lie strictly inside 0 to 1, and seed then holds the generator's integer state
  // for the check below.
  for (int i = 0; i < 9960; ++i) {
    const float u = vok::pmrand(seed, state);
    ASSERT_TRUE(u > 0.0f && u < 1.0f);
  }
  EXPECT_EQ(seed, 1043618065);
}

TEST(Fivenum, MatchesR) {
  struct Case {
    std::vector<float> x;
    float min, lower, median, upper, max; // R: fivenum(x)
  } const cases[] = {
      {{7}, 7, 7, 7, 7, 7},
      {{3, 1}, 1, 1, 2, 3, 3},
      {{4, 1, 3}, 1, 2, 3, 3.5f, 4},
      {{2, 9, 4, 1}, 1, 1.5f, 3, 6.5f, 9},
      {{5, 3, 8, 1, 9}, 1, 3, 5, 8, 9},
      {{6, 2, 2, 9, 4, 7}, 2, 2, 5, 7, 9},
      {{10, 3, 7, 1, 8, 2, 5}, 1, 2.5f, 5, 7.5f, 10},
      {{1.5f, -2, 3.25f, 0, 8, -1, 4, 2, 6, 5, 7.5f}, -2, 0.75f, 3.25f, 5.5f, 8},
  };
  for (const Case &c : cases) {
    std::vector<float> x = c.x;
    float med, up, lo, spread, mn, mx;
    // The outputs come in the order median, upper, lower, spread, minimum, maximum, not R's order.
    // Spread is the upper minus the lower hinge, and x is sorted in place.
    vok::fivenum(x.data(), static_cast<int>(x.size()), med, up, lo, spread, mn, mx);
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(lo, c.lower);
    EXPECT_EQ(med, c.median);
    EXPECT_EQ(up, c.upper);
    EXPECT_EQ(mx, c.max);
    EXPECT_EQ(spread, c.upper - c.lower);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  }
}

TEST(Qsortr, SortsLikeStdSort) {
  std::mt19937 gen(9);
  std::uniform_int_distribution<int> ud(-50, 50);
  auto check = [](std::vector<float> x) {
    std::vector<float> want = x;
    std::sort(want.begin(), want.end());
    vok::qsortr(static_cast<int>(x.size()), x.data());
    EXPECT_EQ(x, want);
  };
  // Sizes 0 to 60 cover the empty and one-value inputs. Values on a quarter grid from -12.5 to
  // 12.5 give many ties.
  for (int n = 0; n <= 60; ++n) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (float &v : x)
      v = static_cast<float>(ud(gen)) / 4.0f;
    check(x);
  }
  // Already sorted, reversed and all-equal inputs of 1000 values.
  std::vector<float> up(1000), down(1000), same(1000, 2.0f);
  for (int i = 0; i < 1000; ++i) {
    up[static_cast<std::size_t>(i)] = static_cast<float>(i);
    down[static_cast<std::size_t>(i)] = static_cast<float>(-i);
  }
  check(up);
  check(down);
  check(same);
}

} // namespace
