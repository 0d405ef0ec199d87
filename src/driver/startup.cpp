/*
 * Runs the start-up dialogue of a run: it sets the shared run state to its starting values, shows
 * the capacity limits and asks the opening questions on the console. Every reply is one character
 * read through the record layer. A reply that ends the run is thrown as a RunEnd and not returned,
 * so startup returns only when the run goes on, with its run mode chosen. init_run_state runs
 * first so the questions work on a freshly reset state, and choosing to create headers always ends
 * the run after mkhdrs reports its count.
 */
#include "driver/startup.hpp"

#include <filesystem>
#include <string>

#include "datafiles/header_line.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace {

// Reads a one-character reply: the first character of the line, blank for an empty
// line. The end of input ends the run inside the record layer.
char read_answer() {
  std::string ans(1, ' ');
  // The target string has length 1 and the CharVar length is 1, so at most the first character of
  // the line is kept.
  rl::read(rl::console_in, "(a)", rl::CharVar{&ans, 1});
  return ans.empty() ? ' ' : ans[0];
}

// Asks one of the scan questions (default no); "/" quits the run at once.
bool ask_scan(std::string_view prompt_fmt) {
  rl::write(rl::console_out, prompt_fmt);
  char a = read_answer();
  // The slash is tested before yes, so it ends the run with a quit whatever else the scan
  // questions would do.
  if (a == '/')
    throw RunEnd(EndKind::quit);
  return a == 'Y' || a == 'y';
}

const char *const month_names[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

} // namespace

void init_run_state(RunState &st) {
  // Fixed starting seeds, the same for every run. The bootstrap draws advance them from here.
  st.seeds = SeedBlock{12848, 13079, 22085};
  for (int m = 0; m < 12; ++m)
    st.month_codes[m] = month_names[m];
  st.month_codes[12] = std::string(3, ' ');
  st.run_mode = mode_reconstruct;
}

// Welcome box: one format of 22 lines after an empty one, each 85 characters after a
// blank column; the six limits (mxnest is not shown) each as i6.
void write_welcome_box(const Limits &lim) {
  // The lambda builds the format string once, on the first call, and keeps it in a static; later
  // calls reuse it.
  static const std::string fmt = [] {
    const std::string stars = "1x,'" + std::string(85, '*') + "'";
    const std::string blank = "1x,'**" + std::string(81, ' ') + "**'";
    auto text = [](std::string_view s) { return "1x,'" + std::string(s) + "'"; };
    auto limit = [](std::string_view s) { return "1x,'" + std::string(s) + "',i6,5x,'   **'"; };
    const std::string lines[] = {
        stars,
        stars,
        blank,
        text("**      Welcome to Vokstad Gridfield Analyst (VOK_r4k1m7x_ZADovi) - 03/15/2001"
             "     **"),
        blank,
        text("**   A program for producing fully nested reconstructions of gridded climate data"
             "  **"),
        text("**   with parametric prediction intervals or optionally (if you have enough time)"
             "  **"),
        text("**   semi-parametric prediction intervlas based on the maximum entropy bootstrap"
             "   **"),
        blank,
        text("**        My answer to the spatial reconstruction of climate from tree rings"
             "       **"),
        blank,
        text("**              The program dimensions are currently set as follows:"
             "               **"),
        blank,
        limit("**         mxg  (maximum number of grid coordinants to read in)     ="),
        limit("**         mxp  (maximum number of climate data years to read in)   ="),
        limit("**         mxy  (maximum number of years of tree-ring data to use)  ="),
        limit("**         mxs  (maximum number of tree-ring series x their lags)   ="),
        limit("**        mxtst (maximum number of ensemble members to produce)     ="),
        limit("**         mxb  (maximum number of ZAdovistrap replications)        ="),
        blank,
        stars,
        stars};
    // Every line gets a leading "/", so each one starts a new record. The slash before the first
    // line gives the empty line above the box, e.g. "(/1x,'***…'/1x,'***…'…)".
    std::string f = "(";
    for (const std::string &l : lines)
      f += "/" + l;
    return f + ")";
  }();
  // The six integers fill the six i6 edits in the order of the six limit lines.
  rl::write(rl::console_out, fmt, lim.mxg, lim.mxp, lim.mxy, lim.mxs, lim.mxtst, lim.mxb);
}

// Header-layout box: 24 lines of 85 characters framed by asterisks, in one format.
void write_header_layout_box() {
  static const std::string fmt = [] {
    const char *const lines[] = {
        nullptr, // row of asterisks
        "",      // framed blank line
        "  Before proceeding now, have you constructed your tree-ring headers correctly as  ",
        "  the program requires? Here is what a typical tree-ring header MUST look like:    ",
        "",
        "  PK    CHP1JU   JUEX   1640  1993   36 20    74 02   CHAPROT CHAP1 VARNO JUNIPER  ",
        "",
        "  where:                                                                           ",
        "         PK   is the location code of the chronology (e.g. country, state)         ",
        "       CHP1JU is the tree-ring chronology site id code                             ",
        "        JUEX  is the four letter tree species abbreviation                         ",
        "        1640  is the first year of the chronology                                  ",
        "        1993  is the last year of the chronology                                   ",
        "       36 20  is the latitude in degrees and minutes of the site location          ",
        "       74 02  is the longitude in degrees and minutes of the site location         ",
        "      CHAPROT ... is the tree-ring chronology site name (max 47 characters)        ",
        "",
        "  If the answer is NO, you must do this before running the program by creating a   ",
        "  list file of all headers of all chronologies organized by geographic location    ",
        "  and these headers must be identical to the headers of the chronologies read in.  ",
        "  The program will check the headers in the list file for spacing and read format  ",
        "  errors. If any are found, the program will not run until you fix those errors.   ",
        "",
        nullptr};
    std::string f = "(";
    for (const char *l : lines) {
      std::string body;
      // A null entry becomes a full row of 85 asterisks. An empty entry becomes a framed blank: 83
      // blanks between two asterisks. Any other text is placed between two asterisks.
      if (l == nullptr)
        body = std::string(85, '*');
      else if (*l == '\0')
        body = "*" + std::string(83, ' ') + "*";
      else
        body = std::string("*") + l + "*";
      f += "/1x,'" + body + "'";
    }
    f += ")";
    return f;
  }();
  rl::write(rl::console_out, fmt);
}

void startup(RunState &st) {
  init_run_state(st);
  write_welcome_box(st.lim);

  rl::write(rl::console_out,
            "(/1x,'Have you read this? Is your VOK run the right size to fit? <y>/n: ',$)");
  char a = read_answer();
  // An empty reply takes the default, yes.
  if (a == ' ')
    a = 'y';
  // Unlike the scan questions, a slash here ends the run as a normal end, not a quit.
  if (a == 'N' || a == 'n' || a == '/')
    throw RunEnd(EndKind::normal);

  write_header_layout_box();
  rl::write(rl::console_out,
            "(/1x,'Okay, have you carefully read this stuff above? If you are a NEWBIE, you "
            "better!')");

  st.run_mode = mode_reconstruct;
  // The default here is no: only Y or y creates headers.
  rl::write(rl::console_out, "(/1x,'Create tree-ring chronology headers now? y/<n>',t50,'==> ',$)");
  a = read_answer();
  // create_headers_and_end never returns; it ends the run by throwing.
  if (a == 'Y' || a == 'y')
    create_headers_and_end();

  // A yes to the second scan question overrides a yes to the first.
  if (ask_scan("(1x,'Scan headers against the chronologies? y/<n>',t50,'==> ',$)"))
    st.run_mode = mode_scan_headers;
  // This question is asked even after a yes to the first, and its yes overwrites the mode set
  // there.
  if (ask_scan("(1x,'Scan chronology climate correlations? y/<n>',t50,'==> ',$)"))
    st.run_mode = mode_scan_correlations;
}

void create_headers_and_end() {
  rl::write(rl::console_out,
            "(/1x,'You also have to put these headers on each top of their respective "
            "chronologies')");
  rl::write(rl::console_out,
            "(1x,'and all chronologies with the same location code (e.g. PK) go into the same "
            "file.')");
  rl::write(rl::console_out,
            "(/1x,'After doing so, you can rerun the VOK program and create the parmeters "
            "file.')");
  int nhdrs = 0;
  // mkhdrs reports the number of headers it created through nhdrs.
  mkhdrs(nhdrs);
  // The message depends on the count and on whether headerfile.txt exists once mkhdrs has
  // returned.
  if (nhdrs == 0 && std::filesystem::exists("headerfile.txt"))
    rl::write(rl::console_out,
              "(/1x,'No headers created. Existing file HEADERFILE.TXT left unchanged')");
  else if (nhdrs == 0)
    rl::write(rl::console_out, "(/1x,'No headers created. Output file HEADERFILE.TXT deleted')");
  else
    rl::write(rl::console_out,
              "(1x,'Number of headers created: ',i3,' and saved in output file HEADERFILE.TXT')",
              nhdrs);
  // Thrown whether or not any header was created, so the run never goes on past header creation.
  throw RunEnd(EndKind::headers_created);
}

} // namespace vok
