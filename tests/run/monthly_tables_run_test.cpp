// Whole run with the season code "MON" and SAVE 1: the six monthly summary files and the
// nine monthly block files, with years that agree with each other and with the months'
// decadal reconstruction blocks.
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::split_crlf;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "attempt";
const std::string use_params = "\n\n\n\ny\nparams.txt\n";
const std::string prefix = "PDSI_MON_00500_001_90cl_1.00wgt_noAR_";

// The radius-attempt network with points 1 and 3 flagged (point 2 would select the
// chronology whose file is missing), the twelve months, SAVE 1 and NBOOT 0.
void prepare(const ScratchDir &dir) {
  for (const char *f : {"climate.txt", "headers.txt", "!AB.crns", "CD.crns"})
    fs::copy_file(fixtures / f, dir / f);
  write_file(dir / "coords.txt", "    40.00 -105.00 *\r\n    40.00  -95.00  \r\n"
                                 "    41.00 -106.00 *\r\n");
  std::istringstream in(read_file(fixtures / "params.txt"));
  std::vector<std::string> lines;
  for (std::string l; lines.size() < 19 && std::getline(in, l);)
    lines.push_back(l);
  lines[9] = "MONDJFMAMJJASONDJFMAMJJA";
  lines[10] = "111";
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 500, 1,
                1800, 5, 0, 2, 90, 2, 2, 1, 1.0, 0, 0);
  lines.push_back(buf);
  std::string text;
  for (const std::string &l : lines)
    text += l + "\r\n";
  write_file(dir / "params.txt", text);
}

// First and last year at the end of a block header ("... --  1650  1960  --  ...").
std::pair<int, int> header_years(const std::string &h) {
  const std::size_t at = h.find("  --", h.find("  --  ", h.find("LON ")) + 6);
  return {std::stoi(h.substr(at + 4, 6)), std::stoi(h.substr(at + 10, 6))};
}

TEST(MonthlyTablesRun, FifteenFilesWithConsistentYears) {
  ScratchDir dir;
  prepare(dir);
  const auto r = run_program(boot_exe, dir, use_params);
  ASSERT_EQ(r.status, 0) << r.out;

  // Summary files: the header record, then one record per point, the signed coordinates.
  for (const char *stem : {"crsq", "cvre", "vrsq", "vre", "vce", "rmse"}) {
    const fs::path file = dir / (prefix + "mon_" + stem + ".txt");
    ASSERT_TRUE(fs::exists(file)) << stem;
    const auto rec = split_crlf(read_file(file));
    ASSERT_EQ(rec.size(), 3u) << stem;
    EXPECT_EQ(rec[0], "  LAT     LON     JAN     FEB     MAR     APR     MAY     JUN     "
                      "JUL     AUG     SEP     OCT     NOV     DEC")
        << stem;
    EXPECT_EQ(rec[1].substr(0, 14), " 40.00 -105.00") << stem;
    EXPECT_EQ(rec[2].substr(0, 14), " 41.00 -106.00") << stem;
    for (std::size_t i = 1; i <= 2; ++i)
      EXPECT_EQ(rec[i].size(), 14u + 12u * 8u) << stem;
  }

  // Each month's first and last year per point, from the decadal reconstruction blocks.
  std::map<int, std::map<std::string, std::pair<int, int>>> months; // point -> month -> years
  for (const std::string &h : split_crlf(read_file(dir / (prefix + "dec_recs.txt")))) {
    if (h.find("GRID POINT #") == std::string::npos)
      continue;
    const int g = std::stoi(h.substr(h.find('#') + 1, 5));
    const std::string code = h.substr(h.size() - 19, 3);
    months[g][code] = {std::stoi(h.substr(h.size() - 12, 6)), std::stoi(h.substr(h.size() - 6))};
  }
  ASSERT_EQ(months.size(), 2u);
  ASSERT_EQ(months[1].size(), 12u);
  ASSERT_EQ(months[3].size(), 12u);
  std::map<int, std::pair<int, int>> span; // point -> earliest first, latest last year
  for (const auto &[g, m] : months) {
    span[g] = {9999, -9999};
    for (const auto &[code, y] : m)
      span[g] = {std::min(span[g].first, y.first), std::max(span[g].second, y.second)};
  }

  const std::vector<std::string> codes = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::vector<std::pair<std::string, std::string>> blocks = {
      {"recons", "RECONS"},   {"ncrns", "NCRNS"},     {"ncores", "NCORES"},
      {"crsq_years", "CRSQ"}, {"cvre_years", "CVRE"}, {"vrsq_years", "VRSQ"},
      {"vre_years", "VRE"},   {"vce_years", "VCE"},   {"rms_years", "RMS"}};
  for (const auto &[stem, label] : blocks) {
    const fs::path file = dir / (prefix + "mon_" + stem + ".txt");
    ASSERT_TRUE(fs::exists(file)) << stem;
    const auto rec = split_crlf(read_file(file));
    std::size_t i = 0;
    for (int g : {1, 3}) {
      ASSERT_LT(i, rec.size()) << stem;
      const std::string &h = rec[i];
      ASSERT_NE(h.find("PDSI GRID POINT #    " + std::to_string(g) + "  --  "), std::string::npos)
          << stem << ": " << h;
      EXPECT_NE(h.find("  --  " + label + "  --"), std::string::npos) << stem;
      const auto [first, last] = header_years(h);
      EXPECT_EQ(first, span[g].first) << stem << " point " << g;
      EXPECT_EQ(last, span[g].second) << stem << " point " << g;
      const std::string missing = stem == "ncrns" || stem == "ncores" ? "   -99.9" : " -99.990";
      for (int y = first; y <= last; ++y) {
        const std::string &row = rec[i + 1 + static_cast<std::size_t>(y - first)];
        ASSERT_EQ(row.size(), 18u + 12u * 8u) << stem;
        ASSERT_EQ(std::stoi(row.substr(13, 5)), y) << stem;
        // Aligned: each month's values start in its own first year and end in its last.
        if (stem != "recons" && stem != "ncrns")
          continue;
        for (std::size_t m = 0; m < 12; ++m) {
          const auto [fm, lm] = months[g][codes[m]];
          const bool in_month = y >= fm && y <= lm;
          EXPECT_EQ(row.substr(18 + 8 * m, 8) != missing, in_month)
              << stem << " point " << g << " " << codes[m] << " " << y;
        }
      }
      i += 1 + static_cast<std::size_t>(last - first + 1);
    }
    EXPECT_EQ(i, rec.size()) << stem;
  }
}

// The correlation scan calibrates no month: every summary value is missing and every block
// is its header record with the years 9999 and -9999.
TEST(MonthlyTablesRun, CorrelationScanWritesEmptyTables) {
  ScratchDir dir;
  prepare(dir);
  const auto r = run_program(boot_exe, dir, "\n\n\ny\ny\nparams.txt\n");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string missing12;
  for (int m = 0; m < 12; ++m)
    missing12 += "  -9.990";
  for (const char *stem : {"crsq", "cvre", "vrsq", "vre", "vce", "rmse"}) {
    const auto rec = split_crlf(read_file(dir / (prefix + "mon_" + stem + ".txt")));
    ASSERT_EQ(rec.size(), 3u) << stem;
    EXPECT_EQ(rec[1], " 40.00 -105.00" + missing12) << stem;
    EXPECT_EQ(rec[2], " 41.00 -106.00" + missing12) << stem;
  }
  for (const char *stem : {"recons", "ncrns", "ncores", "crsq_years", "cvre_years", "vrsq_years",
                           "vre_years", "vce_years", "rms_years"}) {
    const auto rec = split_crlf(read_file(dir / (prefix + "mon_" + stem + ".txt")));
    ASSERT_EQ(rec.size(), 2u) << stem;
    for (const std::string &h : rec)
      EXPECT_EQ(header_years(h), std::make_pair(9999, -9999)) << stem;
  }
}

} // namespace
