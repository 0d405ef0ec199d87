// A whole run with SAVE 2 and NBOOT 20 on three grid points of the Colorado network, with
// the power transformation on: every point leaves its reconstruction and replicate tables
// (back-transformed as a pair where the transformation was applied), each on the years of
// the point's decadal reconstruction block, and no table holds NaN or an overflowed field.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::split_crlf;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "attempt";
// Welcome read, no header creation, no header scan, no correlation scan, the parameter
// file by name.
const std::string use_params = "\n\n\n\ny\nparams.txt\n";

TEST(PointTablesRun, ColoradoSave2Nboot20) {
  const fs::path data = fs::path(VOK_SOURCE_DIR) / ".." / "shared" / "data" / "colorado";
  for (const char *f : {"ppt_co.txt", "coords_co.txt", "headers_co.txt", "CO.crns"})
    if (!fs::exists(data / f))
      GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  ScratchDir dir;
  for (const char *f : {"ppt_co.txt", "headers_co.txt", "CO.crns"})
    fs::create_symlink(fs::absolute(data / f), dir / f);
  // The first three points of the coordinate file flagged for processing.
  {
    std::istringstream in(read_file(data / "coords_co.txt"));
    std::string text;
    int n = 0;
    for (std::string l; std::getline(in, l); ++n) {
      if (!l.empty() && l.back() == '\r')
        l.pop_back();
      text += l + (n < 3 ? " *" : "") + "\n";
    }
    write_file(dir / "coords_co.txt", text);
  }
  const std::vector<std::pair<int, std::string>> changes = {{1, "ppt_co.txt"},
                                              {3, "coords_co.txt"},
                                              {4, "(2f10.4,1x,a1)"},
                                              {6, "headers_co.txt"},
                                              {7, "1931 1990"},
                                              {8, "1901 1930"},
                                              {15, "YES"}};
  char runtime[128];
  std::snprintf(runtime, sizeof runtime, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI",
                100, 8, 1700, 5, 1, 2, 90, 2, 2, 2, 1.0, 0, 20);
  write_file(dir / "params.txt", edited_params(fixtures / "params.txt", changes, {runtime}));

  const auto r = run_program(boot_exe, dir, use_params);
  ASSERT_EQ(r.status, 0) << r.out;

  // First and last year of each point's decadal reconstruction block.
  const std::string prefix = "PDSI_JJA_00100_008_90cl_1.00wgt_AR_";
  std::map<int, std::pair<int, int>> years;
  for (const std::string &h : split_crlf(read_file(dir / (prefix + "dec_ptrecs.txt"))))
    if (h.find("GRID POINT #") != std::string::npos)
      years[std::stoi(h.substr(h.find('#') + 1, 5))] = {std::stoi(h.substr(h.size() - 12, 6)),
                                                        std::stoi(h.substr(h.size() - 6, 6))};
  ASSERT_EQ(years.size(), 3u);
  for (const char *stem : {"boot_stats.txt", "nest_corr_boots.txt", "dec_iptrecs.txt"})
    EXPECT_TRUE(fs::exists(dir / (prefix + stem))) << stem;

  const char *coords[] = {"40.92N_106.33W", "40.75N_106.85W", "40.57N_105.20W"};
  int transformed = 0;
  for (int g = 1; g <= 3; ++g) {
    const std::string base =
        "GP#" + std::to_string(g) + "_" + coords[g - 1] + "_JJA_PDSI_00100_008_90cl_1.00wgt_AR_";
    const bool ipt = fs::exists(dir / (base + "iptrecon.txt"));
    transformed += ipt ? 1 : 0;
    std::vector<std::string> names = {base + "recon.txt", base + "boots.txt"};
    if (ipt)
      names.insert(names.end(), {base + "iptrecon.txt", base + "iptboots.txt"});
    const auto [first, last] = years[g];
    EXPECT_EQ(last, 2019) << g;
    for (const std::string &name : names) {
      ASSERT_TRUE(fs::exists(dir / name)) << name;
      const std::string body = read_file(dir / name);
      EXPECT_EQ(body.find("NaN"), std::string::npos) << name;
      EXPECT_EQ(body.find('*'), std::string::npos) << name;
      const auto rec = split_crlf(body);
      ASSERT_EQ(rec.size(), static_cast<std::size_t>(last - first + 2)) << name;
      // The reconstruction tables' header is as wide as their records; the replicate
      // tables' header puts replicate 1 under I8 or I9 and the others under the records'
      // width, so it is two characters short.
      const bool boots = name.size() >= 9 && name.compare(name.size() - 9, 9, "boots.txt") == 0;
      EXPECT_EQ(rec[0].size() + (boots ? 2 : 0), rec[1].size()) << name;
      for (std::size_t i = 1; i < rec.size(); ++i) {
        ASSERT_EQ(std::stoi(rec[i].substr(0, 5)), first + static_cast<int>(i) - 1) << name;
        ASSERT_EQ(rec[i].size(), rec[1].size()) << name << " record " << i;
      }
    }
  }
  EXPECT_GE(transformed, 1); // the run exercises the back-transformed tables
}

} // namespace
