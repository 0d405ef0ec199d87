#pragma once
// Nest splicing and nest correlation: the per-nest reconstructions of a grid point laid onto
// one year axis and merged (the earlier nest winning where nests overlap), and the
// correlation of every later nest with nest 1 that decides which nests are kept.
//
// A nest table (the per-year nest table of the driver) holds one REAL column per nest: row i
// of column j is the year first(j) + i - 1 of nest j, where first and last come from the
// nest year table (the accepted-nest table). Nest 1 is the latest to start. The common year
// axis runs from the earliest first year to the latest last year of the nests passed.
#include <span>

#include "common/arrays.hpp"
#include "stats/lagged_matrix.hpp"

namespace vok {

// splice: merges nests 1..nnest of `table` into one series on the common year axis.
// In: years (rows 1..nnest), nnest. In-out: table, which needs nnest + 1 columns (column
// nnest + 1 is scratch) and as many rows as the axis has years; on return column j is
// realigned on the axis (row r = year earliest + r - 1, rows before the nest's first year
// -99.99, rows after its last year untouched) and the scratch column holds the merged
// series. Out: spliced(1..axis length) from the earliest first year; each year takes the
// value of the lowest-numbered nest whose period contains it, a year in no nest -99.99.
// The caller derives the first year and the length from the nest year table.
// Never fails; nnest < 1 does nothing.
void splice(Mat<float> &table, std::span<float> spliced, const YearTable &years, int nnest);

// nestcor: correlates nest 1 with each later nest over nest 1's years, writes the nest-mask
// report of the grid point on `unit` and sets the NestMask.
// In: table (the reconstruction columns of nests 1..nnest, not changed), years, nnest,
// rmin (the minimum acceptable correlation between nests), grid_point (printed only),
// unit. Out: mask(1..nnest): 1 keep, 0 when the correlation is not at least rmin
// (mask(1) = 1).
// Never fails; nnest < 1 writes nothing. A statistic that cannot be formed (a constant
// series) or is infinite (the T of a correlation of magnitude 1) is printed as the missing
// code -9.99.
void nestcor(const Mat<float> &table, const YearTable &years, int nnest, Vec<int> &mask, float rmin,
             int grid_point, int unit);

// nestcor2: the correlations of nestcor, silently: store(k - 1, kboot) = correlation of
// nest k with nest 1 over nest 1's years, k = 2..nnest. Other cells of the store are not
// touched. In: table, years, nnest, kboot. In-out: store (needs nnest - 1 rows and kboot
// columns).
// Never fails; nnest < 2 writes nothing.
void nestcor2(const Mat<float> &table, const YearTable &years, int nnest, Mat<float> &store,
              int kboot);

} // namespace vok
