#include "driver/radius_attempt.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "stats/autoregression.hpp"
#include "stats/bootstrap.hpp"
#include "stats/splines.hpp"

#include "datafiles/chronology_reader.hpp"

namespace vok {

namespace {

// The point's line: number, longitude, latitude, chronologies selected, radius in whole km;
// in the run listing after an empty line, on the console (run mode 1) without.
constexpr const char *listing_point_line =
    "(/1x,'GRID POINT:',i6,f9.2,f7.2,2x,i3,' SERIES FOUND WITHIN',2x,i6,' KM')";
constexpr const char *console_point_line =
    "(1x,'GRID POINT:',i6,f9.2,f7.2,2x,i3,' SERIES FOUND WITHIN',2x,i6,' KM')";

// The radius as the whole number of km the lines print (fraction cut off). The search
// never lets it grow past the whole Earth; anything unprintable shows as 0.
int whole_km(float r) { return r >= -1.0e9f && r <= 1.0e9f ? static_cast<int>(r) : 0; }

// More lagged series than the lagged predictor matrix holds: message and the limit exit.
[[noreturn]] void too_many_lagged(int lagged, int mxs) {
  rl::write(rl::console_out,
            "(/1x,'> You are trying to process more lagged tree-ring data ','than allowed: ',"
            "i5,'  vs',i5/1x,'> The program will not work. Reduce the number of tree-ring ',"
            "'series x lags (ntrs x nlags) '/1x,'> to below the maximum allowable number mxs "
            "or get Ix to enlarge the maximum number'/1x,'> to process. Say PLEASE and buy Ix "
            "a beer.')",
            lagged, mxs);
  throw RunEnd(EndKind::limit, "more lagged tree-ring series than mxs");
}

// The replicates of every chronology from its observed values in plane 1: all draws of
// chronology j before those of chronology j + 1, so the random stream follows the selection.
void draw_replicates(RadiusAttempt &at, int nboot, int mxy, SeedBlock &seeds) {
  std::vector<int> order;
  std::vector<float> means, z;
  for (int j = 1; j <= at.sel.count; ++j) {
    const int n = at.length(j);
    const std::size_t nn = static_cast<std::size_t>(n);
    order.assign(nn, 0);
    means.assign(nn, 0.0f);
    z.assign(nn, 0.0f);
    float z0 = 0.0f, zn = 0.0f;
    meprep(mxy, n, order.data(), z0, zn, at.series(j, 1), means.data(), z.data());
    for (int k = 1; k <= nboot; ++k)
      merep(mxy, n, z0, zn, means.data(), at.series(j, k + 1), z.data(), order.data(), seeds);
  }
}

// Spline filter of every chronology and plane over its own years: the smooth at a 50%
// response of `period` years replaces the series (low pass) or is taken from it (high pass).
// A series the spline cannot smooth (fewer than 4 years) is left as it is.
void spline_filter(RadiusAttempt &at, int planes, int period, bool low_pass, int mxy) {
  std::vector<float> smooth;
  for (int j = 1; j <= at.sel.count; ++j) {
    const int n = at.length(j);
    smooth.assign(static_cast<std::size_t>(n), 0.0f);
    for (int p = 1; p <= planes; ++p) {
      float *x = at.series(j, p);
      SPLINE(n, x, smooth.data(), period, mxy);
      if (smooth[0] == spline_too_short || smooth[0] == spline_not_pd)
        continue;
      for (int i = 0; i < n; ++i) {
        const float s = smooth[static_cast<std::size_t>(i)];
        x[i] = low_pass ? s : x[i] - s;
      }
    }
  }
}

// AR prewhitening of every chronology and plane, the order chosen by AICc (at most 10),
// fitted from the later of the chronology's first year and the predictor prewhitening
// period's first year to the chronology's last year. The plane-1 models are listed.
void prewhiten(RadiusAttempt &at, int planes, const TestState &ts, const Limits &lim) {
  rl::write(units::listing, "(/3x,'==> AUTOREGRESSIVELY PREWHITEN TREE-RING DATA')");
  rl::write(units::listing, "(/3x,'CHRON  IFYPW  ILYPW  ORDER  AR COEFFICIENTS (1 -> P)')");
  const Period pw = ts.predictor_pw;
  std::vector<float> segment, w1, w2, w3(11);
  for (int j = 1; j <= at.sel.count; ++j) {
    const int n = at.length(j);
    const std::size_t nn = static_cast<std::size_t>(n);
    segment.assign(nn + 11, 0.0f);
    w1.assign(nn + 1, 0.0f);
    w2.assign(nn + 1, 0.0f);
    for (int p = 1; p <= planes; ++p) {
      float rec[ar_record_size] = {};
      prewht(at.series(j, p), segment.data(), w1.data(), w2.data(), w3.data(), at.years.first(j),
             pw.first, at.years.last(j), pw.last, -1, rec, lim.mxy, lim.mxp, 0.0f);
      if (p != 1)
        continue;
      const float order_value = rec[10];
      const int order = std::isfinite(order_value) ? static_cast<int>(std::lround(order_value)) : 0;
      if (order >= 1)
        rl::write(units::listing, "(4x,i3,I8,I7,i5,2x,10f7.3)", j, pw.first, at.years.last(j),
                  order,
                  std::span<const float>(rec, static_cast<std::size_t>(std::min(order, 10))));
      else
        rl::write(units::listing, "(4x,i3,i8,i7,i5)", j, pw.first, at.years.last(j), 0);
    }
  }
}

} // namespace

AttemptEnd radius_attempt(RunState &st, const RunSettings &rs, InputLists &lists,
                          const TestState &ts, PointState &pt, RadiusAttempt &at) {
  HeaderTable &hdrs = lists.headers;
  const int nhdr = hdrs.count();

  // The search, from the header years: every attempt truncates the chronologies afresh.
  reset_working_years(hdrs);
  at.sel.count = 0;
  at.sel.headers.assign(nhdr, 0);
  at.sel.distances.assign(nhdr, 0.0f);
  findtr(nhdr, ts.mins, pt.radius, pt.lat, pt.lon, hdrs.lat, hdrs.lon, hdrs.working, at.sel.count,
         at.sel.headers, at.sel.distances, units::listing, ts.minfy, ts.required_last);
  at.sel.radius = pt.radius;
  at.latest = std::max(pt.cal.last, pt.ver.last);
  const int nsel = at.sel.count;
  rl::write(units::listing, listing_point_line, pt.g, pt.lon, pt.lat, nsel, whole_km(pt.radius));
  rl::write(units::listing,
            "(/3x,'==> FIND AND READ TREE-RING DATA LOCATED WITHIN SEARCH RADIUS: ',I3)", nsel);

  // The chronologies onto one year axis. In a scan mode a chronology that cannot be read
  // ends the point here: nothing runs on a partial table.
  int newfile = 1;
  const ReadPlace place{rs.header_file, pt.g, whole_km(pt.radius)};
  if (!rdcrns(at.table, at.sel.distances, hdrs.working, at.sel.headers, nsel, hdrs.sites, newfile,
              chronology_unit, units::listing, st.lim.mxy, nhdr, ts.stabilise_switch, at.counts,
              hdrs.lat, ts.line.minc, ts.minfy, st.run_mode, place)) {
    at.cube.assign(0, 0, 0);
    at.years.assign(0);
    at.axis = {};
    at.span = 0;
    return AttemptEnd::point_done;
  }
  rl::write(units::listing, "(/3x,'==> NUMBER OF SERIES FOUND AND READ IN: ',I3)", nsel);

  // Each chronology becomes |NLAG| columns of the lagged predictor matrix.
  const int nlag = std::abs(ts.line.nlag);
  if (nlag >= 2 && static_cast<long long>(nsel) * nlag > st.lim.mxs)
    too_many_lagged(nsel * nlag, st.lim.mxs);

  // The year axis, the chronologies' own years and the observed plane. The cube holds the
  // NBOOT + 1 planes of the passes (NBOOT is 0 or positive from the point's climate on).
  at.axis = {hdrs.working.first(nhdr + 1), hdrs.working.last(nhdr + 1)};
  at.span = at.axis.last - at.axis.first + 1;
  at.years.assign(nsel);
  for (int j = 1; j <= nsel; ++j) {
    const int h = at.sel.headers(j);
    at.years.set(j, hdrs.working.first(h), hdrs.working.last(h));
  }
  const int planes = std::max(ts.nboot, 0) + 1;
  at.cube.assign(at.span, nsel, planes, crn_missing);
  std::copy(at.table.data(), at.table.data() + static_cast<std::size_t>(at.span) * nsel,
            at.cube.col(1, 1));

  // The header scan lists the point on the console and goes on to the next point.
  if (st.run_mode == mode_scan_headers) {
    if (pt.k == 1)
      rl::write(rl::console_out, "(' ')");
    rl::write(rl::console_out, console_point_line, pt.g, pt.lon, pt.lat, nsel, whole_km(pt.radius));
    return AttemptEnd::point_done;
  }

  // Replicates are drawn from the unfiltered observed chronologies; then every plane, the
  // observed one included, is filtered and prewhitened on its own.
  if (ts.nboot >= 10)
    draw_replicates(at, ts.nboot, st.lim.mxy, st.seeds);
  if (rs.hipass_switch == 1) {
    const int cutoff = std::abs(rs.hipass_period);
    rl::write(units::listing, "(/3x,'==> SPLINE HI-PASS FILTER THE TREE-RING DATA')");
    write_spline_response(cutoff);
    spline_filter(at, planes, cutoff, false, st.lim.mxy);
  }
  if (ts.filter_switch == 1) {
    const int hplp = ts.line.hplp;
    rl::write(units::listing, hplp >= 5 ? "(/3x,'==> HIGH-PASS FILTER THE TREE-RING DATA')"
                                        : "(/3x,'==> LOW-PASS FILTER THE TREE-RING DATA')");
    write_spline_response(std::abs(hplp));
    spline_filter(at, planes, std::abs(hplp), hplp <= -5, st.lim.mxy);
  }
  if (ts.predictor_ar == 1)
    prewhiten(at, planes, ts, st.lim);
  return AttemptEnd::chronologies_ready;
}

} // namespace vok
