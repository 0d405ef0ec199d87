#pragma once
// Climate of a grid point: the first stage of every grid point of a Test. The point's block
// of the climate field file is read, the seasonal predictand is formed (optionally as
// anomalies), the equality of its calibration and verification variances is tested (the
// variance-test file), an adaptive power transformation is chosen and applied, the climate
// bootstrap replicates are drawn, and the series are filtered and prewhitened. What it
// leaves is read by the chronology, month and pass stages that follow.
#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "driver/input_lists.hpp"
#include "driver/run_settings.hpp"
#include "driver/run_state.hpp"
#include "driver/test_setup.hpp"
#include "common/arrays.hpp"

namespace vok {

// Month slots of the climate cubes: 1..12 the months, 13 the season.
inline constexpr int season_slot = 13;

// Working values of one grid point, set afresh at its start from the Test's values.
struct PointState {
  int k = 0;             // position in the process list
  int g = 0;             // grid-point number: its line in the coordinate file, its block
  float lat = 0.0f;      // from the coordinate file
  float lon = 0.0f;      //
  int nyears = 0;        // climate years; after the seasonal series, its length n
  int first_year = 0;    // first climate year; after the seasonal series, its first year
  int last_year = 0;     // last climate year
  Period cal;            // working calibration and verification periods, from the Test's;
  Period ver;            // a first year before the seasonal data is raised to it
  float radius = 0.0f;   // search radius, km: DIST, widened by the chronology search
  int power_switch = 0;  // adaptive power transformation on for this point
  int weight_switch = 0; // weighted components (WGT not 0)
  float power = 1.0f;    // chosen power; below 0.05 the natural logarithm
  Period prewhitening;   // climate prewhitening period (when AR modelling is on)
};

// Shape and normality of a seasonal series: skewness and its two-tailed probability, the
// K-squared omnibus statistic and its probability, and Hinkley's d (mean minus biweight
// location, over the biweight scale).
struct Normality {
  float skew = 0.0f;
  float skew_prob = 0.0f;
  float k2 = 0.0f;
  float k2_prob = 0.0f;
  float hinkley = 0.0f;
};

// The climate of the grid point in progress. One object serves every grid point of the
// run so its buffers are reused; each point rewrites the rows, slots and planes it uses.
// Planes are numbered as the bootstrap passes use them: plane 0 observed, 1..NBOOT the
// replicates (index plane + 1 of the cubes).
struct PointClimate {
  std::string title;       // title line of the point's block, 100 characters
  Mat<float> block;        // climate year x 13: months; column 13 the seasonal series of plane 0
  Vec<float> season;       // S(1..n): anomalies, power transformation and filter applied
  Cube<float> replicates;  // year x 13 slots x planes; rows 1..n in use
  Cube<float> prewhitened; // the same, AR(1)-prewhitened; written when the predictand AR
                           // switch is 1 (slots 1..12 only in monthly mode)
  Cube<float> ar_models;   // 13 AR model values x 13 slots x planes (prewhitening)
  Normality before;        // of the untransformed series
  Normality after;         // of the chosen transformation
  // Slots (1..13) whose observed predictand is the same in every calibration year: no
  // regression can be fitted to them, so the month loop skips them.
  std::array<bool, 14> constant{};

  float *series(int slot, int plane) { return replicates.col(slot, plane + 1); }
  float *prewhitened_series(int slot, int plane) { return prewhitened.col(slot, plane + 1); }
  // AR model record (13 values) of a slot and plane.
  float *ar_model(int slot, int plane) { return ar_models.col(slot, plane + 1); }
};

// Seasonal series of a block of `nyears` years (columns 1..12 of `block`) under the
// climate mask of `rs`: S(y) = the sum of nmo consecutive months from month ism of year
// y, over the mean-or-sum divisor, summed in single precision as read. A season that
// reaches into the second twelve mask positions spans two calendar years and carries the
// later one: then there is one year fewer. Returns n (S is sized n) and the offset of the
// first seasonal year from the first climate year (0 or 1).
int seasonal_series(const Mat<float> &block, int nyears, const RunSettings &rs, Vec<float> &s,
                    int &year_offset);

// Normality of x(1..n): sermom's skewness and excess kurtosis, biwgt's location and scale,
// normtst's skewness z score and K2 (with fewer than 9 values these are 0), their
// probabilities from probst. None of these depends on the units of x; they are computed on
// x scaled by the power of two that brings its largest magnitude into [1, 2), which is
// exact and gives the same results as x itself, so that a candidate of the power search
// (up to a squared season of a block within climate_bounds) cannot overflow them.
Normality normality(const float *x, int n);

// Adaptive power transformation of S(1..n): of the exponents 2.00, 1.95, ... tried in
// turn (computed as 2 - 0.05 (w - 1) for w = 1..41 and stored in single precision, so
// that the last two are just below 0.05 and give the natural logarithm), the first whose
// transformed series has the smallest absolute skewness. A candidate with a value that is
// not finite (a root or logarithm of a negative value or zero) is passed over. Returns the
// chosen power (1.0 when no candidate qualifies) and its normality in `best` (left as it
// came in when none qualifies).
float choose_power(const Vec<float> &s, int n, Normality &best);

// S(y) raised to `power`, or its natural logarithm when power < 0.05; a power of 1 leaves
// S unchanged.
void apply_power(Vec<float> &s, int n, float power);

// The one inverse of apply_power, used by every back-transformed result: x^(1/power) for a
// power of 0.05 or more, exp(x) for the logarithm (power below 0.05), x itself for a power
// of exactly 1. Gives `missing`, the missing code of the table the value goes to, for the
// input `missing`, for an input or result that is not finite, and for a negative x under
// a power other than 1 (no power of a series without negative values is negative); the
// exponential takes any x. So no NaN or infinity reaches a result file.
float undo_power(float x, float power, float missing);

// Magnitudes of climate values, as the largest magnitude of a block or series: [lo, hi],
// the bounds inclusive.
struct ClimateBounds {
  float lo;
  float hi;
};

// What the statistics carry in single precision, as the largest magnitude of a month. They
// hold sums of squares of the seasonal series; a season sums up to 24 months and a series
// has up to 180 years, so 1e15 keeps such a sum below the largest float by a factor of more
// than 2^8 (room for reconstructions beyond the observed range).
inline constexpr float statistics_limit = 1.0e15f;

// What a block of the climate field may hold: the statistics' limit, and a lower bound set
// by the result tables. The narrowest tables that print values in the units of the field
// print them with three decimals: RECON, RMSE, ACT and the prediction intervals of the
// reconstruction tables (f11.3 and f12.3 below a largest RECON of 1000), the decadal files
// (f10.3), the actual-data and per-point tables (f10.3), the variance-test file (f10.3 for
// the means), the monthly tables (f8.3), the RMSE of the model statistics (f10.3) and the
// Test-comparison files (f8.3). Wider values get fewer decimals, never fewer significant
// digits. Three decimals show two significant digits of values of 0.01 and above (0.010),
// so lo = 1e-2: below it the tables would print the field as 0.000.
inline constexpr ClimateBounds climate_bounds{1.0e-2f, statistics_limit};

// What a predictand may hold, as formed from the block: the season, or in a "MON" run each
// month's series. The tables print it, so it has the block's lower bound. It has no upper
// bound of its own: a season is at most 24 times the block's largest magnitude (a sum of
// up to 24 months; a mean is no larger than its months), which the statistics' limit
// allows for, so a block within climate_bounds never gives a season they cannot carry.
inline constexpr ClimateBounds season_bounds{climate_bounds.lo,
                                             std::numeric_limits<float>::infinity()};

// What a season transformed with a chosen power may hold: the tables' lower bound (the
// transformed season is what the transformed tables print) and the statistics' limit.
inline constexpr ClimateBounds transformed_bounds{climate_bounds.lo, statistics_limit};

// The magnitude checks below stop the run (validation stop) when the largest magnitude of
// what they check is not 0 and lies outside its bounds: the console names the climate field
// file, the grid point and the largest magnitude found, gives the bounds and asks for the
// field to be rescaled (into other units). A series of zeros passes: a point whose season
// is 0 throughout is left to the constant-predictand check of the month loop.

// The block: the largest magnitude of block(1..nyears, 1..12) against climate_bounds.
// Holds with and without the power transformation.
void check_climate_magnitude(const Mat<float> &block, int nyears, int point);

// A predictand as formed from the block, before anomalies or a power are taken: x(0..n-1),
// the season with `kind` "season" and `code` the season code, or one month's series of a
// "MON" run with `kind` "month" and `code` the month's, against season_bounds. A dry season
// of a block that passes (a summer in metres) would print as 0.000 in the tables.
void check_season_magnitude(const float *x, int n, int point, std::string_view kind,
                            std::string_view code);

// The season S(1..n) transformed with `power` against transformed_bounds; the message names
// the power too and asks for the field to be rescaled or the transformation turned off. A
// power of 2 squares a season: a block within climate_bounds can give a transformed season
// the statistics do not carry, or one the tables print as 0.000.
void check_transformed_season(const Vec<float> &s, int n, int point, float power);

// Writes the run listing's line "   ==> SPLINE 50% FREQUENCY RESPONSE: nnnn YEARS" for a
// spline filter of period `years` (a period beyond four digits widens its field), as the
// climate and the tree-ring filters both head their filtering.
void write_spline_response(int years);

// The climate of process-list position k: reads the point's block from unit 9 (skipping
// the blocks of points not processed), writes the point's lines to the run listing and
// its variance-test line to unit 70, and leaves `pt` and `pc` for the stages that follow.
// Also: resets the header working years, stores the point's seasonal series in column k
// of the actual-data table and its number in the processed-point list, may raise the
// calibration or verification first year of the run parameter table, sets its row 4 when
// AR modelling is on, makes a negative NBOOT positive for the rest of the Test, and
// advances the seed block by every replicate drawn. Ends the run (RunEnd) when the
// climate field file ends early or a line does not read (fatal), when the block's values
// are beyond the accepted magnitudes (check_climate_magnitude), when its season (or in a
// "MON" run a month's series) is too small for the tables (check_season_magnitude), or when
// its transformed season is beyond the accepted magnitudes (check_transformed_season).
void climate_of_point(int k, RunState &st, const RunSettings &rs, InputLists &lists, TestRun &run,
                      TestState &ts, PointState &pt, PointClimate &pc);

} // namespace vok
