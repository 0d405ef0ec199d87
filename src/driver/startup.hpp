#pragma once
// Start-up of a run: seeds and month codes, the welcome box, the header-layout box and
// the three run-mode questions, with the header-creation branch.
#include "driver/run_state.hpp"

namespace vok {

// Sets the seed block and month codes 1-12 of `st` (month 13 stays blank).
void init_run_state(RunState &st);

// Writes the welcome box showing the limits of the build.
void write_welcome_box(const Limits &lim);

// Writes the box that shows the layout a chronology header line must have.
void write_header_layout_box();

// Start-up steps in order, ending with the run mode set in `st`. Throws RunEnd: normal
// when the user has not read the welcome box, quit on "/" at a scan question,
// headers_created after the header-creation branch, quit_eof at the end of input.
void startup(RunState &st);

// Header-creation branch: explains, runs the header dialogue and reports how many
// lines were saved. Always ends the run (RunEnd headers_created).
[[noreturn]] void create_headers_and_end();

} // namespace vok
