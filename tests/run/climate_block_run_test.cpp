// Whole runs of the example network (examples/network) with only grid point 1 processed
// and the calibration period 1926-1980, on climate files whose first block (1851-2000,
// lines 1-151) is cut short by a damaged line: the count of the climate years would end
// there and the run would go on with a shorter record. The run stops at the Test's set-up
// naming the line instead, and writes no result file. A clean one-block file with blank
// lines at its end runs exactly as the four-block file does. A year line of any block that
// does not fill its value fields (cut short, or a field left blank) stops the run naming
// the line and its year, where its missing values would have been read as 0.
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
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::lines_of;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path example = fs::path(VOK_SOURCE_DIR) / "examples" / "network";
const char *const inputs[] = {"params.txt",  "climate.txt", "coords.txt",
                              "headers.txt", "SY.crns",     "answers.txt"};


std::string crlf(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines)
    text += l + "\r\n";
  return text;
}

// The example's inputs in `dir`: grid point 1 alone flagged, calibration 1926-1980, and
// `climate` as the climate field file.
void prepare(const ScratchDir &dir, const std::vector<std::string> &climate) {
  for (const char *f : inputs)
    fs::copy_file(example / f, dir / f);
  auto coords = lines_of(read_file(example / "coords.txt"));
  for (std::size_t i = 1; i < coords.size(); ++i)
    std::replace(coords[i].begin(), coords[i].end(), '*', ' ');
  write_file(dir / "coords.txt", crlf(coords));
  auto params = lines_of(read_file(example / "params.txt"));
  params.at(6).replace(0, 9, "1926 1980");
  write_file(dir / "params.txt", crlf(params));
  write_file(dir / "climate.txt", crlf(climate));
}

// The files of `dir` other than the inputs and the captured streams.
std::map<std::string, std::string> outputs(const ScratchDir &dir) {
  std::map<std::string, std::string> files;
  for (const auto &e : fs::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    if (n.rfind("vok_std", 0) == 0 ||
        std::find(std::begin(inputs), std::end(inputs), n) != std::end(inputs))
      continue;
    files[n] = read_file(e.path());
  }
  return files;
}

TEST(ClimateBlockRun, FirstBlockCutShortIsNamed) {
  const auto four = lines_of(read_file(example / "climate.txt"));
  ASSERT_EQ(four.size(), 604u);
  const std::vector<std::string> one(four.begin(), four.begin() + 151);
  const std::string answers = read_file(example / "answers.txt");

  // Value `m` (1-12) of the year line `l` replaced by `text` (7 characters).
  const auto value = [](std::string l, int m, const std::string &text) {
    return l.replace(static_cast<std::size_t>(5 + 7 * (m - 1)), 7, text);
  };
  const std::string stars_1990 = value(four[140], 2, "*******");
  const std::string damaged_2000 = value(four[150], 12, "  5O.00");
  auto stars = four;
  stars[140] = stars_1990;
  auto swapped = four;
  std::swap(swapped[145], swapped[146]);
  auto last = one;
  last[150] = damaged_2000;
  auto last_of_block = four;
  last_of_block[150] = damaged_2000;
  auto trailing = one;
  trailing.insert(trailing.end(), {"", "   ", ""});

  const std::string head = "\n ERROR IN CLIMATE FIELD FILE: climate.txt\n > The first block "
                           "ends at line ";
  const std::string unreadable = "the line could not be read as a year line under the format "
                                 "(1x,i4,12f7.2):\n ";
  const std::string no_title = "\n > It is not the title of a next block either: ";
  struct Case {
    const char *what;
    std::vector<std::string> climate;
    std::string message; // empty: the run of the four-block file
  } cases[] = {
      {"asterisks in a value of the 1990 line", stars,
       head + "141, after the year 1989: " + unreadable + stars_1990 + no_title +
           "line 142 after it is not a year line of 1851, the first year. Fix it!\n"},
      {"the 1995 and 1996 lines swapped", swapped,
       head + "146, after the year 1994: its year 1996 is out of order:\n " + four[146] + no_title +
           "line 147 after it is not a year line of 1851, the first year. Fix it!\n"},
      {"a damaged last line of a one-block file", last,
       head + "151, after the year 1999: " + unreadable + damaged_2000 + no_title +
           "no year line of 1851, the first year, follows it. Fix it!\n"},
      {"a damaged last line of the first of four blocks", last_of_block,
       head + "151, after the year 1999: " + unreadable + damaged_2000 + no_title +
           "line 152 after it is not a year line of 1851, the first year. Fix it!\n"},
      {"a clean one-block file with blank lines at its end", trailing, ""},
  };

  ScratchDir base_dir;
  prepare(base_dir, four);
  const auto base = run_program(boot_exe, base_dir, answers);
  ASSERT_EQ(base.status, 0) << base.out;
  const auto base_files = outputs(base_dir);
  ASSERT_GE(base_files.size(), 10u);

  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    prepare(dir, c.climate);
    const auto r = run_program(boot_exe, dir, answers);
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, base.out);
      const auto files = outputs(dir);
      EXPECT_EQ(files.size(), base_files.size());
      for (const auto &[name, text] : base_files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(files.contains(name));
        EXPECT_TRUE(files.at(name) == text);
      }
      continue;
    }
    EXPECT_EQ(r.status, 1);
    // The message after the Test's echo, then the one-blank pause of a validation stop.
    const std::string echo = " Test:   1    PDSI  JJA    100";
    ASSERT_NE(r.out.find(echo), std::string::npos) << r.out;
    const std::string after = r.out.substr(r.out.find('\n', r.out.find(echo)) + 1);
    EXPECT_EQ(after, c.message + " \n");
    EXPECT_TRUE(outputs(dir).empty());
  }
}

// Whole runs of the example network, every point processed, on climate files damaged in a
// later block: the run stops at the point of the damaged line, naming the file, the line,
// its year and the month whose field the line does not fill (cut short, blank, or a sign or
// a point without a digit).
TEST(ClimateBlockRun, UnfilledValueFieldsStop) {
  const std::string original = read_file(example / "climate.txt");
  const auto four = lines_of(original);
  ASSERT_EQ(four.size(), 604u);
  // Line l of the file (1-based) is year 1850 + i of block b at l = 151 (b - 1) + 1 + i.
  auto cut_block3 = four;
  cut_block3[352] = cut_block3[352].substr(0, 5 + 3 * 7); // block 3, 1900, after 3 values
  // The file with the July field of block 2's year 1950 set to `field` (7 characters).
  const auto july_1950 = [&](const std::string &field) {
    auto lines = four;
    lines[251].replace(5 + 6 * 7, 7, field);
    return crlf(lines);
  };
  const std::string no_digit = " > Line 252 (grid point 2, year 1950): the value field of month 7 "
                               "holds a sign or a point but no digit.\n";
  struct Case {
    const char *what;
    std::string climate;
    std::string message;
  } cases[] = {
      // The file cut 40 bytes before its end: its last line keeps 51 characters.
      {"a short last line", original.substr(0, original.size() - 40),
       " > Line 604 (grid point 4, year 2000): the value field of month 7 lies beyond the end "
       "of the line (51 characters).\n"},
      {"a line of block 3 cut after three values", crlf(cut_block3),
       " > Line 353 (grid point 3, year 1900): the value field of month 4 lies beyond the end "
       "of the line (26 characters).\n"},
      {"a blank field in block 2", july_1950("       "),
       " > Line 252 (grid point 2, year 1950): the value field of month 7 is blank.\n"},
      // Missing-value marks without a digit, which would read as 0.
      {"\"-\" in block 2", july_1950("      -"), no_digit},
      {"\"+\" in block 2", july_1950("   +   "), no_digit},
      {"\".\" in block 2", july_1950("      ."), no_digit},
      {"\"-.\" in block 2", july_1950("     -."), no_digit},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const char *f : inputs)
      fs::copy_file(example / f, dir / f);
    write_file(dir / "climate.txt", c.climate);
    const auto r = run_program(boot_exe, dir, read_file(example / "answers.txt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\n ERROR IN CLIMATE FIELD FILE: climate.txt\n" + c.message +
                         " > Every year line holds the year and twelve values under the format "
                         "(1x,i4,12f7.2). Fix it!\n \n"),
              std::string::npos)
        << r.out;
  }
}

} // namespace
