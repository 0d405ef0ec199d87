#pragma once
// Maximum-entropy bootstrap of a series (Vinod's meboot), the uniform random generators it
// rests on, index sorting, trimmed mean and table interpolation, and a few small utilities
// (random permutation, five-number summary, in-place sort).
//
// Series are single precision; arrays are passed as a pointer to element 1 and a count.

namespace vok {

// The three seeds of the Wichmann-Hill generator. The run starts from 12848, 13079, 22085;
// every draw advances them. The driver owns one block for the whole run and passes it to
// every routine that draws.
struct SeedBlock {
  int s1 = 12848;
  int s2 = 13079;
  int s3 = 22085;
};

// Maximum-entropy set-up of series(1..n), n >= 2: order(1..n) the positions of the series in
// ascending order of value (qsindx); z(1..n-1) the midpoints of neighbouring sorted values;
// z0 and zn the tail limits, the smallest and largest value extended by the trimmed mean
// (fractions 0.1 to 0.9) of the absolute successive differences; means(1..n) the interval
// means 0.75 x(1) + 0.25 x(2), 0.25 x(t-1) + 0.5 x(t) + 0.25 x(t+1), 0.25 x(n-1) + 0.75 x(n)
// of the sorted values. capacity is not read. A series of fewer than 2 values ends the run in
// trimmed.
void meprep(int capacity, int n, int *order, float &z0, float &zn, const float *series,
            float *means, float *z);

// One maximum-entropy replicate(1..n) from the set-up of meprep: n uniform draws become
// quantiles of the maximum-entropy density (knots z0, z(1..n-1), zn), the draws in the two
// tail intervals are shifted to the tail means, and the sorted quantiles are placed by the
// rank order of the series. Draws n numbers from seeds. capacity is not read.
void merep(int capacity, int n, float z0, float zn, const float *means, float *replicate,
           const float *z, const int *order, SeedBlock &seeds);

// Wichmann-Hill uniform generator (Applied Statistics algorithm AS 183): advances the seeds
// and returns the fractional part of s1/30269 + s2/30307 + s3/30323 (formed in double
// precision) in single precision.
float whrand(SeedBlock &seeds);

// Index sort: index(1..n) such that x(index(1)) <= ... <= x(index(n)); x is not moved.
// Quicksort with median-of-three pivots on segments of 10 or more entries, finished by
// straight insertion; the order of equal values follows from these steps. capacity is not
// read.
void qsindx(int capacity, int n, const float *x, int *index);

// Trimmed mean of the sorted x(1..n) between the plotting positions clo and chi (fractions
// of n + 1): first and last positions kept and their mean. When nothing lies between the
// fractions, first = last = 0 and mean = 0; an empty range between the two positions gives
// a NaN mean. n < 1, n > capacity, clo or chi outside [0, 1] or clo > chi write a message
// and end the run (RunEnd numerical).
void trimmed(int capacity, int n, const float *x, float clo, float chi, int &first, int &last,
             float &mean);

// Linear interpolation at fraction p of the equally spaced table(1..m) (entry j at fraction
// (j - 1)/(m - 1)); p <= 0 gives table(1), p >= 1 table(m), a NaN p gives NaN. m < 2 or
// m > capacity writes a message and ends the run (RunEnd numerical).
float xintrp(int capacity, int m, const float *table, float p);

// State of pmrand between calls: the shuffle table and the saved output.
struct PmrandState {
  int table[32] = {};
  int saved = 0;
};

// Park-Miller minimal standard generator with a 32-entry Bays-Durham shuffle table. A seed
// that is not positive, or a state with no saved output, (re)starts the table. Returns a
// value in (0, 1 - 2^-23].
float pmrand(int &seed, PmrandState &state);

// Random permutation of values(1..n) in place (draws n - 1 numbers from seeds).
void shuffle(int n, float *values, SeedBlock &seeds);

// Tukey's five-number summary of values(1..n), n >= 1: median, upper and lower fourths
// (hinges), their spread, minimum and maximum. Sorts the values in place (qsortr).
void fivenum(float *values, int n, float &median, float &upper, float &lower, float &spread,
             float &minimum, float &maximum);

// In-place ascending sort of values(1..n): quicksort with pseudo-random pivots, segments
// of fewer than 8 values finished by straight insertion.
void qsortr(int n, float *values);

} // namespace vok
