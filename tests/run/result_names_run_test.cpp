// Whole runs with a DVAR that is no name. DVAR begins the name of every result file, so a
// DVAR holding "/", "\", a NUL byte or another control character is refused: in the
// parameter file as a validation stop before the first Test that names the line, in the
// dialogue by asking again. Each run is made in a folder inside a scratch folder, so that a
// file written beside the run folder would be seen.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::count_of;
using vok::test::edited_params;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "tests";
const std::vector<std::string> inputs = {"climate.txt", "coords.txt", "headers.txt", "CO.crns",
                                         "NZ.crns"};
const char *const dialogue_file = "VOK_r4k1m7x_Params_File.txt";

// Line `n` (from 1) of a fixture file, without its line end.
std::string fixture_line(const std::string &file, int n) {
  std::istringstream in(read_file(fixtures / file));
  std::string l;
  for (int i = 0; i < n && std::getline(in, l); ++i) {
  }
  if (!l.empty() && l.back() == '\r')
    l.pop_back();
  return l;
}

// The names in `dir` other than the captured streams.
std::set<std::string> names_in(const fs::path &dir) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("vok_std", 0) != 0)
      names.insert(n);
  }
  return names;
}

// Entries of the root folder whose names a run with DVAR "/" would have written there.
int root_results() {
  int n = 0;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator("/", ec))
    if (e.path().filename().string().rfind("   _", 0) == 0)
      ++n;
  return n;
}

TEST(ResultNamesRun, DvarThatIsNoNameIsRefused) {
  // The fixture's runtime parameters line: DVAR in columns 1-4.
  const std::string line = fixture_line("params.txt", 20);
  struct Case {
    const char *what;
    std::string head; // the start of the file's line, put in place of its first `cut` columns
    std::size_t cut;
    std::string shown; // DVAR as the refusal shows it
    std::string reply; // the reply typed in the dialogue
  } cases[] = {
      {"a path to the folder above", "../P", 4, "../P", "../P"},
      {"a path into a folder", "a/b ", 4, "a/b ", "a/b"},
      {"the root folder", "/   ", 4, "/   ", "/"},
      {"a NUL byte", std::string("P\0SI", 4), 4, "P^@SI", std::string("P\0SI", 4)},
      // In the file the TAB expands to blanks up to column 8, so the fields stay in place.
      {"a tab", "P\t", 8, "P^I", "PD\tI"},
  };
  const int root_before = root_results();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool dialogue : {false, true}) {
      SCOPED_TRACE(dialogue ? "dialogue" : "parameter file");
      ScratchDir outer;
      const fs::path run = outer.path() / "run";
      fs::create_directory(run);
      for (const std::string &f : inputs)
        fs::copy_file(fixtures / f, run / f);
      std::set<std::string> expected(inputs.begin(), inputs.end());
      vok::test::RunResult r;
      if (!dialogue) {
        // A good line, a blank line and the line at fault: line 22 of the file, Test 2.
        write_file(run / "params.txt", edited_params(fixtures / "params.txt", {},
                                                     {line, "", c.head + line.substr(c.cut)}));
        expected.insert("params.txt");
        r = run_program(boot_exe, run, "\n\n\n\ny\nparams.txt\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("\n Inadmissible DVAR \"" + c.shown +
                             "\" on line 22 of params.txt.\n"
                             " DVAR begins every result file name: no /, \\ or control "
                             "characters. Fix it!\n \n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(count_of(r.out, "\n Test:   2    "), 1) << r.out;
        EXPECT_EQ(count_of(r.out, "\n Test:   1    "), 0) << r.out;
      } else {
        // The fixed lines, the DVAR, then the end of input at the question asked again.
        const std::string fixed = "climate.txt\n(1x,i4,12f7.2)\ncoords.txt\n(f9.2,f8.2,1x,a1)\n1\n"
                                  "headers.txt\n1941\n1960\n1921\n1940\n1\n00000113\n"
                                  "\n\n\n\n\n0.5\n\n";
        r = run_program(boot_exe, run, "\n\n\n\nn\n" + fixed + c.reply + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(count_of(r.out, "\n The climate variable begins every result file name: no "
                                  "/, \\ or control\n characters. Try again.\n"),
                  1)
            << r.out;
        EXPECT_EQ(count_of(r.out, " Enter 4 char climate variable, like PDSI"), 2) << r.out;
        EXPECT_EQ(count_of(r.out, "End of input: no reply to the question, run ended."), 1);
        // The dialogue did not end: its file never took its name, and no temporary is left
        // (the names are checked below).
        EXPECT_FALSE(fs::exists(run / dialogue_file));
      }
      EXPECT_EQ(names_in(run), expected);
      EXPECT_EQ(names_in(outer.path()), std::set<std::string>{"run"});
    }
  }
  EXPECT_EQ(root_results(), root_before);
}

} // namespace
