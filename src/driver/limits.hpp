#pragma once
// Capacity limits of a build. The two programs are the same code and differ only in the
// limits their main passes to recmain; every array extent and limit test is expressed
// in them.

namespace vok {

struct Limits {
  int mxg;    // grid points read from the coordinate file
  int mxp;    // years of climate data
  int mxy;    // years of tree-ring data
  int mxs;    // tree-ring series times their lags (also header lines)
  int mxtst;  // Tests (runtime parameters lines)
  int mxb;    // bootstrap replications
  int mxnest; // nests
};

// vokrecon_boot: with the maximum-entropy bootstrap.
inline constexpr Limits boot_limits{50, 180, 2100, 600, 30, 300, 150};
// vokrecon_field: many grid points and chronologies, no bootstrap.
inline constexpr Limits field_limits{6000, 180, 2100, 3000, 30, 0, 200};

} // namespace vok
