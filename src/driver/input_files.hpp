#pragma once
// The input files of a run, which no result file may replace: the runtime parameter file,
// the climate field file, the coordinate file, the header list file and every chronology
// file the header list can lead to ("!CC.crns" and "CC.crns" for each location code CC).
// The record layer keeps them and refuses a result open of any of them.
#include <string>
#include <string_view>
#include <vector>

#include "driver/input_lists.hpp"
#include "driver/run_settings.hpp"

namespace vok {

// The chronology files the location codes of `sites` can lead to, "!CC.crns" then
// "CC.crns" for each code CC, each name once.
std::vector<std::string> chronology_files(const std::vector<std::string> &sites);

// Registers the input files of the run (replacing any earlier registration): `param_file`,
// the files named by the run settings and the chronology files of the header table. Paths
// are taken relative to the working folder at the time of the call.
void protect_inputs(std::string_view param_file, const RunSettings &rs, const HeaderTable &hdrs);

} // namespace vok
