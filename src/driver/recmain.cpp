#include "driver/recmain.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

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

// Drops what a radius attempt wrote since `output` began: its records in every file, the
// per-grid-point tables it created, and its entries in the Test summary; the units in
// `keep` keep their records.
void drop_attempt(PointInProgress &p, rl::Checkpoint &output, std::initializer_list<int> keep) {
  output.take_back(keep);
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
// follows at a radius 500 km wider, unless the radius bound abandons the point. The listing
// keeps the record of the attempt. Returns whether a new attempt follows.
bool retry_wider(PointInProgress &p, rl::Checkpoint &output) {
  drop_attempt(p, output, {units::listing});
  if (widen_radius(p.point, p.pass))
    return true;
  close_abandoned_point(p);
  return false;
}

// Statistics that are not numbers abandon the point: nothing of the attempt is kept, not
// even its lines in the listing, which would show them; the message takes their place.
void abandon_not_finite(PointInProgress &p, rl::Checkpoint &output, const PointAbandoned &why) {
  drop_attempt(p, output, {});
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
        rl::Checkpoint output; // everything the attempt writes, but the console
        MonthsEnd end = MonthsEnd::done;
        try {
          if (radius_attempt(st, settings, lists, test, point, attempt) ==
              AttemptEnd::chronologies_ready)
            end = month_loop(st, settings, lists, test, point, climate, attempt, months, pass);
        } catch (const PointAbandoned &why) {
          abandon_not_finite(in_progress, output, why);
        }
        if (end == MonthsEnd::no_pass)
          again = retry_wider(in_progress, output);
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
