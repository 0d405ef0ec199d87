// Verification statistics: verstat, cvsimple, Verify, pwdiag.
//
// Reference values: tests/oracles/verify_oracle.R (closed forms of RE and CE in double
// precision on the single-precision inputs; the leave-one-out step from R's lm() and
// hatvalues()).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/robust.hpp"
#include "stats/verify.hpp"
#include "support/test_support.hpp"

namespace {

using vok::VerRecord;
using vok::test::ConsoleCapture;
using vok::test::unit_records;

// ---- verstat -------------------------------------------------------------------------------

const std::vector<float> vx = {0.42f,  -1.13f, 0.87f, 1.65f,  -0.31f, 0.05f,
                               -0.92f, 1.21f,  0.33f, -0.57f, 0.78f,  -1.46f};
const std::vector<float> vy = {0.15f,  -0.82f, 0.61f, 1.02f,  0.11f, -0.24f,
                               -0.55f, 0.97f,  0.48f, -0.71f, 0.30f, -0.88f};

TEST(Verstat, TermsAndResultsMatchClosedForms) {
  float RE, B, C, A, CE;
  vok::verstat(vx.data(), vy.data(), 12, 0.25f, RE, B, C, A, CE);
  EXPECT_NEAR(RE, 0.842914788, 1e-6);
  EXPECT_NEAR(A, 1.27435157, 1e-6);
  EXPECT_NEAR(B, -0.51356703, 1e-6);
  EXPECT_NEAR(C, 0.0821302528, 1e-6);
  EXPECT_NEAR(CE, 0.837492663, 1e-6);
}

TEST(Verstat, EstimateEqualToObservedOrToTheReference) {
  float RE, B, C, A, CE;
  // A perfect estimate: RE = CE = 1 whatever the reference.
  vok::verstat(vx.data(), vx.data(), 12, 0.25f, RE, B, C, A, CE);
  EXPECT_NEAR(RE, 1.0, 1e-6);
  EXPECT_NEAR(CE, 1.0, 1e-6);
  // Estimating every year by the reference mean explains nothing: RE = 0 exactly.
  const std::vector<float> flat(12, 0.25f);
  vok::verstat(vx.data(), flat.data(), 12, 0.25f, RE, B, C, A, CE);
  EXPECT_EQ(RE, 0.0f);
  // CE against the mean of the observations: estimating by that mean gives CE = 0.
  double mean = 0;
  for (float v : vx)
    mean += v;
  const std::vector<float> at_mean(12, static_cast<float>(mean / 12));
  vok::verstat(vx.data(), at_mean.data(), 12, 0.25f, RE, B, C, A, CE);
  EXPECT_NEAR(CE, 0.0, 1e-6);
}

TEST(Verstat, ObservationsAtTheReferenceGiveNoFiniteRE) {
  const std::vector<float> x(5, 0.7f), y = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  float RE, B, C, A, CE;
  vok::verstat(x.data(), y.data(), 5, 0.7f, RE, B, C, A, CE);
  EXPECT_FALSE(std::isfinite(RE));
  EXPECT_FALSE(std::isfinite(CE)); // the observations are also constant
}

// CE over a period whose mean lies far from the reference (one huge calibration year): the
// differences x - c, rounded to single precision, are then all equal, and CE must still come
// from the spread of x about its own mean. Hand values: x = 49, 50, 51 has a spread of 2.
TEST(Verstat, CeOfAPeriodFarFromTheReference) {
  const std::vector<float> x = {49.0f, 50.0f, 51.0f};
  struct Case {
    std::vector<float> y;
    double ce; // 1 - sum (x - y)^2 / 2
  } cases[] = {{{48.0f, 50.0f, 53.0f}, 1.0 - 5.0 / 2.0},
               {{59.0f, 60.0f, 61.0f}, 1.0 - 300.0 / 2.0}};
  for (const Case &c : cases) {
    for (float ref : {1.0e10f, 1.0e6f, 50.0f}) {
      float RE, B, C, A, CE;
      vok::verstat(x.data(), c.y.data(), 3, ref, RE, B, C, A, CE);
      EXPECT_NEAR(CE, c.ce, 1e-6 * std::fabs(c.ce) + 1e-6) << "reference " << ref;
    }
  }
}

// ---- cvsimple ------------------------------------------------------------------------------

TEST(Cvsimple, LeaveOneOutMatchesLmHatvalues) {
  float RE, sd;
  vok::cvsimple(vx.data(), vy.data(), 12, RE, sd, 0);
  EXPECT_NEAR(RE, 0.879216286, 2e-6);
  EXPECT_NEAR(sd, 0.390593953, 1e-6);
  vok::cvsimple(vx.data(), vy.data(), 12, RE, sd, 2);
  EXPECT_NEAR(sd, 0.431817862, 1e-6);
}

// ---- Verify --------------------------------------------------------------------------------

// Reconstruction 1901-1930, observations 1899-1932.
const std::vector<float> recon = {0.31f,  -0.52f, 0.88f,  0.12f,  -1.05f, 0.47f,  0.95f,  -0.33f,
                                  0.21f,  -0.78f, 1.12f,  0.04f,  -0.61f, 0.56f,  -0.19f, 0.73f,
                                  -0.94f, 0.38f,  0.09f,  -0.45f, 0.66f,  -0.27f, 1.01f,  -0.83f,
                                  0.29f,  0.51f,  -0.14f, -0.69f, 0.84f,  0.02f};
const std::vector<float> obs = {
    0.50f, -0.20f, 0.62f,  -0.91f, 1.20f,  0.33f,  -1.41f, 0.11f, 1.37f,  -0.02f, 0.64f, -1.22f,
    1.45f, 0.35f,  -0.44f, 0.29f,  -0.58f, 1.08f,  -1.30f, 0.71f, 0.48f,  -0.66f, 0.93f, -0.49f,
    1.34f, -1.19f, 0.27f,  0.88f,  -0.37f, -1.02f, 1.15f,  0.19f, -0.30f, 0.40f};

TEST(Verify, RecordMatchesClosedFormsAndLm) {
  VerRecord rec{3.0f, 2.0f, 9, 9, 9, 9, 9, 9};
  const auto lines = unit_records(81, [&] {
    vok::Verify(recon.data(), 1901, 30, obs.data(), 1899, 1916, 15, 1901, 15, 0, rec, 81, 'y', 2,
                'n');
  });
  EXPECT_NEAR(rec[0], 0.887049223, 2e-6);
  EXPECT_NEAR(rec[2], 0.842066606, 2e-6);
  EXPECT_NEAR(rec[3], 0.842020963, 2e-6);
  EXPECT_EQ(rec[4], 0.0f);
  EXPECT_EQ(rec[5], 0.0f);
  // slot 7: the reconstruction regressed on the observations, left out one year at a time
  EXPECT_NEAR(rec[6], 0.864382925, 2e-6);
  EXPECT_NEAR(rec[7], 0.380766789, 1e-6);
  // slot 2: the signed square of the robust correlation of the same two period segments
  std::vector<float> u(15), v(15);
  float rr, a, b, s;
  vok::robcor(recon.data(), obs.data() + 2, u.data(), v.data(), 15, rr, a, b, s);
  EXPECT_EQ(rec[1], rr < 0 ? -rr * rr : rr * rr);

  ASSERT_EQ(lines.size(), 1u);
  const std::string want_head = std::string(18, ' ') + "    3    2     0.887*";
  EXPECT_EQ(lines[0].substr(0, want_head.size()), want_head);
  EXPECT_EQ(lines[0].substr(48), "*    0.842*    0.842*");
}

TEST(Verify, RobustSwitchTakesTheBiweightLocationAsReference) {
  // An outlier in the calibration years pulls the mean but hardly the biweight location.
  std::vector<float> o = obs;
  o[20] = 6.0f; // 1919
  VerRecord plain{}, robust{};
  vok::Verify(recon.data(), 1901, 30, o.data(), 1899, 1916, 15, 1901, 15, 0, plain, 81, 'n', 2,
              'n');
  vok::Verify(recon.data(), 1901, 30, o.data(), 1899, 1916, 15, 1901, 15, 1, robust, 81, 'n', 2,
              'n');
  std::vector<float> cal(o.begin() + 17, o.begin() + 32);
  float T, S, T1, S1;
  vok::biwgt(cal.data(), 15, T, S, T1, S1);
  float RE, B, C, A, CE;
  vok::verstat(o.data() + 2, recon.data(), 15, T, RE, B, C, A, CE);
  EXPECT_EQ(robust[2], RE);
  EXPECT_NE(robust[2], plain[2]);
  EXPECT_EQ(robust[0], plain[0]); // the rest does not depend on the reference
  EXPECT_EQ(robust[3], plain[3]);
}

// Flags of the printed line: one character after each of the four values. Both series start
// in year 1000; the period is the n years of recon; obs may go on with calibration years.
struct FlagCase {
  const char *name;
  std::vector<float> recon, obs;
  int cal_first, cal_n;
  float slot1, slot2; // expected; NaN: not checked
  float re;           // expected RE; NaN: not checked
  const char *flags;  // the four flag characters
};

TEST(Verify, FlagsAndSignedSquares) {
  const float nan = std::nanf("");
  const FlagCase cases[] = {
      // r = -0.5: slot 1 = -0.25 and p = 1 whatever the length; RE = CE = -2.
      {"negative r", {1, -1, 0, 0}, {-1, 0, 1, 0}, 1000, 4, -0.25f, nan, -2.0f, "    "},
      // two years: r = 1 but p = 0.5, so no correlation flag
      {"two years", {1, 2}, {3, 5}, 1000, 2, 1.0f, nan, nan, "    "},
      // the reconstruction is the calibration mean (0, from two years after the period):
      // RE = 0 exactly and no flag; no spread, so r is undefined and robcor fails
      {"RE zero",
       {0, 0, 0, 0, 0, 0},
       {1, -1, 2, -2, 0.5f, -0.5f, 0.5f, -0.5f},
       1006,
       2,
       nan,
       -9.99f,
       0.0f,
       "    "},
      // a reconstruction without biweight spread: robcor's -9.99 passes unsquared, no flag
      {"robust failure",
       {1, 1, 1, 1, 2},
       {0.9f, 1.2f, 0.8f, 1.1f, 2.1f},
       1000,
       5,
       nan,
       -9.99f,
       nan,
       "* **"},
      // close agreement over 8 years: every flag
      {"all flags",
       {0.1f, 0.5f, -0.3f, 0.8f, -0.6f, 0.2f, -0.1f, 0.4f},
       {0.2f, 0.6f, -0.4f, 0.7f, -0.5f, 0.1f, 0.0f, 0.3f},
       1000,
       8,
       nan,
       nan,
       nan,
       "****"},
  };
  for (const FlagCase &c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.recon.size());
    VerRecord rec{1, 1, 0, 0, 0, 0, 0, 0};
    const auto lines = unit_records(82, [&] {
      vok::Verify(c.recon.data(), 1000, n, c.obs.data(), 1000, c.cal_first, c.cal_n, 1000, n, 0,
                  rec, 82, 'y', 0, 'n');
    });
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 69u);
    const std::string got{lines[0][38], lines[0][48], lines[0][58], lines[0][68]};
    EXPECT_EQ(got, c.flags);
    if (!std::isnan(c.slot1)) {
      EXPECT_FLOAT_EQ(rec[0], c.slot1);
    }
    if (!std::isnan(c.slot2)) {
      EXPECT_FLOAT_EQ(rec[1], c.slot2);
    }
    if (!std::isnan(c.re)) {
      EXPECT_FLOAT_EQ(rec[2], c.re);
    }
  }
}

TEST(Verify, DebugListingOnTheConsole) {
  ConsoleCapture con;
  VerRecord rec{1, 1, 0, 0, 0, 0, 0, 0};
  vok::Verify(recon.data(), 1901, 30, obs.data(), 1899, 1916, 15, 1901, 3, 0, rec, 81, 'n', 1, 'y');
  const std::string text = con.text();
  // c: the mean of obs over 1916-1930
  double c = 0;
  for (int i = 17; i < 32; ++i)
    c += obs[static_cast<std::size_t>(i)];
  c /= 15;
  char want_offsets[64];
  std::snprintf(want_offsets, sizeof want_offsets, "%12s%6d%6d%6d%6d%10.2f", "", 15, 18, 1, 3, c);
  const std::string want =
      std::string("\n In Verify:   1901  1930  1899  1916  1930  1901  1903\n") + want_offsets +
      "\n\n Verification data: \n"
      " 1901       0.620       0.310\n"
      " 1902      -0.910      -0.520\n"
      " 1903       1.200       0.880\n";
  EXPECT_EQ(text.substr(0, want.size()), want);
}

// ---- pwdiag --------------------------------------------------------------------------------

TEST(Pwdiag, PrintsTheThreeStagesAndRescalesOnTheCalibration) {
  std::vector<float> x(recon);
  const auto lines = unit_records(
      83, [&] { vok::pwdiag(x.data(), 1901, 30, obs.data(), 1899, 1916, 15, 1901, 15, 1, 1, 83); });
  // acf, pac and sea of the calibration segment and of x, before and after prewhitening;
  // the IP line; three statistics lines.
  int acf = 0, ip = 0;
  std::vector<std::string> stats;
  for (const std::string &l : lines) {
    if (l.rfind(" acf: ", 0) == 0)
      ++acf;
    if (l.rfind("    IP: ", 0) == 0)
      ++ip;
    if (l.find("rsq = ") != std::string::npos)
      stats.push_back(l);
  }
  EXPECT_EQ(acf, 4);
  EXPECT_EQ(ip, 1);
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats[0].substr(0, 22), " before prewhitening1:");
  EXPECT_EQ(stats[1].substr(0, 21), " after prewhitening1:");
  EXPECT_EQ(stats[2].substr(0, 21), " after prewhitening2:");
  // Rescaling is linear: the calibration r squared of the residuals stays; the values start
  // at column 30.
  EXPECT_EQ(stats[1].substr(29, 7), stats[2].substr(29, 7));
  // before: the Pearson r squared of the raw series over the calibration years
  float r, a, b;
  vok::linreg(recon.data() + 15, obs.data() + 17, 15, r, a, b);
  char want[8];
  std::snprintf(want, sizeof want, "%7.3f", r * r);
  EXPECT_EQ(stats[0].substr(29, 7), want);

  // Level 0 prints nothing but still replaces x (up to the rounding of the correlograms,
  // which standardise and restore x in place and run only when printing).
  std::vector<float> x0(recon);
  const auto none = unit_records(83, [&] {
    vok::pwdiag(x0.data(), 1901, 30, obs.data(), 1899, 1916, 15, 1901, 15, 1, 0, 83);
  });
  EXPECT_TRUE(none.empty());
  for (std::size_t i = 0; i < x.size(); ++i)
    EXPECT_NEAR(x0[i], x[i], 1e-5) << i;
}

} // namespace
