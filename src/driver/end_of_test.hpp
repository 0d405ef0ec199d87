#pragma once
// The ends of the run's loops: the end of a grid point, the end of a Test (its files
// closed, the actual-data tables of all processed points side by side, the climate field
// file rewound) and what follows the last Test (the Test-comparison files, which set the
// statistics of every Test side by side for every grid point).
//
// Where the run calls each, in recmain's Test loop:
//
//   while (begin_test(st, settings, lists, tests, test)) {
//     begin_test_summary(months.stores.test_summary, lists.grid.process.size(), tests.ntest);
//     for (int k = 1; k <= lists.grid.process.size(); ++k) {
//       climate_of_point(k, ...);
//       ... the radius attempts with the month and pass loops and the monthly tables;
//       (where an attempt's results are cut back for a wider radius:
//        forget_point_summary(months.stores.test_summary, k, tests.ntest);)
//       end_of_point(k, st, test, point, powers);   // last thing of every point, every
//     }                                              // run mode, abandoned points too
//     end_of_test(st, lists, tests, test, point, powers);
//   }
//   after_last_test(lists, tests, test, months.stores.test_summary);
//   throw RunEnd(EndKind::normal);
//
// `powers` is an ActualPowers object that lives as long as the Test loop.
#include "driver/input_lists.hpp"
#include "driver/point_climate.hpp"
#include "driver/run_state.hpp"
#include "driver/test_setup.hpp"
#include "common/arrays.hpp"

namespace vok {

// Missing code of a statistic in the Test summary table and the Test-comparison files.
inline constexpr float summary_missing = -99.9f;

// The power transformation of every column of the actual-data table: the power-
// transformation working switch and the chosen power of each process-list position, as
// its grid point left them. Read by the back-transformed actual-data table, which brings
// every column back to its own point's original units.
struct ActualPowers {
  Vec<int> on;
  Vec<float> power;
};

// Begins Test `ntest` in the Test summary table (process-list position x 6 statistics x
// Test): the table grows to `ntest` Test planes for `npoints` positions, earlier planes
// kept, and the new plane is set to the missing code -99.9, so that an entry no pass
// writes (a point abandoned, a run mode that fits nothing) shows as missing.
void begin_test_summary(Cube<float> &summary, int npoints, int ntest);

// Sets the entries of process-list position k in Test `ntest` back to the missing code:
// for a radius attempt whose results are dropped, so that a point abandoned after an
// attempt had accepted a nest shows nothing. Positions or Tests outside the table are
// passed over.
void forget_point_summary(Cube<float> &summary, int k, int ntest);

// End of the grid point at process-list position k. Except in run mode 1 (scan headers),
// which comes here straight from the chronology count, the working calibration and
// verification periods of `pt` are restored from the Test's periods. Records the point's
// power transformation in `powers` (grown to k positions when shorter).
void end_of_point(int k, const RunState &st, const TestState &ts, PointState &pt,
                  ActualPowers &powers);

// End of a Test: closes the first-nest and second model-statistics files, the nest-limit,
// nest-screen and variance-ratio files (25, 27, 68, 69, 70) and, with a bootstrap, the two
// bootstrap statistics files (41, 59); writes the actual-data table of every processed
// point on unit 41, named DVAR (trailing blanks kept), "_Act_" (or "_ptAct_" when the last
// point of the Test was power-transformed), the season code and ".txt", and in that case
// also the back-transformed table "_iptAct_"; closes the chronology-use and decadal files
// (31-38, 40, 46) when SAVE is on and the fifteen monthly tables (19-24, 50-58) in monthly
// mode; rewinds the climate field file (unit 9). Units 11, 18 and 39 stay connected until
// the next Test opens its own. The year lines and the number of years are those the last
// grid point `pt` left; the decimals of each table follow the mean of its first column:
// below 100 three, below 1000 two, else one, and a value still too wide for its field gets a
// field widened for it alone (rl::write_widened). Ends the run (RunEnd fatal) with a console
// message when a table's file cannot be created.
void end_of_test(const RunState &st, const InputLists &lists, const TestRun &run,
                 const TestState &ts, const PointState &pt, const ActualPowers &powers);

// After the last Test (`ts` is the last Test, `run.ntest` the number of Tests run): closes
// the climate field file, the chronology-use and decadal files when SAVE was on and the
// monthly tables in monthly mode; with two Tests or more writes the Test-comparison files;
// closes the runtime parameter file (unit 8). The normal end follows in the caller.
void after_last_test(const InputLists &lists, const TestRun &run, const TestState &ts,
                     const Cube<float> &summary);

// The five Test-comparison files "Test_CRSQ.txt", "Test_CVRE.txt", "Test_VRSQ.txt",
// "Test_VRE.txt" and "Test_VCE.txt" (statistics 1 to 5 of `summary`), each written on
// unit 9 and replacing a file of that name: the runtime parameter file (unit 8, rewound
// for each file) copied with every line cut or padded to 100 characters, then for every
// process-list entry its longitude and latitude and its statistic in Tests 1 to `ntest`.
// An entry beyond the extents of `summary` is written as the missing code -99.9. Ends the
// run (RunEnd fatal) with a console message when a file cannot be created.
void test_comparison_files(const GridList &grid, int ntest, const Cube<float> &summary);

} // namespace vok
