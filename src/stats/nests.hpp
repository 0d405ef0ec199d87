#pragma once
// Nest periods: the first and last years of the nested regression models of a month.
#include "common/arrays.hpp"
#include "stats/lagged_matrix.hpp"

namespace vok {

// Nest table: row k holds the first and last year of nest k; nest 1 starts latest and the
// first years fall strictly from nest to nest. Rows after the nest count hold 0.
using NestTable = YearTable;

// nestyr: nests from the years of the n kept columns of the lagged predictor matrix.
// In: years (rows 1..n read), n (the number of kept columns). Out: nests (rows 1..n written;
// needs at least n rows), order (entries 1..n: the column numbers by descending first year;
// needs at least n entries), count (the number of nests, 1..n; 0 when n < 1).
// Never fails.
void nestyr(const YearTable &years, NestTable &nests, Vec<int> &order, int n, int &count);

} // namespace vok
