#pragma once
// Head of the Test loop. A Test is one complete reconstruction of the grid under one
// runtime parameters line: the line is read, checked and echoed, the Test's switches and
// texts are derived, the climate years are counted and the climate field file is put at
// the first grid point to process, the output-name prefix is built, every per-Test file
// is created and the run listing and the per-Test tables get their header lines.
#include <string>
#include <string_view>
#include <vector>

#include "driver/input_lists.hpp"
#include "driver/run_settings.hpp"
#include "driver/run_state.hpp"
#include "common/arrays.hpp"

namespace vok {

// Units of the run and of a Test.
namespace units {
inline constexpr int params = 8;             // runtime parameter file
inline constexpr int climate = 9;            // climate field file
inline constexpr int listing = 11;           // run listing, "out.txt"
inline constexpr int model_stats = 18;       // "mod_stat.txt"
inline constexpr int first_nest = 25;        // "mod1_stat.txt"
inline constexpr int second_model = 27;      // "mod2_stat.txt"
inline constexpr int tr_used = 31;           // "tr_used.txt"; also where the screening list goes
inline constexpr int dec_first = 32;         // "dec_crns.txt" .. unit 40 "dec_(pt)recs.txt"
inline constexpr int dec_recs = 40;          //
inline constexpr int boot_summary = 41;      // "boot_stats.txt"
inline constexpr int dec_iptrecs = 46;       // "dec_iptrecs.txt"
inline constexpr int boot_model = 59;        // "boot_stat.txt"
inline constexpr int nest_screen = 69;       // "nest_screen.txt"
inline constexpr int variance_test = 70;     // climate file name + "_Stats.txt"
inline constexpr int monthly_first = 19;     // monthly summaries 19..24, never opened by name
inline constexpr int monthly_last = 24;      //
inline constexpr int month_table_first = 50; // monthly year tables 50..58, never opened
inline constexpr int month_table_last = 58;  // by name
} // namespace units

// First and last year of a period.
struct Period {
  int first = 0;
  int last = 0;
};

// One runtime parameters line as read, fields in file order.
struct RuntimeLine {
  std::string dvar; // 4 characters: the climate variable's name
  int dist = 0;     // search radius to start from, km
  int mins = 0;     // minimum number of chronologies to find
  int minfy = 0;    // latest first year a chronology may have
  int minc = 0;     // minimum chronology sample size
  int armod = 0;    // 1 AR modelling, 0 none, -1 first-order prewhitening in screening only
  int nlag = 0;     // lags of the chronologies used as predictors
  int screen = 0;   // screening level, percent
  int ntail = 0;    // tails of the screening test
  int scale = 0;    // scaling of the nested reconstructions
  int save = 0;     // 0 standard files, 1 also decadal and chronology-use, 2 also per-point tables
  float wgt = 0.0f; // exponent of |r| for weighted components
  int hplp = 0;     // time-dependent spline filter period: >= 5 high-pass, <= -5 low-pass
  int nboot = 0;    // maximum-entropy bootstrap replicates
};

// Largest DIST and MINS a runtime parameters line may hold: the result names give them 5
// and 3 digits. The Test set-up refuses larger values and the dialogue asks again.
inline constexpr int dist_max = 99999;
inline constexpr int mins_max = 999;

// DVAR begins the name of every result file, so it must be a name: false when it holds
// "/" or "\" (results in another folder) or a control character (a NUL byte cuts a
// name short). `tab_column` is the column of a TAB in the record DVAR was read from, before
// the TAB was expanded (0 for none); a TAB within DVAR's four columns is refused too.
bool dvar_admissible(std::string_view dvar, int tab_column);

// Run parameter table: 20 rows of (value or first year, last year). Rows used:
// 1 DIST, 2 MINS, 3 predictor prewhitening period, 4 predictand prewhitening period,
// 5 calibration period, 6 verification period, 7 SCREEN, 8 NTAIL, 9-16 option switches
// (always 0), 17 per-grid-point tables switch.
struct RunParamTable {
  Mat<int> v{20, 2, 0};
  int &operator()(int row, int col) { return v(row, col); }
  int operator()(int row, int col) const { return v(row, col); }
  Period period(int row) const { return {v(row, 1), v(row, 2)}; }
  void set_period(int row, Period p) {
    v(row, 1) = p.first;
    v(row, 2) = p.last;
  }
};

// What outlives a Test: kept on purpose from one Test to the next.
struct TestRun {
  int ntest = 0;                   // Tests begun so far (the number of the Test in progress)
  bool column_header_read = false; // the column-header line before the first Test
  // Rows 3 and 4 (rewritten only by Tests with AR modelling) and the calibration and
  // verification first years of rows 5 and 6 (raised by grid points whose seasonal data
  // start later) carry into the later Tests.
  RunParamTable params;
  // Every runtime parameters line of the file, read and checked before the first Test,
  // and the output-name prefix of each Test begun (before any name tag).
  std::vector<RuntimeLine> lines;
  std::vector<std::string> prefixes;
  // Actual-data table: the transformed, unfiltered seasonal series of every processed
  // point, seasonal year by process-list position; not cleared between Tests.
  Mat<float> actual;
  Vec<int> processed; // grid-point number of every process-list position processed
};

// Sets the calibration and verification periods of the run parameter table from the run
// settings and sizes the processed-point list. Called once, before the first Test.
void init_test_run(const RunSettings &rs, const InputLists &lists, TestRun &run);

// The state of one Test: the line, what is derived from it and the working copies that
// every grid point starts from.
struct TestState {
  int number = 0;   // Test number, from 1
  RuntimeLine line; // as read (SAVE corrected to 0..2)

  // Switches and texts derived from the line.
  int filter_switch = 0;    // 1 when |HPLP| >= 5: time-dependent filter
  int predictand_ar = 0;    // 1 when ARMOD >= 1
  int predictor_ar = 0;     // 1 when ARMOD >= 1
  std::string ar_text;      // "YES" or " NO"
  std::string scale_text;   // " NO" for SCALE 1, "YES" for SCALE 2
  int save_switch = 0;      // 1 when SAVE >= 1: decadal and chronology-use files
  int weight_switch = 0;    // 1 when WGT is not 0
  char monthly = 'N';       // 'Y' when the season code is "MON"
  std::string nest_option;  // "ALL"
  std::string shift_text;   // " NO"
  int stabilise_switch = 0; // chronology variance stabilisation: always 0
  int required_last = 0;    // |NLAG| + the later of the two last years - 1
  int minfy = 0;            // MINFY lowered to the earlier of the two first years

  // Working NBOOT: 0, or 10 to mxb, or -mxb to -10 until the first grid point makes it
  // positive (a typed 1..9 or -9..-1 runs as 0). climate_copies: NBOOT was -10 or less,
  // so the climate replicates are copies of the observed climate at every grid point
  // (the bootstrap resamples the tree rings only).
  int nboot = 0;
  bool climate_copies = false;

  // Climate years of the field, counted at the set-up.
  int nyears = 0;
  int first_year = 0;
  int last_year = 0;

  // Working copies of the run parameter table, which every grid point starts from.
  int dist = 0;
  float radius = 0.0f; // DIST as a real
  int mins = 0;
  Period predictor_pw;  // row 3
  Period predictand_pw; // row 4
  Period cal;           // the Test's calibration period (row 5)
  Period ver;           // the Test's verification period (row 6)
  int screen = 0;
  int ntail = 0;
  int point_tables = 0; // row 17: per-grid-point tables (SAVE 2)

  std::string prefix; // output-name prefix, 60 characters, without the name tag
  // "_Tnn" when the Test's names would equal those of the earlier Test `same_names_as`:
  // every per-Test and per-grid-point name carries it before its ".txt" (empty otherwise).
  std::string name_tag;
  int same_names_as = 0;
};

// True when the season reaches into the second twelve mask positions: a seasonal year then
// spans two calendar years and carries the later one. Leading blanks in a mask can put a
// season there although fewer than 13 positions are marked.
inline bool season_spans_two_years(const RunSettings &rs) { return rs.tmo > 12 || rs.iem > 12; }

// ---- names --------------------------------------------------------------------------

// Tail of the per-Test file names: "noAR_" (ARMOD <= 0) or "AR_" (ARMOD 1), then "hp_"
// (HPLP > 0), "lp_" (HPLP < 0) or nothing.
std::string file_tail(int armod, int hplp);

// Output-name prefix (60 characters, blank-padded): DVAR "_" season "_" DIST (5 digits)
// "_" MINS (3) "_" SCREEN (2) "cl_" WGT (F4.2) "wgt_" tail "out.txt". DIST, MINS and
// SCREEN are written as I5, I3, I2 and then zero-filled by their value, so DIST 5 gives
// "000 5"; a negative SCREEN (a correlation threshold) is written as its two digits and
// "cr_" in place of "cl_" (-30 gives "30cr_"). ARMOD must be -1, 0 or 1; DIST, MINS,
// SCREEN and WGT in the ranges the Test set-up accepts.
std::string output_prefix(const RuntimeLine &line, std::string_view season);

// Per-Test file name (60 characters, blank-padded): positions 1-32 of the prefix, the
// tail and `stem`.
std::string test_file_name(std::string_view prefix, int armod, int hplp, std::string_view stem);

// `name` without trailing blanks and with `tag` inserted before its last "." (at its end
// when it has none); with no tag, the name blank-padded to 60 characters as built.
std::string with_name_tag(std::string_view name, std::string_view tag);
// The name of the per-Test file of `stem` for the Test, with its name tag.
std::string test_file(const TestState &ts, std::string_view stem);

// Name of the variance-test file (60 characters): the climate field file's own name
// (of its 50-character name, the part after the last "/") up to its last ".", then
// "_Stats.txt"; it is written in the working folder.
std::string stats_file_name(std::string_view climate_file);

// Run-summary label of `item` for the run parameter table entry `value` (100
// characters, blank-padded; blank for items 8 and 9 with an unlisted value).
void parlbl(int item, int value, std::string &label);

// ---- the set-up ---------------------------------------------------------------------

// Sets up the next Test from the next runtime parameters line of unit 8. At the first
// call every line is read and checked before any Test runs (a blank line is no Test and
// is passed over). Returns false after the last line (the Test loop ends). On return the
// per-Test files are open with their header lines, unit 9 stands at the title line of the
// first grid point to process, `ts` holds the Test and `run` its count. Ends the run
// (RunEnd): at the first call, a line that does not read (fatal), more Tests than mxtst
// or |NBOOT| above mxb (limit), ARMOD, NLAG, NTAIL or SCALE outside their values, DIST,
// MINS, SCREEN or WGT outside what the file names hold, a DVAR that is no name, or two
// lines or more in a parameter file that cannot be read again (validation); at any Test, a
// calibration or verification period beyond the climate years (validation) or a result
// name that is an input of the run (fatal).
bool begin_test(const RunState &st, const RunSettings &rs, const InputLists &lists, TestRun &run,
                TestState &ts);

// Opens `unit` on `name` (status "UNKNOWN": the file of that name is replaced, see rl::open);
// a file that cannot be created ends the run with "ERROR CREATING FILE: name" and the fatal
// exit, and a name that is an input of the run stops it as rl::refuse_input says.
void open_or_stop(int unit, const std::string &name);
// Creates a result file: `unit` is closed and opened on `name` as open_or_stop does, so that
// the file is written from its start whatever stood there and whatever the unit was
// connected to (also the same file).
void create_file(int unit, const std::string &name);

} // namespace vok
