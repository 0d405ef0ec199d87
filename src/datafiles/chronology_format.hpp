#pragma once
// Chronology series in text files: the decadal index format (values in thousandths with
// sample counts, one decade per line), the decadal ring-width format (hundredths or
// thousandths, no counts) and the compact format (a header line, then the values under a
// format the header gives). One series is read or written per call.
//
// Decadal index line: columns 1-6 series id, 7-10 year (the first year of the series on
// its first line, the decade's first year on later lines), then ten pairs of value (i4,
// thousandths) and sample count (i3). Year y sits in slot y - floor(y/10)*10 + 1, so a
// decade runs from a year ending in 0 to the next ending in 9 (-10..-1 is one decade).
// Slots outside the series hold 9990 with count 0; a value of 9990 or more ends a series.
// Years of -1000 or less borrow columns from the id: "(a5,i5,...)" for -9999..-1001,
// "(a4,i6,...)" for -1000 and -10000 or less; a reader recognises them by a minus sign in
// column 6 or 5.
#include <string>
#include <string_view>

#include "common/arrays.hpp"

namespace vok {

// Value count (and series counter) after a read that met the end of the file before any
// data, or an unreadable record.
inline constexpr int failed_read = -999;

// Reads or writes one series in a decadal format; hands compact series to `datar`.
//  id     series id: out for reads, in for writes. Its length on entry is its fixed
//         length (the reader passes 6 characters, the table writers 8); an empty id is
//         taken as 6 characters. A read whose id comes in as "******" stores no counts.
//  first  first year (out for reads, in for writes).
//  n      value count: out for reads (failed_read after an unreadable record, or when the
//         file ends before any data line), in for writes (n <= 0 writes nothing).
//  x, cnt values and sample counts, x(1..n), cnt(1..n). Reads resize them to n; a
//         compact series gets a count of 1 in every year; "mr" leaves cnt untouched.
//         Writes read them; when cnt(1) <= 0 (or cnt is shorter than n) every count is
//         written as 1.
//  nser   series counter: raised by one on every read (a negative counter counts from 0),
//         failed_read after a failed read.
//  iu     unit read or written; iout: unit on which the header line of a compact series is
//         listed (0 for none).
//  mode   "ir" read index format, "mr" read ring-width format, "iw" write index format,
//         "cr" the same after a line with the first and last year, "mw" write ring-width
//         format.
//  title  out: the first text line before the data (blank when none), at most 80
//         characters, kept at the length it comes in with (80 when empty).
//  tag    3 characters written at the end of every index line and every full ring-width line.
//  mxy    the largest number of values a read may hold.
//  name   how the limit message names a series read (its id when empty).
// A decadal series ends at a value of 9990 or more ("ir"), at 999 or -9999 ("mr"), at the
// end of the file, at a text line met after its data began, or at a data line whose year is
// not the next decade or whose id differs from the previous line's in the columns both
// give the id (the id shrinks to 5 or 4 columns below year -1000); such a line is left to
// start the next series. Failure: a fourth text line before the data writes "sbr trrw:
// over 3 text lines" and ends the run (RunEnd validation_silent); a series longer than mxy
// writes the "> You are trying to" message and takes the limit exit (RunEnd limit). A value
// field inside a series (from the first year's slot up to the end mark) that is blank writes
// "ERROR IN CHRONOLOGY FILE" with the file, the line, the series id, the year and the field's
// columns, and ends the run (RunEnd validation); blank sample counts read as 0.
void trrw(std::string &id, int &first, int &n, Vec<float> &x, Vec<int> &cnt, int &nser, int iu,
          int iout, std::string_view mode, std::string &title, std::string_view tag, int mxy,
          std::string_view name = {});

// Reads one series in the compact format from the current position of unit iu.
// Two header layouts are read:
//  "#" in column 80: value count in columns 3-10, first year in 13-20, the value format
//      (at most 8 characters with "(" and ")") from column 23: "(2(2x,i8),t23,a)";
//  "~" in column 80 and "=" in column 9 (the layout `dataw` and other programs write):
//      count in columns 1-8, first year in 11-18, a power-of-ten exponent in 69-71 and
//      the value format in 72-79; the values read are scaled by ten to that power.
// Records that are not a header are passed over. The values follow the header under its
// format, record after record.
//  title  in/out: receives the header record's first 80 characters (or its own length)
//         unless the record begins with "n" and two blanks.
//  n, x, first  out: value count, x(1..n) (resized), first year.
// Failure: an unreadable value record writes ">> sbr datar:  error reading data", an early
// end of file ">> sbr datar:  unexpected end reading data"; both, and an end of file
// before a header, return n = failed_read. A count above mxy takes the limit exit (its
// message names the series by `name`, or by its id when that is empty); a negative count
// is a failed read. A header whose number of values or first year is blank, and a value
// field that holds only signs and points, is blank or lies past the end of its line, write
// "ERROR IN CHRONOLOGY FILE" with the file and the line (and the series id, the year and
// the value's number) and end the run (RunEnd validation).
void datar(std::string &title, int &n, Vec<float> &x, int &first, int iu, int mxy,
           std::string_view name = {});

// Writes one series in the compact format ("~" layout, which `datar` reads back).
//  title  up to 40 characters after its last non-blank are written from column 22.
//  x(1..n), first  the series; n <= 0 writes nothing.
// Method: scale by the largest power of ten 10^k (k = 16 .. -16, -17 when none fits) that
// keeps max(1, largest value, -10 x smallest value) x 10^k below 999999.5, round to
// integers, strip the decimal zeros all integers share, and write the header (count,
// first year, title, exponent, value format, "~", tag) and the integers, 80 / width per
// line.
void dataw(std::string_view title, const Vec<float> &x, int n, int first, int iu,
           std::string_view tag);

// Strict decadal index reader: "(a6,i4,10(f4.3,i3))" lines; every line after the first
// must carry the same id and the next decade's year. A value of 9.99 or more ends the
// series.
//  x, cnt, n, first, id  out (x and cnt resized to n; id 6 characters).
//  nser, text  only for the messages.
// Failure: an unreadable line (also one whose year field is blank, or a value field inside
// the series that is blank or holds a sign or a point but no digit, which would read as 0),
// a change of id or a decade out of sequence writes its
// "*** ... ***" message with the previous and the offending line, an end of file inside
// the series "*** END-OF-FILE READING TREE RINGS ***"; each then pauses and ends the run
// (RunEnd validation). An end of file before any line returns n = 0. A series longer than
// mxy takes the limit exit.
void rddecd(Vec<float> &x, Vec<int> &cnt, int &n, int &first, int nser, std::string_view text,
            std::string &id, int iu, int mxy);

// Year arithmetic of the decadal formats.
// First year of the decade holding y (floor(y/10)*10).
int decade_start(int y);
// Slot of year y on its line, 1..10.
int decade_slot(int y);

} // namespace vok
