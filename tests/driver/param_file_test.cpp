// Climate-mask decoding, season codes and the run settings the fixed lines of the
// runtime parameter file give.
#include "driver/param_file.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/startup.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vok::MaskDecoding;

const fs::path fixtures = vok::test::repo_root() / "tests" / "fixtures" / "params";
const std::string letters = "JFMAMJJASONDJFMAMJJASOND:";
// A header list name that fills its 40 columns; SetUp gives the fixture list this name too.
const std::string headers40 = "headers" + std::string(29, '_') + ".txt";

// A fixed line as the dialogue writes it: the value, then its comment from column 96.
std::string with_comment(std::string value, const std::string &comment) {
  value.resize(95, ' ');
  return value + comment;
}

struct MaskCase {
  const char *mask;
  int tmo, ism, iem, nmo;
  float divisor;
  const char *season;
  MaskDecoding::Fault fault;
};

TEST(ClimateMask, DecodingAndSeasonCode) {
  using F = MaskDecoding::Fault;
  const MaskCase cases[] = {
      // The four worked examples.
      {"00000113", 8, 6, 8, 3, 3.0f, "JJA", F::none},
      {"000000000111111111112", 21, 10, 21, 12, 1.0f, "OtS", F::none},
      {"0000011", 7, 6, 7, 2, 2.0f, "J2J", F::none},
      {"000001", 6, 6, 6, 1, 1.0f, "JUN", F::none},
      // Only the first run counts; the scan stops at the "0" after it.
      {"101", 3, 1, 1, 1, 1.0f, "JAN", F::none},
      // A season of the year before, marked by the zeros after it.
      {"0000011300000000", 16, 6, 8, 3, 3.0f, "JJA", F::none},
      // One month of the growth year takes its code from the month-code table.
      {"0000000000000001", 16, 16, 16, 1, 1.0f, "APR", F::none},
      // Counts 4 to 9 are written as a digit, 10 and more as "t".
      {"0011113", 7, 3, 7, 5, 5.0f, "M5J", F::none},
      {"111111111111111111111", 21, 1, 21, 21, 21.0f, "JtS", F::none},
      {"000000000000111111111111", 24, 13, 24, 12, 12.0f, "JtD", F::none},
      // Characters other than blank and "0" are selected; the last one decides.
      {"00000xy2", 8, 6, 8, 3, 1.0f, "JJA", F::none},
      // A run reaching position 24 ends there.
      {"000000000000000000000013", 24, 23, 24, 2, 2.0f, "N2D", F::none},
      {"000000000000000000000112", 24, 22, 24, 3, 1.0f, "OND", F::none},
      // Blanks count neither in tmo nor as selected.
      {"    0113", 4, 6, 8, 3, 3.0f, "JJA", F::none},
      // Characters after position 24 are not part of the mask.
      {"000000000000000000000001111", 24, 24, 24, 1, 1.0f, "DEC", F::none},
      // Mended: no month selected, or a run not ending on 1, 2 or 3.
      {"", 0, 0, 0, 0, 0.0f, "   ", F::no_month},
      {"000000000000", 12, 0, 0, 0, 0.0f, "   ", F::no_month},
      {"0000011x", 8, 6, 8, 3, 0.0f, "", F::bad_end},
      {"000000000000000000000114", 24, 22, 24, 3, 0.0f, "", F::bad_end},
  };
  vok::RunState st;
  vok::init_run_state(st);
  for (const MaskCase &c : cases) {
    SCOPED_TRACE(c.mask);
    const MaskDecoding m = vok::decode_mask(c.mask);
    EXPECT_EQ(m.fault, c.fault);
    EXPECT_EQ(m.tmo, c.tmo);
    EXPECT_EQ(m.ism, c.ism);
    EXPECT_EQ(m.iem, c.iem);
    EXPECT_EQ(m.nmo, c.nmo);
    if (c.fault == F::none) {
      EXPECT_EQ(m.divisor, c.divisor);
      EXPECT_EQ(vok::season_code(letters, m, st.month_codes), c.season);
    }
  }
}

TEST(ClimateMask, MonthlyReconstructionCode) {
  // A letter row written for it gives the season code "MON".
  vok::RunState st;
  vok::init_run_state(st);
  const MaskDecoding m = vok::decode_mask("000113");
  EXPECT_EQ(vok::season_code("   MON", m, st.month_codes), "MON");
}

// ---- reading the fixed lines ----------------------------------------------------------

// Runs a block in a fresh scratch folder holding the fixture input files, with the
// console written to a temporary file.
class FixedLines : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *f : {"climate.txt", "coords.txt", "headers.txt"})
      fs::copy_file(fixtures / f, dir_ / f);
    fs::copy_file(fixtures / "headers.txt", dir_ / headers40);
  }
  void TearDown() override { vok::rl::close_all(); }

  static std::vector<std::string> lines() {
    std::ifstream in(fixtures / "params.txt");
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);)
      v.push_back(l);
    return v;
  }

  // Writes the parameter file, opens it on unit 8 and reads its fixed lines. Returns
  // the kind of end when the reading stops the run.
  std::optional<vok::EndKind> read(const std::vector<std::string> &ls) {
    std::string text;
    for (const std::string &l : ls)
      text += l + "\n";
    vok::test::write_file(dir_ / "params.txt", text);
    EXPECT_TRUE(vok::rl::open(8, "params.txt", vok::rl::Status::old));
    vok::init_run_state(st_);
    st_.lim = vok::boot_limits;
    rs_ = {};
    lists_ = {};
    try {
      vok::rdparm(st_, rs_, lists_);
    } catch (const vok::RunEnd &e) {
      return e.kind;
    }
    return std::nullopt;
  }

  vok::test::ScratchDir dir_{vok::test::ScratchDir::enter};
  vok::test::ConsoleCapture con_;
  vok::RunState st_;
  vok::RunSettings rs_;
  vok::InputLists lists_;
};

TEST_F(FixedLines, FixtureSettings) {
  ASSERT_FALSE(read(lines()).has_value()) << con_.text();
  EXPECT_EQ(rs_.climate_file, vok::rl::fixlen("climate.txt", 50));
  EXPECT_EQ(rs_.climate_format, vok::rl::fixlen("(1x,i4,12f7.2)", 40));
  EXPECT_EQ(rs_.coord_file, vok::rl::fixlen("coords.txt", 50));
  EXPECT_EQ(rs_.coord_format, vok::rl::fixlen("(f9.2,f8.2,1x,a1)", 30));
  EXPECT_EQ(rs_.coord_order, "latlon");
  EXPECT_EQ(rs_.header_file, vok::rl::fixlen("headers.txt", 40));
  EXPECT_EQ(rs_.cal_first, 1951);
  EXPECT_EQ(rs_.cal_last, 1989);
  EXPECT_EQ(rs_.ver_first, 1920);
  EXPECT_EQ(rs_.ver_last, 1950);
  EXPECT_EQ(rs_.ar_period, vok::ArPeriod::calibration);
  EXPECT_EQ(rs_.letter_row, vok::rl::fixlen("JFMAMJJASONDJFMAMJJASOND", 40));
  EXPECT_EQ(rs_.mask, vok::rl::fixlen("00000113", 24));
  EXPECT_EQ(rs_.tmo, 8);
  EXPECT_EQ(rs_.ism, 6);
  EXPECT_EQ(rs_.iem, 8);
  EXPECT_EQ(rs_.nmo, 3);
  EXPECT_EQ(rs_.divisor, 3.0f);
  EXPECT_EQ(rs_.season, "JJA");
  EXPECT_EQ(st_.month_codes[12], "JJA");
  EXPECT_EQ(rs_.anomalies, "NO ");
  EXPECT_EQ(rs_.order_choice, 2);
  EXPECT_EQ(rs_.backtrack, "NO ");
  EXPECT_EQ(rs_.power, "NO ");
  EXPECT_EQ(rs_.power_switch, 0);
  EXPECT_EQ(rs_.hipass_period, 0);
  EXPECT_EQ(rs_.hipass_switch, 0);
  EXPECT_EQ(rs_.min_nest_corr, 0.5f);
  EXPECT_EQ(rs_.stab_period, 0);
  EXPECT_EQ(lists_.grid.count(), 3);
  EXPECT_EQ(lists_.headers.count(), 3);

  // Unit 8 stands at line 19, unit 9 holds the climate field file, unit 10 is free.
  std::string next;
  ASSERT_TRUE(vok::rl::read(8, "(a)", vok::rl::CharVar{&next, 4}).ok());
  EXPECT_EQ(next, "DVAR");
  EXPECT_EQ(fs::path(vok::rl::unit_name(9)).filename(), "climate.txt");
  EXPECT_FALSE(vok::rl::is_open(10));
}

// Values the reader accepts and how it keeps them.
TEST_F(FixedLines, AcceptedValues) {
  struct Case {
    const char *what;
    int line;
    std::string text;
    std::function<void(const vok::RunSettings &)> check;
  } cases[] = {
      {"AR period 2", 9, "2", [](auto &s) { EXPECT_EQ(s.ar_period, vok::ArPeriod::entire); }},
      {"AR period 1.0", 9, "1.0",
       [](auto &s) { EXPECT_EQ(s.ar_period, vok::ArPeriod::calibration); }},
      {"anomalies nope", 12, "nope", [](auto &s) { EXPECT_EQ(s.anomalies, "NOp"); }},
      {"anomalies y", 12, "y", [](auto &s) { EXPECT_EQ(s.anomalies, "YES"); }},
      {"backtracking Yo", 14, "Yo", [](auto &s) { EXPECT_EQ(s.backtrack, "YES"); }},
      {"power NOp", 15, "NOp",
       [](auto &s) {
         EXPECT_EQ(s.power, "NOp");
         EXPECT_EQ(s.power_switch, 0);
       }},
      {"power yes", 15, "yes",
       [](auto &s) {
         EXPECT_EQ(s.power, "YES");
         EXPECT_EQ(s.power_switch, 1);
       }},
      {"high-pass 9", 16, "9",
       [](auto &s) {
         EXPECT_EQ(s.hipass_period, 9);
         EXPECT_EQ(s.hipass_switch, 0);
       }},
      {"high-pass 10", 16, "10", [](auto &s) { EXPECT_EQ(s.hipass_switch, 1); }},
      {"nest correlation 1", 17, "1", [](auto &s) { EXPECT_EQ(s.min_nest_corr, 1.0f); }},
      {"stabilisation -5", 18, "-5", [](auto &s) { EXPECT_EQ(s.stab_period, -5); }},
      // A name line holds its name in its field; a "!" just past the field, after a blank
      // beyond it, or in column 96 begins the comment.
      {"header list name filling its field, the dialogue's comment", 6,
       with_comment(headers40, "!tree-ring data header file name"),
       [](auto &s) { EXPECT_EQ(s.header_file, headers40); }},
      {"a comment right after the header list name's field", 6,
       "headers.txt" + std::string(29, ' ') + "!the list, 40 columns",
       [](auto &s) { EXPECT_EQ(s.header_file, vok::rl::fixlen("headers.txt", 40)); }},
      {"a comment straight after a header list name filling its field", 6,
       headers40 + "!the list, 40 columns", [](auto &s) { EXPECT_EQ(s.header_file, headers40); }},
      // Only the letters the season code takes go into the result names.
      {"a slash, a backslash and a TAB after the season's letters", 10, "JFMAMJJASOND/\\\tx",
       [](auto &s) { EXPECT_EQ(s.season, "JJA"); }},
      {"comment after the mask", 11, "00000113 !JJA mean",
       [](auto &s) {
         EXPECT_EQ(s.tmo, 8);
         EXPECT_EQ(s.mask, vok::rl::fixlen("00000113", 24));
       }},
      {"order in capitals", 5, "LATLON", [](auto &s) { EXPECT_EQ(s.coord_order, "LATLON"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto ls = lines();
    ls[static_cast<std::size_t>(c.line - 1)] = c.text;
    const auto end = read(ls);
    ASSERT_FALSE(end.has_value()) << con_.text();
    c.check(rs_);
    vok::rl::close_all();
  }
}

// Echoes of accepted values print every value in full: a field too narrow for it is
// widened for that value alone, values that fit keep their fields, and a control character
// is shown in caret notation.
TEST_F(FixedLines, EchoesShowAcceptedValuesInFull) {
  struct Case {
    int line;
    std::string text;
    std::string echo;
  } cases[] = {
      // The divisor of the season's mean: f3.1, then widened for 10.0 and more.
      {11, "00000113", "\n tmo,ism,iem,nmo:    8   6   8   3  3.0\n"},
      {11, "000000000111111111112", "\n tmo,ism,iem,nmo:   21  10  21  12  1.0\n"},
      {11, "000000000111111111113", "\n tmo,ism,iem,nmo:   21  10  21  12  12.0\n"},
      {11, "111111111111111111111113", "\n tmo,ism,iem,nmo:   24   1  24  24  24.0\n"},
      // The spline periods of the tree-ring high-pass filter (i5) and of the variance
      // stabilisation (i4), up to the largest integer the line can hold.
      {16, "99999", "\n Spline hi-pass filtering applied to tree rings: 99999 years\n"},
      {16, "2147483647", "\n Spline hi-pass filtering applied to tree rings: 2147483647 years\n"},
      {18, "9999", "\n Stabilized reconstruction variance using a 9999-yr spline.\n"},
      {18, "10000", "\n Stabilized reconstruction variance using a 10000-yr spline.\n"},
      {18, "2147483647", "\n Stabilized reconstruction variance using a 2147483647-yr spline.\n"},
      // A control character outside the season's letters, in caret notation.
      {10, std::string("JFMAMJJASOND") + '\x01' + "FMAMJJASOND", "\n JFMAMJJASOND^AFMAMJJASOND "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
    auto ls = lines();
    ls[static_cast<std::size_t>(c.line - 1)] = c.text;
    const std::size_t before = con_.text().size();
    ASSERT_FALSE(read(ls).has_value()) << con_.text();
    const std::string text = con_.text().substr(before);
    EXPECT_NE(text.find(c.echo), std::string::npos) << text;
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    vok::rl::close_all();
  }
}

// The stops of the fixed lines and the kind of end each takes.
TEST_F(FixedLines, Stops) {
  struct Case {
    int line;
    std::string text;
    vok::EndKind kind;
  } cases[] = {
      {12, "maybe", vok::EndKind::validation},
      {13, "0", vok::EndKind::validation_silent},
      {14, "", vok::EndKind::validation},
      {15, "X", vok::EndKind::validation},
      {17, "nan", vok::EndKind::validation},
      {17, "1.01", vok::EndKind::validation},
      {18, "1", vok::EndKind::validation},
      {7, "1990 1989", vok::EndKind::validation},
      {8, "1951 1950", vok::EndKind::validation},
      {11, "000000000000000000000000111", vok::EndKind::validation},
      {11, "000001-", vok::EndKind::validation},
      {1, "", vok::EndKind::fatal},
      {7, "1951", vok::EndKind::fatal},
      {7, "1951/1989", vok::EndKind::fatal},
      {7, "1951,,1989", vok::EndKind::fatal},
      {9, "3", vok::EndKind::validation},
      {9, "0", vok::EndKind::validation},
      {9, "1.5", vok::EndKind::validation},
      {9, "one", vok::EndKind::fatal},
      {13, "2.0", vok::EndKind::fatal},
      {18, "", vok::EndKind::fatal},
      // A name with text beyond its field (50, 50, 40 columns) before any comment.
      {1, "climate.txt" + std::string(39, ' ') + "x", vok::EndKind::validation},
      {3, "coords.txt" + std::string(50, ' ') + "x !comment", vok::EndKind::validation},
      // A "!" straight after the name's text beyond the field is part of the name, not a
      // comment.
      {1, std::string(50, 'c') + "b!c.txt", vok::EndKind::validation},
      {6, "headers.txt" + std::string(29, ' ') + "xyz", vok::EndKind::validation},
      {6, with_comment(headers40 + "x", "!tree-ring data header file name"),
       vok::EndKind::validation},
      // Season letters that are no part of a name: "/", "\", a control character, a TAB
      // moving the letters (mask 00000113: the code takes columns 6 to 8).
      {10, "JFMAM/abSONDJFMAMJJASOND", vok::EndKind::validation},
      {10, "JFMAMJ\\ASONDJFMAMJJASOND", vok::EndKind::validation},
      {10, "JFMAMJJ\x01SONDJFMAMJJASOND", vok::EndKind::validation},
      {10, "JFMAMJJ\tASOND", vok::EndKind::validation},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
    auto ls = lines();
    ls[static_cast<std::size_t>(c.line - 1)] = c.text;
    const auto end = read(ls);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, c.kind);
    vok::rl::close_all();
  }
}

} // namespace
