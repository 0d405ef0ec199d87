// Whole runs in run mode 1 (scan headers): every grid point of the process list gets its
// climate and one radius attempt, which lists on the console how many chronologies lie
// within the radius and reads them; nothing is fitted and the run ends normally.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::count_of;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::write_file;

// The path comes from the build and is put between single quotes in the shell command that
// run_program builds, so it must not hold a single quote itself.
const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "attempt";

// The last console line of a run that ends normally; both tests expect their console text to end
// with it.
const std::string exit_pause = "*** Exit VOK_r4k1m7x_ZADovi ***";
// Welcome read, no header creation, yes to the header scan, no to the correlation scan,
// then the parameter file by name.
const std::string scan_headers = "\n\ny\n\ny\nparams.txt\n";

// The fixture's fixed lines and column-header line with `changes` (line number, text),
// followed by the runtime parameters line `test`.
std::string params(const std::vector<std::pair<int, std::string>> &changes,
                   const std::string &test) {
  return edited_params(fixtures / "params.txt", changes, {test});
}

// Builds the runtime parameters line as fixed-width fields: DVAR left-aligned in 4 columns, then
// dist, mins, minfy, 5, armod, 2, 90, 2, 2, 0, 1.0, 0 and nboot in widths 7, 5, 7, 6, 6, 7, 7, 7,
// 7, 7, 8, 7 and 8. Some fields show up in the listing name: dist 500 and mins 1 give
// PDSI_JJA_00500_001_90cl_1.00wgt_AR_out.txt below.
std::string runtime_line(int dist, int mins, int minfy, int armod, int nboot) {
  // The widths add up to 93 characters, so the buffer holds the whole line as long as each value
  // fits its width.
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", dist,
                mins, minfy, 5, armod, 2, 90, 2, 2, 0, 1.0, 0, nboot);
  return buf;
}

// The fixture network: the first and third points listed, the second (whose only
// chronology has no file) skipped with the reader's message; the run ends normally.
TEST(ScanRun, FixtureNetwork) {
  ScratchDir dir;
  // ZZ.crns is left out on purpose, so the second grid point's only chronology has no file and the
  // reader reports it.
  for (const char *f : {"climate.txt", "coords.txt", "headers.txt", "!AB.crns", "CD.crns"})
    fs::copy_file(fixtures / f, dir / f);
  write_file(dir / "params.txt", params({}, runtime_line(500, 1, 1800, 1, 20)));
  // The run uses 500 km, at least 1 series, first year 1800, armod 1 and 20 for nboot.
  const auto r = run_program(boot_exe, dir, scan_headers);
  EXPECT_EQ(r.status, 0) << r.out;
  // Only points 1 and 3 print a GRID POINT line on the console; point 2 shows only the not-found
  // message. The 68 blanks pad that message to the width the program writes.
  const std::string tail =
      "CVRE   NYV    R2     RR      RE      CE       RMSE\n"
      " \n"
      " GRID POINT:     1  -105.00  40.00    3 SERIES FOUND WITHIN     500 KM\n"
      "\n"
      " TREE-RING DATA FILE NOT FOUND: ZZ.crns    ZZ  ZZ001 Missing File" +
      std::string(68, ' ') +
      "\n"
      " GRID POINT:     3  -106.00  41.00    3 SERIES FOUND WITHIN     500 KM\n"
      " \n" +
      exit_pause + "\n";
  // Checking the size first keeps substr below from getting a start past the end, which would
  // throw.
  ASSERT_GE(r.out.size(), tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  const std::string listing = read_file(dir / "PDSI_JJA_00500_001_90cl_1.00wgt_AR_out.txt");
  // The listing names all three points, but only two report series read in, because point 2 found
  // no file.
  EXPECT_EQ(count_of(listing, " GRID POINT:"), 3);
  EXPECT_EQ(count_of(listing, "NUMBER OF SERIES FOUND AND READ IN:   3"), 2);
  // Run mode 1 fits nothing, so no prewhitening section may appear.
  EXPECT_EQ(count_of(listing, "PREWHITEN TREE-RING"), 0);
}

// The Colorado network: 42 grid points, 53 chronologies in one file. The console lines
// come from tests/oracles/scan_oracle.py (an independent search over the header list).
TEST(ScanRun, ColoradoNetwork) {
  // The real data lies outside the repository, so the test is skipped where it is absent instead
  // of failing.
  const fs::path data = fs::path(VOK_SOURCE_DIR) / ".." / "shared" / "data" / "colorado";
  if (!fs::exists(data / "ppt_co.txt") || !fs::exists(data / "CO.crns"))
    GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  ScratchDir dir;
  // Links avoid copying the real data. Absolute targets are needed, since a relative target would
  // be resolved against the scratch folder.
  for (const char *f : {"ppt_co.txt", "coords_co.txt", "headers_co.txt", "CO.crns"})
    fs::create_symlink(fs::absolute(data / f), dir / f);
  write_file(dir / "params.txt", params({{1, "ppt_co.txt"},
                                         {3, "coords_co.txt"},
                                         {4, "(2f10.4)"},
                                         {6, "headers_co.txt"},
                                         {7, "1931 1990"},
                                         {8, "1901 1930"}},
                                        runtime_line(100, 8, 1700, 1, 10)));
  const auto r = run_program(boot_exe, dir, scan_headers);
  EXPECT_EQ(r.status, 0) << r.out;
  // Every count is at least 8, the mins given, and each radius is 100 km or 100 plus a multiple of
  // 50 km. For example, point 16 needs 200 km to reach 9 series.
  const std::string lines =
      " GRID POINT:     1  -106.33  40.92   13 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:     2  -106.85  40.75   12 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:     3  -105.20  40.57   12 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:     4  -105.20  40.53   12 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:     5  -105.28  40.42   12 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:     6  -105.55  40.32   11 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:     7  -106.13  40.07   14 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:     8  -106.07  40.03   11 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:     9  -105.52  40.02    9 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    10  -105.28  39.93    9 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    11  -105.27  39.93    9 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    12  -106.23  39.85   10 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    13  -105.63  39.68   11 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    14  -106.87  39.65   23 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    15  -106.87  39.65   23 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    16  -108.80  39.60    9 SERIES FOUND WITHIN     200 KM\n"
      " GRID POINT:    17  -105.90  39.60   12 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    18  -105.13  39.45   14 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    19  -104.43  39.07    8 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    20  -104.93  39.07   14 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    21  -108.23  39.02   10 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    22  -108.15  39.00   10 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    23  -105.00  39.00   14 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    24  -106.02  38.85    9 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    25  -106.23  38.80    9 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    26  -106.80  38.73    8 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    27  -106.87  38.68    8 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    28  -107.70  38.57   14 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    29  -107.22  38.53    9 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    30  -105.93  38.48    8 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    31  -106.38  38.45    9 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    32  -106.43  38.40    8 SERIES FOUND WITHIN     100 KM\n"
      " GRID POINT:    33  -105.27  38.33   10 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    34  -107.00  38.08   13 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    35  -105.15  37.90    8 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    36  -106.83  37.80   12 SERIES FOUND WITHIN     150 KM\n"
      " GRID POINT:    37  -108.55  37.58    8 SERIES FOUND WITHIN     200 KM\n"
      " GRID POINT:    38  -108.35  37.27    8 SERIES FOUND WITHIN     200 KM\n"
      " GRID POINT:    39  -108.50  37.20   12 SERIES FOUND WITHIN     250 KM\n"
      " GRID POINT:    40  -108.48  37.18   12 SERIES FOUND WITHIN     250 KM\n"
      " GRID POINT:    41  -108.52  37.17   12 SERIES FOUND WITHIN     250 KM\n"
      " GRID POINT:    42  -106.18  37.07   12 SERIES FOUND WITHIN     200 KM\n";
  // The 42 lines must stand together in order, between a blank console line and the closing " \n"
  // and exit line, so no other output may come between them.
  EXPECT_NE(r.out.find("\n \n" + lines + " \n" + exit_pause + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(count_of(r.out, "GRID POINT:"), 42);
  // Every header found its chronology and matched it, unlike the fixture network with its missing
  // file.
  for (const char *absent : {"NOT FOUND", "MISMATCH"})
    EXPECT_EQ(count_of(r.out, absent), 0) << absent;
  const std::string listing = read_file(dir / "PDSI_JJA_00100_008_90cl_1.00wgt_AR_out.txt");
  EXPECT_EQ(count_of(listing, " GRID POINT:"), 42);
  // Each of the 42 points reports its series read in, so no point stopped short.
  EXPECT_EQ(count_of(listing, "==> NUMBER OF SERIES FOUND AND READ IN:"), 42);
}

} // namespace
