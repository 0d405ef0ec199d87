#pragma once
// Month and bootstrap-pass loops of a radius attempt: for every month slot of the grid point
// (the season, or the twelve months with the season code "MON") one pass on the observed
// data and one per replicate; in each pass the lagged predictor matrix is built from the
// pass's plane of the tree-ring replicate cube and screened against the slot's predictand;
// pass 1 fixes the nests; every nest gets its predictor set and eigen-analysis (the nest
// head) and is then calibrated, verified and accepted by the nest stages. Run mode 2 writes
// the screening list of each slot instead. When nothing passes screening the point's radius
// grows by 500 km and a new radius attempt follows, up to a bound.
#include <string>
#include <string_view>
#include <vector>

#include "driver/abandoned_point.hpp"
#include "driver/input_lists.hpp"
#include "driver/nest_state.hpp"
#include "driver/point_climate.hpp"
#include "driver/radius_attempt.hpp"
#include "driver/run_settings.hpp"
#include "driver/run_state.hpp"
#include "driver/splicing_stage.hpp"
#include "driver/test_setup.hpp"
#include "common/arrays.hpp"
#include "stats/lagged_matrix.hpp"
#include "stats/nests.hpp"

namespace vok {

// The radius beyond which no retry is made: half the Earth's circumference in km, so by
// then every chronology of the header list lies within the radius.
inline constexpr float retry_radius_bound = 20066.0f;

// Everything the loops build, pass by pass and nest by nest. One object serves the whole
// run so its buffers are reused; tables are sized to what a pass or nest uses.
struct MonthPass {
  LaggedMatrix lag;               // the pass's lagged predictor matrix, compacted by Screen
  Vec<float> scorr;               // screening correlations of the kept columns
  std::vector<std::string> sites; // site records of the selected chronologies
  Vec<float> predictand;          // the slot's predictand of the pass, from the first seasonal year
  Vec<int> nest_work;             // nestyr's work list
  int nest_count = 0;             // nests of the slot, fixed on pass 1
  int accepted_first_pass = 0;    // nests accepted on pass 1: the nests the later passes run
  NestTable first_pass_nests;     // their years, row c the c-th accepted on pass 1
  NestPredictors set;
  NestModel model;
  NestFit fit;
  NestPassState ps;
  NestStores stores;
  Vec<float> eig_work;
  SpliceState splice; // what the splicing of each pass leaves for the slot's summaries
  int passes = 0; // passes run in the slot in progress (or the last slot)
};

// How the months of a radius attempt end.
enum class MonthsEnd {
  done,    // every slot has run: the point is finished
  no_pass, // nothing passed screening in some slot and pass: a wider radius follows
};

// Screening header of the run listing for NLAG (1, 2, 3, -2, -3; none for another value),
// with the climate variable's name and the slot's month code.
void screening_header(int nlag, std::string_view dvar, std::string_view month_code);

// Nests of the month slot from the kept columns of the screened matrix `lag` (pass 1): one
// kept column, or several lags of a single selected chronology (`nsel` 1), give one nest
// from the years of kept column 1; otherwise nestyr. The nest table is sized to the column
// count (rows after the nest count 0). Lists the count and the nests on the run listing.
// Returns the nest count. Ends the run (RunEnd limit) with the console message when the
// count exceeds `mxnest`, after the nests are listed.
int fix_nests(const LaggedMatrix &lag, int nsel, int mxnest, NestTable &nests, Vec<int> &work);

// Head of a nest: from the kept columns of `lag` (screening correlations `scorr`) whose first
// year is not after the nest's first year, in column order, the nest predictor set over the
// nest years F..L: the values and counts, the calibration block over `cal`, corrmat (with
// weighting when `wgt` is not 0) and pcaeig, k = min(m, n - 1) (0 when the eigen-analysis
// failed), and every predictor standardised with its calibration mean and population
// standard deviation, then, with weighting, multiplied by max(|r|^wgt, 0.01) and re-centred
// over the nest years. Tables are sized to the nest. `work` is scratch.
void nest_head(const LaggedMatrix &lag, const Vec<float> &scorr, const NestYears &nest, Period cal,
               float wgt, NestPredictors &set, Vec<float> &work);

// A replicate pass (pass 2 or later) left out as a missing replicate, the radius kept:
// nothing passed screening (replicate_not_screened), or the statistics of nest `nest` are
// not numbers (replicate_not_finite). With NBOOT >= 10, the "Kboot:" line and a line saying
// that the replicate is left out and why, in the layout of the no-pass line, on the console
// and the bootstrap statistics file (unit 59), and the same words in the run listing.
void replicate_not_screened(const TestState &ts, const PointState &pt, const NestPass &pass);
void replicate_not_finite(const TestState &ts, const PointState &pt, const NestPass &pass,
                          int nest);

// The radius retry after pass 1 of a slot kept nothing: the no-pass line on unit 18, the
// radius grown by 500 km and the messages. Returns false and leaves the radius when the
// grown radius would pass retry_radius_bound: the point is abandoned with a message on the
// console and the run listing instead, and nothing of it is written to the result files.
bool widen_radius(PointState &pt, const NestPass &pass);

// The month slots of a radius attempt whose chronologies are ready (`at`), for the grid
// point `pt` with its climate `pc`. In run mode 2 each slot writes its screening list on
// pass 1 and ends. Otherwise every pass screens, pass 1 fixes the nests (limit exit above
// mxnest), and every nest runs through the head, calibration, verification and acceptance;
// the later passes run the nests accepted on pass 1, by identity. Returns no_pass as soon
// as pass 1 of a slot keeps no column: the caller then calls widen_radius and, when it
// allows, starts a new radius attempt (the months start again from the first slot). A later
// pass that keeps no column is a missing replicate (replicate_not_screened): nothing of it is
// stored and the slot goes on with its next pass. So is a later pass whose statistics are not
// numbers (PointAbandoned from a nest stage, replicate_not_finite): what it wrote to any
// unit and to the bootstrap statistics store is undone first. On pass 1 such
// statistics abandon the grid point: PointAbandoned leaves the loop (in a "MON" run, whatever
// the month).
// `pass` (out): the slot and pass in progress when the loop ended, for the no-pass line.
// Ends the run (RunEnd): more nests than mxnest (limit); the capacity stops of Screen.
MonthsEnd month_loop(RunState &st, const RunSettings &rs, const InputLists &lists,
                     const TestState &ts, PointState &pt, PointClimate &pc, RadiusAttempt &at,
                     MonthPass &mp, NestPass &pass);

} // namespace vok
