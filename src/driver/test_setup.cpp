#include "driver/test_setup.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/climate_field.hpp"
#include "datafiles/field_width.hpp"
#include "datafiles/file_names.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace {

constexpr int name_len = 60;
// Columns of a runtime parameters line that hold its fields.
constexpr int line_columns = 93;
constexpr int record_len = 1000;
// Line of the parameter file that holds the column headers; the runtime parameters lines
// follow it.
constexpr int column_header_record = 19;

// Stems of the per-Test files written without being opened by name (they take their
// names from the Test's prefix, so that no Test overwrites another's tables).
constexpr std::array<const char *, 6> monthly_stems = {
    "mon_crsq.txt", "mon_cvre.txt", "mon_vrsq.txt", "mon_vre.txt", "mon_vce.txt", "mon_rmse.txt"};
constexpr std::array<const char *, 9> month_table_stems = {
    "mon_recons.txt",     "mon_ncrns.txt",      "mon_ncores.txt",
    "mon_crsq_years.txt", "mon_cvre_years.txt", "mon_vrsq_years.txt",
    "mon_vre_years.txt",  "mon_vce_years.txt",  "mon_rms_years.txt"};
// Units 32..40 of the decadal-format statistic files (unit 40's stem depends on the
// power transformation).
constexpr std::array<const char *, 8> decadal_stems = {
    "dec_crns.txt", "dec_core.txt", "dec_crsq.txt", "dec_cvre.txt",
    "dec_vrsq.txt", "dec_vre.txt",  "dec_vce.txt",  "dec_rmse.txt"};

// Header texts of the per-Test tables.
constexpr const char *stat_head_1 =
    "   GPT    LAT    LON   MON  MOD  IFYR  ILYR   DIS  NSR  NTR  EIG  ";
constexpr const char *stat_head_2 =
    "EV1  ORD   WRSQ   WCVRE   WR2    WRR     WRE     WCE    AR1    CRSQ    ";
constexpr const char *stat_head_3 = "CVRE   VR2    VRR     VRE     VCE     RMSE";
constexpr const char *console_head_1 =
    "   NUM   GPT    LAT    LON   MON  MOD  IFYR  ILYR   DIS  NSR  NTR  EIG  ";
constexpr const char *console_head_2 =
    "EV1  ORD   RSQ    CVRE   NYV    R2     RR      RE      CE       RMSE";

[[noreturn]] void stop(EndKind kind) { throw RunEnd(kind); }


// Writes `value` with `fmt` into positions first..first+width-1 of `s`, then turns the
// leading blanks of the field into zeros as the prefix's zero fill does: for each
// threshold in `limits` (descending powers of ten) that the value is below, one more
// leading position becomes "0".
void put_zero_filled(std::string &s, int first, int width, std::string_view fmt, int value,
                     std::initializer_list<int> limits) {
  s.replace(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width),
            rl::iwrite(width, fmt, value));
  int pos = first;
  for (int limit : limits) {
    if (value < limit)
      s[static_cast<std::size_t>(pos - 1)] = '0';
    ++pos;
  }
}

// The fields of a runtime parameters line as read with its format: name, first column,
// width.
struct LineField {
  const char *name;
  int first, width;
};
constexpr std::array<LineField, 14> line_fields = {{{"DVAR", 1, 4},
                                                    {"DIST", 5, 7},
                                                    {"MINS", 12, 5},
                                                    {"MINFY", 17, 7},
                                                    {"MINC", 24, 6},
                                                    {"ARMOD", 30, 6},
                                                    {"NLAG", 36, 7},
                                                    {"SCREEN", 43, 7},
                                                    {"NTAIL", 50, 7},
                                                    {"SCALE", 57, 7},
                                                    {"SAVE", 64, 7},
                                                    {"WGT", 71, 8},
                                                    {"HPLP", 79, 7},
                                                    {"NBOOT", 86, 8}}};

// The text of field `f` in the line `rec` (read blank-padded beyond the last column).
std::string_view field_text(std::string_view rec, const LineField &f) {
  return rec.substr(static_cast<std::size_t>(f.first - 1), static_cast<std::size_t>(f.width));
}

// A runtime parameters line (record `record` of the file, as read into `rec`) that does not
// read with its format: the message names the Test number `ntest` the line would have had;
// fatal exit. When its field `k` (0-based; out of range: none) holds a sign or a point but no
// digit, which would read as 0 or not at all, the message also names the line of the file
// and the field.
[[noreturn]] void unreadable_line(int ntest, int record, const std::string &rec, std::size_t k) {
  rl::write(rl::console_out, "(/1x,'ERROR READING PARAMETER FILE NTEST LINE: ',i3)", ntest);
  if (k < line_fields.size()) {
    const LineField &f = line_fields[k];
    const std::string name = rl::unit_name(units::params);
    rl::write(rl::console_out,
              "(1x,'> Line ',a,' of ',a,', field ',a,' (columns ',a,'-',a,'): \"',a,'\" ',"
              "'holds a sign or a point but no digit.'/1x,'> Write the number within those ',"
              "'columns, or leave them blank for 0. Fix it!')",
              std::to_string(record), name.substr(0, static_cast<std::size_t>(rl::len_trim(name))),
              f.name, std::to_string(f.first), std::to_string(f.first + f.width - 1),
              field_text(rec, f));
  }
  stop(EndKind::fatal);
}

// Reads the next runtime parameters line that is not blank. Returns false at the end of
// the file; a line that does not read, or a number field holding a sign or a point but no
// digit: message with the Test number `ntest` it would have had, fatal exit. An all-blank
// field reads as 0. `record` counts the records of the file read so far; `tab_column` is
// the column of the line's first TAB as read (0 for none).
bool read_runtime_line(int ntest, RuntimeLine &line, int &record, int &tab_column) {
  std::string rec;
  for (;;) {
    const rl::ReadResult r = rl::read(units::params, "(a)", rl::CharVar{&rec, record_len});
    if (r.eof())
      return false;
    ++record;
    tab_column = r.tab_column;
    if (!r.ok())
      unreadable_line(ntest, record, rec, line_fields.size());
    if (rl::len_trim(std::string_view(rec).substr(0, line_columns)) == 0)
      continue; // a blank line (a trailing empty line, say) is no Test
    line.dvar.assign(4, ' ');
    std::vector<rl::FieldState> states;
    const rl::ReadResult f = rl::iread_fields(
        rec, "(a4,i7,i5,i7,i6,i6,i7,i7,i7,i7,i7,f8.3,i7,i8)", states, rl::CharVar{&line.dvar, 4},
        &line.dist, &line.mins, &line.minfy, &line.minc, &line.armod, &line.nlag, &line.screen,
        &line.ntail, &line.scale, &line.save, &line.wgt, &line.hplp, &line.nboot);
    // A field without a digit: WGT reads one as 0; an integer field of signs or points does
    // not read, and the read stops at it.
    const auto k = static_cast<std::size_t>(
        std::find(states.begin(), states.end(), rl::FieldState::no_digit) - states.begin());
    if (k < states.size() || !f.ok())
      unreadable_line(ntest, record, rec, k);
    return true;
  }
}

// The echo of a runtime parameters line: the column header and the line with its Test
// number (SAVE as corrected). A control character of DVAR (a line about to be refused) is
// shown in caret notation, widening its column.
void echo_line(int ntest, const RunSettings &rs, const RuntimeLine &l) {
  rl::write(rl::console_out,
            "(/14x,'DVAR  MON   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  ',"
            "'SCALE  SAVE    WGT   HPLP   NBOOT')");
  rl::write(rl::console_out, "(1x,'Test: ',i3,4x,a,2x,a3,i7,i5,i7,i6,i6,I7,i7,i7,i7,i7,f8.3,i7,i8)",
            ntest, caret_notation(rl::fixlen(l.dvar, 4)), rs.season, l.dist, l.mins, l.minfy,
            l.minc, l.armod, l.nlag, l.screen, l.ntail, l.scale, l.save, l.wgt, l.hplp, l.nboot);
}

// Fields with a fixed set of values, and the fields of the file names in the ranges their
// name fields hold: anything else would crash a later stage, give every per-Test file
// one name or write a name that does not say what the Test ran with.
void check_line(int ntest, const RunSettings &rs, const RuntimeLine &l) {
  const auto refuse = [&](std::string_view fmt, const auto &...values) {
    echo_line(ntest, rs, l);
    rl::write(rl::console_out, fmt, values...);
    stop(EndKind::validation);
  };
  const auto text = [](int v) { return std::to_string(v); };
  if (l.armod < -1 || l.armod > 1)
    refuse("(/1x,'Inadmissible ARMOD:',i7,'. Must be -1, 0 or 1. Fix it!')", l.armod);
  if (l.nlag == 0 || l.nlag < -3 || l.nlag > 3)
    refuse("(/1x,'Inadmissible NLAG:',i7,'. Must be -3, -2, -1, 1, 2 or 3. Fix it!')", l.nlag);
  if (l.ntail != -1 && l.ntail != 1 && l.ntail != 2)
    refuse("(/1x,'Inadmissible NTAIL:',i7,'. Must be -1, 1 or 2. Fix it!')", l.ntail);
  if (l.scale != 1 && l.scale != 2)
    refuse("(/1x,'Inadmissible SCALE:',i7,'. Must be 1 or 2. Fix it!')", l.scale);
  if (l.dist < 0 || l.dist > dist_max)
    refuse("(/1x,'Inadmissible DIST: ',a,'. Must be 0 to ',a,'. Fix it!')", text(l.dist),
           text(dist_max));
  if (l.mins < 0 || l.mins > mins_max)
    refuse("(/1x,'Inadmissible MINS: ',a,'. Must be 0 to ',a,'. Fix it!')", text(l.mins),
           text(mins_max));
  if (l.screen < -99 || l.screen > 99)
    refuse("(/1x,'Inadmissible SCREEN: ',a,'. Must be -99 to 99. Fix it!')", text(l.screen));
  if (!(l.wgt >= 0.0f && l.wgt <= 9.99f))
    refuse("(/1x,'Inadmissible WGT: ',f9.3,'. Must be 0 to 9.99. Fix it!')", l.wgt);
}

// DVAR as a message shows it: a control character in caret notation ("^@" for NUL), and a
// TAB at `tab_column` as "^I" in place of the blanks it became.
std::string dvar_shown(std::string_view dvar, int tab_column) {
  if (tab_column >= 1 && tab_column <= 4)
    return caret_notation(dvar.substr(0, static_cast<std::size_t>(tab_column - 1))) + "^I";
  return caret_notation(dvar);
}

// A DVAR that cannot begin a file name: the line is echoed, then the message names the
// line of the file.
void check_dvar(int ntest, const RunSettings &rs, const RuntimeLine &l, int record,
                int tab_column) {
  if (dvar_admissible(l.dvar, tab_column))
    return;
  echo_line(ntest, rs, l);
  const std::string name = rl::unit_name(units::params);
  rl::write(rl::console_out,
            "(/1x,'Inadmissible DVAR \"',a,'\" on line ',a,' of ',a,'.'/1x,"
            "'DVAR begins every result file name: no /, \\ or control characters. Fix it!')",
            dvar_shown(l.dvar, tab_column), std::to_string(record),
            name.substr(0, static_cast<std::size_t>(rl::len_trim(name))));
  stop(EndKind::validation);
}

// "(/1x,a,' period',2i6," with each year's field widened when it does not fit.
std::string period_head(Period p) {
  return "(/1x,a,' period'," + rl::int_field(6, p.first) + "," + rl::int_field(6, p.last) + ",";
}

// A calibration or verification period must end within the climate years: a period
// ending after the last year, or before the first year of seasonal data (one after the
// first climate year when the season reaches into the year before the growth year),
// would be read outside the series.
void check_period(std::string_view which, Period p, int first_data_year, int last_year) {
  if (p.last > last_year) {
    rl::write(rl::console_out,
              period_head(p) + "' ends after the last climate year'," +
                  rl::int_field(6, last_year) + ",'. Fix it!')",
              which, p.first, p.last, last_year);
    stop(EndKind::validation);
  }
  if (p.last < first_data_year) {
    rl::write(rl::console_out,
              period_head(p) + "' ends before the first year of seasonal climate'," +
                  rl::int_field(6, first_data_year) + ",'. Fix it!')",
              which, p.first, p.last, first_data_year);
    stop(EndKind::validation);
  }
}

// The calibration period as each grid point raises its first year to the first year of
// seasonal data must hold at least 3 years: the regression and its statistics need them.
void check_calibration_length(Period p, int first_data_year) {
  const int years = p.last - std::max(p.first, first_data_year) + 1;
  if (years >= 3)
    return;
  const int first = std::max(p.first, first_data_year);
  rl::write(rl::console_out,
            period_head(p) + "' holds'," + rl::int_field(2, years) +
                "' years of seasonal climate (its first year is'," + rl::int_field(6, first) +
                ",'): at least 3 are needed. Fix it!')",
            "Calibration", p.first, p.last, years, first);
  stop(EndKind::validation);
}

// Reports the time-dependent filter on the console and sets its switch.
void report_filter(TestState &ts) {
  const int hplp = ts.line.hplp;
  if (std::abs(hplp) >= 5) {
    rl::write(rl::console_out, "(/1x,'Osborn-Briffa time-dependent climate reconstruction:')");
    const int period = std::abs(hplp);
    rl::write(rl::console_out,
              std::string(hplp >= 5 ? "(1x,'Spline high-pass filtering is applied: ',"
                                    : "(1x,'Spline low-pass filtering is applied:  ',") +
                  rl::int_field(5, period) + ",' years')",
              period);
    ts.filter_switch = 1;
  } else {
    rl::write(rl::console_out, "(/1x,'No time-dependent reconstruction is being done:')");
    rl::write(rl::console_out, "(1x,'No spline high-pass or low-pass filtering applied.')");
    ts.filter_switch = 0;
  }
}

// The bootstrap limit: the replicate cubes hold mxb + 1 planes.
void check_nboot_limit(int nboot, int mxb) {
  if (std::abs(nboot) <= mxb)
    return;
  rl::write(rl::console_out,
            "(/1x,'> You are trying to perform more than the maximum allowable ','number of "
            "ZADovi replications: ',i7)",
            mxb);
  rl::write(rl::console_out, "(1x,'> The program will not work. Reduce the ZADovi replications "
                             "','to this maximum or')");
  rl::write(rl::console_out, "(1x,'> get Ix to enlarge the maximum number to run. Say PLEASE ',"
                             "'and buy Ix a beer.')");
  stop(EndKind::limit);
}

// The Test limit: the Test summary table holds mxtst Tests.
void check_test_limit(int ntest, int mxtst) {
  if (ntest <= mxtst)
    return;
  rl::write(rl::console_out,
            "(/1x,'> You are trying to run more than the maximum allowable ','number of Tests: ',"
            "i7)",
            mxtst);
  rl::write(rl::console_out, "(1x,'> The program will not work. Reduce the runtime parameters "
                             "lines ','to this maximum or')");
  rl::write(rl::console_out, "(1x,'> get Ix to enlarge the maximum number to run. Say PLEASE ',"
                             "'and buy Ix a beer.')");
  stop(EndKind::limit);
}

// With two Tests or more the Test-comparison files copy the parameter file, read again
// from its start after the last Test. A file that cannot be read again (a pipe, a FIFO)
// stops the run before the first Test rather than leave them without the copy.
void check_rereadable(const TestRun &run) {
  if (run.lines.size() < 2)
    return;
  const std::string name = rl::unit_name(units::params);
  std::error_code ec;
  if (std::filesystem::is_regular_file(name, ec))
    return;
  rl::write(rl::console_out,
            "(/1x,'The runtime parameters file ',a,' is not a regular file and cannot be read'/"
            "1x,'again, but the Test-comparison files of a run of ',a,' Tests copy it.'/"
            "1x,'Save it as a file and name that file. Fix it!')",
            name, std::to_string(run.lines.size()));
  stop(EndKind::validation);
}

// Reads every runtime parameters line before the first Test and checks each: a line that
// does not read (fatal exit), more lines than mxtst or |NBOOT| above mxb (limit exit), a
// refused field or DVAR (validation stop). A refused line is echoed with its Test number before
// its message, so that no Test runs before a later line stops the run.
void read_all_lines(const RunState &st, const RunSettings &rs, TestRun &run) {
  run.lines.clear();
  int record = column_header_record;
  int tab_column = 0;
  for (RuntimeLine line;
       read_runtime_line(static_cast<int>(run.lines.size()) + 1, line, record, tab_column);) {
    const int ntest = static_cast<int>(run.lines.size()) + 1;
    check_test_limit(ntest, st.lim.mxtst);
    if (line.save < 0 || line.save > 2) // silently: the echo shows the value used
      line.save = 1;
    check_dvar(ntest, rs, line, record, tab_column);
    if (std::abs(line.nboot) > st.lim.mxb) {
      echo_line(ntest, rs, line);
      check_nboot_limit(line.nboot, st.lim.mxb);
    }
    check_line(ntest, rs, line);
    run.lines.push_back(line);
  }
  check_rereadable(run);
}

// Counts the climate years and puts unit 9 at the first grid point to process.
void count_climate_years(const RunState &st, const RunSettings &rs, const InputLists &lists,
                         TestState &ts) {
  Mat<float> count;
  std::string title;
  ts.first_year = 0;
  // The count starts at the top of the file wherever the previous Test left it.
  rl::rewind(units::climate);
  rdclfl(1, count, ts.nyears, ts.first_year, ts.last_year, units::climate, st.lim.mxp, title,
         rs.climate_format);
  rl::rewind(units::climate);
  const int g = lists.grid.process(1);
  if (g > 1)
    skip_climate_blocks(g - 1, ts.nyears, units::climate, g);
}

// The output-name prefix of the Test, and its name tag: a Test whose names would equal an
// earlier Test's (the names hold only some of the line's fields) carries its Test number
// in every per-Test and per-grid-point name, and the console says so.
void name_test_files(const RunSettings &rs, TestRun &run, TestState &ts) {
  ts.prefix = output_prefix(ts.line, rs.season);
  const auto same = std::find(run.prefixes.begin(), run.prefixes.end(), ts.prefix);
  if (same != run.prefixes.end()) {
    ts.same_names_as = static_cast<int>(same - run.prefixes.begin()) + 1;
    ts.name_tag = (ts.number < 10 ? "_T0" : "_T") + std::to_string(ts.number);
    rl::write(rl::console_out,
              "(1x,'File names as in Test',i3,': the names of this Test carry ',a,'.')",
              ts.same_names_as, ts.name_tag);
  }
  run.prefixes.push_back(ts.prefix);
}

// Creates every per-Test file of the Test and names the units it writes without an open.
void create_test_files(const RunSettings &rs, TestState &ts) {
  const auto name = [&](std::string_view stem) { return test_file(ts, stem); };
  create_file(units::listing, with_name_tag(ts.prefix, ts.name_tag));
  create_file(units::model_stats, name("mod_stat.txt"));
  const std::string mod1 = name("mod1_stat.txt");
  std::string mod2 = mod1;
  for (std::size_t p = 0; p + 4 <= mod2.size() && p < 57; ++p)
    if (mod2.compare(p, 4, "mod1") == 0)
      mod2.replace(p, 4, "mod2");
  create_file(units::first_nest, mod1);
  create_file(units::second_model, mod2);
  if (std::abs(ts.nboot) >= 10)
    create_file(units::boot_model, name("boot_stat.txt"));
  if (ts.save_switch == 1) {
    create_file(units::tr_used, name("tr_used.txt"));
    for (int u = units::dec_first; u < units::dec_recs; ++u)
      create_file(u, name(decadal_stems[static_cast<std::size_t>(u - units::dec_first)]));
    create_file(units::dec_recs, name(rs.power_switch == 1 ? "dec_ptrecs.txt" : "dec_recs.txt"));
    // The months of a "MON" run are never transformed: nothing to bring back.
    if (rs.power_switch == 1 && ts.monthly != 'Y')
      create_file(units::dec_iptrecs, name("dec_iptrecs.txt"));
  } else {
    // The chronology list still goes to unit 31: under this Test's name, not into a file
    // an earlier Test left connected.
    rl::close(units::tr_used);
    rl::refuse_input(name("tr_used.txt"));
    rl::set_implicit_name(units::tr_used, name("tr_used.txt"));
  }
  // The monthly tables are written without an open; each Test writes its own files.
  // Only a "MON" run writes them, so only its names are checked against the inputs.
  const bool monthly = ts.monthly == 'Y';
  for (int u = units::monthly_first; u <= units::monthly_last; ++u) {
    rl::close(u);
    if (monthly)
      rl::refuse_input(name(monthly_stems[static_cast<std::size_t>(u - 19)]));
    rl::set_implicit_name(u, name(monthly_stems[static_cast<std::size_t>(u - 19)]));
  }
  for (int u = units::month_table_first; u <= units::month_table_last; ++u) {
    rl::close(u);
    if (monthly)
      rl::refuse_input(name(month_table_stems[static_cast<std::size_t>(u - 50)]));
    rl::set_implicit_name(u, name(month_table_stems[static_cast<std::size_t>(u - 50)]));
  }
}

void write_listing_header(const RunSettings &rs, const InputLists &lists, const TestRun &run,
                          const TestState &ts) {
  const int u = units::listing;
  std::string label;
  rl::write(u, "(/1x,99('=')/)");
  parlbl(1, run.params(1, 1), label);
  rl::write(u, "(t2,'[ 1] TREE-RING SEARCH RADIUS',t35,i5,t48,a)", ts.line.dist, label);
  parlbl(2, run.params(2, 1), label);
  rl::write(u, "(t2,'[ 2] MINIMUM NUMBER OF SERIES',t35,i5,t48,a)", ts.line.mins, label);
  parlbl(5, run.params(5, 1), label);
  rl::write(u, "(t2,'[ 3] CALIBRATION PERIOD',t32,2i6,t48,a)", run.params(5, 1), run.params(5, 2),
            label);
  parlbl(6, run.params(6, 1), label);
  rl::write(u, "(t2,'[ 4] VERIFICATION PERIOD',t32,2i6,t48,a)", run.params(6, 1), run.params(6, 2),
            label);
  parlbl(7, run.params(7, 1), label);
  rl::write(u, "(t2,'[ 5] SCREENING CRITERION',t35,i5,t48,a)", ts.line.screen, label);
  parlbl(8, ts.line.ntail, label);
  rl::write(u, "(t2,'[ 6] HYPOTHESIS TEST TAILS',t35,i5,t48,a)", ts.line.ntail, label);

  rl::write(u, "(/1x,'CLIMATE VARIABLE FILE OPENED: ',t38,a)", rl::fixlen(rs.climate_file, 50));
  rl::write(u, "(1x,'NUMBER OF CLIMATE GRID POINTS READ: ',t41,i5)", lists.grid.count());
  rl::write(u, "(1x,'NUMBER OF TREE-RING HEADERS READ: ',t41,i5)", lists.headers.count());
  rl::write(u, "(/1x,a)", rl::fixlen(rs.letter_row, 40));
  std::vector<std::string> mask;
  for (char c : rl::fixlen(rs.mask, 24))
    mask.emplace_back(1, c);
  rl::write(u, "(1x,24a1)", mask);

  const std::string row = rl::fixlen(rs.letter_row, 40);
  const std::string months = rs.ism >= 1 && rs.iem >= rs.ism
                                 ? row.substr(static_cast<std::size_t>(rs.ism - 1),
                                              static_cast<std::size_t>(rs.iem - rs.ism + 1))
                                 : std::string();
  if (rs.tmo <= 12)
    rl::write(u, "(/1x,'SEASON CONCURRENT WITH GROWTH TO BE RECONSTRUCTED: ',4i3,2x,a)", rs.tmo,
              rs.ism, rs.iem, rs.nmo, months);
  else if (rs.iem <= 12)
    rl::write(u, "(/1x,'SEASON SOLELY IN PREVIOUS YEAR TO BE RECONSTRUCTED: ',4i3,2x,a)", rs.tmo,
              rs.ism, rs.iem, rs.nmo, months);
  else if (rs.ism >= 13)
    rl::write(u, "(/1x,'SEASON SOLELY IN FOLLOWING YEAR TO BE RECONSTRUCTED: ',4i3,2x,a)", rs.tmo,
              rs.ism, rs.iem, rs.nmo, months);
  // A season from the first into the second twelve months gets no season line.

  if (rs.anomalies == "YES")
    rl::write(u, "(/1x,'CLIMATE DATA ANOMALIES FROM FULL PERIOD ARE RECONSTUCTED')");
  else
    rl::write(u, "(/1x,'CLIMATE DATA IN ORIGINAL UNITS AS READ IN ARE RECONSTRUCTED')");

  if (ts.predictand_ar == 1) {
    if (rs.ar_period == ArPeriod::calibration)
      rl::write(u, "(/1x,'CLIMATE DATA PREWHITENING BASED ON A CALIBRATION PERIOD AR MODEL: ',2i5)",
                ts.cal.first, ts.cal.last);
    else
      rl::write(u, "(/1x,'CLIMATE DATA PREWHITENING BASED ON A FULL DATA PERIOD AR MODEL: ',2i5)",
                ts.first_year, ts.last_year);
  }

  switch (rs.order_choice) {
  case 1:
    rl::write(u, "(/1x,'t=1 REGRESSION MODEL ORDER SELECTION CRITERION USED')");
    break;
  case 2:
    rl::write(u, "(/1x,'AIC REGRESSION MODEL ORDER SELECTION CRITERION USED')");
    break;
  case 3:
    rl::write(u, "(/1x,'BIC REGRESSION MODEL ORDER SELECTION CRITERION USED')");
    break;
  default:
    break;
  }
  if (rs.backtrack == "YES")
    rl::write(u, "(/1x,'BACKTRACKING TO BEST VERIFIED, MOST PARSIMONIOUS, MODEL USED')");
  else
    rl::write(u, "(/1x,'NO BACKTRACKING TO BEST VERIFIED, MOST PARSIMONIOUS, MODEL USED')");
  rl::write(u, "(/1x,'MINIMUM ACCEPTIBLE CORRELATION BETWEEN NESTS: ',F5.2)", rs.min_nest_corr);
  if (rs.stab_period < 100)
    rl::write(u, "(/1x,'NO SPLINE VARIANCE STABILIZATION APPLIED TO THE RECONSTRUCTIONS')");
  else
    rl::write(u,
              "(/1x,'SPLINE VARIANCE STABILIZATION APPLIED TO THE RECONSTRUCTIONS: '," +
                  rl::int_field(4, rs.stab_period) + ",'YRS')",
              rs.stab_period);
  if (!ts.name_tag.empty())
    rl::write(u, "(/1x,'FILE NAMES AS IN TEST',i3,': THE NAMES OF THIS TEST CARRY ',a)",
              ts.same_names_as, ts.name_tag);
}

// The header lines of the per-Test tables.
void write_table_headers(const TestState &ts) {
  if (ts.monthly == 'N') {
    rl::write(units::model_stats, "(3a)", stat_head_1, stat_head_2, stat_head_3);
    if (std::abs(ts.nboot) >= 10)
      rl::write(units::boot_model, "(3a)", stat_head_1, stat_head_2, stat_head_3);
    rl::write(units::first_nest, "(a)",
              "   LAT    LON     CRSQ    CVRE    VRSQ     VRE     VCE     RMSE");
    rl::write(rl::console_out, "(/2a)", console_head_1, console_head_2);
    rl::write(units::second_model, "(2a)", console_head_1, console_head_2);
  } else {
    for (int u = units::monthly_first; u <= units::monthly_last; ++u)
      rl::write(u, "(2a)", "  LAT     LON     JAN     FEB     MAR     APR     MAY     JUN     ",
                "JUL     AUG     SEP     OCT     NOV     DEC");
  }
}

} // namespace

void init_test_run(const RunSettings &rs, const InputLists &lists, TestRun &run) {
  run.ntest = 0;
  run.column_header_read = false;
  run.params = RunParamTable{};
  run.params.set_period(5, {rs.cal_first, rs.cal_last});
  run.params.set_period(6, {rs.ver_first, rs.ver_last});
  run.actual = Mat<float>();
  run.processed.assign(lists.grid.process.size(), 0);
}

bool dvar_admissible(std::string_view dvar, int tab_column) {
  return !(tab_column >= 1 && tab_column <= 4) && name_part_admissible(dvar);
}

std::string file_tail(int armod, int hplp) {
  std::string t = armod <= 0 ? "noAR_" : "AR_";
  if (hplp > 0)
    t += "hp_";
  else if (hplp < 0)
    t += "lp_";
  return t;
}

std::string output_prefix(const RuntimeLine &line, std::string_view season) {
  std::string p = rl::fixlen(line.dvar, 4) + "_" + rl::fixlen(season, 3);
  p += rl::fixlen("_     _   _  cl_    wgt_" + file_tail(line.armod, line.hplp) + "out.txt", 52);
  put_zero_filled(p, 10, 5, "(i5)", line.dist, {10000, 1000, 100});
  put_zero_filled(p, 16, 3, "(i3)", line.mins, {100, 10});
  // A negative SCREEN is a correlation threshold: its two digits, then "cr" for "cl".
  put_zero_filled(p, 20, 2, "(i2)", std::abs(line.screen), {10});
  if (line.screen < 0)
    p.replace(21, 2, "cr");
  p.replace(24, 4, rl::iwrite(4, "(f4.2)", line.wgt == 0.0f ? 0.0f : line.wgt));
  return p;
}

std::string test_file_name(std::string_view prefix, int armod, int hplp, std::string_view stem) {
  return rl::fixlen(
      std::string(rl::fixlen(prefix, 32)) + file_tail(armod, hplp) + std::string(stem), name_len);
}

std::string with_name_tag(std::string_view name, std::string_view tag) {
  std::string n(name.substr(0, static_cast<std::size_t>(rl::len_trim(name))));
  if (tag.empty())
    return rl::fixlen(n, std::max(name_len, static_cast<int>(n.size())));
  const std::size_t dot = n.rfind('.');
  n.insert(dot == std::string::npos ? n.size() : dot, tag);
  return n;
}

std::string test_file(const TestState &ts, std::string_view stem) {
  return with_name_tag(test_file_name(ts.prefix, ts.line.armod, ts.line.hplp, stem), ts.name_tag);
}

std::string stats_file_name(std::string_view climate_file) {
  // The file's own name: its folders are dropped, so the file is written in the working
  // folder and a "." in a folder name is never taken for the start of the extension.
  std::string own = rl::fixlen(climate_file, 50);
  if (const std::size_t slash = own.find_last_of('/'); slash != std::string::npos)
    own.erase(0, slash + 1);
  const std::size_t dot = own.rfind('.');
  const std::string stem = dot == std::string::npos ? std::string() : own.substr(0, dot);
  return rl::fixlen(stem + "_Stats.txt", name_len);
}

void parlbl(int item, int value, std::string &label) {
  const char *text = "";
  switch (item) {
  case 1:
    text = "!PREDICTOR SEARCH RADIUS IN KILOMETERS";
    break;
  case 2:
    text = "!MINIMUM NUMBER OF PREDICTORS TO FIND";
    break;
  case 3:
    text = "!FIRST/LAST YEARS OF PREDICTOR PREWHITENING";
    break;
  case 4:
    text = "!FIRST/LAST YEARS OF PREDICTAND PREWHITENING";
    break;
  case 5:
    text = "!FIRST/LAST YEARS OF CALIBRATION PERIOD";
    break;
  case 6:
    text = "!FIRST/LAST YEARS OF VERIFICATION PERIOD";
    break;
  case 7:
    text = "!SCREENING SIGNIFICANCE LEVEL (PERCENT)";
    break;
  case 8:
    text = value == 1   ? "!SCREEN WITH ONE-TAILED HYPOTHESIS TEST"
           : value == 2 ? "!SCREEN WITH TWO-TAILED HYPOTHESIS TEST"
                        : "";
    break;
  case 9:
    text = value == 0   ? "!FAST NON-ROBUST PCR PROCEDURES"
           : value == 1 ? "!SLOW BUT ROBUST PCR PROCEDURES"
                        : "";
    break;
  default:
    text = "!bloody hell if i know!";
    break;
  }
  label = rl::fixlen(text, 100);
}

bool begin_test(const RunState &st, const RunSettings &rs, const InputLists &lists, TestRun &run,
                TestState &ts) {
  // The column-header line and every runtime parameters line before the first Test; then
  // the next line.
  if (!run.column_header_read) {
    std::string header;
    rl::read(units::params, "(a)", rl::CharVar{&header, 100});
    run.column_header_read = true;
    read_all_lines(st, rs, run);
  }
  if (run.ntest >= static_cast<int>(run.lines.size()))
    return false;
  ++run.ntest;

  ts = TestState{};
  ts.number = run.ntest;
  ts.line = run.lines[static_cast<std::size_t>(run.ntest - 1)];
  ts.nest_option = "ALL";
  ts.shift_text = " NO";
  ts.ar_text = "   ";
  RuntimeLine &l = ts.line;

  report_filter(ts);
  ts.scale_text = l.scale == 1 ? " NO" : l.scale == 2 ? "YES" : "   ";
  ts.ar_text = l.armod >= 1 ? "YES" : " NO";
  ts.monthly = rs.season == "MON" ? 'Y' : 'N';
  // The echo (the line was checked before the first Test) and the notes of the Test.
  echo_line(ts.number, rs, l);
  ts.nboot = l.nboot;
  if (ts.nboot != 0 && std::abs(ts.nboot) < 10) {
    // Passes over replicate planes that were never drawn would screen constant data.
    rl::write(rl::console_out,
              "(1x,'NBOOT',i3,' is below 10 replications: this Test runs with NBOOT 0.')",
              ts.nboot);
    ts.nboot = 0;
  }
  ts.climate_copies = ts.nboot <= -10;
  name_test_files(rs, run, ts);

  // The climate years, and the periods against them.
  count_climate_years(st, rs, lists, ts);
  const int first_data_year = ts.first_year + (season_spans_two_years(rs) ? 1 : 0);
  check_period("Calibration", run.params.period(5), first_data_year, ts.last_year);
  check_period("Verification", run.params.period(6), first_data_year, ts.last_year);
  check_calibration_length(run.params.period(5), first_data_year);

  // AR modelling.
  run.params(1, 1) = l.dist;
  run.params(2, 1) = l.mins;
  run.params(7, 1) = l.screen;
  run.params(8, 1) = l.ntail;
  if (ts.ar_text == "YES") {
    ts.predictand_ar = 1;
    ts.predictor_ar = 1;
    run.params.set_period(3, {1710, run.params(5, 2)});
    run.params.set_period(4, run.params.period(5));
  } else {
    ts.predictand_ar = 0;
    ts.predictor_ar = 0;
  }
  // SAVE, the option switches (always off), weighting and the required last year.
  ts.save_switch = l.save >= 1 ? 1 : 0;
  ts.stabilise_switch = 0;
  for (int row = 9; row <= 16; ++row)
    run.params(row, 1) = 0;
  run.params(17, 1) = l.save == 2 ? 1 : 0;
  ts.weight_switch = l.wgt != 0.0f ? 1 : 0;
  ts.required_last = std::abs(l.nlag) + std::max(run.params(5, 2), run.params(6, 2)) - 1;
  // The working copies. MINFY may be no later than the earlier first year, so
  // that no chronology is read outside its data in either period.
  ts.dist = run.params(1, 1);
  ts.radius = static_cast<float>(ts.dist);
  ts.mins = run.params(2, 1);
  ts.predictor_pw = run.params.period(3);
  ts.predictand_pw = run.params.period(4);
  ts.cal = run.params.period(5);
  ts.ver = run.params.period(6);
  ts.screen = run.params(7, 1);
  ts.ntail = run.params(8, 1);
  ts.point_tables = run.params(17, 1);
  ts.minfy = std::min(l.minfy, std::min(ts.cal.first, ts.ver.first));

  // The files written at the end of the Test and of the run are checked against the inputs
  // now, before the Test runs.
  // The transformed tables can only be written when the power transformation is on.
  for (const char *kind : {"_Act_", "_ptAct_", "_iptAct_"})
    if (rs.power_switch == 1 || std::string_view(kind) == "_Act_")
      rl::refuse_input(rl::fixlen(l.dvar, 4) + kind + rl::fixlen(rs.season, 3) + ".txt");
  if (run.lines.size() >= 2)
    for (const char *name :
         {"Test_CRSQ.txt", "Test_CVRE.txt", "Test_VRSQ.txt", "Test_VRE.txt", "Test_VCE.txt"})
      rl::refuse_input(name);
  // The per-Test files and their header lines.
  create_test_files(rs, ts);
  write_listing_header(rs, lists, run, ts);
  write_table_headers(ts);
  // ts.cal and ts.ver are the Test's periods, which every grid point restores.
  if (std::abs(ts.nboot) >= 10) {
    create_file(units::boot_summary, test_file(ts, "boot_stats.txt"));
    rl::write(units::boot_summary, "(5a)", "   NUM    LAT    LON    MOD   IFY   ILY",
              "  CRSQMD  CRSQ05  CRSQ95  CVREMD  CVRE05  CVRE95",
              "  VRSQMD  VRSQ05  VRSQ95  VRRQMD  VRRQ05  VRRQ95",
              "   VREMD   VRE05   VRE95   VCEMD   VCE05   VCE95", "   RMSMD   RMS05   RMS95");
  }
  // The variance-test file and the nest-screen file.
  create_file(units::variance_test, stats_file_name(rs.climate_file));
  rl::write(units::variance_test, "(a)",
            "    LAT    LON    CALAVE    VERAVE     CALVAR      VERVAR     FRATIO    PROB");
  create_file(units::nest_screen, test_file(ts, "nest_screen.txt"));

  // The actual-data table holds every year of the field for every process-list position.
  if (run.actual.rows() != ts.nyears || run.actual.cols() != lists.grid.process.size()) {
    Mat<float> grown(ts.nyears, lists.grid.process.size(), 0.0f);
    for (int j = 1; j <= std::min(grown.cols(), run.actual.cols()); ++j)
      for (int i = 1; i <= std::min(grown.rows(), run.actual.rows()); ++i)
        grown(i, j) = run.actual(i, j);
    run.actual = std::move(grown);
  }
  return true;
}

void open_or_stop(int unit, const std::string &name) {
  if (!rl::open(unit, name, rl::Status::unknown)) {
    rl::write(rl::console_out, "(/1x,'ERROR CREATING FILE: ',a)", name);
    throw RunEnd(EndKind::fatal);
  }
}

void create_file(int unit, const std::string &name) {
  // The open replaces whatever stands under the name, except the file the unit itself is
  // writing under it, which it would go on writing: the unit is closed first.
  rl::close(unit);
  open_or_stop(unit, name);
}

} // namespace vok
