#pragma once
// Nest calibration: the principal-component model of one nest of one pass (component
// scores, eigenvalue table, candidate components and their order of entry, the model order,
// the yearly core counts and the leverage), the chronology-use list, and the order-0 drop.
#include "driver/nest_state.hpp"

namespace vok {

// calibrate_nest: builds the nest PC model.
// In: ctx (pass, point, Test), nest, set (the nest predictor set after pcaeig), cols (the
// screened columns, for the chronology-use list of nest 1 at pass 1).
// In/out: predictand (the month's predictand of the pass, first value the first seasonal
// year) is standardised in place over the calibration years; model receives the PC model.
// Out: fit.stats reset to missing; with order 0 the order-0 case runs (drop_nest).
// Writes the eigenvalue table (pass 1), the step-table head and ordsel's step lines
// (listing passes) to the run listing, and the chronology-use list to unit 31.
// Returns false when the nest is dropped (selected order 0).
// Method: stepwise principal component regression with the candidates entered by
// decreasing squared correlation; Guiot's PVP in the eigenvalue table.
bool calibrate_nest(const NestContext &ctx, const NestYears &nest, const NestPredictors &set,
                    Vec<float> &predictand, const ScreenedColumns &cols, NestModel &model,
                    NestFit &fit, const NestPassState &ps);

// drop_nest: the order-0 case of a nest. Only when no nest of the pass has been accepted and
// the nest is the last of the pass: the red statistics become missing, and on listing passes
// the model-statistics line (unit 18), the statistics line (unit 25) and the "NO VARIANCE
// CALIBRATED" line (console and unit 27) are written; on later bootstrap passes the
// bootstrap line (unit 59) and the line on the console after the pass number. Otherwise
// nothing is written.
void drop_nest(const NestContext &ctx, const NestYears &nest, const NestModel &model,
               NestLineStats &stats, const NestPassState &ps);

// Writes the chronology-use list (header and one record per screened column of the matrix) to unit
// 31, with the weights and errors of nest 1. Columns 38 and 47 of each label become ':'.
void write_chronology_use(const NestContext &ctx, const ScreenedColumns &cols,
                          const NestModel &model);

// DIS of the statistics lines: the distance truncated toward zero (0 when not a number).
int distance_field(float dis);

} // namespace vok
