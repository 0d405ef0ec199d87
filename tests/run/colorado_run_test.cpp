// Whole runs on the Colorado network (42 grid points of monthly precipitation 1901-2019,
// 53 chronologies) with both builds: June-August of the growth year and October of the
// previous year to September, two Tests each (ARMOD 1 and 0), SAVE 2; the field build on
// every point without the bootstrap, the boot build on two points with NBOOT 20. Every
// run ends normally, writes all of its files, reconstructs each point over the years of
// its chronologies up to the last climate year, keeps its statistics in their ranges, and
// writes the same bytes when run again on the same inputs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <set>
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

const fs::path data = fs::path(VOK_SOURCE_DIR) / ".." / "shared" / "data" / "colorado";
const std::string exit_pause = "*** Exit VOK_r4k1m7x_ZADovi ***";
// Welcome read, no header creation, no header scan, no correlation scan, the parameter
// file by name.
const std::string use_params = "\n\n\n\ny\nparams.txt\n";
const int last_climate_year = 2019;

struct Case {
  const char *name;
  std::string exe;
  std::string mask;   // selected climate mask months
  std::string season; // the season code it gives
  int first_year;     // first year of the seasonal series
  bool power;         // adaptive power transformation
  int points;         // the first `points` of the coordinate file; 0 for all of them
  int nboot;
};

// Names the case in test listings.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// One Test per ARMOD, in this order; SAVE 2.
const int armods[] = {1, 0};

std::string runtime_line(int armod, int nboot) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 100, 8,
                1700, 5, armod, 2, 90, 2, 2, 2, 1.0, 0, nboot);
  return buf;
}

std::string prefix(const Case &c, int armod) {
  return "PDSI_" + c.season + "_00100_008_90cl_1.00wgt_" + (armod ? "AR_" : "noAR_");
}

struct Point {
  int number;
  double lat, lon;
};

// The grid points of the coordinate file ("(2f10.4)", latitude then longitude).
std::vector<Point> coordinates() {
  std::vector<Point> pts;
  std::istringstream in(read_file(data / "coords_co.txt"));
  for (std::string l; std::getline(in, l);)
    pts.push_back({static_cast<int>(pts.size()) + 1, std::stod(l.substr(0, 10)),
                   std::stod(l.substr(10, 10))});
  return pts;
}

// The inputs in `dir`: the climate, header and chronology files linked, the coordinate
// file with the first `c.points` points flagged when not all are processed, and the
// parameter file.
void prepare(const ScratchDir &dir, const Case &c) {
  for (const char *f : {"ppt_co.txt", "headers_co.txt", "CO.crns"})
    fs::create_symlink(fs::absolute(data / f), dir / f);
  std::string format = "(2f10.4)";
  if (c.points == 0) {
    fs::create_symlink(fs::absolute(data / "coords_co.txt"), dir / "coords_co.txt");
  } else {
    std::istringstream in(read_file(data / "coords_co.txt"));
    std::string text;
    int n = 0;
    for (std::string l; std::getline(in, l); ++n) {
      if (!l.empty() && l.back() == '\r')
        l.pop_back();
      text += l + (n < c.points ? " *" : "") + "\n";
    }
    write_file(dir / "coords_co.txt", text);
    format = "(2f10.4,1x,a1)";
  }
  const std::vector<std::string> fixed = {
      "ppt_co.txt",
      "(1x,i4,12f7.2)",
      "coords_co.txt",
      format,
      "latlon",
      "headers_co.txt",
      "1931 1990",
      "1901 1930",
      "1",
      "JFMAMJJASONDJFMAMJJASOND",
      c.mask,
      "NO",
      "2",
      "NO",
      c.power ? "YES" : "NO",
      "0",
      "0.50",
      "0",
      "DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  SCALE  SAVE    WGT   HPLP"
      "   NBOOT"};
  std::string text;
  for (const std::string &l : fixed)
    text += l + "\r\n";
  for (int armod : armods)
    text += runtime_line(armod, c.nboot) + "\r\n";
  write_file(dir / "params.txt", text);
}

// Every file in `dir` with its content (links to the inputs left out).
std::map<std::string, std::string> files_of(const ScratchDir &dir) {
  std::map<std::string, std::string> files;
  for (const auto &e : fs::directory_iterator(dir.path()))
    if (!e.is_symlink())
      files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// Field `w` characters wide at `at` of a fixed-layout record, as a number; a field that
// does not read as one (asterisks of an overflow, NaN) is a failure.
double field(const std::string &rec, std::size_t at, std::size_t w, const std::string &where) {
  const std::string f = rec.size() >= at + w ? rec.substr(at, w) : std::string();
  double v = NAN;
  std::size_t used = 0;
  try {
    v = std::stod(f, &used);
  } catch (const std::exception &) {
  }
  if (!std::isfinite(v) || f.find_first_not_of(' ', used) != std::string::npos)
    ADD_FAILURE() << where << ": field '" << f << "' of: " << rec;
  return v;
}

// First years of the chronologies each processed point read, from the run listing, in
// the order of the process list.
std::vector<std::vector<int>> chronology_first_years(const std::string &listing) {
  std::vector<std::vector<int>> by_point;
  const std::regex read(R"(^ +\d+ +\d+ +(-?\d+) +\d+ +[0-9.]+ km )");
  for (const std::string &rec : split_crlf(listing)) {
    if (rec.rfind(" GRID POINT:", 0) == 0)
      by_point.emplace_back();
    std::smatch m;
    if (!by_point.empty() && std::regex_search(rec, m, read))
      by_point.back().push_back(std::stoi(m[1]));
  }
  return by_point;
}

void check_run(const Case &c, const ScratchDir &dir, const std::string &out) {
  ASSERT_GE(out.size(), exit_pause.size() + 1) << out;
  EXPECT_EQ(out.substr(out.size() - exit_pause.size() - 1), exit_pause + "\n") << out;

  std::vector<Point> pts = coordinates();
  ASSERT_EQ(pts.size(), 42u);
  if (c.points > 0)
    pts.resize(static_cast<std::size_t>(c.points));
  const std::size_t np = pts.size();

  // Files of the run as a whole: the climate statistics, the actual-data table (after
  // the power transformation when it was applied at the last point) and, with two Tests,
  // the five Test-comparison files.
  for (const char *f : {"ppt_co_Stats.txt", "Test_CRSQ.txt", "Test_CVRE.txt", "Test_VRSQ.txt",
                        "Test_VRE.txt", "Test_VCE.txt"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_TRUE(fs::exists(dir / ("PDSI_Act_" + c.season + ".txt")) ||
              (fs::exists(dir / ("PDSI_ptAct_" + c.season + ".txt")) &&
               fs::exists(dir / ("PDSI_iptAct_" + c.season + ".txt"))));

  // Coded statistics of each Test (CRSQ, CVRE, VRSQ, VRE, VCE; -99.9 for missing), to
  // compare with the Test-comparison files.
  std::vector<std::vector<std::vector<double>>> coded; // [test][point][statistic]
  for (int armod : armods) {
    SCOPED_TRACE("ARMOD " + std::to_string(armod));
    const std::string p = prefix(c, armod);
    std::vector<std::string> stems = {
        "out.txt",      "mod_stat.txt", "mod1_stat.txt", "mod2_stat.txt", "nest_screen.txt",
        "tr_used.txt",  "dec_crns.txt", "dec_core.txt",  "dec_crsq.txt",  "dec_cvre.txt",
        "dec_vrsq.txt", "dec_vre.txt",  "dec_vce.txt",   "dec_rmse.txt"};
    const std::string recs = c.power ? "dec_ptrecs.txt" : "dec_recs.txt";
    stems.push_back(recs);
    if (c.power)
      stems.push_back("dec_iptrecs.txt");
    if (c.nboot >= 10)
      stems.insert(stems.end(), {"boot_stat.txt", "boot_stats.txt"});
    for (const std::string &s : stems)
      EXPECT_TRUE(fs::exists(dir / (p + s))) << p + s;

    // Model-statistics lines, "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,2f7.3,2f8.3,f7.3,
    // f8.3,2f7.3,2f8.3,f10.3)", one per nest of pass 1: CRSQ a squared correlation in
    // [0,1]; VRSQ a signed squared correlation in [-1,1]; CVRE, RE and CE at most 1; CE
    // at most RE (the verification mean is the best constant over the verification years).
    std::set<int> gpts;
    const auto mod = split_crlf(read_file(dir / (p + "mod_stat.txt")));
    ASSERT_GE(mod.size(), np + 1);
    for (std::size_t i = 1; i < mod.size(); ++i) {
      const std::string &r = mod[i];
      ASSERT_EQ(r.size(), 181u) << r;
      gpts.insert(static_cast<int>(field(r, 0, 6, "GPT")));
      EXPECT_EQ(r.substr(23, 3), c.season) << r;
      const double crsq = field(r, 126, 7, "CRSQ"), cvre = field(r, 133, 8, "CVRE");
      const double vrsq = field(r, 141, 7, "VRSQ"), vre = field(r, 155, 8, "VRE");
      const double vce = field(r, 163, 8, "VCE"), rmse = field(r, 171, 10, "RMSE");
      EXPECT_TRUE(crsq >= 0.0 && crsq <= 1.0) << r;
      EXPECT_LE(cvre, 1.0) << r;
      EXPECT_TRUE(vrsq >= -1.0 && vrsq <= 1.0) << r;
      EXPECT_LE(vre, 1.0) << r;
      EXPECT_LE(vce, 1.0) << r;
      EXPECT_LE(vce, vre + 0.0015) << r;
      EXPECT_GT(rmse, 0.0) << r;
    }
    std::set<int> want;
    for (const Point &pt : pts)
      want.insert(pt.number);
    EXPECT_EQ(gpts, want);

    // First-nest statistics lines, "(F6.2,F8.2,5a8,a10)", one per point: each of CRSQ,
    // CVRE, VRSQ, VRE and VCE is "NaN" (not positive, or VRSQ not significant) or in
    // (0,1]; RMSE always a positive value.
    const auto mod1 = split_crlf(read_file(dir / (p + "mod1_stat.txt")));
    ASSERT_EQ(mod1.size(), np + 1);
    std::vector<std::vector<double>> test;
    for (std::size_t k = 0; k < np; ++k) {
      const std::string &r = mod1[k + 1];
      ASSERT_EQ(r.size(), 64u) << r;
      EXPECT_NEAR(field(r, 0, 6, "LAT"), pts[k].lat, 0.006) << r;
      EXPECT_NEAR(field(r, 6, 8, "LON"), pts[k].lon, 0.006) << r;
      std::vector<double> row;
      for (int s = 0; s < 5; ++s) {
        const std::string f = r.substr(14 + 8 * static_cast<std::size_t>(s), 8);
        if (f == "     NaN") {
          row.push_back(-99.9);
          continue;
        }
        const double v = field(r, 14 + 8 * static_cast<std::size_t>(s), 8, "statistic");
        EXPECT_TRUE(v > 0.0 && v <= 1.0) << r;
        row.push_back(v);
      }
      EXPECT_GT(field(r, 54, 10, "RMSE"), 0.0) << r;
      test.push_back(row);
    }
    coded.push_back(test);

    // The reconstruction of each point, from the decadal reconstruction file: it starts
    // no earlier than the first of the chronologies the point read and no later than the
    // first seasonal year (the verification period), and runs to the last climate year.
    const auto first_years = chronology_first_years(read_file(dir / (p + "out.txt")));
    ASSERT_EQ(first_years.size(), np);
    std::vector<std::pair<int, int>> span;
    for (const std::string &h : split_crlf(read_file(dir / (p + recs))))
      if (h.find("GRID POINT #") != std::string::npos)
        span.emplace_back(std::stoi(h.substr(h.size() - 12, 6)),
                          std::stoi(h.substr(h.size() - 6, 6)));
    ASSERT_EQ(span.size(), np);
    for (std::size_t k = 0; k < np; ++k) {
      ASSERT_FALSE(first_years[k].empty()) << "point " << pts[k].number;
      EXPECT_GE(span[k].first, *std::min_element(first_years[k].begin(), first_years[k].end()))
          << "point " << pts[k].number;
      EXPECT_LE(span[k].first, c.first_year) << "point " << pts[k].number;
      EXPECT_EQ(span[k].second, last_climate_year) << "point " << pts[k].number;
    }

    // The per-point tables: a reconstruction table in transformed or in original units
    // (both when the transformation was applied with a power other than 1), with the
    // bootstrap a replicate table too; one record per year of the reconstruction, in
    // order, with no NaN and no overflowed field.
    for (std::size_t k = 0; k < np; ++k) {
      char where[64];
      std::snprintf(where, sizeof where, "GP#%d_%.2fN_%.2fW_", pts[k].number, pts[k].lat,
                    -pts[k].lon);
      const std::string base = where + c.season + "_" + p.substr(0, 5) + p.substr(9);
      std::vector<std::string> kinds = {"recon.txt"};
      if (c.nboot >= 10)
        kinds.push_back("boots.txt");
      for (const std::string &kind : kinds) {
        std::vector<std::string> names;
        for (const std::string &n : {base + kind, base + "ipt" + kind})
          if (fs::exists(dir / n))
            names.push_back(n);
        EXPECT_FALSE(names.empty()) << base + kind;
        for (const std::string &n : names) {
          const std::string body = read_file(dir / n);
          EXPECT_EQ(body.find("NaN"), std::string::npos) << n;
          EXPECT_EQ(body.find('*'), std::string::npos) << n;
          const auto rec = split_crlf(body);
          ASSERT_EQ(rec.size(), static_cast<std::size_t>(span[k].second - span[k].first + 2)) << n;
          for (std::size_t i = 1; i < rec.size(); ++i)
            ASSERT_EQ(std::stoi(rec[i].substr(0, 5)), span[k].first + static_cast<int>(i) - 1) << n;
        }
      }
    }
  }

  // The Test-comparison files: the parameter file as 100-character records, then per point
  // its longitude, latitude and the coded statistic of each Test, -99.900 for missing.
  const char *names[] = {"Test_CRSQ.txt", "Test_CVRE.txt", "Test_VRSQ.txt", "Test_VRE.txt",
                         "Test_VCE.txt"};
  const auto params = split_crlf(read_file(dir / "params.txt"));
  for (int s = 0; s < 5; ++s) {
    const auto rec = split_crlf(read_file(dir / names[s]));
    ASSERT_EQ(rec.size(), params.size() + np) << names[s];
    for (std::size_t i = 0; i < params.size(); ++i)
      EXPECT_EQ(rec[i], vok::test::pad(params[i], 100)) << names[s];
    for (std::size_t k = 0; k < np; ++k) {
      const std::string &r = rec[params.size() + k];
      ASSERT_EQ(r.size(), 32u) << r;
      EXPECT_NEAR(field(r, 0, 8, "LON"), pts[k].lon, 0.006) << r;
      EXPECT_NEAR(field(r, 8, 8, "LAT"), pts[k].lat, 0.006) << r;
      for (std::size_t t = 0; t < 2; ++t)
        EXPECT_NEAR(field(r, 16 + 8 * t, 8, names[s]), coded[t][k][static_cast<std::size_t>(s)],
                    0.0005)
            << names[s] << ": " << r;
    }
  }
}

class ColoradoRun : public testing::TestWithParam<Case> {};

TEST_P(ColoradoRun, EndsNormallyWithItsFilesAndRepeatsByteForByte) {
  const Case &c = GetParam();
  for (const char *f : {"ppt_co.txt", "coords_co.txt", "headers_co.txt", "CO.crns"})
    if (!fs::exists(data / f))
      GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  ScratchDir first, second;
  prepare(first, c);
  prepare(second, c);
  const auto r1 = run_program(c.exe, first, use_params);
  ASSERT_EQ(r1.status, 0) << r1.out;
  check_run(c, first, r1.out);
  const auto r2 = run_program(c.exe, second, use_params);
  ASSERT_EQ(r2.status, 0) << r2.out;
  const auto a = files_of(first), b = files_of(second);
  std::vector<std::string> na, nb;
  for (const auto &[n, body] : a)
    na.push_back(n);
  for (const auto &[n, body] : b)
    nb.push_back(n);
  ASSERT_EQ(na, nb);
  for (const auto &[n, body] : a)
    EXPECT_TRUE(body == b.at(n)) << n << " differs between two identical runs";
}

INSTANTIATE_TEST_SUITE_P(
    Colorado, ColoradoRun,
    testing::Values(
        Case{"FieldGrowthYear", VOK_FIELD_EXE, "00000113", "JJA", 1901, true, 0, 0},
        Case{"FieldPreviousYear", VOK_FIELD_EXE, "000000000111111111112", "OtS", 1902, false, 0, 0},
        Case{"BootGrowthYear", VOK_BOOT_EXE, "00000113", "JJA", 1901, true, 2, 20},
        Case{"BootPreviousYear", VOK_BOOT_EXE, "000000000111111111112", "OtS", 1902, false, 2, 20}),
    [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

} // namespace
