// Sample moments, normality tests, mean and standard deviation, variance-ratio test.
//
// Reference values: tests/oracles/moments_oracle.py (numpy sums in double of the deviations
// from the float32 mean for the moments and standard deviations; a float32 transcription of
// the normality and variance tests).
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "stats/moments.hpp"
#include "support/test_support_core.hpp"

namespace {

using vok::meansd;
using vok::normtst;
using vok::sermom;
using vok::vartest;
using vok::test::rel;

// Fixtures, as in the oracle: a right-skewed series, a shorter one, a bimodal (platykurtic)
// one, a left-skewed one and a constant one.
const std::vector<float> A = {12.3f, 14.1f, 9.8f, 11.0f, 25.6f, 13.3f, 10.9f, 12.7f,
                              15.2f, 11.8f, 9.1f, 18.4f, 13.9f, 12.0f, 10.4f};
const std::vector<float> B = {11.2f, 13.0f, 12.1f, 10.7f, 12.9f, 11.5f,
                              12.4f, 13.8f, 11.9f, 12.2f, 10.1f, 12.6f};
const std::vector<float> C = {1.0f, 1.1f, 0.9f,  1.05f, 0.95f, 5.0f,  5.1f,  4.9f,  5.05f, 4.95f,
                              1.0f, 5.0f, 0.98f, 5.02f, 1.02f, 4.98f, 1.01f, 4.99f, 0.99f, 5.01f};
const std::vector<float> D = {-3.1f, -0.2f, 0.4f, 0.9f, 1.1f, 1.2f, 1.4f, 1.5f, 1.7f, 1.8f};
const std::vector<float> E(6, 2.5f);

// Results are stored in single precision and the deviations taken from the stored mean: the
// oracle rounds the same way, so each result may differ from it by one unit in the last
// place at most (a skewness that is only rounding noise around 0 by 1e-7).
void expect_float_result(float got, float want, const char *what) {
  if (std::fabs(want) < 1e-6f) {
    EXPECT_NEAR(got, want, 1e-7f) << what;
    return;
  }
  EXPECT_LE(std::fabs(got - want), std::fabs(std::nextafter(want, 2.0f * want) - want))
      << what << ": " << got << " for " << want;
}

// G lies close to 1000, where the single-precision mean 999.989441 differs from the exact
// 999.98942057 by a visible fraction of the spread: deviations from the wide mean would give
// the variance 3.38306e-05 and the skewness 0.0901925.
const std::vector<float> G = {999.9839f, 999.9889f, 999.9955f};

TEST(Sermom, MatchesNumpyWithTheProgramsConventions) {
  struct Case {
    const std::vector<float> *x;
    float mean, mad, sd, var, skew, kurt;
  };
  const Case cases[] = {
      {&A, 13.3666668f, 2.71555567f, 4.11003399f, 16.8923817f, 1.70888221f, 2.53702021f},
      {&B, 12.0333328f, 0.794444561f, 1.03601801f, 1.07333326f, -0.226701826f, -0.902597368f},
      {&C, 3.0f, 2.0f, 2.05262351f, 4.21326303f, -4.01378619e-09f, -2.09515572f},
      {&D, 0.670000017f, 0.981999993f, 1.45758545f, 2.12455559f, -1.63152683f, 1.56861365f},
      {&G, 999.989441f, 0.00404866552f, 0.00581646152f, 3.38312238e-05f, 0.0831944048f,
       -2.33457065f},
  };
  for (const auto &c : cases) {
    float mean, mad, sd, var, skew, kurt;
    sermom(c.x->data(), static_cast<int>(c.x->size()), mean, mad, sd, var, skew, kurt);
    SCOPED_TRACE(testing::Message() << "n " << c.x->size());
    expect_float_result(mean, c.mean, "mean");
    expect_float_result(mad, c.mad, "mad");
    expect_float_result(sd, c.sd, "sd");
    expect_float_result(var, c.var, "var");
    expect_float_result(skew, c.skew, "skew");
    expect_float_result(kurt, c.kurt, "kurt");
  }
}

// A constant series has no spread: its skewness and kurtosis are 0 by definition. One value
// leaves the spread and the shape undefined.
TEST(Sermom, ConstantSeriesAndSingleValue) {
  float mean, mad, sd, var, skew, kurt;
  sermom(E.data(), 6, mean, mad, sd, var, skew, kurt);
  EXPECT_EQ(mean, 2.5f);
  EXPECT_EQ(mad, 0.0f);
  EXPECT_EQ(sd, 0.0f);
  EXPECT_EQ(var, 0.0f);
  EXPECT_EQ(skew, 0.0f);
  EXPECT_EQ(kurt, 0.0f);

  const float one = 4.25f;
  sermom(&one, 1, mean, mad, sd, var, skew, kurt);
  EXPECT_EQ(mean, 4.25f);
  EXPECT_EQ(mad, 0.0f);
  EXPECT_TRUE(std::isnan(sd));
  EXPECT_TRUE(std::isnan(var));
  EXPECT_TRUE(std::isnan(skew));
  EXPECT_TRUE(std::isnan(kurt));
}

TEST(Normtst, MatchesTranscriptionFedTheMoments) {
  struct Case {
    int n;
    float b1, b2, z1, z2, k2;
  };
  const Case cases[] = {
      // moments of A and D from sermom, b2 = excess kurtosis + 3
      {15, 1.70888233f, 5.53702021f, 2.96842837f, 2.45078826f, 14.8179302f},
      {10, -1.63152683f, 4.56861353f, -2.68316197f, 2.124228f, 11.7117023f},
      // n = 9 is the first size that gives results
      {9, 0.8f, 3.5f, 1.36680198f, 1.41979706f, 3.88397121f},
      {200, -0.3f, 3.4f, -1.75752115f, 1.26609468f, 4.69187641f},
      {2000, 0.1f, 2.9f, 1.82802272f, -0.883406997f, 4.12207508f},
      // t < 0 in the kurtosis test: the cube-root term is negated (t = -97.1)
      {200, 0.1f, 1.5f, 0.595953941f, 76.831192f, 5903.38721f},
  };
  for (const auto &c : cases) {
    float z1 = 0, z2 = 0, k2 = 0;
    normtst(c.n, c.b1, c.b2, z1, z2, k2);
    SCOPED_TRACE(testing::Message() << "n " << c.n << " b1 " << c.b1 << " b2 " << c.b2);
    EXPECT_NEAR(z1, c.z1, rel(c.z1, 2e-5));
    EXPECT_NEAR(z2, c.z2, rel(c.z2, 2e-5));
    EXPECT_NEAR(k2, c.k2, rel(c.k2, 4e-5));
  }
}

// With scipy's own (biased) moments, the skewness score is D'Agostino's as scipy computes it;
// the kurtosis score differs only by the exponent 0.333 in place of 1/3.
TEST(Normtst, AgreesWithScipyUpToTheExponent) {
  float z1 = 0, z2 = 0, k2 = 0;
  normtst(15, 1.89520852f, 6.35627332f, z1, z2, k2);
  EXPECT_NEAR(z1, 3.208937, 1e-4);
  EXPECT_NEAR(z2, 2.78254164, 0.02);
}

TEST(Normtst, FewerThanNineValuesLeaveTheResults) {
  float z1 = -1.5f, z2 = 2.5f, k2 = 7.0f;
  normtst(8, 0.8f, 3.5f, z1, z2, k2);
  EXPECT_EQ(z1, -1.5f);
  EXPECT_EQ(z2, 2.5f);
  EXPECT_EQ(k2, 7.0f);
}

TEST(Meansd, DeviationsFromTheStoredMeanWithTheDeduction) {
  struct Case {
    const std::vector<float> *x;
    int k;
    float mean, sd;
  };
  const Case cases[] = {
      {&A, 0, 13.3666668f, 4.11003399f},
      {&A, 1, 13.3666668f, 4.26518393f},
      // a wide mean would give 0.00581640808 and 0.00822564319
      {&G, 0, 999.989441f, 0.00581646152f},
      {&G, 1, 999.989441f, 0.00822571851f},
  };
  for (const auto &c : cases) {
    float mean = 0, sd = 0;
    meansd(c.x->data(), static_cast<int>(c.x->size()), mean, sd, c.k);
    SCOPED_TRACE(testing::Message() << "n " << c.x->size() << " k " << c.k);
    expect_float_result(mean, c.mean, "mean");
    expect_float_result(sd, c.sd, "sd");
  }
}

TEST(Meansd, NoDegreesOfFreedomLeftGivesNaN) {
  float mean = 0, sd = 0;
  meansd(D.data(), 3, mean, sd, 2); // n - 1 - k = 0
  EXPECT_NEAR(mean, (-3.1f - 0.2f + 0.4f) / 3.0f, 1e-6f);
  EXPECT_TRUE(std::isnan(sd));
  meansd(D.data(), 1, mean, sd, 0);
  EXPECT_EQ(mean, -3.1f);
  EXPECT_TRUE(std::isnan(sd));
}

TEST(Vartest, MatchesTranscription) {
  struct Case {
    const std::vector<float> *x1, *x2;
    float m1, m2, v1, v2, k, ratio, prob;
    int na, nb;
  };
  const Case cases[] = {
      // adjusted sizes 3.146 and 2.507 before truncation
      {&A, &B, 13.3666668f, 12.0333328f, 16.8923817f, 1.07333326f, 10.3917913f, 15.738245f,
       0.18347016f, 3, 2},
      {&B, &A, 12.0333328f, 13.3666668f, 1.07333326f, 16.8923817f, 10.3917913f, 0.0635394901f,
       0.81652987f, 2, 3},
      // identical samples: ratio 1
      {&A, &A, 13.3666668f, 13.3666668f, 16.8923817f, 16.8923817f, 6.3562727f, 1.0f, 0.500000179f,
       5, 5},
      // a constant second sample: the infinite ratio is capped at 999
      {&B, &E, 12.0333328f, 2.5f, 1.07333326f, 0.0f, 3.74412394f, 999.0f, 0.000889984774f, 8, 3},
      // variance of G from the single-precision mean (a wide mean gives 3.38306e-05)
      {&G, &B, 999.989441f, 12.0333328f, 3.38312238e-05f, 1.07333326f, 3.1200676f,
       3.15197758e-05f, 0.991423547f, 2, 10},
  };
  for (const auto &c : cases) {
    int na = static_cast<int>(c.x1->size());
    int nb = static_cast<int>(c.x2->size());
    float m1, m2, v1, v2, k, ratio, prob;
    vartest(c.x1->data(), na, c.x2->data(), nb, m1, m2, v1, v2, k, ratio, prob);
    SCOPED_TRACE(testing::Message() << "sizes " << c.x1->size() << " " << c.x2->size());
    EXPECT_NEAR(m1, c.m1, rel(c.m1, 2e-7));
    EXPECT_NEAR(m2, c.m2, rel(c.m2, 2e-7));
    EXPECT_NEAR(v1, c.v1, rel(c.v1, 2e-7));
    EXPECT_NEAR(v2, c.v2, rel(c.v2, 2e-7));
    EXPECT_NEAR(k, c.k, rel(c.k, 4e-7));
    EXPECT_NEAR(ratio, c.ratio, rel(c.ratio, 4e-7));
    EXPECT_NEAR(prob, c.prob, rel(c.prob, 1e-5));
    EXPECT_EQ(na, c.na);
    EXPECT_EQ(nb, c.nb);
  }
}

// Two constant samples: the pooled kurtosis and the ratio are undefined (NaN), the sizes
// fall back to 2 and the probability is 1.
TEST(Vartest, TwoConstantSamples) {
  int na = 6, nb = 4;
  float m1, m2, v1, v2, k, ratio, prob;
  vartest(E.data(), na, E.data(), nb, m1, m2, v1, v2, k, ratio, prob);
  EXPECT_EQ(m1, 2.5f);
  EXPECT_EQ(v2, 0.0f);
  EXPECT_TRUE(std::isnan(k));
  EXPECT_TRUE(std::isnan(ratio));
  EXPECT_EQ(prob, 1.0f);
  EXPECT_EQ(na, 2);
  EXPECT_EQ(nb, 2);
}

} // namespace
