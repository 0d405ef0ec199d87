#pragma once
// Per-grid-point tables of a month slot (SAVE 2): the reconstruction table with the observed
// data and the prediction limits (from the observed-data pass, or from the bootstrap
// replicates when NBOOT >= 10), the same table back-transformed when the power
// transformation is on at the point, and the bootstrap replicate tables. Each table is a
// file of its own on unit 30, named by fnrecon / fnboots.
#include "driver/point_climate.hpp"
#include "driver/run_state.hpp"
#include "driver/splicing_stage.hpp"
#include "driver/test_setup.hpp"

namespace vok {

// Unit of the per-grid-point tables: open only while one table is written.
inline constexpr int point_table_unit = 30;

// The tables of grid point `pt`, month slot `slot` (1..13), after the passes of the slot
// and their bootstrap summaries. Does nothing unless the Test's per-grid-point tables
// switch is on, the run mode is reconstruction and pass 1 left its output table.
//  In: st (limits, run mode, month codes), ts (NBOOT, the runtime line for the names), pt
//  (coordinates, periods, power transformation), pc (the observed predictand of the slot).
//  In/out: sp: columns 11..22 of the output table are filled here (columns 1..10 and
//  23..51 are read), the replicate store RECON is aligned on the last row and, with the
//  transformation on, back-transformed in place.
// Files, in this order: "...boots.txt" (NBOOT >= 10), "...recon.txt", then with the power
// transformation on (season slot only) "...iptrecon.txt" and, NBOOT >= 10, "...iptboots.txt".
// The back-transformed tables are built in place over columns 1..16, so the output table
// holds them afterwards. A row of rows 1..m that no replicate reaches has no median or limits
// (-99.99), nor has a row without the 95% limits of RMSE and leverage any prediction
// limits; a low-pass column whose source holds a missing code in its range stays missing.
void point_tables(const RunState &st, const TestState &ts, const PointState &pt, PointClimate &pc,
                  int slot, SpliceState &sp);

} // namespace vok
