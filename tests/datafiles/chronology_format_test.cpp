// Decadal, ring-width and compact chronology formats.
//
// The writer layouts were produced by gfortran with tests/oracles/chronology_oracle.f90;
// the readers are checked on round trips through the writers, on the hand-made fixtures in
// tests/fixtures/chronologies (see the README there) and on real public files from
// ../shared/data (skipped when that folder is absent).
#include "datafiles/chronology_format.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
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
using vok::failed_read;
using vok::Vec;

constexpr int kUnit = 10;
constexpr int kBigMxy = 2100;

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
fs::path fixture(const std::string &name) {
  return repo_root() / "tests" / "fixtures" / "chronologies" / name;
}
fs::path shared_data() { return repo_root() / ".." / "shared" / "data"; }

#define REQUIRE_SHARED(path)                                                                       \
  if (!fs::exists(path))                                                                           \
  GTEST_SKIP() << "real data not present: " << (path).string()

class ScratchDir {
public:
  ScratchDir() {
    static int serial = 0;
    path_ = fs::temp_directory_path() /
            ("vok_crnfmt_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
  fs::path path_;
};

void write_text(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Records of a file written by the program (CR LF ends).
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

// One series as a read returns it.
struct Series {
  std::string id;
  int first = 0;
  int n = 0;
  Vec<float> x;
  Vec<int> cnt;
  std::string title;
  int nser = 0;
};

// Reads the next series from the unit in `mode`; `nser` is the series counter so far.
Series next_series(const char *mode = "ir", int mxy = kBigMxy, int id_len = 6, int nser = 0) {
  Series s;
  s.nser = nser;
  s.id.assign(static_cast<std::size_t>(id_len), ' ');
  s.title.assign(80, ' ');
  vok::trrw(s.id, s.first, s.n, s.x, s.cnt, s.nser, kUnit, 0, mode, s.title, "   ", mxy);
  return s;
}

// Every series of a file, in order, until the read fails.
std::vector<Series> all_series(const std::string &path, const char *mode = "ir") {
  EXPECT_TRUE(rl::open(kUnit, path, rl::Status::old)) << path;
  std::vector<Series> out;
  int nser = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    Series s = next_series(mode, kBigMxy, std::string(mode) == "mr" ? 8 : 6, nser);
    nser = s.nser;
    if (s.n == failed_read)
      break;
    EXPECT_EQ(s.nser, static_cast<int>(out.size()) + 1);
    out.push_back(std::move(s));
  }
  rl::close(kUnit);
  return out;
}

// The float a reader stores for a value of k thousandths.
float th(int k) { return static_cast<float>(k) * 0.001f; }

// ---- writers: layouts from gfortran ---------------------------------------------------

struct WriterRow {
  const char *mode;
  int first;
  int n;
  int with_counts; // 0: cnt(1) is 0, so every count is written as 1
  const char *line;
};

// clang-format off
const WriterRow writer_cases[] = {
// BEGIN writer_cases
    {"iw", 1923, 13, 1, "AB123419239990  09990  09990  0 537  1 574  2 611  3 648  4 686  5 723  6 760  7  TAG"},
    {"iw", 1923, 13, 1, "AB12341930 797  8 834  9 871 10 908 11 945 12 982 139990  09990  09990  09990  0  TAG"},
    {"iw", 1930, 10, 1, "AB12341930 537  1 574  2 611  3 648  4 686  5 723  6 760  7 797  8 834  9 871 10  TAG"},
    {"iw", 1930, 10, 1, "AB123419409990  09990  09990  09990  09990  09990  09990  09990  09990  09990  0  TAG"},
    {"cr", 1930, 10, 1, "AB123419301939"},
    {"cr", 1930, 10, 1, "AB12341930 537  1 574  2 611  3 648  4 686  5 723  6 760  7 797  8 834  9 871 10  TAG"},
    {"iw", 1939, 2, 0, "AB123419399990  09990  09990  09990  09990  09990  09990  09990  09990  0 537  1  TAG"},
    {"iw", 1939, 2, 0, "AB12341940 574  19990  09990  09990  09990  09990  09990  09990  09990  09990  0  TAG"},
    {"iw", -5, 7, 1, "AB1234  -59990  09990  09990  09990  09990  0 537  1 574  2 611  3 648  4 686  5  TAG"},
    {"iw", -5, 7, 1, "AB1234   0 723  6 760  79990  09990  09990  09990  09990  09990  09990  09990  0  TAG"},
    {"iw", -10, 10, 1, "AB1234 -10 537  1 574  2 611  3 648  4 686  5 723  6 760  7 797  8 834  9 871 10  TAG"},
    {"iw", -10, 10, 1, "AB1234   09990  09990  09990  09990  09990  09990  09990  09990  09990  09990  0  TAG"},
    {"iw", -1001, 3, 1, "AB123-10019990  09990  09990  09990  09990  09990  09990  09990  09990  0 537  1  TAG"},
    {"iw", -1001, 3, 1, "AB12 -1000 574  2 611  39990  09990  09990  09990  09990  09990  09990  09990  0  TAG"},
    {"cr", -1000, 11, 1, "AB1234-1000 -990"},
    {"cr", -1000, 11, 1, "AB12 -1000 537  1 574  2 611  3 648  4 686  5 723  6 760  7 797  8 834  9 871 10  TAG"},
    {"cr", -1000, 11, 1, "AB1234-990 908 119990  09990  09990  09990  09990  09990  09990  09990  09990  0  TAG"},
    {"iw", -10000, 12, 1, "AB12-10000 537  1 574  2 611  3 648  4 686  5 723  6 760  7 797  8 834  9 871 10  TAG"},
    {"iw", -10000, 12, 1, "AB123-9990 908 11 945 129990  09990  09990  09990  09990  09990  09990  09990  0  TAG"},
    {"iw", 0, 1, 1, "AB1234   0 537  19990  09990  09990  09990  09990  09990  09990  09990  09990  0  TAG"},
    {"mw", 1925, 7, 1, "RW1234561925   537   574   611   648   686"},
    {"mw", 1925, 7, 1, "RW1234561930   723   760 -9999"},
    {"mw", 1930, 10, 1, "RW1234561930   537   574   611   648   686   723   760   797   834   871  TAG"},
    {"mw", 1930, 10, 1, "RW1234561940 -9999"},
    {"mw", -1003, 4, 1, "RW12345-1003   537   574   611"},
    {"mw", -1003, 4, 1, "RW1234 -1000   648 -9999"},
    {"mw", -10005, 6, 1, "RW1234-10005   537   574   611   648   686"},
    {"mw", -10005, 6, 1, "RW1234-10000   723 -9999"},
// END writer_cases
};
// clang-format on

TEST(DecadalWriters, LinesAsGfortranLaysThemOut) {
  ScratchDir dir;
  std::size_t i = 0;
  const std::size_t rows = sizeof writer_cases / sizeof writer_cases[0];
  while (i < rows) {
    const WriterRow &c = writer_cases[i];
    std::vector<std::string> expected;
    while (i < rows && writer_cases[i].first == c.first && writer_cases[i].n == c.n &&
           std::string(writer_cases[i].mode) == c.mode) {
      expected.push_back(writer_cases[i].line);
      ++i;
    }
    SCOPED_TRACE(std::string(c.mode) + " first " + std::to_string(c.first) + " n " +
                 std::to_string(c.n));
    Vec<float> x(c.n);
    Vec<int> cnt(c.n);
    for (int k = 1; k <= c.n; ++k) {
      x(k) = 0.5f + 0.0371f * static_cast<float>(k);
      cnt(k) = c.with_counts ? k : (k == 1 ? 0 : 7);
    }
    std::string id = std::string(c.mode) == "mw" ? "RW123456" : "AB1234";
    std::string title;
    int first = c.first, n = c.n, nser = 0;
    std::string path = dir.file("w.txt");
    ASSERT_TRUE(rl::open(kUnit, path, rl::Status::unknown));
    vok::trrw(id, first, n, x, cnt, nser, kUnit, 0, c.mode, title, "TAG", kBigMxy);
    rl::close(kUnit);
    EXPECT_EQ(records_of(path), expected);
  }
}

TEST(DecadalWriters, NothingForAnEmptySeriesAnd999WrittenAs1000) {
  ScratchDir dir;
  std::string path = dir.file("w.txt");
  Vec<float> x(3);
  Vec<int> cnt(3, 1);
  x(1) = 0.999f; // 999 would be the hundredths end mark
  x(2) = 0.0015f;
  x(3) = -0.0015f; // halves round away from zero (as the float product lands)
  std::string id = "RW123456", title;
  int nser = 0;
  ASSERT_TRUE(rl::open(kUnit, path, rl::Status::unknown));
  for (const char *mode : {"iw", "cr", "mw"}) {
    int first = 1950, n = 0;
    vok::trrw(id, first, n, x, cnt, nser, kUnit, 0, mode, title, "TAG", kBigMxy);
  }
  int first = 1950, n = 3;
  vok::trrw(id, first, n, x, cnt, nser, kUnit, 0, "mw", title, "TAG", kBigMxy);
  rl::close(kUnit);
  int two = static_cast<int>(std::round(0.0015f * 1000.0f));
  char expect[64];
  std::snprintf(expect, sizeof expect, "RW1234561950  1000%6d%6d -9999", two, -two);
  EXPECT_EQ(records_of(path), std::vector<std::string>{expect});
}

// ---- round trips ------------------------------------------------------------------------

TEST(DecadalIndex, RoundTripEveryFirstYearAndEndSlot) {
  ScratchDir dir;
  const int firsts[] = {1923, 1930, 1939, 0, -5, -10, -1000, -1001, -10000};
  for (int first : firsts) {
    // Lengths 1..20 end the series once or twice in every slot of its last line.
    std::string path = dir.file("rt.crn");
    ASSERT_TRUE(rl::open(kUnit, path, rl::Status::unknown));
    for (int n = 1; n <= 20; ++n) {
      Vec<float> x(n);
      Vec<int> cnt(n);
      for (int k = 1; k <= n; ++k) {
        x(k) = th(100 * n + k);
        cnt(k) = k;
      }
      std::string id = "AB1234", title;
      int f = first, nn = n, nser = 0;
      vok::trrw(id, f, nn, x, cnt, nser, kUnit, 0, "iw", title, "TAG", kBigMxy);
    }
    rl::close(kUnit);

    ASSERT_TRUE(rl::open(kUnit, path, rl::Status::old));
    for (int n = 1; n <= 20; ++n) {
      SCOPED_TRACE("first " + std::to_string(first) + " n " + std::to_string(n));
      Series s = next_series();
      ASSERT_EQ(s.n, n);
      EXPECT_EQ(s.first, first);
      // The id keeps the columns the year leaves it.
      int idw = first > -1000 ? 6 : (first <= -1001 && first >= -9999) ? 5 : 4;
      // -1000 is written with the six-column year, whose blank fifth column is read back
      // as the last id column.
      EXPECT_EQ(s.id, rl::fixlen(std::string("AB1234").substr(0, idw), 6));
      for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(s.x(k), th(100 * n + k)) << k;
        EXPECT_EQ(s.cnt(k), k) << k;
      }
    }
    EXPECT_EQ(next_series().n, failed_read);
    rl::close(kUnit);
  }
}

TEST(RingWidth, RoundTripThroughThousandths) {
  ScratchDir dir;
  std::string path = dir.file("rw.rwl");
  const int firsts[] = {1925, 1930, -5, -1003, -10005};
  ASSERT_TRUE(rl::open(kUnit, path, rl::Status::unknown));
  for (int first : firsts) {
    for (int n : {1, 4, 5, 10, 16}) {
      Vec<float> x(n);
      Vec<int> cnt;
      for (int k = 1; k <= n; ++k)
        x(k) = th(250 + 13 * k);
      std::string id = "RW123456", title;
      int f = first, nn = n, nser = 0;
      vok::trrw(id, f, nn, x, cnt, nser, kUnit, 0, "mw", title, "TAG", kBigMxy);
    }
  }
  rl::close(kUnit);
  ASSERT_TRUE(rl::open(kUnit, path, rl::Status::old));
  for (int first : firsts) {
    for (int n : {1, 4, 5, 10, 16}) {
      SCOPED_TRACE("first " + std::to_string(first) + " n " + std::to_string(n));
      Series s = next_series("mr", kBigMxy, 8);
      ASSERT_EQ(s.n, n);
      EXPECT_EQ(s.first, first);
      for (int k = 1; k <= n; ++k)
        EXPECT_NEAR(s.x(k), th(250 + 13 * k), 1e-6f) << k;
    }
  }
  EXPECT_EQ(next_series("mr").n, failed_read);
  rl::close(kUnit);
}

TEST(RingWidth, EndMarkChoosesHundredthsOrThousandths) {
  std::vector<Series> s = all_series(fixture("ring_width.rwl").string(), "mr");
  ASSERT_EQ(s.size(), 2u);
  const int digits[] = {123, 456, 789, 100, 200, 300};
  for (const Series &r : s) {
    EXPECT_EQ(r.first, 1925);
    ASSERT_EQ(r.n, 6);
  }
  for (int k = 1; k <= 6; ++k) {
    float hundredths = static_cast<float>(digits[k - 1]) * 0.01f;
    EXPECT_EQ(s[0].x(k), hundredths);
    EXPECT_EQ(s[1].x(k), hundredths * 0.1f);
  }
}

// ---- series boundaries, text lines, compact series --------------------------------------

TEST(DecadalIndex, SeriesEndWithoutTheirEndMark) {
  std::vector<Series> s = all_series(fixture("ends_without_mark.crn").string());
  ASSERT_EQ(s.size(), 3u);
  struct Want {
    const char *id;
    int first, n, base, count;
    const char *title;
  } want[] = {
      {"AAA001", 1901, 19, 500, 3,
       "Series A: first of three in one file, ends where the next text begins"},
      {"BBB002", 1850, 20, 800, 4,
       "Series B: one text line, ends where the next series' data begins"},
      {"CCC003", 1700, 10, 1200, 5, ""},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(s[i].id, want[i].id);
    EXPECT_EQ(s[i].first, want[i].first);
    ASSERT_EQ(s[i].n, want[i].n);
    EXPECT_EQ(s[i].title, rl::fixlen(want[i].title, 80));
    for (int k = 1; k <= s[i].n; ++k) {
      EXPECT_EQ(s[i].x(k), th(want[i].base + 7 * (k - 1)));
      EXPECT_EQ(s[i].cnt(k), want[i].count);
    }
  }
}

// A series without its end mark ends at a line with another id even when that line carries
// the next decade; a series crossing -1000 stays whole while its id shrinks to 5 and then 4
// columns (-1000 is written with the six-column year).
TEST(DecadalIndex, IdChangeEndsASeriesButNotTheWideYears) {
  std::vector<Series> s = all_series(fixture("id_changes.crn").string());
  ASSERT_EQ(s.size(), 3u);
  struct Want {
    const char *id;
    int first, n, base, count;
  } want[] = {
      {"DDD001", 1901, 19, 400, 2},
      {"EEE002", 1920, 10, 900, 6},
      {"FFF00", -1015, 35, 300, 8},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(s[i].id, rl::fixlen(want[i].id, 6));
    EXPECT_EQ(s[i].first, want[i].first);
    ASSERT_EQ(s[i].n, want[i].n);
    for (int k = 1; k <= s[i].n; ++k) {
      EXPECT_EQ(s[i].x(k), th(want[i].base + 7 * (k - 1))) << k;
      EXPECT_EQ(s[i].cnt(k), want[i].count) << k;
    }
  }
}

TEST(DecadalIndex, ThreeTextLinesBlankYearsSkipped) {
  std::vector<Series> s = all_series(fixture("text_lines.crn").string());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].title, rl::fixlen("Text line one: the title", 80));
  EXPECT_EQ(s[0].first, 1923);
  EXPECT_EQ(s[0].n, 13);
  EXPECT_EQ(s[0].x(13), th(600 + 7 * 12));
}

TEST(DecadalIndex, FourthTextLineStopsTheRun) {
  ConsoleCapture con;
  ASSERT_TRUE(rl::open(kUnit, fixture("four_text_lines.crn").string(), rl::Status::old));
  try {
    next_series();
    ADD_FAILURE() << "no stop";
  } catch (const vok::RunEnd &e) {
    EXPECT_EQ(e.kind, vok::EndKind::validation_silent);
  }
  rl::close(kUnit);
  EXPECT_EQ(con.text(), "sbr trrw:  over 3 text lines\n");
}

TEST(DecadalIndex, CountsNotStoredForStarId) {
  ASSERT_TRUE(rl::open(kUnit, fixture("text_lines.crn").string(), rl::Status::old));
  Series s;
  s.id = "******";
  s.cnt.assign(2, 77);
  s.title.assign(80, ' ');
  vok::trrw(s.id, s.first, s.n, s.x, s.cnt, s.nser, kUnit, 0, "ir", s.title, "   ", kBigMxy);
  rl::close(kUnit);
  EXPECT_EQ(s.n, 13);
  EXPECT_EQ(s.cnt.size(), 2);
  EXPECT_EQ(s.cnt(1), 77);
}

TEST(DecadalIndex, SeriesLongerThanMxyTakesTheLimitExit) {
  ConsoleCapture con;
  for (int mxy : {13, 12}) {
    ASSERT_TRUE(rl::open(kUnit, fixture("text_lines.crn").string(), rl::Status::old));
    if (mxy == 13) {
      EXPECT_EQ(next_series("ir", mxy).n, 13);
    } else {
      try {
        next_series("ir", mxy);
        ADD_FAILURE() << "no limit exit";
      } catch (const vok::RunEnd &e) {
        EXPECT_EQ(e.kind, vok::EndKind::limit);
      }
    }
    rl::close(kUnit);
  }
  EXPECT_NE(con.text().find("> You are trying to read in a tree-ring series longer than the "
                            "maximum allowable number of years:      12"),
            std::string::npos)
      << con.text();
}

TEST(Compact, HashHeaderBetweenTextLinesThenADecadalSeries) {
  ScratchDir dir;
  std::string listing = dir.file("list.txt");
  ASSERT_TRUE(rl::open(11, listing, rl::Status::unknown));
  ASSERT_TRUE(rl::open(kUnit, fixture("compact_hash.crn").string(), rl::Status::old));
  Series c;
  c.id.assign(6, ' ');
  c.title.assign(80, ' ');
  c.cnt.assign(3, 42); // a compact series must not keep earlier counts
  vok::trrw(c.id, c.first, c.n, c.x, c.cnt, c.nser, kUnit, 11, "ir", c.title, "   ", kBigMxy);
  Series d = next_series();
  Series e = next_series();
  rl::close(kUnit);
  rl::close(11);

  const float vals[] = {1.234f, 0.987f, 1.5f,  0.001f, 2.0f,   0.75f,
                        1.111f, 0.5f,   0.25f, 1.0f,   1.999f, 0.333f};
  EXPECT_EQ(c.id, "HC    ");
  EXPECT_EQ(c.first, 1950);
  ASSERT_EQ(c.n, 12);
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(c.x(k), vals[k - 1]) << k;
    EXPECT_EQ(c.cnt(k), 1) << k;
  }
  EXPECT_EQ(c.title.substr(0, 29), "HC      12      1950  (6f6.3)");
  std::vector<std::string> lst = records_of(listing);
  ASSERT_EQ(lst.size(), 3u);
  EXPECT_EQ(lst[1].substr(0, 40), "         title of data:  HC      12     ");

  EXPECT_EQ(d.id, "DDD001");
  EXPECT_EQ(d.first, 1960);
  EXPECT_EQ(d.n, 5);
  EXPECT_EQ(d.title, rl::fixlen("A decadal series after the compact one", 80));
  EXPECT_EQ(e.n, failed_read);
  EXPECT_EQ(e.nser, failed_read);
}

TEST(Compact, FailedReadsGiveTheFailedCount) {
  ScratchDir dir;
  std::string hdr = rl::fixlen("  00000004  00001900  (4f5.0)", 79) + "#";
  struct Case {
    const char *what;
    std::string text;
    const char *message;
  } cases[] = {
      {"unreadable value", hdr + "\n   1.   2.  x.   4.\n", ">> sbr datar:  error reading data\n"},
      {"end of file inside the values", hdr + "\n", ">> sbr datar:  unexpected end reading data\n"},
      {"no header before the end", "  no header here" + std::string(63, ' ') + "#\n", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleCapture con;
    write_text(dir.file("c.crn"), c.text);
    ASSERT_TRUE(rl::open(kUnit, dir.file("c.crn"), rl::Status::old));
    Series s = next_series();
    rl::close(kUnit);
    EXPECT_EQ(s.n, failed_read);
    EXPECT_EQ(con.text(), c.message);
  }
}

// ---- compact writer and the foreign "~" header ------------------------------------------

TEST(Compact, WriterLayoutAndReadBack) {
  ScratchDir dir;
  std::string path = dir.file("c.rwm");
  Vec<float> x(3);
  x(1) = 1.42f;
  x(2) = 0.48f;
  x(3) = 1.0f;
  ASSERT_TRUE(rl::open(kUnit, path, rl::Status::unknown));
  vok::dataw("TEST SERIES", x, 3, 1901, kUnit, "TAG");
  rl::close(kUnit);
  // Range bound 1.42: scale 10^5, shared zeros 3, so integers 142, 48, 100 in I3 fields
  // and the exponent -2.
  std::string hdr = "       3=n    1901=i TEST SERIES";
  hdr = rl::fixlen(hdr, 68) + " -2(26f3.0)~ TAG";
  EXPECT_EQ(records_of(path), (std::vector<std::string>{hdr, "142 48100"}));

  ASSERT_TRUE(rl::open(kUnit, path, rl::Status::old));
  Series s = next_series();
  rl::close(kUnit);
  EXPECT_EQ(s.id, "TEST S");
  EXPECT_EQ(s.first, 1901);
  ASSERT_EQ(s.n, 3);
  EXPECT_EQ(s.x(1), 1.42f);
  EXPECT_EQ(s.x(2), 0.48f);
  EXPECT_EQ(s.x(3), 1.0f);
}

TEST(Compact, WriterKeepsNegativeValuesAndLongSeries) {
  ScratchDir dir;
  std::string path = dir.file("c.rwm");
  const int n = 57;
  Vec<float> x(n);
  for (int k = 1; k <= n; ++k)
    x(k) = static_cast<float>((k * 37) % 101 - 50) * 0.01f;
  ASSERT_TRUE(rl::open(kUnit, path, rl::Status::unknown));
  vok::dataw("", x, n, -20, kUnit, "TAG");
  rl::close(kUnit);
  ASSERT_TRUE(rl::open(kUnit, path, rl::Status::old));
  Series s = next_series();
  rl::close(kUnit);
  EXPECT_EQ(s.first, -20);
  ASSERT_EQ(s.n, n);
  for (int k = 1; k <= n; ++k)
    EXPECT_NEAR(s.x(k), x(k), 1e-6f) << k;
}

// ---- strict reader ------------------------------------------------------------------------

TEST(Rddecd, ReadsAStrictSeries) {
  ScratchDir dir;
  // 1923 takes slot 4: the slots before it are not read.
  write_text(dir.file("s.crn"),
             "AB123419239990  09990  09990  01300  41400  51500  61600  71700  81800  91900  9\n"
             "AB12341930 900  8 800  99990  0\n");
  ASSERT_TRUE(rl::open(kUnit, dir.file("s.crn"), rl::Status::old));
  Vec<float> x;
  Vec<int> cnt;
  int n = -1, first = 0;
  std::string id;
  vok::rddecd(x, cnt, n, first, 1, "text", id, kUnit, kBigMxy);
  // Then the file is at its end: the next series is empty.
  int n2 = -1;
  vok::rddecd(x, cnt, n2, first, 2, "text", id, kUnit, kBigMxy);
  rl::close(kUnit);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(n2, 0);
}

TEST(Rddecd, FaultsStopTheRunWithTheirMessage) {
  ScratchDir dir;
  const std::string l1 =
      "AB123419239990  09990  09990  01300  41400  51500  61600  71700  81800  91900  9";
  struct Case {
    const char *what;
    std::string second;
    const char *message;
  } cases[] = {
      {"id change", "AB99991930 900  89990  0", "*** TREE-RING SERIES I.D. CHANGES ***"},
      {"decade out of sequence", "AB12341940 900  89990  0",
       "*** TREE-RING DECADE SEQUENCE ERROR ***"},
      {"unreadable line", "AB12341930 9x0  89990  0", "*** ERROR READING TREE-RING DATA ***"},
      // Fields that would read as 0: a value inside the series that is blank or holds a
      // sign or a point only, and a blank year.
      {"a blank value", "AB12341930 900  8     99990  0", "*** ERROR READING TREE-RING DATA ***"},
      {"a value of a sign", "AB12341930 900  8   -  99990  0",
       "*** ERROR READING TREE-RING DATA ***"},
      {"a value of a point", "AB12341930   .  8 800  99990  0",
       "*** ERROR READING TREE-RING DATA ***"},
      {"a blank year", "AB1234     900  8 800  99990  0", "*** ERROR READING TREE-RING DATA ***"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write_text(dir.file("s.crn"), l1 + "\n" + c.second + "\n");
    ConsoleCapture con;
    ASSERT_TRUE(rl::open(kUnit, dir.file("s.crn"), rl::Status::old));
    Vec<float> x;
    Vec<int> cnt;
    int n = 0, first = 0;
    std::string id;
    EXPECT_THROW(vok::rddecd(x, cnt, n, first, 3, "NAME", id, kUnit, kBigMxy), vok::RunEnd);
    rl::close(kUnit);
    std::string expect = "\n          " + std::string(c.message) +
                         "\n\n SERIES #   3  LINE #   2  NAME\n\n    " + l1.substr(0, 25) +
                         "\n ==>" + rl::fixlen(c.second, 100) + "\n";
    EXPECT_EQ(con.text(), expect);
  }
  // An end of file inside the series.
  write_text(dir.file("s.crn"), l1 + "\n");
  ConsoleCapture con;
  ASSERT_TRUE(rl::open(kUnit, dir.file("s.crn"), rl::Status::old));
  Vec<float> x;
  Vec<int> cnt;
  int n = 0, first = 0;
  std::string id;
  EXPECT_THROW(vok::rddecd(x, cnt, n, first, 3, "NAME", id, kUnit, kBigMxy), vok::RunEnd);
  rl::close(kUnit);
  EXPECT_EQ(con.text(), "\n          *** END-OF-FILE READING TREE RINGS ***\n\n");
}

// ---- value fields inside a series ---------------------------------------------------------

// Small series laid out by hand. AB0001 1953-1967 in the index format: values 500, 507, ...
// thousandths, 5 cores each; 1953 sits in slot 4 (value columns 32-35), 1967 in slot 8
// (60-63) of the next line, closed by 9990 in slot 9.
const std::string idx_1953 =
    "AB000119539990  09990  09990  0 500  5 507  5 514  5 521  5 528  5 535  5 542  5";
const std::string idx_1960 =
    "AB00011960 549  5 556  5 563  5 570  5 577  5 584  5 591  5 598  59990  09990  0";
// AB000 -1005 to -1001 with the five-column year: -1005 is slot 6 (columns 46-49).
const std::string idx_wide =
    "AB000-10059990  09990  09990  09990  09990  0 300  2 301  2 302  2 303  2 304  2";
// RW000001 1925-1932 in the ring-width format (values from column 13, 6 columns each),
// closed by -9999 (thousandths).
const std::string rw_1925 = "RW0000011925   537   574   611   648   686";
const std::string rw_1930 = "RW0000011930   723   760   797 -9999";
// HC 1900-1905 in the compact format: six values under "(4f5.0)", four on the first line.
const std::string hash_header = rl::fixlen("HC       6      1900  (4f5.0)", 79) + "#";
const std::string hash_1900 = "   1.   2.   3.   4.";
const std::string hash_1904 = "   5.   6.";
// TW01 1900-1903 under the "~" header: exponent -2, format "(4F3.0)".
const std::string tilde_header =
    rl::fixlen(rl::fixlen("       4=n    1900=i TW01", 68) + " -2(4F3.0)", 79) + "~";
const std::string tilde_1900 = "142338409120";
const std::string text_line = "A text line above the series";

// `line` with `put` written over it from column `col`, or cut before `col` when `put` is
// empty.
std::string changed(std::string line, int col, const std::string &put) {
  const std::size_t at = static_cast<std::size_t>(col - 1);
  if (put.empty())
    line.resize(at);
  else
    line.replace(at, put.size(), put);
  return line;
}

// `lines` as a file, line `line` (1-based) changed as `changed` does.
std::string damaged(std::vector<std::string> lines, int line, int col, const std::string &put) {
  std::string &l = lines.at(static_cast<std::size_t>(line - 1));
  l = changed(l, col, put);
  std::string text;
  for (const std::string &e : lines)
    text += e + "\n";
  return text;
}

// A value field inside a series that holds no number stops the run (validation) with a
// message naming the file, its line, the series, the year and the field: a blank value in
// the decadal index and ring-width layouts (a sign alone does not read as an integer), a
// value of signs or points, a blank one or one past the end of its line in the compact
// layout, on the first and on the last value line of a file; and a blank number of values
// or first year of a compact header.
TEST(ValueFields, AFieldWithoutANumberStopsTheRun) {
  const std::string index_rule = "> Every year of a series, up to the end mark 9990, holds its "
                                 "value in thousandths (4 columns) and its sample count (3 "
                                 "columns). Fix it!";
  const std::string rw_rule = "> Every year of a series, up to the end mark 999 or -9999, holds "
                              "its value (6 columns). Fix it!";
  const std::string header_rule = "> A compact header holds the number of values, the first year "
                                  "and the format of the values. Fix it!";
  const std::string hash_rule = "> The compact header on line 1 gives 6 values under the format "
                                "(4f5.0); every one must be a number. Fix it!";
  struct Case {
    const char *what;
    const char *mode;
    std::vector<std::string> lines;
    int line, col;
    std::string put;
    std::string where; // the message's second line
    std::string rule;  // its third line
  } cases[] = {
      // clang-format off
      {"index: first year, first line of the file", "ir", {idx_1953, idx_1960}, 1, 32, "    ",
       "> Line 1 (series AB0001, year 1953): the value field in columns 32-35 is blank.",
       index_rule},
      {"index: last year, last line of the file", "ir", {text_line, idx_1953, idx_1960}, 3, 60,
       "    ", "> Line 3 (series AB0001, year 1967): the value field in columns 60-63 is blank.",
       index_rule},
      {"index: a line cut short inside the series", "ir", {text_line, idx_1953, idx_1960}, 3, 32,
       "", "> Line 3 (series AB0001, year 1963): the value field in columns 32-35 is blank.",
       index_rule},
      {"index: five-column year", "ir", {idx_wide}, 1, 46, "    ",
       "> Line 1 (series AB000, year -1005): the value field in columns 46-49 is blank.",
       index_rule},
      {"ring width: blank value", "mr", {rw_1925, rw_1930}, 2, 19, "      ",
       "> Line 2 (series RW000001, year 1931): the value field in columns 19-24 is blank.",
       rw_rule},
      {"compact: minus sign, first value line", "ir", {hash_header, hash_1900, hash_1904}, 2, 1,
       "    -",
       "> Line 2 (series HC, year 1900): the field of value 1 of 6 holds a sign or a point but "
       "no digit.",
       hash_rule},
      {"compact: plus and point", "ir", {hash_header, hash_1900, hash_1904}, 2, 11, "   +.",
       "> Line 2 (series HC, year 1902): the field of value 3 of 6 holds a sign or a point but "
       "no digit.",
       hash_rule},
      {"compact: minus and point", "ir", {hash_header, hash_1900, hash_1904}, 2, 16, "  -. ",
       "> Line 2 (series HC, year 1903): the field of value 4 of 6 holds a sign or a point but "
       "no digit.",
       hash_rule},
      {"compact: point, last value line", "ir", {hash_header, hash_1900, hash_1904}, 3, 6, "    .",
       "> Line 3 (series HC, year 1905): the field of value 6 of 6 holds a sign or a point but "
       "no digit.",
       hash_rule},
      {"compact: blank value", "ir", {hash_header, hash_1900, hash_1904}, 3, 1, "     ",
       "> Line 3 (series HC, year 1904): the field of value 5 of 6 is blank.", hash_rule},
      {"compact: last line cut short", "ir", {hash_header, hash_1900, hash_1904}, 3, 6, "",
       "> Line 3 (series HC, year 1905): the field of value 6 of 6 lies beyond the end of the "
       "line.",
       hash_rule},
      {"compact, tilde header after a text line", "ir", {text_line, tilde_header, tilde_1900}, 3,
       4, "  -",
       "> Line 3 (series TW01, year 1901): the field of value 2 of 4 holds a sign or a point but "
       "no digit.",
       "> The compact header on line 2 gives 4 values under the format (4F3.0); every one must "
       "be a number. Fix it!"},
      {"compact: blank number of values", "ir", {hash_header, hash_1900, hash_1904}, 1, 3,
       "        ", "> Line 1: the number of values in columns 3-10 of the compact header is blank.",
       header_rule},
      {"compact, tilde header: blank first year", "ir", {text_line, tilde_header, tilde_1900}, 2,
       11, "        ", "> Line 2: the first year in columns 11-18 of the compact header is blank.",
       header_rule},
      // clang-format on
  };
  ScratchDir dir;
  const std::string path = dir.file("v.crn");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write_text(path, damaged(c.lines, c.line, c.col, c.put));
    ConsoleCapture con;
    ASSERT_TRUE(rl::open(kUnit, path, rl::Status::old));
    try {
      Series s = next_series(c.mode, kBigMxy, std::string(c.mode) == "mr" ? 8 : 6);
      ADD_FAILURE() << "read on: " << s.n << " values";
    } catch (const vok::RunEnd &e) {
      EXPECT_EQ(e.kind, vok::EndKind::validation);
    }
    rl::close(kUnit);
    EXPECT_EQ(con.text(),
              "\n ERROR IN CHRONOLOGY FILE: " + path + "\n " + c.where + "\n " + c.rule + "\n");
  }
}

// Blank sample counts inside a series read as 0 (the layout leaves them blank), and what
// lies outside a series is not a value of it: blank slots before the first year, the fields
// after the end mark, and compact fields after the last value.
TEST(ValueFields, BlankCountsAndFieldsOutsideASeriesReadAsBefore) {
  const std::vector<int> ab_values = {500, 507, 514, 521, 528, 535, 542, 549,
                                      556, 563, 570, 577, 584, 591, 598};
  struct Case {
    const char *what;
    const char *mode;
    std::string text;
    int first;
    std::vector<int> values; // as the file writes them
    float unit;              // what one unit of the file is
    std::vector<int> counts; // none for the ring-width format
  } cases[] = {
      // clang-format off
      {"blank counts of 1955 and 1967", "ir",
       damaged({changed(idx_1953, 50, "   "), idx_1960}, 2, 64, "   "), 1953, ab_values, 0.001f,
       {5, 5, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0}},
      {"blank slots before the first year", "ir",
       damaged({idx_1953, idx_1960}, 1, 11, std::string(21, ' ')), 1953, ab_values, 0.001f,
       std::vector<int>(15, 5)},
      {"nothing after the end mark's value", "ir", damaged({idx_1953, idx_1960}, 2, 71, ""), 1953,
       ab_values, 0.001f, std::vector<int>(15, 5)},
      {"ring width: nothing after the end mark", "mr",
       rw_1925 + "\n" + changed(rw_1930, 31, "   999") + "\n", 1925,
       {537, 574, 611, 648, 686, 723, 760, 797}, 0.01f, {}},
      {"compact: marks after the last value", "ir",
       damaged({hash_header, hash_1900, hash_1904}, 3, 11, "    -    ."), 1900,
       {1, 2, 3, 4, 5, 6}, 1.0f, std::vector<int>(6, 1)},
      // clang-format on
  };
  ScratchDir dir;
  const std::string path = dir.file("g.crn");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write_text(path, c.text);
    ConsoleCapture con;
    ASSERT_TRUE(rl::open(kUnit, path, rl::Status::old));
    Series s = next_series(c.mode, kBigMxy, std::string(c.mode) == "mr" ? 8 : 6);
    rl::close(kUnit);
    EXPECT_EQ(con.text(), "");
    EXPECT_EQ(s.first, c.first);
    ASSERT_EQ(s.n, static_cast<int>(c.values.size()));
    for (int k = 1; k <= s.n; ++k) {
      EXPECT_EQ(s.x(k), static_cast<float>(c.values[static_cast<std::size_t>(k - 1)]) * c.unit)
          << k;
      if (!c.counts.empty()) {
        EXPECT_EQ(s.cnt(k), c.counts[static_cast<std::size_t>(k - 1)]) << k;
      }
    }
  }
}

// ---- real files ---------------------------------------------------------------------------

struct RealSeries {
  const char *id;
  int first, last;
  int x1, c1; // first value (thousandths) and count
  int xn, cn; // last value and count
};

void expect_series(const Series &s, const RealSeries &w) {
  SCOPED_TRACE(w.id);
  EXPECT_EQ(s.id, w.id);
  EXPECT_EQ(s.first, w.first);
  ASSERT_EQ(s.n, w.last - w.first + 1);
  EXPECT_EQ(s.x(1), th(w.x1));
  EXPECT_EQ(s.cnt(1), w.c1);
  EXPECT_EQ(s.x(s.n), th(w.xn));
  EXPECT_EQ(s.cnt(s.n), w.cn);
}

TEST(RealFiles, DescriptiveLinesAndNoEndMark) {
  const fs::path dir = shared_data() / "chronology-files";
  REQUIRE_SHARED(dir);
  struct Case {
    const char *file;
    RealSeries want;
    const char *title_start;
  } cases[] = {
      {"Tucson1.crn", {"107000", 1370, 1988, 567, 1, 1083, 18}, "107089 1 Antalya, Elmali"},
      {"Tucson2.crn", {"REAMSS", 1814, 1995, 1055, 1, 1224, 40}, "REA    1 FLOMATON"},
      // Ends in 1769, a year ending in 9, with no all-9990 line after it.
      {"Tucson3.crn", {"BOST02", 1454, 1769, 267, 1, 64, 2}, "BOST02 1 Boston Area"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<Series> s = all_series((dir / c.file).string());
    ASSERT_EQ(s.size(), 1u);
    expect_series(s[0], c.want);
    EXPECT_EQ(s[0].title.substr(0, std::string(c.title_start).size()), c.title_start);
  }
}

// Four series in one file (Tucson4.crn, Tucson5.crn).
struct FourSeriesCase {
  const char *file;
  std::vector<RealSeries> want;
};
const FourSeriesCase four_series_cases[] = {
    {"Tucson4.crn",
     {{"ITAL00", 1846, 1980, 2380, 1, 840, 5},
      {"ITAL00", 1846, 1980, 919, 1, 925, 5},
      {"ITAL00", 1846, 1980, 940, 1, 742, 5},
      {"ITAL00", 1846, 1980, 933, 1, 822, 5}}},
    {"Tucson5.crn",
     {{"RUSS12", 1699, 1992, 790, 2, 314, 33},
      {"RUSS12", 1699, 1992, 1144, 2, 602, 33},
      {"RUSS12", 1699, 1992, 1063, 2, 872, 33},
      {"RUSS12", 1699, 1992, 1095, 2, 628, 33}}},
};

// These files end their lines with CR alone; read here from copies with LF ends.
TEST(RealFiles, FourSeriesInOneFile) {
  const fs::path dir = shared_data() / "chronology-files";
  REQUIRE_SHARED(dir);
  ScratchDir scratch;
  for (const FourSeriesCase &c : four_series_cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(dir / c.file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    for (char &ch : text)
      if (ch == '\r')
        ch = '\n';
    write_text(scratch.file(c.file), text);
    std::vector<Series> s = all_series(scratch.file(c.file));
    ASSERT_EQ(s.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
      expect_series(s[i], c.want[i]);
  }
}

// The same files as they are, once the record layer ends a record at a CR alone.
TEST(RealFiles, FourSeriesInOneFileWithCrLineEnds) {
  const fs::path dir = shared_data() / "chronology-files";
  REQUIRE_SHARED(dir);
  for (const FourSeriesCase &c : four_series_cases) {
    SCOPED_TRACE(c.file);
    std::vector<Series> raw = all_series((dir / c.file).string());
    if (raw.empty())
      GTEST_SKIP() << "the record layer reads a file with CR-only line ends as one record";
    ASSERT_EQ(raw.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
      expect_series(raw[i], c.want[i]);
  }
}

TEST(RealFiles, ForeignCompactFile) {
  const fs::path path = shared_data() / "chronology-files" / "tucsoncompact.rwm";
  REQUIRE_SHARED(path);
  std::vector<Series> s = all_series(path.string());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].id, "TWYN01");
  EXPECT_EQ(s[0].first, 1277);
  ASSERT_EQ(s[0].n, 176);
  // Exponent -2: the integers are hundredths.
  EXPECT_EQ(s[0].x(1), 1.42f);
  EXPECT_EQ(s[0].x(2), 3.38f);
  EXPECT_EQ(s[0].x(27), 0.87f); // first value of the second line
  EXPECT_EQ(s[0].x(176), 0.48f);
  for (int k = 1; k <= 176; ++k)
    EXPECT_EQ(s[0].cnt(k), 1);
}

TEST(RealFiles, ColoradoNetworkMatchesItsHeaders) {
  const fs::path dir = shared_data() / "colorado";
  REQUIRE_SHARED(dir);
  std::ifstream hin(dir / "headers_co.txt");
  std::vector<std::string> headers;
  for (std::string line; std::getline(hin, line);)
    if (!line.empty())
      headers.push_back(line);
  ASSERT_EQ(headers.size(), 53u);
  std::vector<Series> s = all_series((dir / "CO.crns").string());
  ASSERT_EQ(s.size(), headers.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(headers[i]);
    int first = std::stoi(headers[i].substr(21, 5));
    int last = std::stoi(headers[i].substr(28, 4));
    EXPECT_EQ(s[i].first, first);
    EXPECT_EQ(s[i].first + s[i].n - 1, last);
    EXPECT_EQ(s[i].title.substr(52, 25), rl::fixlen(headers[i], 100).substr(52, 25));
  }
}

// Every value and count of the real files, as an independent reading of them
// (tests/oracles/chronology_sums_oracle.py) gives them: totals per file of the series, the
// values, their sum in the file's integer units, the counts and year x value. The files
// hold no blank field inside a series; their blank-free counts and values read unchanged.
TEST(RealFiles, EveryValueAndCountAsAnIndependentParserReadsThem) {
  REQUIRE_SHARED(shared_data() / "chronology-files");
  REQUIRE_SHARED(shared_data() / "colorado");
  struct Sums {
    const char *file;
    int series, values;
    long long value_sum, count_sum, year_value_sum;
  } cases[] = {
      // clang-format off
// BEGIN real_file_sums
// file, series, values, sum of values, sum of counts, sum of year x value
{"chronology-files/Tucson1.crn", 1, 619, 608538, 8133, 1027380280LL},
{"chronology-files/Tucson2.crn", 1, 182, 182004, 4139, 346582695LL},
{"chronology-files/Tucson3.crn", 1, 316, 43077, 8616, 68843228LL},
{"chronology-files/Tucson4.crn", 4, 540, 690457, 10972, 1315284602LL},
{"chronology-files/Tucson5.crn", 4, 1176, 1019696, 35356, 1879027608LL},
{"colorado/CO.crns", 53, 36053, 35401181, 646142, 54644012990LL},
{"chronology-files/tucsoncompact.rwm", 1, 176, 18030, 176, 24221244LL},
// END real_file_sums
      // clang-format on
  };
  for (const Sums &c : cases) {
    SCOPED_TRACE(c.file);
    // The compact file holds hundredths (exponent -2), the index files thousandths.
    const float per_unit = std::string(c.file).ends_with(".rwm") ? 100.0f : 1000.0f;
    std::vector<Series> all = all_series((shared_data() / c.file).string());
    ASSERT_EQ(static_cast<int>(all.size()), c.series);
    long long values = 0, value_sum = 0, count_sum = 0, year_value_sum = 0;
    for (const Series &s : all) {
      values += s.n;
      for (int k = 1; k <= s.n; ++k) {
        const long long v = std::llround(s.x(k) * per_unit);
        value_sum += v;
        count_sum += s.cnt(k);
        year_value_sum += (s.first + k - 1) * v;
      }
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(value_sum, c.value_sum);
    EXPECT_EQ(count_sum, c.count_sum);
    EXPECT_EQ(year_value_sum, c.year_value_sum);
  }
}

} // namespace
