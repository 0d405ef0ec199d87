// Smoothing spline against scipy's make_smoothing_spline (the same penalised problem) and
// spline variance stabilisation against a numpy rebuild; values from
// tests/oracles/spline_oracle.py.
#include "stats/splines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "datafiles/run_end.hpp"
#include "support/test_support.hpp"

namespace {

using vok::SPLINE;
using vok::stabsp;
using vok::test::ConsoleCapture;
using vok::test::from1024;

// Sixty numerators of 1/1024 shared by the first two spline cases; from1024 turns, for example,
// 394 into about 0.385.
const std::vector<int> kS60 = {
    1,   394,   326,  204,   576,  397,   971,  1601, 581,  384,  782,  520,  188,  -537, -245,
    -6,  -1132, -703, -1407, -998, -1132, -116, -419, 610,  793,  842,  -157, 1005, 1351, 1469,
    603, 1060,  671,  588,   1351, 192,   394,  694,  -190, -30,  58,   70,   -494, 321,  1171,
    -92, 1382,  1245, 1080,  2626, 2142,  1233, 1920, 2153, 1679, 1993, 1439, 1621, 1813, 536};

// One row of the comparison: the series is smoothed at the given period, and each output value
// must lie within 2e-6 of the matching entry of smooth, which holds one value per input value.
struct SplineCase {
  const char *name;
  std::vector<int> series; // numerators of 1/1024
  int period;
  std::vector<double> smooth;
};

// The same 60 values appear at a long and a short period, followed by a 10-value series and a
// 4-value series.
const SplineCase kSplineCases[] = {
    {"60 values, period 20",
     kS60,
     20,
     {0.297826779,  0.368178601,  0.4356658,    0.497341025,  0.549038093,  0.58448627,
      0.596698772,  0.578003454,  0.524291437,  0.438494031,  0.325319175,  0.189844091,
      0.0404057279, -0.111650016, -0.254201299, -0.377549985, -0.471967582, -0.526316095,
      -0.53322806,  -0.488769838, -0.39551662,  -0.261716149, -0.100774252, 0.0732138923,
      0.245239586,  0.404045508,  0.543337925,  0.659267055,  0.744661135,  0.794242539,
      0.80802809,   0.790769964,  0.747233437,  0.683265705,  0.604336503,  0.516218914,
      0.428618426,  0.350195453,  0.289323721,  0.25566182,   0.255853724,  0.293598582,
      0.370473596,  0.484885238,  0.629057463,  0.793551747,  0.970558201,  1.14798094,
      1.31486155,   1.46087515,   1.57590909,   1.65743232,   1.70731954,   1.72561135,
      1.71331318,   1.67403082,   1.61194561,   1.5325518,    1.44052543,   1.3410704}},
    {"60 values, period 5",
     kS60,
     5,
     {0.074658377,   0.252671158,  0.302482094,  0.320971016,   0.435559646,   0.631326202,
      0.952230731,   1.09005802,   0.825025645,  0.612297353,   0.578484794,   0.427688948,
      0.105353357,   -0.201592301, -0.277160295, -0.391354475,  -0.725559896,  -0.964901412,
      -1.14841219,   -1.10504077,  -0.867883184, -0.44583034,   -0.0493260628, 0.414224236,
      0.654713111,   0.58292479,   0.481691009,  0.816658542,   1.17014593,    1.19615218,
      0.962220874,   0.837590674,  0.754189978,  0.77545571,    0.799675113,   0.566244546,
      0.434345614,   0.331033096,  0.0880929646, -0.0228334196, -0.0420612421, -0.0929449656,
      -0.0715269651, 0.263875628,  0.562450137,  0.625827311,   0.941462862,   1.22203713,
      1.55685799,    1.98606476,   1.95571475,   1.71725725,    1.7742311,     1.87924621,
      1.83173267,    1.76273546,   1.65380191,   1.60790098,    1.38249223,    0.751542196}},
    {"10 values, period 4",
     {208, -474, 130, -1216, -593, -201, 920, 1173, -1355, -814},
     4,
     {0.132059714, -0.193586316, -0.362144937, -0.804647918, -0.647891169, 0.00780874379,
      0.750343792, 0.568098038, -0.58485766, -1.03510416}},
    // scipy's routine needs 5 points: this case was solved densely in numpy.
    {"4 values, period 10",
     {1024, 3072, 2048, 5120},
     10,
     {1.11253573, 2.19287572, 3.27664136, 4.41794718}},
};

TEST(Spline, MatchesTheSmoothingSplineOfScipy) {
  for (const SplineCase &c : kSplineCases) {
    SCOPED_TRACE(c.name);
    // from1024 scales each numerator by 1/1024, so the 4-value case becomes 1, 3, 2, 5.
    const std::vector<float> y = from1024(c.series);
    const int n = static_cast<int>(y.size());
    // Filled with -1 so that any slot SPLINE leaves unwritten shows up as a mismatch.
    std::vector<float> s(y.size(), -1.0f);
    // The last argument is the capacity, and passing n itself succeeds. A capacity of n - 1 ends
    // the run, as the capacity test below shows.
    SPLINE(n, y.data(), s.data(), c.period, n);
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(s[static_cast<std::size_t>(i)], c.smooth[static_cast<std::size_t>(i)], 2e-6)
          << "row " << i + 1;
  }
}

// A straight line has no curvature for the penalty to act on, so the output must equal the input
// under exact float equality; rounding anywhere in the solve would fail it.
TEST(Spline, StraightLinePassesUnchanged) {
  std::vector<float> y(50), s(50);
  for (int i = 0; i < 50; ++i)
    y[static_cast<std::size_t>(i)] = 2.5f + 0.25f * static_cast<float>(i);
  // The capacity of 5000 only needs to be at least the 50 values passed.
  SPLINE(50, y.data(), s.data(), 20, 5000);
  EXPECT_EQ(s, y);
}

TEST(Spline, HalvesASineAtTheCutoffPeriod) {
  // The discrete response at w = 2 pi / period is exactly 1/2 away from the ends.
  const int n = 400, period = 20;
  std::vector<float> y(n), s(n);
  // Twenty samples per cycle: sample i holds sin(2 pi i / 20), so i = 5 gives 1 and i = 10 gives
  // about 0.
  for (int i = 0; i < n; ++i)
    y[static_cast<std::size_t>(i)] =
        static_cast<float>(std::sin(2.0 * 3.14159265358979 * i / period));
  SPLINE(n, y.data(), s.data(), period, n);
  // Only rows 150 to 249 are checked, which leaves 150 rows at each end outside the comparison.
  for (int i = 150; i < 250; ++i)
    EXPECT_NEAR(s[static_cast<std::size_t>(i)], 0.5f * y[static_cast<std::size_t>(i)], 1e-4);
}

// Each n from 1 to 3 is rejected, while the 4-value case above is accepted. SPLINE then writes
// -9998 to s[0] only, so the 8 and 9 in the later slots must survive.
TEST(Spline, TooShortSeriesMarksOnlyTheFirstValue) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    std::vector<float> y(3, 1.0f), s = {7.0f, 8.0f, 9.0f};
    SPLINE(n, y.data(), s.data(), 20, 5000);
    EXPECT_EQ(s, (std::vector<float>{-9998.0f, 8.0f, 9.0f}));
  }
}

TEST(Spline, UndefinedPenaltyIsNotPositiveDefinite) {
  // A zero period has no frequency: the system cannot be formed.
  ConsoleCapture con;
  // s is filled with 7 so the test can see that only s[0] is overwritten, with -9999, and that the
  // failure is reported on the console instead of being thrown.
  std::vector<float> y = {1, 2, 4, 3, 5, 6}, s(6, 7.0f);
  SPLINE(6, y.data(), s.data(), 0, 5000);
  EXPECT_EQ(s[0], -9999.0f);
  EXPECT_EQ(s[1], 7.0f);
  EXPECT_EQ(con.text(), ">> SBR SPLINE: MATRIX NOT POSITIVE DEFINITE\n");
}

// A capacity of 11 for 12 values makes SPLINE print the two-line message and throw vok::RunEnd of
// kind numerical; FAIL is reached only if nothing is thrown.
TEST(Spline, SeriesLongerThanTheCapacityEndsTheRun) {
  ConsoleCapture con;
  std::vector<float> y(12, 1.0f), s(12);
  try {
    SPLINE(12, y.data(), s.data(), 20, 11);
    FAIL() << "no run end";
  } catch (const vok::RunEnd &e) {
    EXPECT_EQ(e.kind, vok::EndKind::numerical);
  }
  EXPECT_EQ(con.text(), "\n    *** SERIES TOO LONG FOR SPLINE SUBROUTINE ***\n"
                        "     *** ENLARGE MXY PARAMETER IN SUBROUTINE ***\n\n");
}

// Heteroscedastic series of 40 years (numpy oracle).
const std::vector<int> kV40 = {5319, 4406, 4930, 5075, 5764, 5508, 4919, 4875, 4941, 6290,
                               4769, 4856, 5445, 5003, 4918, 3922, 5107, 4598, 6553, 5956,
                               5088, 6044, 4633, 6682, 5112, 6046, 3005, 5706, 2181, 1473,
                               4559, 3415, 5439, 9602, 3417, 3810, 5562, 6205, 4723, 4646};

// Computes the mean and the sample standard deviation (divisor n - 1), accumulated in double. For
// x = 1, 2, 3 the mean is 2, ss is 2 and sd is 1. It needs n of at least 2.
void mean_sd(const float *x, int n, double &mean, double &sd) {
  mean = std::accumulate(x, x + n, 0.0) / n;
  double ss = 0.0;
  for (int i = 0; i < n; ++i)
    ss += (x[i] - mean) * (x[i] - mean);
  sd = std::sqrt(ss / (n - 1));
}

// One stabsp case: rows from rep_from on (1-based) get a count of 5 and earlier rows get 2. smooth
// and result hold the expected spline and the expected rewritten series.
struct StabCase {
  const char *name;
  int rep_from; // first row with more than 3 chronologies
  std::vector<double> smooth, result;
};

const StabCase kStabCases[] = {
    {"14 well-replicated years of 40: their mean and sd",
     27,
     {0.512413595, 0.523112268, 0.534142497, 0.545295801, 0.556017589, 0.565855272, 0.575266121,
      0.585308818, 0.596793229, 0.610041911, 0.625359277, 0.644240217, 0.667884525, 0.696977291,
      0.732269844, 0.774127684, 0.822300906, 0.876126355, 0.934262456, 0.994536553, 1.05593637,
      1.11808694,  1.18015766,  1.24122685,  1.29933613,  1.35300673,  1.40009568,  1.43838875,
      1.46574845,  1.47994508,  1.48022998,  1.46761447,  1.44159425,  1.40055042,  1.34314245,
      1.2722982,   1.19160248,  1.10379778,  1.01135001,  0.917041239},
     {5.99331641,  2.92593504,   4.63039813, 5.06475766, 7.17321208, 6.32639194, 4.51023918,
      4.36154482,  4.53427988,   8.32936637, 4.00793254, 4.22370422, 5.71817948, 4.52654346,
      4.272312,    2.00349563,   4.57506106, 3.5001153,  7.10894078, 5.84803669, 4.28654281,
      5.71474338,  3.52852154,   6.37405736, 4.15453571, 5.31739628, 1.50175798, 4.79599009,
      0.616301126, -0.183186396, 3.41845908, 2.07214727, 4.47300814, 9.63814565, 1.95059456,
      2.40277055,  4.87398716,   5.99649359, 3.70175346, 3.58657069}},
    {"13 well-replicated years of 40 (not more than 40/3): all years",
     28,
     {0.276794222, 0.280871204, 0.285091309, 0.289931617, 0.29563338,  0.302219121, 0.310258295,
      0.320623655, 0.333905661, 0.350300926, 0.369895357, 0.393798737, 0.42316192,  0.458784102,
      0.501242,    0.550404382, 0.605636378, 0.666667429, 0.732649466, 0.802481386, 0.876006129,
      0.953209276, 1.03310268,  1.11429781,  1.19473921,  1.2724689,   1.34420203,  1.40616169,
      1.45504335,  1.48722518,  1.50116372,  1.49792251,  1.47785908,  1.44073104,  1.38592963,
      1.31646202,  1.23648598,  1.14980777,  1.05929501,  0.967360653},
     {5.82988,    2.71411653, 4.49770541, 4.97933057, 7.19829344, 6.33752618, 4.48629161,
      4.36469622, 4.56950231, 8.25214283, 4.1458728,  4.394712,   5.74862456, 4.75403111,
      4.59396799, 2.88405514, 4.9226327,  4.18078696, 6.77932905, 5.89524012, 4.85603608,
      5.80597883, 4.42346885, 6.20288213, 4.85327996, 5.54852801, 3.34939042, 5.24425471,
      2.91775963, 2.50386155, 4.48571046, 3.75664356, 5.04911439, 7.81222858, 3.67581967,
      3.9026131,  5.19772162, 5.76306245, 4.51317056, 4.41247228}},
};

TEST(Stabsp, MatchesTheNumpyRebuildAndKeepsTheTargetMoments) {
  for (const StabCase &c : kStabCases) {
    SCOPED_TRACE(c.name);
    // x is rebuilt for each case because stabsp overwrites it in place.
    std::vector<float> x = from1024(kV40);
    std::vector<int> counts(40);
    for (int i = 0; i < 40; ++i)
      counts[static_cast<std::size_t>(i)] = i + 1 >= c.rep_from ? 5 : 2;
    // Target moments, computed here from the raw series.
    double tmean, tsd;
    // When rep_from is 27, the target moments come from the 14 rows starting at index 26;
    // otherwise they come from all 40 rows.
    if (c.rep_from == 27)
      mean_sd(x.data() + 26, 14, tmean, tsd);
    else
      mean_sd(x.data(), 40, tmean, tsd);
    std::vector<float> smooth(40);
    int status = -1;
    // status starts at -1, so a call that never writes it fails the assertion.
    stabsp(x.data(), smooth.data(), counts.data(), 40, 30, 5000, status);
    // ASSERT stops this case before the row comparisons when stabsp reports a failure.
    ASSERT_EQ(status, 0);
    for (std::size_t i = 0; i < 40; ++i) {
      EXPECT_NEAR(smooth[i], c.smooth[i], 2e-6) << "row " << i + 1;
      EXPECT_NEAR(x[i], c.result[i], 1e-5) << "row " << i + 1;
    }
    double mean, sd;
    // These moments are taken from the rewritten x over all 40 rows and compared with the targets
    // measured before the call.
    mean_sd(x.data(), 40, mean, sd);
    EXPECT_NEAR(mean, tmean, 1e-5);
    EXPECT_NEAR(sd, tsd, 1e-5);
  }
}

TEST(Stabsp, FailureReportsTheFirstNonPositiveYearAndLeavesTheSeries) {
  {
    // Bumps at both ends of 30 zeros: the spline (period 10) of the absolute deviations is
    // 3.06 at row 6 and -1.09 at row 7 (numpy oracle).
    std::vector<float> x(30, 0.0f), smooth(30);
    // The comma expressions assign all three values. The two ends mirror each other with opposite
    // sign, and the middle 24 rows stay zero.
    x[0] = 50.0f, x[1] = 100.0f, x[2] = 50.0f;
    x[27] = -50.0f, x[28] = -100.0f, x[29] = -50.0f;
    const std::vector<float> before = x;
    std::vector<int> counts(30, 5);
    int status = -1;
    stabsp(x.data(), smooth.data(), counts.data(), 30, 10, 5000, status);
    // 7 is the row the comment above names as the first where the spline of the deviations falls
    // below zero.
    EXPECT_EQ(status, 7);
    EXPECT_EQ(x, before);
  }
  {
    // A failed spline shows as status 1.
    std::vector<float> x = {1.0f, 2.0f, 4.0f}, smooth(3);
    std::vector<int> counts(3, 5);
    int status = -1;
    // Three values are too few for SPLINE, so smooth[0] carries its -9998 mark and stabsp returns
    // status 1 without touching x.
    stabsp(x.data(), smooth.data(), counts.data(), 3, 10, 5000, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(smooth[0], -9998.0f);
    EXPECT_EQ(x, (std::vector<float>{1.0f, 2.0f, 4.0f}));
  }
}

} // namespace
