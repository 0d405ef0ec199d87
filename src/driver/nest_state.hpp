#pragma once
// State that the three nest stages (calibration, verification, acceptance) share with the
// month and pass loops. The loops own these objects for the whole run and reuse their
// buffers; everything is sized by what a nest or pass uses, never by the capacity limits.
//
// A pass calls, for every nest j = 1 .. nest count:
//   head of the nest (the loops): fill NestYears and NestPredictors;
//   calibrate_nest -> false: the nest is dropped (order 0), go on with the next nest;
//   verify_nest    -> false: the nest is dropped (no verified order), next nest;
//   accept_nest.
#include <array>
#include <string>

#include "driver/point_climate.hpp"
#include "driver/run_settings.hpp"
#include "driver/test_setup.hpp"
#include "common/arrays.hpp"
#include "stats/autoregression.hpp"
#include "stats/lagged_matrix.hpp"
#include "stats/nests.hpp"

namespace vok {

// Missing value of series and statistics.
inline constexpr float nest_missing = -9.99f;

// The pass and month slot a nest belongs to, with what the stages print from them.
struct NestPass {
  int kboot = 1;          // bootstrap pass: 1 observed data, 2..NBOOT+1 the replicates
  int nboot = 0;          // the Test's working NBOOT
  int slot = season_slot; // month slot: 1..12, 13 the season
  std::string month_code; // 3 characters: the slot's code
  float ar1 = 0.0f;       // lag-1 AR coefficient of the slot's climate model for the pass
  float dis = -999.9f;    // largest distance (km) among the kept columns
  int nsr = 0;            // candidate count (chronologies x NLAG)
  int ncols = 0;          // columns that passed screening
  int nests = 0;          // nests this pass runs (the nest count; on later passes the
                          // number accepted at pass 1)

  // Listing passes get the step tables and statistics blocks of the run listing.
  bool listing() const { return kboot == 1 || nboot == 10; }
  // Later passes of a bootstrap write the bootstrap statistics lines.
  bool boot_lines() const { return nboot >= 10 && kboot >= 2; }
};

// Everything of the run, Test and grid point that the nest stages read.
struct NestContext {
  const RunSettings &rs; // model-order rule, backtracking
  const TestState &ts;   // AR switches, scaling text, Test number
  const PointState &pt;  // grid point, working periods, climate AR period
  NestPass pass;
};

// One nest: its number in the nest table and its years.
struct NestYears {
  int number = 0;   // j: row of the nest table
  int first = 0;    // F
  int last = 0;     // L (already lowered to the later of the two periods' last years)
  int identity = 0; // on later passes: the nest's place among the nests accepted at pass 1
                    // (set by the loops); at pass 1 accept_nest sets it
  int length() const { return last - first + 1; }
};

// Nest predictor set, as the head of the nest loop leaves it: the m predictors of the nest
// over its N years (standardised, weighted and re-centred), their calibration block and
// their eigen-analysis.
struct NestPredictors {
  int m = 0;               // predictors
  int k = 0;               // components kept: min(m, n - 1); 0 when the eigen-analysis failed
  Mat<float> values;       // N x m: the standardised (weighted) predictors
  Mat<int> counts;         // N x m: their sample counts
  Mat<float> cal;          // n x m: calibration block (as corrmat leaves it)
  Vec<float> corr;         // m: screening correlation of each predictor
  Vec<float> means, sd;    // m: calibration mean and population s.d. of each raw predictor
  Vec<float> eigenvalues;  // m, descending
  Mat<float> eigenvectors; // m x m: corrmat's matrix, then column i for eigenvalue i
};

// Screened columns of the pass, for the chronology-use list (labels are 90 characters).
struct ScreenedColumns {
  const LaggedMatrix *matrix = nullptr; // compacted by screening: labels, distances
  const Vec<float> *corr = nullptr;     // screening correlations of the kept columns
};

// Nest PC model (calibration) with the scratch it reuses.
struct NestModel {
  int m = 0;         // predictors
  int k = 0;         // components
  int p = 0;         // candidate components (normalised eigenvalue >= 1)
  int order = 0;     // order selected by ordsel
  float cum = 0.0f;  // explained fraction of the p candidates
  int cal_row = 0;   // calibration first year - F + 1
  int ver_row = 0;   // verification first year - F + 1
  int pred_cal = 0;  // calibration first year - min(predictand first, verification first) + 1
  int pred_ver = 0;  // verification first year - predictand first year + 1
  Mat<float> raw;    // N x k unscaled component scores
  Mat<float> scores; // N x k scores, column i over sqrt(eigenvalue i)
  Vec<float> ccorr;  // p: correlation of each candidate with the predictand
  Vec<float> csq;    // p: its square
  Vec<int> entry;    // p: candidates by decreasing squared correlation
  Mat<float> xc;     // n x p: calibration scores in entry order
  Vec<float> yc;     // n: calibration predictand
  Vec<float> weights, errors;     // m: predictor weights and their errors
  Vec<float> cores;               // N: summed sample counts
  Vec<float> leverage;            // N: hat-matrix diagonal of the selected order
  Mat<float> selected, work, hat; // hatmat's operands
  Vec<float> pcwork;              // pcscor scratch
};

// Statistics of a nest's model-statistics line: the final white (W*) and red statistics.
struct NestLineStats {
  float wrsq = nest_missing, wcvre = nest_missing, wr2 = nest_missing, wrr = nest_missing,
        wre = nest_missing, wce = nest_missing;
  float crsq = nest_missing, cvre = nest_missing, vr2 = nest_missing, vrr = nest_missing,
        vre = nest_missing, vce = nest_missing, rmse = nest_missing;
};

// What verification leaves for acceptance.
struct NestFit {
  Vec<float> recon; // N: the reconstruction of the order in effect (whitened, reddened)
  int order = 0;    // K: the order in effect
  NestLineStats stats;
  Vec<float> step, scratch, segment, w1, w2, w3; // scratch
};

// Per-year nest table: one column per accepted nest of the pass (column c the c-th
// accepted), row i the nest year F + i - 1. One column more than nests is left free for the
// splicing, which uses it as scratch.
struct PerYearNests {
  Mat<float> recon, crns, cores, crsq, cvre, vrsq, vre, vce, rmse, leverage, predint, extrap;

  // Sizes every table for `rows` years and `nests` + 1 columns, every cell missing.
  void size(int rows, int nests) {
    for (Mat<float> *t : {&recon, &crns, &cores, &crsq, &cvre, &vrsq, &vre, &vce, &rmse, &leverage,
                          &predint, &extrap})
      t->assign(rows, nests + 1, nest_missing);
  }
};

// Per-nest statistics of the pass, indexed by the accepted count c.
struct PerNestStats {
  Vec<float> crsq, cvre, nyv, vrsq, vrr, vre, vce, rmse;
  void size(int nests) {
    for (Vec<float> *v : {&crsq, &cvre, &nyv, &vrsq, &vrr, &vre, &vce, &rmse})
      v->assign(nests, nest_missing);
  }
};

// What a pass builds nest by nest. start_pass() begins a pass.
struct NestPassState {
  NestTable nest_table;       // nests of the month slot, set at pass 1 by the nest set-up; at
                              // pass 1 row c is rewritten with the c-th accepted nest
  int accepted = 0;           // nests accepted in this pass
  YearTable accepted_years;   // row c: first and last year of the c-th accepted nest
  Vec<int> accepted_identity; // row c: that nest's place among the nests accepted at pass 1
  PerNestStats per_nest;
  PerYearNests per_year;

  // Scaling target, set by the first accepted nest of the pass before any nest or the
  // splicing of the pass reads it: nothing of an earlier pass is read from it.
  float target_mean = 0.0f;
  float target_sd = 0.0f;

  // Nest AR model record: the rewhitening model, then the climate's coefficients of the
  // reddening; AR1 of the statistics lines is its slot 1. Each nest's verification writes
  // the slots the nest reads (0 without AR modelling); slots above the order keep the values
  // of an earlier fit, which nothing reads.
  std::array<float, ar_record_size> ar{};

  // Begins a pass of `nests` nests whose longest nest has `rows` years.
  void start_pass(int rows, int nests) {
    accepted = 0;
    accepted_years.assign(nests);
    accepted_identity.assign(nests, 0);
    per_nest.size(nests);
    per_year.size(rows, nests);
  }
};

// Stores and summary tables the accepted nests feed (owned by the loops).
struct NestStores {
  // Bootstrap per-nest statistic store: pass (1..NBOOT+1) x slot (1..10) x nest (by its
  // identity among the nests accepted at pass 1); slots 1..7 CRSQ, CVRE, VRSQ, robust VRSQ,
  // VRE, VCE, RMSE. Written at passes 2..NBOOT+1 when NBOOT >= 10 (when sized).
  Cube<float> boot_stats;
  // Monthly summary values: month (1..12) x (CRSQ, CVRE, VRSQ, VRE, VCE, RMSE).
  Mat<float> monthly{12, 6, nest_missing};
  // Test summary table: process-list position x 6 statistics x Test (when sized).
  Cube<float> test_summary;
};

} // namespace vok
