#include "driver/end_of_test.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/splicing_stage.hpp"

namespace vok {

namespace {

constexpr int nest_limit_unit = 68; // nest-limit file
constexpr int table_unit = 41;      // the actual-data tables (after the bootstrap summary)
constexpr int compare_unit = 9;     // the Test-comparison files (after the climate field)


void close_range(int first, int last) {
  for (int u = first; u <= last; ++u)
    rl::close(u);
}

// Format of a year row of an actual-data table: decimals by the mean m of the table's
// first column (three below 100, two below 1000, else one; three when m is not a number).
const char *row_format(float m) {
  if (std::isnan(m) || m < 100.0f)
    return "(i5,15000f10.3)";
  if (m < 1000.0f)
    return "(i5,15000f10.2)";
  return "(i5,15000f10.1)";
}

// Value of process-list position j in year row i of the back-transformed table: the
// inverse of that point's own transformation; untransformed points keep their values.
float back_transformed(const TestRun &run, const ActualPowers &powers, int i, int j) {
  const float x = run.actual(i, j);
  if (j > powers.on.size() || j > powers.power.size() || powers.on(j) != 1)
    return x;
  return undo_power(x, powers.power(j), spliced_missing);
}

// One actual-data table on unit 41: the three year lines, the grid-point numbers under
// `number_format` and one row per year of `value(i, j)` for the `cols` processed points.
template <class Value>
void write_actual_table(const std::string &name, const PointState &pt, const TestRun &run, int cols,
                        const char *number_format, Value value) {
  open_or_stop(table_unit, name);
  rl::write(table_unit, "(2i6,t20,'!Actual data first and last years')", pt.first_year,
            pt.last_year);
  rl::write(table_unit, "(2i6,t20,'!Calibration first and last years')", pt.cal.first, pt.cal.last);
  rl::write(table_unit, "(2i6,t20,'!Validation first and last years')", pt.ver.first, pt.ver.last);
  std::vector<int> numbers(run.processed.raw().begin(), run.processed.raw().begin() + cols);
  rl::write(table_unit, number_format, numbers);

  const int years = std::min(pt.nyears, run.actual.rows());
  // The decimals follow the mean of the first column over all its years, summed in single
  // precision.
  float m = std::nanf("");
  if (cols >= 1 && years >= 1) {
    float sum = 0.0f;
    for (int i = 1; i <= years; ++i)
      sum += value(i, 1);
    m = sum / static_cast<float>(years);
  }
  const char *fmt = row_format(m);
  std::vector<float> row(static_cast<std::size_t>(cols));
  for (int i = 1; i <= years; ++i) {
    for (int j = 1; j <= cols; ++j)
      row[static_cast<std::size_t>(j - 1)] = value(i, j);
    rl::write_widened(table_unit, fmt, pt.first_year + i - 1, row);
  }
  rl::close(table_unit);
}

} // namespace

void begin_test_summary(Cube<float> &summary, int npoints, int ntest) {
  Cube<float> grown(npoints, 6, ntest, summary_missing);
  for (int t = 1; t <= std::min(ntest - 1, summary.n3()); ++t)
    for (int q = 1; q <= std::min(6, summary.n2()); ++q)
      for (int k = 1; k <= std::min(npoints, summary.n1()); ++k)
        grown(k, q, t) = summary(k, q, t);
  summary = std::move(grown);
}

void forget_point_summary(Cube<float> &summary, int k, int ntest) {
  if (k < 1 || k > summary.n1() || ntest < 1 || ntest > summary.n3())
    return;
  for (int q = 1; q <= summary.n2(); ++q)
    summary(k, q, ntest) = summary_missing;
}

void end_of_point(int k, const RunState &st, const TestState &ts, PointState &pt,
                  ActualPowers &powers) {
  if (st.run_mode != mode_scan_headers) {
    pt.cal = ts.cal;
    pt.ver = ts.ver;
  }
  if (powers.on.size() < k) {
    powers.on.resize(k, 0);
    powers.power.resize(k, 1.0f);
  }
  powers.on(k) = pt.power_switch;
  powers.power(k) = pt.power;
}

void end_of_test(const RunState &st, const InputLists &lists, const TestRun &run,
                 const TestState &ts, const PointState &pt, const ActualPowers &powers) {
  for (int u : {units::first_nest, units::second_model, nest_limit_unit, units::nest_screen,
                units::variance_test})
    rl::close(u);
  const int nproc = lists.grid.process.size();
  // The bootstrap statistics files exist when the Test was set up with |NBOOT| >= 10.
  if (std::abs(ts.nboot) >= 10) {
    rl::close(units::boot_summary);
    rl::close(units::boot_model);
  }

  // The actual-data tables of every processed point, side by side.
  const int cols = std::min({nproc, run.actual.cols(), run.processed.size()});
  const std::string dvar = rl::fixlen(ts.line.dvar, 4);
  const std::string season = rl::fixlen(st.month_codes[12], 3);
  // Transformed tables when any processed point of the Test was transformed.
  bool transformed = false;
  for (int j = 1; j <= std::min(cols, powers.on.size()); ++j)
    transformed = transformed || powers.on(j) == 1;
  write_actual_table(rl::fixlen(dvar + (transformed ? "_ptAct_" : "_Act_") + season + ".txt", 60),
                     pt, run, cols, "(' Year',15000i10)",
                     [&](int i, int j) { return run.actual(i, j); });
  if (transformed)
    write_actual_table(rl::fixlen(dvar + "_iptAct_" + season + ".txt", 60), pt, run, cols,
                       "(' Year',15000i12)",
                       [&](int i, int j) { return back_transformed(run, powers, i, j); });

  if (ts.save_switch == 1) {
    close_range(units::tr_used, units::dec_first + 6); // 31..38
    rl::close(units::dec_recs);
    rl::close(units::dec_iptrecs);
  }
  if (ts.monthly == 'Y' || ts.monthly == 'y') {
    close_range(units::monthly_first, units::monthly_last);
    close_range(units::month_table_first, units::month_table_last);
  }
  rl::rewind(units::climate);
}

void after_last_test(const InputLists &lists, const TestRun &run, const TestState &ts,
                     const Cube<float> &summary) {
  if (ts.save_switch == 1) {
    rl::close(units::climate);
    close_range(units::tr_used, units::dec_first + 6); // 31..38
    rl::close(units::dec_recs);
  }
  if (ts.monthly == 'Y' || ts.monthly == 'y') {
    close_range(units::monthly_first, units::monthly_last);
    close_range(units::month_table_first, units::month_table_last);
  }
  if (run.ntest >= 2)
    test_comparison_files(lists.grid, run.ntest, summary);
  rl::close(units::params);
}

void test_comparison_files(const GridList &grid, int ntest, const Cube<float> &summary) {
  static const std::array<const char *, 5> names = {
      "Test_CRSQ.txt", "Test_CVRE.txt", "Test_VRSQ.txt", "Test_VRE.txt", "Test_VCE.txt"};
  std::vector<float> values(static_cast<std::size_t>(ntest > 0 ? ntest : 0));
  for (int q = 1; q <= 5; ++q) {
    rl::rewind(units::params);
    open_or_stop(compare_unit, names[static_cast<std::size_t>(q - 1)]);
    // The runtime parameter file, every line as a 100-character record. A line that does
    // not read is copied as far as it was read; the end of the file ends the copy (a unit
    // not connected has nothing to copy).
    for (bool more = rl::is_open(units::params); more;) {
      std::string line(100, ' ');
      const rl::ReadResult r = rl::read(units::params, "(a)", rl::CharVar{&line, 100});
      more = !r.eof();
      if (more)
        rl::write(compare_unit, "(a)", rl::fixlen(line, 100));
    }
    for (int k = 1; k <= grid.process.size(); ++k) {
      for (int t = 1; t <= ntest; ++t)
        values[static_cast<std::size_t>(t - 1)] =
            k <= summary.n1() && q <= summary.n2() && t <= summary.n3() ? summary(k, q, t)
                                                                        : summary_missing;
      const GridPoint &p = grid.points(grid.process(k));
      rl::write(compare_unit, "(2f8.2,500f8.3)", p.lon, p.lat, values);
    }
    rl::close(compare_unit);
  }
}

} // namespace vok
