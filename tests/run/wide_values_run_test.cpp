// Whole runs of the example network (examples/network, grid point 1 alone, NBOOT 0) with
// the largest values the run accepts in the echoes of the season's divisor, MINC and the
// spline periods: each is written in a field widened for it, never as asterisks, while
// ordinary values keep their fields.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::split_crlf;
using vok::test::write_file;

// Each case reads the example's files from this directory and writes only into its own scratch
// directory.
const std::string boot_exe = VOK_BOOT_EXE;
const fs::path example = fs::path(VOK_SOURCE_DIR) / "examples" / "network";

// A runtime parameters line of the example with MINC and HPLP given, NBOOT 0.
std::string runtime_line(int minc, int hplp) {
  char buf[128];
  // The fields are fixed-width: MINC is the fifth field, six columns wide, and HPLP the
  // thirteenth, seven wide. So 999999, 9999999 and -999999 each fill their field exactly, and the
  // whole line is 93 characters, inside the buffer.
  std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 100, 12,
                1851, minc, 0, 2, 90, 2, 2, 2, 1.0, hplp, 0);
  return buf;
}

// Splits at newlines only, so a carriage return would stay on the end of a line. The whole-line
// comparisons below would then miss it.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

TEST(WideValuesRun, EchoesShowAcceptedValuesInFull) {
  // mask, hipass and stab replace whole lines of the example's parameter file. Each line in tests
  // is a runtime line, and each is expected to produce its own echoes. That is why the second case
  // looks for MINC 999999 and MINC 100 both. It also expects the negative HPLP to be echoed as a
  // low-pass period of 999999.
  struct Case {
    const char *what;
    std::string mask, hipass, stab; // lines 11, 16 and 18 of the parameter file
    std::vector<std::string> tests;
    std::vector<std::string> console, listing; // lines that must appear, in full
  } cases[] = {
      {"ordinary values",
       "00000113",
       "10",
       "100",
       {runtime_line(5, 10)},
       {" tmo,ism,iem,nmo:    8   6   8   3  3.0",
        " Spline hi-pass filtering applied to tree rings:    10 years",
        " Stabilized reconstruction variance using a  100-yr spline.",
        " Spline high-pass filtering is applied:    10 years"},
       {" SPLINE VARIANCE STABILIZATION APPLIED TO THE RECONSTRUCTIONS:  100YRS",
        "   ==> FILE SY.crns   OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.5",
        "   ==> SPLINE 50% FREQUENCY RESPONSE:   10 YEARS"}},
      {"the largest values",
       "000000000111111111113",
       "123456",
       "12345",
       {runtime_line(999999, 9999999), runtime_line(100, -999999)},
       {" tmo,ism,iem,nmo:   21  10  21  12  12.0",
        " Spline hi-pass filtering applied to tree rings: 123456 years",
        " Stabilized reconstruction variance using a 12345-yr spline.",
        " Spline high-pass filtering is applied: 9999999 years",
        " Spline low-pass filtering is applied:  999999 years"},
       {" SPLINE VARIANCE STABILIZATION APPLIED TO THE RECONSTRUCTIONS: 12345YRS",
        "   ==> FILE SY.crns   OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.999999",
        "   ==> FILE SY.crns   OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.100",
        "   ==> SPLINE 50% FREQUENCY RESPONSE: 123456 YEARS",
        "   ==> SPLINE 50% FREQUENCY RESPONSE: 9999999 YEARS",
        "   ==> SPLINE 50% FREQUENCY RESPONSE: 999999 YEARS"}},
  };
  // Every case starts from a fresh scratch directory, so listings from an earlier case cannot
  // satisfy a later one.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const char *f : {"climate.txt", "headers.txt", "SY.crns"})
      fs::copy_file(example / f, dir / f);
    std::string coords;
    // The first line of coords.txt is copied unchanged. Every later line has its last character
    // replaced by a space, and each line is re-ended with CRLF.
    for (const std::string &l : split_crlf(read_file(example / "coords.txt")))
      coords += (coords.empty() ? l : l.substr(0, l.size() - 1) + " ") + "\r\n";
    write_file(dir / "coords.txt", coords);
    write_file(dir / "params.txt",
               edited_params(example / "params.txt", {{11, c.mask}, {16, c.hipass}, {18, c.stab}},
                             c.tests));
    // The example's answers file is passed to run_program as the program's input text.
    const auto r = run_program(boot_exe, dir, read_file(example / "answers.txt"));
    // A non-zero status stops the case and prints the console output, since none of the echo
    // checks would mean anything.
    ASSERT_EQ(r.status, 0) << r.out;

    const auto console = lines_of(r.out);
    std::vector<std::string> listing;
    // Every file whose name ends in _out.txt is gathered into one listing, in directory order; the
    // checks below only ask whether a line is present.
    for (const auto &e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().ends_with("_out.txt"))
        for (const std::string &l : split_crlf(read_file(e.path())))
          listing.push_back(l);
    // Guards against a run that wrote no listing, which would otherwise pass the asterisk check
    // trivially.
    ASSERT_FALSE(listing.empty());
    // Matches whole lines exactly, so a value printed in a field of a different width fails the
    // check.
    const auto has = [](const std::vector<std::string> &lines, const std::string &l) {
      return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    for (const std::string &l : c.console)
      EXPECT_TRUE(has(console, l)) << l << "\n" << r.out;
    for (const std::string &l : c.listing)
      EXPECT_TRUE(has(listing, l)) << l;
    // Scans every listing line, not just the expected ones, so an overflowed field anywhere fails
    // the case.
    for (const std::string &l : listing)
      EXPECT_EQ(l.find("**"), std::string::npos) << l;
  }
}

} // namespace
