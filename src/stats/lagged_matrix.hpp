#pragma once
// The lagged predictor matrix and the year tables that travel with it.
//
// A year table holds a first and a last year per row. The column years of the lagged
// predictor matrix are one (row c: column c; row "column count + 1": the earliest first year
// and the latest last year over the columns, the matrix's year axis), and so are the header
// working years (capacity + 1 rows) and the nest tables. The first and last years of a row
// live in one object, never in one array with a leading dimension, so no reader can take a
// column's last year from the wrong row.
#include <string>

#include "common/arrays.hpp"

namespace vok {

struct YearTable {
  Vec<int> first; // first year of each row
  Vec<int> last;  // last year of each row

  YearTable() = default;
  explicit YearTable(int rows, int fill = 0) { assign(rows, fill); }
  void assign(int rows, int fill = 0) {
    first.assign(rows, fill);
    last.assign(rows, fill);
  }
  int rows() const { return first.size(); }
  void set(int i, int f, int l) {
    first(i) = f;
    last(i) = l;
  }
};

// Lagged predictor matrix: one column per chronology and lag. Row r of values and counts is
// year (years.first(ncols + 1) + r - 1) once built; columns are grouped by chronology in
// selection order, lag t first. Screening compacts the kept columns to the front in place.
struct LaggedMatrix {
  Mat<float> values;       // year rows x column capacity; -9.99 where a column has no value
  Mat<int> counts;         // sample counts behind each value; -99 where there is none
  YearTable years;         // column capacity + 1 rows, see above
  int ncols = 0;           // columns in use
  Vec<int> source;         // header number of each column's chronology, as built
                           // (not compacted by screening)
  Vec<std::string> labels; // 90 characters: header line text, lag tag in 83-90
  Vec<float> distances;    // km from the grid point to each column's chronology

  // Sizes every table for `rows` years and `cols` columns (the year table gets cols + 1 rows).
  void size(int rows, int cols) {
    values.assign(rows, cols, -9.99f);
    counts.assign(rows, cols, -99);
    years.assign(cols + 1);
    ncols = 0;
    source.assign(cols, 0);
    labels.assign(cols, std::string(90, ' '));
    distances.assign(cols, 0.0f);
  }
};

} // namespace vok
