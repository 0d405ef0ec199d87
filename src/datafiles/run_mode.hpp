#pragma once
// Run modes chosen by the start-up questions; the chronology reader tells them apart too.

namespace vok {

enum RunMode : int {
  mode_reconstruct = 0,      // fit and reconstruct (default)
  mode_scan_headers = 1,     // list the chronologies within the radius of each grid point
  mode_scan_correlations = 2 // write the screening lists, fit no model
};

} // namespace vok
