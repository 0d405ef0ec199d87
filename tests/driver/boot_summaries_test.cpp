// Bootstrap summaries of a month slot: the percentile positions over NBOOT 10..300, medians
// and limits against numpy, Fisher limits against numpy, and the whole stage on a hand
// fixture (three pass-1 nests, the middle one masked, missing replicate values) with its
// run-listing lines, nest-limit file, bootstrap statistics lines and output-table columns.
// Reference values: tests/oracles/boot_summaries_oracle.py.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "driver/boot_summaries.hpp"
#include "driver/nest_state.hpp"
#include "support/test_support.hpp"

namespace {

using vok::test::ScratchDir;

// Positions before clamping for NBOOT 10..300: an exact-rational transcription of the rule.
const int p5_table[] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  2,
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  3,  3,  3,  3,  3,  3,  3,  3,  3,
    3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
    4,  4,  4,  4,  4,  4,  4,  4,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,
    5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
    6,  6,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  8,
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  9,  9,  9,  9,
    9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  10, 10, 10, 10, 10, 10, 10,
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
    11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14};
const int p95_table[] = {
    9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,
    28,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,
    46,  47,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
    64,  65,  66,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,
    82,  83,  84,  85,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,
    100, 101, 102, 103, 104, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
    118, 119, 120, 121, 122, 123, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135,
    136, 137, 138, 139, 140, 141, 142, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153,
    154, 155, 156, 157, 158, 159, 160, 161, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171,
    172, 173, 174, 175, 176, 177, 178, 179, 180, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189,
    190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 199, 200, 201, 202, 203, 204, 205, 206, 207,
    208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 218, 219, 220, 221, 222, 223, 224, 225,
    226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 237, 238, 239, 240, 241, 242, 243,
    244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 256, 257, 258, 259, 260, 261,
    262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 275, 276, 277, 278, 279,
    280, 281, 282, 283, 284, 285};

TEST(BootPercentiles, PositionsOverNboot10To300) {
  static_assert(sizeof p5_table / sizeof(int) == 291 && sizeof p95_table / sizeof(int) == 291);
  for (int nboot = 10; nboot <= 300; ++nboot) {
    int p5 = 0, p95 = 0;
    vok::boot_positions(nboot, p5, p95);
    EXPECT_EQ(p5, p5_table[nboot - 10]) << nboot;
    EXPECT_EQ(p95, p95_table[nboot - 10]) << nboot;
  }
}

// The oracle's fixture: ((113 i) mod 307 - 150) / 100, i = 1..n, in single precision.
std::vector<float> fixture(int n) {
  std::vector<float> v;
  for (int i = 1; i <= n; ++i)
    v.push_back(static_cast<float>(((113 * i) % 307 - 150) / 100.0));
  return v;
}

TEST(BootPercentiles, MediansAndLimitsAgainstNumpy) {
  struct Case {
    int n, nboot;
    float median, lo, hi;
  };
  // numpy.median; limits at the clamped positions (the 5% position of NBOOT 10 is 0 -> 1,
  // the 95% position of NBOOT 100 with 7 values is 95 -> 7).
  const Case cases[] = {
      {1, 20, -0.370000005f, -0.370000005f, -0.370000005f},
      {2, 10, 0.194999993f, -0.370000005f, 0.75999999f},
      {7, 100, -0.0500000007f, -0.0500000007f, 1.08000004f},
      {10, 10, 0.110000007f, -1.17999995f, 1.08000004f},
      {11, 10, -0.0500000007f, -1.35000002f, 0.75999999f},
      {100, 100, 0.049999997f, -1.37f, 1.39999998f},
      {299, 300, 0.0299999993f, -1.36000001f, 1.41999996f},
      {300, 300, 0.0249999985f, -1.36000001f, 1.40999997f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " NBOOT " << c.nboot);
    std::vector<float> v = fixture(c.n);
    const vok::BootSummary b = vok::boot_percentiles(v, c.nboot, -9.99f);
    EXPECT_NEAR(b.median, c.median, 1e-6f);
    EXPECT_EQ(b.lo, c.lo);
    EXPECT_EQ(b.hi, c.hi);
  }
  std::vector<float> none;
  const vok::BootSummary b = vok::boot_percentiles(none, 100, -99.99f);
  EXPECT_EQ(b.median, -99.99f);
  EXPECT_EQ(b.lo, -99.99f);
  EXPECT_EQ(b.hi, -99.99f);
}

TEST(BootPercentiles, MissingCodesAndNaNAreNoValues) {
  for (float x : {-9.99f, -99.99f, -99.9f, std::nanf("")})
    EXPECT_FALSE(vok::summary_value(x)) << x;
  for (float x : {-9.98f, 0.0f, -99.0f, 1.0f})
    EXPECT_TRUE(vok::summary_value(x)) << x;
}

TEST(FisherLimits, AgainstNumpyTanhOfArctanh) {
  struct Case {
    float r;
    int years;
    float lo, hi;
  };
  const Case cases[] = {
      {0.5f, 40, 0.272619815f, 0.674481887f},     {-0.3f, 100, -0.443063678f, -0.142035961f},
      {0.95f, 10, 0.837254193f, 0.985265041f},    {0.0f, 4, -0.927472567f, 0.927472567f},
      {0.999f, 50, 0.998386965f, 0.999380139f},   {0.8123f, 61, 0.72514487f, 0.873839788f},
      {-0.3f, 40, -0.522035686f, -0.0398841095f},
  };
  for (const Case &c : cases) {
    float lo = 0.0f, hi = 0.0f;
    vok::fisher_limits(c.r, c.years, -9.99f, lo, hi);
    EXPECT_NEAR(lo, c.lo, 2e-6f) << c.r << " " << c.years;
    EXPECT_NEAR(hi, c.hi, 2e-6f) << c.r << " " << c.years;
  }
  // A perfect correlation stays at 1 (no overflow of e^2z); no standard error or no
  // correlation gives the missing code.
  float lo = 0.0f, hi = 0.0f;
  vok::fisher_limits(1.0f, 40, -9.99f, lo, hi);
  EXPECT_EQ(lo, 1.0f);
  EXPECT_EQ(hi, 1.0f);
  for (auto [r, y] : {std::pair{0.5f, 3}, std::pair{0.5f, 0}, std::pair{-9.99f, 40},
                      std::pair{std::nanf(""), 40}}) {
    vok::fisher_limits(r, y, -9.99f, lo, hi);
    EXPECT_EQ(lo, -9.99f) << r << " " << y;
    EXPECT_EQ(hi, -9.99f) << r << " " << y;
  }
}

// A slot with three pass-1 nests: nest 1 1950-1989 (40 years), nest 2 1920-1989 (masked),
// nest 3 1900-1989; an output table 1900-1999.
struct Stage {
  ScratchDir dir{ScratchDir::enter};
  vok::TestState ts;
  vok::PointState pt;
  vok::NestTable nests{3};
  vok::Cube<float> stats;
  vok::SpliceState sp;
  int accepted = 3;

  explicit Stage(int nboot) {
    ts.nboot = nboot;
    ts.save_switch = 1;
    ts.line.armod = 0;
    ts.line.hplp = 0;
    ts.prefix = vok::rl::fixlen("PCPN_JJA_00500_002_90cl_1.00wgt_noAR_out.txt", 60);
    pt.g = 7;
    pt.lat = 40.25f;
    pt.lon = -105.5f;
    nests.set(1, 1950, 1989);
    nests.set(2, 1920, 1989);
    nests.set(3, 1900, 1989);
    sp.mask.assign(3, 1);
    sp.mask(2) = 0;
    sp.nest1_years = 40;
    sp.nest_corr.assign(2, nboot + 1, vok::nest_missing);
    sp.nest_corr(1, 1) = 0.5f;
    sp.nest_corr(2, 1) = -0.3f;
    sp.output.assign(100, 51, vok::spliced_missing);
    sp.output_first = 1900;
    sp.output_rows = 100;
    EXPECT_TRUE(vok::rl::open(vok::units::listing, "out.txt", vok::rl::Status::unknown));
    EXPECT_TRUE(
        vok::rl::open(vok::units::boot_summary, "boot_stats.txt", vok::rl::Status::unknown));
  }
  ~Stage() { vok::rl::close_all(); }

  void run() { vok::bootstrap_summaries(vok::SummaryInputs{ts, pt, accepted, nests, stats}, sp); }
  std::vector<std::string> records(const std::string &name) {
    vok::rl::close_all();
    return vok::test::split_crlf(vok::test::read_file(dir.file(name)));
  }
};

// Value k (from 0) of an F8.3 field list starting at column `at`.
float field(const std::string &rec, std::size_t at, int k) {
  return std::strtof(rec.substr(at + 8 * static_cast<std::size_t>(k), 8).c_str(), nullptr);
}

TEST(BootstrapSummaries, BootstrapLimitsStatisticsAndYearlyLimits) {
  Stage s(10);
  // Nest 2's replicate correlations, one missing (left out); nest 3 has none.
  const float reps[10] = {0.41f, 0.52f, -9.99f, 0.47f, 0.60f, 0.38f, 0.55f, 0.49f, 0.44f, 0.58f};
  for (int p = 2; p <= 11; ++p)
    s.sp.nest_corr(1, p) = reps[p - 2];
  // Statistic s of nest c at pass p: c + s/10 + (p-1)/1000; pass 11 of nest 3 slot 1 missing.
  s.stats.assign(11, 10, 3, vok::nest_missing);
  for (int c = 1; c <= 3; ++c)
    for (int q = 1; q <= 7; ++q)
      for (int p = 2; p <= 11; ++p)
        s.stats(p, q, c) = static_cast<float>(c + 0.1 * q + 0.001 * (p - 1));
  s.stats(11, 1, 3) = vok::nest_missing;
  // Leverage replicates: row 1 none; row 2 five missing (-9.99 and the continuation's
  // -99.99); the others 0.1 .. 1.0. Extrapolation limits constant 0.2.
  for (vok::Mat<float> *m : {&s.sp.rep_leverage, &s.sp.rep_extrap})
    m->assign(100, 11, vok::nest_missing);
  for (int r = 2; r <= 100; ++r)
    for (int p = 2; p <= 11; ++p) {
      s.sp.rep_leverage(r, p) = 0.1f * static_cast<float>(p - 1);
      s.sp.rep_extrap(r, p) = 0.2f;
    }
  for (int p = 2; p <= 6; ++p)
    s.sp.rep_leverage(2, p) = p % 2 == 0 ? -9.99f : -99.99f;
  s.sp.obs_leverage.assign(100, 0.3f);
  s.sp.obs_extrap.assign(100, 0.16f);
  s.sp.obs_leverage(100) = vok::spliced_missing;
  s.run();

  const std::vector<std::string> head = {
      "",
      "  ==> CORRELATIONS BETWEEN FIRST AND SUBSEQUENT NESTS",
      "",
      "                         PARAMETRIC LIMITS           BOOTSTRAP LIMITS",
      "         NEST    ACTUAL    5% CL   95% CL   MEDIAN    5% CL   95% CL",
      "        2 vs 1    0.500    0.273    0.674    0.490    0.380    0.600",
      "        3 vs 1   -0.300   -0.522   -0.040   -9.990   -9.990   -9.990",
      "",
      "   ==> FINAL NESTMASK:  1 0 1",
      "",
      "   ==> FINAL NUMBER OF NESTED REGRESSION MODELS:   2",
      "       / 1950  1989 / 1900  1989 /",
  };
  EXPECT_EQ(s.records("out.txt"), head);
  const std::vector<std::string> limits = {
      "",
      " " + std::string(99, '='),
      "",
      " Grid point:     7",
      "",
      "          Correlations Between First And Subsequent Nests",
      "                     Parametric Limits          Bootstrap Limits",
      "     Nest    Actual   05% CL   95% CL   Median   05% CL   95% CL",
      "    2 vs 1    0.500    0.273    0.674    0.490    0.380    0.600",
      "    3 vs 1   -0.300   -0.522   -0.040   -9.990   -9.990   -9.990",
  };
  EXPECT_EQ(s.records("PCPN_JJA_00500_002_90cl_1.00wgt_noAR_nest_corr_boots.txt"), limits);

  // One line per kept nest, the last kept first (j = 2 is pass-1 nest 3); none for nest 2.
  const std::vector<std::string> boot = s.records("boot_stats.txt");
  ASSERT_EQ(boot.size(), 2u);
  EXPECT_EQ(boot[0].substr(0, 39), "     7  40.25 -105.50     2  1900  1989");
  EXPECT_EQ(boot[1].substr(0, 39), "     7  40.25 -105.50     1  1950  1989");
  EXPECT_EQ(boot[0].size(), 39u + 21u * 8u);
  EXPECT_FLOAT_EQ(field(boot[0], 39, 0), 3.105f); // nine values: the 5th
  EXPECT_FLOAT_EQ(field(boot[0], 39, 1), 3.101f);
  EXPECT_FLOAT_EQ(field(boot[0], 39, 2), 3.109f);
  EXPECT_FLOAT_EQ(field(boot[1], 39, 18), 1.706f); // RMSE median: mean of the 5th and 6th
  EXPECT_FLOAT_EQ(field(boot[1], 39, 19), 1.701f);
  EXPECT_FLOAT_EQ(field(boot[1], 39, 20), 1.709f);

  // Columns 23-43: nest 1's values over its years, nest 3's before, none after 1989.
  const vok::Mat<float> &o = s.sp.output;
  EXPECT_NEAR(o(61, 23), 1.1055f, 1e-6f); // 1960
  EXPECT_NEAR(o(61, 43), 1.709f, 1e-6f);
  EXPECT_NEAR(o(31, 23), 3.105f, 1e-6f); // 1930: nest 2 is masked
  EXPECT_NEAR(o(31, 26), 3.2055f, 1e-6f);
  EXPECT_EQ(o(91, 23), -99.99f); // 1990
  // Columns 44-51.
  const float row1[8] = {0.3f, 0.16f, -99.99f, -99.99f, -99.99f, -99.99f, -99.99f, -99.99f};
  const float row2[8] = {0.3f, 0.16f, 0.8f, 0.6f, 1.0f, 0.2f, 0.2f, 0.2f};
  const float row3[8] = {0.3f, 0.16f, 0.55f, 0.1f, 0.9f, 0.2f, 0.2f, 0.2f};
  for (int c = 44; c <= 51; ++c) {
    EXPECT_NEAR(o(1, c), row1[c - 44], 1e-6f) << c;
    EXPECT_NEAR(o(2, c), row2[c - 44], 1e-6f) << c;
    EXPECT_NEAR(o(3, c), row3[c - 44], 1e-6f) << c;
  }
  EXPECT_EQ(o(100, 44), -99.99f);
  for (int c = 1; c <= 22; ++c)
    EXPECT_EQ(o(50, c), -99.99f) << c; // other columns untouched
}

// Replicate 3 lacks the earliest nest: its table starts in 1950 (rows 1-40 nest 1, rows 41-50
// the continuation to 1999) and its columns of the stores end with 50 rows of -9.99; the
// other replicates start in 1900 with the observed table. Replicate k's leverage is k/100
// (replicate 3's 0.5) and its extrapolation limit 1 + k/100 (replicate 3's 1.5). Aligned on
// the last row, replicate 3's values belong to 1950-1989: they enter the medians there and
// not in 1901 or 1949, where the other nine replicates alone are summarised. The RECON
// store is left as it is (the replicate table aligns it).
TEST(BootstrapSummaries, ReplicatesThatStartLaterAreAlignedOnTheLastRow) {
  Stage s(10);
  s.stats.assign(11, 10, 3, vok::nest_missing);
  for (vok::Mat<float> *m : {&s.sp.rep_recon, &s.sp.rep_leverage, &s.sp.rep_extrap})
    m->assign(100, 11, vok::nest_missing);
  for (int p = 2; p <= 11; ++p) {
    const int k = p - 1;
    const bool late = k == 3;
    const int rows = late ? 50 : 100; // the replicate's own table, continuation included
    const int nest_rows = late ? 40 : 90;
    const float lev = late ? 0.5f : 0.01f * static_cast<float>(k);
    for (int r = 1; r <= rows; ++r) {
      s.sp.rep_recon(r, p) = 10.0f + static_cast<float>(r);
      s.sp.rep_leverage(r, p) = r <= nest_rows ? lev : vok::spliced_missing;
      s.sp.rep_extrap(r, p) = r <= nest_rows ? 1.0f + lev : vok::spliced_missing;
    }
  }
  const vok::Mat<float> recon_before = s.sp.rep_recon;
  s.sp.obs_leverage.assign(100, 0.3f);
  s.sp.obs_extrap.assign(100, 0.16f);
  s.run();

  // Median, 5% and 95% limit (positions 1 and 9 of NBOOT 10, the 9 clamped to the count).
  struct Row {
    int year;
    float med, lo, hi;
  };
  const Row rows[] = {
      // nine replicates: 0.01 0.02 0.04 .. 0.10, the 5th is the median
      {1901, 0.06f, 0.01f, 0.10f},
      {1949, 0.06f, 0.01f, 0.10f},
      // ten: 0.01 0.02 0.04 .. 0.10 0.5; median of the 5th and 6th, the 9th is 0.10
      {1950, 0.065f, 0.01f, 0.10f},
      {1988, 0.065f, 0.01f, 0.10f},
  };
  const vok::Mat<float> &o = s.sp.output;
  for (const Row &w : rows) {
    const int r = w.year - 1900 + 1;
    SCOPED_TRACE(testing::Message() << w.year);
    EXPECT_NEAR(o(r, 46), w.med, 1e-6f);
    EXPECT_NEAR(o(r, 47), w.lo, 1e-6f);
    EXPECT_NEAR(o(r, 48), w.hi, 1e-6f);
    EXPECT_NEAR(o(r, 49), 1.0f + w.med, 1e-6f);
    EXPECT_NEAR(o(r, 50), 1.0f + w.lo, 1e-6f);
    EXPECT_NEAR(o(r, 51), 1.0f + w.hi, 1e-6f);
  }
  // After the last reconstructed year no replicate has a leverage.
  for (int c = 46; c <= 51; ++c)
    EXPECT_EQ(o(91, c), -99.99f) << c;
  // Replicate 3's leverage now sits on its own years.
  EXPECT_EQ(s.sp.rep_leverage(51, 4), 0.5f);
  EXPECT_EQ(s.sp.rep_leverage(50, 4), -99.9f);
  for (int r = 1; r <= 100; ++r)
    for (int p = 1; p <= 11; ++p)
      ASSERT_EQ(s.sp.rep_recon(r, p), recon_before(r, p)) << r << " " << p;
}

// NBOOT below 10: parametric limits only, no statistics lines, the output table untouched;
// the nest-limit file stays connected, so a second slot's block follows the first.
TEST(BootstrapSummaries, ParametricOnlyAndBlocksFollowOneAnother) {
  Stage s(0);
  s.accepted = 2;
  s.sp.mask.assign(2, 1);
  s.run();
  s.pt.g = 8;
  s.accepted = 1;
  s.sp.mask.assign(1, 1);
  s.run();
  const std::vector<std::string> head = {
      "",
      "  ==> CORRELATIONS BETWEEN FIRST AND SUBSEQUENT NESTS",
      "",
      "                             PARAMETRIC LIMITS",
      "             NEST    ACTUAL    5% CL   95% CL",
  };
  std::vector<std::string> listing = head;
  for (const char *l :
       {"            2 vs 1    0.500    0.273    0.674", "", "   ==> FINAL NESTMASK:  1 1", "",
        "   ==> FINAL NUMBER OF NESTED REGRESSION MODELS:   2",
        "       / 1950  1989 / 1920  1989 /"})
    listing.push_back(l);
  listing.insert(listing.end(), head.begin(), head.end());
  for (const char *l :
       {"", "   ==> FINAL NESTMASK:  1", "", "   ==> FINAL NUMBER OF NESTED REGRESSION MODELS:   1",
        "       / 1950  1989 /"})
    listing.push_back(l);
  EXPECT_EQ(s.records("out.txt"), listing);

  const std::vector<std::string> file =
      s.records("PCPN_JJA_00500_002_90cl_1.00wgt_noAR_nest_corr_param.txt");
  const std::vector<std::string> block = {
      "",
      " " + std::string(99, '='),
      "",
      " Grid point:     7",
      "",
      "  Correlations Between First And Subsequent Nests",
      "                         Parametric Limits",
      "         Nest    Actual   05% CL   95% CL",
  };
  ASSERT_EQ(file.size(), 17u);
  for (std::size_t i = 0; i < block.size(); ++i) {
    EXPECT_EQ(file[i], block[i]) << i;
    EXPECT_EQ(file[9 + i], i == 3 ? " Grid point:     8" : block[i]) << i;
  }
  EXPECT_EQ(file[8], "        2 vs 1    0.500    0.273    0.674");
  EXPECT_TRUE(s.records("boot_stats.txt").empty());
  for (int c = 1; c <= 51; ++c)
    EXPECT_EQ(s.sp.output(10, c), -99.99f);
}

} // namespace
