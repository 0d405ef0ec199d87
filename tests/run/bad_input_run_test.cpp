// Whole runs on inputs with one fault each: the run stops with a message that names the
// file, the line and the value at fault, or, where a fault only touches part of the data,
// leaves that part out and the rest of the run exactly as without the fault. The inputs
// are the Test-loop fixture (tests/fixtures/tests: two of three grid points processed,
// 1921-1960), each changed in one place.
#include <algorithm>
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
using vok::test::lines_of;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "tests";
const std::string use_params = "\n\n\n\ny\nparams.txt\n";
const std::string exit_pause = "*** Exit VOK_r4k1m7x_ZADovi ***";
const std::string fatal_pause = "*** Fatal Exit VOK_r4k1m7x_ZADovi ***";
const char *const inputs[] = {"params.txt", "climate.txt", "coords.txt",
                              "headers.txt", "CO.crns",    "NZ.crns"};

// One change to an input file: line `line` (from 1) replaced by `text`, or `text`
// inserted before it.
struct Edit {
  std::string file;
  int line;
  std::string text;
  bool insert = false;
};


// The fixture inputs in `dir`, with the edits applied.
void prepare(const ScratchDir &dir, const std::vector<Edit> &edits) {
  std::map<std::string, std::vector<std::string>> files;
  for (const char *f : inputs)
    files[f] = lines_of(read_file(fixtures / f));
  for (const Edit &e : edits) {
    auto &lines = files.at(e.file);
    const auto at = lines.begin() + (e.line - 1);
    if (e.insert)
      lines.insert(at, e.text);
    else
      *at = e.text;
  }
  for (const auto &[name, lines] : files) {
    std::string text;
    for (const std::string &l : lines)
      text += l + "\n";
    write_file(dir / name, text);
  }
}

// Every file the run wrote (the inputs and the captured streams left out), by name.
std::map<std::string, std::string> outputs(const ScratchDir &dir) {
  std::map<std::string, std::string> files;
  for (const auto &e : fs::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    if (n.rfind("vok_std", 0) == 0 || std::find(std::begin(inputs), std::end(inputs), n) !=
                                          std::end(inputs) || !e.is_regular_file())
      continue;
    files[n] = read_file(e.path());
  }
  return files;
}

struct Baseline {
  std::string out;
  std::map<std::string, std::string> files;
};

// The fixture run without a fault, once.
const Baseline &baseline() {
  static const Baseline b = [] {
    ScratchDir dir;
    prepare(dir, {});
    const auto r = run_program(boot_exe, dir, use_params);
    EXPECT_EQ(r.status, 0) << r.out;
    return Baseline{r.out, outputs(dir)};
  }();
  return b;
}

enum class Ending {
  validation, // the message, the one-blank pause; status 1
  fatal,      // the message, then the fatal exit line; status 1
  unchanged,  // the normal end, console and every file as the run without the fault
  listing,    // the normal end, the message in the run listing
  skipped,    // the normal end; grid point 1 left out, grid point 3 as without the fault
  month_skipped, // "MON": the normal end; May of grid point 1 left out, its other months kept
};

// Line n (from 1) of a fixture file.
std::string fixture_line(const std::string &file, int n) {
  return lines_of(read_file(fixtures / file)).at(static_cast<std::size_t>(n - 1));
}

TEST(BadInputRun, EachFaultGetsItsMessage) {
  const std::string p = "params.txt";
  const std::string c = "coords.txt";
  const std::string f = "climate.txt";
  // The runtime parameters line with MINS 3: the third chronology lies in New Zealand.
  std::string mins3 = fixture_line(p, 20);
  mins3.replace(11, 5, "    3");
  std::string nan_value = fixture_line(f, 10); // grid point 1, 1929
  nan_value.replace(5, 7, "    NaN");
  // Grid point 1 with the same June, July and August in every calibration year (1941-1960,
  // lines 22-41): its JJA predictand is constant.
  std::vector<Edit> dry;
  for (int n = 22; n <= 41; ++n) {
    std::string l = fixture_line(f, n);
    for (int m = 6; m <= 8; ++m)
      l.replace(static_cast<std::size_t>(5 + 7 * (m - 1)), 7, "  50.00");
    dry.push_back({f, n, l});
  }
  // The same for May alone, in a "MON" run.
  std::vector<Edit> dry_may = {{p, 10, "MONDJFMAMJJASONDJFMAMJJA"}, {p, 11, "111"}};
  for (int n = 22; n <= 41; ++n)
    dry_may.push_back({f, n, fixture_line(f, n).replace(5 + 7 * 4, 7, "  50.00")});
  const std::string limits =
      " Latitude must be within -90 to 90 and longitude within -360 to 360. Fix it!\n";
  struct Case {
    const char *what;
    std::vector<Edit> edits;
    std::string message;
    Ending ending;
  } cases[] = {
      // Coordinates.
      {"a coordinate order that is neither",
       {{p, 5, "lat-lo"}},
       "\n Inadmissible Lat-Lon coordinates order on line 5 of params.txt: lat-lo.\n"
       " Must be latlon or lonlat. Fix it!\n",
       Ending::validation},
      {"lonlat on a lat-lon file",
       {{p, 5, "lonlat"}},
       "\n Inadmissible grid point coordinates on line 1 of coords.txt: latitude -108.5, "
       "longitude 37.25\n >     37.25 -108.50 *\n" +
           limits,
       Ending::validation},
      {"a latitude beyond 90",
       {{c, 3, "    95.00 -105.50 *"}},
       "\n Inadmissible grid point coordinates on line 3 of coords.txt: latitude 95, "
       "longitude -105.5\n >     95.00 -105.50 *\n" +
           limits,
       Ending::validation},
      {"the order in capitals", {{p, 5, "LATLON"}}, "", Ending::unchanged},
      {"blank lines in the coordinate file",
       {{c, 2, "", true}, {c, 5, "   ", true}},
       "",
       Ending::unchanged},
      // The climate AR model period.
      {"AR model period 3",
       {{p, 9, "3"}},
       "\n Inadmissible climate AR model period on line 9 of params.txt: 3.\n"
       " Must be 1 (calibration period) or 2 (entire record). Fix it!\n",
       Ending::validation},
      // The climate field file: block 3 (lines 83-123) with two years swapped, a value
      // that is not a number.
      {"swapped years in a block",
       {{f, 85, fixture_line(f, 86)}, {f, 86, fixture_line(f, 85)}},
       "\n ERROR IN CLIMATE FIELD FILE: climate.txt\n"
       " > Grid point 3: line 85 holds the year 1923 where 1922 is due.\n"
       " > Every block holds a title line and the years 1921 to 1960 in order, as the first "
       "block does. Fix it!\n",
       Ending::validation},
      {"a value that is not a number",
       {{f, 10, nan_value}},
       "\n ERROR IN CLIMATE FIELD FILE: climate.txt\n"
       " > Grid point 1, year 1929, month 1 (line 10): the value nan is not a finite number "
       "within 1.0E+30 in size. Fix it!\n",
       Ending::validation},
      {"a blank line inside the first block",
       {{f, 5, "", true}},
       "\n ERROR IN CLIMATE FIELD FILE: climate.txt\n"
       " > Line 5 is blank inside the first block, after the year 1923. Fix it!\n",
       Ending::validation},
      // A calibration period too short once it starts with the seasonal data.
      {"a calibration period of two years",
       {{p, 7, "1959 1960"}},
       "\n Calibration period  1959  1960 holds 2 years of seasonal climate (its first year is"
       "  1959): at least 3 are needed. Fix it!\n",
       Ending::validation},
      {"a calibration period cut to two years by a previous-year season",
       {{p, 7, "1900 1922"}, {p, 11, "0000011300000000"}},
       "\n Calibration period  1900  1922 holds 1 years of seasonal climate (its first year is"
       "  1922): at least 3 are needed. Fix it!\n",
       Ending::validation},
      // A radius of 10000 km or more prints in a field widened for it.
      {"the LESS THEN line beyond 10000 km",
       {{p, 20, mins3}},
       "   ==> LESS THEN   3 SERIES FOUND WITHIN 10000 KM RADIUS, ADD 50 KM\r\n"
       "   ==> LESS THEN   3 SERIES FOUND WITHIN 10050 KM RADIUS, ADD 50 KM\r\n",
       Ending::listing},
      // A constant predictand: the point is skipped, the other goes on.
      {"a predictand constant over the calibration years", dry,
       "\n GRID POINT     1 JJA: PREDICTAND CONSTANT OVER THE CALIBRATION PERIOD  1941  1960, "
       "NOT RECONSTRUCTED\n",
       Ending::skipped},
      {"one month of MON constant over the calibration years", dry_may,
       "\n GRID POINT     1 MAY: PREDICTAND CONSTANT OVER THE CALIBRATION PERIOD  1941  1960, "
       "NOT RECONSTRUCTED\n",
       Ending::month_skipped},
      // Inputs that are not files.
      {"a folder as the climate field file",
       {{p, 1, "folder"}},
       "\n ERROR FINDING GRIDDED PDSI DATA FILE: folder" + std::string(44, ' ') + "\n",
       Ending::fatal},
      {"a device as the header list",
       {{p, 6, "/dev/zero"}},
       "\n ERROR FINDING TREE-RING SERIES LIST FIlE: /dev/zero" + std::string(31, ' ') + "\n",
       Ending::fatal},
  };
  const Baseline &base = baseline();
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    prepare(dir, k.edits);
    fs::create_directory(dir / "folder");
    const auto r = run_program(boot_exe, dir, use_params);
    if (k.ending == Ending::listing) {
      EXPECT_EQ(r.status, 0) << r.out;
      const auto files = outputs(dir);
      const auto listing = std::find_if(files.begin(), files.end(), [](const auto &e) {
        return e.first.ends_with("_out.txt");
      });
      ASSERT_NE(listing, files.end());
      EXPECT_EQ(count_of(listing->second, k.message), 2) << "once for each grid point";
      EXPECT_EQ(count_of(listing->second, "*** KM"), 0);
      EXPECT_EQ(count_of(listing->second, "****"), 0);
      continue;
    }
    const auto at = r.out.find(k.message);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string tail = r.out.substr(at + k.message.size());
    switch (k.ending) {
    case Ending::validation:
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(tail, " \n");
      break;
    case Ending::fatal:
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(tail, fatal_pause + "\n");
      break;
    case Ending::listing:
      break;
    case Ending::month_skipped: {
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(tail.ends_with(" \n" + exit_pause + "\n")) << tail;
      EXPECT_EQ(count_of(r.out, "PREDICTAND CONSTANT"), 1);
      // The CRSQ summary row of grid point 1: the missing code in May only.
      const auto files = outputs(dir);
      const std::string pre = "PDSI_MON_00500_002_90cl_1.00wgt_AR_";
      ASSERT_TRUE(files.contains(pre + "mon_crsq.txt"));
      const auto rows = lines_of(files.at(pre + "mon_crsq.txt"));
      ASSERT_EQ(rows.size(), 3u);
      std::istringstream row(rows[1]);
      std::vector<std::string> v;
      for (std::string x; row >> x;)
        v.push_back(x);
      ASSERT_EQ(v.size(), 14u);
      EXPECT_EQ(v[0] + " " + v[1], "37.25 -108.50");
      for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(v[static_cast<std::size_t>(m + 1)] == "-9.990", m == 5) << m;
      break;
    }
    case Ending::skipped: {
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(tail.ends_with(" \n" + exit_pause + "\n")) << tail;
      // Only grid point 3's summary line follows, as in the run without the fault.
      const std::string line3 = "\n     2     3  40.00 -105.50  JJA ";
      const auto at3 = base.out.find(line3);
      ASSERT_NE(at3, std::string::npos);
      EXPECT_EQ(tail, base.out.substr(at3 + 1));
      EXPECT_EQ(count_of(r.out, "\n     1     1  37.25"), 0);
      const auto files = outputs(dir);
      ASSERT_EQ(files.size(), base.files.size());
      for (const auto &[name, text] : base.files) {
        SCOPED_TRACE(name);
        const std::string &now = files.at(name);
        if (name.ends_with("_out.txt")) {
          // The listing: one line for the point, and grid point 3's part unchanged.
          EXPECT_EQ(count_of(now, "\r\n   ==> GRID POINT     1 JJA: PREDICTAND CONSTANT OVER "
                                  "THE CALIBRATION PERIOD  1941  1960, NOT RECONSTRUCTED\r\n"),
                    1);
          const std::string head3 = "   PDSI GRID POINT     3:";
          ASSERT_NE(now.find(head3), std::string::npos);
          EXPECT_TRUE(now.substr(now.find(head3)) == text.substr(text.find(head3)));
          EXPECT_EQ(count_of(now, "SCREEN TREE RINGS"), count_of(text, "SCREEN TREE RINGS") / 2);
        } else if (name.ends_with("_stat.txt") || name.ends_with("_screen.txt") ||
                   name.ends_with("_used.txt") || name.ends_with("_param.txt")) {
          // Result files: grid point 1's lines are gone, the others are the same, in order.
          const auto was = lines_of(text);
          auto from = was.begin();
          for (const std::string &l : lines_of(now)) {
            from = std::find(from, was.end(), l);
            ASSERT_NE(from, was.end()) << l;
            ++from;
          }
        }
      }
      break;
    }
    case Ending::unchanged: {
      EXPECT_EQ(r.status, 0);
      // The echo of line 5 shows the order as written; everything else is the same.
      std::string out = r.out;
      if (const auto echo = out.find("==> LATLON"); echo != std::string::npos)
        out.replace(echo, 10, "==> latlon");
      EXPECT_EQ(out, base.out);
      const auto files = outputs(dir);
      EXPECT_EQ(files.size(), base.files.size());
      for (const auto &[name, text] : base.files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(files.contains(name));
        EXPECT_TRUE(files.at(name) == text);
      }
      break;
    }
    }
  }
}

// A UTF-8 site name typed in the header creation reaches the console, and the header
// file, byte for byte: it is not encoded a second time.
TEST(BadInputRun, Utf8SiteNamePassesThroughTheConsole) {
  ScratchDir dir;
  const std::string name = "Pe\xC3\xB1"
                           "asco Ridge";
  std::string input = "\ny\n"; // past the box, then create headers
  for (const std::string x : {"US", "PENASC", "PIPO", "1650", "1990", "36", "10", "-105", "30",
                              name.c_str(), "/"})
    input += x + "\n";
  const auto r = run_program(boot_exe, dir, input);
  EXPECT_EQ(r.status, 0) << r.out;
  // The reply's echo and the header line saved.
  EXPECT_EQ(count_of(r.out, "==> " + name + "\n"), 1) << r.out;
  EXPECT_EQ(count_of(r.out, "\xC3\x83"), 0) << "a byte encoded twice";
  EXPECT_NE(read_file(dir / "headerfile.txt").find("-105 30   " + name), std::string::npos);
  // The program's own inverted exclamation mark is still UTF-8 on the console.
  EXPECT_EQ(count_of(r.out, " Note that latitudes between 0-90\xC2\xA1S must be negative\n"), 1);
}

} // namespace
