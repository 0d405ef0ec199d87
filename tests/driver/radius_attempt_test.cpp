// The chronologies of a radius attempt, driven stage by stage in a scratch folder over the
// fixture network of tests/fixtures/attempt: the selection and the listing, the year axis
// and the observed plane, the +500 km retry, the lagged-series limit, the replicate planes
// and their random stream, the filters and the prewhitening, the header scan and the
// chronologies that cannot be read.
#include "driver/radius_attempt.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/param_file.hpp"
#include "driver/startup.hpp"
#include "stats/autoregression.hpp"
#include "stats/bootstrap.hpp"
#include "stats/splines.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vok::AttemptEnd;
using vok::EndKind;
using vok::test::count_of;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::seeds_after;
using vok::test::write_file;

const fs::path fixtures = vok::test::repo_root() / "tests" / "fixtures" / "attempt";

struct Line {
  int dist = 500, mins = 1, armod = 0, nlag = 2, hplp = 0, nboot = 0;
  std::string text() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", dist,
                  mins, 1800, 5, armod, nlag, 90, 2, 2, 0, 1.0, hplp, nboot);
    return buf;
  }
};

// The chronologies of the fixture as the first point selects them: header, first year
// after truncation by sample size, last year.
struct Chron {
  int header, first, last;
};
const std::vector<Chron> near_first_point = {{1, 1703, 1990}, {2, 1650, 1985}, {3, 1800, 1990}};

// The Test set-up of the fixture, the climate of its grid points and their radius attempts,
// driven directly with the console in a file.
class Attempt : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *f : {"climate.txt", "coords.txt", "headers.txt", "!AB.crns", "CD.crns"})
      fs::copy_file(fixtures / f, dir_ / f);
  }
  void TearDown() override { vok::rl::close_all(); }

  // Sets up the Test of `line`, fixed line 16 (the tree-ring high-pass cutoff) set to
  // `hipass`, in run mode `mode` under the boot limits with `mxs`.
  void begin(const Line &line, int hipass = 0, int mode = vok::mode_reconstruct, int mxs = 600) {
    vok::rl::close_all();
    st_ = {};
    rs_ = {};
    lists_ = {};
    run_ = {};
    ts_ = {};
    pt_ = {};
    pc_ = {};
    at_ = {};
    write_file(dir_ / "params.txt", edited_params(fixtures / "params.txt",
                                                  {{16, std::to_string(hipass)}}, {line.text()},
                                                  "\n"));
    vok::init_run_state(st_);
    st_.lim = vok::boot_limits;
    st_.lim.mxs = mxs;
    st_.run_mode = mode;
    ASSERT_TRUE(vok::rl::open(8, "params.txt", vok::rl::Status::old));
    vok::rdparm(st_, rs_, lists_);
    vok::init_test_run(rs_, lists_, run_);
    ASSERT_TRUE(vok::begin_test(st_, rs_, lists_, run_, ts_));
  }

  // The climate of process-list position k, then its radius attempt.
  void point(int k) { vok::climate_of_point(k, st_, rs_, lists_, run_, ts_, pt_, pc_); }
  AttemptEnd attempt() { return vok::radius_attempt(st_, rs_, lists_, ts_, pt_, at_); }

  // The kind of run end of an attempt that is to end the run.
  std::optional<EndKind> attempt_end() {
    try {
      attempt();
    } catch (const vok::RunEnd &e) {
      return e.kind;
    }
    return std::nullopt;
  }

  std::string listing() {
    vok::rl::close(vok::units::listing);
    return read_file(dir_ / ts_.prefix.substr(0, ts_.prefix.find(' ')));
  }

  // Chronology j of plane p over its own years.
  std::vector<float> series(int j, int p) const {
    const float *x = at_.series(j, p);
    return {x, x + at_.length(j)};
  }
  // Every cell of the cube outside the chronologies' own years still holds -9.99.
  void expect_missing_outside() const {
    for (int p = 1; p <= at_.cube.n3(); ++p)
      for (int j = 1; j <= at_.sel.count; ++j)
        for (int r = 1; r <= at_.span; ++r)
          if (r < at_.first_row(j) || r >= at_.first_row(j) + at_.length(j)) {
            ASSERT_EQ(at_.cube(r, j, p), -9.99f) << r << " " << j << " " << p;
          }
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
};

// The first point selects the three chronologies near it; they are read onto the axis
// 1650-1990 (AB001 truncated to 1703 by its sample counts) and copied into the one plane
// of NBOOT 0; the listing shows the point, the count and nothing of filters or models.
TEST_F(Attempt, SelectsReadsAndListsTheChronologies) {
  begin(Line());
  point(1);
  const vok::SeedBlock before = st_.seeds;
  ASSERT_EQ(attempt(), AttemptEnd::chronologies_ready);
  ASSERT_EQ(at_.sel.count, 3);
  EXPECT_FLOAT_EQ(pt_.radius, 500.0f);
  EXPECT_FLOAT_EQ(at_.sel.radius, 500.0f);
  EXPECT_EQ(at_.axis.first, 1650);
  EXPECT_EQ(at_.axis.last, 1990);
  EXPECT_EQ(at_.span, 341);
  EXPECT_EQ(at_.latest, 1960);
  for (int j = 1; j <= 3; ++j) {
    const Chron &c = near_first_point[static_cast<std::size_t>(j - 1)];
    EXPECT_EQ(at_.sel.headers(j), c.header);
    EXPECT_EQ(at_.years.first(j), c.first) << j;
    EXPECT_EQ(at_.years.last(j), c.last) << j;
    EXPECT_EQ(at_.first_row(j), c.first - 1650 + 1);
  }
  EXPECT_EQ(at_.sel.headers(4), 0);
  ASSERT_EQ(at_.cube.n1(), 341);
  ASSERT_EQ(at_.cube.n2(), 3);
  ASSERT_EQ(at_.cube.n3(), 1);
  // Values in the files' thousandths: AB001 from 1703 (row 54), AB002 to 1985 (row 336),
  // CD001 from 1800 (row 151).
  EXPECT_EQ(at_.cube(53, 1, 1), -9.99f);
  EXPECT_FLOAT_EQ(at_.cube(54, 1, 1), 0.723f);
  EXPECT_FLOAT_EQ(at_.cube(336, 2, 1), 0.654f);
  EXPECT_EQ(at_.cube(337, 2, 1), -9.99f);
  EXPECT_FLOAT_EQ(at_.cube(151, 3, 1), 1.394f);
  for (int j = 1; j <= 3; ++j)
    for (int r = 1; r <= 341; ++r)
      ASSERT_EQ(at_.cube(r, j, 1), at_.table(r, j)) << r << " " << j;
  expect_missing_outside();
  EXPECT_EQ(st_.seeds.s1, before.s1); // nothing drawn
  EXPECT_EQ(st_.seeds.s2, before.s2);
  EXPECT_EQ(st_.seeds.s3, before.s3);

  const std::string list = listing();
  EXPECT_NE(list.find("\r\n\r\n GRID POINT:     1  -105.00  40.00    3 SERIES FOUND WITHIN     500"
                      " KM\r\n\r\n   ==> FIND AND READ TREE-RING DATA LOCATED WITHIN SEARCH "
                      "RADIUS:   3\r\n"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("\r\n\r\n   ==> NUMBER OF SERIES FOUND AND READ IN:   3\r\n"),
            std::string::npos);
  for (const char *absent : {"FILTER THE TREE-RING", "PREWHITEN TREE-RING", "CHRON  IFYPW"})
    EXPECT_EQ(count_of(list, absent), 0) << absent;
}

// The search widens the radius in place (50, 100, then 150 km finds all three); a +500 km
// retry starts from that radius, shows it, and reads every chronology again from the
// header years (AB001's truncation by the first attempt does not carry over).
TEST_F(Attempt, RadiusWidenedAndRetried) {
  Line l;
  l.dist = 50;
  l.mins = 3;
  begin(l);
  point(1);
  ASSERT_EQ(attempt(), AttemptEnd::chronologies_ready);
  EXPECT_FLOAT_EQ(pt_.radius, 150.0f);
  EXPECT_EQ(lists_.headers.working.first(1), 1703);
  const std::vector<float> observed = series(1, 1);

  pt_.radius += 500.0f;
  ASSERT_EQ(attempt(), AttemptEnd::chronologies_ready);
  EXPECT_FLOAT_EQ(pt_.radius, 650.0f);
  EXPECT_EQ(at_.sel.count, 3);
  EXPECT_EQ(at_.years.first(1), 1703);
  EXPECT_EQ(series(1, 1), observed);
  const std::string list = listing();
  EXPECT_NE(list.find(" GRID POINT:     1  -105.00  40.00    3 SERIES FOUND WITHIN     150 KM"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find(" GRID POINT:     1  -105.00  40.00    3 SERIES FOUND WITHIN     650 KM"),
            std::string::npos);
  EXPECT_EQ(count_of(list, "NUMBER OF SERIES FOUND AND READ IN:   3"), 2);
  EXPECT_EQ(count_of(list, "MISMATCH"), 0);
}

// Three chronologies make |NLAG| lagged columns each; beyond mxs the run takes the limit
// exit with the product and mxs. With |NLAG| 1 the check does not apply.
TEST_F(Attempt, LaggedSeriesLimit) {
  struct Case {
    int nlag, mxs;
    bool ends;
  } cases[] = {{3, 9, false}, {3, 8, true},   {-3, 8, true}, {-3, 9, false},
               {2, 5, true},  {-2, 6, false}, {1, 4, false}, {-1, 4, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.nlag) + " x 3 vs " + std::to_string(c.mxs));
    Line l;
    l.nlag = c.nlag;
    begin(l, 0, vok::mode_reconstruct, c.mxs);
    point(1);
    const std::string console_before = con_.text();
    const std::optional<EndKind> end = attempt_end();
    if (!c.ends) {
      EXPECT_FALSE(end.has_value());
      continue;
    }
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, EndKind::limit);
    char product[32];
    std::snprintf(product, sizeof product, "%5d  vs%5d", 3 * std::abs(c.nlag), c.mxs);
    EXPECT_EQ(con_.text().substr(console_before.size()),
              std::string("\n > You are trying to process more lagged tree-ring data than "
                          "allowed: ") +
                  product +
                  "\n > The program will not work. Reduce the number of tree-ring series x "
                  "lags (ntrs x nlags) \n"
                  " > to below the maximum allowable number mxs or get Ix to enlarge the "
                  "maximum number\n"
                  " > to process. Say PLEASE and buy Ix a beer.\n");
  }
}


// With NBOOT 20 the tree-ring replicates follow the climate's in the random stream, all
// 20 of chronology 1, then those of chronology 2, then 3: the seeds after the attempt are
// the generator's after 13 x 20 x 60 climate draws and 20 x (288 + 336 + 191) tree-ring
// draws, and each plane holds the replicate drawn in that order from the observed values.
TEST_F(Attempt, RandomStreamOrder) {
  Line l;
  l.nboot = 20;
  begin(l);
  point(1);
  ASSERT_EQ(pt_.nyears, 60);
  const long long climate_draws = 13LL * 20 * 60;
  const vok::SeedBlock after_climate = seeds_after(climate_draws);
  ASSERT_EQ(st_.seeds.s1, after_climate.s1);
  ASSERT_EQ(attempt(), AttemptEnd::chronologies_ready);
  ASSERT_EQ(at_.cube.n3(), 21);
  const vok::SeedBlock want = seeds_after(climate_draws + 20LL * (288 + 336 + 191));
  EXPECT_EQ(st_.seeds.s1, want.s1);
  EXPECT_EQ(st_.seeds.s2, want.s2);
  EXPECT_EQ(st_.seeds.s3, want.s3);

  vok::SeedBlock s = after_climate;
  for (int j = 1; j <= 3; ++j) {
    const std::vector<float> obs = series(j, 1);
    const int n = static_cast<int>(obs.size());
    std::vector<int> order(obs.size());
    std::vector<float> means(obs.size()), z(obs.size()), rep(obs.size());
    float z0 = 0.0f, zn = 0.0f;
    vok::meprep(5000, n, order.data(), z0, zn, obs.data(), means.data(), z.data());
    for (int k = 1; k <= 20; ++k) {
      vok::merep(5000, n, z0, zn, means.data(), rep.data(), z.data(), order.data(), s);
      ASSERT_EQ(series(j, k + 1), rep) << "chronology " << j << " replicate " << k;
    }
  }
  expect_missing_outside();
}

// Spline filter of x at `period`: high pass (x - smooth) or low pass (smooth).
void filter(std::vector<float> &x, int period, bool low) {
  std::vector<float> smooth(x.size());
  vok::SPLINE(static_cast<int>(x.size()), x.data(), smooth.data(), period, 2100);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = low ? smooth[i] : x[i] - smooth[i];
}

// AR prewhitening of chronology x (first..last) with the order chosen by AICc, fitted from
// 1710 at the earliest; returns the model record.
std::vector<float> prewhiten(std::vector<float> &x, int first, int last) {
  const std::size_t n = x.size();
  std::vector<float> seg(n + 11), w1(n + 1), w2(n + 1), w3(11), rec(13);
  vok::prewht(x.data(), seg.data(), w1.data(), w2.data(), w3.data(), first, 1710, last, 1960, -1,
              rec.data(), 2100, 180, 0.0f);
  return rec;
}

// Every plane, the observed one included, is filtered and prewhitened on its own, after the
// replicates were drawn from the unfiltered chronologies, in the order tree-ring high-pass,
// time-dependent filter, prewhitening; only the planes of NBOOT exist.
TEST_F(Attempt, FiltersAndPrewhiteningOfEveryPlane) {
  struct Case {
    const char *what;
    int hipass, hplp, armod;
    std::vector<std::string> lines; // listing lines, each after the one before
  } cases[] = {
      {"tree-ring high-pass",
       30,
       0,
       0,
       {"\r\n\r\n   ==> SPLINE HI-PASS FILTER THE TREE-RING DATA\r\n"
        "   ==> SPLINE 50% FREQUENCY RESPONSE:   30 YEARS\r\n"}},
      {"high-pass HPLP",
       0,
       20,
       0,
       {"\r\n\r\n   ==> HIGH-PASS FILTER THE TREE-RING DATA\r\n"
        "   ==> SPLINE 50% FREQUENCY RESPONSE:   20 YEARS\r\n"}},
      {"low-pass HPLP",
       0,
       -20,
       0,
       {"\r\n\r\n   ==> LOW-PASS FILTER THE TREE-RING DATA\r\n"
        "   ==> SPLINE 50% FREQUENCY RESPONSE:   20 YEARS\r\n"}},
      {"prewhitening", 0, 0, 1, {"\r\n\r\n   ==> AUTOREGRESSIVELY PREWHITEN TREE-RING DATA\r\n"}},
      {"all three",
       30,
       -15,
       1,
       {"   ==> SPLINE 50% FREQUENCY RESPONSE:   30 YEARS\r\n",
        "\r\n\r\n   ==> LOW-PASS FILTER THE TREE-RING DATA\r\n"
        "   ==> SPLINE 50% FREQUENCY RESPONSE:   15 YEARS\r\n",
        "   ==> AUTOREGRESSIVELY PREWHITEN TREE-RING DATA\r\n"}},
  };
  for (int nboot : {0, 20}) {
    // The unfiltered planes: the replicates depend only on the draws before them.
    Line raw_line;
    raw_line.nboot = nboot;
    begin(raw_line);
    point(1);
    ASSERT_EQ(attempt(), AttemptEnd::chronologies_ready);
    const vok::RadiusAttempt raw = at_;
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", NBOOT " + std::to_string(nboot));
      Line l = raw_line;
      l.hplp = c.hplp;
      l.armod = c.armod;
      begin(l, c.hipass);
      point(1);
      ASSERT_EQ(attempt(), AttemptEnd::chronologies_ready);
      ASSERT_EQ(at_.cube.n3(), nboot + 1);
      for (int j = 1; j <= 3; ++j)
        for (int p = 1; p <= nboot + 1; ++p) {
          const float *r = raw.series(j, p);
          std::vector<float> want(r, r + raw.length(j));
          if (c.hipass > 0)
            filter(want, c.hipass, false);
          if (c.hplp != 0)
            filter(want, std::abs(c.hplp), c.hplp < 0);
          if (c.armod == 1)
            prewhiten(want, at_.years.first(j), at_.years.last(j));
          ASSERT_EQ(series(j, p), want) << "chronology " << j << " plane " << p;
        }
      expect_missing_outside();
      const std::string list = listing();
      std::size_t at = 0;
      for (const std::string &line : c.lines) {
        at = list.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << list;
      }
    }
  }
}

// The listing of the prewhitening: one line per chronology with 1710 under IFYPW, the
// chronology's own last year under ILYPW, the order and its coefficients. The models are
// fitted from 1710, or from the chronology's first year when that is later: each
// prewhitened series has mean zero over exactly those years.
TEST_F(Attempt, PrewhiteningListing) {
  Line l;
  l.armod = 1;
  begin(l);
  point(1);
  ASSERT_EQ(attempt(), AttemptEnd::chronologies_ready);
  std::string want = "\r\n\r\n   ==> AUTOREGRESSIVELY PREWHITEN TREE-RING DATA\r\n\r\n"
                     "   CHRON  IFYPW  ILYPW  ORDER  AR COEFFICIENTS (1 -> P)\r\n";
  std::vector<int> orders;
  for (int j = 1; j <= 3; ++j) {
    const Chron &c = near_first_point[static_cast<std::size_t>(j - 1)];
    std::vector<float> x(at_.table.col(j) + at_.first_row(j) - 1,
                         at_.table.col(j) + at_.first_row(j) - 1 + at_.length(j));
    const std::vector<float> rec = prewhiten(x, c.first, c.last);
    const int order = static_cast<int>(rec[10]);
    orders.push_back(order);
    char buf[160];
    std::snprintf(buf, sizeof buf, "    %3d%8d%7d%5d", j, 1710, c.last, order);
    want += buf;
    if (order > 0)
      want += "  ";
    for (int i = 0; i < order; ++i) {
      std::snprintf(buf, sizeof buf, "%7.3f",
                    static_cast<double>(rec[static_cast<std::size_t>(i)]));
      want += buf;
    }
    want += "\r\n";
    // Mean zero over the fitting years, from max(first year, 1710) to the last year.
    const std::vector<float> pw = series(j, 1);
    double sum = 0.0;
    const int fit_first = std::max(c.first, 1710);
    for (int y = fit_first; y <= c.last; ++y)
      sum += pw[static_cast<std::size_t>(y - c.first)];
    EXPECT_NEAR(sum / (c.last - fit_first + 1), 0.0, 1e-5) << j;
    if (c.first < 1710) {
      double early = 0.0;
      for (int y = c.first; y <= c.last; ++y)
        early += pw[static_cast<std::size_t>(y - c.first)];
      EXPECT_GT(std::fabs(early / (c.last - c.first + 1)), 1e-4) << j;
    }
  }
  // The fixture's AR(1), AR(2) and white-noise chronologies: both line forms are shown.
  EXPECT_EQ(orders, (std::vector<int>{1, 2, 0}));
  const std::string list = listing();
  EXPECT_NE(list.find(want), std::string::npos) << want << "\n----\n" << list;
}

// Run mode 1: the console gets one line per grid point, the first after a blank line;
// nothing is drawn, filtered or prewhitened. A chronology that cannot be read skips its
// point with the reader's message; the next point is listed as usual.
TEST_F(Attempt, HeaderScan) {
  Line l;
  l.armod = 1;
  l.hplp = 20;
  l.nboot = 20;
  begin(l, 30, vok::mode_scan_headers);
  std::size_t from = con_.text().size();
  point(1);
  vok::SeedBlock before = st_.seeds;
  ASSERT_EQ(attempt(), AttemptEnd::point_done);
  EXPECT_EQ(st_.seeds.s1, before.s1);
  EXPECT_EQ(st_.seeds.s2, before.s2);
  EXPECT_EQ(st_.seeds.s3, before.s3);
  EXPECT_EQ(con_.text().substr(from),
            " \n GRID POINT:     1  -105.00  40.00    3 SERIES FOUND WITHIN     500 KM\n");
  for (int j = 1; j <= 3; ++j)
    for (int r = 1; r <= at_.span; ++r)
      ASSERT_EQ(at_.cube(r, j, 1), at_.table(r, j));

  point(2);
  from = con_.text().size();
  ASSERT_EQ(attempt(), AttemptEnd::point_done);
  EXPECT_EQ(con_.text().substr(from), "\n TREE-RING DATA FILE NOT FOUND: ZZ.crns    " +
                                          vok::rl::fixlen("ZZ  ZZ001 Missing File", 90) + "\n");

  point(3);
  from = con_.text().size();
  ASSERT_EQ(attempt(), AttemptEnd::point_done);
  EXPECT_EQ(con_.text().substr(from),
            " GRID POINT:     3  -106.00  41.00    3 SERIES FOUND WITHIN     500 KM\n");

  const std::string list = listing();
  EXPECT_EQ(count_of(list, " GRID POINT:"), 3);
  EXPECT_EQ(count_of(list, "NUMBER OF SERIES FOUND AND READ IN:"), 2);
  for (const char *absent : {"TREE-RING DATA\r\n   ==> SPLINE", "PREWHITEN TREE-RING"})
    EXPECT_EQ(count_of(list, absent), 0) << absent;
}

// A chronology that cannot be read: the reconstruction ends the run; the correlation scan
// skips the point (no table to go on with) and carries on with the next one.
// The reader's stops name what the attempt knows: the grid point, the radius the search
// stopped at (50 km widened to 150 to find three chronologies) and the header list file of
// the parameter file, with the header lines. A span of 1650-1990 (341 years) over an mxy
// of 340, its longest series AB002 (header line 2); a header line whose last year differs
// from its series' (CD001, header line 3, line 1 of CD.crns).
TEST_F(Attempt, StopsNameThePointTheRadiusAndTheHeaderLines) {
  struct Case {
    const char *what;
    int mxy;
    std::string cd001_last; // columns 29-32 of header line 3
    EndKind end;
    std::string message;
  } cases[] = {
      {"span longer than mxy", 340, "1990", EndKind::limit,
       "\n > You are trying to align tree-ring series over more years than allowed:     341  vs"
       "    340\n"
       " > Grid point 1, search radius 150 km: its 3 chronologies run from 1650 to 1990.\n"
       " > The longest series: line 2 of headers.txt, AB  AB002 Beta Creek, 1650 to 1985 (336 "
       "years).\n"
       " > The program will not work. Reduce the search radius or the years of the tree-ring "
       "series\n"
       " > or get Ix to enlarge the maximum number of years mxy. Say PLEASE and buy Ix a beer.\n"},
      {"last year differs", 2100, "1991", EndKind::validation,
       " > Header: line 3 of headers.txt gives the years 1800 to 1991.\n"
       " > Data:   the series at line 1 of CD.crns runs from 1800 to 1990.\n"
       " > The first and last years on the header line must be those of its series. Fix it!\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string headers = read_file(fixtures / "headers.txt");
    const std::size_t line3 = headers.find("CD    CD001");
    headers.replace(line3 + 28, 4, c.cd001_last);
    write_file(dir_ / "headers.txt", headers);
    Line l;
    l.dist = 50;
    l.mins = 3;
    begin(l);
    point(1);
    st_.lim.mxy = c.mxy;
    const std::size_t before = con_.text().size();
    EXPECT_EQ(attempt_end(), std::optional<EndKind>(c.end));
    const std::string said = con_.text().substr(before);
    EXPECT_EQ(said.substr(said.size() - std::min(said.size(), c.message.size())), c.message);
  }
}

TEST_F(Attempt, ChronologyThatCannotBeRead) {
  begin(Line());
  point(2);
  EXPECT_EQ(attempt_end(), std::optional<EndKind>(EndKind::validation));
  EXPECT_EQ(count_of(con_.text(), "TREE-RING DATA FILE NOT FOUND: ZZ.crns"), 1);

  begin(Line(), 0, vok::mode_scan_correlations);
  point(2);
  ASSERT_EQ(attempt(), AttemptEnd::point_done);
  EXPECT_EQ(at_.sel.count, 1);
  EXPECT_EQ(at_.cube.n1(), 0);
  EXPECT_EQ(at_.table.rows(), 0);
  point(3);
  ASSERT_EQ(attempt(), AttemptEnd::chronologies_ready);
  EXPECT_EQ(at_.sel.count, 3);
  const std::string list = listing();
  EXPECT_EQ(count_of(list, "TREE-RING DATA FILE NOT FOUND: ZZ.crns"), 1);
  EXPECT_EQ(count_of(list, "FIND AND READ TREE-RING DATA"), 2);
  EXPECT_EQ(count_of(list, "NUMBER OF SERIES FOUND AND READ IN:"), 1);
}

} // namespace
