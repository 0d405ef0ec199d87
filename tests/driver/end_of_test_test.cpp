// The ends of the loops: the end of a grid point, the actual-data tables and the closes at
// the end of a Test, and the Test-comparison files after the last Test. Expected records
// from tests/oracles/end_of_test_oracle.f90 (gfortran).
#include "driver/end_of_test.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace rl = vok::rl;
using vok::test::read_file;
using vok::test::split_crlf;
using vok::test::write_file;

// A file's bytes as the program must write them: every record ends with CR LF.
std::string crlf(const std::vector<std::string> &records) {
  std::string s;
  for (const std::string &r : records)
    s += r + "\r\n";
  return s;
}

// A Test of three processed grid points (numbers 1, 3 and 4 of a list of four) whose
// seasonal series run 1901-1905, built by hand in a scratch folder.
class EndOfTest : public ::testing::Test {
protected:
  void SetUp() override {
    st_.month_codes[12] = "JJA";
    const float lat[4] = {37.25f, 38.75f, 40.00f, 41.50f};
    const float lon[4] = {-108.50f, -107.25f, -105.50f, -104.75f};
    lists_.grid.points.assign(4);
    for (int i = 1; i <= 4; ++i) {
      lists_.grid.points(i).lat = lat[i - 1];
      lists_.grid.points(i).lon = lon[i - 1];
    }
    lists_.grid.process.assign(3);
    run_.processed.assign(3);
    const int numbers[3] = {1, 3, 4};
    for (int k = 1; k <= 3; ++k)
      lists_.grid.process(k) = run_.processed(k) = numbers[k - 1];
    // Six climate years; the seasonal series has five, so row 6 is never written.
    run_.actual.assign(6, 3, 999.0f);
    write_file(dir_ / "climate.txt", "first line\nsecond line\n");
    ASSERT_TRUE(rl::open(vok::units::climate, "climate.txt", rl::Status::old));
  }
  void TearDown() override { rl::close_all(); }

  // Starts Test `n` named `dvar` with the Test's periods `cal` and `ver`.
  void test(int n, const char *dvar, vok::Period cal, vok::Period ver) {
    run_.ntest = n;
    ts_ = vok::TestState{};
    ts_.number = n;
    ts_.line.dvar = dvar;
    ts_.cal = cal;
    ts_.ver = ver;
    vok::begin_test_summary(summary_, 3, n);
  }

  // Grid point k with its seasonal series `s` (1901-1905) and its power transformation; a
  // period raised at the point is restored by its end.
  void point(int k, const std::vector<float> &s, int power_switch = 0, float power = 1.0f) {
    pt_.k = k;
    pt_.nyears = 5;
    pt_.first_year = 1901;
    pt_.last_year = 1905;
    pt_.cal = {1904, 1905};
    pt_.ver = {1902, 1902};
    pt_.power_switch = power_switch;
    pt_.power = power;
    for (int i = 1; i <= 5; ++i)
      run_.actual(i, k) = s[static_cast<std::size_t>(i - 1)];
    vok::end_of_point(k, st_, ts_, pt_, powers_);
  }

  // The six statistics acceptance stores for point k of the Test in progress.
  void accepted(int k, const std::vector<float> &v) {
    for (int q = 1; q <= 6; ++q)
      summary_(k, q, run_.ntest) = v[static_cast<std::size_t>(q - 1)];
  }

  void end() { vok::end_of_test(st_, lists_, run_, ts_, pt_, powers_); }

  vok::test::ScratchDir dir_{vok::test::ScratchDir::enter};
  vok::test::ConsoleCapture con_;
  vok::RunState st_;
  vok::InputLists lists_;
  vok::TestRun run_;
  vok::TestState ts_;
  vok::PointState pt_;
  vok::ActualPowers powers_;
  vok::Cube<float> summary_;
};

// Two Tests of three points: each Test's actual-data tables (the first untransformed with
// a first-column mean of 250, the second with the last point transformed, so also the
// back-transformed table, each point by its own power), then the five Test-comparison
// files with the parameter file cut or padded to 100 characters and one row per point,
// -99.9 where no pass wrote a statistic, even over what the table held before.
TEST_F(EndOfTest, TwoTestsOfThreePoints) {
  // The parameter file as the Test loop leaves it: read to its end. Its last line has no LF.
  std::string l120;
  for (int i = 0; i < 12; ++i)
    l120 += "1234567890";
  write_file(
      dir_ / "params.txt",
      "climate.txt\n" + l120 +
          "\n\n"
          "PDSI    500   10   1800     5     0      2     90      2      2      0   1.000     "
          " 0       0\n"
          "PDS     700   10   1800     5     0      2     90      2      2      0   1.000     "
          " 0       0");
  ASSERT_TRUE(rl::open(vok::units::params, "params.txt", rl::Status::old));
  std::string line;
  while (!rl::read(vok::units::params, "(a)", rl::CharVar{&line, 100}).eof()) {
  }
  // A table left with values where no pass writes must not show them.
  summary_.assign(3, 6, 30, 7.0f);

  test(1, "PDSI", {1903, 1905}, {1901, 1902});
  point(1, {200.125f, 300.5f, 250.0f, 240.0f, 259.375f});
  accepted(1, {0.512f, 0.431f, 0.305f, 0.287f, 0.196f, 1.234f});
  // Abandoned after an attempt whose accepted nest was dropped with its results.
  accepted(2, {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f});
  vok::forget_point_summary(summary_, 2, 1);
  point(2, {-1.23456f, 0.5f, 3.14159f, 2.71828f, -0.005f});
  point(3, {12345.678f, 1234567.5f, 1.0e8f, -0.125f, 7.0f});
  accepted(3, {0.623f, -99.9f, 0.402f, 0.35f, -99.9f, 0.9f});
  end();

  test(2, "PDS ", {1901, 1903}, {1904, 1905});
  point(1, {10.0f, 12.5f, 15.0f, 20.0f, 17.5f}, 1, 0.5f);
  accepted(1, {0.498f, 0.41f, -99.9f, 0.25f, 0.18f, 1.3f});
  point(2, {1.5f, 2.25f, -3.0f, 4.0f, 0.125f});
  accepted(2, {0.7f, 0.65f, 0.55f, 0.5f, 0.45f, 0.8f});
  point(3, {0.0f, 1.0f, 2.0f, -1.0f, 0.5f}, 1, 0.04999997f); // the logarithm
  end();

  vok::after_last_test(lists_, run_, ts_, summary_);

  // clang-format off
  const std::vector<std::string> act_test1 = {
// BEGIN act_test1
    "  1901  1905       !Actual data first and last years",
    "  1903  1905       !Calibration first and last years",
    "  1901  1902       !Validation first and last years",
    " Year         1         3         4",
    " 1901    200.12     -1.23  12345.68",
    " 1902    300.50      0.501234567.50",
    " 1903    250.00      3.14 100000000.00",
    " 1904    240.00      2.72     -0.12",
    " 1905    259.38     -0.00      7.00",
// END act_test1
  };
  const std::vector<std::string> act_test2_pt = {
// BEGIN act_test2_pt
    "  1901  1905       !Actual data first and last years",
    "  1901  1903       !Calibration first and last years",
    "  1904  1905       !Validation first and last years",
    " Year         1         3         4",
    " 1901    10.000     1.500     0.000",
    " 1902    12.500     2.250     1.000",
    " 1903    15.000    -3.000     2.000",
    " 1904    20.000     4.000    -1.000",
    " 1905    17.500     0.125     0.500",
// END act_test2_pt
  };
  const std::vector<std::string> act_test2_ipt = {
// BEGIN act_test2_ipt
    "  1901  1905       !Actual data first and last years",
    "  1901  1903       !Calibration first and last years",
    "  1904  1905       !Validation first and last years",
    " Year           1           3           4",
    " 1901    100.00      1.50      1.00",
    " 1902    156.25      2.25      2.72",
    " 1903    225.00     -3.00      7.39",
    " 1904    400.00      4.00      0.37",
    " 1905    306.25      0.12      1.65",
// END act_test2_ipt
  };
  const std::vector<std::vector<std::string>> comparison = {
    {
// BEGIN cmp_CRSQ
    "climate.txt                                                                                         ",
    "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
    "                                                                                                    ",
    "PDSI    500   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    "PDS     700   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    " -108.50   37.25   0.512   0.498",
    " -105.50   40.00 -99.900   0.700",
    " -104.75   41.50   0.623 -99.900",
// END cmp_CRSQ
    },
    {
// BEGIN cmp_CVRE
    "climate.txt                                                                                         ",
    "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
    "                                                                                                    ",
    "PDSI    500   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    "PDS     700   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    " -108.50   37.25   0.431   0.410",
    " -105.50   40.00 -99.900   0.650",
    " -104.75   41.50 -99.900 -99.900",
// END cmp_CVRE
    },
    {
// BEGIN cmp_VRSQ
    "climate.txt                                                                                         ",
    "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
    "                                                                                                    ",
    "PDSI    500   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    "PDS     700   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    " -108.50   37.25   0.305 -99.900",
    " -105.50   40.00 -99.900   0.550",
    " -104.75   41.50   0.402 -99.900",
// END cmp_VRSQ
    },
    {
// BEGIN cmp_VRE
    "climate.txt                                                                                         ",
    "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
    "                                                                                                    ",
    "PDSI    500   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    "PDS     700   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    " -108.50   37.25   0.287   0.250",
    " -105.50   40.00 -99.900   0.500",
    " -104.75   41.50   0.350 -99.900",
// END cmp_VRE
    },
    {
// BEGIN cmp_VCE
    "climate.txt                                                                                         ",
    "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
    "                                                                                                    ",
    "PDSI    500   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    "PDS     700   10   1800     5     0      2     90      2      2      0   1.000      0       0       ",
    " -108.50   37.25   0.196   0.180",
    " -105.50   40.00 -99.900   0.450",
    " -104.75   41.50 -99.900 -99.900",
// END cmp_VCE
    },
  };
  // clang-format on

  EXPECT_EQ(read_file(dir_ / "PDSI_Act_JJA.txt"), crlf(act_test1));
  EXPECT_EQ(read_file(dir_ / "PDS _ptAct_JJA.txt"), crlf(act_test2_pt));
  EXPECT_EQ(read_file(dir_ / "PDS _iptAct_JJA.txt"), crlf(act_test2_ipt));
  EXPECT_FALSE(fs::exists(dir_ / "PDS _Act_JJA.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "PDSI_ptAct_JJA.txt"));

  const char *names[5] = {"Test_CRSQ.txt", "Test_CVRE.txt", "Test_VRSQ.txt", "Test_VRE.txt",
                          "Test_VCE.txt"};
  for (int q = 0; q < 5; ++q) {
    EXPECT_EQ(read_file(dir_ / names[q]), crlf(comparison[static_cast<std::size_t>(q)]))
        << names[q];
  }
  EXPECT_FALSE(rl::is_open(vok::units::params));
}

// A Test whose middle point alone was transformed (power 0.5) writes the transformed and
// the back-transformed tables, though its last point was not transformed; only the middle
// column is brought back.
TEST_F(EndOfTest, MiddlePointAloneTransformed) {
  test(1, "PDSI", {1901, 1903}, {1904, 1905});
  point(1, {0.5f, -1.25f, 2.0f, 3.5f, -0.75f});
  point(2, {2.0f, 3.0f, 1.5f, 4.0f, 2.5f}, 1, 0.5f);
  point(3, {100.0f, 120.0f, -5.0f, 80.0f, 90.0f});
  end();
  // clang-format off
  const std::vector<std::string> pt = {
// BEGIN mid_pt
    "  1901  1905       !Actual data first and last years",
    "  1901  1903       !Calibration first and last years",
    "  1904  1905       !Validation first and last years",
    " Year         1         3         4",
    " 1901     0.500     2.000   100.000",
    " 1902    -1.250     3.000   120.000",
    " 1903     2.000     1.500    -5.000",
    " 1904     3.500     4.000    80.000",
    " 1905    -0.750     2.500    90.000",
// END mid_pt
  };
  const std::vector<std::string> ipt = {
// BEGIN mid_ipt
    "  1901  1905       !Actual data first and last years",
    "  1901  1903       !Calibration first and last years",
    "  1904  1905       !Validation first and last years",
    " Year           1           3           4",
    " 1901     0.500     4.000   100.000",
    " 1902    -1.250     9.000   120.000",
    " 1903     2.000     2.250    -5.000",
    " 1904     3.500    16.000    80.000",
    " 1905    -0.750     6.250    90.000",
// END mid_ipt
  };
  // clang-format on
  EXPECT_EQ(read_file(dir_ / "PDSI_ptAct_JJA.txt"), crlf(pt));
  EXPECT_EQ(read_file(dir_ / "PDSI_iptAct_JJA.txt"), crlf(ipt));
  EXPECT_FALSE(fs::exists(dir_ / "PDSI_Act_JJA.txt"));
}

// The decimals of an actual-data table are chosen once, from the mean of its first column:
// three below 100 (negative means too), two below 1000, one from 1000; the second column
// follows whatever its own values.
TEST_F(EndOfTest, DecimalsFollowTheFirstColumnMean) {
  struct Case {
    float mean;
    const char *row;
  };
  // clang-format off
  const Case cases[] = {
    {99.99f,   " 1901    99.990    12.346"}, // dec_9999
    {100.0f,   " 1901    100.00     12.35"}, // dec_100
    {999.99f,  " 1901    999.99     12.35"}, // dec_99999
    {1000.0f,  " 1901    1000.0      12.3"}, // dec_1000
    {-500.0f,  " 1901  -500.000    12.346"}, // dec_neg
  };
  // clang-format on
  lists_.grid.process.assign(2);
  run_.processed.assign(2, 7);
  for (const Case &c : cases) {
    test(1, "PDSI", {1901, 1901}, {1901, 1901});
    run_.actual.assign(1, 2, 0.0f);
    run_.actual(1, 1) = c.mean;
    run_.actual(1, 2) = 12.345678f;
    pt_.nyears = 1;
    pt_.first_year = 1901;
    pt_.last_year = 1901;
    pt_.power_switch = 0;
    end();
    const std::vector<std::string> recs = split_crlf(read_file(dir_ / "PDSI_Act_JJA.txt"));
    ASSERT_EQ(recs.size(), 5u) << c.mean;
    EXPECT_EQ(recs[4], c.row) << c.mean;
  }
}

// The units the end of a Test closes and those it leaves connected, for SAVE, NBOOT and the
// monthly mode on and off; the climate field file is rewound. After the last Test the
// climate field file is closed when SAVE is on, and the parameter file always.
TEST_F(EndOfTest, UnitsClosedAtTheEndOfATestAndOfTheRun) {
  struct Case {
    int save_switch;
    int nboot;
    char monthly;
  };
  const Case cases[] = {{0, 0, 'N'}, {1, 20, 'Y'}, {1, 0, 'y'}, {0, -20, 'N'}};
  const std::vector<int> always_closed = {25, 27, 68, 69, 70, 41};
  const std::vector<int> save_units = {31, 32, 33, 34, 35, 36, 37, 38, 40, 46};
  std::vector<int> monthly_units;
  for (int u = 19; u <= 24; ++u)
    monthly_units.push_back(u);
  for (int u = 50; u <= 58; ++u)
    monthly_units.push_back(u);
  const std::vector<int> kept = {8, 9, 11, 18, 39};
  write_file(dir_ / "params.txt", "a line\n");

  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "SAVE " << c.save_switch << " NBOOT " << c.nboot << " " << c.monthly);
    ASSERT_TRUE(rl::open(vok::units::params, "params.txt", rl::Status::old));
    ASSERT_TRUE(rl::open(vok::units::climate, "climate.txt", rl::Status::old));
    std::string line;
    rl::read(vok::units::climate, "(a)", rl::CharVar{&line, 20});
    rl::read(vok::units::climate, "(a)", rl::CharVar{&line, 20});
    std::vector<int> all = always_closed;
    all.insert(all.end(), {59, 11, 18, 39});
    all.insert(all.end(), save_units.begin(), save_units.end());
    all.insert(all.end(), monthly_units.begin(), monthly_units.end());
    for (int u : all)
      ASSERT_TRUE(rl::open(u, "unit" + std::to_string(u) + ".txt", rl::Status::unknown)) << u;

    test(1, "PDSI", {1901, 1905}, {1901, 1905});
    ts_.save_switch = c.save_switch;
    ts_.nboot = c.nboot;
    ts_.monthly = c.monthly;
    point(1, {1, 2, 3, 4, 5});
    point(2, {1, 2, 3, 4, 5});
    point(3, {1, 2, 3, 4, 5});
    end();

    for (int u : always_closed)
      EXPECT_FALSE(rl::is_open(u)) << u;
    EXPECT_EQ(rl::is_open(59), c.nboot > -10 && c.nboot < 10) << 59;
    for (int u : save_units)
      EXPECT_EQ(rl::is_open(u), c.save_switch == 0) << u;
    for (int u : monthly_units)
      EXPECT_EQ(rl::is_open(u), c.monthly == 'N') << u;
    for (int u : kept)
      EXPECT_TRUE(rl::is_open(u)) << u;
    // Rewound: the next read is the first line again.
    rl::read(vok::units::climate, "(a)", rl::CharVar{&line, 20});
    EXPECT_EQ(line, rl::fixlen("first line", 20));

    vok::after_last_test(lists_, run_, ts_, summary_);
    EXPECT_FALSE(rl::is_open(vok::units::params));
    EXPECT_EQ(rl::is_open(vok::units::climate), c.save_switch == 0);
    EXPECT_TRUE(rl::is_open(vok::units::listing));
    rl::close_all();
  }
}

// A run of one Test writes no Test-comparison file and leaves an older one as it was.
TEST_F(EndOfTest, OneTestLeavesOlderComparisonFiles) {
  write_file(dir_ / "params.txt", "a line\n");
  write_file(dir_ / "Test_CRSQ.txt", "older\r\n");
  ASSERT_TRUE(rl::open(vok::units::params, "params.txt", rl::Status::old));
  test(1, "PDSI", {1901, 1905}, {1901, 1905});
  for (int k = 1; k <= 3; ++k)
    point(k, {1, 2, 3, 4, 5});
  end();
  vok::after_last_test(lists_, run_, ts_, summary_);
  EXPECT_EQ(read_file(dir_ / "Test_CRSQ.txt"), "older\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "Test_CVRE.txt"));
  EXPECT_FALSE(rl::is_open(vok::units::params));
}

// The end of a grid point restores the working periods from the Test's, except in the
// header scan, which restores nothing, so that the actual-data table's period lines show
// the last point's own periods there.
TEST_F(EndOfTest, EndOfPointRestoresThePeriodsExceptInTheHeaderScan) {
  struct Case {
    int mode;
    vok::Period cal, ver;
  };
  const Case cases[] = {{vok::mode_reconstruct, {1903, 1905}, {1901, 1902}},
                        {vok::mode_scan_headers, {1904, 1905}, {1902, 1902}},
                        {vok::mode_scan_correlations, {1903, 1905}, {1901, 1902}}};
  for (const Case &c : cases) {
    st_.run_mode = c.mode;
    test(1, "PDSI", {1903, 1905}, {1901, 1902});
    point(1, {1, 2, 3, 4, 5}, 1, 0.5f);
    EXPECT_EQ(pt_.cal.first, c.cal.first) << c.mode;
    EXPECT_EQ(pt_.cal.last, c.cal.last) << c.mode;
    EXPECT_EQ(pt_.ver.first, c.ver.first) << c.mode;
    EXPECT_EQ(pt_.ver.last, c.ver.last) << c.mode;
    EXPECT_EQ(powers_.on(1), 1);
    EXPECT_EQ(powers_.power(1), 0.5f);
  }
}

} // namespace
