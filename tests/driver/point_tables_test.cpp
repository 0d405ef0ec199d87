// The per-grid-point tables of a month slot on hand-built output tables whose series are
// straight lines, so that every filled column is known by hand (a straight line passes the
// cubic smoothing spline unchanged): the table without bootstrap, the bootstrap medians and
// limits, the replicate tables with a replicate that starts five years late, the
// back-transformed tables and which files a point leaves.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_mode.hpp"
#include "driver/limits.hpp"
#include "driver/point_tables.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::read_file;
using vok::test::ScratchDir;
using vok::test::split_crlf;

constexpr float miss = -99.99f;
constexpr float tol = 2e-4f;

// The line every series follows: 0.5 at 1900, rising 0.01 a year.
float line(int year) { return 0.5f + 0.01f * static_cast<float>(year - 1900); }

const std::string stem = "GP#7_45.25N_075.50W_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_";

// Reconstruction 1900-1999 (n = 100) with the observed continuation from 1990 (m = 90):
// RECON and its low-pass on the line, CRNS 16 over 1900-1989, the observed climate
// 1950-1999 on the line, PREDINT 0.2, leverage 0.1 + r/1000 and extrapolation limit 0.5
// over rows 1..90.
struct Fixture {
  ScratchDir dir{ScratchDir::enter};
  vok::RunState st;
  vok::TestState ts;
  vok::PointState pt;
  vok::PointClimate pc;
  vok::SpliceState sp;

  explicit Fixture(int nboot = 0) {
    st.lim = vok::boot_limits;
    st.run_mode = vok::mode_reconstruct;
    st.month_codes[12] = "JJA";
    ts.line.dvar = "PDSI";
    ts.line.dist = 500;
    ts.line.mins = 10;
    ts.line.screen = 95;
    ts.line.wgt = 1.0f;
    ts.point_tables = 1;
    ts.nboot = nboot;
    pt.g = 7;
    pt.lat = 45.25f;
    pt.lon = -75.5f;
    pt.first_year = 1950;
    pt.nyears = 50;
    pt.last_year = 1999;
    pt.cal = {1950, 1979};
    pt.ver = {1980, 1989};
    pc.replicates.assign(50, 13, 1, 0.0f);
    for (int y = 1950; y <= 1999; ++y)
      pc.series(vok::season_slot, 0)[y - 1950] = line(y);
    sp.output.assign(100, 51, miss);
    sp.output_first = 1900;
    sp.output_rows = 100;
    sp.depth_max = 16.0f;
    for (Vec *v : {&sp.obs_leverage, &sp.obs_predint, &sp.obs_extrap})
      v->assign(100, miss);
    for (int r = 1; r <= 100; ++r) {
      sp.output(r, 1) = line(1899 + r);
      sp.output(r, 2) = line(1899 + r);
      sp.output(r, 4) = 20.0f;
      if (r <= 90) {
        sp.output(r, 3) = 16.0f;
        sp.obs_predint(r) = 0.2f;
        sp.obs_leverage(r) = 0.1f + 0.001f * static_cast<float>(r);
        sp.obs_extrap(r) = 0.5f;
      }
    }
    if (nboot >= 10) {
      // Replicate k (store column k + 1) = the line + 0.1 (k - 5.5): the median is the line,
      // the 5% limit (position 1) the line - 0.45, the 95% limit (position 9) + 0.35.
      sp.rep_recon.assign(100, nboot + 1, vok::nest_missing);
      for (int k = 1; k <= nboot; ++k)
        for (int r = 1; r <= 100; ++r)
          sp.rep_recon(r, k + 1) = line(1899 + r) + 0.1f * (static_cast<float>(k) - 5.5f);
      for (int r = 1; r <= 90; ++r) { // RMSEUP95 0.3, HATUP95 0.44: H = 0.3 x 1.2 = 0.36
        sp.output(r, 43) = 0.3f;
        sp.output(r, 48) = 0.44f;
      }
    }
  }
  ~Fixture() { vok::rl::close_all(); }
  using Vec = vok::Vec<float>;

  void run() { vok::point_tables(st, ts, pt, pc, vok::season_slot, sp); }
  float x(int r, int c) const { return sp.output(r, c); }

  std::set<std::string> files() const {
    std::set<std::string> s;
    for (const auto &e : fs::directory_iterator(dir.path()))
      s.insert(e.path().filename().string());
    return s;
  }
  std::vector<std::string> records(const std::string &ending) const {
    return split_crlf(read_file(dir / (stem + ending)));
  }
};

// F10.d of a value, as the replicate tables write it.
std::string f10(float v, int d) {
  char b[32];
  std::snprintf(b, sizeof b, "%10.*f", d, static_cast<double>(v));
  return b;
}

// Column c of rows first..last equals want(year), or the missing code when want is null.
void expect_column(const Fixture &f, int c, int first, int last, float (*want)(int)) {
  for (int r = first; r <= last; ++r) {
    if (want == nullptr)
      EXPECT_EQ(f.x(r, c), miss) << "column " << c << " row " << r;
    else
      EXPECT_NEAR(f.x(r, c), want(1899 + r), tol) << "column " << c << " row " << r;
  }
}

TEST(PointTables, WithoutBootstrapEveryColumnByHand) {
  Fixture f;
  f.run();
  EXPECT_EQ(f.files(), std::set<std::string>{stem + "recon.txt"});
  // ACT and its low-pass at the climate rows 51..100 only.
  expect_column(f, 11, 1, 50, nullptr);
  expect_column(f, 12, 1, 50, nullptr);
  expect_column(f, 11, 51, 100, line);
  expect_column(f, 12, 51, 100, line);
  // Prediction limits and their low-passes over rows 1..90, missing after.
  for (int r = 1; r <= 90; ++r) {
    const float y = line(1899 + r);
    EXPECT_NEAR(f.x(r, 13), 0.2f, tol) << r;
    EXPECT_NEAR(f.x(r, 14), y - 0.2f, tol) << r;
    EXPECT_NEAR(f.x(r, 15), y + 0.2f, tol) << r;
    EXPECT_NEAR(f.x(r, 16), 0.2f, tol) << r;
    EXPECT_NEAR(f.x(r, 17), y - 0.2f, tol) << r;
    EXPECT_NEAR(f.x(r, 18), y + 0.2f, tol) << r;
    EXPECT_EQ(f.x(r, 19), 0.1f + 0.001f * static_cast<float>(r)) << r;
    EXPECT_EQ(f.x(r, 20), 0.5f) << r;
  }
  for (int c = 13; c <= 20; ++c)
    expect_column(f, c, 91, 100, nullptr);
  // The file: a header and one record per year 1900..1999, RECON in its first field.
  const auto rec = f.records("recon.txt");
  ASSERT_EQ(rec.size(), 101u);
  for (int r = 1; r <= 100; ++r) {
    EXPECT_EQ(std::stoi(rec[r].substr(0, 5)), 1899 + r);
    EXPECT_NEAR(std::stof(rec[r].substr(5, 12)), line(1899 + r), 6e-4f) << rec[r];
  }
  EXPECT_EQ(rec[1].find("NaN"), std::string::npos);
}

// A reconstruction that ends before the later of the calibration and verification last
// years leaves missing rows at the end of the prediction columns: their low-passes are
// smoothed over the rows that hold values and stay missing only on the missing rows.
TEST(PointTables, MissingRowsDoNotBlankTheLowPass) {
  Fixture f;
  for (int r = 81; r <= 90; ++r)
    f.sp.obs_predint(r) = miss;
  f.run();
  for (int r = 1; r <= 80; ++r) {
    EXPECT_NEAR(f.x(r, 16), 0.2f, tol) << r;
    EXPECT_NEAR(f.x(r, 17), line(1899 + r) - 0.2f, tol) << r;
    EXPECT_NEAR(f.x(r, 18), line(1899 + r) + 0.2f, tol) << r;
  }
  for (int c = 16; c <= 18; ++c)
    expect_column(f, c, 81, 100, nullptr);
}

TEST(PointTables, BootstrapMediansAndLimitsByHand) {
  Fixture f(10);
  f.run();
  EXPECT_EQ(f.files(), (std::set<std::string>{stem + "boots.txt", stem + "recon.txt"}));
  expect_column(f, 11, 1, 100, line); // the median on rows 1..90, RECON after
  expect_column(f, 16, 1, 100, line);
  for (int r = 1; r <= 90; ++r) {
    const float y = line(1899 + r);
    for (int c : {12, 17})
      EXPECT_NEAR(f.x(r, c), y - 0.45f, tol) << c << " " << r;
    for (int c : {13, 18})
      EXPECT_NEAR(f.x(r, c), y + 0.35f, tol) << c << " " << r;
    for (int c : {14, 19})
      EXPECT_NEAR(f.x(r, c), y - 0.81f, tol) << c << " " << r;
    for (int c : {15, 20})
      EXPECT_NEAR(f.x(r, c), y + 0.71f, tol) << c << " " << r;
  }
  for (int c : {12, 13, 14, 15, 17, 18, 19, 20})
    expect_column(f, c, 91, 100, nullptr);
  expect_column(f, 21, 1, 50, nullptr);
  expect_column(f, 22, 1, 50, nullptr);
  expect_column(f, 21, 51, 100, line);
  expect_column(f, 22, 51, 100, line);

  // Replicate table: header, then year and the ten replicates under F10.3.
  const auto rec = f.records("boots.txt");
  ASSERT_EQ(rec.size(), 101u);
  std::string head = " year       1";
  for (int k = 2; k <= 10; ++k) {
    const std::string num = std::to_string(k);
    head += std::string(10 - num.size(), ' ') + num;
  }
  EXPECT_EQ(rec[0], head);
  for (int r = 1; r <= 100; r += 33) {
    char year[8];
    std::snprintf(year, sizeof year, "%5d", 1899 + r);
    std::string want = year;
    for (int k = 1; k <= 10; ++k)
      want += f10(line(1899 + r) + 0.1f * (static_cast<float>(k) - 5.5f), 3);
    EXPECT_EQ(rec[r], want);
  }
  EXPECT_EQ(f.records("recon.txt").size(), 101u);
}

// Replicate 10 starts five years late: its store column ends with five -9.99. Aligned, it
// shows -99.9 in rows 1..5 and its years line up with the others; rows 1..5 take the
// median and limits of nine replicates. CRNS 4 before 1950 against the depth maximum 16
// doubles the distance of both limits from the median there. No summaries of the nest
// statistics (columns 43 and 48 missing): no prediction limits, and no NaN. With the power
// transformation on (power 0.5) the back-transformed tables follow: squares, and the
// missing code where a limit is negative (no square of a transformed value is negative).
TEST(PointTables, LateReplicateAlignedAndLimitsWidenedByDepth) {
  Fixture f(10);
  for (int r = 1; r <= 100; ++r) {
    f.sp.rep_recon(r, 11) = r <= 95 ? line(1904 + r) + 0.45f : vok::nest_missing;
    f.sp.output(r, 43) = miss;
    f.sp.output(r, 48) = miss;
    if (r <= 50)
      f.sp.output(r, 3) = 4.0f;
  }
  f.pt.power_switch = 1;
  f.pt.power = 0.5f;
  f.run();
  EXPECT_EQ(f.files(), (std::set<std::string>{stem + "boots.txt", stem + "recon.txt",
                                              stem + "iptrecon.txt", stem + "iptboots.txt"}));
  struct Row {
    int first, last;
    float med, lo, hi; // offsets from the line
  };
  for (const Row &w : {Row{1, 5, -0.05f, -0.85f, 0.75f}, Row{6, 50, 0.0f, -0.9f, 0.7f},
                       Row{51, 90, 0.0f, -0.45f, 0.35f}}) {
    for (int r = w.first; r <= w.last; ++r) {
      const float y = line(1899 + r);
      // The median and limits were back-transformed into columns 5..7 (x^2).
      // A limit within rounding of 0 may come out on either side of it.
      const auto expect_square = [r](float got, float v) {
        if (std::fabs(v) < 1e-5f)
          EXPECT_TRUE(got == miss || std::fabs(got) < 1e-3f) << r << " " << got;
        else
          EXPECT_NEAR(got, v < 0.0f ? miss : v * v, 1e-3f) << r;
      };
      expect_square(f.x(r, 5), y + w.med);
      expect_square(f.x(r, 6), y + w.lo);
      expect_square(f.x(r, 7), y + w.hi);
      EXPECT_EQ(f.x(r, 8), miss) << r; // PRELO_05%
      EXPECT_EQ(f.x(r, 9), miss) << r; // PREUP_95%
    }
  }
  for (const char *ending : {"recon.txt", "iptrecon.txt"}) {
    const std::string text = read_file(f.dir / (stem + ending));
    EXPECT_EQ(text.find("NaN"), std::string::npos) << ending;
    EXPECT_EQ(split_crlf(text).size(), 101u) << ending;
  }
  // Replicate 10 in the replicate tables: -99.9 in 1900..1904, its own years after.
  const auto rec = f.records("boots.txt");
  const auto ipt = f.records("iptboots.txt");
  ASSERT_EQ(rec.size(), 101u);
  ASSERT_EQ(ipt.size(), 101u);
  EXPECT_EQ(ipt[0], rec[0]);
  for (int r = 1; r <= 100; ++r) {
    const float v = line(1899 + r) + 0.45f;
    EXPECT_EQ(rec[r].substr(95, 10), r <= 5 ? "   -99.900" : f10(v, 3)) << r;
    EXPECT_EQ(ipt[r].substr(95, 10), r <= 5 ? "   -99.900" : f10(v * v, 3)) << r;
    const float v1 = line(1899 + r) - 0.45f;
    EXPECT_NEAR(std::stof(ipt[r].substr(5, 10)), v1 < 0.0f ? -99.9f : v1 * v1, 6e-4f)
        << r; // ties at .0025
  }
}

// The back-transformed table without bootstrap takes its columns from 1, 2, 3, 4, 11, 12,
// 14, 15, 17, 18; a power of exactly 1.0 gives the "ipt" name to both tables, so only the
// back-transformed one remains.
TEST(PointTables, BackTransformedTableWithoutBootstrap) {
  {
    Fixture f;
    f.pt.power_switch = 1;
    f.pt.power = 0.5f;
    f.run();
    EXPECT_EQ(f.files(), (std::set<std::string>{stem + "recon.txt", stem + "iptrecon.txt"}));
    for (int r = 1; r <= 100; ++r) {
      const float y = line(1899 + r);
      EXPECT_NEAR(f.x(r, 1), y * y, 1e-4f) << r;
      EXPECT_NEAR(f.x(r, 2), y * y, 1e-4f) << r;
      EXPECT_EQ(f.x(r, 3), r <= 90 ? 16.0f : -99.0f) << r; // rounded by the writer
      EXPECT_EQ(f.x(r, 5) == miss, r <= 50) << r;
      if (r > 50) {
        EXPECT_NEAR(f.x(r, 5), y * y, 1e-4f) << r;
        EXPECT_NEAR(f.x(r, 6), y * y, 1e-3f) << r;
      }
      if (r <= 90) {
        EXPECT_NEAR(f.x(r, 7), (y - 0.2f) * (y - 0.2f), 1e-4f) << r;
        EXPECT_NEAR(f.x(r, 8), (y + 0.2f) * (y + 0.2f), 1e-4f) << r;
        EXPECT_NEAR(f.x(r, 9), (y - 0.2f) * (y - 0.2f), 1e-3f) << r;
        EXPECT_NEAR(f.x(r, 10), (y + 0.2f) * (y + 0.2f), 1e-3f) << r;
      } else {
        for (int c = 7; c <= 10; ++c)
          EXPECT_EQ(f.x(r, c), miss) << r;
      }
    }
  }
  {
    Fixture f(10);
    f.pt.power_switch = 1;
    f.pt.power = 1.0f;
    f.run();
    EXPECT_EQ(f.files(), (std::set<std::string>{stem + "iptrecon.txt", stem + "iptboots.txt"}));
  }
}

// No file without the per-point tables switch, outside run mode 0, or before any pass left
// its output table.
TEST(PointTables, NothingWrittenWhenNotAsked) {
  for (int c = 0; c < 3; ++c) {
    Fixture f(10);
    if (c == 0)
      f.ts.point_tables = 0;
    if (c == 1)
      f.st.run_mode = vok::mode_scan_correlations;
    if (c == 2)
      f.sp.output_rows = 0;
    f.run();
    EXPECT_TRUE(f.files().empty()) << c;
  }
}

// Decimals of the replicate tables: the signed mean of replicate 1 in transformed units,
// the largest absolute value back-transformed (with a wider header from 1000).
TEST(PointTables, ReplicateTableDecimals) {
  struct Case {
    float v;     // every value of every replicate
    float power; // 0: transformation off
    const char *ending;
    int width, decimals;
    const char *head;
  };
  const Case cases[] = {
      {99.9f, 0.0f, "boots.txt", 10, 3, " year       1"},
      {150.0f, 0.0f, "boots.txt", 10, 2, " year       1"},
      {1500.0f, 0.0f, "boots.txt", 10, 1, " year       1"},
      {-500.0f, 0.0f, "boots.txt", 10, 3, " year       1"},
      {20.0f, 0.5f, "iptboots.txt", 10, 2, " year       1"},          // 400
      {40.0f, 0.5f, "iptboots.txt", 11, 1, " year        1"},         // 1600
      {9.0f, 0.5f, "iptboots.txt", 10, 3, " year       1"},           // 81
      {vok::nest_missing, 0.0f, "boots.txt", 10, 3, " year       1"}, // no value: -99.9
  };
  for (const Case &c : cases) {
    Fixture f(10);
    for (int k = 2; k <= 11; ++k)
      for (int r = 1; r <= 100; ++r)
        f.sp.rep_recon(r, k) = c.v;
    if (c.power > 0.0f) {
      f.pt.power_switch = 1;
      f.pt.power = c.power;
    }
    f.run();
    const auto rec = f.records(c.ending);
    ASSERT_EQ(rec.size(), 101u) << c.v;
    EXPECT_EQ(rec[0].substr(0, std::string(c.head).size()), c.head) << c.v;
    const float shown = c.v == vok::nest_missing ? -99.9f : c.power > 0.0f ? c.v * c.v : c.v;
    char want[32];
    std::snprintf(want, sizeof want, "%*.*f", c.width, c.decimals, static_cast<double>(shown));
    EXPECT_EQ(rec[1].substr(5, static_cast<std::size_t>(c.width)), want) << c.v;
    EXPECT_EQ(rec[1].size(), 5u + 10u * static_cast<std::size_t>(c.width)) << c.v;
  }
}

} // namespace
