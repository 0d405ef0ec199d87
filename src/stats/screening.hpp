#pragma once
// Candidate predictors of one month and pass: the lagged predictor matrix built from one plane
// of the tree-ring replicate cube, and its screening against the predictand by Pearson,
// Spearman and robust correlation, which keeps the significant columns in place.
#include <span>
#include <string>
#include <string_view>

#include "common/arrays.hpp"
#include "stats/lagged_matrix.hpp"

namespace vok {

// Screening keeps at most this many climate years of the predictand (the capacity message
// names it).
inline constexpr int screen_max_climate_years = 600;

// lagmat: lagged predictor matrix of the selected chronologies.
//  nlag      1, 2, 3: lags t, t+1, t+2 (as many as |nlag|); -1, -2, -3: the same columns
//            (only the last one is a screening candidate). Anything else is refused.
//  hdr_years header working years: row h the working first and last year of header h, row
//            nhdr + 1 the common span of the chronology table (its row 1 is that first year).
//  nhdr      header count.
//  cube      tree-ring replicate cube: rows on the chronology table's year axis, column k the
//            k-th selected chronology, plane p the pass p (1 observed).
//  plane     the plane to take the values from.
//  nsel      number of selected chronologies.
//  counts    sample counts of the chronology table, shaped as one plane of the cube.
//  sel       header numbers of the selected chronologies, sel(1..nsel).
//  lag       out: sized to (common span) rows by nsel * |nlag| columns, every cell missing
//            (-9.99, -99) outside the filled years; column (k - 1)|nlag| + 1 + l holds
//            chronology k at year t + l in row t. ncols = nsel * |nlag|; years of each column
//            (first year, last year - (|nlag| - 1)) and the year axis in row ncols + 1; source
//            = the header numbers. Labels are blank and distances 0 (the driver fills them).
// A chronology shorter than |nlag| years gets its years but no values.
// Failure: an nlag outside +-1..+-3 writes a console message and stops (RunEnd numerical).
void lagmat(int nlag, const YearTable &hdr_years, int nhdr, const Cube<float> &cube, int plane,
            int nsel, const Mat<int> &counts, const Vec<int> &sel, LaggedMatrix &lag);

// Screen: keeps the lagged columns that correlate significantly with the predictand.
//  m            month index (1-12, 13 the season); its code is month_codes[m - 1].
//  month_codes  the 13 three-letter month codes.
//  lag          in/out: the lagged predictor matrix of lagmat with its labels and distances;
//               compacted in place to the kept columns (see below).
//  sites        site records of the selected chronologies, sites[k - 1] for chronology k
//               (90 characters; the listing shows characters 4-19).
//  dvar         the climate variable's 4-character name (listing).
//  pred         the predictand, pred[i - 1] for year pred_first + i - 1, i = 1..pred_years.
//  cal_first, cal_last  the calibration period.
//  nlag, armod, screen, ntail  the Test's runtime parameters: armod -1 prewhitens the
//               predictand and every column with a fixed AR(1) over the calibration years;
//               screen >= 0 is a significance level in percent (each correlation's
//               probability must be below 1 - level/100), screen < 0 a correlation threshold
//               |screen|/100; ntail 2 two-tailed, 1 positive and -1 negative correlations only.
//  scorr        out: entry j the mean of the three correlations of kept column j; sized to the
//               column count on entry, entries after the kept count 0.
//  unit         the listing unit (run listing); written on pass 1 only.
//  mxs          the column capacity.
//  kboot        the bootstrap pass (1 = observed data).
// A column passes when its three correlations pass: the probability test (Pearson and robust
// by the t test with n - 2 degrees of freedom, Spearman by rankcor's), halved and signed for
// one tail, or the threshold. A correlation that is undefined (a column or predictand without
// spread over the calibration years, fewer than 3 of them), robcor's failure value -9.99, or
// that of a column or predictand without values over the whole calibration period never passes
// (the listing shows it as -9.990). With a level and nothing kept, the level is lowered by 5
// while above 4 and the stored correlations are tested again.
// Compaction: the kept columns move to the front in their order with their years, labels,
// distances, values and counts; the year axis becomes the span of the kept columns, row 1 its
// first year, and each kept column holds missing codes outside its own years. When every
// column passes nothing moves; when none does, ncols = 0 and years row 1 = (9999, -9999). The
// source list is not compacted.
// Failure (console message, RunEnd numerical): more than mxs columns, more than
// screen_max_climate_years predictand years, an nlag outside +-1..+-3.
// Method: Pearson (linreg), Spearman with tie correction (rankcor) and the biweight robust
// correlation (robcor); one-sided tests by halving the two-tailed t probability (probst).
void Screen(int m, std::span<const std::string> month_codes, LaggedMatrix &lag,
            std::span<const std::string> sites, std::string_view dvar, std::span<const float> pred,
            int pred_first, int pred_years, int cal_first, int cal_last, int nlag, int armod,
            int screen, int ntail, Vec<float> &scorr, int unit, int mxs, int kboot);

} // namespace vok
