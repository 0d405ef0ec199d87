#include "driver/recmain.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/abandoned_point.hpp"
#include "driver/boot_summaries.hpp"
#include "driver/end_of_test.hpp"
#include "driver/input_lists.hpp"
#include "driver/month_pass.hpp"
#include "driver/monthly_tables.hpp"
#include "driver/param_file.hpp"
#include "driver/point_climate.hpp"
#include "driver/point_tables.hpp"
#include "driver/radius_attempt.hpp"
#include "driver/run_settings.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/test_setup.hpp"

namespace vok {

namespace {

// Result files whose lines and blocks come from completed month slots: model statistics,
// chronology use, decadal files, bootstrap statistics, the nest screen and the nest-limit
// file. Their ends are marked before each radius attempt, so that an abandoned attempt
// leaves nothing in them (the per-grid-point tables it wrote are removed as whole files).
constexpr int result_units[] = {units::model_stats,   units::first_nest,    units::second_model,
                                units::tr_used,       units::dec_first,     units::dec_first + 1,
                                units::dec_first + 2, units::dec_first + 3, units::dec_first + 4,
                                units::dec_first + 5, units::dec_first + 6, units::dec_first + 7,
                                units::dec_recs,      units::boot_summary,  units::dec_iptrecs,
                                units::boot_model,    units::nest_screen,   nest_limit_file_unit};
using ResultMarks = std::array<long, std::size(result_units)>;

ResultMarks mark_results() {
  ResultMarks m{};
  for (std::size_t i = 0; i < std::size(result_units); ++i)
    m[i] = rl::mark(result_units[i]);
  return m;
}

void cut_back_results(const ResultMarks &m) {
  for (std::size_t i = 0; i < std::size(result_units); ++i)
    rl::cut_back(result_units[i], m[i]);
}

// A grid point whose statistics are not finite numbers, on the console and the listing, in
// the words of the radius retry's abandonment.
void report_abandoned(int g, const PointAbandoned &why) {
  const std::string where = rl::iwrite(-1, "('IN NEST',i3,' (',a,')')", why.nest, why.what);
  rl::write(rl::console_out,
            "(/1x,'STATISTICS NOT FINITE ',a,': GRID POINT',i6,' ABANDONED'/"
            "1x,'> A correlation of magnitude 1 in single precision (a perfect fit, or a ',"
            "'season value far from the others) leaves them infinite or undefined.'/)",
            where, g);
  rl::write(units::listing, "(/'   ==> STATISTICS NOT FINITE ',a,': GRID POINT',i6,' ABANDONED'/)",
            where, g);
}

// Where the result files and the run listing end as a radius attempt begins.
struct AttemptStart {
  ResultMarks results = mark_results();
  long listing = rl::mark(units::listing);
};

// The grid point whose radius attempts are running, with what dropping one touches.
struct PointInProgress {
  int k; // position in the process list
  const TestRun &tests;
  const TestState &test;
  const InputLists &lists;
  PointState &point;
  MonthPass &months;
  const NestPass &pass; // the slot and pass where the attempt ended
  // The model-statistics file before and after the point's heading (a "MON" run heads
  // every point; elsewhere the two are equal).
  long before_heading;
  long after_heading;
};

// Drops what a radius attempt wrote: its lines and blocks in the result files, its
// per-grid-point tables and its entries in the Test summary. The listing keeps the record
// of the attempt.
void drop_attempt(PointInProgress &p, const AttemptStart &start) {
  cut_back_results(start.results);
  remove_point_tables(p.months.splice);
  forget_point_summary(p.months.stores.test_summary, p.k, p.tests.ntest);
}

// A point that no attempt can reconstruct: it leaves no model-statistics heading without
// lines under it, and gets its row of missing codes in the monthly tables.
void close_abandoned_point(PointInProgress &p) {
  if (rl::mark(units::model_stats) == p.after_heading)
    rl::cut_back(units::model_stats, p.before_heading);
  if (p.test.monthly == 'Y')
    write_abandoned_point(p.test, p.point, p.lists.grid.points(p.point.g).label,
                          p.months.stores.monthly, p.months.splice.monthly);
}

// Nothing passed screening on pass 1 of a slot: the attempt is dropped and a new attempt
// follows at a radius 500 km wider, unless the radius bound abandons the point. Returns
// whether a new attempt follows.
bool retry_wider(PointInProgress &p, const AttemptStart &start) {
  drop_attempt(p, start);
  if (widen_radius(p.point, p.pass))
    return true;
  close_abandoned_point(p);
  return false;
}

// Statistics that are not numbers abandon the point: nothing of the attempt is kept, not
// even its lines in the listing, which would show them; the message takes their place.
void abandon_not_finite(PointInProgress &p, const AttemptStart &start, const PointAbandoned &why) {
  drop_attempt(p, start);
  rl::cut_back(units::listing, start.listing);
  report_abandoned(p.point.g, why);
  close_abandoned_point(p);
}

// The stages of the run in order. Every way out is a RunEnd.
[[noreturn]] void run(RunState &st) {
  startup(st);
  RunSettings settings;
  InputLists lists;
  choose_param_file(st.lim);
  rdparm(st, settings, lists);

  // The Test loop: one Test per runtime parameters line, each over every grid point of
  // the process list.
  TestRun tests;
  init_test_run(settings, lists, tests);
  TestState test;
  PointState point;
  PointClimate climate;
  RadiusAttempt attempt;
  MonthPass months;
  NestPass pass;
  ActualPowers powers;
  while (begin_test(st, settings, lists, tests, test)) {
    begin_test_summary(months.stores.test_summary, lists.grid.process.size(), tests.ntest);
    for (int k = 1; k <= lists.grid.process.size(); ++k) {
      const long before_heading = rl::mark(units::model_stats);
      climate_of_point(k, st, settings, lists, tests, test, point, climate);
      PointInProgress in_progress{
          k, tests, test, lists, point, months, pass, before_heading, rl::mark(units::model_stats)};
      // The radius attempts of the point: each selects, reads and prepares the chronologies
      // at the point's radius, the point's climate kept.
      for (bool again = true; again;) {
        again = false;
        const AttemptStart start;
        months.splice.point_files.clear();
        MonthsEnd end = MonthsEnd::done;
        try {
          if (radius_attempt(st, settings, lists, test, point, attempt) ==
              AttemptEnd::chronologies_ready)
            end = month_loop(st, settings, lists, test, point, climate, attempt, months, pass);
        } catch (const PointAbandoned &why) {
          abandon_not_finite(in_progress, start, why);
        }
        if (end == MonthsEnd::no_pass)
          again = retry_wider(in_progress, start);
      }
      end_of_point(k, st, test, point, powers);
    }
    end_of_test(st, lists, tests, test, point, powers);
  }
  after_last_test(lists, tests, test, months.stores.test_summary);
  throw RunEnd(EndKind::normal);
}

// Closing of a run: every unit is flushed and closed, then the pause that the kind of
// end calls for. Returns the process exit status. A result file that fails to close here
// has been reported by the closing; the run then ends with status 1, and an end that
// would have been a normal one is a fatal exit.
int finish(EndKind kind) {
  const bool closed = rl::close_all();
  if (!closed &&
      (kind == EndKind::normal || kind == EndKind::limit || kind == EndKind::header_errors))
    kind = EndKind::fatal;
  switch (kind) {
  case EndKind::normal:
  case EndKind::limit:
  case EndKind::header_errors:
    rl::write(rl::console_out, "(' ')");
    rl::pause("*** Exit VOK_r4k1m7x_ZADovi ***");
    break;
  case EndKind::fatal:
    rl::pause("*** Fatal Exit VOK_r4k1m7x_ZADovi ***");
    break;
  case EndKind::validation:
  case EndKind::headers_created:
    rl::pause(" ");
    break;
  case EndKind::quit_eof:
    // Ends the pending prompt line first.
    rl::write(rl::console_out, "(/1x,'End of input: no reply to the question, run ended.')");
    break;
  case EndKind::quit:
  case EndKind::numerical:
  case EndKind::validation_silent:
    break;
  }
  return closed ? end_status(kind) : 1;
}

// A standard stream whose descriptor was closed before the run gets one on /dev/null, so
// that no file the run opens takes its number: the console would be read from or written
// into that file. Standard output gets it for reading only, so that its writes still fail
// and the end of the run reports them.
void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    const int held = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

} // namespace

int recmain(const Limits &lim) {
  hold_standard_descriptors();
  // A console piped into a reader that has gone (`vokrecon_boot < answers | head -n 1`)
  // would end the run by SIGPIPE, without its result files. Its writes fail instead, as
  // on a full disk: the run completes its results and ends with status 1 (see below).
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a file-size limit (ulimit -f) would end it by SIGXFSZ, with a result file cut
  // short and no word: the refused write fails instead, and the file is named as one that
  // could not be written.
  std::signal(SIGXFSZ, SIG_IGN);
  RunState st;
  st.lim = lim;
  EndKind kind = EndKind::normal;
  try {
    run(st);
  } catch (const RunEnd &e) {
    kind = e.kind;
  }
  const int status = finish(kind);
  // Whatever the end, a console record that could not be written in full fails the run.
  if (!rl::console_intact()) {
    std::fputs(" ERROR WRITING STANDARD OUTPUT: the console record of this run is incomplete.\n",
               stderr);
    return 1;
  }
  return status;
}

} // namespace vok
