// Whole-program runs of the start-up: welcome box, run-mode questions, header creation
// and the ways these end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

using vok::test::count_of;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const std::string field_exe = VOK_FIELD_EXE;

const std::string exit_pause = "*** Exit VOK_r4k1m7x_ZADovi ***";
const std::string eof_message = "End of input: no reply to the question, run ended.";
const std::string layout_box_line =
    " *  PK    CHP1JU   JUEX   1640  1993   36 20    74 02   CHAPROT CHAP1 VARNO JUNIPER  *\n";
const std::string create_prompt = " Create tree-ring chronology headers now? y/<n>  ==> ";
const std::string scan_headers_prompt = " Scan headers against the chronologies? y/<n>    ==> ";
const std::string scan_corr_prompt = " Scan chronology climate correlations? y/<n>     ==> ";
const std::string param_prompt = " Use an existing run time parameters file? <y>/n";

// The welcome box and the first question as the console shows them; the six limit lines
// are given whole (reference: tests/oracles/welcome_box.f90).
std::string welcome(const std::vector<std::string> &limit_lines) {
  const std::string stars(85, '*');
  const std::string blank = "**" + std::string(81, ' ') + "**";
  std::vector<std::string> lines = {
      stars,
      stars,
      blank,
      "**      Welcome to Vokstad Gridfield Analyst (VOK_r4k1m7x_ZADovi) - 03/15/2001     **",
      blank,
      "**   A program for producing fully nested reconstructions of gridded climate data  **",
      "**   with parametric prediction intervals or optionally (if you have enough time)  **",
      "**   semi-parametric prediction intervlas based on the maximum entropy bootstrap   **",
      blank,
      "**        My answer to the spatial reconstruction of climate from tree rings       **",
      blank,
      "**              The program dimensions are currently set as follows:               **",
      blank};
  lines.insert(lines.end(), limit_lines.begin(), limit_lines.end());
  lines.insert(lines.end(), {blank, stars, stars});
  std::string s = "\n";
  for (const std::string &l : lines)
    s += " " + l + "\n";
  s += "\n Have you read this? Is your VOK run the right size to fit? <y>/n: ";
  return s;
}

TEST(StartupRun, WelcomeBoxOfEachBuild) {
  struct Build {
    std::string exe;
    std::vector<std::string> limit_lines;
  } builds[] = {
      {boot_exe,
       {"**         mxg  (maximum number of grid coordinants to read in)     =    50        **",
        "**         mxp  (maximum number of climate data years to read in)   =   180        **",
        "**         mxy  (maximum number of years of tree-ring data to use)  =  2100        **",
        "**         mxs  (maximum number of tree-ring series x their lags)   =   600        **",
        "**        mxtst (maximum number of ensemble members to produce)     =    30        **",
        "**         mxb  (maximum number of ZAdovistrap replications)        =   300        **"}},
      {field_exe,
       {"**         mxg  (maximum number of grid coordinants to read in)     =  6000        **",
        "**         mxp  (maximum number of climate data years to read in)   =   180        **",
        "**         mxy  (maximum number of years of tree-ring data to use)  =  2100        **",
        "**         mxs  (maximum number of tree-ring series x their lags)   =  3000        **",
        "**        mxtst (maximum number of ensemble members to produce)     =    30        **",
        "**         mxb  (maximum number of ZAdovistrap replications)        =     0        **"}},
  };
  for (const Build &b : builds) {
    SCOPED_TRACE(b.exe);
    ScratchDir dir;
    const auto r = run_program(b.exe, dir, "n\n");
    const std::string expected = welcome(b.limit_lines);
    ASSERT_GE(r.out.size(), expected.size()) << r.out;
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
  }
}

// The first question: "n", "N" and "/" take the normal end at once; any other reply,
// an empty one included, goes on to the header-layout box and the run-mode questions.
TEST(StartupRun, FirstQuestion) {
  struct Case {
    std::string input;
    bool goes_on;
  } cases[] = {{"n\n", false}, {"N\n", false}, {"/\n", false}, {"no thanks\n", false},
               {"\n", true},   {"y\n", true},  {"x\n", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    ScratchDir dir;
    // Blank replies to the three run-mode questions, when they come, then "/" at the
    // parameter-file question.
    const auto r = run_program(boot_exe, dir, c.input + "\n\n\n/\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count_of(r.out, exit_pause), c.goes_on ? 0 : 1) << r.out;
    EXPECT_EQ(count_of(r.out, param_prompt), c.goes_on ? 1 : 0);
    EXPECT_EQ(count_of(r.out, layout_box_line), c.goes_on ? 1 : 0);
    EXPECT_EQ(count_of(r.out, scan_corr_prompt), c.goes_on ? 1 : 0);
    EXPECT_EQ(count_of(r.out, eof_message), 0);
    if (c.goes_on) {
      EXPECT_NE(
          r.out.find("\n Okay, have you carefully read this stuff above? If you are a NEWBIE, "
                     "you better!\n"),
          std::string::npos);
    }
  }
}

// The normal end writes a one-blank line before its pause.
// After the run-mode questions comes the parameter-file question; "/" there quits.
TEST(StartupRun, QuestionsLeadToTheParameterFile) {
  ScratchDir dir;
  const auto r = run_program(boot_exe, dir, "y\nn\nn\nn\n/\n");
  EXPECT_EQ(r.status, 0);
  const auto at = r.out.find(scan_corr_prompt);
  ASSERT_NE(at, std::string::npos);
  const std::string tail = r.out.substr(at + scan_corr_prompt.size());
  EXPECT_NE(tail.find(param_prompt), std::string::npos) << tail;
  EXPECT_EQ(tail.find(exit_pause), std::string::npos) << tail;
}

// "/" at a scan question stops at once: no further question, no exit line or pause.
TEST(StartupRun, SlashAtAScanQuestionQuits) {
  struct Case {
    std::string input;
    int corr_prompts;
  } cases[] = {{"\n\n/\n\n", 0}, {"\n\ny\n/\n", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    ScratchDir dir;
    const auto r = run_program(boot_exe, dir, c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count_of(r.out, scan_headers_prompt), 1);
    EXPECT_EQ(count_of(r.out, scan_corr_prompt), c.corr_prompts);
    EXPECT_EQ(count_of(r.out, "Exit VOK_r4k1m7x_ZADovi"), 0) << r.out;
    EXPECT_EQ(count_of(r.out, eof_message), 0);
  }
}

// A slash at the header-creation question does not quit; yes to both scans asks both and
// goes on to the normal end.
TEST(StartupRun, SlashAtCreateAndYesToBothScans) {
  for (const std::string input : {"\n/\nn\nn\n/\n", "\nn\ny\ny\n/\n", "\n\nY\nY\n/\n"}) {
    SCOPED_TRACE(input);
    ScratchDir dir;
    const auto r = run_program(field_exe, dir, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count_of(r.out, create_prompt), 1);
    EXPECT_EQ(count_of(r.out, scan_headers_prompt), 1);
    EXPECT_EQ(count_of(r.out, scan_corr_prompt), 1);
    EXPECT_EQ(count_of(r.out, param_prompt), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "headerfile.txt"));
  }
}

// End of input at a question ends the run as a quit with one message line and status 1.
TEST(StartupRun, EndOfInputAtAQuestion) {
  for (const std::string input : {"", "\n", "\n\n", "\n\n\n"}) {
    SCOPED_TRACE(input);
    ScratchDir dir;
    const auto r = run_program(boot_exe, dir, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_of(r.out, "\n " + eof_message + "\n"), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "Exit VOK_r4k1m7x_ZADovi"), 0);
  }
}

std::string header_replies(const std::vector<std::string> &replies) {
  std::string s;
  for (const std::string &x : replies)
    s += x + "\n";
  return s;
}

// Two good headers saved, a bad one (first year 12345) rejected, a non-number asked again.
TEST(StartupRun, HeaderCreationSavesTwoLines) {
  ScratchDir dir;
  write_file(dir / "headerfile.txt", "an old file that is replaced\r\n");
  const std::string input = header_replies({"", "y"}) +
                            header_replies({"PK", "CHP1JU", "JUEX", "1640", "1993", "36", "20",
                                            "74", "2", "CHAPROT CHAP1 VARNO JUNIPER"}) +
                            header_replies({"BT", "GAYTTD", "TSDU", "12345", "2003", "27", "35",
                                            "90", "39", "GAYTSHA HEMLOCK"}) +
                            header_replies({"IN", "JAGECD", "CEDE", "abc", "1657", "1990", "-29",
                                            "46", "-79", "10", "JAGESWAR CEDRUS DEODORA"}) +
                            header_replies({"/"});
  const auto r = run_program(boot_exe, dir, input);
  EXPECT_EQ(r.status, 0);

  auto line100 = [](std::string s) {
    s.resize(100, ' ');
    return s + "\r\n";
  };
  EXPECT_EQ(read_file(dir / "headerfile.txt"),
            line100("PK    CHP1JU   JUEX   1640  1993   36 20    74  2   CHAPROT CHAP1 VARNO "
                    "JUNIPER") +
                line100("IN    JAGECD   CEDE   1657  1990  -29 46   -79 10   JAGESWAR CEDRUS "
                        "DEODORA"));

  const std::string &o = r.out;
  EXPECT_NE(o.find(" Okay, again here is what a typical tree-ring header MUST look like:\n"),
            std::string::npos);
  EXPECT_NE(o.find("\n you can add is unlimited by the way.\n"), std::string::npos);
  EXPECT_EQ(count_of(o, " Header number:   1 correctly created and saved in HEADERFILE.TXT\n"), 1);
  EXPECT_EQ(count_of(o, " Header number:   2 correctly created and saved in HEADERFILE.TXT\n"), 1);
  EXPECT_EQ(count_of(o, " Header numeric read error:"), 1);
  EXPECT_EQ(count_of(o, " Header line number      2: BT    GAYTTD   TSDU   ****  2003"), 1);
  EXPECT_EQ(count_of(o, " An error has been detected in your header. Try again or quit!\n"), 1);
  EXPECT_EQ(
      count_of(o, " Number of headers created:   2 and saved in output file HEADERFILE.TXT\n"), 1);
  // The non-number at the first year is asked again: four first-year questions.
  EXPECT_EQ(count_of(o, " Enter the tree-ring chronology first year       ==> "), 4);
  // Code 161 shows as the inverted exclamation mark.
  EXPECT_EQ(count_of(o, " Note that latitudes between 0-90\xC2\xA1S must be negative\n"), 3);
  EXPECT_EQ(count_of(o, " Note that longitudes between 0-180\xC2\xA1W must be negative\n"), 3);
  EXPECT_EQ(count_of(o, "            Enter the degrees     ==> "), 6);
  // The branch ends with a one-blank pause and no exit line.
  EXPECT_EQ(count_of(o, "Exit VOK_r4k1m7x_ZADovi"), 0);
  EXPECT_EQ(count_of(o, scan_headers_prompt), 0);
}

// "headerfile.txt" is replaced only once a line is saved: quitting at once, or at the end
// of input before a line is saved, leaves an existing file byte for byte as it was and
// creates none where there was none; end of input inside the dialogue ends the run as a
// quit, keeping the lines saved.
TEST(StartupRun, HeaderCreationWithNothingSaved) {
  const std::string old_file = "an old header file\r\n";
  struct Case {
    std::string input;
    bool existed;
    int status;
    int saved;
    std::string message;
  } cases[] = {
      {"\ny\n/\n", true, 0, 0,
       "\n No headers created. Existing file HEADERFILE.TXT left unchanged\n"},
      {"\ny\n/\n", false, 0, 0, "\n No headers created. Output file HEADERFILE.TXT deleted\n"},
      {"\ny\nPK\nCHP1JU\n", true, 1, 0, eof_message},
      {"\ny\n" +
           header_replies(
               {"PK", "CHP1JU", "JUEX", "1640", "1993", "36", "20", "74", "2", "CHAPROT"}) +
           "BT\n",
       true, 1, 1, eof_message},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    ScratchDir dir;
    if (c.existed)
      write_file(dir / "headerfile.txt", old_file);
    const auto r = run_program(boot_exe, dir, c.input);
    EXPECT_EQ(r.status, c.status);
    if (c.saved == 0 && c.existed) {
      EXPECT_EQ(read_file(dir / "headerfile.txt"), old_file);
    } else if (c.saved == 0) {
      EXPECT_FALSE(std::filesystem::exists(dir / "headerfile.txt"));
    } else {
      EXPECT_EQ(count_of(read_file(dir / "headerfile.txt"), "\r\n"), c.saved);
      EXPECT_EQ(count_of(read_file(dir / "headerfile.txt"), "old"), 0);
    }
    EXPECT_EQ(count_of(r.out, c.message), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "Exit VOK_r4k1m7x_ZADovi"), 0);
  }
}

} // namespace
