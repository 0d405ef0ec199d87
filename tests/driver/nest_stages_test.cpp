// The nest stages: the statistics lines of a nest against gfortran-printed records of the same
// formats, the order-0 drop and when it writes, backtracking, reddening against R's recursive
// filter, prediction intervals and extrapolation limits, and a synthetic nest run through
// calibration, verification and acceptance. Reference values: tests/oracles/nest_stages_oracle
// .f90 (records), .R (reddening), .py (closed forms, probabilities).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "driver/nest_acceptance.hpp"
#include "driver/nest_calibration.hpp"
#include "driver/nest_verification.hpp"
#include "stats/components.hpp"
#include "stats/moments.hpp"
#include "support/test_support.hpp"

namespace {

using vok::test::ConsoleCapture;
using vok::test::ScratchDir;

const float nanf = std::numeric_limits<float>::quiet_NaN();

// Every unit the nest stages write, connected to files of a scratch folder; the console is
// captured.
class Units {
public:
  Units() {
    for (int u : {11, 18, 25, 27, 31, 59})
      EXPECT_TRUE(vok::rl::open(u, dir_.file("u" + std::to_string(u)), vok::rl::Status::unknown));
  }
  ~Units() {
    for (int u : {11, 18, 25, 27, 31, 59})
      vok::rl::close(u);
  }
  // Records written on `unit` so far (the unit is closed; reopened it would be truncated).
  std::vector<std::string> records(int unit) {
    vok::rl::close(unit);
    return vok::test::split_crlf(vok::test::read_file(dir_.file("u" + std::to_string(unit))));
  }
  std::string console() { return con_.text(); }

private:
  ScratchDir dir_;
  ConsoleCapture con_;
};

// Records printed by tests/oracles/nest_stages_oracle.f90.
const std::string order0_stats =
    "    17  37.25 -105.75  JJA    3  1700  1990   245   24   12    0    0    0 -9.990  -9.990 "
    "-9.990 -9.990  -9.990  -9.990  0.412 -9.990  -9.990 -9.990 -9.990  -9.990  -9.990";
const std::string order0_first = " 37.25 -105.75  -9.990  -9.990  -9.990  -9.990  -9.990";
const std::string order0_summary = "     5    17  37.25 -105.75  JJA    3  1700  1990   245   24"
                                   "    7    0    0  --- NO VARIANCE CALIBRATED, NORD = 0 ---";
const std::string order0_boot =
    "     5    17  37.25 -105.75  JJA    3  1700  1990   245   24   12    0    0    0 -9.990  "
    "-9.990 -9.990 -9.990  -9.990  -9.990  0.412 -9.990  -9.990 -9.990 -9.990  -9.990  -9.990";
const std::string model_line =
    "    17  37.25 -105.75  JJA    1  1750  1990   245   24   12   11    3    2  0.512   0.487  "
    "  NaN -0.250   0.205-150.200  0.412  0.550   0.500  0.040  0.100-150.200  -0.500    12.346";
const std::string summary_line = "     5    17  37.25 -105.75  JJA    1  1750  1990   245   24   "
                                 "12   11    3    2  0.550   0.500   30  0.040  0.100 -99.999  "
                                 "-0.500    12.346";
const std::string stats_line_1 = " 37.25 -105.75   0.550     NaN     NaN     NaN   0.123    12.346";
const std::string stats_line_2 = "-41.50  172.25     NaN   0.250   0.300   0.200   0.100       NaN";

// Run state of a nest of grid point 17 (position 5 of the process list), season "JJA".
struct Fixture {
  vok::RunSettings rs;
  vok::TestState ts;
  vok::PointState pt;
  Fixture() {
    rs.order_choice = 1;
    rs.backtrack = "YES";
    ts.number = 1;
    ts.scale_text = "YES";
    pt.k = 5;
    pt.g = 17;
    pt.lat = 37.25f;
    pt.lon = -105.75f;
  }
  vok::NestContext context(int kboot, int nboot, int nests) const {
    vok::NestContext ctx{rs, ts, pt, {}};
    ctx.pass.kboot = kboot;
    ctx.pass.nboot = nboot;
    ctx.pass.month_code = "JJA";
    ctx.pass.ar1 = 0.412f;
    ctx.pass.dis = 245.7f;
    ctx.pass.nsr = 24;
    ctx.pass.ncols = 12;
    ctx.pass.nests = nests;
    return ctx;
  }
};

// ---- statistics lines ---------------------------------------------------------------

TEST(NestLines, OrderZeroLinesOfAListingPass) {
  Fixture fx;
  Units u;
  vok::NestYears nest{3, 1700, 1990, 0};
  vok::NestModel md;
  md.m = 7;
  vok::NestLineStats s;
  s.crsq = 0.5f; // reset to missing by the drop
  vok::NestPassState ps;
  vok::drop_nest(fx.context(1, 0, 3), nest, md, s, ps);
  EXPECT_EQ(s.crsq, vok::nest_missing);
  EXPECT_EQ(u.records(18), std::vector<std::string>{order0_stats});
  EXPECT_EQ(u.records(25), std::vector<std::string>{order0_first});
  EXPECT_EQ(u.records(27), std::vector<std::string>{order0_summary});
  EXPECT_EQ(u.console(), order0_summary + "\n");
  EXPECT_TRUE(u.records(59).empty());
}

// The model-statistics files (18, 25, 27) take the order-0 lines of pass 1 only, also with
// NBOOT 10; a replicate's line goes to the console and the bootstrap statistics file.
TEST(NestLines, OrderZeroLinesOfLaterPasses) {
  Fixture fx;
  struct Case {
    int nboot, kboot;
    bool listing, boot;
  };
  for (const Case c : {Case{20, 5, false, true}, Case{10, 2, false, true},
                       Case{10, 1, true, false}, Case{0, 1, true, false}}) {
    SCOPED_TRACE(c.nboot * 100 + c.kboot);
    Units u;
    vok::NestYears nest{3, 1700, 1990, 0};
    vok::NestModel md;
    md.m = 7;
    vok::NestLineStats s;
    vok::NestPassState ps;
    vok::drop_nest(fx.context(c.kboot, c.nboot, 3), nest, md, s, ps);
    std::string console;
    if (c.listing)
      console += order0_summary + "\n";
    if (c.boot)
      console += "\n Kboot:   " + std::to_string(c.kboot) + "\n" + order0_summary + "\n";
    EXPECT_EQ(u.console(), console);
    for (int unit : {18, 25, 27})
      EXPECT_EQ(u.records(unit).size(), c.listing ? 1u : 0u) << unit;
    EXPECT_EQ(u.records(59),
              c.boot ? std::vector<std::string>{order0_boot} : std::vector<std::string>{});
  }
}

TEST(NestLines, OrderZeroWritesNothingUnlessLastAndNoneAccepted) {
  Fixture fx;
  struct Case {
    int number, nests, accepted;
  };
  for (const Case c : {Case{2, 3, 0}, Case{3, 3, 1}, Case{1, 2, 0}}) {
    Units u;
    vok::NestYears nest{c.number, 1700, 1990, 0};
    vok::NestModel md;
    vok::NestLineStats s;
    s.crsq = 0.25f;
    vok::NestPassState ps;
    ps.accepted = c.accepted;
    vok::drop_nest(fx.context(2, 10, c.nests), nest, md, s, ps);
    EXPECT_EQ(s.crsq, 0.25f);
    EXPECT_EQ(u.console(), "");
    for (int unit : {18, 25, 27, 59})
      EXPECT_TRUE(u.records(unit).empty()) << unit;
  }
}

vok::NestLineHead line_head() {
  vok::NestLineHead h;
  h.lat = 37.25f;
  h.lon = -105.75f;
  h.month = "JJA";
  h.mod = 1;
  h.first = 1750;
  h.last = 1990;
  h.dis = vok::distance_field(245.7f);
  h.nsr = 24;
  h.ntr = 12;
  h.eig = 11;
  h.ev1 = 3;
  h.ord = 2;
  return h;
}

vok::NestLineStats line_stats() {
  vok::NestLineStats s;
  s.wrsq = 0.512f;
  s.wcvre = 0.4871f;
  s.wr2 = nanf;
  s.wrr = -0.25f;
  s.wre = 0.2049f;
  s.wce = -150.2f;
  s.crsq = 0.55f;
  s.cvre = 0.5f;
  s.vr2 = 0.04f;
  s.vrr = 0.1f;
  s.vre = -150.2f;
  s.vce = -0.5f;
  s.rmse = 12.3456f;
  return s;
}

TEST(NestLines, ModelAndSummaryLinesMatchGfortran) {
  Units u;
  vok::write_model_line(18, 17, line_head(), line_stats(), 0.4125f);
  vok::write_model_line(59, 4, line_head(), line_stats(), 0.4125f);
  vok::write_summary_line(27, 5, 17, line_head(), line_stats(), 30.0f);
  EXPECT_EQ(u.records(18), std::vector<std::string>{model_line});
  std::string boot = model_line;
  boot.replace(0, 6, "     4");
  EXPECT_EQ(u.records(59), std::vector<std::string>{boot});
  // VRE -150.2 shows as -99.999 in the summary line only.
  EXPECT_EQ(u.records(27), std::vector<std::string>{summary_line});
}

TEST(NestLines, StatisticsLineCodesMissingAndInsignificantValues) {
  Units u;
  float coded[6];
  vok::NestLineStats s;
  s.crsq = 0.55f;
  s.cvre = -0.02f;
  s.vr2 = 0.04f; // 30 years: P = 0.145
  s.vre = -150.2f;
  s.vce = 0.123f;
  s.rmse = 12.3456f;
  vok::write_statistics_line(25, 37.25f, -105.75f, s, 30.0f, coded);
  EXPECT_EQ(coded[1], -99.9f);
  EXPECT_EQ(coded[2], -99.9f);
  EXPECT_EQ(coded[3], -99.9f);
  EXPECT_EQ(coded[5], 12.3456f);
  s = vok::NestLineStats{};
  s.crsq = nanf;
  s.cvre = 0.25f;
  s.vr2 = 0.30f;
  s.vre = 0.2f;
  s.vce = 0.1f;
  s.rmse = -99.9f;
  vok::write_statistics_line(25, -41.5f, 172.25f, s, 30.0f, coded);
  EXPECT_EQ(u.records(25), (std::vector<std::string>{stats_line_1, stats_line_2}));
}

TEST(NestLines, VerificationRsqCodedWhenNotSignificant) {
  // One-tailed t probabilities from scipy (nest_stages_oracle.py).
  struct Case {
    float vrsq, nyv;
    bool coded;
  };
  for (const Case c : {Case{0.04f, 30, true}, Case{0.05f, 30, true}, Case{0.07f, 30, false},
                       Case{0.30f, 30, false}, Case{0.15f, 12, true}, Case{0.0f, 30, true},
                       Case{-0.2f, 30, true}}) {
    Units u;
    float coded[6];
    vok::NestLineStats s;
    s.vr2 = c.vrsq;
    vok::write_statistics_line(25, 0.0f, 0.0f, s, c.nyv, coded);
    EXPECT_EQ(coded[2] == -99.9f, c.coded) << c.vrsq << " over " << c.nyv;
  }
}

// ---- closed forms -------------------------------------------------------------------

TEST(NestClosedForms, PredictionIntervalAndExtrapolationLimit) {
  struct Pi {
    float rmse, lev, want;
  };
  for (const Pi c : {Pi{0.5f, 0.21f, 0.902f}, Pi{12.3456f, 0.0f, 20.246784f}, Pi{2.0f, 3.0f, 6.56f},
                     Pi{0.75f, 0.0625f, 1.2678549f}})
    EXPECT_FLOAT_EQ(vok::prediction_halfwidth(c.rmse, c.lev), c.want);
  struct Ex {
    int K, n;
    float want;
  };
  for (const Ex c :
       {Ex{3, 50, 0.16f}, Ex{1, 30, 0.13333334f}, Ex{5, 7, 1.7142857f}, Ex{10, 100, 0.22f}})
    EXPECT_FLOAT_EQ(vok::extrapolation_limit(c.K, c.n), c.want);
}

// ---- backtracking and reddening -----------------------------------------------------

TEST(NestVerification, BacktrackingChoosesEarliestBestSignedValue) {
  struct Case {
    std::vector<float> v;
    int want;
  };
  const std::vector<Case> cases = {
      {{0.31f, 0.35f, 0.35f, 0.29f}, 2}, // the earliest of equal values
      {{-0.20f, -0.01f}, 2},             // signed: nearest zero wins among negatives
      {{0.5f}, 1},
      {{nanf, 0.10f, nanf}, 2}, // an undefined value never wins
      {{nanf, nanf}, 0},        // none defined: order 0 (the nest is dropped)
      {{-1000.0f, -999.9f}, 0}, // nothing above the start value
  };
  for (const Case &c : cases)
    EXPECT_EQ(vok::backtrack_order(c.v.data(), static_cast<int>(c.v.size())), c.want);
}

TEST(NestVerification, ReddeningMatchesRecursiveFilter) {
  // R: filter(rev(w), phi, "recursive"), backcasts, filter(w, phi, "recursive", init).
  const std::vector<float> w = {0.31f, -0.42f, 1.05f, 0.12f, -0.88f, 0.47f,
                                0.03f, -1.21f, 0.66f, 0.29f, -0.14f, 0.92f};
  struct Case {
    std::vector<float> phi, want;
  };
  const std::vector<Case> cases = {
      {{0.5f},
       {0.3929150f, -0.2235425f, 0.9382288f, 0.5891144f, -0.5854428f, 0.1772786f, 0.1186393f,
        -1.1506804f, 0.0846598f, 0.3323299f, 0.0261650f, 0.9330825f}},
      {{0.5f, -0.2f},
       {0.3403258f, -0.2614656f, 0.8512020f, 0.5978941f, -0.7512933f, -0.0252255f, 0.1676459f,
        -1.1211319f, 0.0659048f, 0.5471788f, 0.1204084f, 0.8707685f}},
      {{0.6f, -0.3f, 0.1f},
       {0.3548386f, -0.2313396f, 0.8144267f, 0.7135417f, -0.7193369f, -0.0942220f, 0.2606220f,
        -1.0972939f, -0.0859851f, 0.5936593f, 0.1322617f, 0.8126607f}},
  };
  for (const Case &c : cases) {
    std::vector<float> x = w, s1(w.size() + 8), s2(w.size() + 8);
    vok::redden(x.data(), static_cast<int>(x.size()), c.phi.data(), static_cast<int>(c.phi.size()),
                s1.data(), s2.data());
    for (std::size_t i = 0; i < x.size(); ++i)
      EXPECT_NEAR(x[i], c.want[i], 2e-6) << "p " << c.phi.size() << " year " << i + 1;
  }
  std::vector<float> zero(12, 0.0f), s1(20), s2(20);
  const float phi = 0.5f;
  vok::redden(zero.data(), 12, &phi, 1, s1.data(), s2.data());
  for (float v : zero)
    EXPECT_EQ(v, 0.0f);
}

// ---- a synthetic nest through the three stages ----------------------------------------

// Nest 1900-1959 (N = 60) of m predictors; climate years 1900-1959, calibration 1930-1959,
// verification 1900-1929. The predictors share one signal, which drives the climate, so the
// first component carries it.
struct SyntheticNest {
  Fixture fx;
  int N = 60, m = 4, n = 30;
  std::vector<float> climate;
  vok::NestPredictors set;
  vok::LaggedMatrix lm;
  vok::Vec<float> scorr;
  float climate_ar[13] = {0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 0};

  // Deterministic noise in [-0.5, 0.5) from an integer hash of (i, j).
  static float noise(int i, int j) {
    std::uint32_t h =
        static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFu) / 65536.0f - 0.5f;
  }
  explicit SyntheticNest(bool constant_verification = false) {
    fx.pt.first_year = 1900;
    fx.pt.nyears = N;
    fx.pt.last_year = 1959;
    fx.pt.cal = {1930, 1959};
    fx.pt.ver = {1900, 1929};
    fx.pt.prewhitening = {1930, 1959};
    vok::Mat<float> raw(N, m);
    for (int t = 1; t <= N; ++t)
      for (int j = 1; j <= m; ++j)
        raw(t, j) = 1.0f + noise(t, 9) + 0.5f * noise(t, j);
    climate.resize(static_cast<std::size_t>(N));
    for (int t = 1; t <= N; ++t)
      climate[static_cast<std::size_t>(t - 1)] = 10.0f + 3.0f * noise(t, 9) + 0.4f * noise(t, 17);
    if (constant_verification) {
      // The calibration mean in every verification year: the standardised predictand is
      // exactly 0 there, so its correlation with any reconstruction is undefined.
      float mean = 0.0f, sd = 0.0f;
      vok::meansd(climate.data() + 30, 30, mean, sd, 0);
      std::fill(climate.begin(), climate.begin() + 30, mean);
    }
    set.m = m;
    set.k = std::min(m, n - 1);
    set.values = raw;
    set.counts.assign(N, m, 3);
    set.corr.assign(m, 0.5f);
    set.means.assign(m);
    set.sd.assign(m);
    set.cal.assign(n, m);
    for (int j = 1; j <= m; ++j)
      for (int t = 1; t <= n; ++t)
        set.cal(t, j) = raw(30 + t, j);
    set.eigenvectors.assign(m, m);
    set.eigenvalues.assign(m);
    vok::corrmat(set.cal, set.corr.data(), n, m, set.means.data(), set.sd.data(), set.eigenvectors,
                 0, 0.0f, 0, 72);
    vok::Vec<float> work(m);
    int mm = m;
    vok::pcaeig(set.eigenvectors, set.eigenvalues.data(), work.data(), mm, 0, 72);
    for (int j = 1; j <= m; ++j)
      for (int t = 1; t <= N; ++t)
        set.values(t, j) = (raw(t, j) - set.means(j)) / set.sd(j);
    lm.size(N, m);
    lm.ncols = m;
    for (int j = 1; j <= m; ++j) {
      // Header line layout: code, site id, species, years, latitude and longitude degrees
      // and minutes (columns 35-37, 39-40, 43-46, 48-49), site name from column 53.
      lm.labels(j) = vok::rl::fixlen(
          "CO    CO001    PIPO   1800  1990   37 30  -105 45   SITE " + std::to_string(j), 90);
      lm.distances(j) = 100.0f * static_cast<float>(j);
    }
    scorr.assign(m, 0.5f);
  }
};

struct StageRun {
  vok::NestModel md;
  vok::NestFit fit;
  vok::NestPassState ps;
  vok::NestStores stores;
  bool calibrated = false, verified = false;
};

// Runs nest 1 of a pass of `nests` nests through the three stages.
void run_nest(SyntheticNest &sn, vok::NestContext ctx, vok::NestYears &nest, StageRun &r,
              bool start = true) {
  if (start)
    r.ps.start_pass(sn.N, ctx.pass.nests);
  r.ps.nest_table.assign(ctx.pass.nests);
  vok::Vec<float> pred(sn.N);
  for (int i = 1; i <= sn.N; ++i)
    pred(i) = sn.climate[static_cast<std::size_t>(i - 1)];
  vok::ScreenedColumns cols{&sn.lm, &sn.scorr};
  r.calibrated = vok::calibrate_nest(ctx, nest, sn.set, pred, cols, r.md, r.fit, r.ps);
  if (!r.calibrated)
    return;
  r.verified = vok::verify_nest(ctx, nest, r.md, pred, sn.climate_ar, r.fit, r.ps);
  if (!r.verified)
    return;
  vok::accept_nest(ctx, nest, r.md, sn.climate.data(), r.fit, r.ps, r.stores);
}

double mean_of(const float *x, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i)
    s += x[i];
  return s / n;
}
double sd_of(const float *x, int n) {
  const double m = mean_of(x, n);
  double s = 0;
  for (int i = 0; i < n; ++i)
    s += (x[i] - m) * (x[i] - m);
  return std::sqrt(s / (n - 1));
}

TEST(NestStages, AcceptedNestIsScaledToTheClimateAndFiled) {
  SyntheticNest sn;
  sn.fx.ts.predictor_ar = sn.fx.ts.predictand_ar = 1;
  Units u;
  StageRun r;
  vok::NestYears nest{1, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 1), nest, r);
  ASSERT_TRUE(r.calibrated);
  ASSERT_TRUE(r.verified);
  EXPECT_EQ(r.ps.accepted, 1);
  EXPECT_EQ(nest.identity, 1);
  EXPECT_EQ(r.ps.nest_table.first(1), 1900);
  EXPECT_EQ(r.ps.accepted_years.last(1), 1959);
  // SCALE 2: the calibration-year mean and s.d. of the climate.
  const float *cal = sn.climate.data() + 30;
  EXPECT_NEAR(mean_of(r.fit.recon.data() + 30, 30), mean_of(cal, 30), 1e-4);
  EXPECT_NEAR(sd_of(r.fit.recon.data() + 30, 30), sd_of(cal, 30), 1e-4);
  EXPECT_GT(r.fit.stats.crsq, 0.5f);
  for (int i = 1; i <= sn.N; ++i) {
    EXPECT_EQ(r.ps.per_year.recon(i, 1), r.fit.recon(i));
    EXPECT_EQ(r.ps.per_year.cores(i, 1), 12.0f);
    EXPECT_EQ(r.ps.per_year.crns(i, 1), 4.0f);
    EXPECT_EQ(r.ps.per_year.extrap(i, 1), vok::extrapolation_limit(r.fit.order, 30));
    EXPECT_EQ(r.ps.per_year.predint(i, 1),
              vok::prediction_halfwidth(r.fit.stats.rmse, r.md.leverage(i)));
  }
  // Leverages of the calibration years sum to the order ordsel selected (trace of the hat
  // matrix over the calibration rows).
  double trace = 0;
  for (int i = 31; i <= 60; ++i)
    trace += r.md.leverage(i);
  EXPECT_NEAR(trace, r.md.order, 1e-3);
  EXPECT_EQ(r.ps.ar[0], 0.3f); // AR1: the climate's coefficient after the reddening
  EXPECT_EQ(u.records(18).size(), 1u);
  EXPECT_EQ(u.records(25).size(), 1u);
  EXPECT_EQ(u.records(27).size(), 1u);
  EXPECT_EQ(u.records(31).size(), 5u); // header and one record per screened column
  const auto l = u.records(11);
  int backtrack_lines = 0;
  for (const auto &rec : l)
    backtrack_lines += rec.find("WILL BE USED FOR RECONSTRUCTION ORDER:") != std::string::npos;
  EXPECT_EQ(backtrack_lines, 1);
}

TEST(NestStages, ChronologyUseRecordMarksPositionSeparators) {
  SyntheticNest sn;
  Units u;
  StageRun r;
  vok::NestYears nest{1, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 1), nest, r);
  ASSERT_TRUE(r.verified);
  const auto use = u.records(31);
  ASSERT_EQ(use.size(), 5u);
  EXPECT_EQ(use[0].substr(0, 40), "     LAT      LON     CORR     BETA    \xB1");
  // Columns 33-49 of the label with ':' in its columns 38 and 47, then CORR.
  EXPECT_EQ(use[1].substr(0, 26), "   37:30  -105:45    0.500");
  EXPECT_EQ(use[1].substr(use[1].size() - 42), "    SITE 1" + std::string(32, ' '));
}

TEST(NestStages, BacktrackingWithNoDefinedRsqDropsTheNest) {
  // A verification climate constant over the verification years: no step has a defined
  // signed r squared, so the nest is dropped as order 0, and as the last nest of a pass with
  // none accepted it writes the order-0 lines.
  SyntheticNest sn(true);
  Units u;
  StageRun r;
  r.ps.target_mean = 1000.0f;
  vok::NestYears nest{1, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 1), nest, r);
  ASSERT_TRUE(r.calibrated);
  EXPECT_FALSE(r.verified);
  EXPECT_EQ(r.ps.accepted, 0);
  const auto l18 = u.records(18);
  ASSERT_EQ(l18.size(), 1u);
  EXPECT_EQ(l18[0].substr(69, 5), "    0"); // ORD
  EXPECT_NE(u.console().find("--- NO VARIANCE CALIBRATED, NORD = 0 ---"), std::string::npos);
}

TEST(NestStages, ScalingTargetComesFromTheFirstAcceptedNest) {
  // Nest 1 is dropped (no components: a failed eigen-analysis); nest 2 is the first accepted
  // nest, and with SCALE 1 it keeps its own scale whatever target an earlier pass left.
  SyntheticNest sn;
  sn.fx.ts.scale_text = " NO";
  Units u;
  StageRun r;
  r.ps.start_pass(sn.N, 2);
  r.ps.target_mean = 1000.0f;
  r.ps.target_sd = 50.0f;
  vok::NestPredictors failed = sn.set;
  failed.k = 0;
  std::swap(sn.set, failed);
  vok::NestYears nest1{1, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 2), nest1, r, false);
  EXPECT_FALSE(r.calibrated);
  std::swap(sn.set, failed);
  vok::NestYears nest2{2, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 2), nest2, r, false);
  ASSERT_TRUE(r.verified);
  EXPECT_EQ(nest2.identity, 1);
  EXPECT_NEAR(r.ps.target_mean, mean_of(sn.climate.data() + 30, 30), 1e-3);
  EXPECT_NEAR(mean_of(r.fit.recon.data() + 30, 30), r.ps.target_mean, 1e-3);
  // Nest 1, not the last nest, wrote no order-0 line; nest 2 its model-statistics line.
  const auto l18 = u.records(18);
  ASSERT_EQ(l18.size(), 1u);
  EXPECT_EQ(l18[0].substr(26, 5), "    2");
}

TEST(NestStages, LaterPassesStoreByIdentityAndWriteTheBootLineForIt) {
  SyntheticNest sn;
  Units u;
  StageRun r;
  r.stores.boot_stats.assign(21, 10, 3, vok::nest_missing);
  // Pass 5 of NBOOT 20: the pass runs the nests accepted at pass 1; this one was accepted
  // second there, and is the first accepted on this pass.
  vok::NestYears nest{2, 1900, 1959, 2};
  run_nest(sn, sn.fx.context(5, 20, 2), nest, r);
  ASSERT_TRUE(r.verified);
  EXPECT_EQ(r.ps.accepted_identity(1), 2);
  EXPECT_EQ(r.stores.boot_stats(5, 1, 2), r.fit.stats.crsq);
  EXPECT_EQ(r.stores.boot_stats(5, 7, 2), r.fit.stats.rmse);
  EXPECT_EQ(r.stores.boot_stats(5, 1, 1), vok::nest_missing);
  EXPECT_TRUE(u.records(59).empty()); // not the first nest accepted at pass 1
  EXPECT_TRUE(u.records(18).empty());
  EXPECT_EQ(u.console(), "");

  Units u2;
  StageRun r2;
  vok::NestYears first{1, 1900, 1959, 1};
  run_nest(sn, sn.fx.context(5, 20, 1), first, r2);
  const auto l59 = u2.records(59);
  ASSERT_EQ(l59.size(), 1u);
  EXPECT_EQ(l59[0].substr(0, 6), "     4");
}

} // namespace

namespace {

TEST(NestStages, EigenvalueTableNormalisesByTheMeanOfKeptEigenvalues) {
  // k = 3 with eigenvalues 1.8, 0.9, 0.3: mean 1.0, percents 60, 30, 10, PVP 1.8, 1.62,
  // 0.486 and one candidate (hand computation).
  SyntheticNest sn;
  sn.set.m = 3;
  sn.set.k = 3;
  sn.set.eigenvalues.assign(3);
  sn.set.eigenvalues(1) = 1.8f;
  sn.set.eigenvalues(2) = 0.9f;
  sn.set.eigenvalues(3) = 0.3f;
  sn.set.eigenvectors.assign(3, 3, 0.0f);
  for (int i = 1; i <= 3; ++i)
    sn.set.eigenvectors(i, i) = 1.0f;
  Units u;
  StageRun r;
  vok::NestYears nest{1, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 1), nest, r);
  EXPECT_EQ(r.md.p, 1);
  const auto l = u.records(11);
  ASSERT_GE(l.size(), 6u);
  const std::string t16(15, ' ');
  EXPECT_EQ(l[0], t16 + "ORDER   EIGENVALUE   VARIANCE   CUMULATIVE     GUIOT PVP");
  EXPECT_EQ(l[1], t16 + "    1      1.8000     60.0000     60.0000         1.8000");
  EXPECT_EQ(l[2], t16 + "    2      0.9000     30.0000     90.0000         1.6200");
  EXPECT_EQ(l[3], t16 + "    3      0.3000     10.0000    100.0000         0.4860");
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[5], std::string(26, ' ') + "EIGENVALUE ORDER CUTOFF CHOSEN:   1");
}

TEST(NestStages, ListingBlocksFollowThePassAndNboot) {
  struct Case {
    int kboot, nboot;
    bool eigen, steps, pass1_only;
  };
  const std::vector<std::string> step_keys = {"CALIBRATION PERIOD:", "VERIFICATION PERIOD:",
                                              "FINAL WHITE", "REDDEN TREE-RING", "FINAL RED"};
  const std::vector<std::string> pass1_keys = {"WILL BE USED FOR RECONSTRUCTION", "REWHITEN"};
  for (const Case c : {Case{1, 0, true, true, true}, Case{2, 10, false, true, false},
                       Case{3, 20, false, false, false}}) {
    SCOPED_TRACE(c.kboot * 100 + c.nboot);
    SyntheticNest sn;
    sn.fx.ts.predictor_ar = sn.fx.ts.predictand_ar = 1;
    Units u;
    StageRun r;
    vok::NestYears nest{1, 1900, 1959, 1};
    run_nest(sn, sn.fx.context(c.kboot, c.nboot, 1), nest, r);
    ASSERT_TRUE(r.verified);
    std::string listing;
    for (const auto &rec : u.records(11))
      listing += rec + "\n";
    EXPECT_EQ(listing.find("GUIOT PVP") != std::string::npos, c.eigen);
    for (const auto &key : step_keys)
      EXPECT_EQ(listing.find(key) != std::string::npos, c.steps) << key;
    for (const auto &key : pass1_keys)
      EXPECT_EQ(listing.find(key) != std::string::npos, c.pass1_only) << key;
    EXPECT_EQ(u.records(18).size(), c.kboot == 1 ? 1u : 0u);
  }
}

TEST(NestStages, WithoutArModellingNoWhiteningAndAr1IsZero) {
  SyntheticNest sn;
  Units u;
  StageRun r;
  r.ps.ar.fill(0.7f); // left by an earlier Test with AR modelling
  vok::NestYears nest{1, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 1), nest, r);
  ASSERT_TRUE(r.verified);
  std::string listing;
  for (const auto &rec : u.records(11))
    listing += rec + "\n";
  EXPECT_EQ(listing.find("REWHITEN"), std::string::npos);
  EXPECT_EQ(listing.find("REDDEN"), std::string::npos);
  const auto l18 = u.records(18);
  ASSERT_EQ(l18.size(), 1u);
  EXPECT_EQ(l18[0].substr(119, 7), "  0.000"); // AR1
}

TEST(NestStages, LaterNestsAreScaledToTheTarget) {
  // SCALE 1: the second accepted nest takes the target's mean and standard deviation over
  // the calibration years.
  SyntheticNest sn;
  sn.fx.ts.scale_text = " NO";
  Units u;
  StageRun r;
  r.ps.start_pass(sn.N, 2);
  vok::NestYears nest1{1, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 2), nest1, r, false);
  ASSERT_TRUE(r.verified);
  r.ps.target_mean = 5.0f;
  r.ps.target_sd = 2.0f;
  vok::NestYears nest2{2, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 2), nest2, r, false);
  ASSERT_EQ(r.ps.accepted, 2);
  EXPECT_NEAR(mean_of(r.fit.recon.data() + 30, 30), 5.0, 1e-5);
  EXPECT_NEAR(sd_of(r.fit.recon.data() + 30, 30), 2.0, 1e-5);
  EXPECT_EQ(r.ps.per_year.recon(1, 2), r.fit.recon(1));
  EXPECT_EQ(u.records(18).size(), 2u);
  EXPECT_EQ(u.records(25).size(), 1u); // the first accepted nest only
}

TEST(NestStages, SummaryTablesTakeTheFirstAcceptedNestOfPassOne) {
  struct Case {
    int slot, kboot;
    bool monthly;
  };
  for (const Case c : {Case{7, 1, true}, Case{13, 1, false}, Case{7, 2, false}}) {
    SyntheticNest sn;
    Units u;
    StageRun r;
    r.stores.test_summary.assign(6, 6, 2, -1.0f);
    vok::NestContext ctx = sn.fx.context(c.kboot, 20, 1);
    ctx.pass.slot = c.slot;
    vok::NestYears nest{1, 1900, 1959, 1};
    run_nest(sn, ctx, nest, r);
    ASSERT_TRUE(r.verified);
    const vok::NestLineStats &s = r.fit.stats;
    if (c.monthly) {
      EXPECT_EQ(r.stores.monthly(7, 1), s.crsq);
      EXPECT_EQ(r.stores.monthly(7, 6), s.rmse);
    } else {
      EXPECT_EQ(r.stores.monthly(7, 1), vok::nest_missing);
    }
    EXPECT_EQ(r.stores.test_summary(5, 1, 1), c.kboot == 1 ? s.crsq : -1.0f);
    EXPECT_EQ(r.stores.test_summary(5, 6, 1), c.kboot == 1 ? s.rmse : -1.0f);
  }
}

} // namespace

namespace {

TEST(NestStages, SmallNestMatchesNumpyPrincipalComponentRegression) {
  // nest_stages_oracle.py: 3 predictors over 1901-1912, calibration 1905-1912, two
  // candidate components entered in reverse order, order 2 by the t rule, SCALE 2.
  const std::vector<int> raw = {2252, 2746, 1196, 1222, 2204, 839,  3191, 2430, 2968,
                                2768, 1009, 4100, 1035, 1502, 1717, 1344, 2995, 719,
                                1270, 1812, 1545, 1353, 3138, 955,  2485, 2573, 1907,
                                1714, 1367, 2685, 2204, 2372, 2295, 1838, 2436, 1187};
  const std::vector<float> climate = vok::test::from1024(
      {11757, 9079, 10547, 6932, 4666, 10322, 6695, 9375, 10545, 4388, 7866, 8208});
  const std::vector<float> want = {10.296848f, 7.443007f, 9.417850f, 4.041699f,
                                   4.479565f,  9.658022f, 5.844329f, 9.750664f,
                                   9.559981f,  4.406301f, 8.124674f, 8.786816f};
  const std::vector<float> want_leverage = {0.237968f, 0.192027f, 1.451424f, 1.884478f,
                                            0.347957f, 0.280610f, 0.130612f, 0.241066f,
                                            0.367445f, 0.366584f, 0.226129f, 0.039596f};
  const int N = 12, m = 3, n = 8;
  Fixture fx;
  fx.rs.backtrack = "NO";
  fx.pt.first_year = 1901;
  fx.pt.nyears = N;
  fx.pt.cal = {1905, 1912};
  fx.pt.ver = {1901, 1904};
  vok::NestPredictors set;
  set.m = m;
  set.k = std::min(m, n - 1);
  set.values.assign(N, m);
  set.counts.assign(N, m, 1);
  set.cal.assign(n, m);
  for (int t = 1; t <= N; ++t)
    for (int j = 1; j <= m; ++j)
      set.values(t, j) =
          static_cast<float>(raw[static_cast<std::size_t>((t - 1) * m + j - 1)]) / 1024.0f;
  for (int t = 1; t <= n; ++t)
    for (int j = 1; j <= m; ++j)
      set.cal(t, j) = set.values(4 + t, j);
  set.corr.assign(m, 0.5f);
  set.means.assign(m);
  set.sd.assign(m);
  set.eigenvectors.assign(m, m);
  set.eigenvalues.assign(m);
  vok::corrmat(set.cal, set.corr.data(), n, m, set.means.data(), set.sd.data(), set.eigenvectors, 0,
               0.0f, 0, 72);
  vok::Vec<float> work(m);
  int mm = m;
  vok::pcaeig(set.eigenvectors, set.eigenvalues.data(), work.data(), mm, 0, 72);
  for (int j = 1; j <= m; ++j)
    for (int t = 1; t <= N; ++t)
      set.values(t, j) = (set.values(t, j) - set.means(j)) / set.sd(j);

  Units u;
  StageRun r;
  vok::NestContext ctx = fx.context(1, 0, 1);
  ctx.pass.ncols = m;
  r.ps.start_pass(N, 1);
  r.ps.nest_table.assign(1);
  vok::NestYears nest{1, 1901, 1912, 0};
  vok::Vec<float> pred(N);
  for (int i = 1; i <= N; ++i)
    pred(i) = climate[static_cast<std::size_t>(i - 1)];
  vok::ScreenedColumns cols{};
  ASSERT_TRUE(vok::calibrate_nest(ctx, nest, set, pred, cols, r.md, r.fit, r.ps));
  EXPECT_EQ(r.md.p, 2);
  EXPECT_EQ(r.md.entry(1), 2);
  EXPECT_EQ(r.md.order, 2);
  ASSERT_TRUE(vok::verify_nest(ctx, nest, r.md, pred, nullptr, r.fit, r.ps));
  vok::accept_nest(ctx, nest, r.md, climate.data(), r.fit, r.ps, r.stores);
  for (int i = 1; i <= N; ++i) {
    EXPECT_NEAR(r.fit.recon(i), want[static_cast<std::size_t>(i - 1)], 2e-5) << i;
    EXPECT_NEAR(r.md.leverage(i), want_leverage[static_cast<std::size_t>(i - 1)], 2e-5) << i;
  }
  EXPECT_NEAR(r.fit.stats.crsq, 0.937636f, 2e-5);
}

} // namespace

namespace {

TEST(NestStages, FailedEigenAnalysisDropsTheLastNestWithItsLines) {
  // k = 0 (the eigen-analysis failed): no candidate, order 0; as the only nest of the pass
  // it writes the order-0 lines, NTR being the screened columns on unit 18 and the nest's
  // predictors on the console.
  SyntheticNest sn;
  sn.set.k = 0;
  Units u;
  StageRun r;
  vok::NestYears nest{1, 1900, 1959, 0};
  run_nest(sn, sn.fx.context(1, 0, 1), nest, r);
  EXPECT_FALSE(r.calibrated);
  const auto l18 = u.records(18);
  ASSERT_EQ(l18.size(), 1u);
  EXPECT_EQ(l18[0].substr(49, 25), "   24   12    0    0    0");
  const std::string con = u.console();
  EXPECT_EQ(con.substr(55, 22), "   24    4    0    0  ");
  EXPECT_EQ(con.substr(77), "--- NO VARIANCE CALIBRATED, NORD = 0 ---\n");
  EXPECT_TRUE(u.records(31).empty()); // no chronology-use list for a dropped nest 1
}

} // namespace
