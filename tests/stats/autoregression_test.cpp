// Autoregressive fits, prewhitening, backcasting, reddening and acf/pacf against R
// (ar.burg, acf, pacf, filter); values from tests/oracles/ar_oracle.R.
#include "stats/autoregression.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

using vok::acfpac;
using vok::arburg;
using vok::arredd;
using vok::bkcast;
using vok::prewht;
using vok::test::ConsoleCapture;
using vok::test::from1024;

// AR(2) (0.6, -0.3), n = 60.
const std::vector<int> kA = {195,   -2926, -1947, 94,   -33,   -98,   -969,  -460,  -65,   208,
                             -1000, -288,  1504,  566,  -528,  -399,  662,   753,   -723,  -1375,
                             141,   2062,  730,   1424, 840,   1055,  -1114, -290,  353,   1061,
                             253,   1062,  1722,  653,  1118,  1503,  -663,  -1150, -1974, -1764,
                             -1213, -382,  -252,  4,    353,   111,   -1046, 424,   -1302, -1797,
                             -888,  981,   -61,   -178, -1170, -2235, -952,  -1543, -2405, -1063};
// White noise, n = 80.
const std::vector<int> kB = {
    -397, 560,   1063, -2503, -48,   1039,  -1216, 1348,  -95,  443,   557,   1207, 1414,  689,
    -711, -676,  -114, -360,  -1463, -1832, 743,   -1073, 2047, -335,  1381,  957,  -1439, 1327,
    -565, -1055, -666, -1305, -100,  295,   -960,  -224,  42,   -1820, 1411,  -352, 157,   145,
    119,  -239,  923,  980,   -1054, 956,   911,   -1068, -937, 486,   1428,  2172, -411,  748,
    -85,  852,   -148, -873,  944,   -204,  -19,   -1369, 971,  -1220, -2199, -164, 678,   -514,
    1101, 422,   49,   -1094, 804,   -1437, 91,    -880,  -555, 1119};
// AR(1) 0.7 around 3, n = 100.
const std::vector<int> kC = {
    4391, 2674, 4274, 4080, 4288, 5034, 5329, 4985, 4892, 3886, 3131, 2743, 2819, 2854, 3724,
    4201, 3095, 2062, 3577, 2597, 3037, 2992, 2623, 2970, 1830, 2389, 2997, 3918, 5569, 5567,
    4364, 3490, 5219, 3535, 3507, 2597, 2389, 2104, 6,    1034, 1540, 2487, 2384, 1352, 2722,
    3224, 4807, 5706, 4506, 4301, 5292, 3893, 3410, 2366, 815,  -710, -762, 378,  676,  3001,
    1153, 1368, 411,  811,  1315, 3539, 2902, 2581, 2670, 2111, 2454, 1475, 2937, 2647, 4330,
    3273, 1342, 769,  1958, 2554, 2472, 2807, 3099, 1208, 1978, 3512, 1041, 1032, 2154, 3738,
    1498, 3078, 2856, 3491, 3675, 4542, 4673, 6126, 5533, 4758};
// AR(10) whose AICc falls at each of ten Burg steps, n = 150.
const std::vector<int> kD = {
    2422,  1912,  -1299, -224,  1069,  -598,  -799,  38,    368,   -502,  -814,  -102,  -1488,
    -1957, 945,   1037,  -1025, -675,  -633,  -1072, 468,   2314,  2903,  -1377, -3341, 2760,
    3068,  -2952, -3085, 220,   415,   -1624, -2380, -437,  3,     -2371, -3516, -1746, 1477,
    3231,  159,   -2501, 690,   3949,  2296,  -654,  -2463, -3087, -1112, 3862,  4325,  -319,
    -201,  1433,  -565,  -39,   2877,  2200,  -308,  -190,  1002,  372,   25,    -312,  -573,
    3269,  6264,  1526,  -2162, 586,   -288,  -5327, -3633, 1580,  2650,  3548,  5020,  1990,
    -3221, -2287, 162,   -3130, -3544, 1860,  1111,  -3577, -3520, -2510, -3046, -1100, 78,
    -1611, -1954, 72,    1172,  -1085, -1457, 2214,  4450,  3642,  2404,  1314,  -158,  -2444,
    -4380, -2780, 446,   3232,  4544,  260,   -3243, -1712, -1913, -996,  1832,  285,   -1016,
    831,   1819,  1185,  -1542, -2451, 778,   -536,  -1763, 1693,  1162,  1348,  4896,  767,
    -4680, -2380, -171,  255,   1417,  1725,  1001,  -31,   -61,   -536,  -3667, -4099, 757,
    27,    -6455, -6040, -2295, -4148, -5370, -1216};

// order starts at -1 so that a call which never sets it shows up as a mismatch; phi has room for m
// coefficients, of which only the first order are checked.
struct Fit {
  int order = -1;
  float fraction = 0.0f;
  std::vector<float> phi;
};

// x is taken by value, so the caller's series is untouched whatever arburg does to it. w1 and w2
// are workspaces of the series length, and w3 is one of length m.
Fit burg(std::vector<float> x, int m, int option) {
  const int n = static_cast<int>(x.size());
  Fit f;
  f.phi.assign(static_cast<std::size_t>(m), 0.0f);
  std::vector<float> w1(x.size()), w2(x.size()), w3(static_cast<std::size_t>(m));
  arburg(x.data(), n, m, f.order, f.fraction, f.phi.data(), option, w1.data(), w2.data(),
         w3.data());
  return f;
}

// tol is the absolute tolerance for both phi and fraction. A tolerance of zero, as in the B row,
// demands an exact fraction of 0.
struct ArCase {
  const char *name;
  const std::vector<int> *series;
  int option; // >= 1 fixed order, -1 AICc choice
  int order;
  std::vector<double> phi;
  double fraction;
  double tol;
};

// R: ar.burg(x, aic = FALSE, order.max = h, demean = TRUE); the AICc choice rebuilt from its
// partial autocorrelations. For D the AICc falls at every step: the order is 9 with the
// order-9 coefficients and fraction.
const ArCase kArCases[] = {
    {"A fixed 1", &kA, 1, 1, {0.504580169}, 0.254601147, 2e-6},
    {"A fixed 2", &kA, 2, 2, {0.582415748, -0.154258102}, 0.272338331, 2e-6},
    {"A fixed 3", &kA, 3, 3, {0.606231213, -0.244175596, 0.154387127}, 0.289682427, 2e-6},
    {"A fixed 5",
     &kA,
     5,
     5,
     {0.607114881, -0.210068495, 0.0815014121, 0.157227118, -0.170330663},
     0.312409269,
     2e-6},
    {"A AICc", &kA, -1, 1, {0.504580169}, 0.254601147, 2e-6},
    {"B AICc (order 0 beats the first rise)", &kB, -1, 0, {}, 0.0, 0.0},
    {"C AICc", &kC, -1, 1, {0.734142082}, 0.538964597, 2e-6},
    {"D AICc (no rise in ten steps)",
     &kD,
     -1,
     9,
     {1.61537453, -2.32236613, 2.76753444, -2.89524604, 2.60147018, -2.08069783, 1.49356425,
      -0.846733132, 0.417801157},
     0.784513761,
     2e-5},
};

// Each row fits one of the series and compares the chosen order, every coefficient up to that
// order and the fraction with the R values.
TEST(Arburg, MatchesBurgFitsOfR) {
  for (const ArCase &c : kArCases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> x = from1024(*c.series);
    // For a fixed order the capacity m is one more than that order, as in the direct calls further
    // down. For the AICc choice it is 10, the ten Burg steps the D row refers to.
    const int m = c.option >= 1 ? c.option + 1 : 10;
    std::vector<float> xin = x;
    const Fit f = burg(xin, m, c.option);
    // The order is asserted first because the coefficient loop indexes c.phi by it. For B, order 0
    // leaves no coefficient to check.
    ASSERT_EQ(f.order, c.order);
    for (int j = 0; j < c.order; ++j)
      EXPECT_NEAR(f.phi[static_cast<std::size_t>(j)], c.phi[static_cast<std::size_t>(j)], c.tol)
          << "lag " << j + 1;
    EXPECT_NEAR(f.fraction, c.fraction, c.tol);
  }
}

TEST(Arburg, HandsBackTheSeriesAndOrderOneFractionIsPhiSquared) {
  std::vector<float> x = from1024(kA);
  const std::vector<float> before = x;
  std::vector<float> w1(x.size()), w2(x.size()), w3(2), phi(2);
  int order = -1;
  float fraction = 0.0f;
  // n = 60 is the length of kA, capacity m = 2 and option 1, matching how the table test sizes a
  // fixed order-1 fit.
  arburg(x.data(), 60, 2, order, fraction, phi.data(), 1, w1.data(), w2.data(), w3.data());
  EXPECT_EQ(order, 1);
  EXPECT_NEAR(fraction, phi[0] * phi[0], 1e-6);
  for (std::size_t i = 0; i < x.size(); ++i)
    EXPECT_NEAR(x[i], before[i], 1e-6f);
}

// A constant series has no variance to fit: the fixed order 2 is still reported, but the
// coefficients and fraction come back as NaN, and the series itself is left exactly as given.
TEST(Arburg, ConstantSeriesKeepsTheFixedOrderWithUndefinedValues) {
  std::vector<float> x(20, 2.5f), w1(20), w2(20), w3(3), phi(3);
  int order = -1;
  float fraction = 0.0f;
  arburg(x.data(), 20, 3, order, fraction, phi.data(), 2, w1.data(), w2.data(), w3.data());
  EXPECT_EQ(order, 2);
  EXPECT_TRUE(std::isnan(phi[0]));
  EXPECT_TRUE(std::isnan(fraction));
  EXPECT_EQ(x[0], 2.5f);
}

// first is the first year of the series and fit_first the first year used for fitting. slot12 and
// slot13 are the expected record entries at indices 11 and 12, which the order-0 test below pins
// to the mean and variance of the fitting years.
struct PrewhtCase {
  const char *name;
  const std::vector<int> *series;
  int first, fit_first, option;
  std::vector<double> phi;
  double slot12, slot13;
  std::vector<double> expected;
};

// In the C row fit_first lies before the series starts (1750 against 1801), and AICc picks order 1
// with the same coefficient as the C row of the Burg table.
const PrewhtCase kPrewhtCases[] = {
    {"A 1901-1960, fit from 1911, fixed order 1",
     &kA,
     1901,
     1911,
     1,
     {0.553304455},
     -0.164453125,
     0.360848787,
     {0.277338547,  -2.87559164,  -0.233147104, 1.23102764,    0.00417764662, 0.00932380468,
      -0.806140268, 0.161563034,  0.272274002,  0.325442694,   -1.00175664,   0.346282211,
      1.71156271,   -0.172735715, -0.734259563, -0.0171549986, 0.949274421,   0.464844706,
      -1.02573215,  -0.864914404, 0.967853667,  2.02468027,    -0.314087166,  1.08337527,
      0.138069321,  0.663586705,  -1.57074968,  0.405927434,   0.588619942,   0.932589899,
      -0.23903076,  0.987600099,  1.19499922,   -0.205568109,  0.826153046,   0.950873191,
      -1.37239069,  -0.677608024, -1.21915171,  -0.568836402,  -0.144221105,  0.369576986,
      0.0475105771, 0.227266847,  0.429761046,  0.00485552361, -0.994265884,  1.06645018,
      -1.41339117,  -0.964169014, 0.190992808,  1.52502235,    -0.502444474,  -0.0536717766,
      -0.95920242,  -1.46322779,  0.365160143,  -0.905239872,  -1.42769795,   0.348618891}},
    {"C 1801-1900, fit from 1750 (before the series), AICc",
     &kC,
     1801,
     1750,
     -1,
     {0.734142082},
     2.87140625,
     1.10865145,
     {0.647743297,  -1.30551849,    1.48795998,   0.151409849,  0.493620361,    1.07301338,
      0.826265335,  0.278831825,    0.434637368,  -0.481109493, -0.49717694,    -0.334796791,
      0.0175929819, -0.00271443825, 0.82180219,   0.663888507,  -0.758167913,   -0.974026171,
      1.24606052,   -0.797128206,   0.335156208,  -0.02424078,  -0.352330239,   0.251086195,
      -1.11097172,  0.252233335,    0.445216319,  0.90873352,   1.86074049,     0.675126649,
      -0.498244167, -0.489286232,   1.82579207,   -1.05832088,  0.121654965,    -0.746942712,
      -0.297656292, -0.426853994,   -2.27135546,  0.236681731,  -0.00618746871, 0.555847791,
      -0.223676185, -1.15764432,    0.920123877,  0.428156443,  1.6141532,      1.35717378,
      -0.459226344, 0.200901096,    1.31564634,   -0.761047807, -0.229734552,   -0.902985894,
      -1.66915354,  -2.04644419,    -1.00389861,  0.146663293,  -0.379627697,   1.6772333,
      -1.79432953,  -0.259471558,   -1.34818303,  -0.271450635, -0.0660373863,  1.74450206,
      -0.47203309,  -0.328821658,   -0.011771259, -0.621476967, 0.114250986,    -1.08771262,
      1.04190173,   -0.28946128,    1.56200474,   -0.676824483, -1.80476571,    -0.979933329,
      0.592003597,  0.321598387,    -0.185773372, 0.200163787,  0.245146602,    -1.81087829,
      0.296800107,  1.24280655,     -2.27005864,  -0.507299768, 0.594855778,    1.337329,
      -1.98579703,  1.16310753,     -0.186447641, 0.592829256,  0.317262633,    1.03202616,
      0.538372664,  1.86339941,     0.24259038,   -0.0891027305}},
};

TEST(Prewht, ResidualsAndRecordMatchR) {
  for (const PrewhtCase &c : kPrewhtCases) {
    SCOPED_TRACE(c.name);
    std::vector<float> x = from1024(*c.series);
    const int n = static_cast<int>(x.size());
    // The last year follows from the length: for A, 1901 + 60 - 1 = 1960; for C, 1801 + 100 - 1 =
    // 1900.
    const int last = c.first + n - 1;
    std::vector<float> seg(x.size() + 10), w1(x.size()), w2(x.size()), w3(11);
    // The record is prefilled with -1 so that a slot prewht fails to write cannot match the
    // expected value by accident.
    std::vector<float> rec(vok::ar_record_size, -1.0f);
    // The final 0.0f is the print switch, off here; PrintSwitchWritesTheSetUp turns it on with
    // 1.0f.
    prewht(x.data(), seg.data(), w1.data(), w2.data(), w3.data(), c.first, c.fit_first, last,
           last - 5, c.option, rec.data(), 5000, 0, 0.0f);
    const int p = static_cast<int>(c.phi.size());
    // Slot 10 holds the order as a float; slots 0 to order - 1 hold the coefficients.
    EXPECT_EQ(rec[10], static_cast<float>(p));
    for (int j = 0; j < p; ++j)
      EXPECT_NEAR(rec[static_cast<std::size_t>(j)], c.phi[static_cast<std::size_t>(j)], 2e-6);
    EXPECT_NEAR(rec[11], c.slot12, 1e-6);
    EXPECT_NEAR(rec[12], c.slot13, 2e-6);
    // x is overwritten with the prewhitened residuals, one per year, compared with R's values at
    // 4e-6.
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(x[static_cast<std::size_t>(i)], c.expected[static_cast<std::size_t>(i)], 4e-6)
          << "year " << c.first + i;
  }
}

// With order 0 there is nothing to filter, so each value is only shifted by minus the fitting-year
// mean: raw + 0.0017 throughout, including the years before 1921.
TEST(Prewht, OrderZeroCentresOnTheFittingYears) {
  // White noise B, years 1901-1980, fit from 1921: AICc picks order 0.
  std::vector<float> x = from1024(kB);
  const std::vector<float> raw = x;
  std::vector<float> seg(90), w1(80), w2(80), w3(10), rec(13, -1.0f);
  prewht(x.data(), seg.data(), w1.data(), w2.data(), w3.data(), 1901, 1921, 1980, 1980, -1,
         rec.data(), 5000, 0, 0.0f);
  EXPECT_EQ(rec[10], 0.0f);
  EXPECT_NEAR(rec[11], -0.00170898438, 1e-7); // mean of 1921-1980 (R)
  EXPECT_NEAR(rec[12], 0.925335274, 1e-6);    // var of 1921-1980 (R)
  for (std::size_t i = 0; i < x.size(); ++i)
    EXPECT_NEAR(x[i], raw[i] + 0.00170898438, 1e-6);
}

// The same A set-up as the first prewhitening case, with printing on, checked through the console
// text.
TEST(Prewht, PrintSwitchWritesTheSetUp) {
  ConsoleCapture con;
  std::vector<float> x = from1024(kA);
  std::vector<float> seg(70), w1(60), w2(60), w3(2), rec(13);
  prewht(x.data(), seg.data(), w1.data(), w2.data(), w3.data(), 1901, 1911, 1960, 1960, 1,
         rec.data(), 5000, 0, 1.0f);
  const std::string text = con.text();
  // First record as gfortran's list-directed output of seven integers.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "        1901        1911        1960        1960          60          50          10");
  // The leading newline anchors each row to the start of a line, so the year cannot match inside
  // another number.
  EXPECT_NE(text.find("\n 1901   0.190  -2.857"), std::string::npos) << text; // 195, -2926 /1024
  EXPECT_NE(text.find("\n 1911  -0.977  -0.281"), std::string::npos) << text; // -1000, -288
}

// With n = 2, order 1, phi 0.5 and two backcast years, the values are shifted right by two and
// filled backwards. The value before 4 is 0.5 × 4 = 2, and the one before that is 0.5 × 2 = 1.
TEST(Bkcast, BackcastsAndShifts) {
  const float phi[] = {0.5f};
  std::vector<float> x = {4.0f, 8.0f, 0.0f, 0.0f};
  bkcast(x.data(), 2, 1, phi, 2);
  EXPECT_EQ(x, (std::vector<float>{1.0f, 2.0f, 4.0f, 8.0f}));
  // Order 0: no shift at all.
  std::vector<float> y = {4.0f, 8.0f, 7.0f};
  // Order 0 leaves all three values in place, including the spare third slot.
  bkcast(y.data(), 2, 0, phi, 1);
  EXPECT_EQ(y, (std::vector<float>{4.0f, 8.0f, 7.0f}));
}

TEST(Arredd, RecursiveFilterFromStartValues) {
  {
    // Recursive filter y(t) = x(t) + 0.5 y(t-1) with the start value 2: 1 + 1 = 2, then 0 + 1 = 1,
    // then 0.5. The workspace holds n + p values.
    const float phi[] = {0.5f}, s[] = {2.0f};
    std::vector<float> x = {1.0f, 0.0f, 0.0f}, w(4);
    arredd(x.data(), w.data(), phi, 1, 3, s);
    EXPECT_EQ(x, (std::vector<float>{2.0f, 1.0f, 0.5f}));
  }
  {
    // R: filter(A[1:12], c(0.5, -0.25), method = "recursive", init = rev(c(1, -2)))
    const double expected[] = {-1.05957031,  -2.88720703, -3.08007812,  -0.72644043,
                               0.374572754,  0.273193359, -0.903335571, -0.969184875,
                               -0.322235107, 0.284303665, -0.753851891, -0.729251862};
    // The start values are given oldest first, the reverse of R's init. First value: 195/1024 +
    // 0.5 × (-2) - 0.25 × 1 = -1.0596, matching the first expected value.
    const float phi[] = {0.5f, -0.25f}, s[] = {1.0f, -2.0f};
    std::vector<float> x = from1024(kA);
    x.resize(12);
    std::vector<float> w(14);
    arredd(x.data(), w.data(), phi, 2, 12, s);
    for (int i = 0; i < 12; ++i)
      EXPECT_NEAR(x[static_cast<std::size_t>(i)], expected[i], 1e-6);
  }
}

// With n = 60 and m = 10, acfpac fills m + 1 = 11 lags. The first standard error has an empty
// cumulative sum: 2 / sqrt(60) = 0.2582, as in se_r.
TEST(Acfpac, MatchesRAndRestoresTheSeries) {
  // R: acf(A, lag.max = 11)$acf[2:12], pacf(A, lag.max = 11)$acf,
  // se = 2 sqrt(1 + 2 cumsum(c(0, acf^2))) / sqrt(60).
  const double acf_r[] = {0.50154977,   0.148329846,   0.115862271,   0.132071972,
                          -0.014251547, -0.0683266973, -0.0110650698, 0.176029454,
                          0.277436777,  0.140953319,   0.0629595771};
  const double pacf_r[] = {0.50154977,  -0.137915191,  0.136716158,  0.0377840898,
                           -0.14356189, 0.0134863522,  0.0239987449, 0.226848339,
                           0.150921521, -0.0996473439, 0.0197959141};
  const double se_r[] = {0.25819889,  0.316554823, 0.321154981, 0.323929618,
                         0.327499819, 0.327541161, 0.328490006, 0.328514853,
                         0.334743969, 0.34973754,  0.353504444};
  std::vector<float> x = from1024(kA);
  const std::vector<float> before = x;
  std::vector<float> acf(11), pacf(11), se(11);
  acfpac(x.data(), 60, 10, acf.data(), pacf.data(), se.data());
  for (int k = 0; k < 11; ++k) {
    EXPECT_NEAR(acf[static_cast<std::size_t>(k)], acf_r[k], 1e-6) << "lag " << k + 1;
    EXPECT_NEAR(pacf[static_cast<std::size_t>(k)], pacf_r[k], 2e-6) << "lag " << k + 1;
    EXPECT_NEAR(se[static_cast<std::size_t>(k)], se_r[k], 1e-6) << "lag " << k + 1;
  }
  // acfpac must also hand the series back within 1e-6.
  for (std::size_t i = 0; i < x.size(); ++i)
    EXPECT_NEAR(x[i], before[i], 1e-6f);
}

// A five-value series cannot pair values five or six years apart, so those lags come out as
// exactly 0 rather than NaN.
TEST(Acfpac, ShortAndConstantSeries) {
  {
    // n = 5, m = 5: lags 1-4 as R's acf, lags 5 and 6 have empty sums.
    const double acf_r[] = {-0.039986269, -0.503097535, -0.0792998688, 0.122383672};
    std::vector<float> x = from1024(kA);
    x.resize(5);
    std::vector<float> acf(6), pacf(6), se(6);
    acfpac(x.data(), 5, 5, acf.data(), pacf.data(), se.data());
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(acf[static_cast<std::size_t>(k)], acf_r[k], 1e-6);
    EXPECT_EQ(acf[4], 0.0f);
    EXPECT_EQ(acf[5], 0.0f);
  }
  {
    // A constant series has zero variance, so the correlations and later standard errors are NaN.
    // The first standard error still has an empty sum, giving 2 / sqrt(8), and the series is
    // unchanged.
    std::vector<float> x(8, 1.25f), acf(3), pacf(3), se(3);
    acfpac(x.data(), 8, 2, acf.data(), pacf.data(), se.data());
    EXPECT_TRUE(std::isnan(acf[0]) && std::isnan(pacf[2]) && std::isnan(se[1]));
    EXPECT_NEAR(se[0], 2.0 / std::sqrt(8.0), 1e-7);
    EXPECT_EQ(x, std::vector<float>(8, 1.25f));
  }
}

} // namespace
