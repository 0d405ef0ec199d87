// Climate field file readers.
#include "datafiles/climate_field.hpp"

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

// Why the count of the first block ended at a line.
enum class CountEnd { unreadable, out_of_order, blank };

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
// named as such.
// Fails: end of file at the title (fatal exit); a first year outside -9999..9999, a blank
// line inside the block or a block cut short (validation stop); more than ld year lines
// (limit exit).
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
  std::string line;
  int line_no = 1;
  int year = 0;
  std::array<float, 12> v{};
  const auto next_line = [&] {
    line.assign(line_len, ' ');
    if (!rl::read(unit, "(a)", rl::CharVar{&line, line_len}).ok())
      return false;
    ++line_no;
    return true;
  };
  const auto is_blank = [&] { return rl::len_trim(line) == 0; };
  const auto holds_first_year = [&] {
    int y = 0;
    return nyears >= 1 && !is_blank() && decode(line, format, y, v) && y == firstyear;
  };
  // The line that ended the count, and why; none when the file ended.
  std::optional<CountEnd> ended;
  while (next_line()) {
    if (!decode(line, format, year, v)) {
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
      if (nyears >= 1 && decode(line, format, year, v) && year >= firstyear + nyears &&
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
  const std::string end_text = line;
  if (!next_line())
    cut_short(unit, format, *ended, end_no, end_text, year, nyears, firstyear, 0);
  if (!holds_first_year())
    cut_short(unit, format, *ended, end_no, end_text, year, nyears, firstyear, line_no);
}

// rdclgp: the block of one grid point.
// In: unit at the block's title line, nyears, ld, the climate read format, the first
// climate year (any_years: not checked); point for the messages. Out: title,
// block(1..nyears, 1..12); the unit at the next block's title. Each year line is read
// whole (its first 300 characters) and decoded under the format; its values are placed
// by line position, and its year must be the block's next.
// Fails: end of file (fewer or shorter blocks) or a line that does not decode: message
// naming the grid point and the line, fatal exit; a year out of order, a value that is not
// finite or beyond 1.0e30 in size: message, validation stop; nyears above ld: limit exit.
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
  std::string line;
  for (int i = 1; i <= nyears; ++i) {
    line.assign(line_len, ' ');
    if (!rl::read(unit, "(a)", rl::CharVar{&line, line_len}).ok())
      ends_early(unit, point, i, nyears);
    int year = 0;
    std::array<float, 12> v;
    for (int j = 1; j <= 12; ++j)
      v[static_cast<std::size_t>(j - 1)] = block(i, j);
    if (!decode(line, format, year, v)) {
      rl::write(rl::console_out,
                "(/1x,'ERROR READING CLIMATE FIELD FILE: ',a/1x,'> Year line',i5,"
                "' of grid point',i6,' does not read under the format ',a,':'/1x,a)",
                file_of(unit), i, point, std::string_view(format).substr(0, rl::len_trim(format)),
                std::string_view(line).substr(0, static_cast<std::size_t>(rl::len_trim(line))));
      if (rl::len_trim(title) == 0)
        rl::write(rl::console_out,
                  "(1x,'> Line ',a,', read as the title of grid point ',a,', is blank.')",
                  file_line(0), std::to_string(point));
      throw RunEnd(EndKind::fatal);
    }
    const long long due = static_cast<long long>(firstyear) + i - 1;
    if (firstyear != any_years && year != due) {
      rl::write(rl::console_out, "(/1x,'ERROR IN CLIMATE FIELD FILE: ',a)", file_of(unit));
      if (rl::len_trim(line) == 0)
        rl::write(rl::console_out,
                  "(1x,'> Grid point ',a,': line ',a,' is blank where the year ',a,' is due.')",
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
