// Stepwise component regression: ordsel and cvpcr.
//
// Reference values: tests/oracles/stepwise_oracle.py, an independent numpy transcription in
// single precision of the cross-validation and of the step statistics and rules, with the
// weights in double precision as V[:, sel] @ (r / sqrt(lambda)).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/stepwise.hpp"
#include "support/test_support.hpp"

namespace {

using vok::Mat;
using vok::Vec;
using vok::test::unit_records;

// Fixture: 30 calibration years, 4 candidate columns (column-major), 5 predictors.
const std::vector<float> xc_data = {
    -0.0860000029f,  0.147f,         0.816999972f,   -0.978999972f,  -1.14199996f,
    0.0289999992f,   -0.559000015f,  -1.41700006f,   -0.382999986f,  0.0900000036f,
    -0.00899999961f, -0.815999985f,  -0.386999995f,  1.26600003f,    0.456999987f,
    -1.13900006f,    -1.01400006f,   0.284999996f,   -2.03800011f,   -2.1730001f,
    -2.52600002f,    0.611999989f,   -1.14100003f,   -0.208000004f,  -1.64100003f,
    0.158999994f,    1.875f,         0.677999973f,   -0.0680000037f, 0.208000004f,
    -0.42899999f,    1.31200004f,    -2.11800003f,   -1.00100005f,   -1.44099998f,
    -1.16799998f,    -0.573000014f,  0.465999991f,   0.884000003f,   -1.50300002f,
    -0.759000003f,   -1.78199995f,   -0.354999989f,  1.847f,         2.2349999f,
    0.270999998f,    -0.716000021f,  0.0850000009f,  -0.273999989f,  -0.972000003f,
    0.404000014f,    -0.0890000015f, 0.270000011f,   -0.824000001f,  -0.765999973f,
    -0.569999993f,   0.217999995f,   0.917999983f,   -2.3900001f,    -1.18200004f,
    -2.87299991f,    0.351000011f,   0.294f,         0.572000027f,   2.09299994f,
    -0.888999999f,   2.05800009f,    -1.95200002f,   -1.24899995f,   -0.441000015f,
    -0.264999986f,   1.00100005f,    1.13600004f,    -1.55299997f,   0.456f,
    0.241999999f,    -0.592999995f,  0.564999998f,   0.179000005f,   -1.31900001f,
    -0.810000002f,   1.03600001f,    0.407999992f,   0.712000012f,   0.425999999f,
    1.53199995f,     0.728999972f,   -0.880999982f,  -0.165999994f,  0.326999992f,
    3.24499989f,     -0.720000029f,  0.56400001f,    0.592000008f,   0.513000011f,
    -0.558000028f,   0.578000009f,   -0.860000014f,  -0.0949999988f, 0.880999982f,
    0.277999997f,    -0.0900000036f, 0.109999999f,   0.284999996f,   1.28199995f,
    0.634000003f,    -0.723999977f,  1.14600003f,    -0.616999984f,  0.275999993f,
    -0.652999997f,   -1.52499998f,   -0.0700000003f, 0.870999992f,   -0.925000012f,
    -0.0599999987f,  0.128999993f,   0.708000004f,   -1.40600002f,   -0.0280000009f};
// Thirty values, one per calibration year, passed to cvpcr and ordsel alongside the 30 rows of
// xc_data.
const std::vector<float> yc_data = {
    0.441000015f,  -0.101999998f, 0.958999991f,  0.164000005f,   -1.23500001f,  0.317000002f,
    0.474000007f,  -1.17799997f,  -0.851000011f, 0.741999984f,   0.731999993f,  0.225999996f,
    -0.714999974f, -0.758000016f, -0.31099999f,  -1.59200001f,   -0.629999995f, 1.61000001f,
    -1.62100005f,  -0.912999988f, -1.84200001f,  -0.0960000008f, -1.31099999f,  2.22199988f,
    -1.11399996f,  0.698000014f,  0.247999996f,  0.833000004f,   0.68599999f,   -0.0489999987f};
// Twenty-five values, read column by column into the 5 by 5 matrix V of the fixture.
const std::vector<float> v_data = {
    -0.633502007f, 0.143615007f,   -0.554862976f, 0.375441998f,  -0.35947299f,
    -0.726625979f, -0.0245350003f, 0.621509016f,  -0.291707009f, 0.00674299989f,
    -0.118711002f, -0.872192025f,  -0.332203001f, -0.338261992f, 0.0202339999f,
    -0.175317004f, 0.39774099f,    -0.432078004f, -0.503251016f, 0.609189987f,
    -0.160815001f, -0.244654998f,  0.0938230008f, 0.637391984f,  0.706548989f};

// Copies a column-major vector into a 1-based Mat: element (i, j) takes v[(j - 1) * rows + i - 1],
// so with 30 rows, (1, 2) takes v[30]. v must hold at least rows * cols values.
Mat<float> matrix(int rows, int cols, const std::vector<float> &v) {
  Mat<float> a(rows, cols);
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i)
      a(i, j) = v[static_cast<std::size_t>((j - 1) * rows + i - 1)];
  return a;
}

// Builds a 1-based Vec; the pre-increment places the first listed value in a(1).
Vec<float> vec(std::initializer_list<float> v) {
  Vec<float> a(static_cast<int>(v.size()));
  int i = 0;
  for (float x : v)
    a(++i) = x;
  return a;
}

// Same as vec but for integers, used for the entry order of the components.
Vec<int> ivec(std::initializer_list<int> v) {
  Vec<int> a(static_cast<int>(v.size()));
  int i = 0;
  for (int x : v)
    a(++i) = x;
  return a;
}

// ---- cvpcr ---------------------------------------------------------------------------------

TEST(Cvpcr, MatchesTheNumpyTranscription) {
  // xc_data holds 120 values, exactly 30 rows by 4 columns.
  const Mat<float> Xc = matrix(30, 4, xc_data);
  const double want[2][4] = {{0.339392087, 0.502212663, 0.435931808, 0.510709353},
                             {0.339392117, 0.502212683, 0.435931829, 0.510709338}};
  // k runs from 1 down to 0, so want[1 - k] reads row 0 for k = 1 and row 1 for k = 0; j goes from
  // 1 to 4, the column count of Xc.
  for (int k = 1; k >= 0; --k)
    for (int j = 1; j <= 4; ++j) {
      float re;
      vok::cvpcr(Xc, yc_data.data(), j, 30, re, k);
      EXPECT_NEAR(re, want[1 - k][j - 1], 2e-6) << "k " << k << " j " << j;
    }
}

// ---- ordsel --------------------------------------------------------------------------------

// Steps enter components 2, 1, 4, 3 with correlations 0.55, -0.25, 0.12, 0.20: |t| >= 1 last
// at step 4, AIC smallest at step 2, BIC smallest at step 1.
struct Fixture {
  Mat<float> Xc = matrix(30, 4, xc_data);
  Mat<float> V = matrix(5, 5, v_data);
  // The five lambda sum to 5.0, so a component's PCVAR in the printed table is 100 * lambda / 5:
  // component 2 gives 26.0, component 1 gives 42.0 and component 4 gives 10.0.
  Vec<float> lambda = vec({2.1f, 1.3f, 0.8f, 0.5f, 0.3f});
  // corr is indexed by component, not by step. With entry 2, 1, 4, 3 the steps read corr(2) =
  // 0.55, corr(1) = -0.25, corr(4) = 0.12 and corr(3) = 0.20.
  Vec<float> corr = vec({-0.25f, 0.55f, 0.20f, 0.12f});
  Vec<int> entry = ivec({2, 1, 4, 3});
};

// rule is the stopping rule passed to ordsel. order is the expected selected order, and w and e
// hold the five values expected in each output vector.
struct RuleCase {
  int rule;
  int order;
  std::vector<double> w, e;
};

// Rules 1, 2 and 3 stop at steps 4, 2 and 1, where the fixture comment places the last |t| >= 1,
// the smallest AIC and the smallest BIC.
TEST(Ordsel, RulesOrderWeightsAndErrors) {
  const RuleCase cases[] = {
      {1,
       4,
       {-0.297518622, -0.164140364, 0.247918754, -0.366526296, 0.173175114},
       {0.121799133, 0.165956696, 0.1430438, 0.100274421, 0.0936463595}},
      {2,
       2,
       {-0.241221753, -0.0366111837, 0.395527672, -0.205484087, 0.0652676851},
       {0.108516724, 0.00216453697, 0.080834134, 0.0252077822, 0.0130819866}},
      {3,
       1,
       {-0.350511234, -0.0118352406, 0.299804712, -0.140714187, 0.00325270123},
       {0.0666821619, 7.60256191e-05, 0.048784594, 0.0107468592, 5.74240917e-06}},
      // a rule that is none of 1 to 3 keeps every candidate
      {5,
       4,
       {-0.297518622, -0.164140364, 0.247918754, -0.366526296, 0.173175114},
       {0.121799133, 0.165956696, 0.1430438, 0.100274421, 0.0936463595}},
  };
  const Fixture f;
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(c.rule);
    // Prefilled with -7 so that any slot ordsel leaves unwritten fails the comparison.
    Vec<float> w(5, -7.0f), e(5, -7.0f);
    int order = -1;
    float cum = -1;
    // The call passes 4 candidate steps and 30 years, then output unit 84. The 'n' keeps the table
    // from printing.
    vok::ordsel(f.corr, f.V, f.lambda, f.entry, w, e, 4, 5, 5, 30, order, cum, f.Xc, yc_data.data(),
                84, 'n', c.rule);
    EXPECT_EQ(order, c.order);
    // cum is the same for every rule because it sums the squared correlations of all four steps:
    // 0.3025 + 0.0625 + 0.0144 + 0.04 = 0.4194, whatever order is chosen.
    EXPECT_NEAR(cum, 0.419400007, 1e-7);
    for (int q = 1; q <= 5; ++q) {
      EXPECT_NEAR(w(q), c.w[static_cast<std::size_t>(q - 1)], 2e-6) << q;
      EXPECT_NEAR(e(q), c.e[static_cast<std::size_t>(q - 1)], 2e-6) << q;
    }
  }
}

// The printed table: PCVAR, t, the cumulative fraction, ARSQ and ERE with real divisions,
// the cross-validated RE and the criteria, each flag where the rules put it.
TEST(Ordsel, StepLinesAndSummary) {
  const Fixture f;
  Vec<float> w(5), e(5);
  int order;
  float cum;
  // unit_records collects the lines written to unit 84 while the lambda runs; 'y' turns the
  // printing on.
  const auto lines = unit_records(84, [&] {
    vok::ordsel(f.corr, f.V, f.lambda, f.entry, w, e, 4, 5, 5, 30, order, cum, f.Xc, yc_data.data(),
                84, 'y', 1);
  });
  // The seventh column is the running sum of squared correlations (0.55² + 0.25² = 0.365 at step
  // 2). ARSQ = 1 - (1 - cum)(n - 1)/(n - j - 1) gives 1 - 0.6975 * 29/28 = 0.278 at step 1.
  const std::vector<std::string> want = {
      "   1    2     26.0   0.550    3.48*  0.303  0.303*  0.278*  0.254*  0.339*   -6.81*   "
      "-4.01*",
      "   2    1     42.0  -0.250   -1.37*  0.062  0.365*  0.318*  0.274*  0.502*   -7.62*   "
      "-3.42 ",
      "   3    4     10.0   0.120    0.64   0.014  0.379*  0.308   0.241   0.436    -6.31    "
      "-0.71 ",
      "   4    3     16.0   0.200    1.08*  0.040  0.419*  0.327*  0.240   0.511*   -6.31     "
      "0.70 ",
      "",
      "  SELECTED REGRESSION MODEL ORDER:  4     PERCENT VARIANCE EXPLAINED:  41.9 PERCENT",
  };
  EXPECT_EQ(lines, want);
}

// No step with |t| >= 1 and no AIC or BIC below 0: every candidate is kept whatever the rule,
// and the last line carries the AIC mark.
TEST(Ordsel, NoStepQualifiesKeepsAllCandidates) {
  const Fixture f;
  // Correlations of 0.05 and 0.04 are too weak for any step to reach |t| >= 1, and entry 1, 2
  // takes the components in their own order.
  const Vec<float> corr = vec({0.05f, 0.04f});
  const Vec<int> entry = ivec({1, 2});
  // ARSQ goes negative here: 1 - 0.9975 * 29/28 = -0.033 at step 1.
  const std::vector<std::string> want = {
      "   1    1     42.0   0.050    0.26   0.003  0.003  -0.033  -0.066   0.339*    3.92     "
      "6.73 ",
      "   2    2     26.0   0.040    0.21   0.002  0.004  -0.070  -0.139   0.502*    5.88*   "
      "10.08 ",
      "",
      "  SELECTED REGRESSION MODEL ORDER:  2     PERCENT VARIANCE EXPLAINED:   0.4 PERCENT",
  };
  for (int rule = 1; rule <= 3; ++rule) {
    SCOPED_TRACE(rule);
    Vec<float> w(5), e(5);
    int order;
    float cum;
    const auto lines = unit_records(84, [&] {
      vok::ordsel(corr, f.V, f.lambda, entry, w, e, 2, 5, 5, 30, order, cum, f.Xc, yc_data.data(),
                  84, 'y', rule);
    });
    EXPECT_EQ(order, 2);
    // Only rule 2 checks the full table; the other rules check just the AIC mark at index 82 of
    // the step-2 line.
    if (rule == 2)
      EXPECT_EQ(lines, want);
    else
      EXPECT_EQ(lines[1][82], '*');
  }
}

// With 0 candidates ordsel returns order 0 and cum 0, leaves w and e at -7, and prints only the
// blank line and the summary.
TEST(Ordsel, NoCandidatesSelectNothing) {
  const Fixture f;
  Vec<float> w(5, -7.0f), e(5, -7.0f);
  int order = -1;
  float cum = -1;
  const auto lines = unit_records(84, [&] {
    vok::ordsel(f.corr, f.V, f.lambda, f.entry, w, e, 0, 5, 5, 30, order, cum, f.Xc, yc_data.data(),
                84, 'y', 1);
  });
  EXPECT_EQ(order, 0);
  EXPECT_EQ(cum, 0.0f);
  EXPECT_EQ(w(1), -7.0f);
  EXPECT_EQ(e(5), -7.0f);
  const std::vector<std::string> want = {
      "", "  SELECTED REGRESSION MODEL ORDER:  0     PERCENT VARIANCE EXPLAINED:   0.0 PERCENT"};
  EXPECT_EQ(lines, want);
}

// A step with j = n - 1 divides by zero in F and ARSQ: it runs on and sets none of the F,
// ARSQ and ERE flags.
TEST(Ordsel, StepWithNoResidualDegreesOfFreedomSetsNoFitFlags) {
  // Three years and two candidates: at step 2, j = 2 = n - 1, so n - j - 1 is zero in the F and
  // ARSQ divisions.
  const Mat<float> Xc = matrix(3, 2, {0.5f, -1.0f, 0.5f, 1.0f, 0.0f, -1.0f});
  const float yc[] = {1.0f, -1.0f, 0.0f};
  const Fixture f;
  const Vec<float> corr = vec({0.9f, 0.3f});
  const Vec<int> entry = ivec({1, 2});
  Vec<float> w(5), e(5);
  int order;
  float cum;
  const auto lines = unit_records(84, [&] {
    vok::ordsel(corr, f.V, f.lambda, entry, w, e, 2, 5, 5, 3, order, cum, Xc, yc, 84, 'y', 1);
  });
  // Guards lines[1] before it is indexed.
  ASSERT_GE(lines.size(), 2u);
  const std::string &step2 = lines[1];
  // A full step line is 92 characters long, and indices 49, 57 and 65 are the flag slots after F,
  // ARSQ and ERE.
  ASSERT_EQ(step2.size(), 92u);
  EXPECT_EQ(step2[49], ' ') << step2; // F
  EXPECT_EQ(step2[57], ' ') << step2; // ARSQ
  EXPECT_EQ(step2[65], ' ') << step2; // ERE
}

} // namespace
