#pragma once
// Reading the chronologies of one radius attempt from their chronology files and aligning
// them on one year axis.
#include <span>
#include <string>

#include "common/arrays.hpp"
#include "datafiles/run_mode.hpp"
#include "stats/lagged_matrix.hpp"

namespace vok {

// Missing codes of the chronology table.
inline constexpr float crn_missing = -9.99f;
inline constexpr int count_missing = -99;

// What the reader's messages name besides the chronology files: the header list file the
// headers come from (header h is its line h) and the grid point whose chronologies are read.
struct ReadPlace {
  std::string header_file; // shown without trailing blanks; empty: "the header list"
  int point = 0;           // grid-point number
  int radius = 0;          // search radius, whole km
};

// Reads every selected chronology from its chronology file ("!" + code + ".crns", else
// code + ".crns", on unit iu) and aligns them on one year axis.
//  x       out: the chronology table's values, resized to (common span) rows by nsel
//          columns; column k is the k-th selected chronology, row r the year common
//          first year + r - 1; -9.99 where a chronology has no value.
//  dist    in: distances (km) of the selection, dist(1..nsel), for the listing.
//  years   in/out: header working years (row h for header h, at least nhdr + 1 rows); the
//          working first year of each selected header becomes its first year after
//          truncation, and row nhdr + 1 receives the common span.
//  sel     in: header numbers of the selection, sel(1..nsel).
//  sites   in: site record of header h at index h - 1 (location code in characters 1-2,
//          site name from character 5; 90 characters).
//  newfile in/out: 1 makes the first chronology open its file; the last file stays open.
//  iu, iout  units of the chronology files (10) and of the run listing (11; 0 for none).
//  mxy     the tree-ring year limit; nhdr: the header count.
//  istab   1 stabilises each series' variance (the run always passes 0).
//  counts  out: sample counts, shaped as x; -99 where a chronology has no value.
//  hdr_lat in: latitude of header h at index h - 1; a negative one raises the years read
//          from the file by one.
//  minc, minfy  leading years with fewer than minc cores are dropped, never moving the
//          first year past minfy.
//  mode    run mode (mode_reconstruct, mode_scan_headers, mode_scan_correlations).
//  place   the header list file and the grid point, for the messages.
// A series is found by the first 25 characters of its site name in columns 53-77 of the
// record that starts it, searching on from the current position, with rewinds, and read
// with trrw "ir"; chronologies of one location code that follow each other share one
// opening of their file.
// Returns true when every chronology was read and aligned. Failure (no file, series not
// found, years differing from the header or an unreadable series): the message goes to
// the console and the listing; in the reconstruction mode the run ends after a blank pause
// (RunEnd validation); in the scan modes the tables are emptied and false is returned, so
// that the caller skips the grid point. Two headers whose series is found at the same
// record of the same file name one series: a message naming both header lines, the file
// and its line, and a validation stop in every mode (RunEnd validation). A series or common
// span longer than mxy years takes the limit exit (RunEnd limit); a series names there its
// site record, file and line, a span the grid point, the radius, the span and the longest
// series. The messages of a series not found and of differing years name the header line
// and the chronology file (and its line). A value field inside a series that holds no
// number stops the run in every mode (RunEnd validation, by trrw).
[[nodiscard]] bool rdcrns(Mat<float> &x, const Vec<float> &dist, YearTable &years,
                          const Vec<int> &sel, int nsel, std::span<const std::string> sites,
                          int &newfile, int iu, int iout, int mxy, int nhdr, int istab,
                          Mat<int> &counts, std::span<const float> hdr_lat, int minc, int minfy,
                          int mode, const ReadPlace &place = {});

} // namespace vok
