/*
 * Gathers the run's input files and hands them to the record layer, which refuses to let a result
 * file replace them. chronology_files expands each location code into its two possible chronology
 * names, and protect_inputs adds these, each once, to the parameter, climate, coordinate and
 * header files.
 */
#include "driver/input_files.hpp"

#include <algorithm>
#include <utility>

#include "datafiles/record_layer.hpp"

namespace vok {

std::vector<std::string> chronology_files(const std::vector<std::string> &sites) {
  std::vector<std::string> names;
  // The chronology reader opens "!CC.crns", or "CC.crns" when that is missing.
  for (const std::string &site : sites) {
    // The location code is the site record held to two characters.
    const std::string code = rl::fixlen(site, 2);
    for (const std::string &f : {"!" + code + ".crns", code + ".crns"})
      if (std::find(names.begin(), names.end(), f) == names.end())
        names.push_back(f);
  }
  return names;
}

void protect_inputs(std::string_view param_file, const RunSettings &rs, const HeaderTable &hdrs) {
  std::vector<std::string> names = {std::string(param_file), rs.climate_file, rs.coord_file,
                                    rs.header_file};
  // A chronology name equal to one of the four named files is not added twice.
  for (std::string &f : chronology_files(hdrs.sites))
    if (std::find(names.begin(), names.end(), f) == names.end())
      names.push_back(std::move(f));
  rl::protect_inputs(names);
}

} // namespace vok
