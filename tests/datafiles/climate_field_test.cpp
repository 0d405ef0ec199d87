// Climate field file readers on small hand-made fixtures (tests/fixtures/climate; the
// values of f_no_point.txt as gfortran reads them) and on the Colorado data when present.
#include "datafiles/climate_field.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vok::Mat;
using vok::test::pad;

const fs::path repo_root = vok::test::repo_root();
const fs::path fixtures = repo_root / "tests" / "fixtures" / "climate";
constexpr int unit = 9;
constexpr int mxp = 180;
const std::string fmt = "(1x,i4,12f7.2)";

// Connects unit 9 to a fixture and captures the console for the test's lifetime.
class ClimateFile : public ::testing::Test {
protected:
  void open(const fs::path &p) {
    ASSERT_TRUE(vok::rl::open(unit, p.string(), vok::rl::Status::old)) << p;
  }
  void TearDown() override { vok::rl::close(unit); }
  // Runs f, which must end the run with `kind`; returns the console text.
  template <class F> std::string ends_with(vok::EndKind kind, F f) {
    try {
      f();
      ADD_FAILURE() << "the run went on";
    } catch (const vok::RunEnd &e) {
      EXPECT_EQ(e.kind, kind);
    }
    return con_.text();
  }

  Mat<float> count_;
  Mat<float> block_{mxp, 13, -1.0f};
  std::string title_;
  vok::test::ConsoleCapture con_;
};

// Value of month j in year line i of block b of two_blocks.txt and numeric_title.txt.
float made(int b, int i, int j) {
  return static_cast<float>(100 * b + i) + static_cast<float>(j) / 100.0f;
}

TEST_F(ClimateFile, TwoBlocksOfThreeYears) {
  open(fixtures / "two_blocks.txt");
  int n = -1, first = -1, last = -1;
  vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, fmt);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(first, 1901);
  EXPECT_EQ(last, 1903);
  EXPECT_EQ(title_, pad("Grid point 1: precipitation (mm) 1901-1903", 100));
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 12; ++j)
      EXPECT_FLOAT_EQ(count_(i, j), made(1, i, j)) << i << "," << j;

  // The driver rewinds; each block then follows from where the last one left the unit.
  vok::rl::rewind(unit);
  for (int b = 1; b <= 2; ++b) {
    vok::rdclgp(b, block_, 40.0f, -105.0f, n, unit, mxp, title_, fmt);
    EXPECT_EQ(title_,
              pad("Grid point " + std::to_string(b) + ": precipitation (mm) 1901-1903", 100));
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 12; ++j)
        EXPECT_FLOAT_EQ(block_(i, j), made(b, i, j)) << b << ": " << i << "," << j;
      EXPECT_EQ(block_(i, 13), -1.0f) << "column 13 is the driver's";
    }
    EXPECT_EQ(block_(4, 1), -1.0f) << "rows after the count are left alone";
  }

  // Skipping the first block lands on the second.
  vok::rl::rewind(unit);
  vok::skip_climate_blocks(1, n, unit, 2);
  vok::rdclgp(2, block_, 0.0f, 0.0f, n, unit, mxp, title_, fmt);
  EXPECT_EQ(title_.substr(0, 13), "Grid point 2:");
  EXPECT_FLOAT_EQ(block_(3, 12), made(2, 3, 12));
  EXPECT_EQ(con_.text(), "");
}

TEST_F(ClimateFile, NumericLookingTitle) {
  // The second block's title reads as a year line under the format, but its year (2) is
  // not the next one: it ends the first block.
  open(fixtures / "numeric_title.txt");
  int n = 0, first = 0, last = 0;
  vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, fmt);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(first, 1901);
  EXPECT_EQ(last, 1903);
  EXPECT_EQ(title_, pad("    1  40.75-106.85", 100));
  EXPECT_FLOAT_EQ(count_(3, 12), made(1, 3, 12));

  // Both blocks then read with their years.
  vok::rl::rewind(unit);
  vok::rdclgp(1, block_, 0.0f, 0.0f, n, unit, mxp, title_, fmt, first);
  vok::rdclgp(2, block_, 0.0f, 0.0f, n, unit, mxp, title_, fmt, first);
  EXPECT_EQ(title_, pad("    2  40.75-106.85", 100));
  EXPECT_FLOAT_EQ(block_(1, 1), made(2, 1, 1));
  EXPECT_FLOAT_EQ(block_(3, 12), made(2, 3, 12));
  EXPECT_EQ(con_.text(), "");
}

// A line of blocks of three years: the year and twelve values of 10.00, the first
// columns of the values replaced by `values` when given.
std::string year_line(int y, const std::string &values = "") {
  char buf[16];
  std::snprintf(buf, sizeof buf, " %4d", y);
  std::string l = buf;
  for (int j = 1; j <= 12; ++j)
    l += "  10.00";
  if (!values.empty())
    l.replace(5, values.size(), values);
  return l + "\n";
}

// Faults of the year lines: each stops the run with a message naming the grid point, the
// line of the file and the year (and month) at fault. rdclfl counts the first block, then
// rdclgp reads the blocks in turn.
TEST_F(ClimateFile, YearsAndValuesOfTheBlocks) {
  const auto year = [](int y, const std::string &values = "") { return year_line(y, values); };
  const std::string b1 = "GP1\n" + year(1901) + year(1902) + year(1903);
  struct Case {
    const char *what;
    std::string text;
    int blocks; // blocks read by rdclgp after the count
    std::string message;
    vok::EndKind kind;
  } cases[] = {
      {"swapped year lines in block 2", b1 + "GP2\n" + year(1901) + year(1903) + year(1902), 2,
       " > Grid point 2: line 7 holds the year 1903 where 1902 is due.\n"
       " > Every block holds a title line and the years 1901 to 1903 in order, as the first "
       "block does. Fix it!\n",
       vok::EndKind::validation},
      {"a blank year line in block 2", b1 + "GP2\n" + year(1901) + "\n" + year(1903), 2,
       " > Grid point 2: line 7 is blank where the year 1902 is due.\n", vok::EndKind::validation},
      {"a blank line between blocks 2 and 3",
       b1 + "GP2\n" + year(1901) + year(1902) + year(1903) + "\nGP3\n" + year(1901), 3,
       " > Line 9, read as the title of grid point 3, is blank.\n", vok::EndKind::fatal},
      {"a blank line inside the first block", "GP1\n" + year(1901) + "\n\n" + year(1903), 0,
       "\n ERROR IN CLIMATE FIELD FILE: f.txt\n > Line 3 is blank inside the first block, after "
       "the year 1901. Fix it!\n",
       vok::EndKind::validation},
      {"a value that is not a number",
       b1 + "GP2\n" + year(1901) + year(1902, "    nan") + year(1903), 2,
       " > Grid point 2, year 1902, month 1 (line 7): the value nan is not a finite number "
       "within 1.0E+30 in size. Fix it!\n",
       vok::EndKind::validation},
      {"a value beyond 1.0e30", "GP1\n" + year(1901) + year(1902) + year(1903, "  10.00-2.0e30"), 1,
       " > Grid point 1, year 1903, month 2 (line 4): the value -2e+30 is not a finite",
       vok::EndKind::validation},
      {"a first year beyond 9999 (under I6)", "GP1\n" + year(1901).replace(0, 5, " 12345"), 0,
       " > The first climate year 12345 (line 2) is outside -9999 to 9999. Fix it!\n",
       vok::EndKind::validation},
  };
  vok::test::ScratchDir dir(vok::test::ScratchDir::enter);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vok::test::write_file(dir / "f.txt", c.text);
    open("f.txt");
    const std::size_t before = con_.text().size();
    const std::string text = ends_with(c.kind, [&] {
                               int n = 0, first = 0, last = 0;
                               vok::rdclfl(1, count_, n, first, last, unit, mxp, title_,
                                           c.text.find("12345") != std::string::npos
                                               ? "(i6,12f7.2)"
                                               : fmt);
                               EXPECT_EQ(n, 3);
                               vok::rl::rewind(unit);
                               for (int g = 1; g <= c.blocks; ++g)
                                 vok::rdclgp(g, block_, 0.0f, 0.0f, n, unit, mxp, title_, fmt,
                                             first);
                             }).substr(before);
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    vok::rl::close(unit);
  }
}

// The line that ends the count of the first block must be the next block's title, followed
// by a year line of the first year; otherwise the block is cut short by a damaged line or a
// year out of order, and the count stops the run naming that line and its text.
TEST_F(ClimateFile, FirstBlockCutShort) {
  const auto year = [](int y, const std::string &values = "") { return year_line(y, values); };
  const std::string b2 = "GP2\n" + year(1901) + year(1902) + year(1903);
  const std::string head =
      "\n ERROR IN CLIMATE FIELD FILE: f.txt\n > The first block ends at line ";
  const std::string unreadable = "the line could not be read as a year line under the format "
                                 "(1x,i4,12f7.2):\n";
  const std::string no_title = " > It is not the title of a next block either: ";
  const std::string stars = year(1902, "  10.00*******");
  struct Case {
    const char *what;
    std::string text;
    std::string message; // empty: the count is 3 years, 1901-1903
  } cases[] = {
      {"a value of asterisks", "GP1\n" + year(1901) + stars + year(1903) + b2,
       head + "3, after the year 1901: " + unreadable + " " + stars + no_title +
           "line 4 after it is not a year line of 1901, the first year. Fix it!\n"},
      {"two years swapped", "GP1\n" + year(1901) + year(1903) + year(1902) + b2,
       head + "3, after the year 1901: its year 1903 is out of order:\n " + year(1903) + no_title +
           "line 4 after it is not a year line of 1901, the first year. Fix it!\n"},
      {"a damaged last line", "GP1\n" + year(1901) + year(1902) + year(1903, "  10.0O"),
       head + "4, after the year 1902: " + unreadable + " " + year(1903, "  10.0O") + no_title +
           "no year line of 1901, the first year, follows it. Fix it!\n"},
      {"a damaged last line before blank lines",
       "GP1\n" + year(1901) + year(1902) + year(1903, "  10.0O") + "\n\n",
       head + "4, after the year 1902: " + unreadable + " " + year(1903, "  10.0O") + no_title +
           "line 5 after it is not a year line of 1901, the first year. Fix it!\n"},
      {"a damaged last line of block 1 before block 2",
       "GP1\n" + year(1901) + year(1902) + year(1903, "  10.0O") + b2,
       head + "4, after the year 1902: " + unreadable + " " + year(1903, "  10.0O") + no_title +
           "line 5 after it is not a year line of 1901, the first year. Fix it!\n"},
      {"a line after the only block", "GP1\n" + year(1901) + year(1902) + year(1903) + "END\n",
       head + "5, after the year 1903: " + unreadable + " END\n" + no_title +
           "no year line of 1901, the first year, follows it. Fix it!\n"},
      {"block 2 starting with another year",
       "GP1\n" + year(1901) + year(1902) + year(1903) + "GP2\n" + year(1902) + year(1901) +
           year(1903),
       head + "5, after the year 1903: " + unreadable + " GP2\n" + no_title +
           "line 6 after it is not a year line of 1901, the first year. Fix it!\n"},
      {"a blank line between blocks 1 and 2",
       "GP1\n" + year(1901) + year(1902) + year(1903) + "\n" + b2,
       head + "5, after the year 1903: the line is blank.\n" + no_title +
           "line 6 after it is not a year line of 1901, the first year. Fix it!\n"},
      {"a first block without year lines", "GP1\n" + b2,
       head + "2, after its title: " + unreadable + " GP2\n" +
           " > The first block holds no year line. Fix it!\n"},
      // Accepted: a blank title of block 2, a title that reads as numbers, blank lines at
      // the end of the file.
      {"a blank title of block 2",
       "GP1\n" + year(1901) + year(1902) + year(1903) + "\n" + year(1901) + year(1902) + year(1903),
       ""},
      {"a title of block 2 read as numbers",
       "GP1\n" + year(1901) + year(1902) + year(1903) + year(1950) + year(1901), ""},
      {"blank lines at the end", "GP1\n" + year(1901) + year(1902) + year(1903) + "\n  \n\n", ""},
  };
  vok::test::ScratchDir dir(vok::test::ScratchDir::enter);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vok::test::write_file(dir / "f.txt", c.text);
    open("f.txt");
    const std::size_t before = con_.text().size();
    int n = 0, first = 0, last = 0;
    const auto count = [&] { vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, fmt); };
    if (c.message.empty()) {
      count();
      EXPECT_EQ(n, 3);
      EXPECT_EQ(first, 1901);
      EXPECT_EQ(last, 1903);
      EXPECT_EQ(con_.text().substr(before), "");
    } else {
      EXPECT_EQ(ends_with(vok::EndKind::validation, count).substr(before), c.message);
    }
    vok::rl::close(unit);
  }
}

// Year lines that do not fill their value fields, under the fixed format and list-directed:
// a field beyond the end of the line (a line cut short, inside a field or between two),
// wholly blank (list-directed: a null value), or holding a sign or a point but no digit (a
// missing-value mark, which the record layer would read as 0) stops the run naming the
// line, its year and the month, in the first block (rdclfl) as in the others (rdclgp). A
// format that reads fewer than twelve values from a line is named as the fault instead. A
// line of the next year with unfilled fields that is followed by the first year's line is
// the next block's title, and ends the count as a title does.
TEST_F(ClimateFile, UnfilledValueFields) {
  const auto year = [](int y, const std::string &values = "") { return year_line(y, values); };
  const auto cut = [](std::string l, std::size_t n) { return l.substr(0, n) + "\n"; };
  // The same lines list-directed: the year and twelve values of 10, separated by blanks.
  const auto listed = [](int y, int values) {
    std::string l = std::to_string(y);
    for (int j = 1; j <= values; ++j)
      l += " 10";
    return l + "\n";
  };
  const std::string b1_lines = year(1901) + year(1902) + year(1903);
  const std::string b1 = "GP1\n" + b1_lines;
  const auto no_digit = [](int month) {
    return "the value field of month " + std::to_string(month) +
           " holds a sign or a point but no digit.\n";
  };
  const std::string short_format = " > The format on line 2 of the runtime parameter file must "
                                   "read the year and twelve values from one line. Fix it!\n";
  struct Case {
    const char *what;
    std::string format;
    std::string text;
    int blocks;            // blocks read by rdclgp after the count
    std::string message;   // empty: the count is 3 years and the blocks read
    std::string rule = ""; // the message's last line; empty: every year line's layout
  } cases[] = {
      {"block 2 cut after three values", fmt,
       b1 + "GP2\n" + year(1901) + cut(year(1902), 26) + year(1903), 2,
       " > Line 7 (grid point 2, year 1902): the value field of month 4 lies beyond the end of "
       "the line (26 characters).\n"},
      {"a last line cut inside a field", fmt,
       b1 + "GP2\n" + year(1901) + year(1902) + cut(year(1903), 43), 2,
       " > Line 8 (grid point 2, year 1903): the value field of month 6 lies beyond the end of "
       "the line (43 characters).\n"},
      {"a blank field in block 2", fmt,
       b1 + "GP2\n" + year(1901) + year(1902, "  10.00       ") + year(1903), 2,
       " > Line 7 (grid point 2, year 1902): the value field of month 2 is blank.\n"},
      {"the first block cut after three values", fmt,
       "GP1\n" + year(1901) + cut(year(1902), 26) + year(1903), 0,
       " > Line 3 (the first block, year 1902): the value field of month 4 lies beyond the end "
       "of the line (26 characters).\n"},
      {"the first block's last line cut, before block 2", fmt,
       "GP1\n" + year(1901) + year(1902) + cut(year(1903), 12) + "GP2\n" + year(1901), 0,
       " > Line 4 (the first block, year 1903): the value field of month 2 lies beyond the end "
       "of the line (12 characters).\n"},
      {"a title of block 2 that reads as the next year", fmt,
       b1 + " 1904\n" + year(1901) + year(1902) + year(1903), 2, ""},
      {"list-directed, complete", "*",
       "GP1\n" + listed(1901, 12) + listed(1902, 12) + listed(1903, 12) + "GP2\n" +
           listed(1901, 12) + listed(1902, 12) + listed(1903, 12),
       2, ""},
      {"list-directed, a value missing", "*",
       "GP1\n" + listed(1901, 12) + listed(1902, 12) + listed(1903, 12) + "GP2\n" +
           listed(1901, 12) + listed(1902, 11) + listed(1903, 12),
       2,
       " > Line 7 (grid point 2, year 1902): the value field of month 12 lies beyond the end of "
       "the line (37 characters).\n"},
      {"list-directed, a null value", "*",
       "GP1\n" + listed(1901, 12) + "1902,10,10,,10,10,10,10,10,10,10,10,10\n" + listed(1903, 12),
       0, " > Line 3 (the first block, year 1902): the value field of month 3 is blank.\n"},
      // Fields without a digit: a sign, a point, or both, with blanks or not.
      {"\"-\" in block 2", fmt,
       b1 + "GP2\n" + year(1901) + year(1902, "  10.00      -") + year(1903), 2,
       " > Line 7 (grid point 2, year 1902): " + no_digit(2)},
      {"\"+\" in block 2", fmt, b1 + "GP2\n" + year(1901) + year(1902) + year(1903, "  +    "), 2,
       " > Line 8 (grid point 2, year 1903): " + no_digit(1)},
      {"\".\" in block 2", fmt,
       b1 + "GP2\n" + year(1901, year(1901).substr(5, 70) + "      .") + b1_lines, 2,
       " > Line 6 (grid point 2, year 1901): " + no_digit(11)},
      {"\"- .\" in the first block", fmt, "GP1\n" + year(1901) + year(1902, "  - .  ") + year(1903),
       0, " > Line 3 (the first block, year 1902): " + no_digit(1)},
      {"\"+.\" in the first block's last line, before block 2", fmt,
       "GP1\n" + year(1901) + year(1902) + year(1903, "  10.00  10.00     +.") + "GP2\n" + b1_lines,
       0, " > Line 4 (the first block, year 1903): " + no_digit(3)},
      {"list-directed, \"-\" in block 2", "*",
       "GP1\n" + listed(1901, 12) + listed(1902, 12) + listed(1903, 12) + "GP2\n" +
           listed(1901, 12) + "1902 10 10 - 10 10 10 10 10 10 10 10 10\n" + listed(1903, 12),
       2, " > Line 7 (grid point 2, year 1902): " + no_digit(3)},
      {"list-directed, \"-.\" in the first block", "*",
       "GP1\n" + listed(1901, 12) + "1902,10,10,10,10,10,10,10,10,10,10,10,-.\n" + listed(1903, 12),
       0, " > Line 3 (the first block, year 1902): " + no_digit(12)},
      // Formats that read fewer values than a line holds: at the end of the format, at a
      // "/" (the rest of a line that is not read), or no value at all.
      {"a format of six values", "(1x,i4,6f7.2)", "GP1\n" + b1_lines, 0,
       " > Line 2 (the first block, year 1901): the climate read format (1x,i4,6f7.2) reads only "
       "6 of the 12 monthly values.\n",
       short_format},
      {"a format of six values on each of two lines", "(1x,i4,6f7.2/5x,6f7.2)", "GP1\n" + b1_lines,
       0,
       " > Line 2 (the first block, year 1901): the climate read format (1x,i4,6f7.2/5x,6f7.2) "
       "reads only 6 of the 12 monthly values.\n > Its \"/\" ends the line's values there and "
       "calls for the others from a next line.\n",
       short_format},
      // A "/" that ends a line's values: the format's own after the twelve values (it would
      // read each year from two lines), or one written in a list-directed line.
      {"a format that ends with a \"/\"", "(1x,i4,12f7.2/)", "GP1\n" + b1_lines, 0,
       " > Line 2 (the first block, year 1901): the climate read format (1x,i4,12f7.2/) reads the "
       "year and the 12 monthly values, then its \"/\" ends the line and calls for a next "
       "line.\n",
       short_format},
      {"list-directed, a \"/\" inside a line of block 2", "*",
       "GP1\n" + listed(1901, 12) + listed(1902, 12) + listed(1903, 12) + "GP2\n" +
           listed(1901, 12) + "1902 10 10 10 / 10 10 10 10 10 10 10 10\n" + listed(1903, 12),
       2,
       " > Line 7 (grid point 2, year 1902): the value field of month 4 is not read: a \"/\" "
       "ends the line's values after the year and 3 monthly values.\n"},
      {"list-directed, a \"/\" after the year on the last line of block 2", "*",
       "GP1\n" + listed(1901, 12) + listed(1902, 12) + listed(1903, 12) + "GP2\n" +
           listed(1901, 12) + listed(1902, 12) + "1903/\n",
       2,
       " > Line 8 (grid point 2, year 1903): the value field of month 1 is not read: a \"/\" "
       "ends the line's values after the year.\n"},
      {"list-directed, a \"/\" on the first line of the first block", "*",
       "GP1\n1901 10,10 /10 10 10 10 10 10 10 10 10 10\n" + listed(1902, 12) + listed(1903, 12), 0,
       " > Line 2 (the first block, year 1901): the value field of month 3 is not read: a \"/\" "
       "ends the line's values after the year and 2 monthly values.\n"},
      {"list-directed, a \"/\" on the last line of the first block, before block 2", "*",
       "GP1\n" + listed(1901, 12) + listed(1902, 12) + "1903 10 10 10 10 10 10 10 10 10 10 10 /\n" +
           "GP2\n" + listed(1901, 12),
       0,
       " > Line 4 (the first block, year 1903): the value field of month 12 is not read: a \"/\" "
       "ends the line's values after the year and 11 monthly values.\n"},
      {"a format of the year alone", "(1x,i4)", "GP1\n" + b1_lines, 0,
       " > Line 2 (the first block, year 1901): the climate read format (1x,i4) reads none of "
       "the 12 monthly values.\n",
       short_format},
  };
  vok::test::ScratchDir dir(vok::test::ScratchDir::enter);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vok::test::write_file(dir / "f.txt", c.text);
    open("f.txt");
    const std::size_t before = con_.text().size();
    int n = 0, first = 0, last = 0;
    const auto read = [&] {
      vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, c.format);
      EXPECT_EQ(n, 3);
      vok::rl::rewind(unit);
      for (int g = 1; g <= c.blocks; ++g)
        vok::rdclgp(g, block_, 0.0f, 0.0f, n, unit, mxp, title_, c.format, first);
    };
    if (c.message.empty()) {
      read();
      EXPECT_FLOAT_EQ(block_(3, 12), 10.0f);
      EXPECT_EQ(con_.text().substr(before), "");
    } else {
      const std::string rule =
          !c.rule.empty()
              ? c.rule
              : " > Every year line holds the year and twelve values under the format " + c.format +
                    ". Fix it!\n";
      EXPECT_EQ(ends_with(vok::EndKind::validation, read).substr(before),
                "\n ERROR IN CLIMATE FIELD FILE: f.txt\n" + c.message + rule);
    }
    vok::rl::close(unit);
  }
}

// A list-directed year line whose "/" comes before the year holds no year line at all: the
// block's line does not read, and the message says why.
TEST_F(ClimateFile, ListDirectedSlashBeforeTheYear) {
  vok::test::ScratchDir dir(vok::test::ScratchDir::enter);
  std::string b;
  for (int y = 1901; y <= 1903; ++y)
    b += std::to_string(y) + " 1 2 3 4 5 6 7 8 9 10 11 12\n";
  vok::test::write_file(dir / "f.txt",
                        "GP1\n" + b + "GP2\n1901 1 2 3 4 5 6 7 8 9 10 11 12\n / 1902\n");
  open("f.txt");
  int n = 0, first = 0, last = 0;
  vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, "*");
  ASSERT_EQ(n, 3);
  vok::rl::rewind(unit);
  vok::rdclgp(1, block_, 0.0f, 0.0f, n, unit, mxp, title_, "*", first);
  EXPECT_EQ(
      ends_with(vok::EndKind::fatal,
                [&] { vok::rdclgp(2, block_, 0.0f, 0.0f, n, unit, mxp, title_, "*", first); }),
      "\n ERROR READING CLIMATE FIELD FILE: f.txt\n > Year line    2 of grid point     2 "
      "does not read under the format *:\n  / 1902\n > A \"/\" ends the line's values "
      "before the year.\n");
}

// A year field left blank (list-directed: a null year) would read as the year 0: the first
// year line of the file stops the run, a later one is named where the count or the block
// meets it. A block of one year line shows it best: read as year 0, every block agrees.
TEST_F(ClimateFile, BlankYearFields) {
  const auto year = [](int y, const std::string &values = "") { return year_line(y, values); };
  const auto no_year = [](const std::string &l) { return "     " + l.substr(5); };
  const std::string head = "\n ERROR IN CLIMATE FIELD FILE: f.txt\n";
  const std::string rule =
      " > Every year line holds the year and twelve values under the format (1x,i4,12f7.2). Fix "
      "it!\n";
  const std::string listed = " 1 2 3 4 5 6 7 8 9 10 11 12\n";
  struct Case {
    const char *what;
    std::string format;
    std::string text;
    int blocks; // blocks read by rdclgp after the count
    std::string message;
    vok::EndKind kind = vok::EndKind::validation;
  } cases[] = {
      {"blocks of one year line, each year blank", fmt,
       "GP1\n" + no_year(year(1901)) + "GP2\n" + no_year(year(1901)), 2,
       head + " > Line 2, the first year line, has a blank year field:\n " +
           no_year(year(1901)).substr(0, 89) + "\n" + rule},
      {"the first year line", fmt,
       "GP1\n" + no_year(year(1901)) + year(1902) + year(1903) + "GP2\n" + year(1901), 0,
       head + " > Line 2, the first year line, has a blank year field:\n " +
           no_year(year(1901)).substr(0, 89) + "\n" + rule},
      {"list-directed, a null first year", "*",
       "GP1\n," + listed + "1902" + listed + "GP2\n," + listed + "1902" + listed, 0,
       head + " > Line 2, the first year line, has a blank year field:\n ," + listed +
           " > Every year line holds the year and twelve values under the format *. Fix it!\n"},
      {"inside the first block", fmt,
       "GP1\n" + year(1901) + no_year(year(1902)) + year(1903) + "GP2\n" + year(1901), 0,
       head +
           " > The first block ends at line 3, after the year 1901: its year field is blank:\n " +
           no_year(year(1902)) +
           " > It is not the title of a next block either: line 4 after it is not a year line of "
           "1901, the first year. Fix it!\n"},
      {"inside block 2", fmt,
       "GP1\n" + year(1901) + year(1902) + "GP2\n" + year(1901) + no_year(year(1902)), 2,
       head + " > Grid point 2: line 6 has a blank year field where the year 1902 is due.\n" +
           " > Every block holds a title line and the years 1901 to 1902 in order, as the first "
           "block does. Fix it!\n"},
      {"list-directed, a null year inside block 2", "*",
       "GP1\n1901" + listed + "1902" + listed + "GP2\n1901" + listed + "," + listed, 2,
       head + " > Grid point 2: line 6 has a blank year field where the year 1902 is due.\n" +
           " > Every block holds a title line and the years 1901 to 1902 in order, as the first "
           "block does. Fix it!\n"},
  };
  vok::test::ScratchDir dir(vok::test::ScratchDir::enter);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vok::test::write_file(dir / "f.txt", c.text);
    open("f.txt");
    const std::size_t before = con_.text().size();
    EXPECT_EQ(ends_with(c.kind,
                        [&] {
                          int n = 0, first = 0, last = 0;
                          vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, c.format);
                          vok::rl::rewind(unit);
                          for (int g = 1; g <= c.blocks; ++g)
                            vok::rdclgp(g, block_, 0.0f, 0.0f, n, unit, mxp, title_, c.format,
                                        first);
                        })
                  .substr(before),
              c.message);
    vok::rl::close(unit);
  }
}

TEST_F(ClimateFile, BlankLines) {
  // A blank line where a year is due inside the first block is named.
  open(fixtures / "blank_years.txt");
  int n = 0, first = 0, last = 0;
  const std::string text = ends_with(vok::EndKind::validation, [&] {
    vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, fmt);
  });
  EXPECT_NE(text.find(" > Line 3 is blank inside the first block, after the year 1901. Fix it!\n"),
            std::string::npos)
      << text;
  vok::rl::close(unit);
  // Blank lines at the end of the file are not years.
  vok::test::ScratchDir dir(vok::test::ScratchDir::enter);
  vok::test::write_file(dir / "end.txt",
                        "GP1\n" + year_line(1901) + year_line(1902) + "\n   \n\n");
  open("end.txt");
  vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, fmt);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(last, 1902);
}

TEST_F(ClimateFile, TitleWithoutYearLines) {
  open(fixtures / "title_only.txt");
  int n = 5, first = 1234, last = 0;
  vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, fmt);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(first, 1234) << "left as it was";
  EXPECT_EQ(last, 1233);
  vok::rl::rewind(unit);
  vok::rdclgp(1, block_, 0.0f, 0.0f, 0, unit, mxp, title_, fmt);
  EXPECT_EQ(title_, pad("A title and no year lines", 100));
  EXPECT_EQ(block_(1, 1), -1.0f);
}

TEST_F(ClimateFile, FFieldsWithoutAPoint) {
  // Under F7.2 a field without a decimal point is scaled by 10^-2; an explicit point or
  // an exponent wins (as gfortran reads the line). (An all-blank field stops the run.)
  const float want[12] = {20.0f, 43.0f, 0.05f, 12.5f, -12.34f, 0.0f,
                          15.0f, 70.0f, 80.0f, 90.0f, 100.0f,  110.0f};
  open(fixtures / "f_no_point.txt");
  int n = 0, first = 0, last = 0;
  vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, fmt);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(first, 1901);
  vok::rl::rewind(unit);
  vok::rdclgp(1, block_, 0.0f, 0.0f, n, unit, mxp, title_, fmt);
  for (int j = 1; j <= 12; ++j) {
    EXPECT_FLOAT_EQ(count_(1, j), want[j - 1]) << j;
    EXPECT_FLOAT_EQ(block_(1, j), want[j - 1]) << j;
  }
}

TEST_F(ClimateFile, FailuresSayWhereTheyAre) {
  open(fixtures / "two_blocks.txt");
  const std::string head =
      "ERROR READING CLIMATE FIELD FILE: " + (fixtures / "two_blocks.txt").string();

  // Fewer blocks than grid points: the third point finds the end of the file.
  vok::rdclgp(1, block_, 0.0f, 0.0f, 3, unit, mxp, title_, fmt);
  vok::rdclgp(2, block_, 0.0f, 0.0f, 3, unit, mxp, title_, fmt);
  std::string text = ends_with(
      vok::EndKind::fatal, [&] { vok::rdclgp(3, block_, 0.0f, 0.0f, 3, unit, mxp, title_, fmt); });
  EXPECT_NE(text.find(head + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" > The file ends before the title line of grid point     3: it has "
                      "fewer blocks than there are grid points.\n"),
            std::string::npos)
      << text;

  // The same when the blocks before it are skipped.
  vok::rl::rewind(unit);
  text = ends_with(vok::EndKind::fatal, [&] { vok::skip_climate_blocks(3, 3, unit, 4); });
  EXPECT_NE(text.find("title line of grid point     3: it has fewer blocks"), std::string::npos)
      << text;

  // A block shorter than the first.
  vok::rl::rewind(unit);
  vok::rdclgp(1, block_, 0.0f, 0.0f, 3, unit, mxp, title_, fmt);
  text = ends_with(vok::EndKind::fatal,
                   [&] { vok::rdclgp(2, block_, 0.0f, 0.0f, 4, unit, mxp, title_, fmt); });
  EXPECT_NE(text.find(" > The file ends at year line    4 of grid point     2: the block is "
                      "shorter than the first.\n"),
            std::string::npos)
      << text;

  // A line that does not read under the format, shown with its number.
  vok::rl::rewind(unit);
  text = ends_with(vok::EndKind::fatal,
                   [&] { vok::rdclgp(1, block_, 0.0f, 0.0f, 4, unit, mxp, title_, fmt); });
  EXPECT_NE(text.find(" > Year line    4 of grid point     1 does not read under the format "
                      "(1x,i4,12f7.2):\n Grid point 2: precipitation (mm) 1901-1903\n"),
            std::string::npos)
      << text;

  // An empty file has no title.
  open(fixtures / "empty.txt");
  int n = 0, first = 0, last = 0;
  text = ends_with(vok::EndKind::fatal,
                   [&] { vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, fmt); });
  EXPECT_NE(text.find("The file holds no title line."), std::string::npos) << text;
}

TEST_F(ClimateFile, MoreYearsThanTheLimit) {
  const std::string limit =
      "\n > You are trying to read in more than the maximum allowable climate years:       2\n"
      " > The program will not work. Reduce the number of climate years to this maximum or\n"
      " > get Ix to enlarge the maximum number to process. Say PLEASE and buy Ix a beer.\n";
  open(fixtures / "two_blocks.txt");
  int n = 0, first = 0, last = 0;
  std::string text = ends_with(
      vok::EndKind::limit, [&] { vok::rdclfl(1, count_, n, first, last, unit, 2, title_, fmt); });
  EXPECT_EQ(text, limit);
  vok::rl::rewind(unit);
  Mat<float> small(2, 13, 0.0f);
  text = ends_with(vok::EndKind::limit,
                   [&] { vok::rdclgp(1, small, 0.0f, 0.0f, 3, unit, 2, title_, fmt); });
  EXPECT_EQ(text, limit + limit);
  // Exactly the limit is fine.
  vok::rl::rewind(unit);
  vok::rdclfl(1, count_, n, first, last, unit, 3, title_, fmt);
  EXPECT_EQ(n, 3);
}

TEST_F(ClimateFile, ColoradoField) {
  const fs::path data = repo_root / ".." / "shared" / "data" / "colorado" / "ppt_co.txt";
  if (!fs::exists(data))
    GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  open(data);
  int n = 0, first = 0, last = 0;
  vok::rdclfl(1, count_, n, first, last, unit, mxp, title_, fmt);
  EXPECT_EQ(n, 119);
  EXPECT_EQ(first, 1901);
  EXPECT_EQ(last, 2019);
  EXPECT_EQ(title_.substr(0, 16), "GP0001 ClimateNA");
  vok::rl::rewind(unit);
  for (int g = 1; g <= 42; ++g) {
    vok::rdclgp(g, block_, 0.0f, 0.0f, n, unit, mxp, title_, fmt);
    char gp[8];
    std::snprintf(gp, sizeof gp, "GP%04d", g);
    ASSERT_EQ(title_.substr(0, 6), gp);
    if (g == 1) {
      // " 1901  20.00  43.00 ... 64.00"
      EXPECT_EQ(block_(1, 1), 20.0f);
      EXPECT_EQ(block_(1, 12), 64.0f);
    }
  }
  // Last line of the file: 2019 of grid point 42, December.
  EXPECT_EQ(block_(119, 12), 19.0f);
  std::string rest;
  EXPECT_TRUE(vok::rl::read(unit, "(a)", vok::rl::CharVar{&rest, 10}).eof());
  EXPECT_EQ(con_.text(), "");
}

} // namespace
