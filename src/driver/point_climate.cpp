#include "driver/point_climate.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/climate_field.hpp"
#include "datafiles/field_width.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "stats/autoregression.hpp"
#include "stats/bootstrap.hpp"
#include "stats/moments.hpp"
#include "stats/probability.hpp"
#include "stats/robust.hpp"
#include "stats/splines.hpp"

namespace vok {

namespace {

// Missing code of a statistic that has no value.
constexpr float missing_statistic = -9.99f;

// Monthly mode heads the model statistics and the console for every grid point.
void head_monthly_point() {
  rl::write(units::model_stats, "(3a)",
            "   GPT    LAT    LON   MON  MOD  IFYR  ILYR   DIS  NSR  NTR  EIG  ",
            "EV1  ORD   WRSQ   WCVRE   WR2    WRR     WRE     WCE    AR1    RRSQ   ",
            "RCVRE   RR2    RRR     RRE     RCE     RMSE");
  rl::write(rl::console_out, "(2a)",
            "   NUM   GPT    LAT    LON   MON  MOD  IFYR  ILYR   DIS  NSR  NTR  EIG  ",
            "EV1  ORD   RSQ    CVRE   NYV    R2     RR      RE      CE       RMSE");
  // The monthly tables of the point are reset by the monthly-tables stage.
}

// Raises the first year of the earlier of the two periods to the first seasonal year when
// the seasonal data start after it, in the working period and in the run parameter table.
// A period that still starts before the data (both periods starting early, or starting in
// the same year) is raised too, so that no period is read before the series.
void raise_first_years(int first_seasonal, PointState &pt, RunParamTable &params) {
  if (pt.cal.first < pt.ver.first && first_seasonal > pt.cal.first) {
    pt.cal.first = first_seasonal;
    params(5, 1) = first_seasonal;
  } else if (pt.ver.first < pt.cal.first && first_seasonal > pt.ver.first) {
    pt.ver.first = first_seasonal;
    params(6, 1) = first_seasonal;
  }
  if (pt.cal.first < first_seasonal) {
    pt.cal.first = first_seasonal;
    params(5, 1) = first_seasonal;
  }
  if (pt.ver.first < first_seasonal) {
    pt.ver.first = first_seasonal;
    params(6, 1) = first_seasonal;
  }
}

// The variance-ratio test of the calibration and verification periods, one line
// of the variance-test file. A statistic that has no value (the variance of a one-year
// period, the ratio of two zero variances, as of a constant season) is written as the
// missing code of a statistic, and so is the probability of a ratio that has none.
void variance_test(const PointState &pt, const Vec<float> &s, int first_seasonal) {
  int na = pt.cal.last - pt.cal.first + 1; // vartest returns adjusted sizes in these
  int nb = pt.ver.last - pt.ver.first + 1;
  const int ia = pt.cal.first - first_seasonal + 1;
  const int ib = pt.ver.first - first_seasonal + 1;
  float m1 = 0.0f, m2 = 0.0f, v1 = 0.0f, v2 = 0.0f, kurt = 0.0f, ratio = 0.0f, prob = 0.0f;
  vartest(&s(ia), na, &s(ib), nb, m1, m2, v1, v2, kurt, ratio, prob);
  if (!std::isfinite(ratio))
    prob = missing_statistic;
  for (float *v : {&m1, &m2, &v1, &v2, &ratio, &prob})
    if (!std::isfinite(*v))
      *v = missing_statistic;
  rl::write_widened(units::variance_test, "(f7.2,f8.2,2f10.3,2f12.3,f9.3,f9.4)", pt.lat, pt.lon, m1,
                    m2, v1, v2, ratio, prob);
}

// The climate replicates of the thirteen slots, in slot order, each slot's
// replicates one after the other.
void draw_replicates(int n, int nboot, int mxy, PointClimate &pc, SeedBlock &seeds) {
  std::vector<int> order(static_cast<std::size_t>(n));
  std::vector<float> means(static_cast<std::size_t>(n)), z(static_cast<std::size_t>(n));
  for (int j = 1; j <= season_slot; ++j) {
    float z0 = 0.0f, zn = 0.0f;
    meprep(mxy, n, order.data(), z0, zn, pc.series(j, 0), means.data(), z.data());
    for (int b = 1; b <= nboot; ++b)
      merep(mxy, n, z0, zn, means.data(), pc.series(j, b), z.data(), order.data(), seeds);
  }
}

// The time-dependent spline filter of the season slot of every plane.
void filter_season(int n, int nboot, int hplp, int mxy, PointClimate &pc) {
  rl::write(units::listing, hplp >= 5 ? "(/3x,'==> HIGH-PASS FILTER THE CLIMATE DATA')"
                                      : "(/3x,'==> LOW-PASS FILTER THE CLIMATE DATA')");
  write_spline_response(std::abs(hplp));
  std::vector<float> smooth(static_cast<std::size_t>(n), 0.0f);
  for (int p = 0; p <= nboot; ++p) {
    float *x = pc.series(season_slot, p);
    SPLINE(n, x, smooth.data(), std::abs(hplp), mxy);
    for (int y = 0; y < n; ++y)
      x[y] = hplp >= 5 ? x[y] - smooth[static_cast<std::size_t>(y)]
                       : smooth[static_cast<std::size_t>(y)];
  }
  for (int y = 1; y <= n; ++y) {
    pc.season(y) = pc.series(season_slot, 0)[y - 1];
    pc.block(y, season_slot) = pc.season(y);
  }
}

// First-order prewhitening of every slot and plane.
void prewhiten(const RunState &st, const RunSettings &rs, const TestState &ts, TestRun &run,
               PointState &pt, PointClimate &pc) {
  const int n = pt.nyears;
  pt.prewhitening = rs.ar_period == ArPeriod::entire ? Period{pt.first_year, pt.last_year} : pt.cal;
  run.params.set_period(4, {pt.prewhitening.first, pt.last_year});
  rl::write(units::listing, "(/3x,'==> AUTOREGRESSIVELY PREWHITEN ',a4,' DATA'/)", ts.line.dvar);
  rl::write(units::listing, "(3x,'MONTH  IFYPW  ILYPW  ORDER  AR COEFFICIENTS (1 -> P)'/)");
  const int slots = ts.monthly == 'Y' ? 12 : season_slot;
  const std::size_t nn = static_cast<std::size_t>(n);
  // Scratch of prewht: the series and fit segment (n + the order), Burg work arrays.
  std::vector<float> x(nn), segment(nn + 11), w1(nn + 1), w2(nn + 1), w3(11);
  for (int j = 1; j <= slots; ++j) {
    for (int p = 0; p <= ts.nboot; ++p) {
      float *rec = pc.ar_model(j, p);
      std::fill(rec, rec + ar_record_size, 0.0f);
      std::copy(pc.series(j, p), pc.series(j, p) + n, x.begin());
      prewht(x.data(), segment.data(), w1.data(), w2.data(), w3.data(), pt.first_year,
             pt.prewhitening.first, pt.last_year, pt.prewhitening.last, 1, rec, st.lim.mxy,
             st.lim.mxp, 0.0f);
      std::copy(x.begin(), x.end(), pc.prewhitened_series(j, p));
      if (p != 0 || !(rec[10] >= 1.0f))
        continue;
      const int order = static_cast<int>(rec[10]);
      rl::write(units::listing, "(4x,a3,I8,I7,i5,2x,10f7.3)",
                st.month_codes[static_cast<std::size_t>(j - 1)], pt.prewhitening.first,
                pt.prewhitening.last, order,
                std::span<const float>(rec, static_cast<std::size_t>(order)));
    }
  }
}

// A magnitude in scientific notation with `decimals` decimals, as "9.866E+20".
std::string scientific(float v, int decimals) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
  std::string s(buf, r.ptr);
  for (char &c : s)
    if (c == 'e')
      c = 'E';
  return s;
}

} // namespace

namespace {

// The climate field file's name, for messages.
std::string climate_file_name() {
  const std::string name = rl::unit_name(units::climate);
  return name.substr(0, static_cast<std::size_t>(rl::len_trim(name)));
}

// The largest magnitude of x[0..n).
float largest_magnitude(const float *x, int n) {
  float largest = 0.0f;
  for (int i = 0; i < n; ++i)
    largest = std::max(largest, std::fabs(x[i]));
  return largest;
}

// The one magnitude check: stops the run (validation stop) when `largest` is not 0 and lies
// outside `b`. The console names the climate field file and "Grid point g: ", followed by
// the lines `lines()` gives (the largest magnitude, the bounds and what to do), each after
// "> ". The lines are only formed for the message.
template <class Lines>
void check_magnitude(float largest, ClimateBounds b, int point, const Lines &lines) {
  if (largest == 0.0f || (largest >= b.lo && largest <= b.hi))
    return;
  const std::string file = climate_file_name(), number = std::to_string(point);
  const std::vector<std::string> text = lines();
  std::vector<rl::OutItem> items{std::string_view(file), std::string_view(number)};
  for (const std::string &l : text)
    items.emplace_back(std::string_view(l));
  rl::write_items(rl::console_out,
                  "(/1x,'ERROR IN CLIMATE FIELD FILE: ',a/1x,'> Grid point ',a,': ',a/"
                  "(1x,'> ',a))",
                  items);
  throw RunEnd(EndKind::validation);
}

} // namespace

void write_spline_response(int years) {
  rl::write(units::listing,
            "(3x,'==> SPLINE 50% FREQUENCY RESPONSE: '," + rl::int_field(4, years) + ",' YEARS')",
            years);
}

void check_climate_magnitude(const Mat<float> &block, int nyears, int point) {
  float largest = 0.0f;
  for (int j = 1; j <= 12; ++j)
    largest = std::max(largest, largest_magnitude(block.col(j), nyears));
  const auto lo = scientific(climate_bounds.lo, 1), hi = scientific(climate_bounds.hi, 1);
  check_magnitude(largest, climate_bounds, point, [&] {
    return std::vector<std::string>{
        "the largest magnitude of its values is " + scientific(largest, 3) + ".",
        "The program takes magnitudes of " + lo + " to " + hi + ": the result tables show",
        "two significant digits from " + lo +
            " on, and the statistics, in single precision, carry them up to " + hi + ".",
        "Rescale the climate field (for example into other units). Fix it!"};
  });
}

void check_season_magnitude(const float *x, int n, int point, std::string_view kind,
                            std::string_view code) {
  const float largest = largest_magnitude(x, n);
  const auto lo = scientific(season_bounds.lo, 1);
  check_magnitude(largest, season_bounds, point, [&] {
    return std::vector<std::string>{
        "its " + std::string(kind) + " " + std::string(code) + " has a largest magnitude of " +
            scientific(largest, 3) + ".",
        "The program takes " + std::string(kind) + "s of " + lo +
            " and more: the result tables show",
        "two significant digits from " + lo + " on.",
        "Rescale the climate field (for example into other units). Fix it!"};
  });
}

void check_transformed_season(const Vec<float> &s, int n, int point, float power) {
  const float largest = largest_magnitude(s.data(), n);
  const auto lo = scientific(transformed_bounds.lo, 1), hi = scientific(transformed_bounds.hi, 1);
  check_magnitude(largest, transformed_bounds, point, [&] {
    const std::string shown = power < 0.05f ? std::string("0.050 (the natural logarithm)")
                                            : rl::iwrite(-1, "(f5.3)", power);
    return std::vector<std::string>{
        "its season, transformed with the chosen power " + shown + ", has a largest magnitude of " +
            scientific(largest, 3) + ".",
        "The program takes transformed seasons of " + lo + " to " + hi + ": the result tables",
        "show two significant digits from " + lo + " on, and the statistics, in single precision,",
        "carry them up to " + hi + ". Rescale the climate field (for example into other",
        "units), or turn the power transformation off. Fix it!"};
  });
}

int seasonal_series(const Mat<float> &block, int nyears, const RunSettings &rs, Vec<float> &s,
                    int &year_offset) {
  year_offset = season_spans_two_years(rs) ? 1 : 0;
  const int n = std::max(nyears - year_offset, 0);
  s.assign(n, 0.0f);
  for (int y = 1; y <= n; ++y) {
    float sum = 0.0f;
    for (int m = 12 * (y - 1) + rs.ism; m <= 12 * (y - 1) + rs.ism + rs.nmo - 1; ++m)
      sum += block((m - 1) / 12 + 1, (m - 1) % 12 + 1);
    s(y) = sum / rs.divisor;
  }
  return n;
}

Normality normality(const float *x, int n) {
  // Every result is a ratio of like powers of x: scaled by a power of two, which changes no
  // rounding, x gives the same results, and its squares and fourth powers stay far within
  // single precision whatever its units.
  float largest = 0.0f;
  for (int i = 0; i < n; ++i)
    if (std::isfinite(x[i]))
      largest = std::max(largest, std::fabs(x[i]));
  int e = 0;
  std::frexp(largest, &e); // largest = f 2^e, 0.5 <= f < 1
  std::vector<float> a(x, x + n);
  if (largest > 0.0f)
    for (float &v : a)
      v = std::ldexp(v, 1 - e);
  std::vector<float> b(a);
  float mean = 0.0f, mad = 0.0f, sd = 0.0f, var = 0.0f, skew = 0.0f, kurt = 0.0f;
  sermom(a.data(), n, mean, mad, sd, var, skew, kurt);
  float t = 0.0f, scale = 0.0f, t1 = 0.0f, s1 = 0.0f;
  biwgt(b.data(), n, t, scale, t1, s1);
  float zskew = 0.0f, zkurt = 0.0f, k2 = 0.0f;
  normtst(n, skew, kurt + 3.0f, zskew, zkurt, k2);
  Normality r;
  r.skew = skew;
  // With more than half of the values equal (a dry season's zeros) the biweight scale is 0
  // and Hinkley's d has no value: it takes the missing code of a statistic.
  r.hinkley = scale > 0.0f ? (mean - t) / scale : missing_statistic;
  r.k2 = k2;
  r.k2_prob = probst(1, k2, 2, 0);
  r.skew_prob = probst(3, zskew, 0, 0);
  return r;
}

float choose_power(const Vec<float> &s, int n, Normality &best) {
  float best_abs = 999.0f;
  float power = 1.0f;
  std::vector<float> cand(static_cast<std::size_t>(n));
  for (int w = 1; w <= 41; ++w) {
    // The single-precision 0.05 scaled in double, as the exponents were always formed:
    // w = 40 gives 0.04999997 and w = 41 about -0.00000003, so the logarithm is tried
    // twice and 0.05 never.
    const float p = static_cast<float>(2.0 - static_cast<double>(0.05f) * (w - 1));
    bool finite = true;
    for (int y = 1; y <= n; ++y) {
      const float v = p >= 0.05f ? std::pow(s(y), p) : std::log(s(y));
      cand[static_cast<std::size_t>(y - 1)] = v;
      finite = finite && std::isfinite(v);
    }
    if (!finite)
      continue; // its skewness is not a number and could never be the smallest
    const Normality r = normality(cand.data(), n);
    if (std::fabs(r.skew) < best_abs) {
      best_abs = std::fabs(r.skew);
      power = p;
      best = r;
    }
  }
  return power;
}

void apply_power(Vec<float> &s, int n, float power) {
  if (power == 1.0f)
    return;
  for (int y = 1; y <= n; ++y)
    s(y) = power < 0.05f ? std::log(s(y)) : std::pow(s(y), power);
}

float undo_power(float x, float power, float missing) {
  if (x == missing || !std::isfinite(x))
    return missing;
  if (power == 1.0f)
    return x;
  float y = 0.0f;
  if (power < 0.05f) {
    y = std::exp(x);
  } else {
    if (x < 0.0f)
      return missing;
    y = std::pow(x, 1.0f / power);
  }
  return std::isfinite(y) ? y : missing;
}

void climate_of_point(int k, RunState &st, const RunSettings &rs, InputLists &lists, TestRun &run,
                      TestState &ts, PointState &pt, PointClimate &pc) {
  // The working values of the point. (The per-point reconstruction table is reset
  // by the stage that fills it.)
  pt = PointState{};
  pt.k = k;
  pt.power_switch = rs.power_switch;
  pt.weight_switch = ts.line.wgt != 0.0f ? 1 : 0;
  reset_working_years(lists.headers);
  pt.g = lists.grid.process(k);
  pt.nyears = ts.nyears;
  pt.first_year = ts.first_year;
  pt.last_year = ts.last_year;

  // Skip the blocks of the points between the last one processed and this one.
  if (k > 1) {
    const int d = pt.g - lists.grid.process(k - 1);
    if (d > 1)
      skip_climate_blocks(d - 1, ts.nyears, units::climate, pt.g);
  }
  // Monthly headings, the working periods and position, the point's separator line.
  if (ts.monthly == 'Y')
    head_monthly_point();
  pt.cal = ts.cal;
  pt.ver = ts.ver;
  pt.radius = ts.radius;
  pt.lat = lists.grid.points(pt.g).lat;
  pt.lon = lists.grid.points(pt.g).lon;
  rl::write(units::listing, "(/1x,99('='))");
  run.processed(k) = pt.g;

  rdclgp(pt.g, pc.block, pt.lat, pt.lon, ts.nyears, units::climate, ts.nyears, pc.title,
         rs.climate_format, ts.first_year);
  check_climate_magnitude(pc.block, ts.nyears, pt.g);
  rl::write(units::listing,
            "(/3x,a4,' GRID POINT',i6,':   LATITUDE',f7.2,'N   LONGITUDE',f8.2,'W  ',a3,1x,a4)",
            ts.line.dvar, pt.g, pt.lat, pt.lon, rs.season, ts.line.dvar);
  rl::write(units::listing, "(3x,'SERIES HEADER:  ',a)", pc.title);
  rl::write(units::listing, "(/1x,'  ==> ',a4,' DATA READ: ',3i6,' YEARS')", ts.line.dvar,
            pt.first_year, pt.last_year, pt.nyears);

  // Plane 0 of the months.
  const int planes = std::abs(ts.nboot) + 1;
  for (Cube<float> *c : {&pc.replicates, &pc.prewhitened})
    if (c->n1() != ts.nyears || c->n3() != planes)
      c->assign(ts.nyears, season_slot, planes, 0.0f);
  if (pc.ar_models.n3() != planes)
    pc.ar_models.assign(ar_record_size, season_slot, planes, 0.0f);
  for (int j = 1; j <= 12; ++j)
    std::copy(pc.block.col(j), pc.block.col(j) + ts.nyears, pc.series(j, 0));

  // The seasonal series, and the periods raised to its first year before
  // they index it.
  int offset = 0;
  const int n = seasonal_series(pc.block, ts.nyears, rs, pc.season, offset);
  const int first_seasonal = ts.first_year + offset;
  // The predictands in the units of the field, before anomalies or a power are taken: the
  // season, or in monthly mode each month over the seasonal years.
  if (ts.monthly == 'Y')
    for (int j = 1; j <= 12; ++j)
      check_season_magnitude(pc.block.col(j) + offset, n, pt.g, "month",
                             st.month_codes[static_cast<std::size_t>(j - 1)]);
  else
    check_season_magnitude(pc.season.data(), n, pt.g, "season", rs.season);
  raise_first_years(first_seasonal, pt, run.params);

  if (rs.anomalies == "YES") {
    pt.power_switch = 0;
    float mean = 0.0f, sd = 0.0f;
    meansd(&pc.season(1), n, mean, sd, 0);
    for (int y = 1; y <= n; ++y)
      pc.season(y) -= mean;
  }
  // Are the calibration and verification variances equal?
  variance_test(pt, pc.season, first_seasonal);

  // The adaptive power transformation, only for a series without negative values: a
  // power or logarithm would lose their sign (squares) or have no value at all.
  if (pt.power_switch == 1 &&
      std::any_of(pc.season.data(), pc.season.data() + n, [](float v) { return v < 0.0f; })) {
    pt.power_switch = 0;
    rl::write(units::listing,
              "(/1x,'  ==> GRID POINT',i6,': SERIES HAS NEGATIVE VALUES, SO NO POWER "
              "TRANSFORMATION')",
              pt.g);
  }
  pt.power = 1.0f;
  pc.before = normality(&pc.season(1), n);
  if (pt.power_switch == 1 && pc.before.skew_prob > 0.2f)
    pt.power_switch = 0; // not significantly skewed: left as it is
  pc.after = pc.before;
  if (pt.power_switch == 1)
    pt.power = choose_power(pc.season, n, pc.after);
  apply_power(pc.season, n, pt.power);
  if (pt.power != 1.0f)
    check_transformed_season(pc.season, n, pt.g, pt.power);
  for (int y = 1; y <= n; ++y)
    run.actual(y, k) = pc.season(y);

  // The season into column 13 and slot 13, the months moved up by one year when
  // a seasonal year carries the later of two calendar years.
  if (n != ts.nyears) {
    rl::write(units::listing, "(/1x,'  ==> SEASONALIZING REDUCES NUMBER OF YEARS TO: ',3i6)",
              first_seasonal, pt.last_year, n);
    for (int j = 1; j <= 12; ++j)
      for (int y = 1; y <= n; ++y) {
        pc.block(y, j) = pc.block(y + 1, j);
        pc.series(j, 0)[y - 1] = pc.series(j, 0)[y];
      }
  }
  for (int y = 1; y <= n; ++y) {
    pc.block(y, season_slot) = pc.season(y);
    pc.series(season_slot, 0)[y - 1] = pc.season(y);
  }

  // Slots constant over the calibration years (checked before the filter, which would
  // leave rounding noise on a constant).
  const int r0 = pt.cal.first - first_seasonal + 1;
  const int r1 = pt.cal.last - first_seasonal + 1;
  for (int j = 1; j <= season_slot; ++j) {
    const float *x = pc.series(j, 0);
    bool same = r0 >= 1 && r1 <= n && r0 <= r1;
    for (int r = r0 + 1; same && r <= r1; ++r)
      same = x[r - 1] == x[r0 - 1];
    pc.constant[static_cast<std::size_t>(j)] = same;
  }

  // The shape of the series before and after the transformation. A strongly skewed series
  // can outgrow the fields of K2 and Hinkley's d: such a value is written in full.
  rl::write_widened(
      units::listing,
      "(/1x,'  ==> SKEW BEFORE:',F8.3,2X,F6.4,2X,'POWER:',F7.3,2X,'K2 NORMALITY TEST:',"
      "F8.4,2X,'PROB: ',F6.4,2x,'HINKLEY D: ',F6.4)",
      pc.before.skew, pc.before.skew_prob, 1.0f, pc.before.k2, pc.before.k2_prob,
      pc.before.hinkley);
  if (pt.power_switch == 1)
    rl::write_widened(
        units::listing,
        "(/1x,'  ==> SKEW AFTER: ',F8.3,2X,F6.4,2X,'POWER:',F7.3,2X,'K2 NORMALITY TEST:',"
        "F8.4,2X,'PROB: ',F6.4,2x,'HINKLEY D: ',F6.4)",
        pc.after.skew, pc.after.skew_prob, pt.power, pc.after.k2, pc.after.k2_prob,
        pc.after.hinkley);

  // From here on the point's climate years are the seasonal years.
  pt.nyears = n;
  pt.first_year = first_seasonal;

  // The climate replicates. A NBOOT of -10 or less resamples the tree rings only:
  // the climate planes are copies of the observed climate at every point of the Test.
  if (ts.nboot <= -10)
    ts.nboot = -ts.nboot;
  if (ts.climate_copies) {
    for (int j = 1; j <= season_slot; ++j)
      for (int b = 1; b <= ts.nboot; ++b)
        std::copy(pc.series(j, 0), pc.series(j, 0) + n, pc.series(j, b));
  } else if (ts.nboot >= 10) {
    draw_replicates(n, ts.nboot, st.lim.mxy, pc, st.seeds);
  }

  // The time-dependent filter.
  if (ts.filter_switch == 1)
    filter_season(n, ts.nboot, ts.line.hplp, st.lim.mxy, pc);
  if (ts.predictand_ar == 1)
    prewhiten(st, rs, ts, run, pt, pc);
  // The radius attempts of the point follow (the chronologies stage).
}

} // namespace vok
