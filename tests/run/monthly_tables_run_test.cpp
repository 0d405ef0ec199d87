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

// The monthly fixture (tests/fixtures/monthly) with the points flagged by `flags` (one
// character per point, "*" or " "), the twelve months of a January-March "MON" season, the
// power transformation as `power` says, SAVE 2, NBOOT 0 and the given SCREEN.
void prepare_monthly(const ScratchDir &dir, const std::string &flags, const std::string &power,
                     int screen) {
  const fs::path monthly = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "monthly";
  for (const char *f : {"climate.txt", "headers.txt"})
    fs::copy_file(monthly / f, dir / f);
  for (const char *f : {"!AB.crns", "CD.crns"})
    fs::copy_file(fixtures / f, dir / f);
  std::istringstream coords(read_file(monthly / "coords.txt"));
  std::string text;
  std::size_t i = 0;
  for (std::string l; std::getline(coords, l); ++i)
    text += l.substr(0, 17) + " " + flags.substr(i, 1) + "\r\n";
  write_file(dir / "coords.txt", text);
  char line[128];
  std::snprintf(line, sizeof line, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 500, 1,
                1800, 5, 0, 2, screen, 2, 2, 2, 1.0, 0, 0);
  write_file(dir / "params.txt",
             vok::test::edited_params(fixtures / "params.txt",
                                      {{10, "MONDJFMAMJJASONDJFMAMJJA"}, {11, "111"}, {15, power}},
                                      {line}));
}

const std::vector<std::string> month_codes = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A "MON" run with the power transformation on, at two points whose January-March season
// is transformed: the months are not, so no back-transformed decadal file is made and
// each RECONS column holds, year by year, exactly the month's block of the decadal
// reconstruction file; no result file holds NaN and no RECONS value runs into the next.
TEST(MonthlyTablesRun, PowerTransformationLeavesTheMonthsAsTheyAre) {
  ScratchDir dir;
  prepare_monthly(dir, "* *", "YES", 90);
  const auto r = run_program(boot_exe, dir, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string pre = "PDSI_MON_00500_001_90cl_1.00wgt_noAR_";
  // The season of both points was transformed: the case the months must not follow.
  EXPECT_EQ(vok::test::count_of(read_file(dir / (pre + "out.txt")), "SKEW AFTER:"), 2);
  EXPECT_FALSE(fs::exists(dir / (pre + "dec_iptrecs.txt")));
  // (The model-statistics files write a missing statistic as NaN.)
  for (const auto &e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.size() < 9 || name.compare(name.size() - 9, 9, "_stat.txt") != 0) {
      EXPECT_EQ(read_file(e.path()).find("NaN"), std::string::npos) << name;
    }
  }

  // Values of each point's month blocks in the decadal reconstruction file, as printed.
  std::map<int, std::map<std::string, std::map<int, std::string>>> dec; // point, month, year
  std::map<int, std::map<std::string, std::pair<int, int>>> span;
  int g = 0, first = 0, last = 0;
  std::string month;
  for (const std::string &rec : split_crlf(read_file(dir / (pre + "dec_ptrecs.txt")))) {
    if (rec.find("GRID POINT #") != std::string::npos) {
      g = std::stoi(rec.substr(rec.find('#') + 1, 5));
      month = rec.substr(rec.size() - 19, 3);
      first = std::stoi(rec.substr(rec.size() - 12, 6));
      last = std::stoi(rec.substr(rec.size() - 6));
      span[g][month] = {first, last};
      continue;
    }
    const int decade = std::stoi(rec.substr(0, 5));
    for (int k = 0; k < 10; ++k)
      if (decade + k >= first && decade + k <= last) {
        std::string v = rec.substr(5 + 10 * static_cast<std::size_t>(k), 10);
        dec[g][month][decade + k] = v.substr(v.find_first_not_of(' '));
      }
  }
  ASSERT_EQ(dec.size(), 2u);

  const auto recons = split_crlf(read_file(dir / (pre + "mon_recons.txt")));
  std::size_t i = 0;
  for (int p : {1, 3}) {
    ASSERT_LT(i, recons.size());
    const auto [pf, pl] = header_years(recons[i]);
    ASSERT_EQ(dec[p].size(), 12u) << p;
    for (int y = pf; y <= pl; ++y) {
      const std::string &row = recons[++i];
      ASSERT_EQ(row.size(), 18u + 12u * 8u) << row;
      ASSERT_EQ(std::stoi(row.substr(13, 5)), y);
      for (std::size_t m = 0; m < 12; ++m) {
        const std::string field = row.substr(18 + 8 * m, 8);
        EXPECT_EQ(field[0], ' ') << "point " << p << " " << y << ": " << row;
        const std::string v = field.substr(field.find_first_not_of(' '));
        const auto [fm, lm] = span[p][month_codes[m]];
        const std::string want = y >= fm && y <= lm ? dec[p][month_codes[m]][y] : "-99.990";
        EXPECT_EQ(v, want) << "point " << p << " " << month_codes[m] << " " << y;
      }
    }
    ++i;
  }
  EXPECT_EQ(i, recons.size());
}

// A "MON" point abandoned because none of its later months passes screening at any radius
// (a correlation threshold of 0.5): the per-point tables its January wrote in every attempt
// are gone, and the monthly tables get its row of missing codes between its neighbours.
TEST(MonthlyTablesRun, AbandonedPointLeavesOnlyMissingCodes) {
  ScratchDir dir;
  prepare_monthly(dir, "***", "NO", -50);
  const auto r = run_program(boot_exe, dir, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(r.out.find("GRID POINT     2 ABANDONED"), std::string::npos) << r.out;
  std::map<int, int> tables; // point -> its per-point tables
  for (const auto &e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("GP#", 0) == 0)
      ++tables[std::stoi(name.substr(3))];
  }
  EXPECT_EQ(tables, (std::map<int, int>{{1, 12}, {3, 12}}));

  const std::string pre = "PDSI_MON_00500_001_50cr_1.00wgt_noAR_"; // SCREEN -50: a threshold
  std::string missing12;
  for (int m = 0; m < 12; ++m)
    missing12 += "  -9.990";
  for (const char *stem : {"crsq", "cvre", "vrsq", "vre", "vce", "rmse"}) {
    const auto rec = split_crlf(read_file(dir / (pre + "mon_" + stem + ".txt")));
    ASSERT_EQ(rec.size(), 4u) << stem;
    EXPECT_EQ(rec[1].substr(0, 14), " 40.00 -105.00") << stem;
    EXPECT_NE(rec[1].substr(14), missing12) << stem;
    EXPECT_EQ(rec[2], " 40.50 -105.50" + missing12) << stem;
    EXPECT_EQ(rec[3].substr(0, 14), " 41.00 -106.00") << stem;
  }
  for (const char *stem : {"recons", "ncrns", "ncores", "crsq_years", "cvre_years", "vrsq_years",
                           "vre_years", "vce_years", "rms_years"}) {
    const auto rec = split_crlf(read_file(dir / (pre + "mon_" + stem + ".txt")));
    std::vector<std::pair<int, std::pair<int, int>>> blocks; // point, its years
    for (const std::string &h : rec)
      if (h.find("GRID POINT #") != std::string::npos)
        blocks.push_back({std::stoi(h.substr(h.find('#') + 1, 5)), header_years(h)});
    ASSERT_EQ(blocks.size(), 3u) << stem;
    EXPECT_EQ(blocks[1], std::make_pair(2, std::make_pair(9999, -9999))) << stem;
    EXPECT_EQ(blocks[0].first, 1);
    EXPECT_EQ(blocks[2].first, 3);
    const std::size_t years = static_cast<std::size_t>(blocks[0].second.second -
                                                       blocks[0].second.first + 1);
    EXPECT_TRUE(rec.at(years + 1).find("GRID POINT #    2") != std::string::npos) << stem;
  }
  // The nest-limit file, written at every month slot, keeps one block per month of the
  // points reconstructed and none from the attempts of the abandoned point.
  std::map<int, int> limit_blocks; // point -> its blocks
  for (const std::string &l : split_crlf(read_file(dir / (pre + "nest_corr_param.txt"))))
    if (l.rfind(" Grid point:", 0) == 0)
      ++limit_blocks[std::stoi(l.substr(12))];
  EXPECT_EQ(limit_blocks, (std::map<int, int>{{1, 12}, {3, 12}}));
  // Nor does any other result file the January of its attempts wrote in hold a line of the
  // point (its coordinates or number, as each file writes them), where its neighbours have.
  const struct {
    const char *stem;
    const char *neighbour, *point;
  } files[] = {{"tr_used.txt", "   40.00  -105.00", "   40.50  -105.50"},
               {"mod1_stat.txt", " 40.00 -105.00", " 40.50 -105.50"},
               {"mod2_stat.txt", " 40.00 -105.00", " 40.50 -105.50"},
               {"dec_crns.txt", "GRID POINT #    1", "GRID POINT #    2"},
               {"dec_core.txt", "GRID POINT #    1", "GRID POINT #    2"},
               {"dec_crsq.txt", "GRID POINT #    1", "GRID POINT #    2"},
               {"dec_cvre.txt", "GRID POINT #    1", "GRID POINT #    2"},
               {"dec_vrsq.txt", "GRID POINT #    1", "GRID POINT #    2"},
               {"dec_vre.txt", "GRID POINT #    1", "GRID POINT #    2"},
               {"dec_vce.txt", "GRID POINT #    1", "GRID POINT #    2"},
               {"dec_rmse.txt", "GRID POINT #    1", "GRID POINT #    2"},
               {"dec_recs.txt", "GRID POINT #    1", "GRID POINT #    2"}};
  for (const auto &f : files) {
    const std::string text = read_file(dir / (pre + f.stem));
    EXPECT_NE(text.find(f.neighbour), std::string::npos) << f.stem;
    EXPECT_EQ(text.find(f.point), std::string::npos) << f.stem;
  }
  // The listing keeps the record of every attempt: its January model and its call for a
  // wider radius, as the console gave it.
  const std::string listing = read_file(dir / (pre + "out.txt"));
  const int retries = vok::test::count_of(r.out, "SO ENLARGE SEARCH RADIUS");
  EXPECT_GT(retries, 0);
  EXPECT_EQ(vok::test::count_of(listing, "SO ENLARGE SEARCH RADIUS"), retries);
  EXPECT_EQ(vok::test::count_of(listing, "==> JAN  MODEL    1"), retries + 3);
}

} // namespace
