// Whole runs with their chronology inputs changed: on the radius-attempt network a header
// line listed twice names one series, which the reader refuses before it is used as two
// predictors; on the example network a value field inside a series that holds no number
// stops the run rather than reading as 0.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::lines_of;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "attempt";

// The first header line (AB001 Alpha Ridge, the first series of "!AB.crns") repeated as
// line 5: the first grid point selects both, and the reader finds both at line 1 of the
// file. The run stops with the message on the console and in the run listing, in the
// reconstruction run as in the header scan.
TEST(ChronologyRun, DuplicatedHeaderLineStopsTheRun) {
  const std::string message = " > Tree-ring header lines     1 and     5 name one and the same "
                              "series,\n"
                              " > found at line 1 of file !AB.crns:\n"
                              " >     1: AB  AB001 Alpha Ridge\n"
                              " >     5: AB  AB001 Alpha Ridge\n"
                              " > Delete one of the two lines from the header file. Fix it!\n";
  struct Case {
    const char *what;
    const char *input;
  } cases[] = {
      {"reconstruction", "\n\n\n\ny\nparams.txt\n"},
      {"header scan", "\n\ny\n\ny\nparams.txt\n"},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.what);
    ScratchDir dir;
    for (const char *f : {"climate.txt", "coords.txt", "params.txt", "!AB.crns", "CD.crns"})
      fs::copy_file(fixtures / f, dir / f);
    const std::string headers = read_file(fixtures / "headers.txt");
    write_file(dir / "headers.txt", headers + headers.substr(0, headers.find('\n') + 1));
    const auto r = run_program(boot_exe, dir, t.input);
    EXPECT_EQ(r.status, 1);
    // The message, then the blank pause of a validation stop.
    const std::string tail = "\n" + message + " \n";
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    std::string crlf;
    for (char c : message)
      crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string listing = read_file(dir / "PDSI_JJA_00500_001_90cl_1.00wgt_noAR_out.txt");
    ASSERT_GE(listing.size(), crlf.size());
    EXPECT_EQ(listing.substr(listing.size() - crlf.size()), crlf);
  }
}

const fs::path example = fs::path(VOK_SOURCE_DIR) / "examples" / "network";

// SY.crns with line `line` (1-based) changed: `put` written from column `col`; CR LF ends as
// in the shipped file.
std::string changed_crns(std::vector<std::string> lines, int line, int col,
                         const std::string &put) {
  lines.at(static_cast<std::size_t>(line - 1))
      .replace(static_cast<std::size_t>(col - 1), put.size(), put);
  std::string text;
  for (const std::string &l : lines)
    text += l + "\r\n";
  return text;
}

// SY0002 (lines 39-54 of SY.crns, 1850-2005) rewritten in the compact format: its header
// line, then a compact header (156 values from 1850 under "(10f8.3)") on line 39 and the
// values ten to a line, 1954 (value 105) on line 50.
std::vector<std::string> with_compact_sy0002(const std::vector<std::string> &lines) {
  std::vector<std::string> out(lines.begin(), lines.begin() + 38);
  std::vector<int> values;
  for (std::size_t i = 38; i < 54; ++i) {
    const std::string &l = lines[i];
    const int year = std::stoi(l.substr(6, 4));
    for (int s = (i == 38 ? year % 10 : 0); s < 10; ++s) {
      const int v = std::stoi(l.substr(10 + 7 * static_cast<std::size_t>(s), 4));
      if (v >= 9990)
        break;
      values.push_back(v);
    }
  }
  EXPECT_EQ(values.size(), 156u);
  std::string header = "SY     156      1850  (10f8.3)";
  header.resize(79, ' ');
  out.push_back(header + "#");
  for (std::size_t k = 0; k < values.size(); k += 10) {
    std::string l;
    for (std::size_t j = k; j < std::min(values.size(), k + 10); ++j) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%8.3f", values[j] / 1000.0);
      l += buf;
    }
    out.push_back(l);
  }
  out.insert(out.end(), lines.begin() + 54, lines.end());
  return out;
}

// The example run (answers "y n n n y params.txt") with a value field inside a series that
// holds no number: the run stops with status 1 and the message naming the file, the line,
// the series, the year and the field, where it read the value as 0 and ended normally
// with another reconstruction. SY0002 1954 (grid point 3), the first value line of the
// file (SY0001 1650, grid point 1) and its last (SY0028 2005, grid point 1), and SY0002 in
// the compact format with "-" for 1954.
TEST(ChronologyRun, ValueWithoutANumberStopsTheExample) {
  const std::vector<std::string> shipped = lines_of(read_file(example / "SY.crns"));
  ASSERT_EQ(shipped.size(), 716u);
  const std::string index_rule = " > Every year of a series, up to the end mark 9990, holds its "
                                 "value in thousandths (4 columns) and its sample count (3 "
                                 "columns). Fix it!\n";
  struct Case {
    const char *what;
    std::string crns;
    std::string message;
  } cases[] = {
      {"SY0002 1954 blank", changed_crns(shipped, 49, 39, "    "),
       " > Line 49 (series SY0002, year 1954): the value field in columns 39-42 is blank.\n" +
           index_rule},
      {"first value line", changed_crns(shipped, 2, 11, "    "),
       " > Line 2 (series SY0001, year 1650): the value field in columns 11-14 is blank.\n" +
           index_rule},
      {"last value line", changed_crns(shipped, 716, 46, "    "),
       " > Line 716 (series SY0028, year 2005): the value field in columns 46-49 is blank.\n" +
           index_rule},
      {"compact SY0002, 1954 a minus sign",
       changed_crns(with_compact_sy0002(shipped), 50, 33, "       -"),
       " > Line 50 (series SY     1, year 1954): the field of value 105 of 156 holds a sign or "
       "a point but no digit.\n"
       " > The compact header on line 39 gives 156 values under the format (10f8.3); every one "
       "must be a number. Fix it!\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const auto &e : fs::directory_iterator(example))
      fs::copy_file(e.path(), dir / e.path().filename());
    write_file(dir / "SY.crns", c.crns);
    const auto r = run_program(boot_exe, dir, read_file(example / "answers.txt"));
    EXPECT_EQ(r.status, 1);
    // The message, then the blank pause of a validation stop.
    const std::string tail = "\n ERROR IN CHRONOLOGY FILE: SY.crns\n" + c.message + " \n";
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  }
}

} // namespace
