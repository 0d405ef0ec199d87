// Climate field file readers.
#include "datafiles/climate_field.hpp"

#include <array>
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

// Decodes one year line under the climate format. Values not assigned keep what v holds.
bool decode(std::string_view line, std::string_view format, int &year, std::array<float, 12> &v) {
  return rl::iread(line, format, &year, std::span<float>(v)).ok();
}

} // namespace

// rdclfl: title and year count of the first block.
// In: unit positioned at the first title line, ld, the climate read format.
// Out: title, nyears, firstyear (set from the first year line only), lastyear, the values
// in count(1..nyears, 1..12). Each line is read whole and decoded under the format, the
// way rdclgp reads it; the first line that does not decode (the next block's title) or the
// end of the file ends the count. Blank lines decode as years of zeros; those that run to
// the end of the file are not counted, so a trailing empty line adds no year.
// Fails: end of file at the title (fatal exit); more than ld year lines (limit exit).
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
  struct YearLine {
    int year;
    std::array<float, 12> v;
  };
  const auto add = [&](const YearLine &y) {
    if (nyears >= ld)
      too_many_years(ld);
    ++nyears;
    if (nyears == 1)
      firstyear = y.year;
    for (int j = 1; j <= 12; ++j)
      count(nyears, j) = y.v[static_cast<std::size_t>(j - 1)];
  };
  nyears = 0;
  std::vector<YearLine> blanks; // blank lines not yet known to be followed by a year line
  std::string line;
  for (;;) {
    line.assign(line_len, ' ');
    if (!rl::read(unit, "(a)", rl::CharVar{&line, line_len}).ok())
      break;
    YearLine y{0, {}};
    if (!decode(line, format, y.year, y.v))
      break;
    if (rl::len_trim(line) == 0) {
      blanks.push_back(y);
      continue;
    }
    for (const YearLine &b : blanks)
      add(b);
    blanks.clear();
    add(y);
  }
  lastyear = firstyear + nyears - 1;
}

// rdclgp: the block of one grid point.
// In: unit at the block's title line, nyears, ld, the climate read format; point for the
// messages. Out: title, block(1..nyears, 1..12); the unit at the next block's title.
// Each year line is read whole (its first 300 characters) and decoded under the format;
// its year is dropped and the values are placed by line position.
// Fails: end of file (fewer or shorter blocks) or a line that does not decode: message
// naming the grid point and the line, fatal exit; nyears above ld: limit exit.
void rdclgp(int point, Mat<float> &block, float /*lat*/, float /*lon*/, int nyears, int unit,
            int ld, std::string &title, std::string_view format) {
  if (nyears > ld)
    too_many_years(ld);
  if (block.rows() < ld || block.cols() < 13)
    block.assign(ld, 13, 0.0f);
  title.assign(title_len, ' ');
  if (!rl::read(unit, "(a)", rl::CharVar{&title, title_len}).ok())
    ends_early(unit, point, 0, nyears);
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
      throw RunEnd(EndKind::fatal);
    }
    for (int j = 1; j <= 12; ++j)
      block(i, j) = v[static_cast<std::size_t>(j - 1)];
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
