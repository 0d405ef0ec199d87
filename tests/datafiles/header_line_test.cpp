// Header line check and the line the header dialogue builds.
#include "datafiles/header_line.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace {

using vok::test::ConsoleCapture;
using vok::test::pad;

// A header line with every field in the columns hdrchk expects; later tests alter one column of it
// to produce one fault.
const std::string good =
    "PK    CHP1JU   JUEX   1640  1993   36 20    74 02   CHAPROT CHAP1 VARNO JUNIPER";

// One line to check, with the amounts by which the numeric and spacing counts must grow.
struct HdrCase {
  const char *what;
  std::string line;
  int numeric; // errors expected
  int spacing;
};

TEST(Hdrchk, TableOfLines) {
  // The last rows make three points. A line with both kinds of fault counts only the spacing
  // fault. Spacing is checked against the whole string, so an indented line passes only once the
  // caller has dropped its first 8 columns.
  const HdrCase cases[] = {
      {"sample line", good, 0, 0},
      {"empty line", "", 0, 0},
      {"all blanks", std::string(100, ' '), 0, 0},
      {"first year in column 22", "PK    CHP1JU   JUEX  10500  1993   36 20    74 02   CHAPROT", 0,
       0},
      {"southern and western degrees",
       "NZ    WAKAXX   LIBI   1500  1990  -45 10  -170  5   SOME SITE", 0, 0},
      // A line that is not blank needs a number in each of its number fields: blank, or a
      // sign or a point alone, would read as 0.
      {"blank number fields on a line that is not blank", "PK    CHP1JU   JUEX", 1, 0},
      {"\"-\" as latitude degrees", "PK    CHP1JU   JUEX   1640  1993    - 20    74 02   CHAPROT",
       1, 0},
      {"\".\" as latitude minutes", "PK    CHP1JU   JUEX   1640  1993   36  .    74 02   CHAPROT",
       1, 0},
      {"\"-.\" as longitude degrees", "PK    CHP1JU   JUEX   1640  1993   36 20    -. 02   CHAPROT",
       1, 0},
      {"\"+\" as longitude minutes", "PK    CHP1JU   JUEX   1640  1993   36 20    74  +   CHAPROT",
       1, 0},
      {"blank longitude minutes", "PK    CHP1JU   JUEX   1640  1993   36 20    74      CHAPROT", 1,
       0},
      {"blank last year", "PK    CHP1JU   JUEX   1640         36 20    74 02   CHAPROT", 1, 0},
      {"minutes of 0 written as one digit", "PK    CHP1JU   JUEX   1640  1993   36  0    74  0   C",
       0, 0},
      {"character in column 38, numbers readable",
       "PK    CHP1JU   JUEX   1640  1993   36020    74 02   CHAPROT", 0, 1},
      {"character in column 3", "PKX   CHP1JU   JUEX   1640  1993   36 20    74 02   CHAPROT", 0,
       1},
      {"site id shifted into column 13",
       "PK     CHP1JU  JUEX   1640  1993   36 20    74 02   CHAPROT", 0, 1},
      {"name starting in column 52", "PK    CHP1JU   JUEX   1640  1993   36 20    74 02  CHAPROT",
       0, 1},
      {"letter in first year", "PK    CHP1JU   JUEX   16A0  1993   36 20    74 02   CHAPROT", 1, 0},
      {"asterisks in first year", "PK    CHP1JU   JUEX   ****  1993   36 20    74 02   CHAPROT", 1,
       0},
      {"letter in longitude minutes", "PK    CHP1JU   JUEX   1640  1993   36 20    74 0x   CHAPROT",
       1, 0},
      {"spacing and numeric faults: only spacing is reported",
       "PK    CHP1JU   JUEX   16A0  1993   36020    74 02   CHAPROT", 0, 1},
      {"indented line tested whole", "        " + good, 0, 1},
      {"indented line from column 9 (as the caller reads it)", ("        " + good).substr(8), 0, 0},
  };
  for (const HdrCase &c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleCapture con;
    // The counts are incremented, never reset.
    int numeric = 3, spacing = 5;
    // The counts start at 3 and 5 rather than 0, so a call that reset them would show up as a
    // wrong difference, not pass by chance.
    vok::hdrchk(1, c.line, numeric, spacing);
    EXPECT_EQ(numeric - 3, c.numeric);
    EXPECT_EQ(spacing - 5, c.spacing);
    // Console output appears exactly when some fault was counted; a clean or blank line prints
    // nothing.
    EXPECT_EQ(con.text().empty(), c.numeric + c.spacing == 0);
  }
}

TEST(Hdrchk, SpacingMessageRulerStandsAboveTheLine) {
  // The line is padded to 100 characters because the message echoes the line as hdrchk received
  // it.
  const std::string line = pad("PK    CHP1JU   JUEX   1640  1993   36020    74 02   CHAPROT", 100);
  ConsoleCapture con;
  int numeric = 0, spacing = 0;
  vok::hdrchk(7, line, numeric, spacing);
  const std::string ruler =
      " Header spacing test error:   XXXX      XXX    XX     XX    XX   X  XX    X  XXX";
  const std::string expected = "\n" + ruler + "\n Header line number      7: " + line +
                               "\n An error was found comparing the spacing of header "
                               "information vs what it must be. See X spacing above.\n";
  const std::string got = con.text();
  EXPECT_EQ(got, expected);
  // The ruler's X at column 38 of the header line is over the offending '0'.
  const std::size_t off = std::string(" Header line number      7: ").size();
  // Index 37 is column 38, the '0' that joins latitude degrees "36" to the minutes field.
  ASSERT_EQ(line[37], '0');
  EXPECT_EQ(ruler[off + 37], 'X');
}

TEST(Hdrchk, NumericMessage) {
  // The letter in the first year makes the line unreadable as numbers while its spacing stays
  // correct.
  const std::string line = pad("PK    CHP1JU   JUEX   16A0  1993   36 20    74 02   CHAPROT", 100);
  ConsoleCapture con;
  int numeric = 0, spacing = 0;
  vok::hdrchk(12, line, numeric, spacing);
  // The numeric message reuses the spacing message's ruler of Xs; only its heading and closing
  // sentence differ.
  EXPECT_EQ(con.text(),
            "\n Header numeric read error:   XXXX      XXX    XX     XX    XX   X  XX    X  XXX"
            "\n Header line number     12: " +
                line +
                "\n An error was found trying to read in either the years or the "
                "latitude/longitude degrees/minutes data.\n");
}

// A number field without a digit gets the numeric messages and a line naming the field and
// its columns in the file's line (8 further right on an indented line, tested from column 9).
TEST(Hdrchk, FieldWithoutADigitIsNamed) {
  // This is the common part of every numeric message, up to the echoed line. Each case then
  // appends its own line naming the field.
  const std::string numeric = "\n Header numeric read error:   XXXX      XXX    XX     XX    XX"
                              "   X  XX    X  XXX\n Header line number      3: ";
  const std::string why = "\n An error was found trying to read in either the years or the "
                          "latitude/longitude degrees/minutes data.\n";
  const struct {
    const char *what;
    std::string line;
    // This is the column where the checked text starts in the file; columns reported in the
    // message are shifted by first_column - 1.
    int first_column;
    std::string named;
  } cases[] = {
      {"latitude degrees", "PK    CHP1JU   JUEX   1640  1993    - 20    74 02   CHAPROT", 1,
       " > The latitude degrees field (columns 35-37) holds a sign or a point but no digit. Fix "
       "it!\n"},
      {"longitude minutes of an indented line",
       "PK    CHP1JU   JUEX   1640  1993   36 20    74  .   CHAPROT", 9,
       " > The longitude minutes field (columns 56-57) holds a sign or a point but no digit. Fix "
       "it!\n"},
      {"blank latitude minutes", "PK    CHP1JU   JUEX   1640  1993   36       74 02   CHAPROT", 1,
       " > The latitude minutes field (columns 39-40) is blank. Fix it!\n"},
  };
  // For the indented case, the longitude minutes sit at columns 48-49 of the checked text. With
  // first_column 9 they are reported as 56-57.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleCapture con;
    int n = 0, spacing = 0;
    vok::hdrchk(3, c.line, n, spacing, c.first_column);
    EXPECT_EQ(n, 1);
    // The echoed line is padded to 100 characters, as in the other message tests, before the
    // field's own line is appended.
    EXPECT_EQ(con.text(), numeric + pad(c.line, 100) + why + c.named);
  }
}

TEST(MakeHeaderLine, FieldsInTheirColumns) {
  // Numbers are right-aligned in their fields, so minutes of 2 come out as " 2", not "02". The
  // whole line is padded with blanks to 100 characters.
  EXPECT_EQ(vok::make_header_line("PK", "CHP1JU", "JUEX", 1640, 1993, 36, 20, 74, 2,
                                  "CHAPROT CHAP1 VARNO JUNIPER"),
            pad("PK    CHP1JU   JUEX   1640  1993   36 20    74  2   CHAPROT CHAP1 VARNO "
                "JUNIPER",
                100));
  // Negative degrees, short replies padded with blanks.
  EXPECT_EQ(vok::make_header_line("N", "AB", "X", 800, 2001, -45, 5, -170, 0, "S"),
            pad("N     AB       X       800  2001  -45  5  -170  0   S", 100));
}

TEST(MakeHeaderLine, FortySevenCharacterNameFillsColumns53To99) {
  // A 47-character name fills the name field exactly, from column 53 to column 99.
  const std::string name(47, 'N');
  const std::string line =
      vok::make_header_line("PK", "CHP1JU", "JUEX", 1640, 1993, 36, 20, 74, 2, name);
  ASSERT_EQ(line.size(), 100u);
  EXPECT_EQ(line.substr(52, 47), name);
  // Column 52 separates the name from the longitude minutes, and column 100 stays blank.
  EXPECT_EQ(line[51], ' ');
  EXPECT_EQ(line[99], ' ');
}

// A value wider than its field is written as asterisks across the whole field, so hdrchk counts
// one numeric fault and no spacing fault. For example, 12345 fills the 4-character first-year
// field at columns 23-26 with "****".
TEST(MakeHeaderLine, NumbersTooWideShowAsAsterisksAndFailTheCheck) {
  struct Case {
    int first, lat_deg, lon_min;
    int col, width; // where the asterisks go (1-based)
  } cases[] = {{12345, 36, 2, 23, 4}, {1640, -100, 2, 35, 3}, {1640, 36, 100, 48, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.col);
    const std::string line = vok::make_header_line("PK", "CHP1JU", "JUEX", c.first, 1993, c.lat_deg,
                                                   20, 74, c.lon_min, "CHAPROT");
    EXPECT_EQ(line.substr(c.col - 1, c.width), std::string(c.width, '*'));
    ConsoleCapture con;
    int numeric = 0, spacing = 0;
    vok::hdrchk(1, line, numeric, spacing);
    EXPECT_EQ(numeric, 1);
    EXPECT_EQ(spacing, 0);
  }
}

} // namespace
