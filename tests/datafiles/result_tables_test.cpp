// Decade rows and the result tables: records checked against the layouts gfortran writes
// (tests/oracles/result_tables_oracle.f90).
#include "datafiles/result_tables.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "support/test_support.hpp"

namespace {

namespace rl = vok::rl;
using vok::Mat;
using vok::Vec;
using vok::test::ConsoleCapture;
using vok::test::unit_records;

// ---- decade rows --------------------------------------------------------------------

struct DecCase {
  // unit selects the layout decprt writes and the unit the records are read back from; first is
  // the first year, n the number of values; lines lists the expected records in order.
  int unit, first, n;
  std::vector<std::string> lines;
};

// Values v(i) = 0.25 i - 1 (exact in binary, so the f8.1 rows also show halves rounded
// to even). 1923-1935 on a statistics unit and on the chronology-count unit, negative
// first years (-15, and -10 whose first row is all missing), one and two rows from 1930,
// and an empty series that starts inside its decade.
const DecCase dec_cases[] = {
    // clang-format off
// BEGIN decprt_cases
    {34, 1923, 13, {
        " 1920   -99.990   -99.990   -99.990    -0.750    -0.500    -0.250     0.000     0.250     0.500     0.750",
        " 1930     1.000     1.250     1.500     1.750     2.000     2.250   -99.990   -99.990   -99.990   -99.990",
    }},
    {32, 1923, 13, {
        " 1920  -100.0  -100.0  -100.0    -0.8    -0.5    -0.2     0.0     0.2     0.5     0.8",
        " 1930     1.0     1.2     1.5     1.8     2.0     2.2  -100.0  -100.0  -100.0  -100.0",
    }},
    {33, -15, 7, {
        "  -20  -100.0  -100.0  -100.0  -100.0  -100.0    -0.8    -0.5    -0.2     0.0     0.2",
        "  -10     0.5     0.8  -100.0  -100.0  -100.0  -100.0  -100.0  -100.0  -100.0  -100.0",
    }},
    {40, -10, 3, {
        "  -20   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990",
        "  -10    -0.750    -0.500    -0.250   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990",
    }},
    {40, 1930, 10, {
        " 1930    -0.750    -0.500    -0.250     0.000     0.250     0.500     0.750     1.000     1.250     1.500",
    }},
    {40, 1930, 11, {
        " 1930    -0.750    -0.500    -0.250     0.000     0.250     0.500     0.750     1.000     1.250     1.500",
        " 1940     1.750   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990",
    }},
    {40, 1935, 0, {
        " 1930   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990   -99.990",
    }},
// END decprt_cases
    // clang-format on
};

// For each case, builds n values from the formula, has decprt write them to the case's unit and
// compares the captured records. Rows run by decade: 1923 with 13 values gives three missing slots
// for 1920-1922, then v(1)..v(7) (-0.75..0.75) for 1923-1929. The 1930 row holds v(8)..v(13)
// (1.0..2.25) followed by four missing slots. Units 34 and 40 show three decimals with -99.990 for
// missing; units 32 and 33 show one decimal with -100.0.
TEST(Decprt, DecadeRows) {
  for (const DecCase &c : dec_cases) {
    std::vector<float> v;
    // i starts at 1, so v(1) = -0.75 and v(5) = 0.25.
    for (int i = 1; i <= c.n; ++i)
      v.push_back(0.25f * static_cast<float>(i) - 1.0f);
    // unit_records returns, as strings, the records written on the given unit while the lambda
    // runs.
    auto got = unit_records(c.unit, [&] { vok::decprt(v, c.n, c.first, c.unit); });
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the streamed fields
    // name the failing case.
    EXPECT_EQ(got, c.lines) << "unit " << c.unit << " first " << c.first << " n " << c.n;
  }
}

// Contrast with the 1935 case in dec_cases: there an empty series starting mid-decade still gets
// one all-missing row, while here an empty series starting at 1930 gets none.
TEST(Decprt, NothingBeforeTheFirstSlot) {
  // A first year on a decade boundary with no values leaves nothing to write.
  std::vector<float> v;
  auto got = unit_records(40, [&] { vok::decprt(v, 0, 1930, 40); });
  EXPECT_TRUE(got.empty());
}

// ---- per-grid-point tables -------------------------------------------------------------

struct TableCase {
  // Resolved by writer_named, where any name other than the first three runs wrboots2.
  const char *writer;
  float recon1; // RECON of the first row, which sets the decimals
  // Passed to the writer as its column count and used to size the fixture; each writer's cases use
  // the one count its layout takes: 20, 10, 51 or 16.
  int ncol;
  std::vector<std::string> lines; // header, then the rows of 1999-2001
};

// The fixture of the oracle: x(i,j) = (-1)^(i+j) (137 j + 11 i) / 100 in single precision,
// RECON = (recon1, -12.345, -99.99), CRNS = (12.5, 3.4999, -99.99), CORES = (7.5, -0.6,
// 0.4). The table has more rows than years, as the program's tables do.
Mat<float> table_fixture(int ncol, float recon1) {
  // Six rows by ncol columns, every cell starting at table_missing; indices are 1-based. Only rows
  // 1-3 are filled, so rows 4-6 stay missing and show whether a writer stops at the year count it
  // is given.
  Mat<float> x(6, ncol, vok::table_missing);
  for (int j = 1; j <= ncol; ++j)
    for (int i = 1; i <= 3; ++i) {
      // The sign is + when i+j is even. Example: i=1, j=2 is odd, so k = -(274 + 11) = -285 and
      // x(1,2) = -2.85, the 20LP entry of the 1999 row; i=1, j=5 gives 696, the CRSQ 6.960.
      const int k = ((i + j) % 2 == 0 ? 1 : -1) * (137 * j + 11 * i);
      // The division is done in float, so most entries are not exact; the expected records are
      // what the formats make of these float values.
      x(i, j) = static_cast<float>(k) / 100.0f;
    }
  const float recon[3] = {recon1, -12.345f, -99.99f};
  const float crns[3] = {12.5f, 3.4999f, -99.99f};
  const float cores[3] = {7.5f, -0.6f, 0.4f};
  for (int i = 1; i <= 3; ++i) {
    // Columns 1, 3 and 4 are overwritten after the pattern, so RECON, CRNS and CORES take the
    // listed values while column 2 and columns 5 onward keep the formula.
    x(i, 1) = recon[i - 1];
    x(i, 3) = crns[i - 1];
    x(i, 4) = cores[i - 1];
  }
  return x;
}

using Writer = void (*)(Mat<float> &, int, int, int, int, int, const vok::DecadalFileArgs *);

// Maps a case's writer name to its function by exact string comparison; the final return covers
// every other string, so a misspelt name in a case runs wrboots2.
Writer writer_named(const std::string &name) {
  if (name == "wrrecon")
    return vok::wrrecon;
  if (name == "wrrecon2")
    return vok::wrrecon2;
  if (name == "wrboots")
    return vok::wrboots;
  return vok::wrboots2;
}

// Each writer at the three decimals: largest |RECON| 999.999 (three), 1000 (two) and
// 10000 from a negative value (one); CRNS 12.5 is written 13.0 everywhere, -99.99 as
// -99.0 by wrrecon and wrboots and as -100.0 by wrrecon2 and wrboots2, which round only
// counts above 0.
const TableCase table_cases[] = {
    // clang-format off
// BEGIN table_cases
    {"wrrecon", 9.99999023E+02f, 20, {
        " YEAR      RECON      20LP    CRNS   CORES    CRSQ    CVRE    VRSQ    VRE     VCE       RMSE       ACT        20LP     PREDINT   PRELO_05%   PREUP_95%    PREDLOW   PRELP_05%   PRELP_95%   LEVERAGE   EXTRAP",
        " 1999    999.999     -2.850   13.0     8.0   6.960  -8.330   9.700 -11.070  12.440    -13.810     15.180    -16.550     17.920     -19.290      20.660    -22.030      23.400     -24.770   26.1400  -27.5100",
        " 2000    -12.345      2.960    3.0     0.0  -7.070   8.440  -9.810  11.180 -12.550     13.920    -15.290     16.660    -18.030      19.400     -20.770     22.140     -23.510      24.880  -26.2500   27.6200",
        " 2001    -99.990     -3.070  -99.0     0.0   7.180  -8.550   9.920 -11.290  12.660    -14.030     15.400    -16.770     18.140     -19.510      20.880    -22.250      23.620     -24.990   26.3600  -27.7300",
    }},
    {"wrrecon", 1.00000000E+03f, 20, {
        " YEAR      RECON      20LP    CRNS   CORES    CRSQ    CVRE    VRSQ    VRE     VCE       RMSE       ACT        20LP     PREDINT   PRELO_05%   PREUP_95%    PREDLOW   PRELP_05%   PRELP_95%   LEVERAGE   EXTRAP",
        " 1999    1000.00      -2.85   13.0     8.0   6.960  -8.330   9.700 -11.070  12.440     -13.81      15.18     -16.55      17.92      -19.29       20.66     -22.03       23.40      -24.77   26.1400  -27.5100",
        " 2000     -12.35       2.96    3.0     0.0  -7.070   8.440  -9.810  11.180 -12.550      13.92     -15.29      16.66     -18.03       19.40      -20.77      22.14      -23.51       24.88  -26.2500   27.6200",
        " 2001     -99.99      -3.07  -99.0     0.0   7.180  -8.550   9.920 -11.290  12.660     -14.03      15.40     -16.77      18.14      -19.51       20.88     -22.25       23.62      -24.99   26.3600  -27.7300",
    }},
    {"wrrecon", -1.00000000E+04f, 20, {
        " YEAR      RECON      20LP    CRNS   CORES    CRSQ    CVRE    VRSQ    VRE     VCE       RMSE       ACT        20LP     PREDINT   PRELO_05%   PREUP_95%    PREDLOW   PRELP_05%   PRELP_95%   LEVERAGE   EXTRAP",
        " 1999   -10000.0       -2.8   13.0     8.0   6.960  -8.330   9.700 -11.070  12.440      -13.8       15.2      -16.5       17.9       -19.3        20.7      -22.0        23.4       -24.8   26.1400  -27.5100",
        " 2000      -12.3        3.0    3.0     0.0  -7.070   8.440  -9.810  11.180 -12.550       13.9      -15.3       16.7      -18.0        19.4       -20.8       22.1       -23.5        24.9  -26.2500   27.6200",
        " 2001     -100.0       -3.1  -99.0     0.0   7.180  -8.550   9.920 -11.290  12.660      -14.0       15.4      -16.8       18.1       -19.5        20.9      -22.2        23.6       -25.0   26.3600  -27.7300",
    }},
    {"wrrecon2", 9.99999023E+02f, 10, {
        " YEAR      RECON      20LP    CRNS   CORES      ACTUAL     ACT20LP   PRELO_05%   PREUP_95%   PRELP_05%   PRELP_95%",
        " 1999    999.999     -2.850   13.0     8.0       6.960      -8.330       9.700     -11.070      12.440     -13.810",
        " 2000    -12.345      2.960    3.0    -0.6      -7.070       8.440      -9.810      11.180     -12.550      13.920",
        " 2001    -99.990     -3.070 -100.0     0.0       7.180      -8.550       9.920     -11.290      12.660     -14.030",
    }},
    {"wrrecon2", 1.00000000E+03f, 10, {
        " YEAR      RECON      20LP    CRNS   CORES      ACTUAL     ACT20LP   PRELO_05%   PREUP_95%   PRELP_05%   PRELP_95%",
        " 1999    1000.00      -2.85   13.0     8.0        6.96       -8.33        9.70      -11.07       12.44      -13.81",
        " 2000     -12.35       2.96    3.0    -0.6       -7.07        8.44       -9.81       11.18      -12.55       13.92",
        " 2001     -99.99      -3.07 -100.0     0.0        7.18       -8.55        9.92      -11.29       12.66      -14.03",
    }},
    {"wrrecon2", -1.00000000E+04f, 10, {
        " YEAR      RECON      20LP    CRNS   CORES      ACTUAL     ACT20LP   PRELO_05%   PREUP_95%   PRELP_05%   PRELP_95%",
        " 1999   -10000.0       -2.8   13.0     8.0         7.0        -8.3         9.7       -11.1        12.4       -13.8",
        " 2000      -12.3        3.0    3.0    -0.6        -7.1         8.4        -9.8        11.2       -12.6        13.9",
        " 2001     -100.0       -3.1 -100.0     0.0         7.2        -8.6         9.9       -11.3        12.7       -14.0",
    }},
    {"wrboots", 9.99999023E+02f, 51, {
        " YEAR       RECON     REC20LP   CRNS   CORES    CRSQ    CVRE    VRSQ    VRE     VCE       RMSE       MED_REC   MEBLO_05%   MEBUP_95%   PRELO_05%   PREUP_95%     MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     ACT20LP  CRSQMD  CRSQ05  CRSQ95  CVREMD  CVRE05  CVRE95  VRSQMD  VRSQ05  VRSQ95  VRRQMD  VRRQ05  VRRQ95   VREMD   VRE05   VRE95   VCEMD   VCE05   VCE95    RMSE_MED    RMSELO05    RMSEUP95   HAT_ACT    EXTRAP   HAT_MED   HATLO05   HATUP95   EXT_MED   EXTLO05   EXTUP95",
        " 1999     999.999      -2.850   13.0     8.0   6.960  -8.330   9.700 -11.070  12.440     -13.810      15.180     -16.550      17.920     -19.290      20.660     -22.030      23.400     -24.770      26.140     -27.510      28.880     -30.250  31.620 -32.990  34.360 -35.730  37.100 -38.470  39.840 -41.210  42.580 -43.950  45.320 -46.690  48.060 -49.430  50.800 -52.170  53.540 -54.910      56.280     -57.650      59.020  -60.3900   61.7600  -63.1300   64.5000  -65.8700   67.2400  -68.6100   69.9800",
        " 2000     -12.345       2.960    3.0     0.0  -7.070   8.440  -9.810  11.180 -12.550      13.920     -15.290      16.660     -18.030      19.400     -20.770      22.140     -23.510      24.880     -26.250      27.620     -28.990      30.360 -31.730  33.100 -34.470  35.840 -37.210  38.580 -39.950  41.320 -42.690  44.060 -45.430  46.800 -48.170  49.540 -50.910  52.280 -53.650  55.020     -56.390      57.760     -59.130   60.5000  -61.8700   63.2400  -64.6100   65.9800  -67.3500   68.7200  -70.0900",
        " 2001     -99.990      -3.070  -99.0     0.0   7.180  -8.550   9.920 -11.290  12.660     -14.030      15.400     -16.770      18.140     -19.510      20.880     -22.250      23.620     -24.990      26.360     -27.730      29.100     -30.470  31.840 -33.210  34.580 -35.950  37.320 -38.690  40.060 -41.430  42.800 -44.170  45.540 -46.910  48.280 -49.650  51.020 -52.390  53.760 -55.130      56.500     -57.870      59.240  -60.6100   61.9800  -63.3500   64.7200  -66.0900   67.4600  -68.8300   70.2000",
    }},
    {"wrboots", 1.00000000E+03f, 51, {
        " YEAR       RECON     REC20LP   CRNS   CORES    CRSQ    CVRE    VRSQ    VRE     VCE       RMSE       MED_REC   MEBLO_05%   MEBUP_95%   PRELO_05%   PREUP_95%     MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     ACT20LP  CRSQMD  CRSQ05  CRSQ95  CVREMD  CVRE05  CVRE95  VRSQMD  VRSQ05  VRSQ95  VRRQMD  VRRQ05  VRRQ95   VREMD   VRE05   VRE95   VCEMD   VCE05   VCE95    RMSE_MED    RMSELO05    RMSEUP95   HAT_ACT    EXTRAP   HAT_MED   HATLO05   HATUP95   EXT_MED   EXTLO05   EXTUP95",
        " 1999     1000.00       -2.85   13.0     8.0   6.960  -8.330   9.700 -11.070  12.440      -13.81       15.18      -16.55       17.92      -19.29       20.66      -22.03       23.40      -24.77       26.14      -27.51       28.88      -30.25  31.620 -32.990  34.360 -35.730  37.100 -38.470  39.840 -41.210  42.580 -43.950  45.320 -46.690  48.060 -49.430  50.800 -52.170  53.540 -54.910       56.28      -57.65       59.02  -60.3900   61.7600  -63.1300   64.5000  -65.8700   67.2400  -68.6100   69.9800",
        " 2000      -12.35        2.96    3.0     0.0  -7.070   8.440  -9.810  11.180 -12.550       13.92      -15.29       16.66      -18.03       19.40      -20.77       22.14      -23.51       24.88      -26.25       27.62      -28.99       30.36 -31.730  33.100 -34.470  35.840 -37.210  38.580 -39.950  41.320 -42.690  44.060 -45.430  46.800 -48.170  49.540 -50.910  52.280 -53.650  55.020      -56.39       57.76      -59.13   60.5000  -61.8700   63.2400  -64.6100   65.9800  -67.3500   68.7200  -70.0900",
        " 2001      -99.99       -3.07  -99.0     0.0   7.180  -8.550   9.920 -11.290  12.660      -14.03       15.40      -16.77       18.14      -19.51       20.88      -22.25       23.62      -24.99       26.36      -27.73       29.10      -30.47  31.840 -33.210  34.580 -35.950  37.320 -38.690  40.060 -41.430  42.800 -44.170  45.540 -46.910  48.280 -49.650  51.020 -52.390  53.760 -55.130       56.50      -57.87       59.24  -60.6100   61.9800  -63.3500   64.7200  -66.0900   67.4600  -68.8300   70.2000",
    }},
    {"wrboots", -1.00000000E+04f, 51, {
        " YEAR       RECON     REC20LP   CRNS   CORES    CRSQ    CVRE    VRSQ    VRE     VCE       RMSE       MED_REC   MEBLO_05%   MEBUP_95%   PRELO_05%   PREUP_95%     MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     ACT20LP  CRSQMD  CRSQ05  CRSQ95  CVREMD  CVRE05  CVRE95  VRSQMD  VRSQ05  VRSQ95  VRRQMD  VRRQ05  VRRQ95   VREMD   VRE05   VRE95   VCEMD   VCE05   VCE95    RMSE_MED    RMSELO05    RMSEUP95   HAT_ACT    EXTRAP   HAT_MED   HATLO05   HATUP95   EXT_MED   EXTLO05   EXTUP95",
        " 1999    -10000.0        -2.8   13.0     8.0   6.960  -8.330   9.700 -11.070  12.440       -13.8        15.2       -16.5        17.9       -19.3        20.7       -22.0        23.4       -24.8        26.1       -27.5        28.9       -30.2  31.620 -32.990  34.360 -35.730  37.100 -38.470  39.840 -41.210  42.580 -43.950  45.320 -46.690  48.060 -49.430  50.800 -52.170  53.540 -54.910        56.3       -57.7        59.0  -60.3900   61.7600  -63.1300   64.5000  -65.8700   67.2400  -68.6100   69.9800",
        " 2000       -12.3         3.0    3.0     0.0  -7.070   8.440  -9.810  11.180 -12.550        13.9       -15.3        16.7       -18.0        19.4       -20.8        22.1       -23.5        24.9       -26.2        27.6       -29.0        30.4 -31.730  33.100 -34.470  35.840 -37.210  38.580 -39.950  41.320 -42.690  44.060 -45.430  46.800 -48.170  49.540 -50.910  52.280 -53.650  55.020       -56.4        57.8       -59.1   60.5000  -61.8700   63.2400  -64.6100   65.9800  -67.3500   68.7200  -70.0900",
        " 2001      -100.0        -3.1  -99.0     0.0   7.180  -8.550   9.920 -11.290  12.660       -14.0        15.4       -16.8        18.1       -19.5        20.9       -22.2        23.6       -25.0        26.4       -27.7        29.1       -30.5  31.840 -33.210  34.580 -35.950  37.320 -38.690  40.060 -41.430  42.800 -44.170  45.540 -46.910  48.280 -49.650  51.020 -52.390  53.760 -55.130        56.5       -57.9        59.2  -60.6100   61.9800  -63.3500   64.7200  -66.0900   67.4600  -68.8300   70.2000",
    }},
    {"wrboots2", 9.99999023E+02f, 16, {
        " YEAR       RECON     REC20LP   CRNS   CORES     MED_REC   MEBLO_05%   MEBUP_95%   PRELO_05%   PREUP_95%     MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     ACT20LP",
        " 1999     999.999      -2.850   13.0     8.0       6.960      -8.330       9.700     -11.070      12.440     -13.810      15.180     -16.550      17.920     -19.290      20.660     -22.030",
        " 2000     -12.345       2.960    3.0    -0.6      -7.070       8.440      -9.810      11.180     -12.550      13.920     -15.290      16.660     -18.030      19.400     -20.770      22.140",
        " 2001     -99.990      -3.070 -100.0     0.0       7.180      -8.550       9.920     -11.290      12.660     -14.030      15.400     -16.770      18.140     -19.510      20.880     -22.250",
    }},
    {"wrboots2", 1.00000000E+03f, 16, {
        " YEAR       RECON     REC20LP   CRNS   CORES     MED_REC   MEBLO_05%   MEBUP_95%   PRELO_05%   PREUP_95%     MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     ACT20LP",
        " 1999     1000.00       -2.85   13.0     8.0        6.96       -8.33        9.70      -11.07       12.44      -13.81       15.18      -16.55       17.92      -19.29       20.66      -22.03",
        " 2000      -12.35        2.96    3.0    -0.6       -7.07        8.44       -9.81       11.18      -12.55       13.92      -15.29       16.66      -18.03       19.40      -20.77       22.14",
        " 2001      -99.99       -3.07 -100.0     0.0        7.18       -8.55        9.92      -11.29       12.66      -14.03       15.40      -16.77       18.14      -19.51       20.88      -22.25",
    }},
    {"wrboots2", -1.00000000E+04f, 16, {
        " YEAR       RECON     REC20LP   CRNS   CORES     MED_REC   MEBLO_05%   MEBUP_95%   PRELO_05%   PREUP_95%     MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     ACT20LP",
        " 1999    -10000.0        -2.8   13.0     8.0         7.0        -8.3         9.7       -11.1        12.4       -13.8        15.2       -16.5        17.9       -19.3        20.7       -22.0",
        " 2000       -12.3         3.0    3.0    -0.6        -7.1         8.4        -9.8        11.2       -12.6        13.9       -15.3        16.7       -18.0        19.4       -20.8        22.1",
        " 2001      -100.0        -3.1 -100.0     0.0         7.2        -8.6         9.9       -11.3        12.7       -14.0        15.4       -16.8        18.1       -19.5        20.9       -22.2",
    }},
// END table_cases
    // clang-format on
};

// Each writer runs on unit 30 for the three years 1999-2001 of the fixture, with fifth argument 1
// and no DecadalFileArgs. Only some columns follow the RECON precision. In wrrecon, RECON, 20LP
// and RMSE through PRELP_95% move between three, two and one decimals. CRNS and CORES stay at one
// decimal, CRSQ through VCE at three, and LEVERAGE and EXTRAP at four.
TEST(TableWriters, RecordsAsGfortranLaysThemOut) {
  for (const TableCase &c : table_cases) {
    // A fresh fixture for each case, since a writer can round columns 3 and 4 in place (see
    // CountsRoundedInPlace).
    Mat<float> x = table_fixture(c.ncol, c.recon1);
    // Arguments: the matrix, its column count, first year 1999, three years, fifth argument 1,
    // unit 30 and no decadal arguments.
    auto got =
        unit_records(30, [&] { writer_named(c.writer)(x, c.ncol, 1999, 3, 1, 30, nullptr); });
    // The streamed writer name and RECON identify which of the twelve cases failed.
    EXPECT_EQ(got, c.lines) << c.writer << " RECON " << c.recon1;
  }
}

// Every record, header included, has the same width for a given writer. For wrrecon2 that width is
// 114: 5 for the year, 11 each for RECON and 20LP, 7 for CRNS, 8 for CORES and 12 for each of the
// six further columns.
TEST(TableWriters, HeaderAsWideAsTheDataRecords) {
  const struct {
    const char *writer;
    int ncol;
    std::size_t width;
  } cases[] = {
      {"wrrecon", 20, 205}, {"wrrecon2", 10, 114}, {"wrboots", 51, 500}, {"wrboots2", 16, 188}};
  for (const auto &c : cases) {
    Mat<float> x = table_fixture(c.ncol, 5.0f);
    auto got =
        unit_records(30, [&] { writer_named(c.writer)(x, c.ncol, 1999, 3, 1, 30, nullptr); });
    // Four records are the header plus three years; ASSERT ends the whole test on a wrong count,
    // so the writers after it go unchecked in that run.
    ASSERT_EQ(got.size(), 4u) << c.writer;
    for (const std::string &r : got)
      EXPECT_EQ(r.size(), c.width) << c.writer << ": " << r;
  }
}

TEST(TableWriters, CountsRoundedInPlace) {
  // The caller fills the back-transformed table from the same array afterwards, so the
  // rounded counts are part of what a writer hands back.
  Mat<float> x = table_fixture(20, 5.0f);
  // The records are captured and dropped; only the changes wrrecon makes to x are checked.
  unit_records(30, [&] { vok::wrrecon(x, 20, 1999, 3, 1, 30, nullptr); });
  // wrrecon rounds in place: 12.5 becomes 13, 3.4999 becomes 3, and -99.99 becomes -99 rather than
  // -100, the same values its records show.
  EXPECT_EQ(x(1, 3), 13.0f);
  EXPECT_EQ(x(2, 3), 3.0f);
  EXPECT_EQ(x(3, 3), -99.0f);
  EXPECT_EQ(x(2, 4), 0.0f);
  EXPECT_FALSE(std::signbit(x(2, 4)));    // -0.6 rounds to 0.0, not -0.0
  EXPECT_EQ(x(4, 3), vok::table_missing); // rows past the years are not touched

  Mat<float> y = table_fixture(10, 5.0f);
  // wrrecon2 rounds in place only values above 0: 12.5 becomes 13 and 0.4 becomes 0, while -99.99
  // and -0.6 come back unchanged.
  unit_records(30, [&] { vok::wrrecon2(y, 10, 1999, 3, 1, 30, nullptr); });
  EXPECT_EQ(y(1, 3), 13.0f);
  EXPECT_EQ(y(3, 3), -99.99f);
  EXPECT_EQ(y(2, 4), -0.6f);
  EXPECT_EQ(y(3, 4), 0.0f);
}

// Each of the three writers gets more columns than its limit, per the inline sums. None writes a
// record on unit 30, and each puts the same message on the console. The later calls still run, so
// a writer returns after the message rather than ending the program.
TEST(TableWriters, TooManyColumnsWritesOnlyTheMessage) {
  // Collects console output while con lives; text() reads it back.
  ConsoleCapture con;
  // Two rows and 1126 columns of 1.0, enough for the largest column count passed; none of the
  // values reaches a record.
  Mat<float> x(2, 1126, 1.0f);
  // colwrt takes one series text per column, so there are 1126 texts of 90 spaces.
  Vec<std::string> texts(1126, std::string(90, ' '));
  auto got = unit_records(30, [&] {
    vok::wrrecon(x, 1001, 1999, 2, 1, 30, nullptr);       // 9 x 1001 + 5 > 9006
    vok::wrnest(x, 1000, 1999, 2, 1, 30, nullptr);        // 9 x 1000 + 11 > 9006
    vok::colwrt(x, 1126, 1999, 2, texts, 1, 30, nullptr); // 8 x 1126 >= 9001
  });
  EXPECT_TRUE(got.empty());
  const std::string msg = "\n *** too many series to store in column mode ***\n";
  // Three copies, one per writer in call order, each with its own leading and trailing newline.
  EXPECT_EQ(con.text(), msg + msg + msg);
}

// ---- nested and column-mode tables (no caller in the program) --------------------------

TEST(TableWriters, NestedTable) {
  // ACT under f11.0 never reads "-9.990", so a missing ACT shows as -10.
  const std::vector<std::string> expected = {
      // clang-format off
// BEGIN wrnest_lines
      " YEAR      RECON    CRNS   CORES    CRSQ    CVRE    VRSQ     RE      CE       ACT",
      " 1701       123.    13.0    30.0   0.512   0.431   0.377   0.250   0.125       119.          ",
      " 1702       -46.     4.0   -99.0  -0.100   0.000   1.000  -9.990  -9.990       -10.          ",
// END wrnest_lines
      // clang-format on
  };
  // Nine columns in header order: RECON, CRNS, CORES, CRSQ, CVRE, VRSQ, RE, CE and ACT, for two
  // years from 1701.
  Mat<float> x(2, 9);
  // RECON and ACT show no decimals (123.4 as 123., -45.5 as -46., 118.6 as 119.). CRNS and CORES
  // show rounded counts: 12.5 as 13.0, 3.5 as 4.0, 30.49 as 30.0 and -99.99 as -99.0. Each data
  // record ends in ten spaces that the header lacks.
  const float rows[2][9] = {{123.4f, 12.5f, 30.49f, 0.512f, 0.431f, 0.377f, 0.25f, 0.125f, 118.6f},
                            {-45.5f, 3.5f, -99.99f, -0.1f, 0.0f, 1.0f, -9.99f, -9.99f, -9.99f}};
  // Copies the rows into the 1-based matrix year by year.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 9; ++j)
      x(i, j) = rows[i - 1][j - 1];
  auto got = unit_records(30, [&] { vok::wrnest(x, 9, 1701, 2, 1, 30, nullptr); });
  EXPECT_EQ(got, expected);
}

TEST(TableWriters, ColumnModeShowsMissingAsADot) {
  const std::vector<std::string> expected = {
      // clang-format off
// BEGIN colwrt_lines
      "AZ001 first series                                                                        ",
      "AZ002 second series                                                                       ",
      "NM003 third series                                                                        ",
      " YEAR      1       2       3",
      " 1900   0.998    .      1.100",
      " 1901   1.013   0.250    .   ",
      " 1902    .      0.333    .   ",
      " 1903   1.500   2.000  -0.004",
// END colwrt_lines
      // clang-format on
  };
  // x(i, l) holds year i of series l, while cols lists one series per row, so the nested loop
  // transposes it. Here -9.99 is the missing value, and it is written as a dot.
  Mat<float> x(4, 3);
  const float cols[3][4] = {{0.998f, 1.0125f, -9.99f, 1.5f},
                            {-9.99f, 0.25f, 0.3333f, 2.0f},
                            {1.1f, -9.99f, -9.99f, -0.004f}};
  for (int l = 1; l <= 3; ++l)
    for (int i = 1; i <= 4; ++i)
      x(i, l) = cols[l - 1][i - 1];
  // Texts are 1-based and shorter than 90 characters; the written text records come out padded
  // with spaces to 90.
  Vec<std::string> texts(3);
  texts(1) = "AZ001 first series";
  texts(2) = "AZ002 second series";
  texts(3) = "NM003 third series";
  // Series texts come first, one record each, then the header numbering the series 1-3, then one
  // row per year. 1.0125 is written as 1.013 and 0.3333 as 0.333.
  auto got = unit_records(30, [&] { vok::colwrt(x, 3, 1900, 4, texts, 1, 30, nullptr); });
  EXPECT_EQ(got, expected);
}

TEST(TableWriters, DecadalFileMode) {
  // Column 1 under header 2, whose text shows another first year: the working years go
  // into columns 23-26 and 29-32. Column 2 under header 1, whose text already shows its
  // working first year: the text is written as it is.
  Mat<float> x(5, 2, vok::table_missing);
  // Counts parallel x cell by cell, and each appears next to its value in the data records.
  Mat<int> counts(5, 2, 0);
  const float v1[3] = {0.5f, 1.25f, 0.75f};
  for (int i = 0; i < 3; ++i) {
    // With first year 1920, rows 2-4 are 1921-1923, so series 1 covers those years with counts 3,
    // 4 and 5; series 2 has only its 1924 value, count 9.
    x(2 + i, 1) = v1[i];
    counts(2 + i, 1) = 3 + i;
  }
  x(5, 2) = 1.0f;
  counts(5, 2) = 9;
  Vec<int> first_years(2), last_years(2), headers(2);
  // The working years are indexed by header number, as the expected records show. Column 1 uses
  // header 2, so first_years(2) and last_years(2) apply to it: 1921-1923, which match its data.
  first_years(1) = 1924;
  last_years(1) = 1924;
  first_years(2) = 1921;
  last_years(2) = 1923;
  headers(1) = 2;
  headers(2) = 1;
  Vec<std::string> texts(2);
  // Both texts have a first year at columns 22-26 and a six-character id at columns 7-12, and are
  // fixed at 90 characters.
  texts(1) = rl::fixlen("NM    XYZ987   PIPO   1924  1999   35 10   106 20   SECOND", 90);
  texts(2) = rl::fixlen("AZ    ABC123   PSME   1900  1990   34 30   110 40   FIRST", 90);
  // The last field, RED, is appended after the ten slots of each data record.
  const vok::DecadalFileArgs dec{first_years, last_years, headers, counts, texts, "RED"};
  // Fifth argument 2 together with dec produces the decadal records; five years from 1920 cover
  // every row of x.
  auto got = unit_records(30, [&] { vok::wrrecon2(x, 2, 1920, 5, 2, 30, &dec); });
  // Six missing slots. Each slot has seven characters: the value times 1000 in four and its count
  // in three. A missing slot reads 9990 with count 0.
  const std::string empty6 = "9990  09990  09990  09990  09990  09990  0";
  // For each column, its header text is written first, then one data record. That record holds the
  // id from columns 7-12, the working first year and ten slots for 1920-1929. In header 2, 1900
  // and 1990 are replaced by 1921 and 1923; texts(1) already shows 1924 and is written unchanged,
  // its last year 1999 included.
  const std::vector<std::string> expected = {
      rl::fixlen("AZ    ABC123   PSME   1921  1923   34 30   110 40   FIRST", 90),
      "ABC1231921"
      "9990  0"
      " 500  3"
      "1250  4"
      " 750  5" +
          empty6 + "  RED",
      texts(1),
      "XYZ9871924"
      "9990  09990  09990  09990  0"
      "1000  9"
      "9990  09990  09990  09990  09990  0"
      "  RED",
  };
  EXPECT_EQ(got, expected);
}

// The header text's first year is the "i5" field of columns 22-26, as the header list reads
// it: a year written from column 22 is the year shown, and the working year replaces the
// whole field. (Columns 23-26 alone would read "1924 " as 924, and leave its "1" before the
// working year; a five-character year would become asterisks.)
TEST(TableWriters, DecadalFileFirstYearField) {
  // One header text per case, with only columns 22-32 varying.
  struct Case {
    const char *what;
    const char *years; // columns 22-32 of the header text
    int first, last;   // working years
    const char *shown; // columns 22-32 as written
  } cases[] = {
      {"written from column 22, the working year", "1924   1999", 1924, 1924, "1924   1999"},
      {"written from column 22, another working year", "1900   1990", 1924, 1924, " 1924  1924"},
      {"five characters", "-1640  -999", -1639, -999, "-1639  -999"},
      {"guard: columns 23-26, the working year", " 1924  1999", 1924, 1924, " 1924  1999"},
      {"guard: columns 23-26, another working year", " 1900  1990", 1924, 1924, " 1924  1924"},
  };
  // Cases one and four keep the text because the i5 field already reads the working year. Cases
  // two and five get both years rewritten. Case three writes the five-character year -1639 into
  // the field without asterisks.
  for (const Case &c : cases) {
    // Labels any failure below with the case description.
    SCOPED_TRACE(c.what);
    // A single value with count 3 in the one year c.first; the data record is not examined, only
    // the header text.
    Mat<float> x(1, 1, 0.5f);
    Mat<int> counts(1, 1, 3);
    Vec<int> first_years(1), last_years(1), headers(1);
    first_years(1) = c.first;
    last_years(1) = c.last;
    headers(1) = 1;
    Vec<std::string> texts(1);
    texts(1) = rl::fixlen(
        std::string("NM    XYZ987   PIPO") + "  " + c.years + "   35 10   106 20   SECOND", 90);
    const vok::DecadalFileArgs dec{first_years, last_years, headers, counts, texts, "RED"};
    // One column and one year starting at c.first, matching first_years(1).
    const auto got = unit_records(30, [&] { vok::wrrecon2(x, 1, c.first, 1, 2, 30, &dec); });
    // ASSERT so got[0] exists before the substrings are taken.
    ASSERT_FALSE(got.empty());
    // substr(21, 11) is columns 22-32 counted from 1, as the comments count them.
    EXPECT_EQ(got[0].substr(21, 11), c.shown);
    // Everything outside columns 22-32 must come through exactly as in the original text.
    EXPECT_EQ(got[0].substr(0, 21) + got[0].substr(32),
              texts(1).substr(0, 21) + texts(1).substr(32));
  }
}

} // namespace
