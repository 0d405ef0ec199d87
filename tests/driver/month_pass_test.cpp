// Month and pass loops: the nest head on a staggered-column fixture against numpy, the nests
// of pass 1 and their limit exit, the passes of NBOOT 0 and 20 over the fixture network of
// tests/fixtures/attempt, and the radius retry with its bound.
#include "driver/month_pass.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/param_file.hpp"
#include "driver/startup.hpp"
#include "stats/nests.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::count_of;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::write_file;

// ---- the nest head ----------------------------------------------------------------------

// The kept columns of tests/fixtures/month_pass/nest_head.txt as a screened lagged matrix on
// the axis 1880-1960: values where a column has years, -9.99 elsewhere; counts 10 + column.
struct Staggered {
  vok::LaggedMatrix lag;
  vok::Vec<float> scorr;
};

Staggered staggered_fixture() {
  std::ifstream in(vok::test::repo_root() / "tests" / "fixtures" / "month_pass" / "nest_head.txt");
  int ncols = 0, y0 = 0, y1 = 0;
  in >> ncols >> y0 >> y1;
  Staggered s;
  s.lag.size(y1 - y0 + 1, ncols);
  s.lag.ncols = ncols;
  s.scorr.assign(ncols, 0.0f);
  for (int j = 1; j <= ncols; ++j) {
    int f = 0, l = 0;
    float r = 0.0f;
    in >> f >> l >> r;
    s.lag.years.set(j, f, l);
    s.scorr(j) = r;
    for (int y = f; y <= l; ++y) {
      in >> s.lag.values(y - y0 + 1, j);
      s.lag.counts(y - y0 + 1, j) = 10 + j;
    }
  }
  s.lag.years.set(ncols + 1, y0, y1);
  EXPECT_TRUE(in.good());
  return s;
}

// numpy's values (tests/oracles/month_pass_oracle.py): calibration mean, population s.d.,
// the standardised (weighted, re-centred) value in 1910, 1935 and 1960 of each predictor.
struct HeadCase {
  float wgt;
  std::vector<std::vector<double>> predictors;
  std::vector<double> eigenvalues; // 1..5
  double eigen_sum;
};

const std::vector<HeadCase> head_cases = {
    {1.0f,
     {{1.2932, 0.2319431, -0.2895789, -0.4579046, 0.1259971},
      {1.431093, 0.2127165, -0.1894742, -0.6521388, -1.141023},
      {1.576707, 0.16052, -0.9533058, 0.0887685, 0.3464579},
      {1.823793, 0.1881712, 0.4838239, -0.001518918, -0.04387588},
      {2.004047, 0.1606575, -0.9084909, 0.1187101, -0.4651252},
      {2.16868, 0.1412595, 1.427467, 0.5014591, 0.8501749},
      {2.389407, 0.1401238, -0.0187582, -0.004884754, 0.01150075},
      {2.529427, 0.1518649, -0.3328034, 1.166884, 0.009935293},
      {2.759327, 0.1992773, 0.2201636, -0.1828902, -0.4875316},
      {2.985373, 0.1805139, -0.21846, -0.4975681, -0.04819075},
      {3.114593, 0.1217754, -0.9526157, 0.2956257, 0.1780732},
      {3.45832, 0.1542513, -0.1282003, 0.3836713, 0.8447063},
      {3.583293, 0.1851048, 0.3981784, -0.1614327, -0.3053673},
      {3.836547, 0.2361893, 0.5713909, 0.2804794, -0.2801011},
      {3.95224, 0.1928415, 0.1520354, -0.3249147, -0.4513171},
      {4.189973, 0.1897665, -0.3622063, 0.104487, -0.1995488},
      {4.487293, 0.1727768, 0.293282, 0.6356798, -0.7876519},
      {4.60016, 0.206816, -0.5309414, -0.250235, 0.6977986},
      {4.769547, 0.1797269, 0.1907953, -0.6889934, 0.2917053},
      {5.052613, 0.1977706, -0.2699499, 0.570241, -0.2184317}},
     {0.830409, 0.7184156, 0.5974226, 0.5322017, 0.4090399},
     4.332183},
    {0.0f,
     {{1.2932, 0.2319431, -1.291696, -1.81122, -0.009053801},
      {1.431093, 0.2127165, -0.3210533, -0.9763856, -1.668857},
      {1.576707, 0.16052, -1.844049, 0.1638013, 0.6603126},
      {1.823793, 0.1881712, 1.261121, -0.05417083, -0.1689594},
      {2.004047, 0.1606575, -2.271583, 0.1453611, -1.228369},
      {2.16868, 0.1412595, 2.826146, 1.145551, 1.778429},
      {2.389407, 0.1401238, -1.853409, -0.466064, 1.172486},
      {2.529427, 0.1518649, -0.4295043, 2.569871, 0.2559731},
      {2.759327, 0.1992773, 0.4098481, -0.1491724, -0.5716986},
      {2.985373, 0.1805139, -0.3588278, -1.19699, 0.1524913},
      {3.114593, 0.1217754, -2.462677, 1.103727, 0.7678624},
      {3.45832, 0.1542513, -0.6419403, 0.1152662, 0.7972706},
      {3.583293, 0.1851048, 1.384116, -0.3592203, -0.8076146},
      {3.836547, 0.2361893, 1.466422, 0.7068623, -0.7567944},
      {3.95224, 0.1928415, 0.4384945, -0.8646476, -1.210009},
      {4.189973, 0.1897665, -1.261937, 0.460179, -0.6617244},
      {4.487293, 0.1727768, 0.03708054, 0.652904, -1.907045},
      {4.60016, 0.206816, -1.638945, -0.9354204, 1.440604},
      {4.769547, 0.1797269, 0.4114766, -1.20876, 0.5973144},
      {5.052613, 0.1977706, -0.8176811, 1.293351, -0.6882384}},
     {3.127583, 2.91149, 2.801174, 2.244452, 2.049727},
     20.0},
};

// Nest 1910-1960, calibration 1946-1960: the twenty columns that start by 1910 are the
// predictors (the four later ones are not), k = min(20, 15 - 1) = 14; every predictor is
// standardised over the nest years with its calibration mean and population s.d., weighted
// by |r| (column 7's r of 0.004 by 0.01) and re-centred with WGT 1, neither with WGT 0.
TEST(NestHead, StaggeredColumnsAgainstNumpy) {
  const Staggered s = staggered_fixture();
  vok::NestYears nest;
  nest.number = 1;
  nest.first = 1910;
  nest.last = 1960;
  for (const HeadCase &c : head_cases) {
    SCOPED_TRACE(c.wgt);
    vok::NestPredictors set;
    vok::Vec<float> work;
    vok::nest_head(s.lag, s.scorr, nest, {1946, 1960}, c.wgt, set, work);
    ASSERT_EQ(set.m, 20);
    EXPECT_EQ(set.k, 14);
    ASSERT_EQ(set.values.rows(), 51);
    ASSERT_EQ(set.cal.rows(), 15);
    for (int p = 1; p <= 20; ++p) {
      const std::vector<double> &want = c.predictors[static_cast<std::size_t>(p - 1)];
      EXPECT_EQ(set.corr(p), s.scorr(p)) << p;
      EXPECT_NEAR(set.means(p), want[0], 2e-6 * want[0]) << p;
      EXPECT_NEAR(set.sd(p), want[1], 2e-5 * want[1]) << p;
      EXPECT_NEAR(set.values(1, p), want[2], 5e-5) << p;
      EXPECT_NEAR(set.values(26, p), want[3], 5e-5) << p;
      EXPECT_NEAR(set.values(51, p), want[4], 5e-5) << p;
      EXPECT_EQ(set.counts(1, p), 10 + p);
      EXPECT_EQ(set.counts(51, p), 10 + p);
      double sum = 0.0;
      for (int t = 1; t <= 51; ++t)
        sum += set.values(t, p);
      if (c.wgt != 0.0f) {
        EXPECT_NEAR(sum, 0.0, 2e-5) << p; // re-centred over the nest years
      }
    }
    for (int i = 1; i <= 5; ++i)
      EXPECT_NEAR(set.eigenvalues(i), c.eigenvalues[static_cast<std::size_t>(i - 1)], 2e-4) << i;
    double total = 0.0;
    for (int i = 1; i <= 20; ++i)
      total += set.eigenvalues(i);
    EXPECT_NEAR(total, c.eigen_sum, 2e-4 * c.eigen_sum);
  }
}

// ---- the nests of pass 1 ---------------------------------------------------------------

// A screened matrix with the given column years.
vok::LaggedMatrix columns(const std::vector<std::pair<int, int>> &years) {
  vok::LaggedMatrix lag;
  const int n = static_cast<int>(years.size());
  lag.size(1, n);
  lag.ncols = n;
  for (int j = 1; j <= n; ++j)
    lag.years.set(j, years[static_cast<std::size_t>(j - 1)].first,
                  years[static_cast<std::size_t>(j - 1)].second);
  return lag;
}

// nestyr's nests (first years falling), listed six pairs to a record; one kept column, or
// several lags of one chronology, give one nest from kept column 1.
TEST(FixNests, NestyrAndItsShortcuts) {
  vok::test::ConsoleCapture con;
  const vok::LaggedMatrix lag = columns({{1700, 1985},
                                         {1650, 1990},
                                         {1800, 1990},
                                         {1700, 1989},
                                         {1750, 1990},
                                         {1600, 1980},
                                         {1550, 1990},
                                         {1500, 1990}});
  vok::NestTable nests, want;
  vok::Vec<int> work, order(8);
  int count = 0;
  const auto rec = vok::test::unit_records(
      vok::units::listing, [&] { count = vok::fix_nests(lag, 4, 150, nests, work); });
  want.assign(8);
  int want_count = 0;
  vok::nestyr(lag.years, want, order, 8, want_count);
  ASSERT_EQ(count, want_count);
  ASSERT_EQ(count, 7);
  for (int i = 1; i <= count; ++i) {
    EXPECT_EQ(nests.first(i), want.first(i)) << i;
    EXPECT_EQ(nests.last(i), want.last(i)) << i;
  }
  const std::vector<std::string> expected = {
      "",
      "   ==> DETERMINE THE NUMBER OF NESTED REGRESSION MODELS",
      "",
      "   ==> NUMBER OF NESTED REGRESSION MODELS:   7",
      "       / 1800  1980 / 1750  1980 / 1700  1980 / 1650  1980 / 1600  1980 / 1550  1990 /",
      "       / 1500  1990 /"};
  EXPECT_EQ(rec, expected);

  for (int nsel : {1, 3}) {
    const vok::LaggedMatrix lags =
        columns(nsel == 1 ? std::vector<std::pair<int, int>>{{1700, 1988}, {1700, 1986}}
                          : std::vector<std::pair<int, int>>{{1720, 1989}});
    vok::test::unit_records(vok::units::listing,
                            [&] { EXPECT_EQ(vok::fix_nests(lags, nsel, 150, nests, work), 1); });
    EXPECT_EQ(nests.first(1), lags.years.first(1));
    EXPECT_EQ(nests.last(1), lags.years.last(1));
  }
}

// More nests than mxnest: the nests are listed in full, then the console message and the
// limit exit.
TEST(FixNests, LimitExit) {
  vok::test::ConsoleCapture con;
  const vok::LaggedMatrix lag = columns({{1800, 1990}, {1750, 1990}, {1700, 1990}});
  vok::NestTable nests;
  vok::Vec<int> work;
  std::optional<vok::EndKind> end;
  const auto rec = vok::test::unit_records(vok::units::listing, [&] {
    try {
      vok::fix_nests(lag, 3, 2, nests, work);
    } catch (const vok::RunEnd &e) {
      end = e.kind;
    }
  });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, vok::EndKind::limit);
  ASSERT_EQ(rec.size(), 5u);
  EXPECT_EQ(rec[4], "       / 1800  1990 / 1750  1990 / 1700  1990 /");
  EXPECT_EQ(con.text(), "\n"
                        " > You are trying to process too many nested models:       3  vs      2\n"
                        " > The program will not work. One way to fix this is to set the\n"
                        " > starting year of the chronologies used to an earlier date in the\n"
                        " > parameter file to reduce the number of nested models. Simple, huh?\n");
}

// ---- the loops over the fixture network --------------------------------------------------

const fs::path fixtures = vok::test::repo_root() / "tests" / "fixtures" / "attempt";

struct Line {
  int screen = 90, nboot = 0, armod = 0;
  std::string text() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 500, 1,
                  1800, 5, armod, 2, screen, 2, 2, 0, 1.0, 0, nboot);
    return buf;
  }
};

// The Test set-up of the fixture, the climate of its first grid point, its radius attempts
// and months, driven directly with the console in a file.
class Loops : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *f : {"climate.txt", "coords.txt", "headers.txt", "!AB.crns", "CD.crns"})
      fs::copy_file(fixtures / f, dir_ / f);
  }
  void TearDown() override { vok::rl::close_all(); }

  // Sets up the Test of `line` (fixed lines changed by `changes`: line number, text) and the
  // climate of the first grid point.
  void begin(const Line &line, const std::vector<std::pair<int, std::string>> &changes = {}) {
    vok::rl::close_all();
    st_ = {};
    rs_ = {};
    lists_ = {};
    run_ = {};
    ts_ = {};
    pt_ = {};
    pc_ = {};
    at_ = {};
    mp_ = {};
    pass_ = {};
    write_file(dir_ / "params.txt",
               edited_params(fixtures / "params.txt", changes, {line.text()}, "\n"));
    vok::init_run_state(st_);
    st_.lim = vok::boot_limits;
    ASSERT_TRUE(vok::rl::open(8, "params.txt", vok::rl::Status::old));
    vok::rdparm(st_, rs_, lists_);
    vok::init_test_run(rs_, lists_, run_);
    ASSERT_TRUE(vok::begin_test(st_, rs_, lists_, run_, ts_));
    vok::climate_of_point(1, st_, rs_, lists_, run_, ts_, pt_, pc_);
  }

  vok::MonthsEnd months() {
    EXPECT_EQ(vok::radius_attempt(st_, rs_, lists_, ts_, pt_, at_),
              vok::AttemptEnd::chronologies_ready);
    return vok::month_loop(st_, rs_, lists_, ts_, pt_, pc_, at_, mp_, pass_);
  }

  std::string file(const std::string &stem) {
    vok::rl::close_all();
    return read_file(dir_ /
                     (ts_.prefix.substr(0, 32) + (ts_.line.armod >= 1 ? "AR_" : "noAR_") + stem));
  }

  vok::test::ScratchDir dir_{vok::test::ScratchDir::enter};
  vok::test::ConsoleCapture con_;
  vok::RunState st_;
  vok::RunSettings rs_;
  vok::InputLists lists_;
  vok::TestRun run_;
  vok::TestState ts_;
  vok::PointState pt_;
  vok::PointClimate pc_;
  vok::RadiusAttempt at_;
  vok::MonthPass mp_;
  vok::NestPass pass_;
};

// NBOOT 0: one pass; NBOOT 20: 21, the nests fixed and listed on the first, each later pass
// running the one nest pass 1 accepted (its unit-59 line as nest 1).
TEST_F(Loops, PassCounts) {
  for (int nboot : {0, 20}) {
    SCOPED_TRACE(nboot);
    Line line;
    line.nboot = nboot;
    begin(line);
    ASSERT_EQ(months(), vok::MonthsEnd::done);
    EXPECT_EQ(mp_.passes, nboot + 1);
    EXPECT_EQ(pass_.kboot, nboot + 1);
    EXPECT_EQ(mp_.nest_count, 1);
    EXPECT_EQ(mp_.accepted_first_pass, 1);
    EXPECT_EQ(pass_.nests, 1);
    const std::string list = file("out.txt");
    EXPECT_EQ(count_of(list, "==> NUMBER OF NESTED REGRESSION MODELS:   1"), 1);
    EXPECT_EQ(count_of(list, "SCREEN TREE RINGS FOR CORRELATION WITH PDSI -- JJA"), 1);
    EXPECT_EQ(count_of(list, "JJA  MODEL    1  1650  1960   311 YEARS"), 1);
    const std::string boot = file("boot_stat.txt");
    int lines = 0;
    for (int k = 1; k <= nboot; ++k) {
      char head[48];
      std::snprintf(head, sizeof head, "%6d  40.00 -105.00  JJA    1", k);
      lines += count_of(boot, head);
    }
    // Each replicate pass runs the one nest once: its line, or the order-0 line (which
    // starts with the process-list position) when the replicate selects no component.
    const int order0 = count_of(boot, "     1     1  40.00 -105.00  JJA    1");
    EXPECT_EQ(lines + order0, nboot) << boot;
    EXPECT_GE(lines, nboot == 0 ? 0 : 1) << boot;
  }
}

// SCREEN 30 keeps columns of all three chronologies: three nests, all accepted on pass 1.
// The 20 replicate passes run exactly those three, by identity: the bootstrap store has a
// plane per accepted nest, and the last pass's accepted nests carry identities in order.
TEST_F(Loops, LaterPassesRunTheNestsOfPass1) {
  Line line;
  line.screen = 30;
  line.nboot = 20;
  begin(line);
  ASSERT_EQ(months(), vok::MonthsEnd::done);
  EXPECT_EQ(mp_.passes, 21);
  EXPECT_EQ(mp_.nest_count, 3);
  ASSERT_EQ(mp_.accepted_first_pass, 3);
  const int firsts[3] = {1800, 1710, 1650};
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(mp_.first_pass_nests.first(c), firsts[c - 1]) << c;
    EXPECT_EQ(mp_.first_pass_nests.last(c), 1960) << c; // lowered to the periods' end
  }
  EXPECT_EQ(pass_.nests, 3);
  EXPECT_EQ(mp_.stores.boot_stats.n1(), 21);
  EXPECT_EQ(mp_.stores.boot_stats.n3(), 3);
  ASSERT_LE(mp_.ps.accepted, 3);
  for (int c = 1; c <= mp_.ps.accepted; ++c) {
    const int id = mp_.ps.accepted_identity(c);
    ASSERT_GE(id, c);
    ASSERT_LE(id, 3);
    EXPECT_EQ(mp_.ps.accepted_years.first(c), firsts[id - 1]) << c;
  }
  const std::string list = file("out.txt");
  EXPECT_NE(list.find("/ 1800  1984 / 1710  1984 / 1650  1984 /"), std::string::npos);
  EXPECT_EQ(count_of(list, "==> NUMBER OF NESTED REGRESSION MODELS:"), 1);
}

// A build whose mxnest is 0: the first slot's one nest is listed, then the limit exit.
TEST_F(Loops, NestLimitOfTheBuild) {
  begin(Line());
  st_.lim.mxnest = 0;
  std::optional<vok::EndKind> end;
  try {
    months();
  } catch (const vok::RunEnd &e) {
    end = e.kind;
  }
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, vok::EndKind::limit);
  EXPECT_EQ(mp_.passes, 1);
  EXPECT_NE(con_.text().find(" > You are trying to process too many nested models:       1  vs"
                             "      0\n"),
            std::string::npos);
  const std::string list = file("out.txt");
  EXPECT_EQ(count_of(list, "/ 1650  1984 /"), 1);
  EXPECT_EQ(count_of(list, " YEARS   CALIBRATION PERIOD:"), 0);
}

// Season code "MON": the twelve months in order, each with its screening header and its
// pass; the model lines carry the month codes.
TEST_F(Loops, TwelveMonths) {
  begin(Line(), {{10, "MONDJFMAMJJASONDJFMAMJJA"}, {11, "111"}});
  ASSERT_EQ(ts_.monthly, 'Y');
  ASSERT_EQ(months(), vok::MonthsEnd::done);
  EXPECT_EQ(pass_.slot, 12);
  EXPECT_EQ(mp_.passes, 1);
  const std::string list = file("out.txt");
  std::size_t at = 0;
  for (const char *m :
       {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}) {
    const std::string head = std::string("SCREEN TREE RINGS FOR CORRELATION WITH PDSI -- ") + m;
    EXPECT_EQ(count_of(list, head), 1) << m;
    const std::size_t here = list.find(head);
    EXPECT_GT(here, at) << m;
    at = here == std::string::npos ? at : here;
  }
}

// A correlation threshold of 0.40 (SCREEN -40) with NBOOT 20: pass 1 keeps a column, but
// replicates 2, 10, 13 and 19 keep none. Each is a missing replicate: its own line on the
// console and the bootstrap statistics file, and in the listing in the same words, nothing
// stored for it, and the slot goes on with the next pass at the same radius; no radius
// retry, no no-pass line on unit 18.
TEST_F(Loops, ReplicateWithNothingPassingIsLeftOut) {
  Line line;
  line.screen = -40;
  line.nboot = 20;
  begin(line);
  const float radius = pt_.radius;
  ASSERT_EQ(months(), vok::MonthsEnd::done);
  EXPECT_EQ(mp_.passes, 21);
  EXPECT_EQ(pt_.radius, radius);
  ASSERT_EQ(mp_.accepted_first_pass, 1);

  const std::set<int> left_out = {2, 10, 13, 19};
  const std::string boot = file("boot_stat.txt");
  for (int k = 1; k <= 20; ++k) {
    char text[160];
    if (left_out.count(k) != 0) {
      std::snprintf(text, sizeof text,
                    "     1  40.00 -105.00  JJA    0     0     0   500    6    0    0    0    0"
                    "%18s---  NO TREE RINGS PASSED SCREENING, REPLICATE%5d LEFT OUT  ---\r\n",
                    "", k);
      EXPECT_EQ(count_of(con_.text(), std::string(text).substr(0, std::strlen(text) - 2) + "\n"),
                1)
          << k;
    } else {
      std::snprintf(text, sizeof text, "\n%6d  40.00 -105.00  JJA    1  1650  1960", k);
    }
    EXPECT_EQ(count_of(boot, text), 1) << k << "\n" << boot;
  }
  EXPECT_EQ(count_of(boot, "LEFT OUT"), 4);
  for (int k : left_out) {
    char head[32];
    std::snprintf(head, sizeof head, "\n Kboot: %3d\n", k + 1);
    EXPECT_EQ(count_of(con_.text(), head), 1) << k;
  }
  EXPECT_EQ(count_of(con_.text(), "ENLARGE SEARCH RADIUS"), 0);
  EXPECT_EQ(count_of(file("mod_stat.txt"), "NO TREE RINGS PASSED SCREENING"), 0);
  // The listing, whose passes after the first write nothing here, has the same words.
  const std::string list = file("out.txt");
  for (int k : left_out) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "\r\n\r\n   ==> NO TREE RINGS PASSED SCREENING, REPLICATE%5d LEFT OUT\r\n", k);
    EXPECT_EQ(count_of(list, text), 1) << k;
  }
  EXPECT_EQ(count_of(list, "LEFT OUT"), 4);

  // The stores keep their missing codes for the left-out replicates only.
  const vok::SpliceState &sp = mp_.splice;
  for (int k = 1; k <= 20; ++k) {
    const int pass = k + 1;
    const bool missing = left_out.count(k) != 0;
    EXPECT_EQ(sp.rep_recon(1, pass) == vok::nest_missing, missing) << k;
    EXPECT_EQ(mp_.stores.boot_stats(pass, 1, 1) == vok::nest_missing, missing) << k;
  }
}

// SCREEN 30 (three nests, 1800, 1710 and 1650 on), with replicate 7's plane of the cube
// holding 1e30 in 1670 in the chronology that starts first: only nest 3 reaches that year, so
// the replicate's nests 1 and 2 are accepted (nest 1's bootstrap line written, both stored,
// the AR model record and the scaling target set) before nest 3's reconstruction is not
// finite. The replicate is undone and left out: in place of all it wrote, one left-out line
// on the console and in the bootstrap statistics file, and the same words in the listing
// (NBOOT 10: where its blocks stood; above 10 the passes write nothing there, and the line
// stands before the slot's nest correlations); its plane of the bootstrap statistics store
// as before the pass. Everything else, the later replicates included, is as in the run
// without the value: nothing the replicate set is carried on.
TEST_F(Loops, ReplicateWithStatisticsNotFiniteIsUndone) {
  struct Case {
    const char *what;
    int nboot, armod;
    int kept; // columns the replicate kept in screening
  } cases[] = {
      {"NBOOT 20: its bootstrap line and stored statistics taken back", 20, 0, 4},
      {"NBOOT 10: its blocks in the listing too", 10, 0, 4},
      {"ARMOD 1: its AR model records and scaling target reach no later pass", 20, 1, 5},
  };
  const int k = 7;
  const std::string said =
      "\r\n   ==> STATISTICS NOT FINITE IN NEST  3, REPLICATE    7 LEFT OUT\r\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    char left_out[160];
    std::snprintf(left_out, sizeof left_out,
                  "     1  40.00 -105.00  JJA    0     0     0   500    6%5d    0    0    0%18s"
                  "---  STATISTICS NOT FINITE IN NEST  3, REPLICATE    7 LEFT OUT  ---",
                  c.kept, "");
    Line line;
    line.screen = 30;
    line.nboot = c.nboot;
    line.armod = c.armod;
    begin(line);
    ASSERT_EQ(months(), vok::MonthsEnd::done);
    const vok::Cube<float> boot_stats = mp_.stores.boot_stats;
    const vok::Mat<float> rep_recon = mp_.splice.rep_recon;
    const std::string boot = file("boot_stat.txt");
    const std::string model = file("mod_stat.txt");
    const std::string listing = file("out.txt");
    const std::size_t console_before = con_.text().size();

    begin(line);
    ASSERT_EQ(vok::radius_attempt(st_, rs_, lists_, ts_, pt_, at_),
              vok::AttemptEnd::chronologies_ready);
    int first = 1;
    for (int j = 2; j <= at_.sel.count; ++j)
      if (at_.years.first(j) < at_.years.first(first))
        first = j;
    ASSERT_EQ(at_.years.first(first), 1650);
    at_.cube(1670 - at_.axis.first + 1, first, k + 1) = 1.0e30f;
    ASSERT_EQ(vok::month_loop(st_, rs_, lists_, ts_, pt_, pc_, at_, mp_, pass_),
              vok::MonthsEnd::done);
    EXPECT_EQ(mp_.passes, c.nboot + 1);

    const std::string con = con_.text().substr(console_before);
    EXPECT_EQ(count_of(con, std::string("\n Kboot:   8\n") + left_out + "\n"), 1) << con;
    EXPECT_EQ(count_of(con, "LEFT OUT"), 1);
    const std::size_t at = boot.find("\n     7  40.00 -105.00  JJA    1  1800  1960");
    ASSERT_NE(at, std::string::npos) << boot;
    std::string want = boot;
    want.replace(at + 1, boot.find('\r', at) - at - 1, left_out);
    EXPECT_EQ(file("boot_stat.txt"), want);
    EXPECT_EQ(file("mod_stat.txt"), model);

    // The listing up to the slot's summaries (which take the replicate as missing): the
    // replicate's records, from the empty record before its first nest heading to that of
    // the next pass, give way to the line.
    const std::string summaries = "\r\n  ==> CORRELATIONS BETWEEN FIRST AND SUBSEQUENT NESTS";
    want = listing.substr(0, listing.find(summaries));
    const std::string heading = "\r\n   ==> JJA  MODEL    1  1800";
    std::size_t from = want.size();
    std::size_t to = from;
    if (c.nboot == 10) {
      from = 0;
      for (int pass = 1; pass <= k + 1; ++pass)
        from = want.find(heading, from + 1);
      to = want.find(heading, from + 1);
    }
    ASSERT_NE(to, std::string::npos);
    want.replace(from, to - from, said);
    const std::string got = file("out.txt");
    EXPECT_EQ(got.substr(0, got.find(summaries)), want);

    const vok::Cube<float> &bs = mp_.stores.boot_stats;
    ASSERT_EQ(bs.n1(), boot_stats.n1());
    ASSERT_EQ(bs.n3(), 3);
    for (int pass = 1; pass <= bs.n1(); ++pass)
      for (int q = 1; q <= bs.n2(); ++q)
        for (int n = 1; n <= bs.n3(); ++n)
          EXPECT_EQ(bs(pass, q, n), pass == k + 1 ? vok::nest_missing : boot_stats(pass, q, n))
              << pass << " " << q << " " << n;
    const vok::Mat<float> &rr = mp_.splice.rep_recon;
    ASSERT_EQ(rr.rows(), rep_recon.rows());
    for (int pass = 2; pass <= rr.cols(); ++pass)
      for (int r = 1; r <= rr.rows(); ++r)
        EXPECT_EQ(rr(r, pass), pass == k + 1 ? vok::nest_missing : rep_recon(r, pass))
            << pass << " " << r;
  }
}

// The AR1 that a pass prints on its order-0 lines: the lag-1 coefficient of the slot's
// climate model with AR modelling (ARMOD 1), 0 without it (ARMOD 0 and -1), even when the
// AR model table still holds the records of an earlier Test (0.6 here).
TEST_F(Loops, Ar1OfThePassWithAndWithoutArModelling) {
  for (int armod : {1, 0, -1}) {
    SCOPED_TRACE(armod);
    Line line;
    line.armod = armod;
    begin(line);
    if (armod != 1)
      for (int j = 1; j <= 13; ++j)
        pc_.ar_model(j, 0)[0] = 0.6f;
    ASSERT_EQ(months(), vok::MonthsEnd::done);
    if (armod == 1) {
      EXPECT_EQ(pass_.ar1, pc_.ar_model(13, 0)[0]);
      EXPECT_NE(pass_.ar1, 0.0f);
    } else {
      EXPECT_EQ(pass_.ar1, 0.0f);
    }
  }
}

// A correlation threshold of 0.99 that no column reaches: each attempt writes its no-pass
// line and grows the radius by 500 km (500, 1000, ... 20000); the next step would pass
// 20066 km, so the point is abandoned with its message and the radius stays. (The header
// list is cut to the three chronologies that have files.)
TEST_F(Loops, RadiusRetryAndItsBound) {
  std::istringstream in(read_file(dir_ / "headers.txt"));
  std::string kept;
  for (std::string l; std::getline(in, l);)
    if (l.find("ZZ001") == std::string::npos)
      kept += l + "\n";
  write_file(dir_ / "headers.txt", kept);
  Line line;
  line.screen = -99;
  begin(line);
  std::vector<int> radii;
  bool again = true;
  while (again) {
    radii.push_back(static_cast<int>(pt_.radius));
    ASSERT_EQ(months(), vok::MonthsEnd::no_pass);
    EXPECT_EQ(pass_.kboot, 1);
    EXPECT_EQ(pass_.ncols, 0);
    again = vok::widen_radius(pt_, pass_);
    ASSERT_LE(radii.size(), 100u);
  }
  ASSERT_EQ(radii.size(), 40u);
  for (std::size_t i = 0; i < radii.size(); ++i)
    EXPECT_EQ(radii[i], 500 * static_cast<int>(i + 1));
  EXPECT_FLOAT_EQ(pt_.radius, 20000.0f);

  const std::string stats = file("mod_stat.txt");
  EXPECT_EQ(count_of(stats, "NO TREE RINGS PASSED SCREENING"), 39);
  // 74 columns of fields, then the text from column 93.
  EXPECT_NE(
      stats.find("     1  40.00 -105.00  JJA    0     0     0  1500    6    0    0    0    0" +
                 std::string(18, ' ') +
                 "---  NO TREE RINGS PASSED SCREENING, SEARCH RADIUS INCREASED BY 500 KM"
                 "  ---\r\n"),
      std::string::npos)
      << stats;
  const std::string con = con_.text();
  EXPECT_EQ(count_of(con, "SO ENLARGE SEARCH RADIUS BY 500 KM AND TRY AGAIN!"), 39);
  EXPECT_NE(con.find("\n NO TREE RINGS PASSED SCREENING WITHIN  20000 KM: GRID POINT     1 "
                     "ABANDONED\n"),
            std::string::npos)
      << con;
  const std::string list = file("out.txt");
  EXPECT_EQ(count_of(list, "GRID POINT:     1"), 40);
  EXPECT_EQ(count_of(list, "==> NO TREE RINGS PASSED SCREENING WITHIN  20000 KM"), 1);
}

} // namespace
