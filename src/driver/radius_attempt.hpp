#pragma once
// Chronologies of a radius attempt: the chronologies within the grid point's search radius
// are selected, read onto one year axis and turned into the tree-ring replicate cube from
// which every month and bootstrap pass takes its predictors: the observed plane, the
// maximum-entropy replicates, the tree-ring high-pass and time-dependent filters and the AR
// prewhitening. An attempt starts after the point's climate is ready, and again after each
// 500 km enlargement of the radius when no chronology passed screening.
#include "driver/input_lists.hpp"
#include "driver/point_climate.hpp"
#include "driver/run_settings.hpp"
#include "driver/run_state.hpp"
#include "driver/test_setup.hpp"
#include "common/arrays.hpp"
#include "stats/lagged_matrix.hpp"
#include "stats/search.hpp"

namespace vok {

inline constexpr int chronology_unit = 10;

// What one radius attempt builds. Everything is rebuilt from scratch at every attempt and
// sized by what the attempt uses; one object serves every attempt of the run so that its
// buffers are reused.
struct RadiusAttempt {
  ChronSelection sel; // the chronologies selected, in header order, with their distances;
                      // radius: the radius the search stopped at (also the point's radius)
  // Chronology table: row r is the year axis.first + r - 1, column j the j-th selected
  // chronology; -9.99 (values) and -99 (sample counts) outside a chronology's years.
  Mat<float> table;
  Mat<int> counts;
  // Tree-ring replicate cube: rows and columns as the table, NBOOT + 1 planes: plane 1 the
  // observed chronologies, plane k + 1 the k-th replicate (drawn when NBOOT >= 10); filtered
  // and prewhitened plane by plane over each chronology's own years, -9.99 elsewhere.
  Cube<float> cube;
  Period axis;     // common first and last year of the chronologies read
  int span = 0;    // axis.last - axis.first + 1: the rows of the table and the cube
  YearTable years; // row j: first year (after truncation by sample size) and last year of
                   // chronology j, which bound the rows that hold its values
  int latest = 0;  // the later of the calibration and verification last years

  // First row of chronology j and its number of years.
  int first_row(int j) const { return years.first(j) - axis.first + 1; }
  int length(int j) const { return years.last(j) - years.first(j) + 1; }
  // Chronology j in plane p of the cube, from its first year.
  float *series(int j, int p) { return cube.col(j, p) + (first_row(j) - 1); }
  const float *series(int j, int p) const { return cube.col(j, p) + (first_row(j) - 1); }
};

// How an attempt hands over.
enum class AttemptEnd {
  chronologies_ready, // the cube is ready: the month and pass loops follow
  point_done          // run mode 1 listed the point, or a scan mode met a chronology that
                      // could not be read (its message written): the next grid point follows
};

// One radius attempt of the grid point `pt` (its climate ready) at the radius pt.radius.
// Resets the header working years from the header years (so every attempt, the first and
// each +500 km retry, truncates the chronologies afresh), selects the chronologies with
// findtr (which widens pt.radius in place until MINS are found), lists the selection and
// reads it with rdcrns into `at`; then, in run mode 1, writes the point's console line and
// hands over; otherwise draws the tree-ring replicates (NBOOT >= 10, chronology by
// chronology after the climate's draws, advancing st.seeds), applies the tree-ring
// high-pass spline (run settings) and the time-dependent filter (HPLP), and prewhitens
// every chronology and plane with the AR order chosen by AICc, listing the plane-1 models.
// A +500 km retry widens pt.radius and calls this again.
// Ends the run (RunEnd): a chronology that cannot be read in the reconstruction mode
// (validation, by rdcrns, whose messages name the header list file of the run settings, the
// grid point and its radius); more lagged series than mxs or a common span longer than mxy
// (limit); no chronology anywhere that meets the year and count requirements (validation,
// by findtr).
AttemptEnd radius_attempt(RunState &st, const RunSettings &rs, InputLists &lists,
                          const TestState &ts, PointState &pt, RadiusAttempt &at);

} // namespace vok
