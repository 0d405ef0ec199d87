#include "driver/input_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace fs = std::filesystem;

namespace {

struct Inputs {
  std::vector<std::pair<dev_t, ino_t>> ids; // inputs that exist, by file identity
  std::vector<fs::path> missing;            // inputs that do not exist, by absolute path
};

Inputs g_inputs;

std::string trimmed(std::string_view name) {
  return std::string(name.substr(0, static_cast<std::size_t>(rl::len_trim(name))));
}

fs::path absolute_path(const std::string &name) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
  return ec ? fs::absolute(name, ec).lexically_normal() : p;
}

} // namespace

void protect_inputs(std::string_view param_file, const RunSettings &rs, const HeaderTable &hdrs) {
  std::vector<std::string> names = {trimmed(param_file), trimmed(rs.climate_file),
                                    trimmed(rs.coord_file), trimmed(rs.header_file)};
  // The chronology reader opens "!CC.crns", or "CC.crns" when that is missing.
  for (const std::string &site : hdrs.sites) {
    const std::string code = rl::fixlen(site, 2);
    for (const std::string &f : {"!" + code + ".crns", code + ".crns"})
      if (std::find(names.begin(), names.end(), trimmed(f)) == names.end())
        names.push_back(trimmed(f));
  }
  g_inputs = {};
  for (const std::string &n : names) {
    if (n.empty())
      continue;
    struct stat sb {};
    if (::stat(n.c_str(), &sb) == 0)
      g_inputs.ids.emplace_back(sb.st_dev, sb.st_ino);
    else
      g_inputs.missing.push_back(absolute_path(n));
  }
}

bool is_input_file(std::string_view name_in) {
  const std::string name = trimmed(name_in);
  if (name.empty())
    return false;
  struct stat sb {};
  if (::stat(name.c_str(), &sb) == 0)
    return std::find(g_inputs.ids.begin(), g_inputs.ids.end(),
                     std::make_pair(sb.st_dev, sb.st_ino)) != g_inputs.ids.end();
  if (g_inputs.missing.empty())
    return false;
  const fs::path p = absolute_path(name);
  return std::find(g_inputs.missing.begin(), g_inputs.missing.end(), p) != g_inputs.missing.end();
}

void check_result_name(std::string_view name) {
  if (!is_input_file(name))
    return;
  rl::write(rl::console_out, "(/1x,'RESULT FILE WOULD REPLACE AN INPUT FILE OF THE RUN: ',a)",
            trimmed(name));
  throw RunEnd(EndKind::fatal, "a result file would replace an input file");
}

} // namespace vok
