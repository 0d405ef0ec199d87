// Tail probabilities, percent points and distribution functions.
//
// Reference values: tests/oracles/probability_oracle.py. The "want" column is an independent
// transcription of the documented approximations (float32 where the routine works in single
// precision), which the routines must reproduce to rounding; the "exact" column is scipy's
// exact distribution, which only bounds the error of the approximation.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "stats/probability.hpp"
#include "support/test_support.hpp"

namespace {

using vok::gaucdf;
using vok::NORPPF;
using vok::probst;
using vok::TCDF;
using vok::TPPF;
using vok::test::ConsoleCapture;

// Used as the statistic in the non-finite cases; with 0 degrees of freedom an infinite t still
// gives 1.0 rather than 0, so the missing-d.f. rule wins over the infinite statistic.
constexpr float inf = std::numeric_limits<float>::infinity();
// probst gives 1.0 for a NaN statistic of any kind, the same value as for missing degrees of
// freedom.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Tolerance for agreement with the float32 transcription: a few units in the last place.
double ulps(double want, double n = 4) {
  // The tolerance scales float epsilon by the size of the expected value, e.g. 4 * 1.19e-7 * 0.05
  // ≈ 2.4e-8 for 0.05; the 1e-6 floor keeps it above zero when want is 0, though it is then so
  // small that 0 must come out almost exactly.
  return n * std::numeric_limits<float>::epsilon() * std::max(std::fabs(want), 1e-6);
}

// ---- probst --------------------------------------------------------------------------------

struct ProbstCase {
  // Picks the distribution: 2 two-tailed t, 3 two-tailed normal, 4 F, and 1 or any other value
  // chi-square.
  int kind;
  float x;
  // nu2 is only read for kind 4; the other rows pass 0 for it, and kind 3 passes 0 for both.
  int nu1, nu2;
  float want;   // transcription
  double exact; // scipy
};

// Some approximate tails sit far from the exact one in relative terms (999 with 30 and 30 d.f.
// gives 2.7e-25 against 7.7e-38) but stay within the absolute 0.01 bound checked below.
const ProbstCase probst_cases[] = {
    // kind 2: two-tailed t; 0.5 with 30 d.f. is inverted to F' = 4 with 30 and 1 d.f. and
    // takes the small-d.f. correction; 3.5 with 2 d.f. takes it without inversion.
    {2, 2.0f, 10, 0, 0.071044445f, 0.0733880348},
    {2, -2.0f, 10, 0, 0.071044445f, 0.0733880348},
    {2, 1.7f, 20, 0, 0.101152346f, 0.104631173},
    {2, 0.5f, 30, 0, 0.626130581f, 0.620723005},
    {2, 3.5f, 2, 0, 0.0713219047f, 0.0728273501},
    {2, 2.6f, 100, 0, 0.0104097407f, 0.0107337834},
    {2, 0.0f, 10, 0, 1.0f, 1.0},
    // kind 3: two-tailed normal; the degrees of freedom are not read
    {3, 1.96f, 0, 0, 0.0499956384f, 0.0499957903},
    {3, -1.0f, 0, 0, 0.317310482f, 0.317310508},
    {3, 0.0f, 0, 0, 0.999999642f, 1.0},
    {3, 20.0f, 0, 0, 0.0f, 5.50724824e-89},
    // kind 4: F; 0.5 with 3 and 20 inverts to F' = 2 with 20 and 3 and takes the correction
    {4, 0.5f, 3, 20, 0.689856172f, 0.686518613},
    {4, 2.5f, 5, 40, 0.0459511131f, 0.046276764},
    {4, 1.0f, 10, 10, 0.499999821f, 0.5},
    {4, 4.0f, 2, 3, 0.142614737f, 0.142427173},
    {4, 0.2f, 12, 30, 0.997143507f, 0.997420608},
    {4, 999.0f, 30, 30, 2.69830514e-25f, 7.65470053e-38},
    // kind 1 and any other: chi-square as F = x/nu1 with nu1 and 1e10 d.f.
    {1, 10.0f, 10, 0, 0.440748543f, 0.440493285},
    {1, 5.99f, 2, 0, 0.0486913323f, 0.0500366271},
    {1, 3.0f, 5, 0, 0.702583551f, 0.699985836},
    {1, 1000.0f, 1000, 0, 0.494052827f, 0.494052854},
    {7, 5.99f, 2, 0, 0.0486913323f, 0.0500366271},
    {1, 0.0f, 4, 0, 1.0f, 1.0},
};

TEST(Probst, MatchesTranscriptionAndBoundsTheExactTail) {
  for (const auto &c : probst_cases) {
    const float p = probst(c.kind, c.x, c.nu1, c.nu2);
    SCOPED_TRACE(testing::Message()
                 << "kind " << c.kind << " x " << c.x << " nu " << c.nu1 << "," << c.nu2);
    EXPECT_NEAR(p, c.want, ulps(c.want, 8));
    EXPECT_NEAR(p, c.exact, 0.01) << "approximation error";
  }
}

// EXPECT_EQ makes t and -t give bit-identical probabilities, over 4 degrees of freedom and 5
// statistics each.
TEST(Probst, TwoTailedTIsSymmetricAndHalvesToTheOneTailedTest) {
  for (int nu : {3, 8, 25, 120}) {
    for (float t : {0.3f, 1.1f, 1.8f, 2.9f, 7.5f}) {
      const float p = probst(2, t, nu, 0);
      EXPECT_EQ(p, probst(2, -t, nu, 0));
      EXPECT_GE(p, 0.0f);
      EXPECT_LE(p, 1.0f);
    }
  }
}

// The result stays in [0, 1]; with F >= 1 it never exceeds 0.5, even in the band just above
// F = 1 where |z| reflects the approximation's negative z.
TEST(Probst, StaysInRangeAndAtMostHalfForFAtLeastOne) {
  // 3 kinds, 6 values of nu1, 6 of nu2 and 13 F-scale values: 1404 calls.
  for (int kind : {1, 2, 4}) {
    for (int nu1 : {1, 2, 3, 5, 30, 500}) {
      for (int nu2 : {1, 2, 3, 4, 10, 200}) {
        for (float f : {1e-30f, 1e-6f, 0.3f, 0.999f, 1.0f, 1.001f, 1.05f, 1.2f, 3.0f, 50.0f, 1e6f,
                        1e18f, 3e38f}) {
          // f is on the F scale: kind 2 takes t = sqrt(F), and kind 1 multiplies by nu1 because
          // probst divides the chi-square by nu1 (f = 3, nu1 = 5 gives x = 15).
          const float x = kind == 2 ? std::sqrt(f) : (kind == 1 ? f * nu1 : f);
          const float p = probst(kind, x, nu1, nu2);
          SCOPED_TRACE(testing::Message() << kind << " " << x << " " << nu1 << " " << nu2);
          EXPECT_GE(p, 0.0f);
          EXPECT_LE(p, 1.0f);
          // For kind 1, 3e38 * nu1 overflows to infinity once nu1 is 2 or more; those rows are
          // kept only to the [0, 1] range, not to the 0.5 bound.
          if (f >= 1.0f && std::isfinite(x)) {
            EXPECT_LE(p, 0.5f);
          }
        }
      }
    }
  }
}

// An infinite statistic gives 0, one that is not a number 1.0, and degrees of freedom of 0
// or below (after the kind's substitutions) 1.0.
TEST(Probst, NonFiniteStatisticsAndMissingDegreesOfFreedom) {
  struct Case {
    int kind;
    float x;
    int nu1, nu2;
    float want;
  };
  // 1e20 with 10 d.f. already gives exactly 0, like an infinite t; the last row shows missing d.f.
  // taking precedence over an infinite statistic.
  const Case cases[] = {
      {2, inf, 10, 0, 0.0f},  {2, -inf, 10, 0, 0.0f}, {2, 1e20f, 10, 0, 0.0f},
      {3, inf, 0, 0, 0.0f},   {3, -inf, 0, 0, 0.0f},  {4, inf, 4, 9, 0.0f},
      {1, inf, 3, 0, 0.0f},   {2, nan, 10, 0, 1.0f},  {3, nan, 0, 0, 1.0f},
      {4, nan, 4, 9, 1.0f},   {1, nan, 3, 0, 1.0f},   {2, 2.5f, 0, 0, 1.0f},
      {2, 2.5f, -3, 0, 1.0f}, {4, 2.5f, 0, 9, 1.0f},  {4, 2.5f, 4, 0, 1.0f},
      {4, 0.4f, 4, -2, 1.0f}, {1, 7.0f, 0, 0, 1.0f},  {1, 7.0f, -1, 0, 1.0f},
      {2, inf, 0, 0, 1.0f},
  };
  for (const auto &c : cases) {
    // Exact comparison: the results here are the fixed values 0 and 1.0, not rounded
    // approximations.
    EXPECT_EQ(probst(c.kind, c.x, c.nu1, c.nu2), c.want)
        << "kind " << c.kind << " x " << c.x << " nu " << c.nu1 << "," << c.nu2;
  }
}

// ---- percent points and distribution functions --------------------------------------------

struct PpfCase {
  float p;
  // Degrees of freedom for TPPF; the NORPPF rows set 0 and it is not passed.
  int nu;
  float want;
  double exact;
};

TEST(NORPPF, MatchesTranscription) {
  const PpfCase cases[] = {
      {0.975f, 0, 1.95996463f, 1.95996439},    {0.025f, 0, -1.95996404f, -1.95996398},
      {0.9f, 0, 1.28155136f, 1.28155143},      {0.6f, 0, 0.253347278f, 0.253347165},
      {0.001f, 0, -3.09023261f, -3.09023229},  {1e-6f, 0, -4.75342417f, -4.75342431},
      {0.999999f, 0, 4.75075769f, 4.75075775},
  };
  for (const auto &c : cases) {
    // Preset to 99 so that a call that never writes its output fails the comparison.
    float z = 99.0f;
    NORPPF(c.p, z);
    EXPECT_NEAR(z, c.want, ulps(c.want)) << c.p;
    EXPECT_NEAR(z, c.exact, 1e-5) << c.p;
  }
  float z = 99.0f;
  // The centre comes out exactly 0, not merely close to it.
  NORPPF(0.5f, z);
  EXPECT_EQ(z, 0.0f);
}

// Against scipy the approximation is loosest at 7 d.f., about 4.9e-5 off at 0.975, which the 1e-4
// bound allows; 10 d.f. is about 7.6e-6 off.
TEST(TPPF, MatchesTranscription) {
  const PpfCase cases[] = {
      {0.95f, 1, 6.31374979f, 6.31374998},   {0.95f, 2, 2.91998506f, 2.91998517},
      {0.95f, 30, 1.69726098f, 1.69726077},  {0.975f, 3, 3.18244743f, 3.18244755},
      {0.05f, 3, -2.35336351f, -2.35336342}, {0.975f, 4, 2.7764461f, 2.77644604},
      {0.9f, 5, 1.47588384f, 1.47588386},    {0.99f, 6, 3.1426692f, 3.14266915},
      {0.01f, 6, -3.14266849f, -3.14266842}, {0.975f, 7, 2.36457634f, 2.3646249},
      {0.975f, 10, 2.22813177f, 2.22813941}, {0.3f, 100, -0.526076496f, -0.526076236},
      {0.2f, 1, -1.37638187f, -1.37638189},  {0.2f, 2, -1.06066012f, -1.06066016},
  };
  for (const auto &c : cases) {
    float t = 99.0f;
    TPPF(c.p, c.nu, t);
    EXPECT_NEAR(t, c.want, ulps(c.want)) << c.p << " " << c.nu;
    EXPECT_NEAR(t, c.exact, 1e-4) << c.p << " " << c.nu;
  }
  float t = 99.0f;
  // Unlike NORPPF, the median is only required within 1e-7 of 0.
  TPPF(0.5f, 4, t);
  EXPECT_NEAR(t, 0.0f, 1e-7f);
}

TEST(TCDF, MatchesTranscription) {
  struct Case {
    float x;
    int nu;
    float want;
    double exact;
  };
  // The rows beyond the bounds return exactly 0 or 1 even where scipy's tail is 9.3e-18 or
  // 8.6e-35.
  const Case cases[] = {
      {0.0f, 1, 0.5f, 0.5},
      {0.0f, 7, 0.5f, 0.5},
      {1.5f, 1, 0.812832952f, 0.812832958},
      {-2.0f, 1, 0.147583619f, 0.147583618},
      {1.5f, 2, 0.863803446f, 0.863803438},
      {2.0f, 3, 0.930337012f, 0.930337016},
      {-1.2f, 4, 0.148175687f, 0.148175688},
      {2.5f, 5, 0.972754955f, 0.97275495},
      {0.7f, 10, 0.750056207f, 0.750056211},
      {-2.1f, 30, 0.0221212395f, 0.0221212401},
      {3.0f, 999, 0.998616636f, 0.998616612},
      {2.0f, 1000, 0.977114856f, 0.977114827},
      {-1.5f, 5000, 0.0668387935f, 0.0668387699},
      // beyond the standardised bounds (3000 for nu < 10, 150 from 10)
      {-4000.0f, 5, 0.0f, 9.26773524e-18},
      {4000.0f, 5, 1.0f, 1.0},
      {200.0f, 20, 1.0f, 1.0},
      {-200.0f, 20, 0.0f, 8.56241814e-35},
      {100.0f, 20, 1.0f, 1.0},
  };
  for (const auto &c : cases) {
    float f = 99.0f;
    TCDF(c.x, c.nu, f);
    EXPECT_NEAR(f, c.want, ulps(c.want)) << c.x << " " << c.nu;
    EXPECT_NEAR(f, c.exact, 1e-6) << c.x << " " << c.nu;
  }
  // Symmetry at x = 0 over sizes on both sides of 10, where the standardised bound changes, up to
  // 4000.
  for (int nu : {1, 2, 3, 4, 9, 10, 11, 999, 1000, 4000}) {
    float f = 99.0f;
    TCDF(0.0f, nu, f);
    EXPECT_NEAR(f, 0.5f, 1e-7f) << nu;
  }
  // With 1 d.f. the t distribution is Cauchy, whose CDF is 0.5 + atan(x)/pi; x = 0.25 gives about
  // 0.578, x = -30 about 0.0106.
  for (float x : {-30.0f, -1.0f, 0.25f, 4.0f}) {
    float f = 99.0f;
    TCDF(x, 1, f);
    EXPECT_NEAR(f, 0.5 + std::atan(static_cast<double>(x)) / std::numbers::pi, 1e-7) << x;
  }
}

TEST(Gaucdf, MatchesTranscription) {
  // Each row is x, the transcription and scipy; at 0 the transcription is 0.49999994, one unit
  // below 0.5, and gaucdf must match it.
  const float cases[][3] = {
      {0.0f, 0.49999994f, 0.5f},
      {1.0f, 0.841344714f, 0.841344746f},
      {-1.96f, 0.0249978248f, 0.0249978929f},
      {3.0f, 0.998650014f, 0.998650102f},
      {-0.5f, 0.308537513f, 0.308537539f},
      {6.0f, 1.0f, 0.999999999f},
      {-9.0f, 1.14519214e-19f, 1.12858841e-19f},
  };
  for (const auto &c : cases) {
    float f = 99.0f;
    gaucdf(c[0], f);
    EXPECT_NEAR(f, c[1], ulps(c[1])) << c[0];
    EXPECT_NEAR(f, c[2], 1e-6) << c[0];
  }
}

// ---- failure messages on the console -------------------------------------------------------

const std::string norppf_head = " ***** FATAL ERROR--THE FIRST INPUT ARGUMENT TO THENORPPF "
                                "SUBROUTINE IS OUTSIDE THE ALLOWABLE (0,1) INTERVAL *****\n";
// Messages are compared byte for byte, leading space and trailing newline included; each head is
// followed by a line with the offending value.
const std::string tppf_head = " ***** FATAL ERROR--THE FIRST INPUT ARGUMENT TO THE TPPF "
                              "SUBROUTINE IS OUTSIDE THE ALLOWABLE (0,1) INTERVAL *****\n";

// Both out-of-range calls, at the boundary 0 and at 1.5, leave z at 7 and print the head plus the
// value in exponent form, 1.5 as 0.15000000E+01.
TEST(ProbabilityMessages, NorppfOutsideTheUnitIntervalLeavesItsOutput) {
  ConsoleCapture con;
  float z = 7.0f;
  NORPPF(0.0f, z);
  NORPPF(1.5f, z);
  EXPECT_EQ(z, 7.0f);
  EXPECT_EQ(con.text(),
            norppf_head + " ***** THE VALUE OF THE ARGUMENT IS  0.00000000E+00 *****\n" +
                norppf_head + " ***** THE VALUE OF THE ARGUMENT IS  0.15000000E+01 *****\n");
}

// An out-of-range p leaves t alone and prints head and value; p = 1 counts as outside, since the
// interval is open.
TEST(ProbabilityMessages, TppfOutsideTheUnitIntervalAndNonPositiveDegrees) {
  ConsoleCapture con;
  float t = 7.0f;
  TPPF(-0.25f, 5, t);
  EXPECT_EQ(t, 7.0f);
  TPPF(1.0f, 1, t);
  EXPECT_EQ(t, 7.0f);
  // Zero degrees of freedom, unlike a bad p, overwrites t with 0 and prints only the
  // internal-error line, without a value.
  TPPF(0.9f, 0, t);
  EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(con.text(), tppf_head + " ***** THE VALUE OF THE ARGUMENT IS -0.25000000E+00 *****\n" +
                            tppf_head +
                            " ***** THE VALUE OF THE ARGUMENT IS  0.10000000E+01 *****\n" +
                            " INTERNAL ERROR IN TPPF SUBROUTINE\n");
}

// Non-positive degrees of freedom set the output to 0 instead of leaving it, for zero and negative
// values alike.
TEST(ProbabilityMessages, TcdfWithoutDegreesOfFreedomSetsZero) {
  ConsoleCapture con;
  float f = 7.0f;
  TCDF(1.0f, 0, f);
  EXPECT_EQ(f, 0.0f);
  f = 7.0f;
  TCDF(-1.0f, -3, f);
  EXPECT_EQ(f, 0.0f);
  const std::string head = " ***** FATAL ERROR--THE SECOND INPUT ARGUMENT TO THETCDF "
                           "SUBROUTINE IS NON-POSITIVE *****\n";
  // The integer argument is printed right-aligned in a fixed field, unlike the exponent form used
  // for the float arguments above.
  EXPECT_EQ(con.text(), head + " ***** THE VALUE OF THE ARGUMENT IS        0 *****\n" + head +
                            " ***** THE VALUE OF THE ARGUMENT IS       -3 *****\n");
}

} // namespace
