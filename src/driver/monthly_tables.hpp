#pragma once
// Monthly tables of a grid point in monthly mode (season code "MON"), written after its
// twelfth month slot: one record per point in each of the six summary files (units 19..24)
// and one year-by-month block per point in each of the nine block files (units 50..58).
// None of these units is opened by name: the Test set-up registers their file names.
#include <string>

#include "driver/point_climate.hpp"
#include "driver/splicing_stage.hpp"
#include "driver/test_setup.hpp"
#include "common/arrays.hpp"

namespace vok {

// Missing value of NCRNS and NCORES in the monthly tables.
inline constexpr float monthly_count_missing = -99.9f;

// write_monthly_tables: the monthly tables of the grid point `pt`.
// In: ts (DVAR), pt (number, latitude, longitude), label (the point's 13-character label),
// summary (12 months x CRSQ, CVRE, VRSQ, VRE, VCE, RMSE). In/out: mt, the nine year-by-month
// tables with the years of each month and of the point, as the splicing left them.
// Writes the summary record to units 19..24 in order; then aligns every month's columns on
// the point's first year (a month starting later is moved down, its first rows missing) and
// writes to units 50..58 in order a header record and one record per year of the point. A
// value too wide for its field (a reconstruction or RMSE in large units) gets a field widened
// for it alone.
// Afterwards the tables and years are reset to missing, so a next point whose slots fill
// nothing (SAVE 0, correlation scan) writes empty blocks. Nothing fails.
void write_monthly_tables(const TestState &ts, const PointState &pt, const std::string &label,
                          const Mat<float> &summary, MonthlyTables &mt);

// write_abandoned_point: the monthly tables of a grid point abandoned because no tree rings
// passed screening within the largest radius. What its attempts filled is dropped: the
// summary records hold -9.99 for every month and each block is its header record with the
// years 9999 and -9999. In/out: summary and mt are reset to their missing codes.
void write_abandoned_point(const TestState &ts, const PointState &pt, const std::string &label,
                           Mat<float> &summary, MonthlyTables &mt);

} // namespace vok
