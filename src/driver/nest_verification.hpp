#pragma once
// Nest verification: the step table of the verification period, backtracking to the best
// verified order, rewhitening of the reconstruction with an AR model, its final white
// statistics, and reddening with the climate's AR model.
#include "driver/nest_state.hpp"

namespace vok {

// verify_nest: forms the nest reconstruction of the order in effect.
// In: ctx, nest, model (calibrate_nest's PC model, order >= 1), predictand (standardised by
// calibrate_nest, first value the first seasonal year), climate_ar (the 13-value AR model
// record of the month slot's climate for the pass; not read, and may be null, when AR
// modelling is off).
// Out: fit.recon (N values), fit.order, fit.stats.w* (final white statistics); ps.ar (the
// nest AR model record: rewhitening model, then the climate's coefficients).
// Writes the step table, the final white block and the reddening lines on listing passes,
// the rewhitening lines and the backtracking message at pass 1 (run listing).
// Returns false when backtracking finds no step with a defined signed verification r
// squared: the nest is then dropped as an order-0 nest (drop_nest has run).
bool verify_nest(const NestContext &ctx, const NestYears &nest, const NestModel &model,
                 const Vec<float> &predictand, const float *climate_ar, NestFit &fit,
                 NestPassState &ps);

// backtrack_order: the step 1..K with the largest signed verification r squared v(1..K),
// the earliest of equal values; a value that is not a number never wins. 0 when no value
// exceeds -999.9.
int backtrack_order(const float *v, int K);

// redden: gives the whitened series w(1..n) the persistence of the AR(p) model phi(1..p):
// reddened backward in time from zero start values, backcast p years before the start, then
// reddened forward from those values. scratch: at least n + p values each.
void redden(float *w, int n, const float *phi, int p, float *scratch1, float *scratch2);

} // namespace vok
