#pragma once
// State of one run that the stages of the driver share: set at start-up, read by the
// later stages. Owned by recmain and passed down explicitly.
#include <array>
#include <string>

#include "datafiles/run_mode.hpp"
#include "driver/limits.hpp"
#include "stats/bootstrap.hpp"

namespace vok {

struct RunState {
  Limits lim{};
  SeedBlock seeds{0, 0, 0}; // set at start-up, advanced by every bootstrap draw
  // Three-letter month codes "JAN".."DEC"; entry 13 (index 12) is the run's season
  // code, blank until the climate mask is decoded.
  std::array<std::string, 13> month_codes{};
  int run_mode = mode_reconstruct;
};

} // namespace vok
