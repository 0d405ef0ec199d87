#include "driver/param_dialogue.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "driver/input_files.hpp"
#include "driver/input_lists.hpp"
#include "driver/run_settings.hpp"
#include "driver/test_setup.hpp"

namespace vok {

namespace {

// Longest console reply looked at; a numeric reply longer than that cannot fit any field.
constexpr int reply_len = 256;

// ---- console ------------------------------------------------------------------------

// Quotes a text as a format literal (an apostrophe is doubled).
std::string literal(std::string_view s) {
  std::string o = "'";
  for (char c : s) {
    o += c;
    if (c == '\'')
      o += '\'';
  }
  return o + "'";
}

// Writes `lines` to the console, each after one blank column; an empty text is an empty
// line. With `empty_first` an empty line comes first.
void show(std::initializer_list<std::string_view> lines, bool empty_first = false) {
  std::string f = "(";
  if (empty_first)
    f += "/";
  bool first = true;
  for (std::string_view l : lines) {
    if (!first)
      f += "/";
    first = false;
    if (!l.empty())
      f += "1x," + literal(l);
  }
  rl::write(rl::console_out, f + ")");
}

// Writes a prompt: the text after one blank column, "==> " at column 55, caret kept.
void prompt(std::string_view text, bool empty_first = false) {
  rl::write(rl::console_out,
            std::string(empty_first ? "(/" : "(") + "1x," + literal(text) + ",t55,'==> ',$)");
}

// The prompt of a question whose choices are listed above it: "==> " alone at column 55.
void choice_prompt() { rl::write(rl::console_out, "(t55,'==> ',$)"); }

// Reads one console line (blank-padded); `tab_column`, when given, receives the column of
// its first TAB as typed (0 for none). At the end of input the record layer ends the run
// (quit_eof).
std::string read_line(int len = reply_len, int *tab_column = nullptr) {
  std::string s(static_cast<std::size_t>(len), ' ');
  const rl::ReadResult r = rl::read(rl::console_in, "(a)", rl::CharVar{&s, len});
  if (tab_column)
    *tab_column = r.tab_column;
  return s;
}

// A one-letter reply: the first character of the line, blank for an empty line.
char read_letter() { return read_line(1)[0]; }

std::string trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos)
    return {};
  std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// Reads a reply free-form as one number into `v`; false when it is not one. A value of
// signs or points only ("-", ".") is no number: it would read as 0.
template <class T> bool parse_number(std::string_view text, T &v) {
  T x{};
  std::vector<rl::FieldState> states;
  const rl::ReadResult r = rl::iread_fields(text, "*", states, &x);
  if (!r.ok() || r.assigned != 1 || states[0] != rl::FieldState::filled)
    return false;
  v = x;
  return true;
}

bool parse_int(std::string_view text, int &v) { return parse_number(text, v); }
bool parse_real(std::string_view text, float &v) { return parse_number(text, v); }

bool read_int(int &v) { return parse_int(read_line(), v); }
bool read_real(float &v) { return parse_real(read_line(), v); }

// True when `v` can be written under an Iw edit descriptor without asterisks.
bool fits(int v, int w) {
  long long hi = 1;
  for (int i = 0; i < w; ++i)
    hi *= 10;
  return v <= hi - 1 && v >= -(hi / 10 - 1);
}

bool is_yes(char c) { return c == 'Y' || c == 'y'; }
bool is_no(char c) { return c == 'N' || c == 'n'; }

// ---- fixed lines ----------------------------------------------------------------------

// Guide: an example of a complete file, each value with the comment it carries.
void write_guide() {
  show({"Here is what an input runtime parameter file looks like as a guide:", ""}, true);
  static constexpr std::string_view example[][2] = {
      {"Kel_PDSI_RegEM_534.txt", "!climate field to reconstruct"},
      {"(1x,i4,12f7.2)", "!climate field read format"},
      {"Kel_PDSI_xy_534.txt", "!climate field grid point lat/lon file"},
      {"(f9.2,f8.2)", "!lat/lon coordinates read format"},
      {"latlon", "!lat/lon coordinates order read in"},
      {"High_Asia_Crns_List.txt", "!tree-ring data header file name"},
      {"1951 1989", "!calibration period first and last years"},
      {"1920 1950", "!verification period first and last years"},
      {"1", "!climate AR model: calib (1) or entire (2)"},
      {"JFMAMJJASONDJFMAMJJASOND:", "!possible climate mask months"},
      {"00000113", "!selected climate mask months"},
      {"NO", "!reconstruct climate data anomalies?"},
      {"2", "!model order choice: t=1:1, AIC:2, BIC:3"},
      {"NO", "!backtrack to best verified model"},
      {"NO", "!adaptive power transformation used"},
      {"0", "!high-pass filter tree rings: 50% spline"},
      {"0.50", "!minimum correlation for consecutive nests"},
      {"0", "!spline stabilize reconstruction variance"},
      {"DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  SCALE  SAVE    "
       "WGT   HPLP   NBOOT",
       "!runtime parameters list"},
      {"PDSI    500    1   1800     5     0      2     90      2      2      2   "
       "0.000      0     300",
       "!runtime parameters used"}};
  for (const auto &e : example)
    rl::write(rl::console_out, "(1x,a,t96,a)", e[0], e[1]);
  show({"This last line of runtime parameters can be repeated for ensemble processing",
        "by varying them as desired. You will be asked for each parameter option now."},
       true);
}

// A text question (file name or format) read into `len` characters. The reply "/" ends
// the run as a quit; a longer reply beginning with "/" is an absolute file name.
std::string ask_text(std::string_view text, bool empty_first, int len) {
  prompt(text, empty_first);
  std::string s = read_line(len);
  if (s[0] == '/' && rl::len_trim(s) == 1)
    throw RunEnd(EndKind::quit);
  return s;
}

// A file-name question, read into `len` characters, for a line whose name field holds
// `field` characters (at most `len`). A longer name would be cut, and the reader of the file
// refuses a name beyond its field: it is asked again.
std::string ask_name(std::string_view text, bool empty_first, int len, int field) {
  for (;;) {
    std::string s = ask_text(text, empty_first, reply_len);
    if (rl::len_trim(s) <= field)
      return rl::fixlen(s, len);
    show({"The name is longer than " + std::to_string(field) + " characters. Try again."}, true);
  }
}

// Ends the run before anything is written when an input named `name` leads to the
// parameter file `file` (its name, another path to it, a link leading to it): the file
// written there would replace it. Where `file` is itself a link to the input, or a hard link
// of it, the input keeps its data and is accepted. Validation stop (RunEnd validation).
void refuse_param_file_input(const std::string &name, std::string_view file) {
  if (!rl::names_param_file(name, file))
    return;
  rl::write(rl::console_out,
            "(/1x,a,' leads to ',a,','"
            "/1x,'the name under which this dialogue writes its parameter file: writing it there'"
            "/1x,'would replace that input. Rename or move ',a,' and start again.')",
            rl::trim_name(name), rl::trim_name(file), rl::trim_name(file));
  throw RunEnd(EndKind::validation, "an input leads to the dialogue's parameter file");
}

// An input's name question (lines 1, 3 and 6), as ask_name; a name that leads to the
// parameter file `file` ends the run.
std::string ask_input_name(std::string_view text, bool empty_first, int field,
                           std::string_view file) {
  std::string s = ask_name(text, empty_first, 50, field);
  refuse_param_file_input(s, file);
  return s;
}

// Opens `unit` on a temporary file beside `file`, which takes the name `file` once the
// dialogue is complete (see mkparm). A file that cannot be created ends the run.
void open_param_file(int unit, std::string_view file) {
  if (!rl::open_temporary(unit, file)) {
    rl::write(rl::console_out, "(/1x,'ERROR FINDING RUN TIME PARAMETERS FILE: ',a)", file);
    throw RunEnd(EndKind::fatal);
  }
}

// Lines 7 and 8: first and last year, asked again from the caption until both are
// numbers that fit their fields (i4 and i5).
void ask_period(std::string_view caption, int &first, int &last) {
  for (;;) {
    show({caption}, true);
    prompt("          First year");
    if (!read_int(first))
      continue;
    prompt("          Last year");
    if (!read_int(last))
      continue;
    if (fits(first, 4) && fits(last, 5))
      return;
  }
}

// A yes/no question whose empty reply means no; any other reply asks again.
// Returns "YES" or "NO ".
std::string ask_yes_no(std::string_view text, bool empty_first) {
  for (;;) {
    prompt(text, empty_first);
    char c = read_letter();
    if (c == ' ' || is_no(c))
      return "NO ";
    if (is_yes(c))
      return "YES";
  }
}

// Asks for a spline cutoff in years (lines 16 and 18) into at most 5 characters: an empty
// reply is "0"; a reply that is not a number or does not fit 5 columns asks again; a
// cutoff below 10 years, and with `stabilisation` one below 100 years, is refused with a
// message. Returns the reply as typed (without surrounding blanks).
std::string ask_cutoff(std::string_view text, bool stabilisation) {
  for (;;) {
    prompt(text, true);
    std::string s = trim(read_line());
    if (s.empty())
      return "0";
    int v = 0;
    if (s.size() > 5 || !parse_int(s, v))
      continue;
    if (v < 10) {
      show({"Frequency response must be .ge. 10 years. Try again."}, true);
      continue;
    }
    if (stabilisation && v < 100) {
      // The reader refuses a stabilisation period from 1 to 99 years; refuse it here.
      show({"Variance stabilization spline cutoff must be .ge. 100 years. Try again."}, true);
      continue;
    }
    return s;
  }
}

// Help shown once before the AR-period question.
void write_ar_period_help() {
  show({"If you choose to AR prewhiten the data (option below), AR prewhitening of",
        "the tree-ring chronologies is done automatically. For the climate data,",
        "you must choose the period over which its AR model is estimated:", "",
        "The CALIBRATION PERIOD follows the Ivan Tesk Random Shock Model: the",
        "persistence of the calibration period is kept in the reconstruction,",
        "while the persistence is still allowed to change back in time through",
        "the random shocks that the tree rings reconstruct.", "",
        "The ENTIRE LENGTH of the climate record gives better estimated AR models",
        "from the longer series, but it may limit how much the persistence of the",
        "reconstruction can change back in time.", "",
        "If the early climate data are poor (for example, data before World War II),",
        "it is better to calibrate on the late period and to prewhiten the climate",
        "data over that same period.", "", "The choice is yours."},
       true);
}

// ---- runtime parameters line ------------------------------------------------------------

struct TestLine {
  std::string dvar = "    ";
  int dist = 0, mins = 0, minfy = 0, minc = 0, armod = 0, nlag = 0, screen = 0, ntail = 0,
      scale = 0, save = 0;
  float wgt = 0.0f;
  int hplp = 0, nboot = 0;
};

// Asks an integer question (shown again by `ask` each time) until the reply lies in
// [lo, hi] and, when `nonzero`, is not 0.
template <class Ask> int ask_int_in(Ask ask, int lo, int hi, bool nonzero = false) {
  for (;;) {
    ask();
    int v = 0;
    if (read_int(v) && v >= lo && v <= hi && !(nonzero && v == 0))
      return v;
  }
}

// Asks an integer question until the reply lies in [lo, hi], the range the Test set-up
// accepts; a number outside it is refused with "`what` must be lo to hi`unit`. Try again."
int ask_int_ranged(std::string_view text, std::string_view what, int lo, int hi,
                   std::string_view unit = "") {
  for (;;) {
    prompt(text);
    int v = 0;
    if (!read_int(v))
      continue;
    if (v >= lo && v <= hi)
      return v;
    show({std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi) +
          std::string(unit) + ". Try again."},
         true);
  }
}

// Asks an integer question whose reply must be one of `allowed`.
template <class Ask> int ask_int_of(Ask ask, std::initializer_list<int> allowed) {
  for (;;) {
    ask();
    int v = 0;
    if (!read_int(v))
      continue;
    for (int a : allowed)
      if (v == a)
        return v;
  }
}

// The fourteen questions of one Test. Every numeric reply is bounded by the range the Test
// set-up accepts and by the width of its field in the line (MINFY i7, MINC i6, HPLP 5
// characters, NBOOT i8). A DVAR that cannot begin a file name is asked again.
TestLine ask_test_line(int replication_limit) {
  TestLine t;

  for (;;) {
    prompt("Enter 4 char climate variable, like PDSI", true);
    int tab_column = 0;
    t.dvar = read_line(4, &tab_column);
    if (dvar_admissible(t.dvar, tab_column))
      break;
    show({"The climate variable begins every result file name: no /, \\ or control",
          "characters. Try again."},
         true);
  }

  t.dist = ask_int_ranged("Enter search radius for finding tree rings", "Search radius", 0,
                          dist_max, " km");
  t.mins = ask_int_ranged("Enter minimum number of series to find", "Minimum number of series", 1,
                          mins_max);
  t.minfy =
      ask_int_in([] { prompt("Enter min age (max first year) series to use"); }, -999999, 9999999);
  t.minc = ask_int_in([] { prompt("Enter minimum chronology index sample size"); }, 1, 999999);

  t.armod = ask_int_in(
      [] {
        show({"Enter the autoregressive prewhitening option to use:",
              "  AR(1) prewhitening for calibration screening    ",
              "   (variables left unwhitened for regression)  = -1",
              "  No AR prewhitening applied at any PCR step      ",
              "   (screening and regression au naturale)      =  0",
              "  AR(p) prewhitening for screening & regression      ",
              "   (climate AR added to the reconstruction)    =  1"});
        choice_prompt();
      },
      -1, 1);

  t.nlag = ask_int_in(
      [] {
        show({"What lags to consider using? - years t,t+1,t+2", "     Year  t          =  1",
              "     Years t,t+1      =  2", "     Years t,t+1,t+2  =  3",
              "     Year  t+1 only   = -2", "     Year  t+2 only   = -3"});
        choice_prompt();
      },
      -3, 3, true);

  t.screen = ask_int_in(
      [] {
        show({"Enter 1-a screening probability for tree rings"});
        prompt("     Acceptable integer range: 0 to 99");
      },
      0, 99);

  t.ntail = ask_int_of(
      [] {
        show({"How many tails for screening tree rings?", "     Both + and - tails  =  2",
              "     Positive tail only  =  1", "     Negative tail only  = -1"});
        choice_prompt();
      },
      {2, 1, -1});

  t.scale = ask_int_of(
      [] {
        show({"Scale the nested reconstructions: How pray tell?",
              "     Scale to the first nested recon  =  1",
              "     Scale to the instrumental data   =  2"});
        choice_prompt();
      },
      {1, 2});

  t.save = ask_int_of(
      [] {
        show({"Save the tree-ring reconstructions?", "     None (Why? Who knows!)          =  0",
              "     Decadel format in one big file  =  1",
              "     Also separate grid point files  =  2"});
        choice_prompt();
      },
      {0, 1, 2});

  for (;;) {
    show({"Enter the weight for weighted PCR, used as a",
          "power of the correlation between tree rings"},
         true);
    prompt("and climate; permissible values: 0.0 to 2.0");
    float w = 0.0f;
    // Written as f8.3; the comparison also refuses NaN.
    if (read_real(w) && w >= 0.0f && w <= 2.0f) {
      t.wgt = w;
      break;
    }
  }

  for (;;) {
    show({"Perform timescale-dependent reconstruction",
          "by high or low-pass filtering the tree-ring",
          "and climate data with same spline filter?", "     No, too scary! <RET> or enter 0",
          "     High-pass (positive .ge. 5 years)", "     Low-pass  (negative .le. 5 years)"},
         true);
    prompt("Enter 50% frequency response cutoff in years", true);
    std::string s = trim(read_line());
    int v = 0;
    if (s.empty()) {
      t.hplp = 0;
      break;
    }
    if (s.size() <= 5 && parse_int(s, v) && (v == 0 || v >= 5 || v <= -5)) {
      t.hplp = v;
      break;
    }
  }

  // Test set-up runs any |NBOOT| up to the build's replication capacity.
  const int nboot_max = replication_limit - 1;
  t.nboot = ask_int_in(
      [nboot_max] {
        rl::write(rl::console_out,
                  "(/1x,'How many maximum entropy bootstrap resamples?'"
                  "/1x,'Maximum is currently set to ',i3,t55,'==> ',$)",
                  nboot_max);
      },
      std::max(-nboot_max, -9999999), std::min(nboot_max, 99999999));
  return t;
}

// Deletes the dialogue's temporary file (on `unit`) when the dialogue is left before it is
// complete (the end of input, a failure), so that a file under its name stays as it was.
struct UnfinishedFile {
  int unit;
  bool complete = false;
  ~UnfinishedFile() {
    if (!complete)
      rl::close(unit); // an unfinished temporary is deleted, never reported
  }
};

} // namespace

// Parameter-file dialogue: shows the guide, asks for each of the eighteen fixed lines and
// writes it to `unit` once its reply is accepted, writes the column-header line, then one
// runtime parameters line per Test for as long as the user asks for another; finally gives
// the file its name `file` and rewinds `unit`. The lines go to a temporary file beside
// `file`, opened once the three inputs are named and renamed to `file` when the dialogue is
// complete, so that a file under `file` is replaced only by a complete one. In: the unit, the
// file's name and the replication limit (mxb + 1). Failure: an input that leads to `file`
// ends the run (RunEnd validation) before anything is written; "/" at a file-name or format
// question throws RunEnd quit, the end of input RunEnd quit_eof, and a file that cannot be
// written RunEnd fatal: the temporary is then deleted and a file under `file` stays as it
// was. Replies that are refused ask again.
void mkparm(int unit, std::string_view file, int replication_limit) {
  write_guide();

  // Lines 1 to 6.
  const std::string climate_file =
      ask_input_name("Climate field file to reconstruct (/ to quit)", true, 50, file);
  const std::string climate_format = ask_text("Climate field file format (/ to quit)", false, 40);
  const std::string coord_file =
      ask_input_name("Climate field LAT/LON file to use (/ to quit)", false, 50, file);
  std::string coord_format = ask_text("LAT/LON file format (* list read, / quit)", false, 30);
  if (rl::len_trim(coord_format) == 0)
    coord_format = rl::fixlen("*", 30);

  std::string order;
  for (;;) {
    show({"Enter actual order of the LAT/LON data as read in:",
          "Data ordered Latitude/Longitude (LAT/LON)  =  1",
          "Data ordered Longitude/Latitude (LON/LAT)  =  2"},
         true);
    choice_prompt();
    char c = read_letter();
    if (c == '1') {
      order = "latlon";
      break;
    }
    if (c == '2') {
      order = "lonlat";
      break;
    }
    show({"You did not enter 1 for LAT/LON or 2 for LON/LAT data. Try again!"}, true);
  }

  const std::string header_file =
      ask_input_name("Tree-ring header file to process (/ to quit)", true, 40, file);
  for (const std::string &chronologies : chronology_files(header_list_sites(header_file)))
    refuse_param_file_input(chronologies, file);

  open_param_file(unit, file);
  UnfinishedFile unfinished{unit};
  rl::write(unit, "(a,T96,'!climate field to reconstruct')", climate_file);
  rl::write(unit, "(a,T96,'!climate field read format')", climate_format);
  rl::write(unit, "(a,T96,'!climate field grid point LAT/LON file')", coord_file);
  rl::write(unit, "(a,T96,'!lat/lon coordinates read format')", coord_format);
  rl::write(unit, "(a,T96,'!lat/lon coordinates order read in')", order);
  rl::write(unit, "(a,T96,'!tree-ring data header file name')", header_file);

  // Lines 7 to 9.
  int cal_first = 0, cal_last = 0, ver_first = 0, ver_last = 0;
  ask_period("Enter the calibration period years:", cal_first, cal_last);
  rl::write(unit, "(i4,i5,T96,'!calibration period first and last years')", cal_first, cal_last);
  ask_period("Enter the verification period years:", ver_first, ver_last);
  rl::write(unit, "(i4,i5,T96,'!verification period first and last years')", ver_first, ver_last);

  write_ar_period_help();
  int ar_period = 0;
  for (;;) {
    show({"So what AR model period for climate prewhitening?",
          "       Use the CALIBRATION PERIOD   (1)", "       Use the ENTIRE LENGTH        (2)"},
         true);
    rl::write(rl::console_out, "(t55,'==>  ',$)");
    if (read_int(ar_period) && (ar_period == 1 || ar_period == 2))
      break;
  }
  rl::write(unit, "(i1,T96,'!climate AR model: calib (1) or entire (2)')", ar_period);

  // Lines 10 and 11.
  rl::write(unit, "('JFMAMJJASONDJFMAMJJASOND',T96,'!possible climate mask months')");
  std::string mask;
  for (;;) {
    show({"Enter your climate mask now (type H for help):",
          "JFMAMJJASONDJFMAMJJASOND: Possible Climate Mask Months"},
         true);
    rl::write(rl::console_out, "('>',$)");
    mask = read_line(24);
    if (mask[0] != 'H' && mask[0] != 'h')
      break;
    maskhp();
  }
  rl::write(unit, "(a24,T96,'!selected climate mask months')", mask);

  // Lines 12 to 15.
  rl::write(unit, "(a3,T96,'!reconstruct climate data anomalies?')",
            ask_yes_no("Reconstruct anomalies from calibration mean? y/<n>", true));

  int order_choice = 0;
  for (;;) {
    show({"PC regression model order selection choices",
          "(basically from least to most parsimonious)", "       t=1 model order selection  = <1>",
          "       AIC model order selection  =  2", "       BIC model order selection  =  3"},
         true);
    choice_prompt();
    char c = read_letter();
    if (c == ' ')
      c = '1';
    if (!std::isdigit(static_cast<unsigned char>(c)))
      continue;
    order_choice = c - '0';
    if (order_choice >= 1 && order_choice <= 3)
      break;
    show({"Inadmissible model selection choice. Try again!"}, true);
  }
  rl::write(unit, "(i1,T96,'!model order choice: t=1:1, AIC:2, BIC:3')", order_choice);

  rl::write(unit, "(a3,T96,'!backtrack to best verified model?')",
            ask_yes_no("Backtrack to best verified model? y/<n>", true));

  show({"Power transform the predictand data? This option reduces the skew of",
        "predictands that have a lower bound of zero, such as precipitation or",
        "the flow of small rivers, and it makes negative reconstructed values",
        "much less likely. It may only be used when all of the predictand values",
        "are GREATER THAN ZERO. If they are not, answer no to this question."},
       true);
  rl::write(unit, "(a3,T96,'!adaptive power transformation used?')",
            ask_yes_no("So what is your answer? y/<n>", true));

  // Line 16.
  show({"Spline hi-pass filter tree-ring chronologies? This gives a uniform",
        "low-frequency retention in all of the chronologies used, each being",
        "filtered with the same cubic smoothing spline."},
       true);
  prompt("So what is your answer? y/<n>");
  char c = read_letter();
  if (c == ' ' || is_no(c)) {
    rl::write(unit, "(a,T96,'!high-pass filter tree rings: spline in yrs')", "0");
  } else {
    std::string cut = ask_cutoff("Enter your 50% spline cutoff in yrs; <RET> none", false);
    if (cut == "0")
      rl::write(unit, "(a,T96,'!high-pass filter tree rings: spline in yrs')", cut);
    else
      rl::write(unit, "(a,T96,'!high-pass filter tree rings: spline in years')", cut);
  }

  // Line 17: a refused value is read again without a new prompt.
  show({"Minimum acceptable correlation between consecutive nests: only the nests",
        "that correlate at least this much with the preceding nests are used, the",
        "first nest, which uses all of the chronologies, being the baseline. A value",
        "of 0.00 keeps all positively correlated nests, 1.00 only the first nest."},
       true);
  prompt("So what is your minimum correlation (0.00-1.00)");
  float min_corr = 0.0f;
  while (!(read_real(min_corr) && min_corr >= 0.0f && min_corr <= 1.0f)) {
  }
  rl::write(unit, "(a4,T96,'!minimum correlation for consecutive nests')",
            rl::iwrite(4, "(f4.2)", min_corr));

  // Line 18.
  show({"Spline stabilize the reconstruction variance? This spline gives the",
        "reconstruction a more uniform medium-frequency variance when the", "nesting does not."},
       true);
  prompt("So what is your answer? y/<n>");
  c = read_letter();
  std::string stab = "0";
  if (!(c == ' ' || is_no(c)))
    stab = ask_cutoff("Enter your 50% frequency response cutoff; <RET> none", true);
  rl::write(unit, "(a,T96,'!spline stabilize reconstruction variance?')", stab);

  // Line 19 and the runtime parameters lines.
  show({"Runtime variables to add in now:"}, true);
  rl::write(rl::console_out, "(' DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  "
                             "SCALE  SAVE    WGT   HPLP   NBOOT')");
  rl::write(unit, "('DVAR   DIST  MINS  MINFY  MINC  ARMOD  NLAG  SCREEN  NTAIL  "
                  "SCALE  SAVE    WGT   HPLP   NBOOT',T96,'!runtime parameters list')");
  for (;;) {
    TestLine t = ask_test_line(replication_limit);
    rl::write(unit, "(a4,i7,i5,i7,i6,i6,i7,i7,i7,i7,i7,f8.3,i7,i8,T96,'!runtime parameters used')",
              t.dvar, t.dist, t.mins, t.minfy, t.minc, t.armod, t.nlag, t.screen, t.ntail, t.scale,
              t.save, t.wgt, t.hplp, t.nboot);
    prompt("Add another set of runtime parameters? y/<n>", true);
    if (!is_yes(read_letter()))
      break;
  }

  show({"Okay, you are ready to rock and roll!"}, true);
  rl::commit_temporary(unit);
  unfinished.complete = true;
  rl::rewind(unit);
}

// Climate-mask help: two pages of examples, then two more on request, each page after
// an empty line; ends with a pause when the further pages were shown.
void maskhp() {
  show({"Climate mask help (at least I hope so):", "",
        "The climate mask controls the kinds of months or seasons that can be",
        "reconstructed; a season may be up to 24 months long. For example, a",
        "current Boreal summer reconstruction of a variable like PDSI would use:", "",
        "JFMAMJJASONDJFMAMJJASOND", "00000113", "",
        "So June-July-August is reconstructed. The ending 3 means that the monthly",
        "data are averaged; a 2 in its place would mean that they are summed."},
       true);
  show({"Here is another example:", "", "A current Austral summer reconstruction would use:", "",
        "JFMAMJJASONDJFMAMJJASOND", "00000000000113", "",
        "So December-January-February climate will be reconstructed", "by tree rings."},
       true);

  rl::write(rl::console_out, "(/1x,'More help? Y/N: ',$)");
  // An empty reply shows the further pages; only N or n declines them.
  if (is_no(read_letter()))
    return;

  show({"Here is another example:", "",
        "A 12-month water year from the prior October to the current September", "would use:", "",
        "JFMAMJJASONDJFMAMJJASOND", "000000000111111111112", "",
        "The ending 2 means that the monthly data are summed. Zeros must pad the",
        "beginning of the season unless it starts in the first January of the mask,",
        "and the rest of the mask must be left blank unless the season lies in the",
        "previous year."},
       true);
  show({"In that case, pad the mask with zeros after the selected months, as in:", "",
        "JFMAMJJASONDJFMAMJJASOND", "0000011300000000", "",
        "Only the prior June-July-August is used here. The zeros after the 3 extend",
        "into January of the next year, and that tells the program that the season",
        "is lagged one year."},
       true);
  rl::write(rl::console_out, "(/)");
  rl::pause("Hit return to return to main program");
}

} // namespace vok
