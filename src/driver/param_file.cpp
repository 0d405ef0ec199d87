#include "driver/param_file.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "datafiles/field_width.hpp"
#include "datafiles/file_names.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/input_files.hpp"
#include "driver/param_dialogue.hpp"

namespace vok {

namespace {

constexpr int param_unit = 8;
constexpr int climate_unit = 9;
// Columns of a fixed line looked at: its value and the comment the dialogue writes from
// column 96 fit well inside.
constexpr int fixed_line_len = 1000;

// One-character reply: the first character of the line, blank for an empty line.
char read_answer() {
  std::string ans(1, ' ');
  rl::read(rl::console_in, "(a)", rl::CharVar{&ans, 1});
  return ans.empty() ? ' ' : ans[0];
}

// Reads fixed line `n` of the parameter file as one record, trailing blanks dropped.
// Every fixed line is its own record, so a blank or short numeric line is reported at
// that line instead of taking its values from the lines after it. `tab_column`, when
// given, receives the column of the line's first TAB as written (0 for none).
std::string fixed_line(int n, int *tab_column = nullptr) {
  std::string rec;
  const rl::ReadResult r = rl::read(param_unit, "(a)", rl::CharVar{&rec, fixed_line_len});
  if (tab_column)
    *tab_column = r.tab_column;
  if (r.eof()) {
    rl::write(rl::console_out,
              "(/1x,'ERROR READING RUN TIME PARAMETERS FILE: line ',i2,' is missing')", n);
    throw RunEnd(EndKind::fatal);
  }
  if (!r.ok()) {
    rl::write(rl::console_out, "(/1x,'ERROR READING RUN TIME PARAMETERS FILE: line ',i2,1x,a)", n,
              rl::last_error());
    throw RunEnd(EndKind::fatal);
  }
  rec.resize(static_cast<std::size_t>(rl::len_trim(rec)));
  return rec;
}

// The parameter file's name as opened, for messages.
std::string param_file_name() {
  const std::string name = rl::unit_name(param_unit);
  return name.substr(0, static_cast<std::size_t>(rl::len_trim(name)));
}

// Line `n` does not hold what it needs. `no_digit`, when given, names the value that holds
// a sign or a point but no digit.
[[noreturn]] void bad_fixed_line(int n, std::string_view expected, std::string_view line,
                                 std::string_view no_digit = {}) {
  rl::write(rl::console_out,
            "(/1x,'ERROR READING RUN TIME PARAMETERS FILE: line ',i2,' needs ',a/1x,"
            "'OFFENDING LINE:'/1x,a)",
            n, expected, line);
  if (!no_digit.empty())
    rl::write(rl::console_out,
              "(1x,'> Line ',a,' of ',a,': the ',a,' holds a sign or a point but no digit.'/1x,"
              "'> Write the number with its digits, 0 for zero. Fix it!')",
              std::to_string(n), param_file_name(), no_digit);
  throw RunEnd(EndKind::fatal);
}

// Reads the numbers of a free-form fixed line into `targets`; all of them must be there,
// each with a digit: a value of signs or points only ("-", ".") would read as 0, and stops
// the run naming that value (`names`, in the order of the targets). A "!" starts the line's
// comment. Returns the values' text, blanks trimmed.
template <class... T>
std::string read_numbers(int n, std::string_view expected,
                         const std::array<std::string_view, sizeof...(T)> &names, T *...targets) {
  const std::string line = fixed_line(n);
  std::string values = line.substr(0, line.find('!'));
  std::vector<rl::FieldState> states;
  const rl::ReadResult r = rl::iread_fields(values, "*", states, targets...);
  // The value a read error stopped at has its state too: a sign alone is no integer.
  const auto bare = std::find(states.begin(), states.end(), rl::FieldState::no_digit);
  if (bare != states.end())
    bad_fixed_line(n, expected, line, names[static_cast<std::size_t>(bare - states.begin())]);
  if (!r.ok() || r.assigned != static_cast<int>(sizeof...(T)))
    bad_fixed_line(n, expected, line);
  values.erase(0, values.find_first_not_of(' '));
  values.resize(static_cast<std::size_t>(rl::len_trim(values)));
  return values;
}

// A fixed text line cut or padded to `len` characters.
std::string read_text(int n, int len) { return rl::fixlen(fixed_line(n), len); }

// The start of a fixed line's comment beyond column `field`: a "!" in column 96, where the
// dialogue writes it, in the column just past the field (after a name that fills it), or
// after a blank; npos when there is none. A "!" straight after other text beyond the field
// is part of that text (a file name may hold one).
std::size_t comment_start(const std::string &line, std::size_t field) {
  for (std::size_t i = line.find('!', field); i != std::string::npos; i = line.find('!', i + 1))
    if (i == 95 || i == field || line[i - 1] == ' ')
      return i;
  return std::string::npos;
}

// A file-name line (1, 3 or 6) padded to its field of `len` characters. A longer name would
// be cut, and a file of the shorter name read, or the file not found without saying why: the
// run stops naming the line. What follows the field may be blanks and the line's comment
// (comment_start); any other text there is part of the name.
std::string read_name(int n, int len, std::string_view what) {
  const std::string line = fixed_line(n);
  const std::size_t field = static_cast<std::size_t>(len);
  if (line.size() > field) {
    const std::string name = line.substr(0, comment_start(line, field));
    if (rl::len_trim(name) > len) {
      rl::write(rl::console_out,
                "(/1x,'The ',a,' name on line ',a,' of ',a,' is longer than ',a,' characters:'/"
                "1x,'> ',a/1x,'Shorten the name (or its path) to ',a,' characters. Fix it!')",
                what, std::to_string(n), param_file_name(), std::to_string(len),
                name.substr(0, static_cast<std::size_t>(rl::len_trim(name))), std::to_string(len));
      throw RunEnd(EndKind::validation);
    }
  }
  return rl::fixlen(line, len);
}

// Checks a read format given in the file; a format the record layer cannot use is
// reported here rather than as an unreadable data line later.
void check_user_format(std::string_view what, std::string_view fmt) {
  std::string why;
  if (rl::check_format(fmt, &why))
    return;
  rl::write(rl::console_out, "(/1x,'ERROR IN ',a,' READ FORMAT: ',a/1x,a)", what,
            fmt.substr(0, static_cast<std::size_t>(rl::len_trim(fmt))), why);
  throw RunEnd(EndKind::fatal);
}

// YES/NO value of lines 12, 14 and 15 read under "(a3)": a first letter Y makes it
// "YES", a first letter N makes its first two characters "NO". False for anything else.
bool normalise_yes_no(std::string &v) {
  if (v[0] == 'Y' || v[0] == 'y') {
    v = "YES";
    return true;
  }
  if (v[0] == 'N' || v[0] == 'n') {
    v.replace(0, 2, "NO");
    return true;
  }
  return false;
}

[[noreturn]] void validation_stop(std::string_view fmt) {
  rl::write(rl::console_out, fmt);
  throw RunEnd(EndKind::validation);
}

// Fixed lines 7 and 8: a period of two years, first not after last.
void read_period(int n, std::string_view which, std::string_view echo_fmt,
                 std::string_view fault_fmt, int &first, int &last) {
  const std::string first_name = "first year of the " + std::string(which) + " period";
  const std::string last_name = "last year of the " + std::string(which) + " period";
  read_numbers(n, "two years, first and last", {first_name, last_name}, &first, &last);
  // The echo's "i5,i6)" widened for a year that does not fit.
  std::string fmt(echo_fmt.substr(0, echo_fmt.size() - 6));
  fmt += rl::int_field(5, first) + "," + rl::int_field(6, last) + ")";
  rl::write(rl::console_out, fmt, first, last);
  if (first > last)
    validation_stop(fault_fmt);
}

// The season code follows DVAR in every result file name, so the letters of line 10 it is
// taken from must make a name, as DVAR must: no "/", "\" or control character. A TAB in
// the letter row at or before a column the code takes a letter from is refused too: it
// became blanks and moved the letters after it. The code is checked as the row was written,
// each column from the TAB on counting as the TAB, and shown up to the TAB ("J^I").
void check_season_letters(const RunSettings &rs, const MaskDecoding &m,
                          const std::array<std::string, 13> &month_codes, int tab_column) {
  std::string row = rs.letter_row;
  if (tab_column >= 1 && tab_column <= static_cast<int>(row.size()))
    std::fill(row.begin() + (tab_column - 1), row.end(), '\t');
  std::string as_written = season_code(row, m, month_codes);
  if (name_part_admissible(as_written))
    return;
  if (const auto tab = as_written.find('\t'); tab != std::string::npos)
    as_written.resize(tab + 1);
  rl::write(rl::console_out,
            "(/1x,'Inadmissible season code \"',a,'\" from the letters on line 10 of ',a,'.'/1x,"
            "'The season code is part of every result file name: no /, \\ or control ',"
            "'characters. Fix it!')",
            caret_notation(as_written), param_file_name());
  throw RunEnd(EndKind::validation);
}

// Lines 10 and 11: the letter row and the climate mask, decoded into the season.
void read_season(RunState &st, RunSettings &rs) {
  int row_tab_column = 0;
  rs.letter_row = rl::fixlen(fixed_line(10, &row_tab_column), 40);
  rs.mask = read_text(11, 24);
  // A "!" starts the line's comment, which must not count as mask positions.
  if (const auto bang = rs.mask.find('!'); bang != std::string::npos)
    rs.mask.replace(bang, std::string::npos, rs.mask.size() - bang, ' ');
  // Echoed with its control characters in caret notation, as messages show them.
  rl::write(rl::console_out, "(/1x,a)", caret_notation(rs.letter_row));
  std::vector<std::string> cols;
  for (char c : rs.mask)
    cols.emplace_back(1, c);
  rl::write(rl::console_out, "(1x,24a1)", cols);

  const MaskDecoding m = decode_mask(rs.mask);
  if (m.fault == MaskDecoding::Fault::no_month)
    validation_stop("(/1x,'Climate mask selects no month. Mark the season with 1, 2 or 3. "
                    "Fix it!')");
  if (m.fault == MaskDecoding::Fault::bad_end)
    validation_stop("(/1x,'Climate mask season must end with 1 or 3 (mean) or 2 (sum). "
                    "Fix it!')");
  rs.tmo = m.tmo;
  rs.ism = m.ism;
  rs.iem = m.iem;
  rs.nmo = m.nmo;
  rs.divisor = m.divisor;
  // The divisor of a mean of ten months or more is wider than f3.1.
  rl::write(rl::console_out,
            std::string("(/1x,'tmo,ism,iem,nmo: ',4i4,2x,") +
                (rs.divisor < 9.95f ? "f3.1)" : "f4.1)"),
            rs.tmo, rs.ism, rs.iem, rs.nmo, rs.divisor);

  check_season_letters(rs, m, st.month_codes, row_tab_column);
  rs.season = season_code(rs.letter_row, m, st.month_codes);
  st.month_codes[12] = rs.season;
  rl::write(rl::console_out, "(/1x,'Season to be reconstructed: Months ',i2,1x,i2,2x,a)", rs.ism,
            rs.iem, rs.season);
  if (rs.tmo > 12)
    rl::write(rl::console_out,
              "(/1x,'This season is in the previous year. The first year of climate data '/"
              "' will be shifted forward one year for proper alignment with the tree-ring "
              "data.')");
}

// Lines 12 to 18: the switches and filter settings.
void read_options(RunSettings &rs) {
  rs.anomalies = read_text(12, 3);
  if (!normalise_yes_no(rs.anomalies))
    validation_stop("(/1x,'Inadmissible anomaly calculation parameter. Must be YES or NO.')");
  if (rs.anomalies == "YES")
    rl::write(rl::console_out, "(/1x,'Climate data anomalies from full period are reconstucted')");
  else
    rl::write(rl::console_out,
              "(/1x,'Climate data in original units as read in are reconstructed')");

  read_numbers(13, "one integer, 1, 2 or 3", {"model order choice"}, &rs.order_choice);
  switch (rs.order_choice) {
  case 1:
    rl::write(rl::console_out, "(/1x,'t=1 regression model order selection criterion chosen')");
    break;
  case 2:
    rl::write(rl::console_out, "(/1x,'AIC regression model order selection criterion chosen')");
    break;
  case 3:
    rl::write(rl::console_out, "(/1x,'BIC regression model order selection criterion chosen')");
    break;
  default:
    rl::write(rl::console_out, "(/1x,'Inadmissible regression model selection criterion.')");
    rl::write(rl::console_out, "( 1x,'Must be either 1 for t=1, 2 for AIC, or 3 for BIC.')");
    throw RunEnd(EndKind::validation_silent);
  }

  rs.backtrack = read_text(14, 3);
  if (!normalise_yes_no(rs.backtrack))
    validation_stop("(/1x,'Inadmissible model backtracking parameter. Must be YES or NO.')");
  if (rs.backtrack == "YES")
    rl::write(rl::console_out,
              "(/1x,'Backtracking to best verified, most parsimonious, model used.')");
  else
    rl::write(rl::console_out, "(/1x,'No backtracking to best verified model used.')");

  rs.power = read_text(15, 3);
  if (!normalise_yes_no(rs.power))
    validation_stop("(/1x,'Inadmissible power transformation parameter. Must be YES or NO.')");
  if (rs.power == "YES" && rs.anomalies == "YES")
    validation_stop("(/1x,'===================================================================='/"
                    "1x,'You cannot apply a power transformation to data in anomaly form.'/"
                    "1x,'The data must be .GE. zero before power transformations are applied.'/"
                    "1x,'Go back to the parameters file and set ANOMALIES to NO if you want'/"
                    "1x,'to use the adaptive power transformation in the program. Capeche?'/"
                    "1x,'====================================================================')");
  if (rs.power == "YES") {
    rs.power_switch = 1;
    rl::write(rl::console_out, "(/1x,'Adaptive power transformation applied to predictands.')");
  } else {
    // Any reply beginning "NO" ("NO ", "NOp") switches the transformation off.
    rs.power_switch = 0;
    rl::write(rl::console_out, "(/1x,'No adaptive power transformation applied to predictands.')");
    if (rs.anomalies == "YES")
      rl::write(rl::console_out, "(1x,'Predictand anomalies being reconstructed - no power.')");
  }

  read_numbers(16, "one integer, the spline period in years", {"high-pass spline period"},
               &rs.hipass_period);
  if (rs.hipass_period < 10) {
    rs.hipass_switch = 0;
    rl::write(rl::console_out, "(/1x,'No spline hi-pass filtering applied to tree rings.')");
  } else {
    rs.hipass_switch = 1;
    rl::write(rl::console_out,
              "(/1x,'Spline hi-pass filtering applied to tree rings: '," +
                  rl::int_field(5, rs.hipass_period) + ",' years')",
              rs.hipass_period);
  }

  read_numbers(17, "one number from 0 to 1", {"minimum nest correlation"}, &rs.min_nest_corr);
  if (!(rs.min_nest_corr >= 0.0f && rs.min_nest_corr <= 1.0f))
    validation_stop("(/1x,'Correlation between nests must be in the range 0-1. Fix it!')");
  rl::write(rl::console_out, "(/1x,'Minimum acceptible correlation between nests: ',f5.2)",
            rs.min_nest_corr);

  read_numbers(18, "one integer, the spline period in years",
               {"variance-stabilisation spline period"}, &rs.stab_period);
  if (rs.stab_period >= 1 && rs.stab_period <= 99)
    validation_stop(
        "(/1x,'Variance stabilization spline filter cutoff cannot be <100 yrs. Fix it!')");
  if (rs.stab_period == 0)
    rl::write(rl::console_out, "(/1x,'No spline variance stabilization is being applied.')");
  else if (rs.stab_period >= 100)
    rl::write(rl::console_out,
              "(/1x,'Stabilized reconstruction variance using a '," +
                  rl::int_field(4, rs.stab_period) + ",'-yr spline.')",
              rs.stab_period);
}

} // namespace

MaskDecoding decode_mask(std::string_view mask_in) {
  const std::string mask = rl::fixlen(mask_in, 24);
  MaskDecoding m;
  for (char c : mask)
    if (c != ' ')
      ++m.tmo;
  // Position 25 counts as blank, so a run reaching position 24 ends there.
  for (int j = 1; j <= 25; ++j) {
    const char c = j <= 24 ? mask[static_cast<std::size_t>(j - 1)] : ' ';
    if (c != ' ' && c != '0') {
      if (++m.nmo == 1)
        m.ism = j;
      continue;
    }
    if (m.nmo == 0)
      continue;
    const char last = mask[static_cast<std::size_t>(j - 2)];
    if (last == '1' || last == '3')
      m.divisor = static_cast<float>(m.nmo);
    else if (last == '2')
      m.divisor = 1.0f;
    else
      m.fault = MaskDecoding::Fault::bad_end;
    break;
  }
  if (m.nmo == 0)
    m.fault = MaskDecoding::Fault::no_month;
  m.iem = m.nmo > 0 ? m.ism + m.nmo - 1 : 0;
  return m;
}

std::string season_code(std::string_view letter_row, const MaskDecoding &m,
                        const std::array<std::string, 13> &month_codes) {
  if (m.nmo <= 0)
    return std::string(3, ' ');
  if (m.nmo == 1)
    return month_codes[static_cast<std::size_t>((m.ism <= 12 ? m.ism : m.ism - 12) - 1)];
  const std::string row = rl::fixlen(letter_row, 40);
  const char first = row[static_cast<std::size_t>(m.ism - 1)];
  const char last = row[static_cast<std::size_t>(m.iem - 1)];
  if (m.nmo == 2)
    return {first, '2', last};
  if (m.nmo == 3)
    return row.substr(static_cast<std::size_t>(m.ism - 1), 3);
  if (m.nmo <= 9)
    return {first, static_cast<char>('0' + m.nmo), last};
  return {first, 't', last};
}

void choose_param_file(const Limits &lim) {
  int failures = 0;
  while (true) {
    rl::write(rl::console_out,
              "(1x,'Use an existing run time parameters file? <y>/n',t50,'==> ',$)");
    char a = read_answer();
    if (a == '/')
      throw RunEnd(EndKind::quit);
    if (a == ' ')
      a = 'y';
    if (a == 'Y' || a == 'y') {
      std::string name(60, ' ');
      rl::write(rl::console_out,
                "(/1x,'Enter run time paramters file name (/ to exit)',t50,'==> ',$)");
      rl::read(rl::console_in, "(a)", rl::CharVar{&name, 60});
      if (rl::same_text(name, "/"))
        throw RunEnd(EndKind::quit);
      if (rl::open(param_unit, name, rl::Status::old)) {
        rl::write(rl::console_out, "(/1x,'Run time parameters file opened',t50,'==> ',a)", name);
        return;
      }
      rl::write(rl::console_out, "(/1x,'ERROR FINDING RUN TIME PARAMETERS FILE: ',a)", name);
      if (++failures >= 2) {
        rl::write(rl::console_out, "(1x,'TRIED AGAIN BUT FAILED, FOOL! SO STOP!')");
        throw RunEnd(EndKind::fatal);
      }
      continue;
    }
    if (a == 'N' || a == 'n') {
      rl::write(rl::console_out, "(/1x,'Okay, roll your own. Good luck!')");
      mkparm(param_unit, dialogue_param_file, lim.mxb + 1);
      return;
    }
    rl::write(rl::console_out, "(/1x,'Please enter the corrrect answer, moron!')");
  }
}

void rdparm(RunState &st, RunSettings &rs, InputLists &lists) {
  // Lines 1 to 6: the input files, with the coordinate and header lists read on the way.
  rs.climate_file = read_name(1, 50, "climate field file");
  if (!rl::open(climate_unit, rs.climate_file, rl::Status::old)) {
    rl::write(rl::console_out, "(/1x,'ERROR FINDING GRIDDED PDSI DATA FILE: ',a)", rs.climate_file);
    throw RunEnd(EndKind::fatal);
  }
  rl::write(rl::console_out, "(/1x,'Climate variable file opened',t50,'==> ',a)", rs.climate_file);

  rs.climate_format = read_text(2, 40);
  rl::write(rl::console_out, "(1x,'Climate variable format to use',t50,'==> ',a)",
            rs.climate_format);
  check_user_format("CLIMATE VARIABLE", rs.climate_format);

  rs.coord_file = read_name(3, 50, "grid coordinates file");
  open_grid_file(rs.coord_file);
  rs.coord_format = read_text(4, 30);
  rs.coord_order = read_text(5, 6);
  rl::write(rl::console_out, "(1x,'Lat-Lon read format to use',t50,'==> ',a)", rs.coord_format);
  rl::write(rl::console_out, "(1x,'Lat-Lon coordinates order read',t50,'==> ',a)", rs.coord_order);
  if (rs.coord_format[0] != '*')
    check_user_format("LAT-LON", rs.coord_format);
  if (bool lonlat = false; !coordinate_order(rs.coord_order, lonlat)) {
    rl::write(rl::console_out,
              "(/1x,'Inadmissible Lat-Lon coordinates order on line 5 of ',a,': ',a,'.'/1x,"
              "'Must be latlon or lonlat. Fix it!')",
              param_file_name(),
              rs.coord_order.substr(0, static_cast<std::size_t>(rl::len_trim(rs.coord_order))));
    throw RunEnd(EndKind::validation);
  }
  rdgrid(rs.coord_format, rs.coord_order, st.lim.mxg, lists.grid);

  rs.header_file = read_name(6, 40, "tree-ring header list file");
  rdhdrs(rs.header_file, st.lim.mxs, lists.headers);

  // Lines 7 to 18.
  read_period(7, "calibration", "(/1x,'Calibration period first and last years',t50,'==> ',i5,i6)",
              "(/1x,'Calibration period first year is after its last year. Fix it!')", rs.cal_first,
              rs.cal_last);
  read_period(8, "verification", "(1x,'Verification period first and last years',t50,'==> ',i5,i6)",
              "(/1x,'Verification period first year is after its last year. Fix it!')",
              rs.ver_first, rs.ver_last);

  // Line 9: any value but 1 or 2 would leave the listing and the prewhitening each
  // naming a different period.
  float ar = 0.0f;
  const std::string ar_text =
      read_numbers(9, "one number, 1 or 2", {"climate AR model period"}, &ar);
  if (ar != 1.0f && ar != 2.0f) {
    rl::write(rl::console_out,
              "(/1x,'Inadmissible climate AR model period on line 9 of ',a,': ',a,'.'/1x,"
              "'Must be 1 (calibration period) or 2 (entire record). Fix it!')",
              param_file_name(), ar_text);
    throw RunEnd(EndKind::validation);
  }
  rs.ar_period = ar == 1.0f ? ArPeriod::calibration : ArPeriod::entire;

  read_season(st, rs);
  read_options(rs);
  protect_inputs(rl::unit_name(param_unit), rs, lists.headers);
}

} // namespace vok
