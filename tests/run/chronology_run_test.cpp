// Whole runs on the radius-attempt network with its chronology inputs changed: a header
// line listed twice names one series, which the reader refuses before it is used as two
// predictors.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "attempt";

// The first header line (AB001 Alpha Ridge, the first series of "!AB.crns") repeated as
// line 5: the first grid point selects both, and the reader finds both at line 1 of the
// file. The run stops with the message on the console and in the run listing, in the
// reconstruction run as in the header scan.
TEST(ChronologyRun, DuplicatedHeaderLineStopsTheRun) {
  const std::string message = " > Tree-ring header lines     1 and     5 name one and the same "
                              "series,\n"
                              " > found at line 1 of file !AB.crns:\n"
                              " >     1: AB  AB001 Alpha Ridge\n"
                              " >     5: AB  AB001 Alpha Ridge\n"
                              " > Delete one of the two lines from the header file. Fix it!\n";
  struct Case {
    const char *what;
    const char *input;
  } cases[] = {
      {"reconstruction", "\n\n\n\ny\nparams.txt\n"},
      {"header scan", "\n\ny\n\ny\nparams.txt\n"},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.what);
    ScratchDir dir;
    for (const char *f : {"climate.txt", "coords.txt", "params.txt", "!AB.crns", "CD.crns"})
      fs::copy_file(fixtures / f, dir / f);
    const std::string headers = read_file(fixtures / "headers.txt");
    write_file(dir / "headers.txt", headers + headers.substr(0, headers.find('\n') + 1));
    const auto r = run_program(boot_exe, dir, t.input);
    EXPECT_EQ(r.status, 1);
    // The message, then the blank pause of a validation stop.
    const std::string tail = "\n" + message + " \n";
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    std::string crlf;
    for (char c : message)
      crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string listing = read_file(dir / "PDSI_JJA_00500_001_90cl_1.00wgt_noAR_out.txt");
    ASSERT_GE(listing.size(), crlf.size());
    EXPECT_EQ(listing.substr(listing.size() - crlf.size()), crlf);
  }
}

} // namespace
