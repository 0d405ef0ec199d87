#include "datafiles/header_line.hpp"

#include <string>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace {

// "X" marks the columns (1-52) of a header line that must be blank.
constexpr std::string_view blank_ruler = "  XXXX      XXX    XX     XX    XX   X  XX    X  XXX";

constexpr int unit_headers = 8; // free during the header dialogue: no parameter file yet


// Places `value`, blank-padded or truncated to `width`, at 1-based column `col`.
void put(std::string &line, int col, std::string_view value, int width) {
  line.replace(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(width),
               rl::fixlen(value, width));
}

// Asks a numeric question until the reply reads as one integer (list-directed).
int ask_int(std::string_view prompt_fmt) {
  for (;;) {
    rl::write(rl::console_out, prompt_fmt);
    int v = 0;
    rl::ReadResult r = rl::read(rl::console_in, "*", &v);
    if (r.ok() && r.assigned == 1)
      return v;
  }
}

// Asks a text question and returns the reply as a value of `len` characters.
std::string ask_text(std::string_view prompt_fmt, std::string_view read_fmt, int len) {
  std::string s(static_cast<std::size_t>(len), ' ');
  rl::write(rl::console_out, prompt_fmt);
  rl::read(rl::console_in, read_fmt, rl::CharVar{&s, len});
  return rl::fixlen(s, len);
}

void write_guide() {
  rl::write(rl::console_out,
            "(/1x,'Okay, again here is what a typical tree-ring header MUST look like:'"
            "//1x,'PK    CHP1JU   JUEX   1640  1993   36 20    74 02   CHAPROT CHAP1 VARNO JUNIPER'"
            "/1x,'where:    PK   is the location code of the chronology (e.g. country, state)'"
            "/1x,'        CHP1JU is the tree-ring chronology site id code'"
            "/1x,'         JUEX  is the four letter tree species abbreviation'"
            "/1x,'         1640  is the first year of the chronology'"
            "/1x,'         1993  is the last year of the chronology'"
            "/1x,'        36 20  is the latitude in degrees and minutes of the site location'"
            "/1x,'        74 02  is the longitude in degrees and minutes of the site location'"
            "/1x,'       CHAPROT ... is the tree-ring chronology site name (max 47 characters)'"
            "//1x,'Enter each bit of information of the kind shown. In so doing, you can'"
            "/1x,'create headers for chronologies from different locations, but keep the'"
            "/1x,'chronology headers from the same locations together. Thus, your header file'"
            "/1x,'might look something like:'"
            "//1x,'BT    GAYTTD   TSDU   1294  2003   27 35    90 39   GAYTSHA HEMLOCK'"
            "/1x,'BT    NASPTD   TSDU   1454  2003   27 40    90 44   NASPEY HEMLOCK'"
            "/1x,'PK    CHP1JU   JUEX   1640  1993   36 20    74 02   CHAPROT CHAP1 VARNO JUNIPER'"
            "/1x,'PK    ASTOAB   ABPI   1505  2005   35 20    74 48   ASTORE ABIES PINDROW'"
            "/1x,'IN    JAGECD   CEDE   1657  1990   29 46    79 10   JAGESWAR CEDRUS DEODORA'"
            "/1x,'IN    MANACD   CEDE   1676  1990   32 16    77 10   MANALI CEDRUS DEODORA'"
            "//1x,'where BT is Bhutan, PK is Pakistan, and IN is India. The total number of "
            "headers'"
            "/1x,'you can add is unlimited by the way.')");
}

// One pass of the dialogue's questions. Returns false when "/" is given as location
// code; otherwise true with the built line in `line`.
bool ask_header(std::string &line) {
  std::string code =
      ask_text("(/1x,'Enter the 2-character location code, / to quit',t50,'==> ',$)", "(a2)", 2);
  if (code[0] == '/')
    return false;
  std::string site =
      ask_text("(1x,'Enter the 6-character tree-ring site id code',t50,'==> ',$)", "(a6)", 6);
  std::string species =
      ask_text("(1x,'Enter the 4-character tree species code',t50,'==> ',$)", "(a4)", 4);
  int first = ask_int("(1x,'Enter the tree-ring chronology first year',t50,'==> ',$)");
  int last = ask_int("(1x,'Enter the tree-ring chronology last year',t50,'==> ',$)");

  rl::write(rl::console_out, "(/1x,'Enter the tree-ring site latitude in degrees and minutes')");
  // The degree notes' inverted exclamation mark is a Latin-1 byte of the text (the
  // console shows it as UTF-8).
  rl::write(rl::console_out, "(1x,'Note that latitudes between 0-90\xA1S must be negative')");
  int lat_deg = ask_int("(1x,'           Enter the degrees ',t35,'==> ',$)");
  int lat_min = ask_int("(1x,'           Enter the minutes ',t35,'==> ',$)");

  rl::write(rl::console_out, "(/1x,'Enter the tree-ring site longitude in degrees and minutes')");
  rl::write(rl::console_out, "(1x,'Note that longitudes between 0-180\xA1W must be negative')");
  int lon_deg = ask_int("(1x,'           Enter the degrees ',t35,'==> ',$)");
  int lon_min = ask_int("(1x,'           Enter the minutes ',t35,'==> ',$)");

  std::string name =
      ask_text("(/1x,'Enter the site name (47 character max)',t50,'==> ',$)", "(a47)", 47);

  line =
      make_header_line(code, site, species, first, last, lat_deg, lat_min, lon_deg, lon_min, name);
  return true;
}

// The six number fields, with the columns their numbers are written in. The latitude
// fields and the longitude minutes are read one column wider on the left, a column the
// spacing test has already found blank.
struct NumberField {
  std::string_view name;
  int first, last; // columns
};
constexpr NumberField number_fields[6] = {
    {"first year", 22, 26},       {"last year", 29, 32},         {"latitude degrees", 35, 37},
    {"latitude minutes", 39, 40}, {"longitude degrees", 43, 46}, {"longitude minutes", 48, 49},
};

} // namespace

// Spacing test first (the first offending column only), then the numeric read; one
// error per line at most.
void hdrchk(int line_no, std::string_view line, int &nerr_numeric, int &nerr_spacing,
            int first_column) {
  const std::string l = rl::fixlen(line, header_len);
  for (std::size_t i = 0; i < blank_ruler.size(); ++i) {
    if (blank_ruler[i] == 'X' && l[i] != ' ') {
      ++nerr_spacing;
      rl::write(rl::console_out,
                "(/1x,'Header spacing test error:   XXXX      XXX    XX     XX    XX   X  XX"
                "    X  XXX')");
      rl::write(rl::console_out, "(1x,'Header line number',i7,':',1x,a)", line_no, l);
      rl::write(rl::console_out,
                "(1x,'An error was found comparing the spacing of header information vs what "
                "it must be. ','See X spacing above.')");
      return;
    }
  }

  HeaderNumbers n;
  int field = 0;
  bool blank = false;
  const HeaderRead r = read_header_numbers(l, n, field, blank);
  if (r != HeaderRead::ok) {
    ++nerr_numeric;
    rl::write(rl::console_out,
              "(/1x,'Header numeric read error:   XXXX      XXX    XX     XX    XX   X  XX"
              "    X  XXX')");
    rl::write(rl::console_out, "(1x,'Header line number',i7,':',1x,a)", line_no, l);
    rl::write(rl::console_out, "(1x,'An error was found trying to read in either the years or the "
                               "latitude/longitude ','degrees/minutes data.')");
  }
  if (r == HeaderRead::unwritten) {
    const NumberField &f = number_fields[field];
    const int shift = first_column - 1;
    rl::write(rl::console_out, "(1x,'> The ',a,' field (columns ',a,') ',a,'. Fix it!')", f.name,
              std::to_string(f.first + shift) + "-" + std::to_string(f.last + shift),
              blank ? "is blank" : "holds a sign or a point but no digit");
  }
}


// A blank line passes (it reads as years and coordinates 0); any other line must hold a
// number in each of its six number fields, which would otherwise read as 0 and move the
// site to the equator or the prime meridian, or give it a year 0.
HeaderRead read_header_numbers(std::string_view line, HeaderNumbers &n, int &field, bool &blank) {
  thread_local std::vector<rl::FieldState> states;
  const rl::ReadResult r =
      rl::iread_fields(line, "(21x,i5,2x,i4,1x,f4.0,f3.0,2x,f4.0,f3.0)", states, &n.first_year,
                       &n.last_year, &n.lat_deg, &n.lat_min, &n.lon_deg, &n.lon_min);
  if (!r.ok())
    return HeaderRead::unreadable;
  if (rl::len_trim(line) == 0)
    return HeaderRead::ok;
  for (int k = 0; k < 6; ++k) {
    const rl::FieldState st = states[static_cast<std::size_t>(k)];
    if (st == rl::FieldState::filled)
      continue;
    field = k;
    blank = st != rl::FieldState::no_digit; // blank, or beyond a line shorter than 49
    return HeaderRead::unwritten;
  }
  return HeaderRead::ok;
}

std::string make_header_line(std::string_view code, std::string_view site_id,
                             std::string_view species, int first_year, int last_year, int lat_deg,
                             int lat_min, int lon_deg, int lon_min, std::string_view name) {
  std::string line(header_len, ' ');
  put(line, 1, code, 2);
  put(line, 7, site_id, 6);
  put(line, 16, species, 4);
  put(line, 23, rl::iwrite(4, "(i4)", first_year), 4);
  put(line, 29, rl::iwrite(4, "(i4)", last_year), 4);
  put(line, 35, rl::iwrite(3, "(i3)", lat_deg), 3);
  put(line, 39, rl::iwrite(2, "(i2)", lat_min), 2);
  put(line, 43, rl::iwrite(4, "(i4)", lon_deg), 4);
  put(line, 48, rl::iwrite(2, "(i2)", lon_min), 2);
  put(line, 53, name, header_len - 52);
  return line;
}

void mkhdrs(int &count) {
  count = 0;
  write_guide();

  // "headerfile.txt" is opened at the first line saved: a dialogue that saves nothing
  // leaves an existing file as it was.
  bool opened = false;
  try {
    std::string line;
    while (ask_header(line)) {
      int nerr_numeric = 0, nerr_spacing = 0;
      ++count;
      hdrchk(count, line, nerr_numeric, nerr_spacing);
      if (nerr_numeric > 0 || nerr_spacing > 0) {
        rl::write(rl::console_out,
                  "(/1x,'An error has been detected in your header. Try again or quit!')");
        --count;
      } else {
        if (!opened) {
          if (!rl::open(unit_headers, "headerfile.txt", rl::Status::unknown)) {
            rl::write(rl::console_out, "(/1x,'ERROR CREATING FILE: headerfile.txt')");
            throw RunEnd(EndKind::fatal, "headerfile.txt cannot be created");
          }
          opened = true;
        }
        rl::write(rl::console_out,
                  "(/1x,'Header number: ',i3,' correctly created and saved in HEADERFILE.TXT')",
                  count);
        rl::write(unit_headers, "(a)", line);
      }
    }
  } catch (const RunEnd &) {
    // End of input inside the dialogue: keep what was saved, as after "/".
    rl::close(unit_headers);
    throw;
  }
  rl::close(unit_headers);
}

} // namespace vok
