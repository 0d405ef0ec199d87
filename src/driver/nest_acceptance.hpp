#pragma once
// Nest acceptance: the calibration test and regression of a verified nest reconstruction on
// the climate, its final red statistics, the scaling to the common target of the pass, the
// per-year nest table with prediction intervals and extrapolation limits, and the
// statistics lines of the nest.
#include <string>

#include "driver/nest_state.hpp"

namespace vok {

// accept_nest: accepts the nest as the next accepted nest c of the pass.
// In: ctx, model (leverage, CORES, m, k, p), climate (the month slot's climate of the pass
// before any prewhitening, first value the first seasonal year).
// In/out: nest (at pass 1 its identity becomes c); fit (recon: calibrated, scaled; stats:
// the red statistics); ps (accepted-nest table, nest table at pass 1, per-nest statistics,
// per-year nest table column c, scaling target); stores (bootstrap store
// at later passes, monthly summary values, Test summary table).
// Writes the final red block (listing passes), the model-statistics line (unit 18, pass 1),
// the bootstrap line (unit 59, later passes, the first nest accepted at pass 1), and for the
// first accepted nest of pass 1 the summary line (console, unit 27) and statistics line
// (unit 25).
void accept_nest(const NestContext &ctx, NestYears &nest, const NestModel &model,
                 const float *climate, NestFit &fit, NestPassState &ps, NestStores &stores);

// Fields 2 to 13 of a nest's statistics lines (field 1, the grid point or replicate, and the
// process-list position are given to each writer).
struct NestLineHead {
  float lat = 0.0f, lon = 0.0f;
  std::string month; // 3 characters
  int mod = 0, first = 0, last = 0, dis = 0, nsr = 0, ntr = 0, eig = 0, ev1 = 0, ord = 0;
};

// Model-statistics line (units 18 and 59): field1, the head, the white statistics, ar1, the
// red statistics and RMSE. In these lines and the summary and statistics lines a field too
// narrow for its value (an RMSE in large units) is widened for that value alone.
void write_model_line(int unit, int field1, const NestLineHead &head, const NestLineStats &s,
                      float ar1);

// Summary line of the first accepted nest (console, unit 27): VRE and VCE of -100 or less
// are shown as -99.999; nyv is the number of verification years.
void write_summary_line(int unit, int num, int gpt, const NestLineHead &head,
                        const NestLineStats &s, float nyv);

// Statistics line (unit 25) of the first accepted nest, with the missing-value coding:
// CRSQ, CVRE, VRE and VCE (VRE, VCE after the -99.999 floor) not above 0, and VRSQ not above
// 0 or not significant at 0.1 over nyv years, become -99.9. Out: the six coded values
// (CRSQ, CVRE, VRSQ, VRE, VCE, RMSE) for the Test summary table.
void write_statistics_line(int unit, float lat, float lon, const NestLineStats &s, float nyv,
                           float coded[6]);

// Text of a coded statistic for the statistics line: blanks and "NaN" for -99.9, else the
// value under "(f<width>.3)", widened (one blank, then the value) for a value that needs
// more than `width` characters.
std::string coded_text(float v, int width);

// Prediction-interval half-width 1.64 RMSE sqrt(1 + leverage) and extrapolation limit
// 2 (K + 1) / n of a nest year.
float prediction_halfwidth(float rmse, float leverage);
float extrapolation_limit(int order, int ncal);

} // namespace vok
