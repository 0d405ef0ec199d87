#pragma once
// Climate field file: one block per grid point, in the order of the coordinate file. A block
// is a title line and one line per year (the year and twelve monthly values, read under the
// user's climate format). Every block has the same years as the first; the years are taken
// to be consecutive from the first year of the first block. The readers never open, rewind
// or position the file: they read from where the unit stands.
#include <string>
#include <string_view>

#include "common/arrays.hpp"

namespace vok {

// Reads the first block: its title, and its year lines until one does not read under
// `format`, or reads with a year other than the next one (the next block's title, even a
// title that reads as numbers), or the file ends. nyears is the number of year lines,
// firstyear the year on the first of them (unchanged when there is none), lastyear
// firstyear + nyears - 1; the values go to rows 1..nyears, columns 1..12 of `count` (sized
// ld x 12 when smaller). Blank lines end the block; when the next year line follows them
// the run stops naming the blank line. The line that ends the count must be the next
// block's title, followed by a year line of firstyear, unless only blank lines follow it
// to the end of the file; otherwise it is a damaged year line or a year out of order
// inside the block, and the run stops naming it. A line of the next year whose value
// fields are not all filled (one beyond the end of the line, wholly blank, or holding a
// sign or a point but no digit) ends the count the same way, and when it is not the next
// block's title the run stops naming its line, year and month; a format that reads fewer
// than twelve values stops the run at the first year line. A year field that is blank
// (list-directed: a null value) would read as the year 0: on the first year line it stops
// the run, later it ends the count as a year out of order does. `point` is not used. End
// of file at the title: message and fatal exit; a first year blank or outside -9999..9999,
// a blank line inside the block, a block cut short, a value field not filled or a format that
// reads fewer than twelve values: message and validation stop; more than ld year lines:
// message and limit exit.
void rdclfl(int point, Mat<float> &count, int &nyears, int &firstyear, int &lastyear, int unit,
            int ld, std::string &title, std::string_view format);

// Marks a call of rdclgp that does not check the years of the block.
inline constexpr int any_years = -2147483647 - 1;

// Reads the block of grid point `point` from the title line where `unit` stands: its title
// (100 characters) and nyears year lines, whose twelve values go to rows 1..nyears,
// columns 1..12 of `block` (sized ld x 13 when smaller; column 13 and later rows are left
// as they were). Leaves the unit at the next block's title. lat and lon are not used.
// Unless `firstyear` is any_years, year line i must hold the year firstyear + i - 1 (a
// blank year field, which reads as 0, does not).
// Messages name the block's lines in the file as block `point` of nyears + 1 lines.
// The end of the file or a line that does not read under `format`: message naming the
// grid point and the line, and fatal exit; a year out of order, a value field that lies
// beyond the end of the line, is wholly blank or holds a sign or a point but no digit
// (list-directed: a value missing at the end of the line, a null value, or such a value),
// a format that reads fewer than twelve values, a value that is not a finite number or is
// beyond 1.0e30 in size: message naming the grid point, the line and the year (and month),
// validation stop; nyears above ld: message and limit exit.
void rdclgp(int point, Mat<float> &block, float lat, float lon, int nyears, int unit, int ld,
            std::string &title, std::string_view format, int firstyear = any_years);

// Reads and drops the blocks of `nblocks` grid points (nyears + 1 lines each) from `unit`,
// to reach the block of grid point `point`. End of file: the same message as rdclgp for
// that grid point, and fatal exit.
void skip_climate_blocks(int nblocks, int nyears, int unit, int point);

} // namespace vok
