// The splicing stage of a pass on hand-built nests whose reconstructions are straight lines,
// so the spliced, continued and low-passed series are known exactly (a straight line passes
// the cubic smoothing spline unchanged): the earlier nest winning where nests overlap, the
// continuation with the observed climate, a nest dropped by the mask and the mask report, a
// pass with no accepted nest, a failed variance stabilisation, the decadal blocks on their
// units, and the replicate store.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "driver/limits.hpp"
#include "driver/splicing_stage.hpp"
#include "support/test_support.hpp"

namespace {

using vok::test::ConsoleCapture;
using vok::test::ScratchDir;

// The line every fixture is built on: 0.5 at 1900, rising 0.01 a year.
float line(int year) { return 0.5f + 0.01f * static_cast<float>(year - 1900); }

// A grid point with climate 1900-1999 (the observed season follows the line), calibration
// 1950-1979, verification 1980-1989, and the nest table nest 1 = 1950-1989, nest 2 =
// 1900-1989. add_nest fills the accepted nests.
struct Fixture {
  ScratchDir dir;
  vok::RunState st;
  vok::RunSettings rs;
  vok::TestState ts;
  vok::PointState pt;
  vok::PointClimate pc;
  vok::NestPass pass;
  vok::NestTable nests{2};
  vok::NestPassState ps;
  vok::SpliceState sp;

  Fixture() {
    st.lim = vok::boot_limits;
    rs.min_nest_corr = 0.5f;
    ts.line.dvar = "PCPN";
    pt.g = 7;
    pt.lat = -12.5f;
    pt.lon = 0.0f;
    pt.first_year = 1900;
    pt.nyears = 100;
    pt.last_year = 1999;
    pt.cal = {1950, 1979};
    pt.ver = {1980, 1989};
    pc.replicates.assign(100, 13, 11, 0.0f);
    for (int y = 1900; y <= 1999; ++y)
      pc.series(vok::season_slot, 0)[y - 1900] = line(y);
    pass.kboot = 1;
    pass.slot = vok::season_slot;
    pass.month_code = "JJA";
    nests.set(1, 1950, 1989);
    nests.set(2, 1900, 1989);
    ps.start_pass(90, 2);
    EXPECT_TRUE(vok::rl::open(vok::units::nest_screen, dir.file("nest_screen.txt"),
                              vok::rl::Status::unknown));
  }
  ~Fixture() { vok::rl::close_all(); }

  // Accepted nest c over first..last: RECON from `recon`, CRNS, CORES and leverage constant.
  void add_nest(int c, int first, int last, const std::function<float(int)> &recon, float crns,
                float cores, float leverage) {
    ps.accepted = c;
    ps.accepted_years.set(c, first, last);
    ps.accepted_identity(c) = c;
    vok::PerYearNests &py = ps.per_year;
    for (int i = 1; i <= last - first + 1; ++i) {
      py.recon(i, c) = recon(first + i - 1);
      py.crns(i, c) = crns;
      py.cores(i, c) = cores;
      for (vok::Mat<float> *t : {&py.crsq, &py.cvre, &py.vrsq, &py.vre, &py.vce, &py.rmse})
        (*t)(i, c) = 0.1f * static_cast<float>(c);
      py.leverage(i, c) = leverage;
      py.predint(i, c) = 2.0f * leverage;
      py.extrap(i, c) = 0.16f;
    }
  }

  // Nest 1 on the line; nest 2 on the line before 1950 and on `overlap` from 1950.
  void two_nests(const std::function<float(int)> &overlap) {
    add_nest(1, 1950, 1989, line, 5.0f, 12.5f, 0.1f);
    add_nest(
        2, 1900, 1989, [&](int y) { return y < 1950 ? line(y) : overlap(y); }, 2.0f, 3.4f, 0.3f);
  }

  void run() { vok::splice_pass(vok::SpliceInputs{st, rs, ts, pt, pc, pass, nests, 2}, ps, sp); }

  std::vector<std::string> records(const std::string &name) {
    return vok::test::split_crlf(vok::test::read_file(dir.file(name)));
  }
};

TEST(SplicingStage, EarlierNestWinsContinuationAndLowPassOfALine) {
  Fixture f;
  // Nest 2 lies 1.0 above the line where nest 1 exists: r = 1, kept, but nest 1 wins there.
  f.two_nests([](int y) { return line(y) + 1.0f; });
  f.run();
  const vok::SpliceState &sp = f.sp;
  EXPECT_EQ(sp.first, 1900);
  EXPECT_EQ(sp.last, 1999);
  ASSERT_EQ(sp.rows, 100);
  EXPECT_EQ(sp.kept, 2);
  for (int r = 1; r <= 100; ++r) {
    const int y = 1899 + r;
    EXPECT_FLOAT_EQ(sp.series(r), line(y)) << y; // spliced 1900-1989, observed 1990-1999
    EXPECT_NEAR(sp.lowpass(r), line(y), 2e-4f) << y;
    EXPECT_FLOAT_EQ(sp.staging(r, 1), sp.series(r));
    EXPECT_FLOAT_EQ(sp.staging(r, 2), sp.lowpass(r));
    // Columns other than RECON are not continued.
    const float crns = y < 1950 ? 2.0f : y <= 1989 ? 5.0f : -99.99f;
    const float lev = y < 1950 ? 0.3f : y <= 1989 ? 0.1f : -99.99f;
    EXPECT_FLOAT_EQ(sp.table(r, vok::recon_col::crns), crns) << y;
    EXPECT_FLOAT_EQ(sp.staging(r, 3), crns) << y;
    EXPECT_FLOAT_EQ(sp.obs_leverage(r), lev) << y;
    EXPECT_FLOAT_EQ(sp.obs_predint(r), y <= 1989 ? 2.0f * lev : -99.99f) << y;
  }
  EXPECT_EQ(sp.mask(1), 1);
  EXPECT_EQ(sp.mask(2), 1);
  EXPECT_EQ(sp.nest1_years, 40);
  EXPECT_EQ(sp.accepted_before_mask, 2);
  EXPECT_NEAR(sp.nest_corr(1, 1), 1.0f, 1e-5f);
}

TEST(SplicingStage, NestBelowTheMinimumCorrelationIsDroppedAndReported) {
  Fixture f;
  f.two_nests([](int y) { return 3.0f - line(y); }); // r = -1 over nest 1's years
  f.run();
  const vok::SpliceState &sp = f.sp;
  EXPECT_EQ(sp.mask(2), 0);
  EXPECT_EQ(sp.kept, 1);
  EXPECT_EQ(sp.first, 1950);
  EXPECT_EQ(sp.last, 1999);
  ASSERT_EQ(sp.rows, 50);
  for (int r = 1; r <= 50; ++r)
    EXPECT_FLOAT_EQ(sp.series(r), line(1949 + r));
  EXPECT_NEAR(sp.nest_corr(1, 1), -1.0f, 1e-5f);
  vok::rl::close(vok::units::nest_screen);
  const auto rec = f.records("nest_screen.txt");
  ASSERT_GE(rec.size(), 7u);
  EXPECT_EQ(rec[0], "");
  EXPECT_EQ(rec[1], " Grid point:     7   First NestMask:  1 1");
  EXPECT_EQ(rec[2], " Correlation threshold between nest #1 and the rest:  0.50");
  EXPECT_EQ(rec.back(), " Grid point:     7   Final NestMask:  1 0");
}

TEST(SplicingStage, PassWithoutAcceptedNestIsMissingOverTheLastNestVisited) {
  Fixture f;
  f.two_nests(line);
  f.run(); // a full reconstruction first: none of it may leak into the next slot
  f.pass.slot = 1;
  f.pass.month_code = "JAN";
  f.ps.start_pass(90, 2); // pass 1 of the next slot accepts nothing
  f.ts.save_switch = 1;
  for (int u = vok::units::dec_first; u <= vok::units::dec_recs; ++u)
    ASSERT_TRUE(vok::rl::open(u, f.dir.file("dec" + std::to_string(u)), vok::rl::Status::unknown));
  f.run();
  const vok::SpliceState &sp = f.sp;
  EXPECT_EQ(sp.first, 1900);
  EXPECT_EQ(sp.last, 1989);
  ASSERT_EQ(sp.rows, 90);
  for (int r = 1; r <= 90; ++r) {
    EXPECT_FLOAT_EQ(sp.series(r), -99.99f);
    EXPECT_FLOAT_EQ(sp.staging(r, 1), -99.99f);
    EXPECT_FLOAT_EQ(sp.obs_leverage(r), -99.99f);
    EXPECT_FLOAT_EQ(sp.output(r, 1), -99.99f);
  }
  vok::rl::close_all();
  const auto rec = f.records("dec40");
  ASSERT_EQ(rec.size(), 10u); // heading and 9 decades
  EXPECT_EQ(rec[0],
            " PCPN GRID POINT #    7  --  LAT 12.50S   LON   0.00E  --  JAN  --  1900  1989");
  std::string missing = " 1900";
  for (int i = 0; i < 10; ++i)
    missing += "   -99.990";
  EXPECT_EQ(rec[1], missing);
}

TEST(SplicingStage, FailedStabilisationKeepsTheUnstabilisedSeries) {
  Fixture f;
  f.rs.stab_period = 100;
  // A constant nest: every deviation is 0, so the spline of their sizes is not positive.
  f.add_nest(
      1, 1950, 1989, [](int) { return 2.0f; }, 5.0f, 12.5f, 0.1f);
  ConsoleCapture con;
  f.run();
  EXPECT_NE(con.text().find("  100-YR SPLINE <0 FOR VARIANCE STABILIZATION AT YR:    1"),
            std::string::npos)
      << con.text();
  const vok::SpliceState &sp = f.sp;
  ASSERT_EQ(sp.rows, 50); // 1950-1989 stabilised (40 rows), 1990-1999 observed
  for (int r = 1; r <= 50; ++r) {
    const float want = r <= 40 ? 2.0f : line(1949 + r);
    EXPECT_FLOAT_EQ(sp.series(r), want) << r;
    EXPECT_FLOAT_EQ(sp.table(r, vok::recon_col::recon), want) << r;
    EXPECT_TRUE(std::isfinite(sp.lowpass(r))) << r;
  }
}

TEST(SplicingStage, DecadalBlocksOnTheirUnits) {
  Fixture f;
  f.ts.save_switch = 1;
  f.pt.power_switch = 1;
  f.pt.power = 0.5f; // back-transform: the square
  for (int u = vok::units::dec_first; u <= vok::units::dec_recs; ++u)
    ASSERT_TRUE(vok::rl::open(u, f.dir.file("dec" + std::to_string(u)), vok::rl::Status::unknown));
  ASSERT_TRUE(
      vok::rl::open(vok::units::dec_iptrecs, f.dir.file("dec46"), vok::rl::Status::unknown));
  f.two_nests(line);
  f.run();
  EXPECT_FLOAT_EQ(f.sp.depth_max, 5.0f);
  for (int c = 1; c <= 10; ++c)
    for (int r = 1; r <= 100; ++r)
      ASSERT_FLOAT_EQ(f.sp.output(r, c), f.sp.staging(r, c));
  vok::rl::close_all();

  const std::string head =
      "GRID POINT #    7  --  LAT 12.50S   LON   0.00E  --  JJA  --  1900  1999";
  struct Case {
    int unit;
    std::string heading, row, row_prefix;
  };
  const std::string rep5 =
      "     5.0     5.0     5.0     5.0     5.0     5.0     5.0     5.0     5.0     5.0";
  const std::string miss =
      "  -100.0  -100.0  -100.0  -100.0  -100.0  -100.0  -100.0  -100.0  -100.0  -100.0";
  const Case cases[] = {
      {40, " PCPN " + head,
       " 1900     0.500     0.510     0.520     0.530     0.540     0.550     0.560     0.570"
       "     0.580     0.590",
       ""},
      {46, " PCPN " + head, "", " 1900     0.250     0.260     0.270"},
      {32, " PCPN " + head, " 1950" + rep5, ""},               // CRNS, f8.1
      {33, " PCPN " + head, "", " 1950    13.0    13.0"},      // CORES 12.5 rounds up
      {34, " PCPN  " + head, "", " 1950     0.100     0.100"}, // two blanks
      {39, " PCPN " + head, "", " 1900     0.200     0.200"},  // RMSE of nest 2
  };
  for (const Case &c : cases) {
    const auto rec = f.records("dec" + std::to_string(c.unit));
    ASSERT_EQ(rec.size(), 11u) << c.unit;
    EXPECT_EQ(rec[0], c.heading) << c.unit;
    const std::string &row = c.unit == 32 || c.unit == 33 || c.unit == 34 ? rec[6] : rec[1];
    if (!c.row.empty())
      EXPECT_EQ(row, c.row) << c.unit;
    else
      EXPECT_EQ(row.substr(0, c.row_prefix.size()), c.row_prefix) << c.unit;
  }
  // After the spliced years the counts are missing (-99.99 printed at one decimal).
  EXPECT_EQ(f.records("dec32")[10], " 1990" + miss);
}

TEST(SplicingStage, ReplicatePassFillsItsOwnColumnAndKeepsThePassOneRecords) {
  Fixture f;
  f.ts.nboot = 10;
  f.two_nests(line);
  f.run();
  ASSERT_EQ(f.sp.rep_recon.cols(), 11);
  // Replicate 1: nest 2 moved up by 0.25 before 1950 and leverage changed.
  f.pass.kboot = 2;
  f.two_nests(line);
  for (int i = 1; i <= 90; ++i) {
    f.ps.per_year.leverage(i, 2) = 0.7f;
    if (i <= 50)
      f.ps.per_year.recon(i, 2) += 0.25f;
  }
  f.run();
  const vok::SpliceState &sp = f.sp;
  for (int r = 1; r <= 100; ++r) {
    const int y = 1899 + r;
    EXPECT_FLOAT_EQ(sp.rep_recon(r, 2), y < 1950 ? line(y) + 0.25f : line(y)) << y;
    EXPECT_FLOAT_EQ(sp.rep_recon(r, 1), -9.99f);
    EXPECT_FLOAT_EQ(sp.rep_recon(r, 3), -9.99f);
    EXPECT_FLOAT_EQ(sp.rep_leverage(r, 2), y < 1950 ? 0.7f : y <= 1989 ? 0.1f : -99.99f) << y;
    EXPECT_FLOAT_EQ(sp.obs_leverage(r), y < 1950 ? 0.3f : y <= 1989 ? 0.1f : -99.99f) << y;
  }
  EXPECT_NEAR(sp.nest_corr(1, 2), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(sp.nest_corr(1, 3), -9.99f);
}

} // namespace

namespace {

// A stabilised series is rescaled to the pass's target over the calibration years; the
// observed years after the periods are not touched.
TEST(SplicingStage, StabilisedSeriesTakesTheTargetOverTheCalibration) {
  Fixture f;
  f.rs.stab_period = 100;
  f.ps.target_mean = 1.0f;
  f.ps.target_sd = 0.5f;
  f.add_nest(
      1, 1950, 1989, [](int y) { return 1.0f + 0.4f * std::sin(0.7f * static_cast<float>(y)); },
      5.0f, 12.5f, 0.1f);
  ConsoleCapture con;
  f.run();
  EXPECT_EQ(con.text(), "");
  const vok::SpliceState &sp = f.sp;
  ASSERT_EQ(sp.rows, 50);
  double sum = 0.0, sq = 0.0;
  for (int r = 1; r <= 30; ++r) // 1950-1979
    sum += sp.series(r);
  const double mean = sum / 30.0;
  for (int r = 1; r <= 30; ++r)
    sq += (sp.series(r) - mean) * (sp.series(r) - mean);
  EXPECT_NEAR(mean, 1.0, 1e-5);
  EXPECT_NEAR(std::sqrt(sq / 29.0), 0.5, 1e-5);
  for (int r = 41; r <= 50; ++r)
    EXPECT_FLOAT_EQ(sp.series(r), line(1949 + r));
  for (int r = 1; r <= 50; ++r)
    EXPECT_FLOAT_EQ(sp.table(r, vok::recon_col::recon), sp.series(r));
}

// In monthly mode pass 1 of a month fills its column of the monthly tables: RECONS holds the
// back-transformed series, and the month's and the point's years are recorded.
TEST(SplicingStage, MonthlyTablesTakeTheMonthsColumn) {
  Fixture f;
  f.ts.monthly = 'Y';
  f.ts.save_switch = 1;
  f.pt.power_switch = 1;
  f.pt.power = 0.5f;
  for (int u = vok::units::dec_first; u <= vok::units::dec_recs; ++u)
    ASSERT_TRUE(vok::rl::open(u, f.dir.file("dec" + std::to_string(u)), vok::rl::Status::unknown));
  ASSERT_TRUE(
      vok::rl::open(vok::units::dec_iptrecs, f.dir.file("dec46"), vok::rl::Status::unknown));
  for (int m : {1, 3}) {
    for (int y = 1900; y <= 1999; ++y)
      f.pc.series(m, 0)[y - 1900] = line(y);
    f.pass.slot = m;
    f.pass.month_code = m == 1 ? "JAN" : "MAR";
    f.ps.start_pass(90, 2);
    if (m == 1)
      f.two_nests(line);
    else
      f.add_nest(1, 1950, 1989, line, 5.0f, 12.5f, 0.1f);
    f.run();
  }
  const vok::MonthlyTables &mt = f.sp.monthly;
  EXPECT_EQ(mt.month_first(1), 1900);
  EXPECT_EQ(mt.month_last(1), 1999);
  EXPECT_EQ(mt.month_first(3), 1950);
  EXPECT_EQ(mt.month_last(3), 1999);
  EXPECT_EQ(mt.point_first, 1900);
  EXPECT_EQ(mt.point_last, 1999);
  // The months are never transformed: RECONS holds each month's reconstruction as it is.
  EXPECT_FLOAT_EQ(mt.t[0](1, 1), line(1900));
  EXPECT_FLOAT_EQ(mt.t[0](1, 3), line(1950));
  EXPECT_FLOAT_EQ(mt.t[1](1, 1), 2.0f);   // NCRNS
  EXPECT_FLOAT_EQ(mt.t[2](1, 3), 13.0f);  // NCORES rounded
  EXPECT_FLOAT_EQ(mt.t[1](1, 2), -99.9f); // a month not run
  EXPECT_FLOAT_EQ(mt.t[8](51, 1), 0.1f);  // RMS of nest 1 in 1950
  vok::rl::close_all();
  const auto rec = f.records("dec40");
  ASSERT_EQ(rec.size(), 11u + 6u);
  EXPECT_EQ(rec[11],
            " PCPN GRID POINT #    7  --  LAT 12.50S   LON   0.00E  --  MAR  --  1950  1999");
  EXPECT_TRUE(f.records("dec46").empty()); // no back-transformed block of a month
}

} // namespace

namespace {

// The mask set on pass 1 follows the nests, not their places: a replicate in which the
// middle nest gets no model keeps pass-1 nest 3 (now its second accepted nest) and files its
// correlation with nest 1 in nest 3's row.
TEST(SplicingStage, ReplicateMissingAMiddleNestKeepsTheMaskOfEachNest) {
  Fixture f;
  f.ts.nboot = 10;
  const auto fill3 = [&f](bool middle) {
    f.ps.start_pass(90, 3);
    f.add_nest(1, 1960, 1989, line, 6.0f, 12.5f, 0.1f);
    int c = 1;
    if (middle) // anti-correlated with nest 1: masked
      f.add_nest(
          ++c, 1930, 1989, [](int y) { return 3.0f - line(y); }, 4.0f, 3.4f, 0.2f);
    f.add_nest(++c, 1900, 1989, line, 2.0f, 3.4f, 0.3f);
    f.ps.accepted_identity(c) = 3;
  };
  fill3(true);
  f.run();
  ASSERT_EQ(f.sp.mask.size(), 3);
  EXPECT_EQ(f.sp.mask(2), 0);
  EXPECT_EQ(f.sp.kept, 2);
  EXPECT_NEAR(f.sp.nest_corr(1, 1), -1.0f, 1e-5f);
  EXPECT_NEAR(f.sp.nest_corr(2, 1), 1.0f, 1e-5f);

  f.pass.kboot = 2;
  fill3(false);
  f.run();
  EXPECT_EQ(f.sp.kept, 2);
  EXPECT_EQ(f.sp.first, 1900);
  EXPECT_FLOAT_EQ(f.sp.table(1, vok::recon_col::crns), 2.0f);
  EXPECT_FLOAT_EQ(f.sp.nest_corr(1, 2), -9.99f);
  EXPECT_NEAR(f.sp.nest_corr(2, 2), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(f.sp.rep_recon(1, 2), line(1900));
}

} // namespace
