#include "driver/recmain.hpp"

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/input_lists.hpp"
#include "driver/month_pass.hpp"
#include "driver/param_file.hpp"
#include "driver/point_climate.hpp"
#include "driver/radius_attempt.hpp"
#include "driver/run_settings.hpp"
#include "driver/run_state.hpp"
#include "driver/startup.hpp"
#include "driver/test_setup.hpp"

namespace vok {

namespace {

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
  while (begin_test(st, settings, lists, tests, test)) {
    for (int k = 1; k <= lists.grid.process.size(); ++k) {
      climate_of_point(k, st, settings, lists, tests, test, point, climate);
      // The radius attempts of the point: each selects, reads and prepares the chronologies
      // at the point's radius, the point's climate kept.
      for (bool again = true; again;) {
        again = false;
        if (radius_attempt(st, settings, lists, test, point, attempt) ==
                AttemptEnd::chronologies_ready &&
            month_loop(st, settings, lists, test, point, climate, attempt, months, pass) ==
                MonthsEnd::no_pass)
          // Nothing passed screening: a new attempt at a radius 500 km wider, from the
          // chronology selection, unless the radius bound abandons the point.
          again = widen_radius(point, test, pass);
      }
    }
    // The end of the Test follows here (its files closed, the actual-data tables).
  }
  // After the last Test: the Test-comparison files follow here, then the normal end.
  throw RunEnd(EndKind::normal);
}

// Closing of a run: every unit is flushed and closed, then the pause that the kind of
// end calls for. Returns the process exit status.
int finish(EndKind kind) {
  rl::close_all();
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
  return end_status(kind);
}

} // namespace

int recmain(const Limits &lim) {
  RunState st;
  st.lim = lim;
  EndKind kind = EndKind::normal;
  try {
    run(st);
  } catch (const RunEnd &e) {
    kind = e.kind;
  }
  return finish(kind);
}

} // namespace vok
