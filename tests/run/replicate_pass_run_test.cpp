// Whole runs of the boot build on point 1 of the Colorado network where bootstrap replicate
// passes go wrong: a replicate whose nest selects no component (order 0) with NBOOT 10, and
// replicates in which no chronology passes a correlation threshold with NBOOT 20. What the
// observed-data pass writes must not depend on the replicates: the model-statistics files
// and the decadal reconstruction equal those of the same run without the bootstrap.
#include <cstdio>
#include <filesystem>
#include <regex>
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
using vok::test::lines_of;
using vok::test::write_file;

const fs::path data = fs::path(VOK_SOURCE_DIR) / ".." / "shared" / "data" / "colorado";
// Welcome read, no header creation, no header scan, no correlation scan, the parameter
// file by name.
const std::string use_params = "\n\n\n\ny\nparams.txt\n";

// Lines of a text, LF or CR LF ended.

bool have_data() {
  for (const char *f : {"ppt_co.txt", "coords_co.txt", "headers_co.txt", "CO.crns"})
    if (!fs::exists(data / f))
      return false;
  return true;
}

// The inputs in `dir`: point 1 of the coordinate file flagged, one Test per ARMOD with the
// given climate mask, SCREEN and NBOOT (DIST 100, MINS 8, SAVE 2).
void prepare(const ScratchDir &dir, const std::string &mask, int screen, int nboot,
             const std::vector<int> &armods) {
  for (const char *f : {"ppt_co.txt", "headers_co.txt", "CO.crns"})
    fs::create_symlink(fs::absolute(data / f), dir / f);
  std::string coords;
  int n = 0;
  for (const std::string &l : lines_of(read_file(data / "coords_co.txt")))
    coords += l + (n++ == 0 ? " *" : "") + "\n";
  write_file(dir / "coords_co.txt", coords);
  const std::vector<std::string> fixed = {
      "ppt_co.txt",     "(1x,i4,12f7.2)", "coords_co.txt", "(2f10.4,1x,a1)",
      "latlon",         "headers_co.txt", "1931 1990",     "1901 1930",
      "1",              "JFMAMJJASONDJFMAMJJASOND",        mask,
      "NO",             "2",              "NO",            "NO",
      "0",              "0.50",           "0",
      "DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  SCALE  SAVE    WGT   HPLP"
      "   NBOOT"};
  std::string text;
  for (const std::string &l : fixed)
    text += l + "\r\n";
  for (int armod : armods) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 100,
                  8, 1700, 5, armod, 2, screen, 2, 2, 2, 1.0, 0, nboot);
    text += std::string(buf) + "\r\n";
  }
  write_file(dir / "params.txt", text);
}

// The content of the one file in `dir` whose name ends with `tail` ("" when there is none
// or several).
std::string file_ending(const ScratchDir &dir, const std::string &tail) {
  std::vector<fs::path> found;
  for (const auto &e : fs::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    if (n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0)
      found.push_back(e.path());
  }
  EXPECT_EQ(found.size(), 1u) << tail;
  return found.size() == 1 ? read_file(found[0]) : std::string();
}

int count_lines(const std::string &text, const std::regex &re) {
  int n = 0;
  for (const std::string &l : lines_of(text))
    n += std::regex_search(l, re) ? 1 : 0;
  return n;
}

// Season September, NBOOT 10, ARMOD 1: replicate 2 (pass 3) selects no component for the
// point's one nest. Its order-0 line goes to the console and to the bootstrap statistics
// file only; "mod_stat", "mod1_stat" and "mod2_stat" hold the lines of the observed-data
// pass alone (one per nest, one per point and month), byte for byte those of the run
// without the bootstrap.
TEST(ReplicatePassRun, OrderZeroReplicateWithNboot10) {
  if (!have_data())
    GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  ScratchDir boot, plain;
  prepare(boot, "000000003", 90, 10, {1});
  prepare(plain, "000000003", 90, 0, {1});
  const auto r = run_program(VOK_BOOT_EXE, boot, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(run_program(VOK_BOOT_EXE, plain, use_params).status, 0);

  const std::string stem = "SEP_00100_008_90cl_1.00wgt_AR_";
  const std::string mod = file_ending(boot, stem + "mod_stat.txt");
  EXPECT_EQ(split_crlf(mod).size(), 2u) << mod; // the header and the one nest of pass 1
  for (const char *f : {"mod1_stat.txt", "mod2_stat.txt"})
    EXPECT_EQ(split_crlf(file_ending(boot, stem + f)).size(), 2u) << f;
  for (const char *f : {"mod_stat.txt", "mod1_stat.txt", "mod2_stat.txt"})
    EXPECT_EQ(file_ending(boot, stem + f), file_ending(plain, stem + f)) << f;

  // Ten replicate lines: nine accepted nests (replicate number first) and, second, the
  // order-0 line of replicate 2 (process-list position and grid-point number first).
  const std::regex order0(
      R"(^     1     1  40\.92 -106\.33  SEP    1   938  1990 .*    0 -9\.990 .* -9\.990$)");
  const std::string stats = file_ending(boot, stem + "boot_stat.txt");
  const auto lines = split_crlf(stats);
  ASSERT_EQ(lines.size(), 11u) << stats;
  EXPECT_EQ(count_lines(stats, order0), 1) << stats;
  EXPECT_TRUE(std::regex_search(lines[2], order0)) << stats;
  EXPECT_EQ(count_lines(r.out, std::regex("NO VARIANCE CALIBRATED, NORD = 0")), 1) << r.out;
  EXPECT_NE(r.out.find("\n Kboot:   3\n     1     1  40.92 -106.33  SEP    1   938  1990"),
            std::string::npos)
      << r.out;
}

// June-August with a correlation threshold of 0.46 (SCREEN -46) and NBOOT 20: pass 1 keeps a
// chronology at the first radius, several replicates keep none. Each of those is left out
// with its own line on the console and in the bootstrap statistics file; the radius is not
// widened, so the point keeps its pass-1 reconstruction: the decadal reconstruction and the
// model-statistics files equal those of the same run without the bootstrap.
TEST(ReplicatePassRun, ReplicateWithNothingPassingScreeningIsLeftOut) {
  if (!have_data())
    GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  ScratchDir boot, plain;
  prepare(boot, "00000113", -46, 20, {1});
  prepare(plain, "00000113", -46, 0, {1});
  const auto r = run_program(VOK_BOOT_EXE, boot, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(run_program(VOK_BOOT_EXE, plain, use_params).status, 0);

  EXPECT_EQ(r.out.find("ENLARGE SEARCH RADIUS"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ABANDONED"), std::string::npos) << r.out;
  const std::regex left_out(
      R"(^     1  40\.92 -106\.33  JJA    0     0     0   150   26    0    0    0    0 {18})"
      R"(---  NO TREE RINGS PASSED SCREENING, REPLICATE +\d+ LEFT OUT  ---$)");
  const int on_console = count_lines(r.out, left_out);
  EXPECT_GE(on_console, 1) << r.out;
  const std::string stats = file_ending(boot, "_AR_boot_stat.txt");
  EXPECT_EQ(count_lines(stats, left_out), on_console) << stats;
  // Every replicate has its line: accepted or left out.
  EXPECT_EQ(split_crlf(stats).size(), 21u) << stats;

  const std::string listing = file_ending(boot, "_AR_out.txt");
  EXPECT_EQ(count_lines(listing, std::regex("^ GRID POINT:")), 1) << "one radius attempt";
  for (const char *f : {"_AR_dec_recs.txt", "_AR_mod_stat.txt", "_AR_mod1_stat.txt",
                        "_AR_mod2_stat.txt"})
    EXPECT_EQ(file_ending(boot, f), file_ending(plain, f)) << f;
}

} // namespace
