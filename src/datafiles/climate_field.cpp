// Climate field file readers.
#include "datafiles/climate_field.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace {

constexpr int title_len = 100;
constexpr int line_len = 300; // longest year line that is read in full

std::string file_of(int unit) {
  const std::string name = rl::unit_name(unit);
  return name.substr(0, static_cast<std::size_t>(rl::len_trim(name)));
}

[[noreturn]] void too_many_years(int ld) {
  rl::write(rl::console_out,
            "(/1x,'> You are trying to read in more than the maximum allowable ',"
            "'climate years: ',i7/1x,'> The program will not work. Reduce the number of "
            "climate years ','to this maximum or'/1x,'> get Ix to enlarge the maximum number "
            "to process. Say PLEASE ','and buy Ix a beer.')",
            ld);
  throw RunEnd(EndKind::limit);
}

// The file ends inside or before the block of grid point `point`; line is the year line
// reached (0: the title line).
[[noreturn]] void ends_early(int unit, int point, int line, int nyears) {
  rl::write(rl::console_out, "(/1x,'ERROR READING CLIMATE FIELD FILE: ',a)", file_of(unit));
  if (line == 0)
    rl::write(rl::console_out,
              "(1x,'> The file ends before the title line of grid point',i6,"
              "': it has fewer blocks than there are grid points.')",
              point);
  else
    rl::write(rl::console_out,
              "(1x,'> The file ends at year line',i5,' of grid point',i6,"
              "': the block is shorter than the first.')",
              line, point);
  rl::write(rl::console_out,
            "(1x,'> Every block needs a title line that does not read as a year line ',"
            "'and',i5,' year lines.')",
            nyears);
  throw RunEnd(EndKind::fatal);
}

// A value as the shortest text that reads back to it.
std::string shortest(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Decodes one year line under the climate format. Values not assigned keep what v holds.
bool decode(std::string_view line, std::string_view format, int &year, std::array<float, 12> &v) {
  return rl::iread(line, format, &year, std::span<float>(v)).ok();
}

// A year line as read: its first line_len characters, blank-padded, and its length.
struct YearLine {
  std::string text;
  int length = 0;
};

// Reads the next line of `unit` into `line`; false at the end of the file.
bool read_line(int unit, YearLine &line) {
  line.text.assign(line_len, ' ');
  const rl::ReadResult r = rl::read(unit, "(a)", rl::CharVar{&line.text, line_len});
  line.length = r.length;
  return r.ok();
}

// A year line decoded under the climate format, and its first value field that the line
// does not fill: one that lies beyond the end of the line (a line cut short; list-directed:
// a value missing at its end, or after a "/" that ends the line's values), is wholly blank
// (list-directed: a null value), holds a sign or a point but no digit (a mark for a missing
// value, "-"), or that the format does not read from the line at all. Such a field would
// read as 0, or keep an earlier value. A format whose "/" calls for a next line after the
// twelve values would read every year line from two lines: that too is a fault of the line's
// reading (`slash` with month 0).
struct Decoded {
  bool read = false; // the year, and the values the line holds, read under the format
  int month = 0;     // first month whose field the line does not fill; 0: none
  rl::FieldState state = rl::FieldState::filled; // how that field stands
  bool listed = false;                           // read list-directed
  bool slash = false; // a "/" ended the values: in the line (listed) or in the format
  bool no_year = false; // the year field is blank (list-directed: a null value): it reads as 0
  bool unfilled() const { return month != 0 || slash; }
};

Decoded decode_year_line(const YearLine &line, std::string_view format, int &year,
                         std::array<float, 12> &v) {
  thread_local std::vector<rl::FieldState> states;
  const std::string_view text = std::string_view(line.text).substr(
      0, static_cast<std::size_t>(std::clamp(line.length, 0, line_len)));
  const rl::ReadResult r = rl::iread_fields(text, format, states, &year, std::span<float>(v));
  Decoded d;
  d.listed = rl::is_list_directed(format);
  d.slash = r.slash;
  // A list-directed line that runs out of values has its year and the values it holds; one
  // whose "/" comes before the year has none.
  d.read = (r.ok() && !(r.slash && states[0] != rl::FieldState::filled)) ||
           (r.eof() && r.assigned >= 1 && states[0] == rl::FieldState::filled);
  d.no_year = d.read && states[0] == rl::FieldState::blank;
  for (int j = 1; d.read && j <= 12 && d.month == 0; ++j)
    if (states[static_cast<std::size_t>(j)] != rl::FieldState::filled) {
      d.month = j;
      d.state = states[static_cast<std::size_t>(j)];
    }
  return d;
}

// The year line `line_no` of `where` ("grid point 4", "the first block"), of the year `year`,
// does not fill the field of month d.month: its values would read as 0 or as earlier ones.
// When the format itself stops short of that month, the format is at fault, not the line.
[[noreturn]] void unfilled_field(int unit, std::string_view format, long long line_no,
                                 const std::string &where, int year, const YearLine &line,
                                 const Decoded &d) {
  const std::string_view shown = format.substr(0, static_cast<std::size_t>(rl::len_trim(format)));
  const std::string head = "(/1x,'ERROR IN CLIMATE FIELD FILE: ',a/1x,'> Line ',a,' (',a,"
                           "', year ',a,'): ";
  const std::string one_line = "'> The format on line 2 of the runtime parameter file must "
                               "read the year ','and twelve values from one line. Fix it!')";
  if (d.month == 0) {
    // The format's "/" after the twelve values.
    rl::write(rl::console_out,
              head +
                  "the climate read format ',a,' reads the year and the 12 monthly values,',"
                  "' then its \"/\" ends the line and calls for a next line.'/1x," +
                  one_line,
              file_of(unit), std::to_string(line_no), where, std::to_string(year), shown);
    throw RunEnd(EndKind::validation);
  }
  if (d.state == rl::FieldState::unreached) {
    const int read = d.month - 1;
    rl::write(rl::console_out,
              head + "the climate read format ',a,' reads ',a,' of the 12 monthly values.'/1x," +
                  (d.slash ? "'> Its \"/\" ends the line''s values there and calls for the ',"
                             "'others from a next line.'/1x,"
                           : "") +
                  one_line,
              file_of(unit), std::to_string(line_no), where, std::to_string(year), shown,
              read == 0 ? std::string("none") : "only " + std::to_string(read));
    throw RunEnd(EndKind::validation);
  }
  std::string why;
  if (d.listed && d.slash && d.state == rl::FieldState::beyond)
    why = d.month == 1 ? "is not read: a \"/\" ends the line's values after the year"
                       : "is not read: a \"/\" ends the line's values after the year and " +
                             std::to_string(d.month - 1) + " monthly values";
  else if (d.state == rl::FieldState::blank)
    why = "is blank";
  else if (d.state == rl::FieldState::no_digit)
    why = "holds a sign or a point but no digit";
  else if (line.length > line_len)
    why = "lies beyond the first " + std::to_string(line_len) + " characters, those read";
  else
    why = "lies beyond the end of the line (" + std::to_string(line.length) + " characters)";
  rl::write(rl::console_out,
            head + "the value field of month ',a,' ',a,'.'/1x,'> Every year line holds the "
                   "year and twelve values under the format ',a,'. Fix it!')",
            file_of(unit), std::to_string(line_no), where, std::to_string(year),
            std::to_string(d.month), why, shown);
  throw RunEnd(EndKind::validation);
}

// Why the count of the first block ended at a line.
enum class CountEnd { unreadable, out_of_order, no_year, blank };

// The line `end_no` (`end_text`) ended the count of the first block, but the line after
// it (`next_no`; 0: the file ends there) does not start a next block: the first block is
// cut short by a damaged or misplaced line, and every block would be read short.
[[noreturn]] void cut_short(int unit, std::string_view format, CountEnd why, int end_no,
                            std::string_view end_text, int year, int nyears, int firstyear,
                            int next_no) {
  const std::string after =
      nyears == 0 ? "its title" : "the year " + std::to_string(firstyear + nyears - 1);
  const std::string head = "(/1x,'ERROR IN CLIMATE FIELD FILE: ',a/1x,'> The first block ends "
                           "at line ',a,', after ',a,': ";
  const std::string_view shown =
      end_text.substr(0, static_cast<std::size_t>(rl::len_trim(end_text)));
  switch (why) {
  case CountEnd::unreadable:
    rl::write(rl::console_out,
              head + "the line could not be read as a year line under the ',"
                     "'format ',a,':'/1x,a)",
              file_of(unit), std::to_string(end_no), after,
              format.substr(0, static_cast<std::size_t>(rl::len_trim(format))), shown);
    break;
  case CountEnd::out_of_order:
    rl::write(rl::console_out, head + "its year ',a,' is out of order:'/1x,a)", file_of(unit),
              std::to_string(end_no), after, std::to_string(year), shown);
    break;
  case CountEnd::no_year:
    rl::write(rl::console_out, head + "its year field is blank:'/1x,a)", file_of(unit),
              std::to_string(end_no), after, shown);
    break;
  case CountEnd::blank:
    rl::write(rl::console_out, head + "the line is blank.')", file_of(unit), std::to_string(end_no),
              after);
    break;
  }
  if (nyears == 0)
    rl::write(rl::console_out, "(1x,'> The first block holds no year line. Fix it!')");
  else if (next_no == 0)
    rl::write(rl::console_out,
              "(1x,'> It is not the title of a next block either: no year line of ',a,"
              "', the first year, follows it. Fix it!')",
              std::to_string(firstyear));
  else
    rl::write(rl::console_out,
              "(1x,'> It is not the title of a next block either: line ',a,' after it is not ',"
              "'a year line of ',a,', the first year. Fix it!')",
              std::to_string(next_no), std::to_string(firstyear));
  throw RunEnd(EndKind::validation);
}

} // namespace

// rdclfl: title and year count of the first block.
// In: unit positioned at the first title line, ld, the climate read format.
// Out: title, nyears, firstyear (set from the first year line only), lastyear, the values
// in count(1..nyears, 1..12). Each line is read whole and decoded under the format, the
// way rdclgp reads it; the first line that does not decode or holds another year than the
// next (the next block's title), a blank line, or the end of the file ends the count. The
// line that ends it must be followed by a year line of the first year (it is then the next
// block's title), unless only blank lines follow it to the end of the file; otherwise it
// is a damaged or misplaced line inside the first block, which would silently cut every
// block short. A blank line followed (after more blank lines) by the next year line is
// named as such. A line of the next year that does not fill every value field (cut short,
// a field left blank or holding no digit) is the next block's title when a year line of the
// first year follows it, and otherwise a damaged year line.
// Fails: end of file at the title (fatal exit); a first year blank or outside -9999..9999, a blank
// line inside the block, a block cut short or a year line that does not fill its value
// fields (validation stop); more than ld year lines (limit exit).
void rdclfl(int /*point*/, Mat<float> &count, int &nyears, int &firstyear, int &lastyear, int unit,
            int ld, std::string &title, std::string_view format) {
  if (count.rows() < ld || count.cols() < 12)
    count.assign(ld, 12, 0.0f);
  title.assign(title_len, ' ');
  if (!rl::read(unit, "(a)", rl::CharVar{&title, title_len}).ok()) {
    rl::write(rl::console_out,
              "(/1x,'ERROR READING CLIMATE FIELD FILE: ',a/1x,'> The file holds no title ',"
              "'line.')",
              file_of(unit));
    throw RunEnd(EndKind::fatal);
  }
  nyears = 0;
  YearLine line;
  const std::string &text = line.text;
  int line_no = 1;
  int year = 0;
  std::array<float, 12> v{};
  const auto next_line = [&] {
    if (!read_line(unit, line))
      return false;
    ++line_no;
    return true;
  };
  const auto is_blank = [&] { return rl::len_trim(text) == 0; };
  const auto holds_first_year = [&] {
    int y = 0;
    return nyears >= 1 && !is_blank() && decode(text, format, y, v) && y == firstyear;
  };
  // The line that ended the count, and why; none when the file ended.
  std::optional<CountEnd> ended;
  Decoded unfilled; // a line of the next year that ended the count by an unfilled field
  while (next_line()) {
    const Decoded d = decode_year_line(line, format, year, v);
    if (!d.read) {
      ended = CountEnd::unreadable;
      break;
    }
    if (is_blank()) {
      // Blank lines end the block; the next year line after them would mean the block
      // goes on, and every later block would be read from the wrong lines.
      const int blank = line_no;
      int blanks = 1;
      bool more;
      while ((more = next_line()) && is_blank())
        ++blanks;
      if (!more)
        break; // blank lines at the end of the file
      // The block goes on when the next year line holds the next year, or a later one
      // that the blank lines stand in for.
      if (nyears >= 1 && decode(text, format, year, v) && year >= firstyear + nyears &&
          year <= firstyear + nyears + blanks) {
        rl::write(rl::console_out,
                  "(/1x,'ERROR IN CLIMATE FIELD FILE: ',a/1x,'> Line ',a,' is blank inside the "
                  "first block, after the year ',a,'. Fix it!')",
                  file_of(unit), std::to_string(blank), std::to_string(firstyear + nyears - 1));
        throw RunEnd(EndKind::validation);
      }
      // One blank line followed by the first year line is a blank title of the next block.
      if (blanks > 1 || !holds_first_year())
        cut_short(unit, format, CountEnd::blank, blank, "", 0, nyears, firstyear, blank + 1);
      break;
    }
    if (d.no_year) {
      // A year line without its year would read as the year 0.
      if (nyears == 0) {
        rl::write(rl::console_out,
                  "(/1x,'ERROR IN CLIMATE FIELD FILE: ',a/1x,'> Line ',a,', the first year line, "
                  "has a blank year field:'/1x,a/1x,'> Every year line holds the year and twelve "
                  "values under the format ',a,'. Fix it!')",
                  file_of(unit), std::to_string(line_no),
                  std::string_view(text).substr(0, static_cast<std::size_t>(rl::len_trim(text))),
                  format.substr(0, static_cast<std::size_t>(rl::len_trim(format))));
        throw RunEnd(EndKind::validation);
      }
      ended = CountEnd::no_year; // the next block's title, or a damaged year line
      break;
    }
    if (nyears == 0 && (year < -9999 || year > 9999)) {
      rl::write(rl::console_out,
                "(/1x,'ERROR IN CLIMATE FIELD FILE: ',a/1x,'> The first climate year ',a,"
                "' (line ',a,') is outside -9999 to 9999. Fix it!')",
                file_of(unit), std::to_string(year), std::to_string(line_no));
      throw RunEnd(EndKind::validation);
    }
    if (nyears >= 1 && year != firstyear + nyears) {
      ended = CountEnd::out_of_order; // the next block's title, read as numbers
      break;
    }
    if (d.unfilled()) {
      ended = CountEnd::unreadable; // the next block's title, or a damaged year line
      unfilled = d;
      break;
    }
    if (nyears >= ld)
      too_many_years(ld);
    ++nyears;
    if (nyears == 1)
      firstyear = year;
    for (int j = 1; j <= 12; ++j)
      count(nyears, j) = v[static_cast<std::size_t>(j - 1)];
  }
  lastyear = firstyear + nyears - 1;
  if (!ended)
    return;
  // The line that ended the count must be the next block's title.
  const int end_no = line_no;
  const YearLine end_line = line;
  const int end_year = year;
  const bool more = next_line();
  if (more && holds_first_year())
    return;
  if (unfilled.unfilled())
    unfilled_field(unit, format, end_no, "the first block", end_year, end_line, unfilled);
  cut_short(unit, format, *ended, end_no, end_line.text, end_year, nyears, firstyear,
            more ? line_no : 0);
}

// rdclgp: the block of one grid point.
// In: unit at the block's title line, nyears, ld, the climate read format, the first
// climate year (any_years: not checked); point for the messages. Out: title,
// block(1..nyears, 1..12); the unit at the next block's title. Each year line is read
// whole (its first 300 characters) and decoded under the format; its values are placed
// by line position, and its year must be the block's next.
// Fails: end of file (fewer or shorter blocks) or a line that does not decode: message
// naming the grid point and the line, fatal exit; a year out of order, a value field
// beyond the end of the line, wholly blank or without a digit, a format that reads fewer
// than twelve values, a value that is not finite or beyond 1.0e30 in size: message,
// validation stop; nyears above ld: limit exit.
void rdclgp(int point, Mat<float> &block, float /*lat*/, float /*lon*/, int nyears, int unit,
            int ld, std::string &title, std::string_view format, int firstyear) {
  if (nyears > ld)
    too_many_years(ld);
  if (block.rows() < ld || block.cols() < 13)
    block.assign(ld, 13, 0.0f);
  title.assign(title_len, ' ');
  if (!rl::read(unit, "(a)", rl::CharVar{&title, title_len}).ok())
    ends_early(unit, point, 0, nyears);
  // Line of the file of the block's title: the blocks before it hold nyears + 1 lines.
  const long long title_line = static_cast<long long>(point - 1) * (nyears + 1) + 1;
  const auto file_line = [&](int i) { return std::to_string(title_line + i); };
  YearLine year_line;
  const std::string &line = year_line.text;
  for (int i = 1; i <= nyears; ++i) {
    if (!read_line(unit, year_line))
      ends_early(unit, point, i, nyears);
    int year = 0;
    std::array<float, 12> v;
    for (int j = 1; j <= 12; ++j)
      v[static_cast<std::size_t>(j - 1)] = block(i, j);
    const Decoded d = decode_year_line(year_line, format, year, v);
    if (!d.read) {
      rl::write(rl::console_out,
                "(/1x,'ERROR READING CLIMATE FIELD FILE: ',a/1x,'> Year line',i5,"
                "' of grid point',i6,' does not read under the format ',a,':'/1x,a)",
                file_of(unit), i, point, std::string_view(format).substr(0, rl::len_trim(format)),
                std::string_view(line).substr(0, static_cast<std::size_t>(rl::len_trim(line))));
      if (d.listed && d.slash)
        rl::write(rl::console_out, "(1x,'> A \"/\" ends the line''s values before the year.')");
      if (rl::len_trim(title) == 0)
        rl::write(rl::console_out,
                  "(1x,'> Line ',a,', read as the title of grid point ',a,', is blank.')",
                  file_line(0), std::to_string(point));
      throw RunEnd(EndKind::fatal);
    }
    const long long due = static_cast<long long>(firstyear) + i - 1;
    if (firstyear != any_years && (year != due || d.no_year)) {
      rl::write(rl::console_out, "(/1x,'ERROR IN CLIMATE FIELD FILE: ',a)", file_of(unit));
      if (rl::len_trim(line) == 0)
        rl::write(rl::console_out,
                  "(1x,'> Grid point ',a,': line ',a,' is blank where the year ',a,' is due.')",
                  std::to_string(point), file_line(i), std::to_string(due));
      else if (d.no_year)
        rl::write(rl::console_out,
                  "(1x,'> Grid point ',a,': line ',a,' has a blank year field where the year ',a,"
                  "' is due.')",
                  std::to_string(point), file_line(i), std::to_string(due));
      else
        rl::write(rl::console_out,
                  "(1x,'> Grid point ',a,': line ',a,' holds the year ',a,' where ',a,' is due.')",
                  std::to_string(point), file_line(i), std::to_string(year), std::to_string(due));
      if (rl::len_trim(title) == 0)
        rl::write(rl::console_out,
                  "(1x,'> Line ',a,', read as the title of grid point ',a,', is blank.')",
                  file_line(0), std::to_string(point));
      rl::write(rl::console_out,
                "(1x,'> Every block holds a title line and the years ',a,' to ',a,' in order, ',"
                "'as the first block does. Fix it!')",
                std::to_string(firstyear), std::to_string(firstyear + nyears - 1LL));
      throw RunEnd(EndKind::validation);
    }
    if (d.unfilled())
      unfilled_field(unit, format, title_line + i, "grid point " + std::to_string(point), year,
                     year_line, d);
    for (int j = 1; j <= 12; ++j) {
      const float x = v[static_cast<std::size_t>(j - 1)];
      if (std::isfinite(x) && std::fabs(x) <= 1.0e30f) {
        block(i, j) = x;
        continue;
      }
      rl::write(rl::console_out,
                "(/1x,'ERROR IN CLIMATE FIELD FILE: ',a/1x,'> Grid point ',a,', year ',a,"
                "', month ',a,' (line ',a,'): the value ',a,' is not a finite number within ',"
                "'1.0E+30 in size. Fix it!')",
                file_of(unit), std::to_string(point), std::to_string(year), std::to_string(j),
                file_line(i), shortest(x));
      throw RunEnd(EndKind::validation);
    }
  }
}

// skip_climate_blocks: reads and drops nblocks * (nyears + 1) lines, the blocks of the
// grid points before `point` that are not processed. Fails: end of file (fatal exit with
// the message of rdclgp for `point`).
void skip_climate_blocks(int nblocks, int nyears, int unit, int point) {
  std::string line;
  for (int b = 0; b < nblocks; ++b)
    for (int i = 0; i <= nyears; ++i)
      if (!rl::read(unit, "(a)", rl::CharVar{&line, 1}).ok())
        ends_early(unit, point - nblocks + b, i, nyears);
}

} // namespace vok
