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
// `format` (the next block's title) or the file ends. nyears is the number of year lines,
// firstyear the year on the first of them (unchanged when there is none), lastyear
// firstyear + nyears - 1; the values go to rows 1..nyears, columns 1..12 of `count` (sized
// ld x 12 when smaller). Blank lines at the end of the file are not year lines.
// `point` is not used. End of file at the title: message and fatal exit; more than ld
// year lines: message and limit exit.
void rdclfl(int point, Mat<float> &count, int &nyears, int &firstyear, int &lastyear, int unit,
            int ld, std::string &title, std::string_view format);

// Reads the block of grid point `point` from the title line where `unit` stands: its title
// (100 characters) and nyears year lines, whose twelve values go to rows 1..nyears,
// columns 1..12 of `block` (sized ld x 13 when smaller; column 13 and later rows are left
// as they were); the years are dropped. Leaves the unit at the next block's title.
// lat and lon are not used. The end of the file or a line that does not read under
// `format`: message naming the grid point and the line, and fatal exit; nyears above ld:
// message and limit exit.
void rdclgp(int point, Mat<float> &block, float lat, float lon, int nyears, int unit, int ld,
            std::string &title, std::string_view format);

// Reads and drops the blocks of `nblocks` grid points (nyears + 1 lines each) from `unit`,
// to reach the block of grid point `point`. End of file: the same message as rdclgp for
// that grid point, and fatal exit.
void skip_climate_blocks(int nblocks, int nyears, int unit, int point);

} // namespace vok
