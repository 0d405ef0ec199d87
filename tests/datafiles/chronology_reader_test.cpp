// Reading the selected chronologies from their files and aligning them on one year axis.
//
// Each test builds a scratch folder of chronology files whose decadal lines are laid out
// here by hand (snprintf, independent of the program's writer) and runs rdcrns in it; the
// real Colorado network in ../shared/data is read through a link (skipped when absent).
#include "datafiles/chronology_format.hpp"
#include "datafiles/chronology_reader.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace {

namespace rl = vok::rl;
namespace fs = std::filesystem;
using vok::Mat;
using vok::Vec;
using vok::YearTable;

constexpr int kUnit = 10;
constexpr int kList = 11;

// ---- helpers -----------------------------------------------------------------------

fs::path repo_root() {
  fs::path p = fs::path(__FILE__).parent_path().parent_path().parent_path();
  if (fs::exists(p / "src" / "datafiles"))
    return p;
  for (fs::path q = fs::current_path(); !q.empty() && q != q.root_path(); q = q.parent_path())
    if (fs::exists(q / "src" / "datafiles" / "record_layer.hpp"))
      return q;
  return {};
}

// A scratch folder that is also the working folder while it lives (rdcrns opens the
// chronology files by bare name).
class ScratchCwd {
public:
  ScratchCwd() : old_(fs::current_path()) {
    static int serial = 0;
    path_ = fs::temp_directory_path() /
            ("vok_crnrd_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~ScratchCwd() {
    rl::close(kUnit);
    rl::close(kList);
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchCwd(const ScratchCwd &) = delete;
  ScratchCwd &operator=(const ScratchCwd &) = delete;
  const fs::path &path() const { return path_; }

private:
  fs::path old_, path_;
};

class ConsoleCapture {
public:
  ConsoleCapture() : out_(std::tmpfile()) { rl::set_console(stdin, out_); }
  ~ConsoleCapture() {
    rl::set_console(stdin, stdout);
    std::fclose(out_);
  }
  std::string text() {
    std::fflush(out_);
    std::rewind(out_);
    std::string s;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out_)) > 0)
      s.append(buf, n);
    return s;
  }

private:
  std::FILE *out_;
};

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> records_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t e = all.find("\r\n", at);
    if (e == std::string::npos)
      e = all.size();
    out.push_back(all.substr(at, e - at));
    at = e + 2;
  }
  return out;
}

// The value (thousandths) and count a test series holds in `year`.
int value_of(int seed, int year) { return 300 + (year * 7 + seed * 131) % 900; }

// One chronology as it stands in a chronology file.
struct FileSeries {
  std::string code, name;  // location code, site name
  int first, last;         // calendar years in the file
  int seed;                // picks the values
  std::vector<int> counts; // leading counts; later years get 20
  bool end_mark = true;
};

int count_of(const FileSeries &s, int year) {
  std::size_t i = static_cast<std::size_t>(year - s.first);
  return i < s.counts.size() ? s.counts[i] : 20;
}

// The header line, then decade lines with 9990/0 outside the series (layout by hand).
std::string file_text(const FileSeries &s) {
  std::string hdr(100, ' ');
  hdr.replace(0, 2, s.code);
  hdr.replace(6, 6, "SITE01");
  char years[16];
  std::snprintf(years, sizeof years, "%4d  %4d", s.first, s.last);
  hdr.replace(22, 10, years);
  hdr.replace(52, s.name.size(), s.name);
  std::string out = hdr + "\n";
  int dec = s.first - s.first % 10;
  for (bool first_line = true; dec <= s.last; dec += 10, first_line = false) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%-6.6s%4d", "XXXSTD", first_line ? s.first : dec);
    std::string line = buf;
    for (int y = dec; y < dec + 10; ++y) {
      bool in = y >= s.first && y <= s.last;
      std::snprintf(buf, sizeof buf, "%4d%3d", in ? value_of(s.seed, y) : 9990,
                    in ? count_of(s, y) : 0);
      line += buf;
    }
    out += line + "\n";
  }
  if (s.end_mark && s.last % 10 == 9) {
    std::string line = "XXXSTD" + std::to_string(dec);
    for (int j = 0; j < 10; ++j)
      line += "9990  0";
    out += line + "\n";
  }
  return out;
}

void write_file(const std::string &name, const std::vector<FileSeries> &series) {
  std::string text;
  for (const FileSeries &s : series)
    text += file_text(s);
  std::ofstream(name, std::ios::binary) << text;
}

// What the header table holds of one chronology.
struct Header {
  std::string site; // code, two blanks, site name
  int first_year, last_year;
  float lat;
};

Header header(const std::string &code, const std::string &name, int first, int last,
              float lat = 40.0f) {
  return Header{rl::fixlen(code + "  " + name, 90), first, last, lat};
}

// The inputs of one call and what it returns.
struct Call {
  std::vector<std::string> sites;
  std::vector<float> lats;
  int nhdr = 0;
  YearTable years;
  Vec<int> sel;
  Vec<float> dist;
  Mat<float> x;
  Mat<int> counts;
  int newfile = 1;
  bool ok = false;
  vok::ReadPlace place{"headers.txt                             ", 7, 150};

  explicit Call(const std::vector<Header> &h, std::vector<int> selected = {}) {
    nhdr = static_cast<int>(h.size());
    years.assign(std::max(50, nhdr) + 1); // mxs + 1 rows
    for (int i = 1; i <= nhdr; ++i) {
      const Header &r = h[static_cast<std::size_t>(i - 1)];
      sites.push_back(r.site);
      lats.push_back(r.lat);
      years.set(i, r.first_year, r.last_year);
    }
    if (selected.empty())
      for (int i = 1; i <= nhdr; ++i)
        selected.push_back(i);
    sel.assign(static_cast<int>(selected.size()));
    dist.assign(sel.size());
    for (int k = 1; k <= sel.size(); ++k) {
      sel(k) = selected[static_cast<std::size_t>(k - 1)];
      dist(k) = 10.0f * static_cast<float>(k) + 2.25f;
    }
  }
  bool run(int minc = 1, int minfy = 9999, int mode = vok::mode_reconstruct, int mxy = 2100) {
    ok = vok::rdcrns(x, dist, years, sel, sel.size(), sites, newfile, kUnit, kList, mxy, nhdr, 0,
                     counts, lats, minc, minfy, mode, place);
    return ok;
  }
};

// Checks column k of the table: missing codes outside [first, last], the series inside.
void expect_column(const Call &c, int k, int first, int last, int seed, int span_first) {
  SCOPED_TRACE("column " + std::to_string(k));
  for (int r = 1; r <= c.x.rows(); ++r) {
    int year = span_first + r - 1;
    if (year < first || year > last) {
      ASSERT_EQ(c.x(r, k), -9.99f) << year;
      ASSERT_EQ(c.counts(r, k), -99) << year;
    } else {
      ASSERT_EQ(c.x(r, k), static_cast<float>(value_of(seed, year)) * 0.001f) << year;
    }
  }
}

std::string listing_line(int h, int k, int first, int last, float dist, const std::string &site) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "  %5d%5d%6d%6d%10.2f km   ", h, k, first, last, dist);
  return buf + rl::fixlen(site, 90);
}

// ---- reading and alignment ------------------------------------------------------------

// Three chronologies 1700-1990, 1650-1985 (file "!AB.crns") and 1800-1995 (only as
// "CD.crns") give the span 1650-1995 with columns starting at rows 51, 1 and 151. The two
// AB series are read from one opening: BETA after ALPHA from the current position (an
// outdated BETA earlier in the file would not match the header) or, when BETA comes first
// in the file, after one rewind.
TEST(Rdcrns, AlignsThreeSpansReadingOneFileOnce) {
  const FileSeries alpha{"AB", "ALPHA RIDGE", 1700, 1990, 1, {}};
  const FileSeries beta{"AB", "BETA CANYON", 1650, 1985, 2, {}};
  const FileSeries beta_old{"AB", "BETA CANYON", 1650, 1970, 9, {}};
  const FileSeries gamma{"CD", "GAMMA MESA", 1800, 1995, 3, {}};
  const std::vector<std::vector<FileSeries>> ab_files = {{beta_old, alpha, beta}, {beta, alpha}};
  for (const auto &ab : ab_files) {
    SCOPED_TRACE(ab.size() == 3 ? "BETA after ALPHA" : "BETA before ALPHA");
    ScratchCwd dir;
    ConsoleCapture con;
    write_file("!AB.crns", ab);
    write_file("CD.crns", {gamma});
    ASSERT_TRUE(rl::open(kList, "listing.txt", rl::Status::unknown));
    Call c({header("AB", "ALPHA RIDGE", 1700, 1990), header("AB", "BETA CANYON", 1650, 1985),
            header("CD", "GAMMA MESA", 1800, 1995)});
    ASSERT_TRUE(c.run());
    rl::close(kList);

    EXPECT_EQ(c.years.first(c.nhdr + 1), 1650);
    EXPECT_EQ(c.years.last(c.nhdr + 1), 1995);
    ASSERT_EQ(c.x.rows(), 346);
    ASSERT_EQ(c.x.cols(), 3);
    EXPECT_EQ(c.x(51, 1), static_cast<float>(value_of(1, 1700)) * 0.001f);
    EXPECT_EQ(c.x(1, 2), static_cast<float>(value_of(2, 1650)) * 0.001f);
    EXPECT_EQ(c.x(151, 3), static_cast<float>(value_of(3, 1800)) * 0.001f);
    expect_column(c, 1, 1700, 1990, 1, 1650);
    expect_column(c, 2, 1650, 1985, 2, 1650);
    expect_column(c, 3, 1800, 1995, 3, 1650);
    EXPECT_EQ(c.counts(51, 1), 20);
    EXPECT_EQ(c.newfile, 0);
    EXPECT_EQ(rl::unit_name(kUnit).substr(rl::unit_name(kUnit).size() - 7), "CD.crns");

    std::vector<std::string> want = {
        "   ==> FILE !AB.crns  OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.1",
        "",
        listing_line(1, 1, 1700, 1990, 12.25f, "AB  ALPHA RIDGE"),
        listing_line(2, 2, 1650, 1985, 22.25f, "AB  BETA CANYON"),
        "   ==> FILE CD.crns   OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.1",
        "",
        listing_line(3, 3, 1800, 1995, 32.25f, "CD  GAMMA MESA"),
    };
    EXPECT_EQ(records_of("listing.txt"), want);
    EXPECT_EQ(con.text(), "");
  }
}

TEST(Rdcrns, SouthernHemisphereSeriesIsOneYearLater) {
  ScratchCwd dir;
  ConsoleCapture con;
  write_file("!AB.crns", {{"AB", "SOUTH SLOPE", 1800, 1990, 4, {}}});
  // The header table holds Southern-Hemisphere years one higher than written.
  Call c({header("AB", "SOUTH SLOPE", 1801, 1991, -33.5f)});
  ASSERT_TRUE(c.run());
  EXPECT_EQ(c.years.first(c.nhdr + 1), 1801);
  EXPECT_EQ(c.years.last(c.nhdr + 1), 1991);
  ASSERT_EQ(c.x.rows(), 191);
  EXPECT_EQ(c.x(1, 1), static_cast<float>(value_of(4, 1800)) * 0.001f);
  EXPECT_EQ(c.x(191, 1), static_cast<float>(value_of(4, 1990)) * 0.001f);
}

// Leading years with fewer than MINC cores are dropped, but the first year never passes
// MINFY; the file line of the listing shows MINC in as many characters as it has.
TEST(Rdcrns, TruncationBySampleDepth) {
  struct Case {
    int minc, minfy, dropped;
    const char *file_line;
  } cases[] = {
      {5, 9999, 3, "   ==> FILE !AB.crns  OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.5"},
      {5, 1700, 0, nullptr},
      {5, 1701, 1, nullptr},
      {5, 1702, 2, nullptr},
      {12, 9999, 6, "   ==> FILE !AB.crns  OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.12"},
      {1, 9999, 0, nullptr},
      // A MINC of three digits, or below 0, is written in a field widened for it.
      {100, 1690, 0, "   ==> FILE !AB.crns  OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.100"},
      {-1, 1690, 0, "   ==> FILE !AB.crns  OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.-1"},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE("MINC " + std::to_string(t.minc) + " MINFY " + std::to_string(t.minfy));
    ScratchCwd dir;
    write_file("!AB.crns", {{"AB", "SHALLOW", 1700, 1800, 5, {1, 2, 4, 6, 8, 10, 12, 3}},
                            {"AB", "DEEP", 1690, 1810, 6, {}}});
    ASSERT_TRUE(rl::open(kList, "listing.txt", rl::Status::unknown));
    Call c({header("AB", "SHALLOW", 1700, 1800), header("AB", "DEEP", 1690, 1810)});
    ASSERT_TRUE(c.run(t.minc, t.minfy));
    rl::close(kList);
    const int first = 1700 + t.dropped;
    EXPECT_EQ(c.years.first(1), first);
    EXPECT_EQ(c.years.last(1), 1800);
    EXPECT_EQ(c.years.first(2), 1690);
    EXPECT_EQ(c.years.first(c.nhdr + 1), 1690);
    expect_column(c, 1, first, 1800, 5, 1690);
    const int row = first - 1690 + 1;
    const int counts[] = {1, 2, 4, 6, 8, 10, 12, 3};
    EXPECT_EQ(c.counts(row, 1), counts[t.dropped]);
    std::vector<std::string> lst = records_of("listing.txt");
    if (t.file_line) {
      EXPECT_EQ(lst.at(0), t.file_line);
    }
    EXPECT_EQ(lst.at(2), listing_line(1, 1, first, 1800, 12.25f, "AB  SHALLOW"));
  }
}

// The variance-stabilising branch (never switched on by a run): a series too short for
// its spline keeps its values and is named on the console.
TEST(Rdcrns, StabilisingBranchKeepsASeriesItCannotStabilise) {
  ScratchCwd dir;
  ConsoleCapture con;
  write_file("!AB.crns", {{"AB", "SHORT ONE", 1901, 1903, 7, {}}});
  Call c({header("AB", "SHORT ONE", 1901, 1903)});
  ASSERT_TRUE(vok::rdcrns(c.x, c.dist, c.years, c.sel, 1, c.sites, c.newfile, kUnit, 0, 2100,
                          c.nhdr, 1, c.counts, c.lats, 1, 9999, vok::mode_reconstruct));
  expect_column(c, 1, 1901, 1903, 7, 1901);
  EXPECT_EQ(con.text(),
            " STABLE SPLINE <0 FOR TREE-RING SERIES : " + rl::fixlen("SHORT ONE", 25) + "\n");
}

// ---- failures -----------------------------------------------------------------------------

// The failing chronology is header line 2 of headers.txt, the only one selected. The
// messages of a series not found and of differing years name the header line, the
// chronology file and, for the years, the series' line, with the years as the two files
// write them labelled "Header" and "Data".
TEST(Rdcrns, FailuresStopTheRunOrSkipTheScan) {
  const FileSeries alpha{"AB", "ALPHA RIDGE", 1700, 1990, 1, {}};
  const std::string pad25 = std::string(25 - 11, ' ');
  const std::string fix_years =
      " > The first and last years on the header line must be those of its series. Fix it!";
  struct Case {
    const char *what;
    Header hdr;
    std::vector<std::string> message; // console records, repeated in the listing
  } cases[] = {
      {"no chronology file",
       header("ZZ", "NOWHERE", 1700, 1990),
       {"", " TREE-RING DATA FILE NOT FOUND: ZZ.crns    " + rl::fixlen("ZZ  NOWHERE", 90)}},
      {"series not in the file",
       header("AB", "MISSING", 1700, 1990),
       {"",
        " TREE-RING SERIES IN FILE !AB.crns  NOT FOUND: " + rl::fixlen("MISSING", 25) +
            "   IER:   2",
        " > Looked for \"MISSING                  \" (columns 53-77 of line 2 of headers.txt, "
        "the first 25 characters of the site name) in columns 53-77 of every line of !AB.crns: "
        "no line holds it.",
        " > Start the series in !AB.crns with a copy of its header line, or correct the site "
        "name on the header line. Fix it!"}},
      {"last year differs",
       header("AB", "ALPHA RIDGE", 1700, 1991),
       {"", " MISMATCH BETWEEN FIRST AND LAST YEARS OF DATA",
        " ALPHA RIDGE" + pad25 + "     ALPHA RIDGE" + pad25 +
            "    1700  1700  1991  1990     0     1",
        " > Header: line 2 of headers.txt gives the years 1700 to 1991.",
        " > Data:   the series at line 1 of !AB.crns runs from 1700 to 1990.", fix_years}},
      {"Southern Hemisphere years not raised in the header",
       header("AB", "ALPHA RIDGE", 1700, 1990, -10.0f),
       {"", " MISMATCH BETWEEN FIRST AND LAST YEARS OF DATA",
        " ALPHA RIDGE" + pad25 + "     ALPHA RIDGE" + pad25 +
            "    1700  1701  1990  1991    -1    -1",
        " > Header: line 2 of headers.txt gives the years 1699 to 1989.",
        " > Data:   the series at line 1 of !AB.crns runs from 1700 to 1990.",
        " > South of the equator both are compared one year later than they are written.",
        fix_years}},
      {"header record with no series after it",
       header("AB", "EMPTY END", 1700, 1990),
       {"", " MISMATCH BETWEEN FIRST AND LAST YEARS OF DATA",
        " EMPTY END" + std::string(16, ' ') + "     EMPTY END" + std::string(16, ' ') +
            "    1700     0  1990 -1000  1700  2990",
        " > Header: line 2 of headers.txt gives the years 1700 to 1990.",
        " > Data:   no series could be read from line 32 of !AB.crns on.", fix_years}},
  };
  for (const Case &t : cases) {
    for (int mode : {vok::mode_reconstruct, vok::mode_scan_headers}) {
      SCOPED_TRACE(std::string(t.what) + ", mode " + std::to_string(mode));
      ScratchCwd dir;
      ConsoleCapture con;
      std::string empty_end(100, ' ');
      empty_end.replace(52, 9, "EMPTY END");
      write_file("!AB.crns", {alpha});
      std::ofstream("!AB.crns", std::ios::app) << empty_end << "\n";
      ASSERT_TRUE(rl::open(kList, "listing.txt", rl::Status::unknown));
      Call c({header("CD", "ELSEWHERE", 1700, 1990), t.hdr}, {2});
      if (mode == vok::mode_reconstruct) {
        try {
          (void)c.run(1, 9999, mode);
          ADD_FAILURE() << "the run goes on";
        } catch (const vok::RunEnd &e) {
          EXPECT_EQ(e.kind, vok::EndKind::validation);
        }
      } else {
        EXPECT_FALSE(c.run(1, 9999, mode));
        EXPECT_EQ(c.x.rows(), 0);
        EXPECT_EQ(c.counts.rows(), 0);
      }
      rl::close(kList);
      std::string want;
      for (const std::string &r : t.message)
        want += r + "\n";
      EXPECT_EQ(con.text(), want);
      std::vector<std::string> lst = records_of("listing.txt");
      std::vector<std::string> tail(lst.end() - static_cast<long>(t.message.size()), lst.end());
      EXPECT_EQ(tail, t.message);
    }
  }
}

// A value field inside a series that holds no number stops the run in every mode, the scans
// too: the reader does not pass over a damaged series as over one it cannot find.
TEST(Rdcrns, ValueFieldWithoutANumberStopsEveryMode) {
  for (int mode : {vok::mode_reconstruct, vok::mode_scan_headers, vok::mode_scan_correlations}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ScratchCwd dir;
    ConsoleCapture con;
    std::string text = file_text({"AB", "ALPHA RIDGE", 1700, 1990, 1, {}});
    // Line 2 holds 1700-1709; 1705 is slot 6, value columns 46-49.
    text.replace(text.find('\n') + 1 + 45, 4, "    ");
    std::ofstream("!AB.crns", std::ios::binary) << text;
    Call c({header("AB", "ALPHA RIDGE", 1700, 1990)});
    try {
      (void)c.run(1, 9999, mode);
      ADD_FAILURE() << "the run goes on";
    } catch (const vok::RunEnd &e) {
      EXPECT_EQ(e.kind, vok::EndKind::validation);
    }
    EXPECT_EQ(con.text(), "\n ERROR IN CHRONOLOGY FILE: !AB.crns\n"
                          " > Line 2 (series XXXSTD, year 1705): the value field in columns 46-49 "
                          "is blank.\n"
                          " > Every year of a series, up to the end mark 9990, holds its value in "
                          "thousandths (4 columns) and its sample count (3 columns). Fix it!\n");
  }
}

// The span's message names the grid point, the radius, the span and the longest series
// (ALPHA RIDGE, selected second).
TEST(Rdcrns, SpansAndSeriesLongerThanMxyTakeTheLimitExit) {
  struct Case {
    int mxy;
    bool ok;
    const char *message;
  } cases[] = {
      {346, true, ""},
      {345, false,
       "\n > You are trying to align tree-ring series over more years than allowed:     "
       "346  vs    345\n"
       " > Grid point 7, search radius 150 km: its 2 chronologies run from 1650 to 1995.\n"
       " > The longest series: line 1 of headers.txt, AB  ALPHA RIDGE, 1700 to 1995 (296 "
       "years).\n"
       " > The program will not work. Reduce the search radius or the years of the tree-ring "
       "series\n"
       " > or get Ix to enlarge the maximum number of years mxy. Say PLEASE and buy Ix a beer.\n"},
      {290, false,
       "> You are trying to read in a tree-ring series longer than the maximum "
       "allowable number of years:     290\n"
       " > The program will not work. Shorten the series AB  ALPHA RIDGE (file !AB.crns, "
       "line 1) to this maximum or\n"},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE("mxy " + std::to_string(t.mxy));
    ScratchCwd dir;
    ConsoleCapture con;
    // Each series is shorter than their common span 1650-1995 (346 years).
    write_file("!AB.crns", {{"AB", "ALPHA RIDGE", 1700, 1995, 1, {}},
                            {"AB", "BETA CANYON", 1650, 1900, 2, {}}});
    Call c({header("AB", "ALPHA RIDGE", 1700, 1995), header("AB", "BETA CANYON", 1650, 1900)},
           {2, 1});
    if (t.ok) {
      EXPECT_TRUE(c.run(1, 9999, vok::mode_reconstruct, t.mxy));
      continue;
    }
    try {
      (void)c.run(1, 9999, vok::mode_reconstruct, t.mxy);
      ADD_FAILURE() << "no limit exit";
    } catch (const vok::RunEnd &e) {
      EXPECT_EQ(e.kind, vok::EndKind::limit);
    }
    EXPECT_NE(con.text().find(t.message), std::string::npos) << con.text();
  }
}

// Two header lines whose series is found at one record of one file stop the run in every
// mode, naming both lines, the file and the line; a site name that two series of the file
// share is no duplicate, each header finding its own series.
TEST(Rdcrns, TwoHeadersOfOneSeriesStopTheRun) {
  const FileSeries alpha{"AB", "ALPHA RIDGE", 1700, 1990, 1, {}};
  const FileSeries beta{"AB", "BETA CANYON", 1650, 1985, 2, {}};
  const FileSeries alpha2{"AB", "ALPHA RIDGE", 1700, 1990, 3, {}};
  // Line of each series' header record: alpha 1 (31 lines), beta 32 (35 lines), alpha2 67.
  auto stop_message = [](int h1, int h2, int line, const std::string &site) {
    char head[96];
    std::snprintf(head, sizeof head,
                  " > Tree-ring header lines%6d and%6d name one and the same "
                  "series,\n",
                  h1, h2);
    char l1[32], l2[32];
    std::snprintf(l1, sizeof l1, " >%6d: ", h1);
    std::snprintf(l2, sizeof l2, " >%6d: ", h2);
    return "\n" + std::string(head) + " > found at line " + std::to_string(line) +
           " of file !AB.crns:\n" + l1 + site + "\n" + l2 + site + "\n" +
           " > Delete one of the two lines from the header file. Fix it!\n";
  };
  struct Case {
    const char *what;
    std::vector<FileSeries> file;
    std::vector<Header> hdrs;
    std::string message; // empty: the series are read
  } cases[] = {
      {"one series, two adjacent header lines",
       {alpha, beta},
       {header("AB", "ALPHA RIDGE", 1700, 1990), header("AB", "ALPHA RIDGE", 1700, 1990)},
       stop_message(1, 2, 1, "AB  ALPHA RIDGE")},
      {"one series, found again after a rewind past another",
       {beta, alpha},
       {header("AB", "ALPHA RIDGE", 1700, 1990), header("AB", "BETA CANYON", 1650, 1985),
        header("AB", "ALPHA RIDGE", 1700, 1990)},
       stop_message(1, 3, 36, "AB  ALPHA RIDGE")},
      {"two series of one site name",
       {alpha, beta, alpha2},
       {header("AB", "ALPHA RIDGE", 1700, 1990), header("AB", "ALPHA RIDGE", 1700, 1990)},
       ""},
  };
  for (const Case &t : cases) {
    for (int mode : {vok::mode_reconstruct, vok::mode_scan_headers}) {
      SCOPED_TRACE(std::string(t.what) + ", mode " + std::to_string(mode));
      ScratchCwd dir;
      ConsoleCapture con;
      write_file("!AB.crns", t.file);
      ASSERT_TRUE(rl::open(kList, "listing.txt", rl::Status::unknown));
      Call c(t.hdrs);
      if (t.message.empty()) {
        ASSERT_TRUE(c.run(1, 9999, mode));
        expect_column(c, 1, 1700, 1990, 1, 1700);
        expect_column(c, 2, 1700, 1990, 3, 1700);
        EXPECT_EQ(con.text(), "");
        continue;
      }
      try {
        (void)c.run(1, 9999, mode);
        ADD_FAILURE() << "the run goes on";
      } catch (const vok::RunEnd &e) {
        EXPECT_EQ(e.kind, vok::EndKind::validation);
      }
      rl::close(kList);
      EXPECT_EQ(con.text(), t.message);
      std::string listing;
      for (const std::string &r : records_of("listing.txt"))
        listing += r + "\n";
      EXPECT_EQ(listing.substr(listing.size() - std::min(listing.size(), t.message.size())),
                t.message);
    }
  }
}

// ---- the index against the record-by-record search ------------------------------------------

// The record-by-record search and reading of one selection, as the reader is specified:
// open "!" + code + ".crns", else code + ".crns", when the code changes (the first always);
// read records from where the unit stands until one holds the site name in columns 53-77,
// rewinding at each end of the file until the ends outnumber the selection; step back and
// read the series with trrw "ir". Returns, per chronology, its first year and values, or
// the console message of the first failure; the unit is left where the reading ends.
struct Searched {
  std::vector<int> first;
  std::vector<std::vector<float>> values;
  std::string failure; // console text of the failure, empty when every series was read
};

Searched record_by_record(const Call &c) {
  Searched out;
  std::string fname = rl::unit_name(kUnit);
  const int nsel = c.sel.size();
  for (int k = 1; k <= nsel; ++k) {
    const std::string site = rl::fixlen(c.sites[static_cast<std::size_t>(c.sel(k) - 1)], 90);
    const std::string code = site.substr(0, 2), sought = site.substr(4, 25);
    if (k == 1 || rl::fixlen(c.sites[static_cast<std::size_t>(c.sel(k - 1) - 1)], 2) != code) {
      fname = rl::fixlen("!" + code + ".crns", 9);
      if (!rl::open(kUnit, fname, rl::Status::old)) {
        fname = rl::fixlen(code + ".crns", 9);
        if (!rl::open(kUnit, fname, rl::Status::old)) {
          out.failure = "\n TREE-RING DATA FILE NOT FOUND: " + fname + "  " + site + "\n";
          return out;
        }
      }
    }
    std::string rec;
    int ends = 0;
    for (;;) {
      rl::ReadResult r = rl::read(kUnit, "(a)", rl::CharVar{&rec, 100});
      if (r.eof()) {
        if (++ends > nsel) {
          char ier[16];
          std::snprintf(ier, sizeof ier, "%3d", ends);
          const std::string file = fname.substr(0, fname.find(' '));
          out.failure = "\n TREE-RING SERIES IN FILE " + fname + " NOT FOUND: " + sought +
                        "   IER: " + ier + "\n > Looked for \"" + sought +
                        "\" (columns 53-77 of line " + std::to_string(c.sel(k)) +
                        " of headers.txt, the first 25 characters of the site name) in columns "
                        "53-77 of every line of " +
                        file + ": no line holds it.\n > Start the series in " + file +
                        " with a copy of its header line, or correct the site name on the "
                        "header line. Fix it!\n";
          return out;
        }
        rl::rewind(kUnit);
        continue;
      }
      if (r.ok() && rec.compare(52, 25, sought) == 0)
        break;
    }
    rl::backspace(kUnit);
    // The line of the record found: the line ends before it in the file, plus one.
    const std::string file = fname.substr(0, fname.find(' '));
    const std::string text = read_text(file);
    const long at = rl::mark(kUnit);
    const long line = 1 + std::count(text.begin(), text.begin() + at, '\n');
    std::string id(6, ' '), title(80, ' ');
    int first = 0, n = 0, nser = 0;
    Vec<float> x;
    Vec<int> cnt;
    vok::trrw(id, first, n, x, cnt, nser, kUnit, 0, "ir", title, "   ", 2100);
    const int h = c.sel(k), last = first + n - 1;
    if (n < 0 || first != c.years.first(h) || last != c.years.last(h)) {
      char years[64];
      std::snprintf(years, sizeof years, "%6d%6d%6d%6d%6d%6d", c.years.first(h), first,
                    c.years.last(h), last, c.years.first(h) - first, c.years.last(h) - last);
      const std::string where = "line " + std::to_string(line) + " of " + file;
      out.failure = "\n MISMATCH BETWEEN FIRST AND LAST YEARS OF DATA\n " + sought + "     " +
                    sought + "  " + years + "\n > Header: line " + std::to_string(h) +
                    " of headers.txt gives the years " + std::to_string(c.years.first(h)) + " to " +
                    std::to_string(c.years.last(h)) + ".\n > Data:   " +
                    (n < 0 ? "no series could be read from " + where + " on."
                           : "the series at " + where + " runs from " + std::to_string(first) +
                                 " to " + std::to_string(last) + ".") +
                    "\n > The first and last years on the header line must be those of its "
                    "series. Fix it!\n";
      return out;
    }
    out.first.push_back(first);
    out.values.push_back(n > 0 ? x.raw() : std::vector<float>{});
  }
  return out;
}

// Grid points, each a selection of headers, searched one after the other as a run does:
// the unit stays on the last file, so the next point that opens the same file searches on
// from where the last reading ended. Every point gets the same series, the same failure
// message and leaves the unit at the same place from the index as from the record-by-record
// search.
TEST(Rdcrns, IndexAgreesWithTheRecordByRecordSearch) {
  const FileSeries alpha{"AB", "ALPHA RIDGE", 1700, 1990, 1, {}};
  const FileSeries alpha_old{"AB", "ALPHA RIDGE", 1700, 1979, 9, {}};
  const FileSeries beta{"AB", "BETA CANYON", 1650, 1985, 2, {}, false};
  const FileSeries gamma{"AB", "GAMMA MESA", 1800, 1979, 3, {}, false};
  const FileSeries shared_ab{"AB", "SHARED NAME", 1750, 1960, 4, {}};
  const FileSeries shared_cd{"CD", "SHARED NAME", 1820, 1975, 5, {}};
  const FileSeries delta{"CD", "DELTA FLAT", 1600, 1899, 6, {}};
  const FileSeries bang{"EF", "ECHO POINT", 1710, 1950, 7, {}};
  const FileSeries plain{"EF", "ECHO POINT", 1711, 1951, 8, {}};
  // Files: AB with text lines between series, two series without end marks, an outdated
  // copy of ALPHA RIDGE after it and a last line naming a site with no series, the shared
  // name also in the CD file (only
  // "CD.crns"), EF under both names ("!" first).
  auto setup = [&] {
    write_file("!AB.crns", {gamma, alpha, shared_ab, alpha_old, beta});
    std::string empty_end(100, ' ');
    empty_end.replace(0, 33, "A text line after the last series");
    empty_end.replace(52, 9, "EMPTY END");
    std::ofstream("!AB.crns", std::ios::app) << empty_end << "\n";
    write_file("CD.crns", {delta, shared_cd});
    write_file("!EF.crns", {bang});
    write_file("EF.crns", {plain});
    // A compact series of 30 values from 1900 with 20 in the file: its reading writes the
    // compact reader's message and fails, at every point that selects it.
    std::string compact(80, ' ');
    compact.replace(0, 30, "        30      1900  (10f6.3)");
    compact.replace(52, 14, "BROKEN COMPACT");
    compact[79] = '#';
    std::string values;
    for (int i = 0; i < 10; ++i)
      values += " 0.500";
    std::ofstream("IJ.crns", std::ios::binary) << compact << "\n"
                                               << values << "\n"
                                               << values << "\n";
  };
  const std::vector<Header> hdrs = {
      header("AB", "ALPHA RIDGE", 1700, 1990),    // 1
      header("AB", "BETA CANYON", 1650, 1985),    // 2
      header("AB", "GAMMA MESA", 1800, 1979),     // 3
      header("AB", "SHARED NAME", 1750, 1960),    // 4
      header("CD", "SHARED NAME", 1820, 1975),    // 5
      header("CD", "DELTA FLAT", 1600, 1899),     // 6
      header("EF", "ECHO POINT", 1710, 1950),     // 7
      header("AB", "NO SUCH SITE", 1700, 1990),   // 8
      header("GH", "NO FILE", 1700, 1990),        // 9
      header("AB", "EMPTY END", 1700, 1990),      // 10
      header("IJ", "BROKEN COMPACT", 1900, 1929), // 11
  };
  const std::vector<std::vector<int>> points = {
      {1, 2, 3},       // gamma before alpha in the file: wrap-around for gamma
      {2},             // beta from where the last point's reading ended
      {1, 3, 4, 5, 6}, // the shared name in the AB file, then in the CD file
      {4, 5},          // CD after AB: the shared name read from CD's own series
      {6, 7},          // EF from "!EF.crns"
      {3, 8},          // a series in no file: ends met once per chronology, plus one
      {1, 2},          // after the failure, from the end of the AB file
      {1, 9},          // a location code without file
      {5, 6, 1, 2, 3, 4},
      {1, 4},  // from the start: ALPHA RIDGE, then the shared name
      {1},     // from there on: the outdated copy, whose years differ
      {1},     // after the failure: around to the right ALPHA RIDGE
      {10},    // a site record at the end of the file: the read fails
      {2, 10}, // and fails again
      {11},    // a compact series cut short
      {11},    // read again, with its message
  };
  for (int mode : {vok::mode_scan_headers, vok::mode_scan_correlations}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ScratchCwd dir;
    setup();
    std::vector<Searched> want;
    std::vector<long> want_at;
    for (const std::vector<int> &p : points) {
      Call c(hdrs, p);
      ConsoleCapture con;
      want.push_back(record_by_record(c));
      want.back().failure = con.text() + want.back().failure;
      want_at.push_back(rl::is_open(kUnit) ? rl::mark(kUnit) : -1);
    }
    rl::close(kUnit);
    for (std::size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i + 1));
      ConsoleCapture con;
      Call c(hdrs, points[i]);
      const bool ok = c.run(1, 9999, mode);
      EXPECT_EQ(rl::is_open(kUnit) ? rl::mark(kUnit) : -1, want_at[i]);
      EXPECT_EQ(con.text(), want[i].failure);
      ASSERT_EQ(ok, want[i].failure.empty());
      if (!ok)
        continue;
      const int span_first = c.years.first(c.nhdr + 1);
      for (int k = 1; k <= c.sel.size(); ++k) {
        const std::vector<float> &v = want[i].values[static_cast<std::size_t>(k - 1)];
        const int first = want[i].first[static_cast<std::size_t>(k - 1)];
        ASSERT_EQ(c.years.first(c.sel(k)), first) << k;
        for (std::size_t y = 0; y < v.size(); ++y)
          ASSERT_EQ(c.x(first - span_first + 1 + static_cast<int>(y), k), v[y]) << k << " " << y;
      }
    }
  }
}

// A chronology file rewritten between two grid points with other values, the same size and
// its modification time put back (as a copy tool that keeps times does): the second point
// reads the new values. Only the change time tells the two contents apart.
TEST(Rdcrns, FileRewrittenWithItsModificationTimeKeptIsReadAgain) {
  ScratchCwd dir;
  ConsoleCapture con;
  const FileSeries before{"AB", "ALPHA RIDGE", 1700, 1990, 1, {}};
  const FileSeries after{"AB", "ALPHA RIDGE", 1700, 1990, 2, {}};
  const std::vector<Header> hdrs = {header("AB", "ALPHA RIDGE", 1700, 1990)};
  write_file("!AB.crns", {before});
  struct stat first {};
  ASSERT_EQ(::stat("!AB.crns", &first), 0);
  Call c1(hdrs);
  ASSERT_TRUE(c1.run());
  expect_column(c1, 1, 1700, 1990, 1, 1700);
  rl::close(kUnit);

  write_file("!AB.crns", {after});
  const struct timespec times[2] = {first.st_atim, first.st_mtim};
  struct stat now {};
  // The change time moves in clock ticks: set the times again until it has moved.
  for (int tries = 0; tries < 1000; ++tries) {
    ASSERT_EQ(::utimensat(AT_FDCWD, "!AB.crns", times, 0), 0);
    ASSERT_EQ(::stat("!AB.crns", &now), 0);
    if (now.st_ctim.tv_sec != first.st_ctim.tv_sec || now.st_ctim.tv_nsec != first.st_ctim.tv_nsec)
      break;
    ::usleep(1000);
  }
  ASSERT_EQ(now.st_ino, first.st_ino);
  ASSERT_EQ(now.st_size, first.st_size);
  ASSERT_EQ(now.st_mtim.tv_sec, first.st_mtim.tv_sec);
  ASSERT_EQ(now.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

  Call c2(hdrs);
  ASSERT_TRUE(c2.run());
  expect_column(c2, 1, 1700, 1990, 2, 1700);
}

// ---- the real Colorado network --------------------------------------------------------------

TEST(Rdcrns, ColoradoNetworkFromOneFile) {
  const fs::path data = repo_root() / ".." / "shared" / "data" / "colorado";
  if (!fs::exists(data))
    GTEST_SKIP() << "real data not present: " << data.string();
  std::vector<Header> hdrs;
  std::ifstream hin(data / "headers_co.txt");
  for (std::string line; std::getline(hin, line);) {
    if (line.empty())
      continue;
    line = rl::fixlen(line, 100);
    hdrs.push_back(header(line.substr(0, 2), line.substr(52), std::stoi(line.substr(21, 5)),
                          std::stoi(line.substr(28, 4)), 38.0f));
  }
  ASSERT_EQ(hdrs.size(), 53u);
  ScratchCwd dir;
  ConsoleCapture con;
  fs::create_symlink(fs::absolute(data / "CO.crns"), dir.path() / "CO.crns");
  ASSERT_TRUE(rl::open(kList, "listing.txt", rl::Status::unknown));
  // Every chronology, in the reverse of the file's order, so that each search rewinds.
  std::vector<int> sel;
  for (int h = 53; h >= 1; --h)
    sel.push_back(h);
  Call c(hdrs, sel);
  ASSERT_TRUE(c.run());
  rl::close(kList);
  int lo = 9999, hi = -9999;
  for (const Header &h : hdrs) {
    lo = std::min(lo, h.first_year);
    hi = std::max(hi, h.last_year);
  }
  EXPECT_EQ(c.years.first(c.nhdr + 1), lo);
  EXPECT_EQ(c.years.last(c.nhdr + 1), hi);
  ASSERT_EQ(c.x.rows(), hi - lo + 1);
  for (int k = 1; k <= 53; ++k) {
    const Header &h = hdrs[static_cast<std::size_t>(sel[static_cast<std::size_t>(k - 1)] - 1)];
    SCOPED_TRACE(h.site);
    int r0 = h.first_year - lo + 1, r1 = h.last_year - lo + 1;
    if (r0 > 1) {
      EXPECT_EQ(c.counts(r0 - 1, k), -99);
    }
    EXPECT_GT(c.counts(r0, k), 0);
    EXPECT_GT(c.counts(r1, k), 0);
    EXPECT_NE(c.x(r1, k), -9.99f);
    if (r1 < c.x.rows()) {
      EXPECT_EQ(c.x(r1 + 1, k), -9.99f);
    }
  }
  std::vector<std::string> lst = records_of("listing.txt");
  EXPECT_EQ(lst.size(), 2u + 53u); // one opening of CO.crns, one line per chronology
  EXPECT_EQ(con.text(), "");
}

} // namespace
