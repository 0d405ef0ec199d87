#pragma once
// Run settings: the eighteen fixed lines of the runtime parameter file, read once per
// run and decoded. The Tests read them and take working copies of what they change.
#include <string>

namespace vok {

// Period over which the climate AR model is fitted (line 9 of the parameter file).
enum class ArPeriod {
  calibration, // line 9 is 1: the calibration period (the flag shown as a blank)
  entire,      // line 9 is 2: the entire climate record (the flag shown as "*")
  unset        // before line 9 is read (any other value on it stops the run)
};

struct RunSettings {
  // Lines 1 to 6, blank-padded to the lengths they are read with.
  std::string climate_file;   // 50 characters; open on unit 9 for the whole run
  std::string climate_format; // 40; format of the year lines of the climate field file
  std::string coord_file;     // 50
  std::string coord_format;   // 30; "*" in column 1 reads free-form
  std::string coord_order;    // 6; "latlon" or "lonlat"
  std::string header_file;    // 40

  // Lines 7 and 8.
  int cal_first = 0;
  int cal_last = 0;
  int ver_first = 0;
  int ver_last = 0;

  // Line 9.
  ArPeriod ar_period = ArPeriod::unset;

  // Lines 10 and 11, and the season decoded from them.
  std::string letter_row; // 40 characters
  std::string mask;       // 24 characters
  int tmo = 0;            // non-blank mask positions; above 12, positions 1-12 are the
                          // months of the year before the growth year, 13-24 its own
  int ism = 0;            // first selected mask position (1..24)
  int iem = 0;            // last selected mask position
  int nmo = 0;            // number of selected months
  float divisor = 0.0f;   // nmo for a seasonal mean, 1.0 for a seasonal sum
  std::string season;     // 3-character season code; "MON" asks for the twelve months

  // Lines 12 to 18.
  std::string anomalies;      // 3 characters: "YES" or "NO" and the reply's third character
  int order_choice = 0;       // 1 t=1, 2 AIC, 3 BIC
  std::string backtrack;      // as anomalies
  std::string power;          // as anomalies
  int power_switch = 0;       // 1 when power is "YES"
  int hipass_period = 0;      // high-pass spline period of the tree rings, years
  int hipass_switch = 0;      // 1 when the period is 10 or more
  float min_nest_corr = 0.0f; // 0 to 1
  int stab_period = 0;        // 0 or negative none, else 100 or more years
};

} // namespace vok
