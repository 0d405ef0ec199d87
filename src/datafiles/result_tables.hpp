#pragma once
// Writers of the tabular result records: the decade rows of one series (decprt), the
// year-by-column tables of a grid point (wrrecon, wrrecon2, wrboots, wrboots2, wrnest) and
// the column-mode table of a set of chronologies (colwrt). Each writes to a unit its
// caller has opened and closes nothing.
#include <span>
#include <string>
#include <string_view>

#include "common/arrays.hpp"

namespace vok {

// Missing value of the output tables.
inline constexpr float table_missing = -99.99f;

// What the decadal-file mode (mode 2) reads: each column l of the table is written as a
// chronology in the decadal index format under the header of header number headers(l).
// The program itself always asks for the tables (mode 1).
struct DecadalFileArgs {
  const Vec<int> &first_years;   // working first year by header number
  const Vec<int> &last_years;    // working last year by header number
  const Vec<int> &headers;       // header number of column l
  const Mat<int> &counts;        // sample counts on the table's rows, column l
  const Vec<std::string> &texts; // header text by header number (90 characters)
  std::string_view tag;          // 3 characters at the end of every decadal line
};

// Decade rows of one series: x[0..n-1] are the years iyr..iyr+n-1. Each row holds the
// decade's first year (a multiple of ten; the decade before for a negative year) and ten
// values, -99.99 where the series has none: "(i5,10f8.1)" on units 32 and 33 (counts of
// chronologies and cores), "(i5,10f10.3)" on every other unit. A negative first year that
// is a multiple of ten gets a first row of -99.99 only. Nothing is written for n <= 0. A
// value too wide for its field (a reconstruction or RMSE in large units) is written in a
// field widened for it alone (rl::write_widened), never as asterisks.
void decprt(std::span<const float> x, int n, int iyr, int iu);

// The per-grid-point tables. Arguments common to all:
//  x      in/out: the table, row i the year first + i - 1, column j value column j;
//         x.rows() is its leading dimension. The chronology and core counts (columns 3
//         and 4; 2 and 3 for wrnest) of rows 1..nyrs are rounded in place: to the integer
//         part of value + 0.5, cut toward zero (wrrecon2 and wrboots2 round only values
//         above 0).
//  ncol   number of value columns written per row (20, 10, 51, 16, 9 in the program).
//  first, nyrs  first year and number of rows.
//  mode   2 writes each column as a decadal chronology instead (`dec` must be given);
//         any other value writes the table.
//  iu     unit.
// The table is a header record and one record per row. The decimals of the wide value
// fields follow the largest |RECON| (column 1) of the table: three below 1000, two below
// 10000, one from 10000; counts keep one decimal, statistics three, leverage four; a value
// still too wide for its field gets a field widened for it alone (rl::write_widened). A
// record wider than 9006 characters (9 ncol + 5) writes a console message and nothing
// else.
void wrrecon(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
             const DecadalFileArgs *dec = nullptr);
void wrrecon2(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
              const DecadalFileArgs *dec = nullptr);
void wrboots(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
             const DecadalFileArgs *dec = nullptr);
void wrboots2(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
              const DecadalFileArgs *dec = nullptr);

// The nested table (no caller in the program): RECON, CRNS, CORES, CRSQ, CVRE, VRSQ, RE,
// CE, ACT under "(i5,f11.0,2f8.1,5f8.3,f11.0)", each record the first 9 ncol + 12
// characters of the written buffer.
void wrnest(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
            const DecadalFileArgs *dec = nullptr);

// Column-mode table of nser series (no caller in the program): the series' texts (90
// characters each), a header of series numbers, then per year the year and each series'
// value under f8.3, -9.99 shown as a lone dot. More than 9000 columns of values writes a
// console message and nothing else. Mode 2 writes decadal chronologies as the table
// writers do (texts by header number from `dec`).
void colwrt(const Mat<float> &x, int nser, int first, int nyrs, const Vec<std::string> &texts,
            int mode, int iu, const DecadalFileArgs *dec = nullptr);

} // namespace vok
