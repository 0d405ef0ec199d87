#pragma once
// The input files of a run, which no result file may replace: the runtime parameter file,
// the climate field file, the coordinate file, the header list file and every chronology
// file the header list can lead to ("!CC.crns" and "CC.crns" for each location code CC).
#include <string>
#include <string_view>
#include <vector>

#include "driver/input_lists.hpp"
#include "driver/run_settings.hpp"

namespace vok {

// Registers the input files of the run (replacing any earlier registration): `param_file`,
// the files named by the run settings and the chronology files of the header table. Paths
// are taken relative to the working folder at the time of the call.
void protect_inputs(std::string_view param_file, const RunSettings &rs, const HeaderTable &hdrs);

// True when a result file named `name` would be one of the registered inputs: the same
// file (by its identity, so also through a link or another spelling of its path) or, for
// an input that does not exist, the same path.
bool is_input_file(std::string_view name);

// Stops the run before a result file named `name` is opened when it is an input of the
// run: console message naming the file, fatal exit (RunEnd fatal).
void check_result_name(std::string_view name);

} // namespace vok
