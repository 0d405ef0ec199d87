// Parameter-file dialogue: the file it writes for given console replies, replies that
// are refused and asked again, the climate-mask help, and the ways out ("/", end of input).
#include "driver/param_dialogue.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "support/test_support.hpp"

namespace {

using Replies = std::vector<std::string>;
using vok::test::ConsoleCapture;
using vok::test::count_of;
using vok::test::read_file;
using vok::test::ScratchDir;
using vok::test::write_file;

// Unit on which mkparm writes the parameter file; the fixture reads, closes and checks it through
// vok::rl calls on the same number.
constexpr int param_unit = 8;
// Name of the parameter file in the working folder; InputLeadingToTheFileEndsTheRun reaches it
// through other spellings of the path.
const char *const param_file = "VOK_r4k1m7x_Params_File.txt";

// One record of the file as laid out: the value from column 1, the comment from column 96.
std::string rec(std::string value, const std::string &comment) {
  // resize pads a short value with spaces, or cuts a long one, to exactly 95 characters so the
  // comment always starts at column 96: "1" becomes "1" plus 94 spaces.
  value.resize(95, ' ');
  return value + comment + "\r\n";
}

// Value of record 19, the column captions over each Test record; each caption ends where its field
// in "!runtime parameters used" lines ends.
const std::string header_text = "DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  "
                                "SCALE  SAVE    WGT   HPLP   NBOOT";

// Replies to every question, one entry per question (several lines when a reply is
// refused and asked again). Slots 0-16 are the fixed lines, 17-30 the fourteen values of
// the first Test, 31 "Add another set".
enum Slot {
  // Each enumerator is an index into default_script(), so the order here must match the order in
  // which mkparm asks its questions; script[slot] replaces exactly that question's replies.
  s_climate = 0,
  s_format,
  s_coords,
  s_coord_format,
  s_order,
  s_headers,
  s_calib,
  s_verif,
  s_ar_period,
  s_mask,
  s_anomalies,
  s_model_order,
  s_backtrack,
  s_power,
  s_highpass,
  s_nest_corr,
  s_stabilise,
  s_dvar,
  s_dist,
  s_mins,
  s_minfy,
  s_minc,
  s_armod,
  s_nlag,
  s_screen,
  s_ntail,
  s_scale,
  s_save,
  s_wgt,
  s_hplp,
  s_nboot,
  s_another
};

// Replies accepted at first asking. An empty string takes the default the expected file shows (for
// example "*" for the coordinate format and "NO" for anomalies). The two-line period entries give
// first and last year, and the final "n" stops after one Test, so the file has 18 fixed records,
// the caption line and one Test: 20 records.
std::vector<Replies> default_script() {
  return {{"clim.txt"},
          {"(1x,i4,12f7.2)"},
          {"grid.txt"},
          {""},
          {"1"},
          {"hdrs.txt"},
          {"1951", "1989"},
          {"1920", "1950"},
          {"1"},
          {"00000113"},
          {""},
          {""},
          {""},
          {""},
          {""},
          {"0.5"},
          {""},
          // first Test
          {"PDSI"},
          {"500"},
          {"1"},
          {"1800"},
          {"5"},
          {"0"},
          {"2"},
          {"90"},
          {"2"},
          {"2"},
          {"2"},
          {"0"},
          {""},
          {"0"},
          {"n"}};
}

// Flattens the replies into newline-terminated lines in question order, so a refused reply and its
// retry become consecutive input lines; an empty reply becomes a bare "\n".
std::string join(const std::vector<Replies> &script) {
  std::string s;
  for (const Replies &r : script)
    for (const std::string &line : r)
      s += line + "\n";
  return s;
}

// Runs the dialogue in a scratch folder with the console captured. TearDown() then SetUp()
// starts a case of a table afresh.
class Dialogue : public ::testing::Test {
protected:
  // The scratch folder is entered before the console is captured, and TearDown undoes them in
  // reverse order.
  void SetUp() override {
    dir_.emplace(ScratchDir::enter);
    con_.emplace();
  }
  // Units are closed before the scratch folder is dropped, so no unit still holds a file inside
  // it.
  void TearDown() override {
    vok::rl::close_all(); // also forgets the inputs the dialogue registered
    con_.reset();
    dir_.reset();
  }

  // Runs mkparm on `input`; returns how the run ended (normal when mkparm returned).
  vok::EndKind run(const std::string &input, int replication_limit = 301) {
    con_->feed(input);
    vok::EndKind kind = vok::EndKind::normal;
    try {
      vok::mkparm(param_unit, param_file, replication_limit);
    } catch (const vok::RunEnd &e) {
      kind = e.kind;
    }
    return kind;
  }

  // Closes the unit before reading, so the file is read as the unit left it; afterwards the unit
  // is no longer open.
  std::string file() {
    vok::rl::close(param_unit);
    return read_file(*dir_ / param_file);
  }

  // The file's records with their CR LF.
  std::vector<std::string> records() {
    std::vector<std::string> r;
    std::string f = file();
    // Splits on CR LF and keeps each terminator; a trailing piece without CR LF becomes a last
    // record of its own, and an empty file gives no records: "a\r\nb" gives {"a\r\n", "b"}.
    for (std::size_t p = 0; p < f.size();) {
      std::size_t e = f.find("\r\n", p);
      if (e == std::string::npos) {
        r.push_back(f.substr(p));
        break;
      }
      r.push_back(f.substr(p, e + 2 - p));
      p = e + 2;
    }
    return r;
  }

  std::string console() { return con_->text(); }

  // The names in the working folder, sorted.
  std::vector<std::string> folder() {
    // Directories and links ("sub", "up") are listed too, and the names are sorted so a test can
    // compare the exact list.
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator("."))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  // Held in optionals so a table-driven test can destroy and rebuild both within one test by
  // calling TearDown() and SetUp().
  std::optional<ScratchDir> dir_;
  std::optional<ConsoleCapture> con_;
};

TEST_F(Dialogue, ThreeTestsWithDefaultAnswersGiveTheWholeFile) {
  std::vector<Replies> script = default_script();
  // "y" asks for a second Test; each pushed entry holds its fourteen values followed by the reply
  // to the next "Add another set" question.
  script[s_another] = {"y"};
  // The final "Y" shows that upper case is accepted as yes.
  script.push_back({"SCPI", "1000", "10", "1700", "3", "1", "-2", "95", "1", "1", "1", "1.5", "-10",
                    "300", "Y"});
  // The final empty reply declines a fourth Test. MINFY -999999 and MINC 999999 fill their i7 and
  // i6 fields completely, so they run together as "-999999999999" in the expected record.
  script.push_back({"TEMP", "0", "999", "-999999", "999999", "-1", "3", "0", "-1", "2", "0", "2.0",
                    "5", "-300", ""});
  ASSERT_EQ(run(join(script)), vok::EndKind::normal);

  // The unit is left rewound at line 1.
  std::string first(100, ' ');
  // After a normal end the unit is still open and rewound: reading 100 characters gives the
  // 95-column value plus the first five characters of the comment.
  ASSERT_TRUE(vok::rl::read(param_unit, "(a)", vok::rl::CharVar{&first, 100}).ok());
  EXPECT_EQ(first, rec("clim.txt", "!climate field to reconstruct").substr(0, 100));

  // Numbers are reformatted rather than copied: 0.5 becomes "0.50", and WGT becomes three decimals
  // ("0.000", "1.500"). The empty HPLP reply writes 0.
  const std::string expected =
      rec("clim.txt", "!climate field to reconstruct") +
      rec("(1x,i4,12f7.2)", "!climate field read format") +
      rec("grid.txt", "!climate field grid point LAT/LON file") +
      rec("*", "!lat/lon coordinates read format") +
      rec("latlon", "!lat/lon coordinates order read in") +
      rec("hdrs.txt", "!tree-ring data header file name") +
      rec("1951 1989", "!calibration period first and last years") +
      rec("1920 1950", "!verification period first and last years") +
      rec("1", "!climate AR model: calib (1) or entire (2)") +
      rec("JFMAMJJASONDJFMAMJJASOND", "!possible climate mask months") +
      rec("00000113", "!selected climate mask months") +
      rec("NO", "!reconstruct climate data anomalies?") +
      rec("1", "!model order choice: t=1:1, AIC:2, BIC:3") +
      rec("NO", "!backtrack to best verified model?") +
      rec("NO", "!adaptive power transformation used?") +
      rec("0", "!high-pass filter tree rings: spline in yrs") +
      rec("0.50", "!minimum correlation for consecutive nests") +
      rec("0", "!spline stabilize reconstruction variance?") +
      rec(header_text, "!runtime parameters list") +
      rec("PDSI    500    1   1800     5     0      2     90      2      2      2   0.000      "
          "0       0",
          "!runtime parameters used") +
      rec("SCPI   1000   10   1700     3     1     -2     95      1      1      1   1.500    "
          "-10     300",
          "!runtime parameters used") +
      rec("TEMP      0  999-999999999999    -1      3      0     -1      2      0   2.000      "
          "5    -300",
          "!runtime parameters used");
  EXPECT_EQ(file(), expected);

  const std::string con = console();
  EXPECT_NE(con.find("Here is what an input runtime parameter file looks like as a guide:"),
            std::string::npos);
  EXPECT_NE(con.find("Okay, you are ready to rock and roll!"), std::string::npos);
  // The question is asked once after each of the three Tests.
  EXPECT_EQ(count_of(con, "Add another set of runtime parameters? y/<n>"), 3);
}

struct ReaskCase {
  const char *what;
  Slot slot;
  Replies replies;
  // 1-based, so record 1 is the climate field line and record 20 is the single Test line.
  int line;                 // record of the file that the accepted reply gives
  std::string value;        // its value (columns 1-95)
  std::string comment;      // its comment; empty: the default line's comment is kept
  std::string message = {}; // a console line the refusal writes, if any
  // Passed to run(); the last case uses 1 to shrink the allowed NBOOT range to 0.
  int replication_limit = 301;
};

TEST_F(Dialogue, RefusedRepliesAreAskedAgain) {
  const ReaskCase cases[] = {
      // A name longer than its line's field (the header list holds 40) would be cut.
      {"climate field file name longer than 50",
       s_climate,
       {std::string(51, 'c'), "clim.txt"},
       1,
       "clim.txt",
       "",
       "\n The name is longer than 50 characters. Try again.\n"},
      {"header list name longer than 40, then one of 40",
       s_headers,
       {"/" + std::string(40, 'h'), std::string(40, 'h')},
       6,
       std::string(40, 'h'),
       "",
       "\n The name is longer than 40 characters. Try again.\n"},
      {"order 3 refused with a message",
       s_order,
       {"3", "2"},
       5,
       "lonlat",
       "",
       "You did not enter 1 for LAT/LON or 2 for LON/LAT data. Try again!"},
      {"period: non-number, then a first year wider than i4, asked from the caption",
       s_calib,
       {"19x1", "10000", "1989", "-999", "99999"},
       7,
       "-99999999",
       ""},
      {"period: last year wider than i5",
       s_verif,
       {"1920", "100000", "1920", "-9999"},
       8,
       "1920-9999",
       ""},
      {"AR period 3 and empty refused", s_ar_period, {"3", "", "2"}, 9, "2", ""},
      {"anomalies: other reply asked again, then yes", s_anomalies, {"q", "y"}, 12, "YES", ""},
      {"model order 7 refused with a message, a letter refused",
       s_model_order,
       {"7", "x", "3"},
       13,
       "3",
       "",
       "Inadmissible model selection choice. Try again!"},
      {"backtracking: other reply asked again", s_backtrack, {"maybe", "Y"}, 14, "YES", ""},
      {"power transformation: other reply asked again", s_power, {"x", "n"}, 15, "NO", ""},
      {"high-pass: x asks the cutoff; 5, a non-number and six columns refused",
       s_highpass,
       {"x", "5", "abc", "123456", "  50"},
       16,
       "50",
       "!high-pass filter tree rings: spline in years",
       "Frequency response must be .ge. 10 years. Try again."},
      {"high-pass: y with an empty cutoff writes 0",
       s_highpass,
       {"y", ""},
       16,
       "0",
       "!high-pass filter tree rings: spline in yrs"},
      {"nest correlation read again: 1.5, -0.1, NaN, a word",
       s_nest_corr,
       {"1.5", "-0.1", "nan", "abc", "0.333"},
       17,
       "0.33",
       ""},
      {"stabilisation: 5, 99 and six columns refused",
       s_stabilise,
       {"y", "5", "99", "100000", "100"},
       18,
       "100",
       "",
       "Variance stabilization spline cutoff must be .ge. 100 years. Try again."},
      {"DVAR cut to four characters",
       s_dvar,
       {"PDSIX"},
       20,
       "PDSI    500    1   1800     5     0      2     90      2      2      2   0.000      0"
       "       0",
       ""},
      {"DVAR that is no name: a path, a slash, a backslash, control characters",
       s_dvar,
       {"../P", "a/b", "/", "a\\b", std::string("P\0SI", 4), "PD\tI", "P\x7fSI", "\x1b[2J", "PDSI"},
       20,
       "PDSI    500    1   1800     5     0      2     90      2      2      2   0.000      0"
       "       0",
       "",
       "The climate variable begins every result file name: no /, \\ or control\n"
       " characters. Try again."},
      {"DIST: slash, negative, beyond the 5 digits of the result names",
       s_dist,
       {"/", "-1", "9999999", "100000", "99999"},
       20,
       "PDSI  99999    1   1800     5     0      2     90      2      2      2   0.000      0"
       "       0",
       "",
       "\n Search radius must be 0 to 99999 km. Try again.\n"},
      {"MINS: 0 and beyond the 3 digits of the result names",
       s_mins,
       {"0", "99999", "1000", "999"},
       20,
       "PDSI    500  999   1800     5     0      2     90      2      2      2   0.000      0"
       "       0",
       "",
       "\n Minimum number of series must be 1 to 999. Try again.\n"},
      {"MINFY: wider than i7 either way",
       s_minfy,
       {"-1000000", "10000000", "-999999"},
       20,
       "PDSI    500    1-999999     5     0      2     90      2      2      2   0.000      0"
       "       0",
       ""},
      {"MINC: 0 and wider than i6",
       s_minc,
       {"0", "1000000", "999999"},
       20,
       "PDSI    500    1   1800999999     0      2     90      2      2      2   0.000      0"
       "       0",
       ""},
      {"ARMOD: 2 and -2 refused",
       s_armod,
       {"2", "-2", "1.0", "1"},
       20,
       "PDSI    500    1   1800     5     1      2     90      2      2      2   0.000      0"
       "       0",
       ""},
      {"NLAG: 0 and 4 refused, -1 accepted",
       s_nlag,
       {"0", "4", "-1"},
       20,
       "PDSI    500    1   1800     5     0     -1     90      2      2      2   0.000      0"
       "       0",
       ""},
      {"SCREEN: 100 and -1 refused",
       s_screen,
       {"100", "-1", "99"},
       20,
       "PDSI    500    1   1800     5     0      2     99      2      2      2   0.000      0"
       "       0",
       ""},
      {"NTAIL: 0 and -2 refused",
       s_ntail,
       {"0", "-2", "-1"},
       20,
       "PDSI    500    1   1800     5     0      2     90     -1      2      2   0.000      0"
       "       0",
       ""},
      {"SCALE: 0 and 3 refused",
       s_scale,
       {"0", "3", "1"},
       20,
       "PDSI    500    1   1800     5     0      2     90      2      1      2   0.000      0"
       "       0",
       ""},
      {"SAVE: 3 and -1 refused",
       s_save,
       {"3", "-1", "0"},
       20,
       "PDSI    500    1   1800     5     0      2     90      2      2      0   0.000      0"
       "       0",
       ""},
      {"WGT: 2.1, -0.5 and a word refused",
       s_wgt,
       {"2.1", "-0.5", "heavy", "1.2344"},
       20,
       "PDSI    500    1   1800     5     0      2     90      2      2      2   1.234      0"
       "       0",
       ""},
      {"HPLP: 3, -4 and six columns refused, -5 accepted",
       s_hplp,
       {"3", "-4", "123456", "-5"},
       20,
       "PDSI    500    1   1800     5     0      2     90      2      2      2   0.000     -5"
       "       0",
       ""},
      {"NBOOT: beyond the limit either way",
       s_nboot,
       {"301", "-301", "-300"},
       20,
       "PDSI    500    1   1800     5     0      2     90      2      2      2   0.000      0"
       "    -300",
       "",
       "Maximum is currently set to 300"},
      {"NBOOT in a build without replications: only 0",
       s_nboot,
       {"1", "-1", "0"},
       20,
       "PDSI    500    1   1800     5     0      2     90      2      2      2   0.000      0"
       "       0",
       "",
       "Maximum is currently set to   0",
       1},
  };
  for (const ReaskCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the folder, console and units so each case starts from nothing; gtest still calls
    // TearDown() once more after the last case.
    TearDown();
    SetUp();
    std::vector<Replies> script = default_script();
    script[c.slot] = c.replies;
    ASSERT_EQ(run(join(script), c.replication_limit), vok::EndKind::normal);
    std::vector<std::string> recs = records();
    // Exactly 20 records shows that the refusals added no records and that the changed slot
    // altered nothing but its own line.
    ASSERT_EQ(recs.size(), 20u);
    const std::string &got = recs[static_cast<std::size_t>(c.line - 1)];
    // At least 95 value columns plus CR LF; anything shorter would make substr(95) misleading.
    ASSERT_GE(got.size(), 97u);
    // rec(value, "") pads the expected value to the same 95 columns.
    EXPECT_EQ(got.substr(0, 95), rec(c.value, "").substr(0, 95));
    if (!c.comment.empty()) {
      EXPECT_EQ(got.substr(95), c.comment + "\r\n");
    }
    if (!c.message.empty()) {
      EXPECT_NE(console().find(c.message), std::string::npos) << console();
    }
  }
}

TEST_F(Dialogue, MaskHelpThenTheMask) {
  struct HelpCase {
    const char *what;
    Replies replies;
    bool more_pages;
  };
  const HelpCase cases[] = {
      {"H, more help, pause", {"H", "y", "", "000000000111111111112"}, true},
      {"h, no more help", {"h", "n", "000000000111111111112"}, false},
  };
  for (const HelpCase &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::vector<Replies> script = default_script();
    script[s_mask] = c.replies;
    ASSERT_EQ(run(join(script)), vok::EndKind::normal);
    std::vector<std::string> recs = records();
    ASSERT_EQ(recs.size(), 20u);
    EXPECT_EQ(recs[10], rec("000000000111111111112", "!selected climate mask months"));
    const std::string con = console();
    EXPECT_EQ(count_of(con, "Climate mask help (at least I hope so):"), 1);
    // Asked once before the help and once after it, in both cases.
    EXPECT_EQ(count_of(con, "Enter your climate mask now (type H for help):"), 2);
    EXPECT_NE(con.find("00000000000113"), std::string::npos);
    // This example mask and the pause prompt appear only on the extra help pages.
    EXPECT_EQ(con.find("0000011300000000") != std::string::npos, c.more_pages);
    EXPECT_EQ(con.find("Hit return to return to main program") != std::string::npos, c.more_pages);
  }
}

// Every question that takes "/" comes before the file is opened, once the header list is
// named: a quit leaves a file standing under the name as it was.
TEST_F(Dialogue, SlashQuitsBeforeTheFileIsOpened) {
  struct QuitCase {
    Slot slot;
    std::string reply;
  };
  const QuitCase cases[] = {
      {s_climate, "/"}, {s_climate, "/  "},    {s_format, "/"},
      {s_coords, "/"},  {s_coord_format, "/"}, {s_headers, "/"},
  };
  const std::string earlier = "an earlier parameter file\r\n";
  for (const QuitCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " reply " << c.reply);
    TearDown();
    SetUp();
    // Written before the run, so the check after the quit shows this earlier file was left as it
    // was.
    write_file(param_file, earlier);
    std::vector<Replies> script = default_script();
    // Only the quitting reply changes; the replies after it are never read.
    script[c.slot] = {c.reply};
    EXPECT_EQ(run(join(script)), vok::EndKind::quit);
    EXPECT_FALSE(vok::rl::is_open(param_unit));
    EXPECT_EQ(file(), earlier);
  }
}

TEST_F(Dialogue, AbsoluteFileNameIsNotAQuit) {
  std::vector<Replies> script = default_script();
  // A name beginning with "/" is kept as a path and written in full.
  script[s_climate] = {"/data/clim.txt"};
  EXPECT_EQ(run(join(script)), vok::EndKind::normal);
  std::vector<std::string> recs = records();
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs[0], rec("/data/clim.txt", "!climate field to reconstruct"));
}

// The lines go to a temporary file that takes the name only once the dialogue is complete:
// an end of input at any question leaves an earlier file of that name as it was, and no
// other file behind. A file that stands under the first name the temporary would take is
// someone else's: it is left alone.
TEST_F(Dialogue, EndOfInputEndsTheRun) {
  struct EofCase {
    const char *what;
    std::size_t slots_given;
  };
  const EofCase cases[] = {
      {"at the header list question, before the file is opened", s_headers},
      {"at the model-order question", s_model_order},
      {"inside the first Test", s_minfy},
      {"at Add another set", s_another},
  };
  const std::string earlier = "an earlier parameter file\r\n";
  for (const EofCase &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write_file(param_file, earlier);
    // The first temporary name the dialogue would use for this process; it is written beforehand,
    // and the test checks that it is left untouched.
    const std::string taken =
        "." + std::string(param_file) + "." + std::to_string(::getpid()) + ".0.tmp";
    write_file(taken, "a file of its own\n");
    std::vector<Replies> script = default_script();
    // slots_given is a Slot value, so the script keeps exactly the replies before that question:
    // s_headers (5) gives five replies, and input ends when the header list is asked.
    script.resize(c.slots_given);
    EXPECT_EQ(run(join(script)), vok::EndKind::quit_eof);
    EXPECT_FALSE(vok::rl::is_open(param_unit));
    EXPECT_EQ(file(), earlier);
    EXPECT_EQ(read_file(taken), "a file of its own\n");
    // "." sorts before the letters, so the temporary name comes first; no other file may be left
    // behind.
    EXPECT_EQ(folder(), (std::vector<std::string>{taken, param_file}));
  }
}

// An input name that leads to the parameter file would be replaced by it: the run ends
// (validation stop) before anything is written, whatever the spelling of the path.
TEST_F(Dialogue, InputLeadingToTheFileEndsTheRun) {
  struct LeadCase {
    Slot slot;
    std::string reply;
  };
  const LeadCase cases[] = {
      {s_climate, param_file},
      {s_coords, std::string("./") + param_file},
      {s_headers, std::string(param_file) + "   "},
      {s_climate, std::string("sub/../") + param_file},
      {s_coords, std::string("up/") + param_file}, // a link to the folder
  };
  const std::string earlier = "an earlier parameter file\r\n";
  for (const LeadCase &c : cases) {
    SCOPED_TRACE(c.reply);
    TearDown();
    SetUp();
    write_file(param_file, earlier);
    // Created fresh for each case after SetUp(); "up" is a link back to the working folder, so
    // "up/" plus the name reaches the parameter file.
    std::filesystem::create_directory("sub");
    std::filesystem::create_directory_symlink(".", "up");
    std::vector<Replies> script = default_script();
    // A second reply is supplied so that, if the name were merely refused, the run would not end
    // for lack of input.
    script[c.slot] = {c.reply, "asked again"};
    // Every spelling must be caught before anything is written, ending with the validation kind
    // rather than a quit.
    EXPECT_EQ(run(join(script)), vok::EndKind::validation);
    EXPECT_EQ(file(), earlier);
    EXPECT_EQ(folder(), (std::vector<std::string>{param_file, "sub", "up"}));
    // The message shows the reply as trim_name gives it, so the trailing spaces of the third case
    // do not appear.
    const std::string shown = vok::rl::trim_name(c.reply);
    EXPECT_NE(console().find(
                  "\n " + shown + " leads to " + param_file +
                  ",\n the name under which this dialogue writes its parameter file: writing it "
                  "there\n would replace that input. Rename or move " +
                  param_file + " and start again.\n"),
              std::string::npos)
        << console();
    // The second reply's text must not appear on the console.
    EXPECT_EQ(console().find("asked again"), std::string::npos);
  }
}

} // namespace
