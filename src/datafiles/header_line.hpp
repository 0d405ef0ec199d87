#pragma once
// Chronology header lines: the 100-column line that names a chronology in the header
// list file and at the top of its chronology file; its check and its creation through a
// console dialogue.
//
// Columns: 1-2 location code, 7-12 site id, 16-19 species, 53-100 site name; the numbers
// are read as "(21x,i5,2x,i4,1x,f4.0,f3.0,2x,f4.0,f3.0)": first year 22-26, last year
// 29-32, latitude degrees 34-37 and minutes 38-40, longitude degrees 43-46 and minutes
// 47-49. Columns 3-6, 13-15, 20-21, 27-28, 33-34, 38, 41-42, 47 and 50-52 must be blank.
#include <string>
#include <string_view>

namespace vok {

inline constexpr int header_len = 100;

// The six number fields of a header line, in the order of the line.
struct HeaderNumbers {
  int first_year = 0;
  int last_year = 0;
  float lat_deg = 0.0f;
  float lat_min = 0.0f;
  float lon_deg = 0.0f;
  float lon_min = 0.0f;
};

enum class HeaderRead {
  ok,         // every number field holds a number, or the whole line is blank
  unreadable, // a field does not read as a number (a letter, asterisks, a sign in a year)
  unwritten,  // a field is blank, or holds a sign or a point but no digit, in a line that
              // is not blank: it would read as 0
};

// Reads the number fields of `line` (the layout from its column 1). On `unwritten`,
// `field` is the first such field (0 first year ... 5 longitude minutes) and `blank` tells
// whether it is blank rather than a sign or a point.
HeaderRead read_header_numbers(std::string_view line, HeaderNumbers &n, int &field, bool &blank);

// Tests one header line. `line_no` is used in the messages only; `line` is taken as
// 100 columns (a shorter text is padded with blanks); `first_column` is the column of the
// file's line where `line` starts (9 for a line indented by 8), for the columns named. On
// the first non-blank column that must be blank, adds 1 to `nerr_spacing` and writes the
// spacing messages; else, when the years, degrees and minutes do not read as numbers, or
// one of them is blank or holds no digit in a line that is not wholly blank, adds 1 to
// `nerr_numeric` and writes the read-error messages (for a field without a digit, a last
// line naming it). The counts are only ever incremented, so a caller can sum them over
// many lines. Values are not range-checked.
void hdrchk(int line_no, std::string_view line, int &nerr_numeric, int &nerr_spacing,
            int first_column = 1);

// Builds a header line from the dialogue's replies: 100 blanks with the code in 1-2,
// site id in 7-12, species in 16-19, first year i4 in 23-26, last year i4 in 29-32,
// latitude degrees i3 in 35-37 and minutes i2 in 39-40, longitude degrees i4 in 43-46
// and minutes i2 in 48-49, the name in 53-100. A number too wide for its field shows
// as asterisks (and then fails hdrchk).
std::string make_header_line(std::string_view code, std::string_view site_id,
                             std::string_view species, int first_year, int last_year, int lat_deg,
                             int lat_min, int lon_deg, int lon_min, std::string_view name);

// Console dialogue that creates header lines one by one into "headerfile.txt" (unit 8)
// until "/" is given as location code. Each line is checked with hdrchk; a line that
// fails is discarded and the questions start again. A reply that is not a number at a
// numeric question is asked again. The file is opened, replacing any file of that name,
// when the first line is saved; a dialogue that saves no line leaves an existing file
// untouched. On return `count` is the number of lines saved. At the end of input the
// run ends as a quit (RunEnd quit_eof), keeping the lines saved.
void mkhdrs(int &count);

} // namespace vok
