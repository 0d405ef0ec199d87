// Lagged predictor matrix and screening. lagmat and the compaction against hand-built
// fixtures; the screening decisions, correlations, listing flags and relaxing levels against
// tests/oracles/screen_oracle.py (its own transcription of the probability routine, the
// biweight and the AR(1) prewhitening; numpy and scipy for Pearson and Spearman).
#include "stats/screening.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "support/test_support.hpp"

namespace {

using vok::LaggedMatrix;
using vok::test::ConsoleCapture;
using vok::test::unit_records;

// Quiet NaN marks, in the cases' corr tables, a correlation that the listing prints as -9.990.
// check_row compares such fields as text rather than numerically, since NaN compares unequal even
// to itself.
const float nan_ = std::numeric_limits<float>::quiet_NaN();

// The oracle's predictand over the calibration years 1951-1980 and its twelve chronologies
// over 1951-1982 (A, B, C, D, E, G1-G4, P, Q, S; see the oracle's opening comment).
// clang-format off
// BEGIN fixture (screen_oracle.py)
const float fix_y[30] = {1.69f, -0.47f, 0.03f, 0.41f, -0.79f, 0.00f, 0.00f, -1.75f, 1.02f, 0.60f, -0.63f, -0.17f, 0.51f, -0.26f, -0.24f, -1.45f, 0.55f, 0.12f, 0.27f, -1.53f, 1.65f, 0.15f, -0.39f, 2.03f, -0.05f, -1.45f, -0.41f, -2.29f, 1.05f, -0.42f};
const float fix_chron[12][32] = {
    {1.17f, 0.28f, -1.13f, 0.78f, -2.24f, -0.46f, -0.84f, -0.73f, 2.26f, 0.37f, -0.04f, -0.30f, 0.91f, -0.79f, -1.44f, -2.71f, 0.82f, 1.69f, 0.46f, -1.90f, 2.99f, 0.32f, -0.32f, 2.21f, -0.14f, -1.67f, -1.41f, -1.94f, 0.98f, 0.42f, -0.26f, -1.33f},
    {-1.69f, 0.47f, -0.03f, -0.41f, 0.79f, 0.00f, 0.00f, 1.75f, -1.02f, -0.60f, 0.63f, 0.17f, -0.51f, 0.26f, 0.24f, 1.45f, -0.55f, -0.12f, -0.27f, 1.53f, -1.65f, -0.15f, 0.39f, -2.03f, 0.05f, 1.45f, 0.41f, 2.29f, -1.05f, 0.42f, 0.00f, 0.00f},
    {-0.10f, 1.70f, -0.38f, -0.89f, -1.19f, -1.05f, -0.30f, -1.18f, 1.50f, -0.28f, 0.11f, 1.44f, 1.50f, -0.21f, 0.33f, 0.74f, -0.19f, -1.78f, 0.65f, 0.89f, 0.42f, -0.92f, -0.20f, -0.59f, -0.30f, 1.30f, 1.53f, 0.67f, 0.55f, 0.68f, -0.01f, -0.08f},
    {1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f},
    {-1.69f, 0.00f, 0.00f, 0.00f, 0.79f, 0.00f, 0.00f, 1.75f, -1.02f, -0.60f, 0.63f, 0.00f, 0.00f, 0.00f, 0.00f, 1.45f, 0.00f, 0.00f, 0.00f, 1.53f, -1.65f, 0.00f, 0.00f, -2.03f, 0.00f, 1.45f, 0.00f, 2.29f, -1.05f, 0.00f, 0.00f, 0.00f},
    {-0.17f, -0.20f, 2.27f, 0.99f, -0.58f, -0.47f, -0.86f, -0.15f, 0.70f, -1.26f, 0.30f, -0.62f, 1.58f, 0.08f, 1.65f, -0.89f, -0.12f, 0.34f, 1.14f, 0.11f, -0.74f, 0.23f, -0.09f, 0.18f, -0.66f, 1.31f, -0.51f, -1.53f, 0.95f, 0.00f, -0.08f, 0.78f},
    {1.25f, 0.15f, 0.98f, 0.47f, -0.97f, -0.36f, -0.52f, -0.58f, -0.62f, -1.56f, -0.20f, -1.41f, -1.72f, 0.26f, -0.82f, -0.16f, -0.28f, -1.07f, -1.12f, -1.20f, 0.47f, -0.76f, -0.46f, -0.62f, -0.01f, -2.45f, -0.38f, -0.33f, 1.56f, 1.53f, -1.56f, 0.76f},
    {2.22f, 0.70f, -0.91f, 0.66f, 1.39f, -1.50f, 0.48f, 0.06f, -0.08f, 0.94f, -1.45f, -0.91f, -0.51f, 0.04f, -0.23f, 0.08f, -0.61f, -0.06f, 1.12f, -0.36f, -0.33f, 0.76f, -0.71f, 1.60f, 0.27f, 0.35f, -0.13f, -3.23f, -0.74f, 0.48f, -0.26f, 1.14f},
    {1.63f, -1.13f, 1.11f, -0.48f, -2.68f, 2.06f, -1.91f, -0.76f, 1.75f, 0.63f, -2.19f, 0.88f, -1.03f, -1.55f, -0.55f, -0.37f, 0.74f, 0.91f, -0.23f, -1.40f, 0.18f, -0.20f, 0.28f, 1.32f, 0.44f, -1.73f, -0.92f, -1.79f, 0.65f, 0.26f, 0.18f, 1.74f},
    {-0.22f, -0.23f, 1.72f, 0.02f, -0.20f, -0.09f, -0.80f, 0.31f, 0.62f, -1.34f, 0.14f, 0.79f, 0.10f, -0.14f, 0.25f, -0.11f, -0.49f, -1.13f, 0.54f, 0.82f, 0.52f, -1.89f, 1.95f, 0.62f, -0.67f, 1.82f, -1.20f, -1.00f, -0.70f, -3.35f, 0.17f, -0.53f},
    {3.12f, -0.78f, -0.35f, 0.56f, -0.47f, 0.11f, -0.45f, -2.33f, 1.32f, 0.57f, -1.45f, 0.42f, 0.90f, -0.38f, -0.37f, -1.33f, 0.21f, -0.55f, 0.43f, -2.25f, 1.85f, -0.57f, -0.44f, 1.96f, 0.84f, -1.98f, -1.12f, -2.61f, 0.49f, -0.71f, -0.86f, -0.61f},
    {2.36f, -6.60f, -2.40f, -1.75f, -3.16f, 0.41f, 0.09f, -0.18f, -3.90f, 0.50f, -5.44f, -5.43f, -0.20f, 1.11f, -2.05f, -5.94f, 7.12f, 1.38f, -2.30f, -6.86f, 1.77f, 4.36f, -0.82f, -0.58f, -0.58f, 1.58f, 0.30f, -0.87f, -1.87f, 4.11f, 1.21f, -0.47f},
};
// END fixture
// clang-format on

// ---- helpers ------------------------------------------------------------------------

const std::array<std::string, 13> month_codes = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
                                                 "AUG", "SEP", "OCT", "NOV", "DEC", "ANN"};

// Fortran I and F editing of one value (right-aligned in w columns).
std::string iw(int v, int w) {
  std::string s = std::to_string(v);
  return static_cast<int>(s.size()) > w ? std::string(w, '*') : std::string(w - s.size(), ' ') + s;
}
// Prints the integer level as F5.1: 90 gives " 90.0", -30 gives "-30.0" and 0 gives "  0.0".
// Sixteen bytes hold any int in this format, including sign, ".0" and the terminator.
std::string f51(int level) {
  char b[16];
  std::snprintf(b, sizeof b, "%5.1f", static_cast<double>(level));
  return b;
}

// The count line of one screening level.
std::string found_line(int K, int level, int ntail) {
  // The level count K is right-aligned in three columns and followed by "  AT" and the level in
  // F5.1. For example, found_line(3, 90, 2) ends in ":   3  AT 90.0 % LEVEL  2 TAILED".
  std::string s =
      "   ==> SIGNIFICANT TREE-RING VARIABLES FOUND (ONLY THOSE WITH THREE *): " + iw(K, 3) +
      "  AT" + f51(level);
  // ntail 1 alone gets the "+1" wording. Any other tail, including -1 and 0, is printed by iw in
  // two columns: " 2", "-1", " 0".
  return s + (ntail == 1 ? " % LEVEL +1 TAILED" : " % LEVEL " + iw(ntail, 2) + " TAILED");
}

// OracleCases compares the two heading lines with listing records 1 and 2, character for
// character, after a blank record 0. They are written once per Screen call, not once per level.
const std::string head1 = " --------------- CORRELATIONS WITH PDSI ---------------------- PEARSON, "
                          "SPEARMAN, ROBUST PEARSON ------------------";
const std::string head2 = " MONTH  TREE-RING SITE                     <---     YR  T    --->   "
                          "<---    YR T+1    --->   <---    YR T+2    --->";

// A site record: location code, two blanks, the site name (characters 4-19 are listed).
std::string site_record(int k) {
  // Position k of the selection, not the fixture chronology number, goes into the name. check_row
  // reads back characters 4-19 (substr(3, 16)), which begin at the second blank after the code.
  return vok::rl::fixlen("CO  Site number " + std::to_string(k) + " of the fixture network", 90);
}

// Screen with the listing on unit 11 (a scratch file) and the console captured.
struct ScreenRun {
  // One string per record written to unit 11 during the call.
  std::vector<std::string> listing;
  // Everything Screen printed to the console. The oracle cases expect it to be empty; the capacity
  // stops expect exactly their message.
  std::string console;
  // Set only when Screen throws RunEnd.
  bool stopped = false;
  // Copied from the thrown RunEnd. It keeps its default when the call returns normally.
  vok::EndKind kind = vok::EndKind::normal;
};

// Defaults: kboot 1 writes the listing, mxs 600 is the column capacity, and m 7 selects month code
// "JUL", the code check_row expects. pred_years -1 means the predictand's full length. lag and
// scorr are changed in place by Screen.
ScreenRun run_screen(LaggedMatrix &lag, const std::vector<std::string> &sites,
                     const std::vector<float> &pred, int pred_first, int cal_first, int cal_last,
                     int nlag, int armod, int screen, int ntail, vok::Vec<float> &scorr,
                     int kboot = 1, int mxs = 600, int m = 7, int pred_years = -1) {
  // A negative count stands for the whole vector. The capacity stops instead lengthen the vector
  // itself to reach 601 years.
  if (pred_years < 0)
    pred_years = static_cast<int>(pred.size());
  // The capture is constructed before the call, so it holds everything Screen prints. Its text is
  // read after unit_records has returned.
  ConsoleCapture con;
  ScreenRun out;
  out.listing = unit_records(11, [&] {
    // RunEnd is caught inside the lambda, so unit_records still returns whatever was written
    // before the stop. CapacityStops relies on this to check that the listing is empty.
    try {
      vok::Screen(m, month_codes, lag, sites, "PDSI", pred, pred_first, pred_years, cal_first,
                  cal_last, nlag, armod, screen, ntail, scorr, 11, mxs, kboot);
    } catch (const vok::RunEnd &e) {
      out.stopped = true;
      out.kind = e.kind;
    }
  });
  // Read after the run so that messages printed just before a throw are included.
  out.console = con.text();
  return out;
}

// ---- the oracle's network on a chronology table -------------------------------------

// Chronology table axis 1940-1990; every chronology covers it. The oracle's values fill
// 1951-1982, the other years hold values no correlation reads.
constexpr int axis_first = 1940, axis_last = 1990, axis_rows = axis_last - axis_first + 1;
// These thirty years match fix_y's thirty values, and every chronology has values for them and for
// two years beyond.
constexpr int cal_first = 1951, cal_last = 1980;
// The predictand starts nine years before the table axis, so calibration year 1951 is predictand
// entry 20, counting from 0. Its 60 years are passed as pred_years by default.
constexpr int pred_first = 1931, pred_last = 1990;

float chron_value(int c, int year) {
  if (year >= 1951 && year <= 1982)
    return fix_chron[c - 1][year - 1951];
  return c == 4 ? 1.0f : 1.0f + 0.01f * static_cast<float>((year * 7 + c * 3) % 11);
}

// Builds the 60 predictand values for 1931-1990. Calibration years take fix_y at year-1951. Other
// years take 0.5 + 0.01 (5 year mod 13): 1931 gives 9655 mod 13 = 9, so 0.59.
std::vector<float> predictand() {
  std::vector<float> p;
  for (int year = pred_first; year <= pred_last; ++year)
    p.push_back(year >= cal_first && year <= cal_last
                    ? fix_y[year - cal_first]
                    : 0.5f + 0.01f * static_cast<float>((year * 5) % 13));
  return p;
}

// Inputs of lagmat for the fixture chronologies `chrons` (1-based): header c is fixture
// chronology c, the selection lists them in the given order.
struct Network {
  // One span per header, plus entry nhdr+1 for the table axis, as lagmat reads it.
  vok::YearTable hdr_years;
  // Twelve headers, one per fixture chronology, whether selected or not.
  int nhdr = static_cast<int>(std::size(fix_chron));
  // Axis rows by selected columns, one plane.
  vok::Cube<float> cube;
  // Per row and selected column. The values encode the source, so copies made by lagmat and Screen
  // can be traced.
  vok::Mat<int> counts;
  // Header number of each selected column, 1-based.
  vok::Vec<int> sel;
  int nsel = 0;
  // One record per selected column, in selection order.
  std::vector<std::string> sites;
};

// Every header spans 1940-1990, so every lagged column starts in 1940. Selected column k takes
// header and chronology chrons[k-1]. Counts are 100 c + row: chronology 3 at row 1 (1940) gets
// 301.
Network network(const std::vector<int> &chrons) {
  Network w;
  // One entry beyond the headers holds the table axis.
  w.hdr_years.assign(w.nhdr + 1);
  for (int h = 1; h <= w.nhdr; ++h)
    w.hdr_years.set(h, axis_first, axis_last);
  w.hdr_years.set(w.nhdr + 1, axis_first, axis_last);
  w.nsel = static_cast<int>(chrons.size());
  // Filled with the missing code -9.99 first. Every axis row of each selected column is then
  // overwritten, so no -9.99 remains.
  w.cube.assign(axis_rows, w.nsel, 1, -9.99f);
  // Missing-count code -99. As with the cube, every cell is overwritten below.
  w.counts.assign(axis_rows, w.nsel, -99);
  w.sel.assign(w.nsel);
  for (int k = 1; k <= w.nsel; ++k) {
    const int c = chrons[static_cast<std::size_t>(k - 1)];
    w.sel(k) = c;
    // Indexed by position k, matching the chronology numbers check_row expects in listing order.
    w.sites.push_back(site_record(k));
    for (int r = 1; r <= axis_rows; ++r) {
      w.cube(r, k, 1) = chron_value(c, axis_first + r - 1);
      // For example, chronology 11 in 1990 (row 51) gets 1151.
      w.counts(r, k) = 100 * c + r;
    }
  }
  return w;
}

// lagmat, then the labels and distances as the driver gives them (column j: "COLUMN j",
// 10 j km).
LaggedMatrix build(const Network &w, int nlag) {
  LaggedMatrix lag;
  // ncols is zeroed before lagmat fills the matrix.
  lag.ncols = 0;
  // Arguments: NLAG, header spans, header count, cube, plane 1, selected count, counts, selection
  // and the matrix to fill.
  vok::lagmat(nlag, w.hdr_years, w.nhdr, w.cube, 1, w.nsel, w.counts, w.sel, lag);
  // Labels are passed through fixlen with 90, as the site records are.
  for (int j = 1; j <= lag.ncols; ++j) {
    lag.labels(j) = vok::rl::fixlen("COLUMN " + std::to_string(j), 90);
    lag.distances(j) = 10.0f * static_cast<float>(j);
  }
  return lag;
}

// ---- lagmat ---------------------------------------------------------------------------

// One chronology 1700-1990 on a table axis 1650-1995 (it starts at row 51).
TEST(Lagmat, NlagTwoShiftsTheSecondColumnByOneYear) {
  // Header 1 is never selected, so its 1500-1600 span must not appear in the output. Entry 3 (nhdr
  // + 1) is the table axis.
  vok::YearTable years(4);
  years.set(1, 1500, 1600); // a header that is not selected
  years.set(2, 1700, 1990);
  years.set(3, 1650, 1995); // the chronology table's span (row header count + 1)
  // 346 rows. 1650 is row 1, so year y is row y-1649.
  const int rows = 1995 - 1650 + 1;
  // The fill values -9.99 and -99 are the missing codes lagmat must leave outside each
  // chronology's years.
  vok::Cube<float> cube(rows, 1, 1, -9.99f);
  vok::Mat<int> counts(rows, 1, -99);
  for (int y = 1700; y <= 1990; ++y) {
    // y/8 has at most three fractional bits, so 1700/8 = 212.5 is stored exactly and can be
    // compared with EXPECT_EQ.
    cube(y - 1649, 1, 1) = static_cast<float>(y) / 8.0f; // exact in float
    // Count is the year minus 1690: 1700 gives 10, 1701 gives 11 and 1990 gives 300.
    counts(y - 1649, 1) = y - 1690;
  }
  // One selected column, reading header 2.
  vok::Vec<int> sel(1, 2);
  LaggedMatrix lag;
  // NLAG 2, two headers, plane 1, one selected chronology.
  vok::lagmat(2, years, 2, cube, 1, 1, counts, sel, lag);
  // NLAG 2 gives one column for lag t and one for t+1.
  ASSERT_EQ(lag.ncols, 2);
  ASSERT_EQ(lag.values.rows(), rows);
  for (int j = 1; j <= 2; ++j) {
    // Both lags share 1700-1989. The last year is dropped because 1990 has no t+1 value, and lag t
    // loses it too.
    EXPECT_EQ(lag.years.first(j), 1700);
    EXPECT_EQ(lag.years.last(j), 1989);
    // Both columns record header 2 as their source.
    EXPECT_EQ(lag.source(j), 2);
  }
  // Entry ncols+1 holds the span common to the lagged columns.
  EXPECT_EQ(lag.years.first(3), 1700);
  EXPECT_EQ(lag.years.last(3), 1989);
  // Row 51 is 1700 and row 340 is 1989 on the 1650 axis.
  const int r1700 = 51, r1989 = 1989 - 1649;
  EXPECT_EQ(lag.values(r1700, 1), 1700.0f / 8.0f);
  // The t+1 column holds the next year's value in the same row.
  EXPECT_EQ(lag.values(r1700, 2), 1701.0f / 8.0f);
  // Counts shift with the values: the row of 1700 reads the count of 1701, which is 11.
  EXPECT_EQ(lag.counts(r1700, 2), 11);
  EXPECT_EQ(lag.values(r1989, 1), 1989.0f / 8.0f);
  EXPECT_EQ(lag.values(r1989, 2), 1990.0f / 8.0f);
  // 1990's count, 300, moved up into 1989's row.
  EXPECT_EQ(lag.counts(r1989, 2), 300);
  for (int j = 1; j <= 2; ++j) {
    // Rows just outside the span keep the missing codes in both columns.
    EXPECT_EQ(lag.values(r1700 - 1, j), -9.99f);
    EXPECT_EQ(lag.counts(r1700 - 1, j), -99);
    EXPECT_EQ(lag.values(r1989 + 1, j), -9.99f) << "1990 has no t+1 value";
    EXPECT_EQ(lag.counts(r1989 + 1, j), -99);
  }
}

// Three chronologies 1700-1990, 1650-1985 and 1800-1995 on the span 1650-1995 (rows 51, 1 and
// 151); NLAG 3 and -3 build the same nine columns; plane 2 is read when asked for.
TEST(Lagmat, ThreeLagsOnACommonAxisFromTheRequestedPlane) {
  // Selected columns read headers 4, 1 and 3, out of order. Header 2 (1000-1100) is never
  // selected, so neither its span nor its position may leak into the result.
  const int fy[3] = {1700, 1650, 1800}, ly[3] = {1990, 1985, 1995}, hdr[3] = {4, 1, 3};
  const int first_rows[3] = {51, 1, 151};
  vok::YearTable years(5);
  years.set(1, 1650, 1985);
  years.set(2, 1000, 1100);
  years.set(3, 1800, 1995);
  years.set(4, 1700, 1990);
  // Entry 5 (nhdr + 1) is the axis 1650-1995.
  years.set(5, 1650, 1995);
  // 1995 - 1650 + 1 = 346 rows.
  const int rows = 346;
  vok::Cube<float> cube(rows, 3, 2, -9.99f);
  vok::Mat<int> counts(rows, 3, -99);
  // Encodes chronology, year and plane in one exact float. For example, k = 2 in 1650 on plane 2
  // gives 2000 + 50 + 0.5 = 2050.5.
  auto value = [](int k, int y, int plane) {
    return static_cast<float>(1000 * k + (y - 1600)) + (plane == 2 ? 0.5f : 0.0f);
  };
  for (int k = 1; k <= 3; ++k)
    for (int y = fy[k - 1]; y <= ly[k - 1]; ++y)
      for (int p = 1; p <= 2; ++p) {
        cube(y - 1649, k, p) = value(k, y, p);
        // Counts have no plane; they are written once per year, the same value both times.
        counts(y - 1649, k) = 10 * k + y % 7;
      }
  vok::Vec<int> sel(3);
  for (int k = 1; k <= 3; ++k)
    sel(k) = hdr[k - 1];

  // NLAG 3 and -3 must give the same nine columns. Each is tried with plane 1 and plane 2, to show
  // that the plane argument picks the values.
  for (int nlag : {3, -3}) {
    for (int plane : {1, 2}) {
      SCOPED_TRACE("nlag " + std::to_string(nlag) + " plane " + std::to_string(plane));
      LaggedMatrix lag;
      vok::lagmat(nlag, years, 4, cube, plane, 3, counts, sel, lag);
      // Three lags times three chronologies.
      ASSERT_EQ(lag.ncols, 9);
      // Entry 10 spans the earliest first year (1650) to the latest last year less two (1995 - 2 =
      // 1993).
      EXPECT_EQ(lag.years.first(10), 1650);
      EXPECT_EQ(lag.years.last(10), 1993);
      for (int k = 1; k <= 3; ++k)
        for (int l = 0; l < 3; ++l) {
          // Chronology k occupies columns 3(k-1)+1 to 3k, lag l at offset l. For example, k = 2
          // and l = 1 is column 5.
          const int j = 3 * (k - 1) + 1 + l;
          EXPECT_EQ(lag.source(j), hdr[k - 1]);
          EXPECT_EQ(lag.years.first(j), fy[k - 1]);
          // With three lags, every lag column ends two years before its chronology does.
          EXPECT_EQ(lag.years.last(j), ly[k - 1] - 2);
          const int r0 = fy[k - 1] - 1649; // 51, 1, 151
          EXPECT_EQ(r0, first_rows[k - 1]);
          // Lag l in the chronology's first row holds the value of year first+l, from the
          // requested plane.
          EXPECT_EQ(lag.values(r0, j), value(k, fy[k - 1] + l, plane));
          EXPECT_EQ(lag.counts(r0, j), 10 * k + (fy[k - 1] + l) % 7);
          const int rl = ly[k - 1] - 2 - 1649;
          EXPECT_EQ(lag.values(rl, j), value(k, ly[k - 1] - 2 + l, plane));
          // Chronology 2 starts at row 1, so it has no earlier row to check.
          if (r0 > 1) {
            EXPECT_EQ(lag.values(r0 - 1, j), -9.99f);
          }
          // The row after the last lagged year stays missing in every lag column.
          EXPECT_EQ(lag.values(rl + 1, j), -9.99f);
          EXPECT_EQ(lag.counts(rl + 1, j), -99);
        }
    }
  }
}

// A chronology shorter than |NLAG| years gets its years but no values; NLAG outside +-1..3
// stops with a message.
TEST(Lagmat, ShortChronologyAndRefusedNlag) {
  // Header 1 covers only two years, fewer than |NLAG| = 3, so its columns can have no lagged year.
  vok::YearTable years(3);
  years.set(1, 1900, 1901); // two years
  years.set(2, 1890, 1950);
  years.set(3, 1890, 1950);
  // Every cell is 1.5 with count 7. A -9.99 in the short chronology's columns therefore shows that
  // lagmat wrote the missing codes itself.
  vok::Cube<float> cube(61, 2, 1, 1.5f);
  vok::Mat<int> counts(61, 2, 7);
  vok::Vec<int> sel(2);
  sel(1) = 1;
  sel(2) = 2;
  LaggedMatrix lag;
  // Six columns: three lags for each of the two selected headers.
  vok::lagmat(3, years, 2, cube, 1, 2, counts, sel, lag);
  ASSERT_EQ(lag.ncols, 6);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(lag.years.first(j), 1900);
    // first 1900 and last 1901 - 2 = 1899, an empty span.
    EXPECT_EQ(lag.years.last(j), 1899);
    for (int r = 1; r <= 61; ++r) {
      ASSERT_EQ(lag.values(r, j), -9.99f);
      ASSERT_EQ(lag.counts(r, j), -99);
    }
  }
  // Column 4, the first lag of header 2, takes the 1.5 of the axis's first row, 1890.
  EXPECT_EQ(lag.values(1, 4), 1.5f);
  // The common span comes from header 2 alone: 1890 to 1950 - 2 = 1948.
  EXPECT_EQ(lag.years.first(7), 1890);
  EXPECT_EQ(lag.years.last(7), 1948);

  // NLAG 0, 4 and -4 each stop with a numerical RunEnd.
  for (int nlag : {0, 4, -4}) {
    ConsoleCapture con;
    bool stopped = false;
    try {
      vok::lagmat(nlag, years, 2, cube, 1, 2, counts, sel, lag);
    } catch (const vok::RunEnd &e) {
      stopped = true;
      EXPECT_EQ(e.kind, vok::EndKind::numerical);
    }
    const std::string text = con.text();
    EXPECT_TRUE(stopped) << nlag;
    // The offending NLAG is printed by I6 editing, for example "     4" or "    -4".
    EXPECT_NE(text.find("> Error in Sbr lagmat: NLAG must be 1, 2, 3, -1, -2 or -3:" + iw(nlag, 6)),
              std::string::npos)
        << text;
  }
}

// ---- Screen against the oracle ------------------------------------------------------

struct Level {
  // K is the count printed on that level's count line, which may differ from the final number
  // kept.
  int level, K;
  // Character 3l+q refers to lag l and method q. '*' marks a pass, a blank a failure, and '_' a
  // lag not computed.
  std::vector<std::string> flags; // per chronology: Pearson, Spearman, robust of t, t+1, t+2
};

// One Screen configuration, with the listing and result the oracle gives for it.
struct Case {
  const char *what;
  std::vector<int> chrons; // fixture chronologies, in selection order
  // Case names describe the codes: screen is a percent level, or for negative values a correlation
  // threshold (-30 means 0.30); ntail is 2, 1, -1 or 0; armod -1 prewhitens.
  int nlag, ntail, screen, armod;
  // Nine values per chronology in the order Pearson, Spearman, robust for t, t+1, t+2. Lags not
  // computed hold 0.
  std::vector<std::vector<float>> corr; // per chronology, as listed; NaN: none (-9.990 shown)
  std::vector<Level> levels;            // every level tried, in order
  std::vector<int> kept;                // kept columns of the built matrix, in order
  std::vector<float> means;             // their screening correlations
};

// clang-format off
const Case cases[] = {
// BEGIN cases (screen_oracle.py)
    {"two tails at 90%",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 2, 90, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{90, 3, {"***______", "***______", "   ______", "   ______", "** ______", "   ______", "   ______", "*  ______", "***______"}}},
     {1, 2, 9}, {0.8298498f, -1.0000000f, 0.6380154f}},
    {"positive tail at 90%: negative correlations never pass",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 1, 90, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{90, 2, {"***______", "   ______", "   ______", "   ______", "   ______", "   ______", "* *______", "* *______", "***______"}}},
     {1, 9}, {0.8298498f, 0.6380154f}},
    {"negative tail at 90%",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, -1, 90, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{90, 1, {"   ______", "***______", "   ______", "   ______", "** ______", "   ______", "   ______", "   ______", "   ______"}}},
     {2}, {-1.0000000f}},
    {"two tails at 95%",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 2, 95, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{95, 3, {"***______", "***______", "   ______", "   ______", "** ______", "   ______", "   ______", "*  ______", "***______"}}},
     {1, 2, 9}, {0.8298498f, -1.0000000f, 0.6380154f}},
    {"positive tail at 95%",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 1, 95, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{95, 2, {"***______", "   ______", "   ______", "   ______", "   ______", "   ______", "   ______", "*  ______", "***______"}}},
     {1, 9}, {0.8298498f, 0.6380154f}},
    {"two tails at level 0: every defined probability below 1 passes",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 2, 0, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{0, 7, {"***______", "***______", "***______", "   ______", "** ______", "***______", "***______", "***______", "***______"}}},
     {1, 2, 3, 6, 7, 8, 9}, {0.8298498f, -1.0000000f, -0.1286809f, 0.2004580f, 0.2228409f, 0.2968626f, 0.6380154f}},
    {"threshold 0.30, two tails",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 2, -30, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{-30, 3, {"***______", "***______", "   ______", "   ______", "** ______", "   ______", "   ______", "*  ______", "***______"}}},
     {1, 2, 9}, {0.8298498f, -1.0000000f, 0.6380154f}},
    {"threshold 0.30, positive tail",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 1, -30, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{-30, 2, {"***______", "   ______", "   ______", "   ______", "   ______", "   ______", "   ______", "*  ______", "***______"}}},
     {1, 9}, {0.8298498f, 0.6380154f}},
    {"threshold 0.30, negative tail: robust failure -9.99 is no correlation",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, -1, -30, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{-30, 1, {"   ______", "***______", "   ______", "   ______", "** ______", "   ______", "   ______", "   ______", "   ______"}}},
     {2}, {-1.0000000f}},
    {"negative tail at 40%: halved failures (0.5) are not probabilities",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, -1, 40, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{40, 2, {"   ______", "***______", "***______", "   ______", "** ______", "   ______", "   ______", "   ______", "   ______"}}},
     {2, 3}, {-1.0000000f, -0.1286809f}},
    {"threshold 0.30 with tail 0 passes nothing, tried once",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 0, -30, 0,
     {{0.8312908f, 0.8273253f, 0.8309331f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1873886f, 0.2129506f, 0.2010348f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2848931f, 0.1219675f, 0.2616622f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.4273828f, 0.2028711f, 0.2603341f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6254462f, 0.6597686f, 0.6288315f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{-30, 0, {"   ______", "   ______", "   ______", "   ______", "   ______", "   ______", "   ______", "   ______", "   ______"}}},
     {}, {}},
    {"AR(1) prewhitening, two tails at 90%",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 2, 90, -1,
     {{0.8143901f, 0.8264739f, 0.8154555f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1792706f, -0.1902113f, -0.2026577f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9675021f, -0.9058142f, -0.9614791f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1490289f, 0.1390434f, 0.0957786f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2321336f, 0.1172414f, 0.1976155f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.5350863f, 0.3988877f, 0.4055918f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6530996f, 0.6400445f, 0.6550665f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{90, 5, {"***______", "***______", "   ______", "   ______", "***______", "   ______", "   ______", "***______", "***______"}}},
     {1, 2, 5, 8, 9}, {0.8187731f, -1.0000000f, -0.9449318f, 0.4465219f, 0.6494035f}},
    {"AR(1) prewhitening, negative tail at 90%",
     {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, -1, 90, -1,
     {{0.8143901f, 0.8264739f, 0.8154555f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.1792706f, -0.1902113f, -0.2026577f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9675021f, -0.9058142f, -0.9614791f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.1490289f, 0.1390434f, 0.0957786f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.2321336f, 0.1172414f, 0.1976155f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.5350863f, 0.3988877f, 0.4055918f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.6530996f, 0.6400445f, 0.6550665f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{90, 2, {"   ______", "***______", "   ______", "   ______", "***______", "   ______", "   ______", "   ______", "   ______"}}},
     {2, 5}, {-1.0000000f, -0.9449318f}},
    {"relaxing from 95 until the noise column passes",
     {3, 4}, 1, 2, 95, 0,
     {{-0.1124488f, -0.1636991f, -0.1098948f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{95, 0, {"   ______", "   ______"}}, {90, 0, {"   ______", "   ______"}}, {85, 0, {"   ______", "   ______"}}, {80, 0, {"   ______", "   ______"}}, {75, 0, {"   ______", "   ______"}}, {70, 0, {"   ______", "   ______"}}, {65, 0, {"   ______", "   ______"}}, {60, 0, {" * ______", "   ______"}}, {55, 0, {" * ______", "   ______"}}, {50, 0, {" * ______", "   ______"}}, {45, 0, {" * ______", "   ______"}}, {40, 1, {"***______", "   ______"}}},
     {1}, {-0.1286809f}},
    {"relaxing from 95 to 0, nothing passes one positive tail",
     {2}, 1, 1, 95, 0,
     {{-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{95, 0, {"   ______"}}, {90, 0, {"   ______"}}, {85, 0, {"   ______"}}, {80, 0, {"   ______"}}, {75, 0, {"   ______"}}, {70, 0, {"   ______"}}, {65, 0, {"   ______"}}, {60, 0, {"   ______"}}, {55, 0, {"   ______"}}, {50, 0, {"   ______"}}, {45, 0, {"   ______"}}, {40, 0, {"   ______"}}, {35, 0, {"   ______"}}, {30, 0, {"   ______"}}, {25, 0, {"   ______"}}, {20, 0, {"   ______"}}, {15, 0, {"   ______"}}, {10, 0, {"   ______"}}, {5, 0, {"   ______"}}, {0, 0, {"   ______"}}},
     {}, {}},
    {"relaxing from 97 to 2",
     {2, 4}, 1, 1, 97, 0,
     {{-1.0000000f, -1.0000000f, -1.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{97, 0, {"   ______", "   ______"}}, {92, 0, {"   ______", "   ______"}}, {87, 0, {"   ______", "   ______"}}, {82, 0, {"   ______", "   ______"}}, {77, 0, {"   ______", "   ______"}}, {72, 0, {"   ______", "   ______"}}, {67, 0, {"   ______", "   ______"}}, {62, 0, {"   ______", "   ______"}}, {57, 0, {"   ______", "   ______"}}, {52, 0, {"   ______", "   ______"}}, {47, 0, {"   ______", "   ______"}}, {42, 0, {"   ______", "   ______"}}, {37, 0, {"   ______", "   ______"}}, {32, 0, {"   ______", "   ______"}}, {27, 0, {"   ______", "   ______"}}, {22, 0, {"   ______", "   ______"}}, {17, 0, {"   ______", "   ______"}}, {12, 0, {"   ______", "   ______"}}, {7, 0, {"   ______", "   ______"}}, {2, 0, {"   ______", "   ______"}}},
     {}, {}},
    {"relaxing: constant and tied columns never pass the negative tail",
     {4, 5}, 1, -1, 95, 0,
     {{nan_, nan_, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {-0.9706965f, -0.9047689f, nan_, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{95, 0, {"   ______", "** ______"}}, {90, 0, {"   ______", "** ______"}}, {85, 0, {"   ______", "** ______"}}, {80, 0, {"   ______", "** ______"}}, {75, 0, {"   ______", "** ______"}}, {70, 0, {"   ______", "** ______"}}, {65, 0, {"   ______", "** ______"}}, {60, 0, {"   ______", "** ______"}}, {55, 0, {"   ______", "** ______"}}, {50, 0, {"   ______", "** ______"}}, {45, 0, {"   ______", "** ______"}}, {40, 0, {"   ______", "** ______"}}, {35, 0, {"   ______", "** ______"}}, {30, 0, {"   ______", "** ______"}}, {25, 0, {"   ______", "** ______"}}, {20, 0, {"   ______", "** ______"}}, {15, 0, {"   ______", "** ______"}}, {10, 0, {"   ______", "** ______"}}, {5, 0, {"   ______", "** ______"}}, {0, 0, {"   ______", "** ______"}}},
     {}, {}},
    {"a Pearson probability just above 0.10: fails at 90%, passes at 85%",
     {12}, 1, 2, 90, 0,
     {{0.3028231f, 0.3355959f, 0.3015151f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{90, 0, {" * ______"}}, {85, 1, {"***______"}}},
     {1}, {0.3133113f}},
    {"NLAG 3: every lag a candidate",
     {10, 11}, 3, 2, 90, 0,
     {{-0.0197865f, -0.0529654f, -0.0545206f, -0.2859570f, -0.3084455f, -0.2445317f, 0.8888573f, 0.8424391f, 0.8711314f}, {0.9334133f, 0.8980864f, 0.9318036f, -0.2264752f, -0.2536716f, -0.2321875f, -0.0529614f, -0.0267023f, -0.0587995f}},
     {{90, 2, {"    * ***", "***      "}}},
     {3, 4}, {0.8674759f, 0.9211011f}},
    {"NLAG -3: only lag t+2",
     {10, 11}, -3, 2, 90, 0,
     {{0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.8888573f, 0.8424391f, 0.8711314f}, {0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, -0.0529614f, -0.0267023f, -0.0587995f}},
     {{90, 1, {"______***", "______   "}}},
     {3}, {0.8674759f}},
    {"NLAG 2",
     {10, 11}, 2, 2, 90, 0,
     {{-0.0197865f, -0.0529654f, -0.0545206f, -0.2859570f, -0.3084455f, -0.2445317f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.9334133f, 0.8980864f, 0.9318036f, -0.2264752f, -0.2536716f, -0.2321875f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{90, 1, {"    * ___", "***   ___"}}},
     {3}, {0.9211011f}},
    {"NLAG -2: only lag t+1",
     {10, 11}, -2, 2, 90, 0,
     {{0.0000000f, 0.0000000f, 0.0000000f, -0.2859570f, -0.3084455f, -0.2445317f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.0000000f, 0.0000000f, 0.0000000f, -0.2264752f, -0.2536716f, -0.2321875f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{90, 0, {"___ * ___", "___   ___"}}, {85, 0, {"___** ___", "___   ___"}}, {80, 1, {"___***___", "___ * ___"}}},
     {2}, {-0.2796448f}},
    {"NLAG -1",
     {10, 11}, -1, 2, 90, 0,
     {{-0.0197865f, -0.0529654f, -0.0545206f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}, {0.9334133f, 0.8980864f, 0.9318036f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f, 0.0000000f}},
     {{90, 1, {"   ______", "***______"}}},
     {2}, {0.9211011f}},
// END cases
};
// clang-format on

// One listed row: code, chronology number, site characters 4-19, calibration years, then
// value and flag of Pearson, Spearman and robust for lags t, t+1, t+2.
void check_row(const std::string &row, int k, const std::vector<float> &corr,
               const std::string &flags) {
  // The whole row is shown when any of the checks below fails.
  SCOPED_TRACE(row);
  // 116 characters: 42 characters of leading fields, then three lag blocks of 25. The last block
  // has only 24, the final flag being character 116.
  ASSERT_EQ(row.size(), 116u);
  // Two blanks, the code "JUL", three blanks, then the chronology number in I3.
  EXPECT_EQ(row.substr(0, 11), "  JUL   " + iw(k, 3));
  // A blank, 16 site characters, then the calibration years 1951 and 1980, each preceded by two
  // blanks, and two blanks more: 31 characters ending where the first value starts.
  EXPECT_EQ(row.substr(11, 31), " " + site_record(k).substr(3, 16) + "  1951  1980  ");
  for (int l = 0; l < 3; ++l)
    for (int q = 0; q < 3; ++q) {
      // Each lag block is three 8-character fields (value in 7, flag in 1) plus one separator. For
      // example, lag 1, Spearman (q = 1) starts at 42 + 25 + 8 = 75.
      const std::size_t at =
          42 + 25 * static_cast<std::size_t>(l) + 8 * static_cast<std::size_t>(q);
      const float want = corr[static_cast<std::size_t>(3 * l + q)];
      const std::string field = row.substr(at, 7);
      // An undefined correlation must print exactly " -9.990", not a NaN spelling.
      if (std::isnan(want))
        EXPECT_EQ(field, " -9.990") << "lag " << l << " method " << q;
      else
        EXPECT_NEAR(std::stof(field), want, 0.0011) << "lag " << l << " method " << q;
      // The flag follows the value with no blank in between.
      EXPECT_EQ(row[at + 7], flags[static_cast<std::size_t>(3 * l + q)])
          << "lag " << l << " method " << q;
    }
}

TEST(Screen, OracleCases) {
  const std::vector<float> pred = predictand();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its own network, so the cases share no state.
    const Network w = network(c.chrons);
    LaggedMatrix lag = build(w, c.nlag);
    // Screen rewrites lag in place, so an unscreened copy is kept to say where each kept column
    // came from.
    const LaggedMatrix built = lag;
    // Column count before compaction, which is also the length scorr must have afterwards.
    const int ncols = lag.ncols;
    // Stale entries of the wrong length show that Screen resizes scorr and zeroes the unkept
    // entries rather than leaving old values.
    vok::Vec<float> scorr(5, 9.0f); // stale values of an earlier call
    const ScreenRun run = run_screen(lag, w.sites, pred, pred_first, cal_first, cal_last, c.nlag,
                                     c.armod, c.screen, c.ntail, scorr);
    // None of the oracle's configurations hit a capacity or NLAG stop.
    ASSERT_FALSE(run.stopped);
    EXPECT_EQ(run.console, "");

    // The listing: headings once, then per level one row per chronology and the count line.
    const std::size_t nchron = c.chrons.size();
    // Three heading records, then for each level tried one row per chronology plus a blank, the
    // count line and a blank. The first case gives 3 + 1 × 12 = 15. Relaxing from 95 to 40 with
    // two chronologies gives 3 + 12 × 5 = 63.
    ASSERT_EQ(run.listing.size(), 3 + c.levels.size() * (nchron + 3));
    EXPECT_EQ(run.listing[0], "");
    EXPECT_EQ(run.listing[1], head1);
    EXPECT_EQ(run.listing[2], head2);
    // The first level's rows start after the blank and the two headings.
    std::size_t at = 3;
    // Levels appear in the order tried, so the relaxing cases check every intermediate level.
    for (const Level &lv : c.levels) {
      SCOPED_TRACE("level " + std::to_string(lv.level));
      for (std::size_t k = 0; k < nchron; ++k)
        check_row(run.listing[at + k], static_cast<int>(k + 1), c.corr[k], lv.flags[k]);
      at += nchron;
      EXPECT_EQ(run.listing[at], "");
      // The count line uses the level as tried, which is not always the level first asked for.
      EXPECT_EQ(run.listing[at + 1], found_line(lv.K, lv.level, c.ntail));
      EXPECT_EQ(run.listing[at + 2], "");
      at += 3;
    }

    // The kept columns, compacted in order, with their screening correlations.
    const int K = static_cast<int>(c.kept.size());
    ASSERT_EQ(lag.ncols, K);
    // scorr has one entry per column before screening, not per kept column.
    ASSERT_EQ(scorr.size(), ncols);
    for (int j = 1; j <= K; ++j) {
      const int s = c.kept[static_cast<std::size_t>(j - 1)];
      SCOPED_TRACE("kept column " + std::to_string(j) + " from " + std::to_string(s));
      EXPECT_NEAR(scorr(j), c.means[static_cast<std::size_t>(j - 1)], 2e-5);
      // Labels and distances travel with their column during compaction.
      EXPECT_EQ(lag.labels(j), built.labels(s));
      EXPECT_EQ(lag.distances(j), built.distances(s));
      EXPECT_EQ(lag.years.first(j), built.years.first(s));
      EXPECT_EQ(lag.years.last(j), built.years.last(s));
      // every column starts in 1940, so the year axis stays and nothing moves in rows
      for (int r = 1; r <= lag.values.rows(); ++r) {
        ASSERT_EQ(lag.values(r, j), built.values(r, s)) << r;
        ASSERT_EQ(lag.counts(r, j), built.counts(r, s)) << r;
      }
    }
    // Entries beyond the kept columns read 0, overwriting the stale 9.0.
    for (int j = K + 1; j <= ncols; ++j)
      EXPECT_EQ(scorr(j), 0.0f) << j;
    // With nothing kept, the common span entry becomes first 9999 and last -9999, an empty span.
    if (K == 0) {
      EXPECT_EQ(lag.years.first(1), 9999);
      EXPECT_EQ(lag.years.last(1), -9999);
    } else {
      // Otherwise it spans the axis less the years the lags drop: |NLAG| 3 ends in 1988, |NLAG| 1
      // in 1990.
      EXPECT_EQ(lag.years.first(K + 1), axis_first);
      EXPECT_EQ(lag.years.last(K + 1), axis_last - (std::abs(c.nlag) - 1));
    }
    // Unlike values, labels and distances, the source list keeps its order and entries.
    EXPECT_EQ(lag.source.raw(), built.source.raw()) << "the source list is not compacted";

    // A bootstrap pass decides the same way and writes nothing.
    LaggedMatrix lag2 = built;
    // An empty scorr must come back the same as the first run's.
    vok::Vec<float> scorr2;
    // kboot 2 is passed as the bootstrap argument.
    const ScreenRun run2 = run_screen(lag2, w.sites, pred, pred_first, cal_first, cal_last, c.nlag,
                                      c.armod, c.screen, c.ntail, scorr2, 2);
    // No headings, rows or count lines are written on this pass.
    EXPECT_TRUE(run2.listing.empty());
    EXPECT_EQ(lag2.ncols, K);
    // The same kept correlations, and the same zeros beyond them.
    EXPECT_EQ(scorr2.raw(), scorr.raw());
  }
}

// ---- compaction ---------------------------------------------------------------------

// A hand-built matrix on the axis 1900-1999, calibration 1960-1989, threshold 0.5 two-tailed.
// Column values are 10000 c + year outside the calibration years; inside them the oracle's
// series (A passes, C fails, B = -y passes):
//   1: C 1900-1999   2: A 1920-1995   3: C 1910-1990   4: B 1940-1999
//   5: y itself, but only from 1965: it lacks five calibration years and is no candidate.
struct Col {
  // chron 0 stands for the predictand itself. Otherwise it is the fixture row chron-1 placed on
  // 1960-1989.
  int chron, first, last;
};
// Columns 1 and 3 take fixture row 3, column 2 row 1 and column 4 row 2. Column 5 starts in 1965,
// after the calibration years begin.
const Col hand_cols[] = {
    {3, 1900, 1999}, {1, 1920, 1995}, {3, 1910, 1990}, {2, 1940, 1999}, {0, 1965, 1999}};

// A 100-row matrix for 1900-1999 (year y is row y-1899), filled by hand rather than by lagmat. It
// has ncols columns taken from hand_cols in order.
LaggedMatrix hand_matrix(int ncols) {
  LaggedMatrix lag;
  lag.size(100, ncols);
  lag.ncols = ncols;
  for (int j = 1; j <= ncols; ++j) {
    const Col &c = hand_cols[j - 1];
    lag.years.set(j, c.first, c.last);
    // Source numbers 21 to 25 let CompactsKeptColumnsOntoTheirSpan show that the source list is
    // left alone.
    lag.source(j) = 20 + j;
    lag.labels(j) = vok::rl::fixlen("HAND " + std::to_string(j), 90);
    lag.distances(j) = 1.5f * static_cast<float>(j);
    for (int y = c.first; y <= c.last; ++y) {
      // Outside calibration the value encodes column and year: column 2 in 1995 holds 21995, the
      // value checked after compaction.
      float v = static_cast<float>(10000 * j + y);
      if (y >= 1960 && y <= 1989)
        v = c.chron == 0 ? fix_y[y - 1960] : fix_chron[c.chron - 1][y - 1960];
      lag.values(y - 1899, j) = v;
      // For example, column 4 in 1940 gets 4040.
      lag.counts(y - 1899, j) = 1000 * j + (y - 1900);
    }
  }
  // The axis entry is set after the columns, at ncols+1.
  lag.years.set(ncols + 1, 1900, 1999);
  return lag;
}

std::vector<float> hand_predictand() {
  // Forty years starting in 1955, all 0.25 outside calibration.
  std::vector<float> p(40, 0.25f); // 1955-1994
  // Entry y-1955, so 1960 is entry 5, matching the predictand start 1955 passed to Screen.
  for (int y = 1960; y <= 1989; ++y)
    p[static_cast<std::size_t>(y - 1955)] = fix_y[y - 1960];
  return p;
}

TEST(Screen, CompactsKeptColumnsOntoTheirSpan) {
  LaggedMatrix lag = hand_matrix(5);
  const LaggedMatrix built = lag;
  std::vector<std::string> sites;
  for (int k = 1; k <= 5; ++k)
    sites.push_back(site_record(k));
  vok::Vec<float> scorr;
  // Predictand from 1955, calibration 1960-1989, NLAG 1, no prewhitening, threshold 0.50 (screen
  // -50), two tails.
  const ScreenRun run =
      run_screen(lag, sites, hand_predictand(), 1955, 1960, 1989, 1, 0, -50, 2, scorr);
  ASSERT_FALSE(run.stopped);
  // Columns 2 and 4 pass. Columns 1 and 3 fail, and column 5 lacks calibration years.
  ASSERT_EQ(lag.ncols, 2);
  const int from[2] = {2, 4};
  // Row 1 is now 1920, the first year of the earliest kept column: rows move up by 20.
  EXPECT_EQ(lag.years.first(3), 1920);
  EXPECT_EQ(lag.years.last(3), 1999);
  for (int j = 1; j <= 2; ++j) {
    const int s = from[j - 1];
    SCOPED_TRACE(j);
    EXPECT_EQ(lag.years.first(j), hand_cols[s - 1].first);
    EXPECT_EQ(lag.years.last(j), hand_cols[s - 1].last);
    EXPECT_EQ(lag.labels(j), built.labels(s));
    EXPECT_EQ(lag.distances(j), built.distances(s));
    for (int r = 1; r <= 100; ++r) {
      // After the shift, row r is year 1919+r.
      const int y = 1919 + r;
      const bool in = y >= hand_cols[s - 1].first && y <= hand_cols[s - 1].last;
      // Inside its span, kept column j reads the built column's cell 20 rows further down. Outside
      // it, the missing codes.
      ASSERT_EQ(lag.values(r, j), in ? built.values(r + 20, s) : -9.99f) << y;
      ASSERT_EQ(lag.counts(r, j), in ? built.counts(r + 20, s) : -99) << y;
    }
  }
  // Column 1 ends in 1995: the rows of 1996-2015 read -9.99, not what column 2 held there.
  EXPECT_EQ(lag.values(1996 - 1919, 1), -9.99f);
  // 21995 is column 2's encoded value for 1995 (10000 × 2 + 1995), its last year.
  EXPECT_EQ(lag.values(1995 - 1919, 1), 21995.0f);
  // The oracle's means of A and -y (its first case).
  EXPECT_NEAR(scorr(1), cases[0].means[0], 2e-5);
  EXPECT_NEAR(scorr(2), cases[0].means[1], 2e-5);
  // Five entries, one per column before compaction, the unkept ones zero.
  EXPECT_EQ(scorr.size(), 5);
  EXPECT_EQ(scorr(3), 0.0f);
  // Still 21 to 25, in place.
  for (int j = 1; j <= 5; ++j)
    EXPECT_EQ(lag.source(j), 20 + j);
  // The column without the whole calibration period is listed with no correlations.
  ASSERT_GE(run.listing.size(), 8u);
  // Lag t's three fields: each is " -9.990" followed by a blank flag.
  EXPECT_EQ(run.listing[7].substr(42, 24), " -9.990  -9.990  -9.990 ");
}

// Equal shape, then the first rows × cols cells read through data() must match.
template <class T> bool same_cells(const vok::Mat<T> &a, const vok::Mat<T> &b) {
  return a.rows() == b.rows() && a.cols() == b.cols() &&
         std::equal(a.data(), a.data() + static_cast<std::size_t>(a.rows()) * a.cols(), b.data());
}

TEST(Screen, AllColumnsPassNothingMoves) {
  // Four columns, leaving out column 5, which lacks calibration years.
  LaggedMatrix lag = hand_matrix(4);
  // Columns 1 and 3 are made to pass too: y over the calibration years.
  for (int j : {1, 3})
    for (int y = 1960; y <= 1989; ++y)
      lag.values(y - 1899, j) = fix_y[y - 1960] + 0.25f * static_cast<float>(j);
  // Taken after the edits, so it is the matrix that must come back unchanged.
  const LaggedMatrix built = lag;
  // The same site record for every column.
  std::vector<std::string> sites(4, site_record(1));
  vok::Vec<float> scorr;
  // Only the matrix and scorr are checked; the listing is not.
  run_screen(lag, sites, hand_predictand(), 1955, 1960, 1989, 1, 0, -50, 2, scorr);
  ASSERT_EQ(lag.ncols, 4);
  // With every column kept and all starting in the axis's earliest year, no cell moves.
  EXPECT_TRUE(same_cells(lag.values, built.values));
  EXPECT_TRUE(same_cells(lag.counts, built.counts));
  EXPECT_EQ(lag.years.first.raw(), built.years.first.raw());
  EXPECT_EQ(lag.years.last.raw(), built.years.last.raw());
  EXPECT_EQ(lag.labels.raw(), built.labels.raw());
  // The shifted copies correlate 1 with the predictand and column 4 (-y) correlates -1.
  EXPECT_NEAR(scorr(1), 1.0f, 1e-6);
  EXPECT_NEAR(scorr(2), cases[0].means[0], 2e-5);
  EXPECT_NEAR(scorr(3), 1.0f, 1e-6);
  EXPECT_NEAR(scorr(4), -1.0f, 1e-6);
}

// ---- capacity ------------------------------------------------------------------------

TEST(Screen, CapacityStops) {
  // Each case stops before any listing: a column capacity below the five columns, 601 climate
  // years, or NLAG 0.
  struct Stop {
    const char *what;
    int mxs, pred_years, nlag;
    const char *message;
  } const stops[] = {
      {"more columns than mxs", 4, 40, 1,
       "> Error in Sbr Screen: too many series for internal mxss dimension:     4"},
      {"more than 600 climate years", 600, 601, 1,
       "> Error in Sbr Screen: too many climate years for internal mxp1 dimension:   600"},
      {"NLAG 0", 600, 40, 0, "> Error in Sbr Screen: NLAG must be 1, 2, 3, -1, -2 or -3:     0"},
  };
  for (const Stop &s : stops) {
    SCOPED_TRACE(s.what);
    // Every case starts from a fresh five-column matrix.
    LaggedMatrix lag = hand_matrix(5);
    std::vector<std::string> sites(5, site_record(1));
    vok::Vec<float> scorr;
    std::vector<float> pred = hand_predictand();
    // resize keeps the 40 values and adds 0.25s. With 601 years the count exceeds 600, and a count
    // of 40 leaves the vector unchanged.
    pred.resize(static_cast<std::size_t>(s.pred_years), 0.25f);
    const ScreenRun run =
        run_screen(lag, sites, pred, 1955, 1960, 1989, s.nlag, 0, 90, 2, scorr, 1, s.mxs);
    EXPECT_TRUE(run.stopped);
    // Each of these stops ends the run as numerical.
    EXPECT_EQ(run.kind, vok::EndKind::numerical);
    // The console holds exactly a newline, a blank, the message and a newline.
    EXPECT_EQ(run.console, "\n " + std::string(s.message) + "\n");
    // Stops come before the headings, so nothing reaches unit 11.
    EXPECT_TRUE(run.listing.empty());
  }
  // mxs columns exactly are screened.
  LaggedMatrix lag = hand_matrix(5);
  std::vector<std::string> sites(5, site_record(1));
  vok::Vec<float> scorr;
  const ScreenRun run =
      run_screen(lag, sites, hand_predictand(), 1955, 1960, 1989, 1, 0, -50, 2, scorr, 1, 5);
  EXPECT_FALSE(run.stopped);
  // The same two columns are kept as in CompactsKeptColumnsOntoTheirSpan.
  EXPECT_EQ(lag.ncols, 2);
}

} // namespace
