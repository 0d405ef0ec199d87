// Month and bootstrap-pass loops, screening, the nests and the head of the nest loop.
#include "driver/month_pass.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/abandoned_point.hpp"
#include "driver/boot_summaries.hpp"
#include "driver/monthly_tables.hpp"
#include "driver/nest_acceptance.hpp"
#include "driver/nest_calibration.hpp"
#include "driver/nest_verification.hpp"
#include "driver/point_tables.hpp"
#include "stats/components.hpp"
#include "stats/screening.hpp"

namespace vok {

namespace {

// Unit the eigen-analysis would print on (nothing is printed: print switch 0).
constexpr int silent_unit = 72;

// The no-pass line: nest 0, the (unset) nest years, the radius in whole km, the candidate
// count, the column count and three zero model counts, then the text from column 93.
constexpr const char *fmt_no_pass =
    "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,T93,'---  NO TREE RINGS PASSED SCREENING, ',"
    "'SEARCH RADIUS INCREASED BY 500 KM  ---')";

// The line of a replicate pass in which nothing passed screening: the replicate is left out
// and the radius stays.
constexpr const char *fmt_left_out =
    "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,T93,'---  NO TREE RINGS PASSED SCREENING, ',"
    "'REPLICATE',i5,' LEFT OUT  ---')";
// The same for a replicate pass whose statistics are not numbers, with the nest that met them.
constexpr const char *fmt_not_finite =
    "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,T93,'---  STATISTICS NOT FINITE IN NEST',i3,', ',"
    "'REPLICATE',i5,' LEFT OUT  ---')";

// A radius as the whole km the lines print (fraction cut off).
int whole_km(float r) { return r >= -1.0e9f && r <= 1.0e9f ? static_cast<int>(r) : 0; }

// Labels, distances and site records of the lagged columns, right after lagmat: chronology
// k's columns get its header text with the lag tag in characters 83-90 and its distance.
void label_columns(const HeaderTable &hdrs, const RadiusAttempt &at, int nlag, LaggedMatrix &lag,
                   std::vector<std::string> &sites) {
  static const char *const tags[3] = {" lag t 0", " lag t+1", " lag t+2"};
  const int a = std::abs(nlag);
  sites.assign(static_cast<std::size_t>(at.sel.count), std::string(90, ' '));
  for (int k = 1; k <= at.sel.count; ++k) {
    const int h = at.sel.headers(k);
    sites[static_cast<std::size_t>(k - 1)] =
        rl::fixlen(hdrs.sites[static_cast<std::size_t>(h - 1)], 90);
    for (int l = 0; l < a; ++l) {
      const int c = (k - 1) * a + 1 + l;
      std::string label = rl::fixlen(hdrs.records(h).text, 90);
      label.replace(82, 8, tags[l]);
      lag.labels(c) = label;
      lag.distances(c) = at.sel.distances(k);
    }
  }
}

// The slot's predictand of pass kboot: the prewhitened series when the predictand AR switch
// is on, else the (filtered) replicate series; all seasonal years.
void load_predictand(const TestState &ts, const PointState &pt, PointClimate &pc, int slot,
                     int kboot, Vec<float> &y) {
  const float *src =
      ts.predictand_ar == 1 ? pc.prewhitened_series(slot, kboot - 1) : pc.series(slot, kboot - 1);
  y.assign(pt.nyears);
  std::copy(src, src + pt.nyears, y.data());
}

// Lagged matrix of the pass's plane, labelled and screened; sets the pass's largest
// distance and candidate count. Returns the column count.
int screen_pass(const RunState &st, const InputLists &lists, const TestState &ts,
                const PointState &pt, const RadiusAttempt &at, MonthPass &mp, NestPass &pass) {
  const HeaderTable &hdrs = lists.headers;
  const int nlag = ts.line.nlag;
  lagmat(nlag, hdrs.working, hdrs.count(), at.cube, pass.kboot, at.sel.count, at.counts,
         at.sel.headers, mp.lag);
  label_columns(hdrs, at, nlag, mp.lag, mp.sites);
  // The number of lagged columns built (chronologies x |NLAG|), for every NLAG.
  pass.nsr = at.sel.count * std::abs(nlag);
  mp.scorr.assign(mp.lag.ncols, 0.0f);
  Screen(pass.slot, std::span<const std::string>(st.month_codes), mp.lag, mp.sites, ts.line.dvar,
         std::span<const float>(mp.predictand.data(), mp.predictand.raw().size()), pt.first_year,
         pt.nyears, pt.cal.first, pt.cal.last, nlag, ts.line.armod, ts.screen, ts.ntail, mp.scorr,
         units::listing, st.lim.mxs, pass.kboot);
  pass.ncols = mp.lag.ncols;
  pass.dis = -999.9f;
  for (int j = 1; j <= pass.ncols; ++j)
    pass.dis = std::max(pass.dis, mp.lag.distances(j));
  return pass.ncols;
}

// Run mode 2: the screening list of the slot on unit 31, a header and one record per kept
// column (characters 38 and 47 of the label shown as ':').
void write_screening_list(const PointState &pt, const MonthPass &mp) {
  rl::write(units::tr_used,
            "('     LAT      LON     CORR      DIST     GPN     LAT      LON    ',"
            "'|-------------------------- CHRONOLOGIES USED ---------------------------|')");
  for (int j = 1; j <= mp.lag.ncols; ++j) {
    std::string label = rl::fixlen(mp.lag.labels(j), 90);
    label[37] = ':';
    label[46] = ':';
    rl::write(units::tr_used, "(a,f9.3,f10.1,i8,F8.2,F9.2,4X,a,4x,a))",
              std::string_view(label).substr(32, 17), mp.scorr(j), mp.lag.distances(j), pt.g,
              pt.lat, pt.lon, std::string_view(label).substr(0, 32),
              std::string_view(label).substr(52, 38));
  }
}

// Nest years of nest j: its last year lowered to the later of the two periods' last years
// (written back into the nest table).
NestYears nest_years(int j, const PointState &pt, NestTable &table) {
  const int e = std::max(pt.cal.last, pt.ver.last);
  if (table.last(j) > e)
    table.last(j) = e;
  NestYears y;
  y.number = j;
  y.first = table.first(j);
  y.last = table.last(j);
  return y;
}

// Years of the longest nest of the pass (nest rows 1..count, last years as lowered).
int longest_nest(const PointState &pt, const NestTable &table, int count) {
  const int e = std::max(pt.cal.last, pt.ver.last);
  int rows = 1;
  for (int j = 1; j <= count; ++j)
    rows = std::max(rows, std::min(table.last(j), e) - table.first(j) + 1);
  return rows;
}

// What a replicate pass changes that outlives it, taken as the pass begins, so that a pass
// whose statistics are not numbers can be undone as a whole and left out as a missing
// replicate: the records it writes, to whichever units (the bootstrap statistics file, the
// listing with NBOOT 10), and its plane of the bootstrap statistics store. Nothing else a
// pass changes is read before it is set again: the pass state's nest tables and statistics
// are reset as a pass starts, the nest AR model record is written by each nest's
// verification before that nest reads it, the scaling target is set by the first nest each
// pass accepts, and the splicing, which fills the replicate stores and the nest
// correlations, runs only after the last nest.
class ReplicateUndo {
public:
  ReplicateUndo(const Cube<float> &boot_stats, int kboot) : kboot_(kboot) {
    if (kboot <= boot_stats.n1())
      for (int c = 1; c <= boot_stats.n3(); ++c)
        for (int q = 1; q <= boot_stats.n2(); ++q)
          plane_.push_back(boot_stats(kboot, q, c));
  }

  void undo(Cube<float> &boot_stats) {
    output_.take_back();
    std::size_t i = 0;
    if (kboot_ <= boot_stats.n1())
      for (int c = 1; c <= boot_stats.n3(); ++c)
        for (int q = 1; q <= boot_stats.n2(); ++q)
          boot_stats(kboot_, q, c) = plane_[i++];
  }

private:
  rl::Checkpoint output_;
  int kboot_;
  std::vector<float> plane_;
};

// With NBOOT >= 10, a replicate pass left out: the "Kboot:" line and `line` (a format in the
// layout of the no-pass line whose last items are `extra` and the replicate number) on the
// console and the bootstrap statistics file, and `said` (the same words) in the listing.
void report_left_out(const TestState &ts, const PointState &pt, const NestPass &pass,
                     const char *line, const char *said, std::span<const int> extra) {
  if (ts.nboot < 10)
    return;
  std::vector<int> tail(extra.begin(), extra.end());
  tail.push_back(pass.kboot - 1);
  rl::write(rl::console_out, "(/1x,'Kboot: ',i3)", pass.kboot);
  for (int unit : {rl::console_out, units::boot_model})
    rl::write(unit, line, pt.g, pt.lat, pt.lon, pass.month_code, 0, 0, 0, whole_km(pt.radius),
              pass.nsr, pass.ncols, 0, 0, 0, tail);
  rl::write(units::listing, said, tail);
}

// One nest of a pass: head, calibration, verification, acceptance.
void run_nest(const NestContext &ctx, NestYears nest, PointClimate &pc, const TestState &ts,
              MonthPass &mp) {
  const NestPass &pass = ctx.pass;
  const PointState &pt = ctx.pt;
  mp.fit.stats = NestLineStats{};
  if (pass.listing())
    rl::write(units::listing,
              "(/1x,'  ==> ',a,2x,'MODEL ',I4,3i6,' YEARS   CALIBRATION PERIOD:',2I6/)",
              pass.month_code, nest.number, nest.first, nest.last, nest.length(), pt.cal.first,
              pt.cal.last);
  nest_head(mp.lag, mp.scorr, nest, pt.cal, ts.line.wgt, mp.set, mp.eig_work);
  const ScreenedColumns cols{&mp.lag, &mp.scorr};
  if (!calibrate_nest(ctx, nest, mp.set, mp.predictand, cols, mp.model, mp.fit, mp.ps))
    return;
  const int plane = pass.kboot - 1;
  if (!verify_nest(ctx, nest, mp.model, mp.predictand, pc.ar_model(pass.slot, plane), mp.fit,
                   mp.ps))
    return;
  accept_nest(ctx, nest, mp.model, pc.series(pass.slot, plane), mp.fit, mp.ps, mp.stores);
}

} // namespace

void screening_header(int nlag, std::string_view dvar, std::string_view month_code) {
  const char *tail = nullptr;
  switch (nlag) {
  case 1:
  case -1:
    tail = "' -- YEAR T ONLY IS CONSIDERED -- * PASS')";
    break;
  case 2:
    tail = "' -- YEARS T,T+1 ONLY ARE CONSIDERED -- * PASS')";
    break;
  case 3:
    tail = "' -- YEARS T,T+1,T+2 ARE CONSIDERED -- * PASS')";
    break;
  case -2:
    tail = "' -- YEAR T+1 ONLY IS CONSIDERED -- * PASS')";
    break;
  case -3:
    tail = "' -- YEAR T+2 ONLY IS CONSIDERED -- * PASS')";
    break;
  default:
    return;
  }
  rl::write(units::listing,
            std::string("(/1x,'  ==> SCREEN TREE RINGS FOR CORRELATION WITH ',a4,' -- ',a,") + tail,
            dvar, month_code);
}

int fix_nests(const LaggedMatrix &lag, int nsel, int mxnest, NestTable &nests, Vec<int> &work) {
  const int ncols = lag.ncols;
  rl::write(units::listing, "(/1x,'  ==> DETERMINE THE NUMBER OF NESTED REGRESSION MODELS')");
  nests.assign(std::max(ncols, 1), 0);
  int count = 0;
  if (ncols == 1 || nsel == 1) {
    count = 1;
    nests.set(1, lag.years.first(1), lag.years.last(1));
  } else {
    work.assign(ncols, 0);
    nestyr(lag.years, nests, work, ncols, count);
  }
  rl::write(units::listing, "(/1x,'  ==> NUMBER OF NESTED REGRESSION MODELS: ',I3)", count);
  std::vector<int> pairs;
  pairs.reserve(static_cast<std::size_t>(2 * count));
  for (int i = 1; i <= count; ++i) {
    pairs.push_back(nests.first(i));
    pairs.push_back(nests.last(i));
  }
  rl::write(units::listing, "((7x,'/',6(i5,1x,i5,' /')))", pairs);
  if (count > mxnest) {
    rl::write(rl::console_out,
              "(/1x,'> You are trying to process too many nested models: ',i7,'  vs',i7)", count,
              mxnest);
    rl::write(rl::console_out,
              "(1x,'> The program will not work. One way to fix this is to set the')");
    rl::write(rl::console_out,
              "(1x,'> starting year of the chronologies used to an earlier date in the'/"
              "1x,'> parameter file to reduce the number of nested models. Simple, huh?')");
    throw RunEnd(EndKind::limit, "more nested models than mxnest");
  }
  return count;
}

void nest_head(const LaggedMatrix &lag, const Vec<float> &scorr, const NestYears &nest, Period cal,
               float wgt, NestPredictors &set, Vec<float> &work) {
  const int F = nest.first;
  const int L = nest.last;
  const int N = nest.length();
  const int y0 = lag.years.first(lag.ncols + 1); // the matrix's first year
  const int weight = wgt != 0.0f ? 1 : 0;

  // The predictors: kept columns that cover the nest's first year, in column order.
  int m = 0;
  for (int j = 1; j <= lag.ncols; ++j)
    if (lag.years.first(j) <= F)
      ++m;
  set.m = m;
  set.values.assign(N, m, nest_missing);
  set.counts.assign(N, m, -99);
  set.corr.assign(m, 0.0f);
  int p = 0;
  for (int j = 1; j <= lag.ncols; ++j) {
    if (lag.years.first(j) > F)
      continue;
    ++p;
    set.corr(p) = scorr(j);
    if (lag.years.last(j) >= L) {
      const int r0 = F - y0 + 1;
      std::copy(lag.values.col(j) + (r0 - 1), lag.values.col(j) + (r0 - 1 + N), set.values.col(p));
      std::copy(lag.counts.col(j) + (r0 - 1), lag.counts.col(j) + (r0 - 1 + N), set.counts.col(p));
    }
  }

  // The calibration block and its eigen-analysis.
  const int n = cal.last - cal.first + 1;
  const int c0 = cal.first - F + 1;
  set.cal.assign(std::max(n, 0), m, nest_missing);
  for (int q = 1; q <= m; ++q)
    for (int i = 1; i <= n; ++i)
      set.cal(i, q) = set.values(c0 + i - 1, q);
  set.means.assign(m, 0.0f);
  set.sd.assign(m, 0.0f);
  set.eigenvalues.assign(m, 0.0f);
  set.eigenvectors.assign(m, m, 0.0f);
  work.assign(m, 0.0f);
  int me = m;
  if (m >= 1) {
    corrmat(set.cal, set.corr.data(), n, m, set.means.data(), set.sd.data(), set.eigenvectors,
            weight, wgt, 0, silent_unit);
    pcaeig(set.eigenvectors, set.eigenvalues.data(), work.data(), me, 0, silent_unit);
  }
  set.k = me == 0 ? 0 : std::min(m, n - 1);
  if (set.k < 0)
    set.k = 0;

  // Standardised over the nest years; with weighting, weighted and re-centred.
  for (int q = 1; q <= m; ++q) {
    float w = std::pow(std::fabs(set.corr(q)), wgt);
    if (!(w >= 0.01f)) // below 0.01, or not a number
      w = 0.01f;
    float *x = set.values.col(q);
    for (int t = 0; t < N; ++t) {
      x[t] = (x[t] - set.means(q)) / set.sd(q);
      if (weight == 1)
        x[t] *= w;
    }
    if (weight == 1) {
      float sum = 0.0f;
      for (int t = 0; t < N; ++t)
        sum += x[t];
      const float mean = sum / static_cast<float>(N);
      for (int t = 0; t < N; ++t)
        x[t] -= mean;
    }
  }
}

void replicate_not_screened(const TestState &ts, const PointState &pt, const NestPass &pass) {
  report_left_out(ts, pt, pass, fmt_left_out,
                  "(/'   ==> NO TREE RINGS PASSED SCREENING, REPLICATE',i5,' LEFT OUT')", {});
}

void replicate_not_finite(const TestState &ts, const PointState &pt, const NestPass &pass,
                          int nest) {
  const int items[] = {nest};
  report_left_out(ts, pt, pass, fmt_not_finite,
                  "(/'   ==> STATISTICS NOT FINITE IN NEST',i3,', REPLICATE',i5,' LEFT OUT')",
                  items);
}

bool widen_radius(PointState &pt, const NestPass &pass) {
  const float wider = pt.radius + 500.0f;
  if (!(wider <= retry_radius_bound)) {
    rl::write(rl::console_out,
              "(/1x,'NO TREE RINGS PASSED SCREENING WITHIN',i7,' KM: GRID POINT',i6,"
              "' ABANDONED'/)",
              whole_km(pt.radius), pt.g);
    rl::write(units::listing,
              "(/'   ==> NO TREE RINGS PASSED SCREENING WITHIN',i7,' KM: GRID POINT',i6,"
              "' ABANDONED'/)",
              whole_km(pt.radius), pt.g);
    return false;
  }
  rl::write(units::model_stats, fmt_no_pass, pt.g, pt.lat, pt.lon, pass.month_code, 0, 0, 0,
            whole_km(pt.radius), pass.nsr, pass.ncols, 0, 0, 0);
  pt.radius = wider;
  rl::write(rl::console_out, "(/1x,'NO TREE RINGS PASSED SCREENING, SO ENLARGE SEARCH RADIUS BY "
                             "500 KM AND TRY AGAIN!'/)");
  rl::write(units::listing, "(/'   ==> NO TREE RINGS PASSED SCREENING, SO ENLARGE SEARCH RADIUS "
                            "BY 500 KM AND TRY AGAIN!'/)");
  return true;
}

MonthsEnd month_loop(RunState &st, const RunSettings &rs, const InputLists &lists,
                     const TestState &ts, PointState &pt, PointClimate &pc, RadiusAttempt &at,
                     MonthPass &mp, NestPass &pass) {
  const bool monthly = ts.monthly == 'Y' || ts.monthly == 'y';
  const int first_slot = monthly ? 1 : season_slot;
  const int last_slot = monthly ? 12 : season_slot;
  for (int slot = first_slot; slot <= last_slot; ++slot) {
    if (slot <= 12)
      for (int q = 1; q <= 6; ++q)
        mp.stores.monthly(slot, q) = nest_missing;
    const std::string &code = st.month_codes[static_cast<std::size_t>(slot - 1)];
    if (pc.constant[static_cast<std::size_t>(slot)]) {
      // Nothing to reconstruct: its summaries keep the missing codes, no table is written,
      // and the other months and points go on.
      rl::write(rl::console_out,
                "(1x,'GRID POINT',i6,1x,a3,': PREDICTAND CONSTANT OVER THE CALIBRATION PERIOD',"
                "2i6,', NOT RECONSTRUCTED')",
                pt.g, code, pt.cal.first, pt.cal.last);
      rl::write(units::listing,
                "('   ==> GRID POINT',i6,1x,a3,': PREDICTAND CONSTANT OVER THE CALIBRATION ',"
                "'PERIOD',2i6,', NOT RECONSTRUCTED')",
                pt.g, code, pt.cal.first, pt.cal.last);
      if (slot == 1) { // the point's year-by-month tables start here, as on pass 1
        MonthlyTables &mt = mp.splice.monthly;
        for (std::size_t q = 0; q < mt.t.size(); ++q)
          mt.t[q].assign(st.lim.mxy, 12, q == 1 || q == 2 ? -99.9f : spliced_missing);
        mt.month_first.assign(12, 9999);
        mt.month_last.assign(12, -9999);
        mt.point_first = 9999;
        mt.point_last = -9999;
      }
      continue;
    }
    screening_header(ts.line.nlag, ts.line.dvar, code);
    mp.passes = 0;
    mp.nest_count = 0;
    mp.accepted_first_pass = 0;
    const int last_pass = st.run_mode == mode_scan_correlations ? 1 : ts.nboot + 1;
    for (int kboot = 1; kboot <= last_pass; ++kboot) {
      ++mp.passes;
      pass = NestPass{};
      pass.kboot = kboot;
      pass.nboot = ts.nboot;
      pass.slot = slot;
      pass.month_code = code;
      std::optional<ReplicateUndo> undo;
      if (kboot >= 2)
        undo.emplace(mp.stores.boot_stats, kboot);
      // Without AR modelling the slot's AR records are not fitted in this Test: AR1 is 0.
      pass.ar1 = ts.predictand_ar == 1 ? pc.ar_model(slot, kboot - 1)[0] : 0.0f;
      load_predictand(ts, pt, pc, slot, kboot, mp.predictand);
      if (screen_pass(st, lists, ts, pt, at, mp, pass) == 0 &&
          st.run_mode != mode_scan_correlations) {
        if (kboot == 1)
          return MonthsEnd::no_pass;
        // A replicate with nothing kept is a missing replicate: its stores keep their
        // missing codes and the slot goes on with the next pass at the same radius.
        replicate_not_screened(ts, pt, pass);
        continue;
      }
      if (st.run_mode == mode_scan_correlations) {
        write_screening_list(pt, mp);
        break; // no nest, no model: the next slot
      }

      if (kboot == 1) {
        mp.nest_count =
            fix_nests(mp.lag, at.sel.count, st.lim.mxnest, mp.ps.nest_table, mp.nest_work);
        pass.nests = mp.nest_count;
      } else {
        pass.nests = mp.accepted_first_pass;
      }
      // Pass 1 runs the nests of the slot; the later passes the nests accepted on pass 1,
      // by identity: nest j is the j-th accepted, whatever a replicate does to the others.
      NestTable &table = kboot == 1 ? mp.ps.nest_table : mp.first_pass_nests;
      mp.ps.start_pass(longest_nest(pt, table, pass.nests), pass.nests);
      const NestContext ctx{rs, ts, pt, pass};
      try {
        for (int j = 1; j <= pass.nests; ++j) {
          NestYears nest = nest_years(j, pt, table);
          if (kboot >= 2)
            nest.identity = j;
          run_nest(ctx, nest, pc, ts, mp);
        }
      } catch (const PointAbandoned &why) {
        if (kboot == 1)
          throw; // the fit on the actual data: the grid point is abandoned
        // A replicate whose statistics are not numbers is a missing replicate too: undone,
        // reported as left out, and the slot goes on with the next pass.
        undo->undo(mp.stores.boot_stats);
        replicate_not_finite(ts, pt, pass, why.nest);
        continue;
      }
      if (kboot == 1) {
        mp.accepted_first_pass = mp.ps.accepted;
        mp.first_pass_nests.assign(mp.ps.accepted);
        for (int c = 1; c <= mp.ps.accepted; ++c)
          mp.first_pass_nests.set(c, mp.ps.accepted_years.first(c), mp.ps.accepted_years.last(c));
        if (ts.nboot >= 10 && mp.ps.accepted >= 1)
          mp.stores.boot_stats.assign(ts.nboot + 1, 10, mp.ps.accepted, nest_missing);
      }
      // The splicing of the pass's nests follows here.
      splice_pass(SpliceInputs{st, rs, ts, pt, pc, pass, table, pass.nests}, mp.ps, mp.splice);
    }
    // The bootstrap summaries and the point's tables of the slot follow here.
    if (st.run_mode == mode_reconstruct)
      bootstrap_summaries(SummaryInputs{ts, pt, mp.accepted_first_pass, mp.first_pass_nests,
                                        mp.stores.boot_stats},
                          mp.splice);
    if (mp.passes >= 1)
      point_tables(st, ts, pt, pc, slot, mp.splice);
  }
  if (monthly) // the point's twelve months are done: its monthly tables
    write_monthly_tables(ts, pt, lists.grid.points(pt.g).label, mp.stores.monthly,
                         mp.splice.monthly);
  return MonthsEnd::done;
}

} // namespace vok
