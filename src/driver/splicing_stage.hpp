#pragma once
// Splicing stage of a bootstrap pass, after its last nest: the nests of the pass become one
// reconstruction of the grid point and month slot. Later nests are correlated with nest 1
// and those below the minimum correlation dropped (the mask is fixed on pass 1), the twelve
// per-year nest tables are spliced onto one year axis (the earlier nest winning), the
// reconstruction is continued with the observed climate after the calibration and
// verification periods, optionally variance-stabilised, and low-passed at 20 years. The
// observed-data pass also writes the decadal-format statistic files (SAVE >= 1) and, in
// monthly mode, fills the monthly tables; the later passes fill the replicate store.
#include <array>
#include <string>
#include <vector>

#include "driver/nest_state.hpp"
#include "driver/point_climate.hpp"
#include "driver/run_settings.hpp"
#include "driver/run_state.hpp"
#include "driver/test_setup.hpp"
#include "common/arrays.hpp"
#include "stats/nests.hpp"

namespace vok {

// Missing value of spliced series and output tables.
inline constexpr float spliced_missing = -99.99f;

// Columns of the per-year reconstruction table, in the order of the per-year nest table.
namespace recon_col {
inline constexpr int recon = 1, crns = 2, cores = 3, crsq = 4, cvre = 5, vrsq = 6, vre = 7, vce = 8,
                     rmse = 9, leverage = 10, predint = 11, extrap = 12;
} // namespace recon_col

// Year-by-month tables of a grid point in monthly mode, filled from the decadal blocks of
// pass 1 of each month: row r of column m is the year month_first(m) + r - 1. Reset (with
// the years) when the first month of a grid point starts its pass 1.
struct MonthlyTables {
  // RECONS, NCRNS, NCORES, CRSQ, CVRE, VRSQ, VRE, VCE, RMS in this order.
  std::array<Mat<float>, 9> t;
  Vec<int> month_first{12, 9999}; // first and last year of each month's RECONS column
  Vec<int> month_last{12, -9999};
  int point_first = 9999; // earliest and latest year over the months of the grid point
  int point_last = -9999;
};

// What the splicing leaves. The per-pass part is rebuilt at every pass (after the passes it
// holds the last pass's values); the slot part is reset at pass 1 of every month slot.
struct SpliceState {
  // ---- per pass --------------------------------------------------------------------
  // Per-year reconstruction table: rows x 12 (recon_col), row r the year first + r - 1;
  // -99.99 wherever no step fills it.
  Mat<float> table;
  int first = 0;      // F: first year of the last kept nest
  int last = 0;       // L: last year (after the continuation, the climate's last year)
  int rows = 0;       // N = L - F + 1
  Vec<float> series;  // the reconstruction series (continued, stabilised), rows 1..N
  Vec<float> lowpass; // its 20-year spline, rows 1..N (a failed spline leaves its marker)
  Vec<int> counts;    // CRNS truncated, for the stabilisation
  Mat<float> staging; // rows x 10: RECON, low-pass, CRNS, CORES, CRSQ..RMSE
  int kept = 0;       // nests spliced after the mask

  // ---- kept from pass 1 for the summaries and tables of the slot -------------------
  Vec<int> mask;                // NestMask by pass-1 nest (1 keep, 0 drop)
  int nest1_years = 0;          // years of nest 1 at pass 1
  int accepted_before_mask = 0; // accepted nests of the latest pass before the mask
  // Observed leverage record (pass 1): LEVERAGE, PREDINT, EXTRAP on the pass-1 year axis,
  // rows 1..N of the spliced nests, -99.99 after them.
  Vec<float> obs_leverage, obs_predint, obs_extrap;
  int obs_first = 0;
  // Nest-correlation store: row k - 1 of column Kboot = correlation of pass-1 nest k with
  // nest 1 in pass Kboot; -9.99 where a pass gave none.
  Mat<float> nest_corr;
  // Replicate reconstruction store (NBOOT >= 10): column Kboot (2..NBOOT+1) rows 1..N of
  // that pass's RECON, LEVERAGE and EXTRAP from the pass's own first year; -9.99 elsewhere.
  Mat<float> rep_recon, rep_leverage, rep_extrap;
  // Reconstruction output table (SAVE >= 1): rows = pass-1 N by 51 columns, -99.99; columns
  // 1..10 are the pass-1 staging columns; the others are left to the summaries and tables.
  Mat<float> output;
  int output_first = 0;
  int output_rows = 0;
  float depth_max = -999.0f; // largest pass-1 CRNS, taken while the decadal files are written
  MonthlyTables monthly;

  // Scratch.
  Mat<float> work;
  Vec<float> spliced, smooth, block;
  YearTable kept_years;
  Mat<float> corr_tmp;
};

// What the stage reads besides the nests of the pass.
struct SpliceInputs {
  const RunState &st;     // limits, month codes
  const RunSettings &rs;  // minimum nest correlation, stabilisation cutoff
  const TestState &ts;    // NBOOT, SAVE, monthly flag, DVAR
  const PointState &pt;   // grid point, periods, power transformation
  PointClimate &pc;       // the observed climate of the slot (plane 0)
  const NestPass &pass;   // Kboot, slot, month code
  const NestTable &nests; // the nests the pass ran (rows 1..count)
  int count = 0;          // their number
};

// splice_pass: the stage for one pass. In: in, ps (accepted-nest table and count, per-year
// nest tables, per-nest identity, scaling target). Out: sp (see SpliceState).
// Writes: the nest-mask report on unit 69 (pass 1, two or more accepted nests); on pass 1
// with SAVE >= 1 the ten decadal blocks on units 40, 46 (power transformation on), 32..39.
// A failed variance stabilisation writes a console line and pauses, then goes on with the
// unstabilised series. A pass with no accepted nest gives a reconstruction of -99.99 over
// the years of the last nest the pass visited.
void splice_pass(const SpliceInputs &in, NestPassState &ps, SpliceState &sp);

// Heading record of a decadal block: DVAR, grid point, |lat| N/S, |lon| E/W, month code,
// first and last year; two blanks before "GRID POINT #" on unit 34, one elsewhere.
void decadal_heading(int unit, const std::string &dvar, int g, float lat, float lon,
                     const std::string &month_code, int first, int last);

} // namespace vok
