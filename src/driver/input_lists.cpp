#include "driver/input_lists.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/header_line.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace {

constexpr int list_unit = 10;
constexpr int line_len = 100;

// Reads the next line of unit 10 as 100 columns. Returns false at the end of the file;
// a line that cannot be read (too long) is taken as a blank line.
bool next_list_line(std::string &line) {
  line.assign(line_len, ' ');
  const rl::ReadResult r = rl::read(list_unit, "(a)", rl::CharVar{&line, line_len});
  if (r.eof())
    return false;
  if (!r.ok())
    line.assign(line_len, ' ');
  return true;
}

[[noreturn]] void bad_grid_line(std::string_view line) {
  rl::write(rl::console_out, "(/1x,'ERROR READING GRID COORDINATES FILE: ',a)", line);
  throw RunEnd(EndKind::fatal);
}

// A coordinate line as read: the two numbers, the flag, how the two numbers' fields stood
// in the line, and whether a "/" ended the read.
struct PointRead {
  float a = 0.0f, b = 0.0f;
  char flag = ' ';
  std::vector<rl::FieldState> states; // of the two numbers (and the flag)
  bool slash = false;
};

// Reads the two numbers (and the flag) of a coordinate line under the user's format. A
// failed conversion is an error; a format with fewer fields than values ends the read
// early, and the fields it leaves are `unreached`.
bool read_formatted_point(std::string_view line, std::string_view format, PointRead &p) {
  std::string f(1, ' ');
  rl::ReadResult r = rl::iread_fields(line, format, p.states, &p.a, &p.b, rl::CharVar{&f, 1});
  if (!r.error()) {
    p.flag = f[0];
    p.slash = r.slash;
    return true;
  }
  p.flag = ' ';
  p.a = p.b = 0.0f;
  r = rl::iread_fields(line, format, p.states, &p.a, &p.b);
  p.slash = r.slash;
  return !r.error();
}

// Reads the two numbers of a free-form coordinate line. Both must be there; a null value
// or a "/" before the second is left to the field check.
bool read_free_point(std::string_view line, PointRead &p) {
  const rl::ReadResult r = rl::iread_fields(line, "*", p.states, &p.a, &p.b);
  p.slash = r.slash;
  return r.ok() && (r.assigned == 2 || r.slash || p.states[0] == rl::FieldState::blank ||
                    p.states[1] == rl::FieldState::blank);
}

// A coordinate of grid point `point` (line `line_no`) that the line does not hold: a format
// that reads fewer than the two numbers, or a field that is blank, holds a sign or a point
// but no digit, or is cut off by a "/". Its place would read as 0 and move the point.
void check_fields(const PointRead &p, bool lonlat, std::string_view format, int line_no, int point,
                  std::string_view line) {
  const std::string head = "(/1x,'ERROR IN GRID COORDINATES FILE: ',a/1x,'> Line ',a,"
                           "' (grid point ',a,'): ";
  const std::string file = rl::trim_name(rl::unit_name(list_unit));
  for (std::size_t k = 0; k < 2; ++k)
    if (p.states[k] == rl::FieldState::unreached) {
      rl::write(rl::console_out,
                head + "the coordinate read format ',a,' reads ',a,' of the 2 coordinates.'/1x," +
                    (p.slash ? "'> Its \"/\" ends the line''s values there and calls for the ',"
                               "'other from a next line.'/1x,"
                             : "") +
                    "'> The format on line 4 of the runtime parameter file must read the ',"
                    "'latitude and the longitude (and may read the flag) from one line. Fix it!')",
                file, std::to_string(line_no), std::to_string(point), rl::trim_name(format),
                k == 0 ? std::string("none") : "only 1");
      throw RunEnd(EndKind::validation);
    }
  for (std::size_t k = 0; k < 2; ++k) {
    const rl::FieldState st = p.states[k];
    std::string why;
    if (st == rl::FieldState::blank)
      why = "is blank";
    else if (st == rl::FieldState::no_digit)
      why = "holds a sign or a point but no digit";
    else if (st == rl::FieldState::beyond && p.slash)
      why = "is not read: a \"/\" ends the line's values before it";
    else if (st == rl::FieldState::beyond)
      why = "lies beyond the " + std::to_string(line_len) + " columns read";
    else
      continue;
    const bool lat = (k == 0) != lonlat;
    rl::write(rl::console_out,
              head + "the ',a,' field ',a,':'/1x,'> ',a/1x,'> Every line holds the latitude and ',"
                     "'the longitude of its grid point under the format ',a,'. Fix it!')",
              file, std::to_string(line_no), std::to_string(point), lat ? "latitude" : "longitude",
              why, rl::trim_name(line), rl::trim_name(format));
    throw RunEnd(EndKind::validation);
  }
}

// A value as the shortest text that reads back to it (no field to overflow).
std::string shortest(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A point off the globe, or a value that is not a number, would be measured from
// anywhere: the run stops naming the line.
void check_point(const GridPoint &p, int line_no, std::string_view line) {
  if (std::fabs(p.lat) <= 90.0f && std::fabs(p.lon) <= 360.0f)
    return;
  const std::string name = rl::unit_name(list_unit);
  rl::write(rl::console_out,
            "(/1x,'Inadmissible grid point coordinates on line ',a,' of ',a,': latitude ',a,"
            "', longitude ',a/1x,'> ',a/1x,'Latitude must be within -90 to 90 and longitude ',"
            "'within -360 to 360. Fix it!')",
            std::to_string(line_no), name.substr(0, static_cast<std::size_t>(rl::len_trim(name))),
            shortest(p.lat), shortest(p.lon),
            line.substr(0, static_cast<std::size_t>(rl::len_trim(line))));
  throw RunEnd(EndKind::validation);
}

// A header line whose columns 1-8 are blank is the layout moved 8 columns right: the
// 0-based column of the line where its layout starts, 8 or 0.
std::size_t header_start(std::string_view line) {
  return rl::len_trim(line.substr(0, 8)) == 0 ? 8 : 0;
}

} // namespace

void reset_working_years(HeaderTable &hdrs) {
  for (int h = 1; h <= hdrs.count(); ++h)
    hdrs.working.set(h, hdrs.records(h).first_year, hdrs.records(h).last_year);
}

void header_columns(HeaderTable &hdrs) {
  const std::size_t n = static_cast<std::size_t>(hdrs.count());
  hdrs.lat.resize(n);
  hdrs.lon.resize(n);
  hdrs.sites.resize(n);
  for (int h = 1; h <= hdrs.count(); ++h) {
    const std::size_t i = static_cast<std::size_t>(h - 1);
    hdrs.lat[i] = hdrs.records(h).lat;
    hdrs.lon[i] = hdrs.records(h).lon;
    hdrs.sites[i] = hdrs.records(h).site;
  }
}

void open_grid_file(std::string_view name) {
  if (!rl::open(list_unit, name, rl::Status::old)) {
    rl::write(rl::console_out, "(/1x,'ERROR FINDING GRID COORDINATES FILE: ',a)", name);
    throw RunEnd(EndKind::fatal);
  }
  rl::write(rl::console_out, "(/1x,'Climate variable lat-lon file opened',t50,'==> ',a)", name);
}

bool coordinate_order(std::string_view order, bool &lonlat) {
  std::string o(order.substr(0, static_cast<std::size_t>(rl::len_trim(order))));
  for (char &c : o)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  lonlat = o == "lonlat";
  return lonlat || o == "latlon";
}

// Coordinate file: one grid point per line, in the order of the climate field's blocks.
// Lines are read one record at a time and blank lines are skipped (as a free-form read
// skips them), so a line with a single number is reported instead of borrowing the next
// line's first number, and a blank line cannot shift the points onto other blocks.
void rdgrid(std::string_view format, std::string_view order, int mxg, GridList &grid) {
  const bool free_form = !format.empty() && format[0] == '*';
  bool lonlat = false;
  if (!coordinate_order(order, lonlat)) {
    rl::write(rl::console_out,
              "(/1x,'Inadmissible Lat-Lon coordinates order: ',a,'. Must be latlon or lonlat.',"
              "' Fix it!')",
              order.substr(0, static_cast<std::size_t>(rl::len_trim(order))));
    throw RunEnd(EndKind::validation);
  }
  std::vector<GridPoint> pts;
  std::string line;
  int line_no = 0;
  while (next_list_line(line)) {
    ++line_no;
    PointRead r;
    std::string label(13, ' ');
    if (rl::len_trim(line) == 0)
      continue;
    if (free_form) {
      if (!read_free_point(line, r))
        bad_grid_line(line);
    } else {
      if (!read_formatted_point(line, format, r))
        bad_grid_line(line);
      label = rl::fixlen(std::string_view(line).substr(0, 8), 13);
    }
    check_fields(r, lonlat, free_form ? std::string_view("*") : format, line_no,
                 static_cast<int>(pts.size()) + 1, line);
    const float a = r.a, b = r.b;
    if (static_cast<int>(pts.size()) + 1 > mxg) {
      rl::write(rl::console_out,
                "(/1x,'> You are trying to read in more than the maximum allowable ',"
                "'grid points: ',i7/1x,'> The program will not work. Reduce the number of grid "
                "points ','to this maximum or'/1x,'> get Ix to enlarge the maximum number to "
                "process. Say PLEASE ','and buy Ix a beer.')",
                mxg);
      throw RunEnd(EndKind::limit);
    }
    GridPoint p;
    p.flag = r.flag;
    p.label = label;
    if (lonlat) {
      p.lon = a;
      p.lat = b;
    } else {
      p.lat = a;
      p.lon = b;
    }
    check_point(p, line_no, line);
    pts.push_back(p);
  }
  if (pts.empty()) {
    rl::write(rl::console_out, "(/1x,'ERROR READING GRID COORDINATES FILE: ',a)",
              rl::unit_name(list_unit) + " (no grid point)");
    throw RunEnd(EndKind::fatal);
  }
  const int n = static_cast<int>(pts.size());
  rl::write(rl::console_out, "(1x,'Total number of climate grid points read',t50,'==> ',i5)", n);

  grid.points.assign(n);
  int flagged = 0;
  for (int k = 1; k <= n; ++k) {
    grid.points(k) = pts[static_cast<std::size_t>(k - 1)];
    if (grid.points(k).flag == '*')
      ++flagged;
  }
  grid.process.assign(flagged > 0 ? flagged : n);
  for (int k = 1, j = 0; k <= n; ++k)
    if (flagged == 0 || grid.points(k).flag == '*')
      grid.process(++j) = k;
  rl::write(rl::console_out, "(1x,'Number of climate grid points to process',t50,'==> ',i5)",
            grid.process.size());
  rl::close(list_unit);
}

bool decode_header_line(std::string_view line_in, ChronologyHeader &rec) {
  const std::string line = rl::fixlen(line_in, line_len);
  const std::size_t at = header_start(line);
  const std::string layout = rl::fixlen(std::string_view(line).substr(at), line_len);
  HeaderNumbers n;
  int field = 0;
  bool blank = false;
  if (read_header_numbers(layout, n, field, blank) != HeaderRead::ok)
    return false;
  rec.text = rl::fixlen(line.substr(at, 80), 90);
  std::string name;
  if (at > 0)
    rl::iread(line, "(60x,a40)", rl::CharVar{&name, 40});
  else
    rl::iread(line, "(52x,a)", rl::CharVar{&name, 86});
  rec.site = rl::fixlen(line.substr(at, 2) + "  " + name, 90);
  // Minutes add to the degrees' magnitude; degrees of minus zero count as north or east.
  rec.lat = n.lat_deg >= 0.0f ? n.lat_deg + n.lat_min / 60.0f : n.lat_deg - n.lat_min / 60.0f;
  rec.lon = n.lon_deg >= 0.0f ? n.lon_deg + n.lon_min / 60.0f : n.lon_deg - n.lon_min / 60.0f;
  // Southern-Hemisphere growth years start in the calendar year of the ring's start.
  const int shift = n.lat_deg < 0.0f ? 1 : 0;
  rec.first_year = n.first_year + shift;
  rec.last_year = n.last_year + shift;
  return true;
}

std::vector<std::string> header_list_sites(std::string_view name_in) {
  std::vector<std::string> sites;
  const std::string name(name_in.substr(0, static_cast<std::size_t>(rl::len_trim(name_in))));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec) || !rl::open(list_unit, name, rl::Status::old))
    return sites;
  // Up to the first line that does not read: a file whose reads keep failing (an I/O error)
  // would give blank lines for ever, as the reader takes an unreadable line.
  std::string line(line_len, ' ');
  while (rl::read(list_unit, "(a)", rl::CharVar{&line, line_len}).ok()) {
    sites.push_back(line.substr(header_start(line), 2));
    line.assign(line_len, ' ');
  }
  rl::close(list_unit);
  return sites;
}

void rdhdrs(std::string_view name, int mxs, HeaderTable &hdrs) {
  if (!rl::open(list_unit, name, rl::Status::old)) {
    rl::write(rl::console_out, "(/1x,'ERROR FINDING TREE-RING SERIES LIST FIlE: ',a)", name);
    throw RunEnd(EndKind::fatal);
  }
  rl::write(rl::console_out, "(/1x,'Tree-ring header file opened',t50,'==> ',a)", name);

  // First pass: every line is tested before any is used.
  int count = 0, nerr_numeric = 0, nerr_spacing = 0;
  std::string line;
  while (next_list_line(line)) {
    ++count;
    if (count > mxs) {
      rl::write(rl::console_out,
                "(/1x,'> You are trying to read in more than the maximum allowable ',"
                "'tree-ring series headers: ',i7/1x,'> The program will not work. Reduce the "
                "number of tree-ring ','series headers to read in or'/1x,'> get Ix to enlarge "
                "the maximum number to process. Say PLEASE ','and buy Ix a beer.')",
                count);
      throw RunEnd(EndKind::limit);
    }
    const std::size_t at = header_start(line);
    hdrchk(count, std::string_view(line).substr(at), nerr_numeric, nerr_spacing,
           static_cast<int>(at) + 1);
  }
  rl::write(rl::console_out, "(1x,'Number of tree-ring header formats checked',t50,'==> ',i4)",
            count);
  if (nerr_numeric > 0 || nerr_spacing > 0) {
    rl::write(rl::console_out,
              "(/1x,'> Tree-ring header line errors have been encountered. Fix them ',"
              "'both in the header file')");
    rl::write(rl::console_out, "(1x,'> and in the headers of the tree-ring series themselves.'/)");
    throw RunEnd(EndKind::header_errors);
  }
  if (count == 0) {
    // With no header every chronology search would widen its radius for ever.
    rl::write(rl::console_out, "(/1x,'ERROR READING TREE-RING SERIES LIST FIlE: ',a)",
              std::string(name.substr(0, static_cast<std::size_t>(rl::len_trim(name)))) +
                  " (no header line)");
    throw RunEnd(EndKind::fatal);
  }

  // Second pass: read the headers.
  rl::rewind(list_unit);
  hdrs.records.assign(count);
  for (int i = 1; i <= count; ++i) {
    const bool got = next_list_line(line);
    if (!got || !decode_header_line(line, hdrs.records(i))) {
      rl::write(rl::console_out,
                "(/1x,'ERROR READING DATA FROM TREE-RING SERIES list:'/,1x,'OFFENDING LINE:'/1X,"
                "A)",
                line);
      throw RunEnd(EndKind::fatal);
    }
  }
  hdrs.working.assign(mxs + 1);
  reset_working_years(hdrs);
  header_columns(hdrs);
  rl::write(rl::console_out, "(1x,'Number of tree-ring headers formally read',t50,'==> ',i4)",
            count);
  rl::close(list_unit);
}

} // namespace vok
