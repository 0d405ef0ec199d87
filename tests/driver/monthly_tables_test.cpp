// Monthly tables of a grid point: the six summary records, the alignment of months that
// start in different years, and the block records, against the records gfortran writes
// (tests/oracles/monthly_tables_oracle.f90).
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "driver/monthly_tables.hpp"
#include "support/test_support.hpp"

namespace {

using vok::test::read_file;
using vok::test::ScratchDir;
using vok::test::split_crlf;

const std::array<const char *, 15> file_of = {
    "s19.txt", "s20.txt", "s21.txt", "s22.txt", "s23.txt", "s24.txt", "b50.txt", "b51.txt",
    "b52.txt", "b53.txt", "b54.txt", "b55.txt", "b56.txt", "b57.txt", "b58.txt"};
const std::array<int, 15> unit_of = {19, 20, 21, 22, 23, 24, 50, 51, 52, 53, 54, 55, 56, 57, 58};

// Every unit of the monthly tables written to its own file in `dir`.
void route_units(const ScratchDir &dir) {
  for (std::size_t i = 0; i < unit_of.size(); ++i) {
    vok::rl::close(unit_of[i]);
    vok::rl::set_implicit_name(unit_of[i], dir.file(file_of[i]));
  }
}

std::vector<std::string> records_of(const ScratchDir &dir, std::size_t i) {
  vok::rl::close(unit_of[i]);
  return split_crlf(read_file(dir / file_of[i]));
}

// Tables as the splicing leaves them for 10-row tables: January filled 1900-1903 and
// February 1902-1904, each column from row 1 at its own first year.
vok::MonthlyTables two_months() {
  vok::MonthlyTables mt;
  for (std::size_t q = 0; q < mt.t.size(); ++q)
    mt.t[q].assign(10, 12, q == 1 || q == 2 ? -99.9f : -99.99f);
  const std::array<float, 4> jan = {1.5f, 2.25f, -0.125f, 3.0f};
  const std::array<float, 3> feb = {10.0f, 11.0f, 12.0f};
  const std::array<float, 4> jan_n = {3.0f, 3.0f, 4.0f, 4.0f};
  const std::array<float, 3> feb_n = {2.0f, 2.0f, 5.0f};
  for (int r = 1; r <= 4; ++r) {
    mt.t[0](r, 1) = jan[static_cast<std::size_t>(r - 1)];
    mt.t[1](r, 1) = jan_n[static_cast<std::size_t>(r - 1)];
    mt.t[8](r, 1) = 0.5f; // RMS of January
  }
  for (int r = 1; r <= 3; ++r) {
    mt.t[0](r, 2) = feb[static_cast<std::size_t>(r - 1)];
    mt.t[1](r, 2) = feb_n[static_cast<std::size_t>(r - 1)];
    mt.t[8](r, 2) = 0.25f;
  }
  mt.month_first(1) = 1900;
  mt.month_last(1) = 1903;
  mt.month_first(2) = 1902;
  mt.month_last(2) = 1904;
  mt.point_first = 1900;
  mt.point_last = 1904;
  return mt;
}

struct Point {
  vok::TestState ts;
  vok::PointState pt;
  vok::Mat<float> summary{12, 6, -9.99f};
  Point() {
    ts.line.dvar = "PDSI";
    pt.g = 7;
    pt.lat = -41.25f;
    pt.lon = 172.5f;
    summary(1, 1) = 0.456f;
    summary(2, 1) = 0.3125f;
    summary(12, 1) = -0.0004f;
    for (int q = 2; q <= 6; ++q)
      summary(3, q) = 0.1f * static_cast<float>(q); // March of units 20..24
  }
};

// A point written twice: first with January and February filled in different years, then
// with nothing filled (the tables are reset after a point): a block with only its header.
TEST(MonthlyTables, AlignsMonthsAndWritesTheRecordsGfortranWrites) {
  ScratchDir dir;
  route_units(dir);
  Point p;
  vok::MonthlyTables mt = two_months();
  vok::write_monthly_tables(p.ts, p.pt, "NZ0001", p.summary, mt);
  EXPECT_EQ(mt.point_first, 9999);
  EXPECT_EQ(mt.point_last, -9999);
  EXPECT_EQ(mt.month_first(2), 9999);
  vok::write_monthly_tables(p.ts, p.pt, "NZ0001", p.summary, mt);

  const auto s19 = records_of(dir, 0);
  ASSERT_EQ(s19.size(), 2u);
  EXPECT_EQ(s19[0], "-41.25  172.50   0.456   0.312  -9.990  -9.990  -9.990  -9.990  -9.990  "
                    "-9.990  -9.990  -9.990  -9.990  -0.000");
  EXPECT_EQ(s19[1], s19[0]);
  for (std::size_t i = 1; i < 6; ++i) { // March holds 0.2 .. 0.6 on units 20 .. 24
    const auto s = records_of(dir, i);
    ASSERT_EQ(s.size(), 2u) << unit_of[i];
    const std::string march = i == 1   ? "   0.200"
                              : i == 2 ? "   0.300"
                              : i == 3 ? "   0.400"
                              : i == 4 ? "   0.500"
                                       : "   0.600";
    EXPECT_EQ(s[0], "-41.25  172.50  -9.990  -9.990" + march +
                        "  -9.990  -9.990  -9.990  -9.990  -9.990  -9.990  -9.990  -9.990  -9.990")
        << unit_of[i];
  }

  const std::string m99 = " -99.990 -99.990 -99.990 -99.990 -99.990 -99.990 -99.990 -99.990 "
                          "-99.990 -99.990";
  const std::string m9 = "   -99.9   -99.9   -99.9   -99.9   -99.9   -99.9   -99.9   -99.9   "
                         "-99.9   -99.9";
  const auto recons = records_of(dir, 6);
  const std::vector<std::string> want_recons = {
      "PDSI GRID POINT #    7  --  LAT 41.25S  LON 172.50E  --  RECONS  --  1900  1904  --  "
      "-99.990 MISSING VALUE FLAG",
      "NZ0001        1900   1.500 -99.990" + m99,
      "NZ0001        1901   2.250 -99.990" + m99,
      "NZ0001        1902  -0.125  10.000" + m99,
      "NZ0001        1903   3.000  11.000" + m99,
      "NZ0001        1904 -99.990  12.000" + m99,
      "PDSI GRID POINT #    7  --  LAT 41.25S  LON 172.50E  --  RECONS  --  9999 -9999  --  "
      "-99.990 MISSING VALUE FLAG"};
  EXPECT_EQ(recons, want_recons);
  const auto ncrns = records_of(dir, 7);
  const std::vector<std::string> want_ncrns = {
      "PDSI GRID POINT #    7  --  LAT 41.25S  LON 172.50E  --  NCRNS  --  1900  1904  --  "
      "-99.9 MISSING VALUE FLAG",
      "NZ0001        1900     3.0   -99.9" + m9,
      "NZ0001        1901     3.0   -99.9" + m9,
      "NZ0001        1902     4.0     2.0" + m9,
      "NZ0001        1903     4.0     2.0" + m9,
      "NZ0001        1904   -99.9     5.0" + m9,
      "PDSI GRID POINT #    7  --  LAT 41.25S  LON 172.50E  --  NCRNS  --  9999 -9999  --  "
      "-99.9 MISSING VALUE FLAG"};
  EXPECT_EQ(ncrns, want_ncrns);

  // The other blocks: their label and missing text, five years; RMS moved like RECONS.
  const std::array<const char *, 7> labels = {"NCORES", "CRSQ", "CVRE", "VRSQ",
                                              "VRE",    "VCE",  "RMS"};
  for (std::size_t i = 8; i < 15; ++i) {
    const auto b = records_of(dir, i);
    ASSERT_EQ(b.size(), 7u) << unit_of[i];
    const std::string miss = i == 8 ? "-99.9" : "-99.990";
    EXPECT_EQ(b[0], std::string("PDSI GRID POINT #    7  --  LAT 41.25S  LON 172.50E  --  ") +
                        labels[i - 8] + "  --  1900  1904  --  " + miss + " MISSING VALUE FLAG");
    EXPECT_EQ(b[6], std::string("PDSI GRID POINT #    7  --  LAT 41.25S  LON 172.50E  --  ") +
                        labels[i - 8] + "  --  9999 -9999  --  " + miss + " MISSING VALUE FLAG");
  }
  const auto rms = records_of(dir, 14);
  EXPECT_EQ(rms[1], "NZ0001        1900   0.500 -99.990" + m99);
  EXPECT_EQ(rms[3], "NZ0001        1902   0.500   0.250" + m99);
  EXPECT_EQ(rms[5], "NZ0001        1904 -99.990   0.250" + m99);
}

// A point in the northern and western hemispheres: N and W with the absolute values in the
// block header, the signed coordinates in the summary record; a month starting after
// another's last year leaves a gap of missing rows.
TEST(MonthlyTables, HemisphereLettersAndDisjointMonths) {
  ScratchDir dir;
  route_units(dir);
  Point p;
  p.pt.g = 12345;
  p.pt.lat = 0.0f;
  p.pt.lon = -105.5f;
  vok::MonthlyTables mt;
  for (std::size_t q = 0; q < mt.t.size(); ++q)
    mt.t[q].assign(6, 12, q == 1 || q == 2 ? -99.9f : -99.99f);
  mt.t[0](1, 12) = 7.0f; // December: 1950 only
  mt.t[0](1, 6) = 6.0f;  // June: 1953 only
  mt.month_first(12) = 1950;
  mt.month_last(12) = 1950;
  mt.month_first(6) = 1953;
  mt.month_last(6) = 1953;
  mt.point_first = 1950;
  mt.point_last = 1953;
  vok::write_monthly_tables(p.ts, p.pt, "CO123456", p.summary, mt);
  const auto s19 = records_of(dir, 0);
  ASSERT_EQ(s19.size(), 1u);
  EXPECT_EQ(s19[0].substr(0, 14), "  0.00 -105.50");
  const auto b = records_of(dir, 6);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0], "PDSI GRID POINT #12345  --  LAT  0.00N  LON 105.50W  --  RECONS  --  1950  "
                  "1953  --  -99.990 MISSING VALUE FLAG");
  auto cell = [&](std::size_t rec, int month) {
    return b[rec].substr(18 + 8 * static_cast<std::size_t>(month - 1), 8);
  };
  EXPECT_EQ(b[1].substr(0, 18), "CO123456      1950"); // the 13-character label, the year
  EXPECT_EQ(cell(1, 12), "   7.000");
  EXPECT_EQ(cell(1, 6), " -99.990");
  EXPECT_EQ(cell(2, 6), " -99.990");
  EXPECT_EQ(cell(3, 6), " -99.990");
  EXPECT_EQ(cell(4, 6), "   6.000");
  EXPECT_EQ(cell(4, 12), " -99.990");
}

} // namespace
