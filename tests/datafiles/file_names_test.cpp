// Names of the per-grid-point result files and the two text helpers.
#include "datafiles/file_names.hpp"

#include <string>

#include <gtest/gtest.h>

#include "datafiles/record_layer.hpp"

namespace {

using vok::MonthCodeTable;

// Month codes indexed from 1: a month of 1 gives "JAN", 12 gives "DEC" and 13 gives "JJA", as the
// expected names below show.
const MonthCodeTable codes = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
                              "AUG", "SEP", "OCT", "NOV", "DEC", "JJA"};

// Cuts the blank padding after the last non-blank character, so a padded 80-character name can be
// compared with the short expected text.
std::string trimmed(const std::string &s) {
  return s.substr(0, static_cast<std::size_t>(vok::rl::len_trim(s)));
}

// One row per call of fnrecon or fnboots; name holds the expected text once the trailing blanks
// are cut.
struct NameCase {
  int igp, mon;
  float lat, lon;
  const char *dvar;
  int dist, mins, screen;
  float wgt;
  // "ipt" is written only when ipt is 1 and power is 1.0: row 24, with ipt 1 but power 0.5, and
  // row 25, with ipt 0, carry no "ipt".
  int ipt;
  float power;
  // The table shows that any positive armod writes "AR" (both 1 and 2 do) while 0 or -1 writes
  // "noAR"; a positive hplp adds "_hp", a negative one "_lp" and 0 adds nothing.
  int armod, hplp;
  int boots; // 1: fnboots, 0: fnrecon
  const char *name;
};

// Rows from tests/oracles/result_tables_oracle.f90 (a gfortran transcription of the name
// layout): the layout's own example and its filtered back-transformed variant, the widths
// of the grid-point number, 0.125-degree coordinates (halves of the last digit round to
// even), southern and western points, coordinates whose written text carries the padding
// (9.996 gives 10.00), the settings fields (a negative SCREEN written as "cr") and the
// "ipt" rule.
const NameCase name_cases[] = {
    // clang-format off
// BEGIN name_cases
    {7, 13, 45.25f, -75.5f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#7_45.25N_075.50W_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {7, 13, 45.25f, -75.5f, "PDSI", 500, 10, 95, 1.0f, 1, 1.0f, 0, 20, 0, "GP#7_45.25N_075.50W_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_hp_iptrecon.txt"},
    {10000, 13, 45.25f, -75.5f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#10000_45.25N_075.50W_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {99999, 1, 45.25f, -75.5f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 1, "GP#99999_45.25N_075.50W_JAN_PDSI_00500_010_95cl_1.00wgt_noAR_boots.txt"},
    {100000, 13, 45.25f, -75.5f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#"},
    {12, 13, 0.125f, 0.125f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#12_00.12N_000.12E_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {13, 13, 45.125f, -100.375f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#13_45.12N_100.38W_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {14, 13, -33.875f, -70.625f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#14_33.88S_070.62W_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {15, 13, 5.25f, 7.5f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#15_05.25N_007.50E_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {16, 13, 9.996f, 9.996f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#16_10.00N_010.00E_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {17, 13, -9.994f, -99.996f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#17_09.99S_100.00W_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {18, 13, 0.0f, 0.0f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#18_00.00N_000.00E_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {19, 13, -0.5f, -0.004f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 0, 0, 0, "GP#19_00.50S_000.00W_JJA_PDSI_00500_010_95cl_1.00wgt_noAR_recon.txt"},
    {20, 1, 45.25f, 75.5f, "PDS ", 5, 5, -5, 0.5f, 0, 1.0f, 1, 3, 0, "GP#20_45.25N_075.50E_JAN_PDS _000 5_005_05cr_0.50wgt_AR_hp_recon.txt"},
    {21, 12, 45.25f, 75.5f, "SCPD", 2500, 100, 5, 2.25f, 0, 1.0f, -1, -4, 1, "GP#21_45.25N_075.50E_DEC_SCPD_02500_100_05cl_2.25wgt_noAR_lp_boots.txt"},
    {22, 13, 45.25f, 75.5f, "PDSI", 99, 10, 90, 1.0f, 0, 1.0f, 2, 0, 0, "GP#22_45.25N_075.50E_JJA_PDSI_00099_010_90cl_1.00wgt_AR_recon.txt"},
    {26, 13, 45.25f, 75.5f, "PDSI", 500, 10, -30, 0.0f, 0, 1.0f, 0, 0, 0, "GP#26_45.25N_075.50E_JJA_PDSI_00500_010_30cr_0.00wgt_noAR_recon.txt"},
    {27, 13, 45.25f, 75.5f, "PDSI", 500, 10, -5, 1.0f, 0, 1.0f, 0, 0, 1, "GP#27_45.25N_075.50E_JJA_PDSI_00500_010_05cr_1.00wgt_noAR_boots.txt"},
    {28, 13, 45.25f, 75.5f, "PDSI", 500, 10, 5, 1.0f, 0, 1.0f, 0, 0, 1, "GP#28_45.25N_075.50E_JJA_PDSI_00500_010_05cl_1.00wgt_noAR_boots.txt"},
    {23, 13, 45.25f, -75.5f, "PDSI", 500, 10, 95, 1.0f, 1, 1.0f, 1, -20, 1, "GP#23_45.25N_075.50W_JJA_PDSI_00500_010_95cl_1.00wgt_AR_lp_iptboots.txt"},
    {24, 13, 45.25f, -75.5f, "PDSI", 500, 10, 95, 1.0f, 1, 0.5f, 1, -20, 0, "GP#24_45.25N_075.50W_JJA_PDSI_00500_010_95cl_1.00wgt_AR_lp_recon.txt"},
    {25, 13, 45.25f, -75.5f, "PDSI", 500, 10, 95, 1.0f, 0, 1.0f, 1, -20, 0, "GP#25_45.25N_075.50W_JJA_PDSI_00500_010_95cl_1.00wgt_AR_lp_recon.txt"},
// END name_cases
    // clang-format on
};

// A grid-point number of 100000 does not fit the field, so the whole expected name is just "GP#"
// with blanks after it.
TEST(FileNames, GridPointNamesAsATable) {
  for (const NameCase &c : name_cases) {
    // The string starts out non-empty, so the test can check that each call replaces the old text
    // rather than appending to it.
    std::string name = "stale text from an earlier call";
    if (c.boots)
      vok::fnboots(name, codes, c.igp, c.mon, c.lat, c.lon, c.dvar, c.dist, c.mins, c.screen, c.wgt,
                   c.ipt, c.power, c.armod, c.hplp);
    else
      vok::fnrecon(name, codes, c.igp, c.mon, c.lat, c.lon, c.dvar, c.dist, c.mins, c.screen, c.wgt,
                   c.ipt, c.power, c.armod, c.hplp);
    // Every name, including the cut-short "GP#" one, comes back blank-padded to exactly 80
    // characters.
    EXPECT_EQ(name.size(), 80u) << c.name;
    EXPECT_EQ(trimmed(name), c.name) << "gp " << c.igp;
  }
}

// The per-nest names come back 45 characters long and the decadal bootstrap name 70, each
// blank-padded after its text.
TEST(FileNames, PerNestAndDecadalVariants) {
  struct Case {
    const char *what;
    std::string name;
    std::size_t len;
    const char *expected;
  };
  // Each lambda starts from an empty string and returns it as the call filled it, so the table
  // rows can be built inline.
  auto crns = [](int igp, int mon, int nest) {
    std::string s;
    vok::fncrns(s, codes, igp, mon, nest);
    return s;
  };
  auto nss = [](int igp, int mon, int nest) {
    std::string s;
    vok::fnnss(s, codes, igp, mon, nest);
    return s;
  };
  auto pcs = [](int igp, int mon, int nest) {
    std::string s;
    vok::fnpcs(s, codes, igp, mon, nest);
    return s;
  };
  auto pcnss = [](int igp, int mon, int nest) {
    std::string s;
    vok::fnpcnss(s, codes, igp, mon, nest);
    return s;
  };
  auto rcw = [](int igp, int mon, int nest) {
    std::string s;
    vok::fnrcw(s, codes, igp, mon, nest);
    return s;
  };
  auto rec = [](int igp, int mon, int nest, float lat, float lon) {
    std::string s;
    vok::fnrec(s, codes, igp, mon, nest, lat, lon);
    return s;
  };
  auto nestrec = [](int igp, int mon, float lat, float lon) {
    std::string s;
    vok::fnnestrec(s, codes, igp, mon, lat, lon);
    return s;
  };
  auto bootdec = [](int igp, int mon, float lat, float lon, int dist) {
    std::string s;
    vok::fnbootdec(s, codes, igp, mon, lat, lon, "PDSI", dist, 10, 95, 1.0f);
    return s;
  };
  // Nest numbers are written unpadded in the crns, nss, pcs and pcnss names, where 1000 becomes
  // "***", but as three zero-padded digits after "mod#" in rec names (3 gives "003"). A grid-point
  // number of 10000 in rcw, or 100000 in nestrec, leaves only "GP#". For example -9.996 is written
  // as "10.00S" and 179.875 as "179.88E".
  const Case cases[] = {
      {"crns", crns(7, 13, 3), 45, "GP#7_nmod#3_crns_JJA.txt"},
      {"nss, four digits", nss(1234, 1, 12), 45, "GP#1234_nmod#12_nss_JAN.txt"},
      {"pcs", pcs(10, 2, 150), 45, "GP#10_nmod#150_pcs_FEB.txt"},
      {"pcnss, nest too wide", pcnss(7, 13, 1000), 45, "GP#7_nmod#***_pcnss_JJA.txt"},
      {"rcw, five digits", rcw(10000, 13, 1), 45, "GP#"},
      {"rec", rec(7, 13, 3, 45.25f, -75.5f), 45, "GP#7_45.25N_075.50W_JJA_mod#003_rec.txt"},
      {"rec, two-digit nest", rec(7, 12, 42, 5.25f, 7.5f), 45,
       "GP#7_05.25N_007.50E_DEC_mod#042_rec.txt"},
      {"rec, three-digit nest", rec(7, 13, 150, 45.25f, -75.5f), 45,
       "GP#7_45.25N_075.50W_JJA_mod#150_rec.txt"},
      {"nestrec, widest", nestrec(99999, 13, -9.996f, 179.875f), 45,
       "GP#99999_10.00S_179.88E_JJA_nested_recon.txt"},
      {"nestrec, too many digits", nestrec(100000, 13, 1.0f, 1.0f), 45, "GP#"},
      {"bootdec", bootdec(7, 13, 45.25f, -75.5f, 500), 70,
       "GP#7_45.25N_075.50W_JJA_PDSI_00500_010_95cl_1.00wgt_boots_dec.txt"},
      {"bootdec, widest", bootdec(99999, 13, -9.996f, -99.996f, 5), 70,
       "GP#99999_10.00S_100.00W_JJA_PDSI_000 5_010_95cl_1.00wgt_boots_dec.txt"},
  };
  // Both the padded length and the trimmed text are checked, and the row label names any case that
  // fails.
  for (const Case &c : cases) {
    EXPECT_EQ(c.name.size(), c.len) << c.what;
    EXPECT_EQ(trimmed(c.name), c.expected) << c.what;
  }
}

// Lenstr sets len according to mode, looking only at the first n characters. Mode 2 finds the last
// non-blank one. Mode 3 finds the position before the first full stop or blank. Mode 1, and any
// unknown mode, finds the position before the first blank, or the last non-blank when there is no
// blank.
TEST(TextHelpers, Lenstr) {
  struct Case {
    const char *s;
    // An expected value of -7 means len should keep the value it had before the call.
    int n, mode, expected; // -7: left as it was
  };
  const Case cases[] = {
      {"ab cd", 5, 1, 2},   // before the first blank
      {"abcd", 4, 1, 4},    // no blank: last non-blank
      {"abcdef", 3, 1, 3},  // only characters 1..n count
      {"   ", 3, 1, 0},     // leading blank
      {"ab cd", 5, 9, 2},   // unknown mode acts as mode 1
      {"ab cd  ", 7, 2, 5}, // last non-blank
      {"ab", 5, 2, 2},      // characters past the text are blanks
      {"     ", 5, 2, 0},   // all blank: mode 3, blank in column 1
      {"ab.cd e", 7, 3, 2}, // before a full stop
      {"abc d.e", 7, 3, 3}, // before a blank
      {"abcd", 4, 3, -7},   // neither: unchanged
      {"abcd", 0, 1, -7},   // n of 0: unchanged
  };
  for (const Case &c : cases) {
    // -7 is outside every valid result, so a case that leaves len alone shows up as -7.
    int len = -7;
    // For example, "ab cd" with n 5 in mode 1 stops before the blank in column 3, so len becomes
    // 2.
    vok::lenstr(c.s, c.n, len, c.mode);
    EXPECT_EQ(len, c.expected) << '"' << c.s << "\" n " << c.n << " mode " << c.mode;
  }
}

// Blnkfl overwrites the first n characters with blanks and leaves the rest as they are.
TEST(TextHelpers, Blnkfl) {
  std::string s = "abcdef";
  vok::blnkfl(s, 4);
  EXPECT_EQ(s, "    ef");
  // An n of 0 leaves the text unchanged.
  vok::blnkfl(s, 0);
  EXPECT_EQ(s, "    ef");
  std::string t = "ab";
  // When n is larger than the text, the result is n blanks: "ab" with n 5 becomes five blanks,
  // which lengthens the string.
  vok::blnkfl(t, 5);
  EXPECT_EQ(t, "     ");
}

} // namespace
