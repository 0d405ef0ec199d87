// The coordinate file with its process list and the header list file with the chronology
// header table; the limit exits through a run with tiny capacity limits.
#include "driver/input_lists.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/recmain.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vok::EndKind;
using vok::test::read_file;
using vok::test::ScratchDir;
using vok::test::write_file;

const fs::path repo = vok::test::repo_root();
const fs::path fixtures = repo / "tests" / "fixtures" / "params";

// A scratch folder as working folder and the console captured (its replies given by
// con_.feed).
class Lists : public ::testing::Test {
protected:
  // Closes every unit after each test, so a reader stopped partway by a RunEnd cannot leave a file
  // connected into the next test.
  void TearDown() override { vok::rl::close_all(); }

  // Reads `text` as the coordinate file; the kind of end when the reading stops the run.
  std::optional<EndKind> grid(const std::string &text, const std::string &format,
                              const std::string &order, int mxg = 50) {
    // Writes the case's text as coords.txt, opens it and reads it into grid_. It returns the
    // RunEnd kind when the read stops the run, or nullopt when the list was read to its end.
    write_file(dir_ / "coords.txt", text);
    // Cleared so a case's checks never see points kept from the previous case.
    grid_ = {};
    try {
      vok::open_grid_file("coords.txt");
      vok::rdgrid(format, order, mxg, grid_);
    } catch (const vok::RunEnd &e) {
      // The read that threw may still hold the coordinate file open, so every unit is closed
      // before the next case reopens coords.txt.
      vok::rl::close_all();
      return e.kind;
    }
    return std::nullopt;
  }

  // Same pattern as grid() for the header list. mxs defaults to 600, the header capacity;
  // HeaderRecords checks that the working-year table then has 601 rows.
  std::optional<EndKind> headers(const std::string &text, int mxs = 600) {
    write_file(dir_ / "headers.txt", text);
    hdrs_ = {};
    try {
      vok::rdhdrs("headers.txt", mxs, hdrs_);
    } catch (const vok::RunEnd &e) {
      vok::rl::close_all();
      return e.kind;
    }
    return std::nullopt;
  }

  // The scratch folder is the working folder, so bare names such as "coords.txt" are written and
  // opened there. Console output is collected in con_ and searched by offset.
  ScratchDir dir_{ScratchDir::enter};
  vok::test::ConsoleCapture con_;
  vok::GridList grid_;
  vok::HeaderTable hdrs_;
};

// One expected grid point. The flag is the stored character, a blank when the format reads no flag
// column.
struct Pt {
  float lat, lon;
  char flag;
};

// Each case reads one file, then compares every point and the whole process list. The process list
// holds the 1-based numbers of the points to process. With a flag column only '*' points enter it
// (second case: {2, 3}). Free-form and flagless formats list every point, and the '*' after a
// free-form pair is not stored as a flag (first case: flags blank, process {1, 2, 3}).
TEST_F(Lists, CoordinateFiles) {
  struct Case {
    const char *what;
    std::string format, order, text;
    std::vector<Pt> points;
    std::vector<int> process;
  } cases[] = {
      {"free-form, blanks, commas, a tab, CR LF and blank lines",
       "*",
       "latlon",
       "37.25 -108.5\r\n\n 38.75,-107.25 *\r\n40\t-105.5\n   \n",
       {{37.25f, -108.5f, ' '}, {38.75f, -107.25f, ' '}, {40.0f, -105.5f, ' '}},
       {1, 2, 3}},
      {"user format with the flag column",
       "(f9.2,f8.2,1x,a1)",
       "latlon",
       "    37.25 -108.50  \n    38.75 -107.25 *\n    40.00 -105.50 *\n",
       {{37.25f, -108.5f, ' '}, {38.75f, -107.25f, '*'}, {40.0f, -105.5f, '*'}},
       {2, 3}},
      {"user format without the flag column",
       "(f9.2,f8.2)",
       "latlon",
       "    37.25 -108.50 *\n    38.75 -107.25 *\n",
       {{37.25f, -108.5f, ' '}, {38.75f, -107.25f, ' '}},
       {1, 2}},
      {"a flag other than * selects nothing",
       "(f9.2,f8.2,1x,a1)",
       "latlon",
       "    37.25 -108.50 x\n    38.75 -107.25 *\n",
       {{37.25f, -108.5f, 'x'}, {38.75f, -107.25f, '*'}},
       {2}},
      {"lonlat", "(2f10.4)", "lonlat", " -108.5000   37.2500\n", {{37.25f, -108.5f, ' '}}, {1}},
      {"F fields without a decimal point are scaled",
       "(f9.2,f8.2)",
       "latlon",
       "     3725  -10850\n",
       {{37.25f, -108.5f, ' '}},
       {1}},
      {"order in capitals", "*", "LATLON", "37.25 -108.5\n", {{37.25f, -108.5f, ' '}}, {1}},
      {"order in mixed case", "*", "LonLat", "-108.5 37.25\n", {{37.25f, -108.5f, ' '}}, {1}},
      {"the edges of the globe",
       "*",
       "latlon",
       "-90 360\n90 -360\n",
       {{-90.0f, 360.0f, ' '}, {90.0f, -360.0f, ' '}},
       {1, 2}},
      {"blank lines under a user format are skipped",
       "(f9.2,f8.2,1x,a1)",
       "latlon",
       "    37.25 -108.50\n\n   \n    38.75 -107.25 *\n\n",
       {{37.25f, -108.5f, ' '}, {38.75f, -107.25f, '*'}},
       {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A failed read shows the captured console, which holds the reader's own message.
    ASSERT_FALSE(grid(c.text, c.format, c.order).has_value()) << con_.text();
    // Blank lines make no points here: the first case has five lines but three points.
    ASSERT_EQ(grid_.count(), static_cast<int>(c.points.size()));
    for (int k = 1; k <= grid_.count(); ++k) {
      const Pt &p = c.points[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(grid_.points(k).lat, p.lat) << k;
      EXPECT_EQ(grid_.points(k).lon, p.lon) << k;
      EXPECT_EQ(grid_.points(k).flag, p.flag) << k;
    }
    // raw() gives the whole process list, so both its length and its order are checked.
    EXPECT_EQ(grid_.process.raw(), c.process);
    // Even after a successful read, unit 10 must not stay connected.
    EXPECT_FALSE(vok::rl::is_open(10));
  }
}

// A user format fills the 13-character label from the line, while free-form leaves it blank. The
// console reports 2 points read but 1 to process, because only the first line carries '*'.
TEST_F(Lists, CoordinateLabelsAndCounts) {
  ASSERT_FALSE(grid("    37.25 -108.50 *\n    38.75 -107.25  \n", "(f9.2,f8.2,1x,a1)", "latlon"));
  EXPECT_EQ(grid_.points(1).label, "    37.2     ");
  EXPECT_EQ(con_.text(), "\n Climate variable lat-lon file opened            ==> coords.txt\n"
                         " Total number of climate grid points read        ==>     2\n"
                         " Number of climate grid points to process        ==>     1\n");
  ASSERT_FALSE(grid("37.25 -108.5\n", "*", "latlon"));
  EXPECT_EQ(grid_.points(1).label, std::string(13, ' '));
}

// Every case runs with mxg = 2, so the three-point file hits the limit. Unreadable or empty files
// end as fatal, a bad order or out-of-range coordinate as validation, and too many points as
// limit.
TEST_F(Lists, CoordinateFaults) {
  // Closing sentence that follows each out-of-range message.
  const std::string limits = " Latitude must be within -90 to 90 and longitude within -360 "
                             "to 360. Fix it!\n";
  struct Case {
    const char *what;
    std::string format, order, text, message;
    EndKind kind;
  } cases[] = {
      {"a letter in a number", "(f9.2,f8.2)", "latlon", "    37.25 -108.50\n    38.x5 -107.25\n",
       "\n ERROR READING GRID COORDINATES FILE:     38.x5 -107.25", EndKind::fatal},
      {"free-form line with one number", "*", "latlon", "37.25 -108.5\n38.75\n-107.25\n",
       "\n ERROR READING GRID COORDINATES FILE: 38.75 ", EndKind::fatal},
      {"free-form words", "*", "latlon", "latitude longitude\n",
       "\n ERROR READING GRID COORDINATES FILE: latitude longitude", EndKind::fatal},
      {"empty file", "*", "latlon", "",
       "\n ERROR READING GRID COORDINATES FILE: coords.txt (no grid point)\n", EndKind::fatal},
      {"only blank lines, free-form", "*", "latlon", "\n  \n",
       "\n ERROR READING GRID COORDINATES FILE: coords.txt (no grid point)\n", EndKind::fatal},
      {"an order that is neither", "*", "latlong", "37.25 -108.5\n",
       "\n Inadmissible Lat-Lon coordinates order: latlong. Must be latlon or lonlat. Fix it!\n",
       EndKind::validation},
      // Lines are counted with the blank ones.
      {"lonlat on a lat-lon file", "(f9.2,f8.2)", "lonlat", "\n    37.25 -108.50\n",
       "\n Inadmissible grid point coordinates on line 2 of coords.txt: latitude -108.5, "
       "longitude 37.25\n >     37.25 -108.50\n" + limits,
       EndKind::validation},
      {"a longitude beyond 360", "*", "latlon", "1 2\n37.25 -360.5\n",
       "\n Inadmissible grid point coordinates on line 2 of coords.txt: latitude 37.25, "
       "longitude -360.5\n > 37.25 -360.5\n" + limits,
       EndKind::validation},
      {"a value that is not a number", "*", "latlon", "nan 2\n",
       "\n Inadmissible grid point coordinates on line 1 of coords.txt: latitude nan, "
       "longitude 2\n > nan 2\n" + limits,
       EndKind::validation},
      {"an infinite value", "(f9.2,f8.2)", "latlon", "    37.25     Inf\n",
       "longitude inf\n", EndKind::validation},
      {"three points, two allowed", "*", "latlon", "1 2\n3 4\n5 6\n",
       "\n > You are trying to read in more than the maximum allowable grid points:       2\n"
       " > The program will not work. Reduce the number of grid points to this maximum or\n"
       " > get Ix to enlarge the maximum number to process. Say PLEASE and buy Ix a beer.\n",
       EndKind::limit},
  };
  // Only the console text written since `before` is searched, so an earlier case's message cannot
  // satisfy a later case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = con_.text().size();
    const auto end = grid(c.text, c.format, c.order, 2);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, c.kind);
    const std::string out = con_.text().substr(before);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  // A missing file.
  vok::rl::close_all();
  // The name is padded to 50 characters with fixlen, as a fixed-length character variable would
  // hold it. The message echoes it padded, then a newline.
  try {
    vok::open_grid_file(vok::rl::fixlen("nocoords.txt", 50));
    FAIL() << "no end";
  } catch (const vok::RunEnd &e) {
    EXPECT_EQ(e.kind, EndKind::fatal);
  }
  EXPECT_NE(con_.text().find("\n ERROR FINDING GRID COORDINATES FILE: " +
                             vok::rl::fixlen("nocoords.txt", 50) + "\n"),
            std::string::npos);
}

// A coordinate the line does not hold stops the run naming the file, the line, the grid
// point and the field, where it would read as 0 and move the point: a field that is blank
// while the line is not, that holds a sign or a point but no digit, or that a free-form "/"
// leaves unread; first and last lines, both orders. A format that reads fewer than the two
// numbers is named as the fault instead.
TEST_F(Lists, CoordinatesThatAreNotWritten) {
  const std::string user = "(f9.2,f8.2,1x,a1)";
  // Builds the closing line that names the format in force, so each case's message ends with its
  // own format.
  const auto rule = [](const std::string &format) {
    return " > Every line holds the latitude and the longitude of its grid point under the "
           "format " +
           format + ". Fix it!\n";
  };
  // Closing line used when the format itself reads fewer than two numbers, naming the parameter
  // file rather than the coordinate file.
  const std::string short_format = " > The format on line 4 of the runtime parameter file must "
                                   "read the latitude and the longitude (and may read the flag) "
                                   "from one line. Fix it!\n";
  const std::string no_digit = "holds a sign or a point but no digit:\n";
  // message is everything expected after the head line.
  struct Case {
    const char *what;
    std::string format, order, text, message; // message after the file's line
  } cases[] = {
      {"a latitude of \"-\" on the first line", user, "latlon",
       "        -  -110.00 *\n    40.00 -108.50 *\n",
       " > Line 1 (grid point 1): the latitude field " + no_digit + " >         -  -110.00 *\n" +
           rule(user)},
      {"a blank latitude with the longitude present", user, "latlon",
       "          -110.00 *\n    40.00 -108.50 *\n",
       " > Line 1 (grid point 1): the latitude field is blank:\n >           -110.00 *\n" +
           rule(user)},
      {"a longitude of \".\" on the last line, after a blank line", user, "latlon",
       "    40.00 -110.00 *\n\n    41.50       . *\n",
       " > Line 3 (grid point 2): the longitude field " + no_digit + " >     41.50       . *\n" +
           rule(user)},
      {"a blank longitude on the last line", "(f9.2,f8.2)", "latlon",
       "    40.00 -110.00\n    41.50\n",
       " > Line 2 (grid point 2): the longitude field is blank:\n >     41.50\n" +
           rule("(f9.2,f8.2)")},
      {"lonlat: the first field is the longitude", "(2f10.4)", "lonlat", "        -.   37.2500\n",
       " > Line 1 (grid point 1): the longitude field " + no_digit + " >         -.   37.2500\n" +
           rule("(2f10.4)")},
      {"free-form, a latitude of \"-\" on the first line", "*", "latlon", "- -110\n40 -108.5\n",
       " > Line 1 (grid point 1): the latitude field " + no_digit + " > - -110\n" + rule("*")},
      {"free-form, \"-.\" on the last line", "*", "latlon", "40 -110\n41.5 -.\n",
       " > Line 2 (grid point 2): the longitude field " + no_digit + " > 41.5 -.\n" + rule("*")},
      {"free-form, a null value", "*", "latlon", "40 -110\n41.5,,\n",
       " > Line 2 (grid point 2): the longitude field is blank:\n > 41.5,,\n" + rule("*")},
      {"free-form, a null latitude", "*", "latlon", ",-110\n",
       " > Line 1 (grid point 1): the latitude field is blank:\n > ,-110\n" + rule("*")},
      {"free-form, a \"/\" between the numbers", "*", "latlon", "40 / -110\n",
       " > Line 1 (grid point 1): the longitude field is not read: a \"/\" ends the line's "
       "values before it:\n > 40 / -110\n" +
           rule("*")},
      {"a format that reads one number", "(f9.2)", "latlon", "    37.25 -108.50\n",
       " > Line 1 (grid point 1): the coordinate read format (f9.2) reads only 1 of the 2 "
       "coordinates.\n" +
           short_format},
      {"a format that reads one number per line, after a blank line", "(f9.2/f8.2)", "latlon",
       "\n    37.25 -108.50\n",
       " > Line 2 (grid point 1): the coordinate read format (f9.2/f8.2) reads only 1 of the 2 "
       "coordinates.\n > Its \"/\" ends the line's values there and calls for the other from "
       "a next line.\n" +
           short_format},
      {"a format that starts with a \"/\"", "(/f9.2,f8.2)", "latlon", "    37.25 -108.50\n",
       " > Line 1 (grid point 1): the coordinate read format (/f9.2,f8.2) reads none of the 2 "
       "coordinates.\n > Its \"/\" ends the line's values there and calls for the other from "
       "a next line.\n" +
           short_format},
  };
  // The comparison at 742 is exact from the head onward, so nothing may follow the expected text.
  // If the head is absent, the whole output is compared so the failure shows it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = con_.text().size();
    const auto end = grid(c.text, c.format, c.order);
    // Every case here ends as validation, including the faulty formats.
    EXPECT_EQ(end, std::optional<EndKind>(EndKind::validation));
    const std::string out = con_.text().substr(before);
    const std::string head = "\n ERROR IN GRID COORDINATES FILE: coords.txt\n";
    const std::size_t at = out.find(head);
    EXPECT_EQ(at == std::string::npos ? out : out.substr(at), head + c.message);
  }
}

// A well-formed header record with its fields in fixed columns, reused by several tests as the
// baseline line.
const std::string plain =
    "CO    CO021    PSME   1176  1963   37 12  -108 30   CO021 Schulman Old Tree Number 1 Mesa "
    "Verde";

// Five records: plain, indented by 8, a southern line ending in CR LF, minus-zero degrees, and the
// blank line left by the trailing "\n\n".
TEST_F(Lists, HeaderRecords) {
  // Longer than 40 characters, so the stored site name is cut to 40.
  const std::string name = "CO033 El Dorado Canyon with a longer name than fits";
  const std::string indented =
      "        CO    CO033    PSME   1610  1964   39 56  -105 17   " + name;
  const std::string south = "NZ    NZ001    LIBI   1500  1990  -33 30   170 05   NZ001 South";
  const std::string minus_zero = "EC    EC001    CEDR   1800  1999   -0 30   -78 15   EC001 Zero";
  ASSERT_FALSE(headers(plain + "\n" + indented + "\n" + south + "\r\n" + minus_zero + "\n\n"))
      << con_.text();
  ASSERT_EQ(hdrs_.count(), 5);

  // text holds the record's first 80 columns padded to 90. site is the two-letter code, two
  // blanks, then the name.
  const vok::ChronologyHeader &a = hdrs_.records(1);
  EXPECT_EQ(a.text, vok::rl::fixlen(plain.substr(0, 80), 90));
  EXPECT_EQ(a.site, vok::rl::fixlen("CO  CO021 Schulman Old Tree Number 1 Mesa Verde", 90));
  EXPECT_EQ(a.first_year, 1176);
  EXPECT_EQ(a.last_year, 1963);
  // "37 12" gives 37 + 12/60 = 37.2. "-108 30" gives -108.5, so the minutes take the sign of the
  // degrees.
  EXPECT_FLOAT_EQ(a.lat, 37.2f);
  EXPECT_FLOAT_EQ(a.lon, -108.5f);

  // Indented by 8: read 8 columns further right; the site name holds 40 characters.
  const vok::ChronologyHeader &b = hdrs_.records(2);
  // The 8-column indent is skipped, so text starts at the code.
  EXPECT_EQ(b.text, vok::rl::fixlen(indented.substr(8, 80), 90));
  EXPECT_EQ(b.site, vok::rl::fixlen("CO  " + name.substr(0, 40), 90));
  EXPECT_EQ(b.first_year, 1610);
  // 39 + 56/60, about 39.933, compared with a float tolerance.
  EXPECT_FLOAT_EQ(b.lat, 39.0f + 56.0f / 60.0f);
  EXPECT_FLOAT_EQ(b.lon, -105.0f - 17.0f / 60.0f);

  // Southern Hemisphere: years one higher.
  const vok::ChronologyHeader &c = hdrs_.records(3);
  // Negative latitude degrees shift both years by one: 1500-1990 become 1501-1991. The latitude is
  // -33 - 30/60 = -33.5.
  EXPECT_EQ(c.first_year, 1501);
  EXPECT_EQ(c.last_year, 1991);
  EXPECT_EQ(c.lat, -33.5f);
  EXPECT_FLOAT_EQ(c.lon, 170.0f + 5.0f / 60.0f);

  // Degrees of minus zero count as north: no shift, minutes added.
  const vok::ChronologyHeader &d = hdrs_.records(4);
  // "-0" reads as 0, which is not negative. The minutes are added (0.5) and the years stay as
  // written.
  EXPECT_EQ(d.lat, 0.5f);
  EXPECT_EQ(d.first_year, 1800);
  EXPECT_EQ(d.lon, -78.25f);

  // A blank line is a header with years and coordinates 0.
  const vok::ChronologyHeader &e = hdrs_.records(5);
  // The blank line is kept as a record with zero years and coordinates rather than skipped.
  EXPECT_EQ(e.first_year, 0);
  EXPECT_EQ(e.last_year, 0);
  EXPECT_EQ(e.lat, 0.0f);

  // Working years: mxs + 1 rows, the headers' years, the span in the row after the last.
  EXPECT_EQ(hdrs_.working.rows(), 601);
  // Rows are mxs + 1, with one row per header holding its shifted years.
  EXPECT_EQ(hdrs_.working.first(3), 1501);
  EXPECT_EQ(hdrs_.working.last(3), 1991);
  // Row count()+1 = 6, one past the last header, takes the span of all the headers' years (here
  // 1176-1999).
  hdrs_.working.set(hdrs_.count() + 1, 1176, 1999);
  EXPECT_EQ(hdrs_.working.first(6), 1176);
  // After a row is altered, reset_working_years copies the stored years back: 1600 returns to
  // 1501, the shifted value, not the 1500 of the file.
  hdrs_.working.first(3) = 1600;
  vok::reset_working_years(hdrs_);
  EXPECT_EQ(hdrs_.working.first(3), 1501);
  EXPECT_FALSE(vok::rl::is_open(10));

  const std::string out = con_.text();
  // Both counts appear only when the list was read through, compare 883.
  EXPECT_NE(out.find(" Number of tree-ring header formats checked      ==>    5\n"
                     " Number of tree-ring headers formally read       ==>    5\n"),
            std::string::npos)
      << out;
}

// Every line is checked before the run stops, so one case must report faults on several lines,
// including the first and last. Line numbers count every line, the good ones too.
TEST_F(Lists, HeaderFaults) {
  struct Case {
    const char *what;
    std::string text;
    std::vector<std::string> messages;
    EndKind kind;
    // Capacity passed to rdhdrs: 4 suffices for the four lines of the first case, while 2 makes
    // three headers hit the limit.
    int mxs;
  } cases[] = {
      {"spacing error and numeric error, every line tested",
       plain + "\nCO    CO022    PSME   1176  1963   37x12  -108 30   x\n" +
           "CO    CO023    PSME   11x6  1963   37 12  -108 30   y\n" +
           "        CO    CO024    PSME   1176  1963  *37 12  -108 30   z\n",
       {"\n Header spacing test error:   XXXX      XXX    XX     XX    XX   X  XX    X  XXX\n"
        " Header line number      2: CO    CO022",
        "\n Header numeric read error:   XXXX      XXX    XX     XX    XX   X  XX    X  XXX\n"
        " Header line number      3: CO    CO023",
        " Header line number      4: CO    CO024",
        " Number of tree-ring header formats checked      ==>    4\n"
        "\n > Tree-ring header line errors have been encountered. Fix them both in the header "
        "file\n"
        " > and in the headers of the tree-ring series themselves.\n\n"},
       EndKind::header_errors,
       4},
      // Degrees and minutes without a digit, on the first and the last line and on an
      // indented line: every line is tested and named, then the run stops.
      {"degrees and minutes without a digit",
       "CO    CO021    PSME   1176  1963    - 12  -108 30   a\n" + plain + "\n" +
           "        CO    CO022    PSME   1176  1963   37  .  -108 30   b\n" + plain + "\n" +
           "CO    CO023    PSME   1176  1963   37 12    -. 30   c\n" +
           "CO    CO024    PSME   1176  1963   37 12  -108      d\n",
       {" Header line number      1: CO    CO021    PSME   1176  1963    - 12  -108 30   a",
        " > The latitude degrees field (columns 35-37) holds a sign or a point but no digit. "
        "Fix it!\n",
        " Header line number      3: CO    CO022    PSME   1176  1963   37  .  -108 30   b",
        " > The latitude minutes field (columns 47-48) holds a sign or a point but no digit. "
        "Fix it!\n",
        " > The longitude degrees field (columns 43-46) holds a sign or a point but no digit. "
        "Fix it!\n",
        " Header line number      6: CO    CO024    PSME   1176  1963   37 12  -108      d",
        " > The longitude minutes field (columns 48-49) is blank. Fix it!\n"
        " Number of tree-ring header formats checked      ==>    6\n"
        "\n > Tree-ring header line errors have been encountered. Fix them both in the header "
        "file\n"
        " > and in the headers of the tree-ring series themselves.\n\n"},
       EndKind::header_errors,
       600},
      {"empty file",
       "",
       {"\n ERROR READING TREE-RING SERIES LIST FIlE: headers.txt (no header line)\n"},
       EndKind::fatal,
       2},
      {"three headers, two allowed",
       plain + "\n" + plain + "\n" + plain + "\n",
       {"\n > You are trying to read in more than the maximum allowable tree-ring series "
        "headers:       3\n"
        " > The program will not work. Reduce the number of tree-ring series headers to read "
        "in or\n"
        " > get Ix to enlarge the maximum number to process. Say PLEASE and buy Ix a beer.\n"},
       EndKind::limit,
       2},
  };
  // The text is matched by pieces, because between them the output holds the failing lines and
  // their markers.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = con_.text().size();
    const auto end = headers(c.text, c.mxs);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, c.kind);
    const std::string out = con_.text().substr(before);
    for (const std::string &m : c.messages)
      EXPECT_NE(out.find(m), std::string::npos) << m << "\n---\n" << out;
    // A stopped run never reports headers as formally read.
    EXPECT_EQ(out.find("formally read"), std::string::npos);
  }
}

// rdhdrs stops before decoding when any line fails its check, so decode_header_line is called
// directly. Each bad line must return false, while the plain one returns true.
TEST(HeaderLine, SecondPassFailureIsReported) {
  // The check accepts what the reader reads, so a line only fails to decode when it was
  // not checked; decoding refuses it rather than storing zeros.
  vok::ChronologyHeader h;
  EXPECT_FALSE(vok::decode_header_line("CO    CO023    PSME   11x6  1963   37 12  -108 30   y", h));
  EXPECT_FALSE(vok::decode_header_line("CO    CO023    PSME   1176  1963    - 12  -108 30   y", h));
  EXPECT_FALSE(
      vok::decode_header_line("        CO    CO023    PSME   1176  1963   37 12  -108  .   y", h));
  EXPECT_TRUE(vok::decode_header_line(plain, h));
}

// The location codes the dialogue takes from the header list before the list is read:
// columns 1-2, or 9-10 of a line indented by 8; none from a name that is not a regular file.
// A file whose reads keep failing (/proc/self/mem fails at offset 0, which is never mapped)
// ends the list instead of giving blank lines for ever: read in a child that an alarm ends.
TEST_F(Lists, HeaderListSites) {
  // Three lines: plain with CR LF, NZ indented by 8 (code from columns 9-10), and a blank line
  // that yields two blanks.
  write_file(dir_ / "headers.txt",
             plain + "\r\n        NZ    NZ001    LIBI   1500  1990  -33 30   170 05   NZ001\n\n");
  // A folder exists under the name but is not a regular file, so it must give no codes.
  fs::create_directory(dir_ / "folder");
  const struct {
    const char *name;
    std::vector<std::string> sites;
  } cases[] = {
      {"headers.txt   ", {"CO", "NZ", "  "}},
      {"missing.txt", {}},
      {"folder", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vok::header_list_sites(c.name), c.sites);
    // Reading the codes must not leave unit 10 connected.
    EXPECT_FALSE(vok::rl::is_open(10));
  }

  // Buffered output is flushed before forking so the child's copy of the buffers holds none of it.
  std::fflush(nullptr);
  // The child reads the failing file. If the reader loops, the 20-second alarm kills the child and
  // WIFEXITED is false. An empty result exits 0, so only that passes.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);
    ::_exit(vok::header_list_sites("/proc/self/mem").empty() ? 0 : 1);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  // The parent waits, so a hanging read fails the test instead of hanging it.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "wait status " << raw;
}

// The limit exits as a whole run with tiny limits: two grid points, two headers.
TEST_F(Lists, TinyLimitRuns) {
  // Runs the whole program through recmain, with the console answers fed in, so the limit exit is
  // checked together with its message and the program's closing line.
  struct Case {
    const char *what;
    std::string coords, headers, message;
  } cases[] = {
      {"a third grid point", "1 2\n3 4\n5 6\n", plain + "\n",
       " > You are trying to read in more than the maximum allowable grid points:       2\n"},
      {"a third header", "1 2\n", plain + "\n" + plain + "\n" + plain + "\n",
       " > You are trying to read in more than the maximum allowable tree-ring series headers:  "
       "     3\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *f : {"climate.txt", "params.txt"})
      fs::copy_file(fixtures / f, dir_ / f, fs::copy_options::overwrite_existing);
    // The fixture reads its coordinates with a user format; use free-form here.
    std::string params = read_file(dir_ / "params.txt");
    // The 17-character user format is replaced by '*' padded with 16 blanks, keeping the record's
    // width so the fields after it stay in their columns.
    params.replace(params.find("(f9.2,f8.2,1x,a1)"), 17, "*                ");
    write_file(dir_ / "params.txt", params);
    write_file(dir_ / "coords.txt", c.coords);
    write_file(dir_ / "headers.txt", c.headers);
    const std::size_t before = con_.text().size();
    // Replies to the dialogue in the order it asks, ending with the parameter file name.
    con_.feed("\n\n\n\ny\nparams.txt\n");
    const int status = vok::recmain(vok::Limits{2, 180, 2100, 2, 30, 0, 10});
    // A limit exit ends the run with status 1.
    EXPECT_EQ(status, 1);
    const std::string out = con_.text().substr(before);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_NE(out.find(" \n*** Exit VOK_r4k1m7x_ZADovi ***\n"), std::string::npos);
  }
}

// The real Colorado network: 42 grid points and 53 headers.
TEST_F(Lists, ColoradoNetwork) {
  const fs::path data = repo / ".." / "shared" / "data" / "colorado";
  // Skipped, not failed, where the real data is absent.
  if (!fs::exists(data / "headers_co.txt"))
    GTEST_SKIP() << "real data not found at ../shared/data/colorado from the repository root";
  // Copied so the file is opened by the same relative name as in the other tests.
  write_file(dir_ / "coords.txt", read_file(data / "coords_co.txt"));
  vok::open_grid_file("coords.txt");
  // A flagless user format with capacity 50, so all 42 points are read and every one is processed.
  vok::rdgrid("(2f10.4)", "latlon", 50, grid_);
  ASSERT_EQ(grid_.count(), 42);
  EXPECT_EQ(grid_.process.size(), 42);
  EXPECT_FLOAT_EQ(grid_.points(1).lat, 40.92f);
  EXPECT_FLOAT_EQ(grid_.points(1).lon, -106.33f);

  // rdhdrs takes the full path directly, with no copy.
  vok::rdhdrs((data / "headers_co.txt").string(), 600, hdrs_);
  ASSERT_EQ(hdrs_.count(), 53);
  EXPECT_EQ(hdrs_.records(1).site,
            vok::rl::fixlen("CO  CO Schulman Old Trees (Navaho Canyon)", 90));
  EXPECT_EQ(hdrs_.records(1).first_year, 1855);
  EXPECT_FLOAT_EQ(hdrs_.records(1).lat, 37.2f);
  EXPECT_FLOAT_EQ(hdrs_.records(1).lon, -108.5f);
}

} // namespace
