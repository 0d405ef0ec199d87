#pragma once
// Bootstrap summaries of a month slot, after its last pass: confidence limits of the
// correlation of every later nest with nest 1 (Fisher z always, bootstrap percentiles when
// replicates were drawn) on the run listing and the nest-limit file, the final nest mask and
// the kept nests, and with NBOOT >= 10 the bootstrap medians and 5%/95% limits of the seven
// per-nest statistics (bootstrap statistics file and output-table columns 23-43) and of the
// yearly leverage and extrapolation limit (columns 44-51).
#include <vector>

#include "driver/point_climate.hpp"
#include "driver/splicing_stage.hpp"
#include "driver/test_setup.hpp"
#include "common/arrays.hpp"
#include "stats/nests.hpp"

namespace vok {

// Unit of the nest-limit file (per Test; closed by the end of the Test).
inline constexpr int nest_limit_file_unit = 68;

// Missing value of the aligned replicate tables (rows a replicate does not reach).
inline constexpr float replicate_missing = -99.9f;

// Median and 5% / 95% bootstrap limits of one statistic.
struct BootSummary {
  float median = 0.0f;
  float lo = 0.0f; // 5% limit
  float hi = 0.0f; // 95% limit
};

// Positions (1-based, before clamping) of the 5% and 95% limits among NBOOT sorted values:
// INT(0.05 NBOOT - 0.5) and INT(0.95 NBOOT + 0.5), the constants held in single precision
// and the products and sums formed in double precision, truncated toward zero.
void boot_positions(int nboot, int &p5, int &p95);

// True for a value that enters a summary: not a missing code (-9.99, -99.99, -99.9) and a
// number.
bool summary_value(float x);

// Bootstrap percentile rule over `values` (sorted ascending in place; only values for which
// summary_value holds should be passed). Median: mean of the values at positions (n+1)/2 and
// n-(n+1)/2+1; limits at the positions of boot_positions(nboot) clamped to 1..n. With no
// value every statistic is `missing`.
BootSummary boot_percentiles(std::vector<float> &values, int nboot, float missing);

// Fisher-z limits of a correlation r over a nest 1 of `years` years: tanh(atanh(r) -+ 1.64
// / sqrt(years - 3)). A missing or invalid r, or years <= 3 (no standard error), gives
// `missing` for both limits.
void fisher_limits(float r, int years, float missing, float &lo, float &hi);

// Rows among 1..n of replicate column k that the replicate did not reach: the cells still
// holding -9.99, the rows after the end of a replicate that starts later than pass 1.
int unreached_rows(const Mat<float> &rep, int k, int n);

// Aligns replicate column k on the last row n: rows 1..n-c move down to rows c+1..n (the
// last row first) and rows 1..c receive `missing`. c < 1 leaves the column as it is.
void shift_replicate(Mat<float> &rep, int k, int n, int c, float missing);

// What the summaries read besides the splicing state.
struct SummaryInputs {
  const TestState &ts;      // NBOOT, SAVE switch, ARMOD, HPLP, output-name prefix
  const PointState &pt;     // grid-point number, latitude, longitude
  int accepted = 0;         // nests accepted on pass 1 (K0: rows of the correlation store)
  const NestTable &nests;   // their years, row c the c-th accepted on pass 1
  const Cube<float> &stats; // per-nest statistic store: pass x slot x pass-1 nest
};

// bootstrap_summaries: the summaries of the month slot just run (run mode 0).
// In: in; sp (the mask, nest-1 years, nest-correlation and replicate stores, observed
// leverage record of the slot). Out: columns 23-51 of sp.output over its rows (when the
// SAVE switch is on and NBOOT >= 10). Before their medians are taken, the leverage and
// extrapolation replicates are aligned on the last row with the shift their RECON column
// will get in the replicate table (unreached_rows of RECON), so that a replicate starting
// later than pass 1 gives its values to its own years; the RECON store is not changed.
// Writes the run listing (unit 11), the nest-limit file (unit 68, opened here at every slot
// with status "unknown", named by the Test's prefix, ARMOD, HPLP and NBOOT) and, with
// NBOOT >= 10, one line per kept nest to unit 41 (an RMSE too wide for its field widened for
// it alone). Kept nests are the pass-1 accepted nests the mask keeps. Missing codes are left
// out of every median and limit; a statistic with no value is written as -9.99 in the files
// and left at -99.99 in the output table. Ends the run (fatal) when the nest-limit file
// cannot be created.
void bootstrap_summaries(const SummaryInputs &in, SpliceState &sp);

} // namespace vok
