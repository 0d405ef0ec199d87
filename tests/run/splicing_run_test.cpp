// Whole runs with SAVE 1: the decadal-format statistic files carry one block per grid point
// and file, under its heading, with as many decade rows as the heading's years need.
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
using vok::test::count_of;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::split_crlf;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "tests";
const std::string use_params = "\n\n\n\ny\nparams.txt\n";

// The fixture's parameter file (points 1 and 3, power transformation on) with one runtime
// parameters line asking for SAVE 1 and NBOOT 10.
void prepare(const ScratchDir &dir) {
  for (const char *f : {"climate.txt", "coords.txt", "headers.txt", "CO.crns", "NZ.crns"})
    fs::copy_file(fixtures / f, dir / f);
  std::istringstream in(read_file(fixtures / "params.txt"));
  std::string text;
  int n = 0;
  for (std::string l; n < 19 && std::getline(in, l); ++n)
    text += l + "\r\n";
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 500, 2,
                1800, 5, 1, 2, 90, 2, 2, 1, 1.0, 0, 10);
  text += std::string(buf) + "\r\n";
  write_file(dir / "params.txt", text);
}

// Decade of a year as the decade rows give it.
int decade(int y) { return y >= 0 ? y / 10 * 10 : -((-y + 9) / 10 * 10); }

TEST(SplicingRun, DecadalFilesHoldOneConsistentBlockPerPoint) {
  ScratchDir dir;
  prepare(dir);
  const auto r = run_program(boot_exe, dir, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::map<std::string, int> stems = {
      {"dec_ptrecs.txt", 10}, {"dec_iptrecs.txt", 10}, {"dec_crns.txt", 8},  {"dec_core.txt", 8},
      {"dec_crsq.txt", 10},   {"dec_cvre.txt", 10},    {"dec_vrsq.txt", 10}, {"dec_vre.txt", 10},
      {"dec_vce.txt", 10},    {"dec_rmse.txt", 10}};
  for (const auto &[stem, width] : stems) {
    fs::path file;
    for (const auto &e : fs::directory_iterator(dir.path())) {
      const std::string n = e.path().filename().string();
      if (n.size() > stem.size() && n.compare(n.size() - stem.size(), stem.size(), stem) == 0 &&
          n[n.size() - stem.size() - 1] == '_')
        file = e.path();
    }
    ASSERT_FALSE(file.empty()) << stem;
    const std::string text = read_file(file);
    const std::string marker =
        stem == "dec_crsq.txt" ? " PDSI  GRID POINT #" : " PDSI GRID POINT #";
    EXPECT_EQ(count_of(text, marker), 2) << stem;
    EXPECT_EQ(count_of(text, "NaN"), 0) << stem;
    // Every block: heading ending in the first and last year, then one row per decade.
    const auto rec = split_crlf(text);
    std::size_t i = 0;
    int blocks = 0;
    while (i < rec.size()) {
      const std::string &h = rec[i];
      ASSERT_NE(h.find("GRID POINT #"), std::string::npos) << stem << " record " << i;
      const int first = std::stoi(h.substr(h.size() - 12, 6));
      const int last = std::stoi(h.substr(h.size() - 6, 6));
      EXPECT_EQ(last, 1960) << stem;
      const int rows = (decade(last) - decade(first)) / 10 + 1;
      for (int k = 1; k <= rows; ++k) {
        ASSERT_LT(i + k, rec.size()) << stem;
        const std::string &row = rec[i + k];
        EXPECT_EQ(row.size(), 5u + 10u * static_cast<std::size_t>(width)) << stem;
        EXPECT_EQ(std::stoi(row.substr(0, 5)), decade(first) + 10 * (k - 1)) << stem;
      }
      i += static_cast<std::size_t>(rows) + 1;
      ++blocks;
    }
    EXPECT_EQ(blocks, 2) << stem;
  }
}

} // namespace
