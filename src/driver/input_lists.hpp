#pragma once
// The two input lists of a run: the grid points of the coordinate file with the process
// list, and the chronology header table from the header list file. Both are read once,
// on unit 10, between fixed lines 5 and 7 of the runtime parameter file.
#include <string>
#include <string_view>
#include <vector>

#include "common/arrays.hpp"
#include "stats/lagged_matrix.hpp"

namespace vok {

// ---- coordinate file ----------------------------------------------------------------

struct GridPoint {
  float lat = 0.0f;  // degrees, north positive
  float lon = 0.0f;  // degrees, east positive
  char flag = ' ';   // '*' selects the point for processing
  std::string label; // 13 characters: columns 1-8 of the line (blank when free-form)
};

struct GridList {
  Vec<GridPoint> points; // point k is block k of the climate field file
  Vec<int> process;      // positions of the points to process, in file order
  int count() const { return points.size(); }
};

// ---- header list file ---------------------------------------------------------------

// One header line as held in memory.
struct ChronologyHeader {
  std::string text;   // 90 characters: columns 1-80 of the line (9-88 when indented)
  std::string site;   // 90 characters: location code, two blanks, then the site name
  int first_year = 0; // header years, one higher in the Southern Hemisphere
  int last_year = 0;
  float lat = 0.0f; // decimal degrees
  float lon = 0.0f;
};

struct HeaderTable {
  Vec<ChronologyHeader> records; // in file order
  // Working first and last years: row h for header h, reset from the header years at every
  // grid point and radius retry and shortened by the chronology reader, which keeps the
  // common span of the chronologies read in row count() + 1. It has mxs + 1 rows and is
  // passed whole, never through a leading dimension.
  YearTable working;
  // The records' latitudes, longitudes and site records as columns, header h at index
  // h - 1, for the chronology search and reader, which take one array per field. Built
  // with the records (header_columns).
  std::vector<float> lat;
  std::vector<float> lon;
  std::vector<std::string> sites;
  int count() const { return records.size(); }
};

// Sets the working years of every header to the header's years.
void reset_working_years(HeaderTable &hdrs);

// Builds the coordinate and site-record columns of the table from its records.
void header_columns(HeaderTable &hdrs);

// The lists a run reads besides the parameter file.
struct InputLists {
  GridList grid;
  HeaderTable headers;
};

// ---- phases -------------------------------------------------------------------------

// Opens the coordinate file on unit 10 and reports it. Missing file: message and fatal
// exit (RunEnd fatal).
void open_grid_file(std::string_view name);

// Coordinate order of line 5 of the parameter file, "latlon" or "lonlat" in any case;
// false for anything else.
bool coordinate_order(std::string_view order, bool &lonlat);

// Reads the coordinate file open on unit 10 under `format` ("*" in column 1: free-form,
// two numbers per line; otherwise the two numbers and an optional one-character flag
// under the format; blank lines skipped in both) in the order `order` (see
// coordinate_order). Fills `grid` with the points and the process list (the flagged
// points, or all when none is flagged), reports the counts and closes unit 10. A line
// that does not read, an empty file: message and fatal exit; an order that is neither,
// a latitude outside -90..90, a longitude outside -360..360 or a value that is not a
// number: message naming the line and validation stop; more than `mxg` points: message
// and limit exit. On a line that is not blank, a coordinate field that is blank, holds a
// sign or a point but no digit, or (free-form) is a null value or follows a "/", and a
// format that reads fewer than the two numbers from the line: message naming the line, the
// grid point and the field or format, validation stop.
void rdgrid(std::string_view format, std::string_view order, int mxg, GridList &grid);

// Reads the header list file `name` on unit 10: a first pass tests every line with
// hdrchk (a line whose columns 1-8 are blank is tested from column 9); only when no line
// fails does a second pass read the headers into `hdrs`, with mxs + 1 working-year rows.
// Missing or empty file, a line that does not read: message and fatal exit; more than
// `mxs` lines: message and limit exit; header errors: summary and the normal end
// (RunEnd header_errors).
void rdhdrs(std::string_view name, int mxs, HeaderTable &hdrs);

// Decodes one header line (100 columns, or indented by 8) into a record. Returns false
// when its numbers do not read, or when one is blank or holds no digit in a line that is
// not wholly blank (the checks of hdrchk).
bool decode_header_line(std::string_view line, ChronologyHeader &rec);

// The location codes of the header list file `name` (columns 1-2 of each line, 9-10 of a
// line whose columns 1-8 are blank), each as the start of a site record, so that the
// chronology files the list leads to are known before the list is read and checked. None
// when `name` is not a regular file (a pipe would be used up) or cannot be opened; the file
// is read up to its end or its first line that does not read (an I/O error, or a line
// beyond the record layer's longest record). Uses unit 10 and closes it.
std::vector<std::string> header_list_sites(std::string_view name);

} // namespace vok
