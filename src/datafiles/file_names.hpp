#pragma once
// Names of the per-grid-point result files, and two small text helpers.
//
// A grid-point file name (80 characters, blank-padded; the file name is its text without
// trailing blanks) is built from fixed pieces and numbers written into fields of their own
// width:
//   "GP#" number "_" |lat| F5.2 "N_"/"S_" |lon| F6.2 "E_"/"W_" month "_" DVAR
//   "_" DIST I5 "_" MINS I3 "_" SCREEN I2 "cl_" WGT F4.2 "wgt_" AR-tag filter-tag "_"
//   ["ipt"] "recon.txt" | "boots.txt"
// e.g. GP#7_45.25N_075.50W_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt.
// The grid-point number takes as many digits as it has (1 to 5); the coordinates always
// show two and three integer digits, the leading blanks of their written text being
// turned into zeros; DIST, MINS and SCREEN are zero-padded by their value. A negative
// SCREEN (a correlation threshold) is written as its two digits and "cr_" in place of
// "cl_" (-5 gives "05cr_"), so that no name holds "*" and -5 and 5 differ.
#include <array>
#include <string>
#include <string_view>

namespace vok {

// The thirteen month codes of a run: "JAN".."DEC", then the season code (slot 13).
using MonthCodeTable = std::array<std::string, 13>;

// Name of the reconstruction table of a grid point and month slot.
//  name    out: 80 characters, blank-padded.
//  mcode   month-code table; `mon` (1..13) picks the month code (blanks outside 1..13).
//  igp     grid-point number (its position in the coordinate file); above 99999 the name
//          is "GP#" followed by blanks.
//  lat, lon  decimal degrees; "S_" for a negative latitude, "W_" for a negative longitude.
//  dvar, dist, mins, screen, wgt, armod, hplp  the Test's runtime parameters as read.
//  ipt, power  the point's power-transformation working switch (non-zero when on) and the
//          power of the table: "ipt" is added when the switch is on and power is 1.0.
// The autoregressive tag is "noAR" for ARMOD <= 0 and "AR" for ARMOD >= 1; the filter tag
// "_hp" for HPLP > 0, "_lp" for HPLP < 0, nothing for 0.
void fnrecon(std::string &name, const MonthCodeTable &mcode, int igp, int mon, float lat, float lon,
             std::string_view dvar, int dist, int mins, int screen, float wgt, int ipt, float power,
             int armod, int hplp);

// As fnrecon, ending "boots.txt" (the bootstrap replicate table).
void fnboots(std::string &name, const MonthCodeTable &mcode, int igp, int mon, float lat, float lon,
             std::string_view dvar, int dist, int mins, int screen, float wgt, int ipt, float power,
             int armod, int hplp);

// Names of per-nest diagnostic files (45 characters): "GP#", the grid-point number (1 to
// 4 digits; above 9999 the name stays "GP#"), "_nmod#", the nest number (1 to 3 digits,
// asterisks above 999), then "_crns_", "_nss_", "_pcs_", "_pcnss_" or "_rcw_", the month
// code and ".txt". No caller in the program.
void fncrns(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest);
void fnnss(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest);
void fnpcs(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest);
void fnpcnss(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest);
void fnrcw(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest);

// "GP#<n>_<lat>N_<lon>E_<month>_mod#<nest as 3 digits>_rec.txt" (45 characters).
// No caller in the program.
void fnrec(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest, float lat,
           float lon);

// "GP#<n>_<lat>N_<lon>E_<month>_nested_recon.txt" (45 characters). No caller.
void fnnestrec(std::string &name, const MonthCodeTable &mcode, int igp, int mon, float lat,
               float lon);

// The grid-point file name up to "wgt_", then "boots_dec.txt" (70 characters). No caller.
void fnbootdec(std::string &name, const MonthCodeTable &mcode, int igp, int mon, float lat,
               float lon, std::string_view dvar, int dist, int mins, int screen, float wgt);

// True when `part` can stand in a file name as a piece of it (DVAR, the season code): no
// "/" or "\" (the file would go into another folder) and no control character (a NUL byte
// cuts a name short, others reach the console).
bool name_part_admissible(std::string_view part);

// `text` as a message shows it: each control character in caret notation ("^@" for NUL,
// "^I" for TAB, "^?" for DEL), every other byte as it is.
std::string caret_notation(std::string_view text);

// Sets characters 1..n of `s` to blanks (growing `s` to n characters when shorter);
// n <= 0 does nothing.
void blnkfl(std::string &s, int n);

// Length of the text in characters 1..n of `s` (characters beyond s.size() count as
// blanks). Mode 1: characters before the first blank, or mode 2 when there is none.
// Mode 2: position of the last non-blank, or mode 3 when all are blank. Mode 3:
// characters before the first blank or full stop; with neither, `len` is left as it was.
// Any other mode acts as mode 1. With n <= 0, `len` is left as it was.
void lenstr(std::string_view s, int n, int &len, int mode);

} // namespace vok
