// Whole runs in run mode 2 (scan chronology climate correlations): every grid point screens
// its chronologies once per month slot, on the observed data only, and lists what passed;
// no nest is determined and no model is fitted.
#include <cstdio>
#include <cstdlib>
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

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "attempt";

// Welcome read, no header creation, no header scan, yes to the correlation scan, then the
// parameter file by name.
const std::string scan_correlations = "\n\n\ny\ny\nparams.txt\n";

// The fixture's fixed lines and column-header line with `changes`, then the runtime line.
std::string params(const std::vector<std::pair<int, std::string>> &changes,
                   const std::string &test) {
  return edited_params(fixtures / "params.txt", changes, {test});
}

// The Colorado network (42 grid points) with the Test of the header scan (DIST 100, MINS 8,
// MINFY 1700, NLAG 2, ARMOD 1) and NBOOT 10: one screening header and one list per point,
// on pass 1 only, each record within the radius the search stopped at (the radii of
// tests/oracles/scan_oracle.py), with ':' between degrees and minutes of the chronology's
// position; nothing fitted.
TEST(CorrelationScanRun, ColoradoNetwork) {
  const fs::path data = fs::path(VOK_SOURCE_DIR) / ".." / "shared" / "data" / "colorado";
  if (!fs::exists(data / "ppt_co.txt") || !fs::exists(data / "CO.crns"))
    GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  ScratchDir dir;
  for (const char *f : {"ppt_co.txt", "coords_co.txt", "headers_co.txt", "CO.crns"})
    fs::create_symlink(fs::absolute(data / f), dir / f);
  char line[128];
  std::snprintf(line, sizeof line, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 100, 8,
                1700, 5, 1, 2, 90, 2, 2, 1, 1.0, 0, 10);
  write_file(dir / "params.txt", params({{1, "ppt_co.txt"},
                                         {3, "coords_co.txt"},
                                         {4, "(2f10.4)"},
                                         {6, "headers_co.txt"},
                                         {7, "1931 1990"},
                                         {8, "1901 1930"}},
                                        line));
  const auto r = run_program(boot_exe, dir, scan_correlations);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "Kboot"), 0);
  EXPECT_EQ(count_of(r.out, "NO TREE RINGS"), 0);

  const std::vector<int> radius = {150, 150, 150, 150, 150, 100, 100, 100, 100, 100, 100,
                                   100, 100, 150, 150, 200, 100, 150, 150, 150, 150, 150,
                                   150, 100, 100, 100, 100, 150, 100, 100, 100, 100, 150,
                                   150, 150, 150, 200, 200, 250, 250, 250, 200};
  const std::string prefix = "PDSI_JJA_00100_008_90cl_1.00wgt_AR_";
  const std::string listing = read_file(dir / (prefix + "out.txt"));
  EXPECT_EQ(count_of(listing, "SCREEN TREE RINGS FOR CORRELATION WITH PDSI -- JJA -- YEARS T,T+1"),
            42);
  EXPECT_EQ(count_of(listing, "CORRELATIONS WITH PDSI"), 42);
  EXPECT_EQ(count_of(listing, "NESTED REGRESSION MODELS"), 0);
  EXPECT_EQ(count_of(listing, " YEARS   CALIBRATION PERIOD:"), 0);

  std::istringstream list(read_file(dir / (prefix + "tr_used.txt")));
  const std::string header = "     LAT      LON     CORR      DIST     GPN     LAT      LON    "
                             "|-------------------------- CHRONOLOGIES USED "
                             "---------------------------|";
  int headers = 0, records = 0, last_point = 0;
  for (std::string rec; std::getline(list, rec);) {
    ASSERT_FALSE(rec.empty());
    ASSERT_EQ(rec.back(), '\r');
    rec.pop_back();
    if (rec == header) {
      ++headers;
      continue;
    }
    ++records;
    ASSERT_EQ(rec.size(), 17u + 9 + 10 + 8 + 8 + 9 + 4 + 32 + 4 + 38) << rec;
    EXPECT_EQ(rec[5], ':') << rec;
    EXPECT_EQ(rec[14], ':') << rec;
    const int gpn = std::atoi(rec.substr(36, 8).c_str());
    ASSERT_GE(gpn, 1);
    ASSERT_LE(gpn, 42);
    EXPECT_GE(gpn, last_point); // points in process order
    EXPECT_EQ(gpn, headers);    // each point's records follow its header
    last_point = gpn;
    const float corr = std::strtof(rec.substr(17, 9).c_str(), nullptr);
    const float dist = std::strtof(rec.substr(26, 10).c_str(), nullptr);
    EXPECT_GT(std::abs(corr), 0.1f) << rec;
    EXPECT_LE(dist, static_cast<float>(radius[static_cast<std::size_t>(gpn - 1)])) << rec;
    EXPECT_TRUE(rec.substr(rec.size() - 8) == " lag t 0" ||
                rec.substr(rec.size() - 8) == " lag t+1")
        << rec;
  }
  EXPECT_EQ(headers, 42);
  EXPECT_GT(records, 42);
  const std::string stats = read_file(dir / (prefix + "mod_stat.txt"));
  EXPECT_EQ(count_of(stats, "\r\n"), 1) << stats; // the column header only
}

} // namespace
