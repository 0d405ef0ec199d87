// Sample moments, normality tests, mean and standard deviation, variance-ratio test.
//
// Reference values: tests/oracles/moments_oracle.py (numpy / scipy.stats for the moments and
// standard deviations; a float32 transcription of the normality and variance tests).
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

TEST(Sermom, MatchesNumpyWithTheProgramsConventions) {
  struct Case {
    const std::vector<float> *x;
    double mean, mad, sd, var, skew, kurt;
  };
  const Case cases[] = {
      {&A, 13.3666667, 2.71555553, 4.11003421, 16.8923812, 1.70888235, 2.53702031},
      {&B, 12.0333333, 0.794444482, 1.036018, 1.0733333, -0.226703095, -0.902596947},
      {&C, 3, 2, 2.05262348, 4.21326317, 1.24167789e-10, -2.09515573},
      {&D, 0.670000012, 0.981999988, 1.4575855, 2.12455548, -1.63152679, 1.56861369},
  };
  for (const auto &c : cases) {
    float mean, mad, sd, var, skew, kurt;
    sermom(c.x->data(), static_cast<int>(c.x->size()), mean, mad, sd, var, skew, kurt);
    SCOPED_TRACE(testing::Message() << "n " << c.x->size());
    EXPECT_NEAR(mean, c.mean, rel(c.mean, 2e-7));
    EXPECT_NEAR(mad, c.mad, rel(c.mad, 2e-7));
    EXPECT_NEAR(sd, c.sd, rel(c.sd, 2e-7));
    EXPECT_NEAR(var, c.var, rel(c.var, 2e-7));
    EXPECT_NEAR(skew, c.skew, rel(c.skew, 2e-7));
    EXPECT_NEAR(kurt, c.kurt, rel(c.kurt, 2e-7));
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

TEST(Meansd, MatchesNumpyStdWithTheDeduction) {
  const double want[] = {4.11003421, 4.26518407, 4.43934433}; // ddof = 1, 2, 3
  for (int k = 0; k <= 2; ++k) {
    float mean = 0, sd = 0;
    meansd(A.data(), 15, mean, sd, k);
    EXPECT_NEAR(mean, 13.3666667, rel(13.3666667, 2e-7));
    EXPECT_NEAR(sd, want[k], rel(want[k], 2e-7)) << "k " << k;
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
