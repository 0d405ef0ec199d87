#include "datafiles/chronology_format.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace {

// Read formats of a decadal index line by the width of its year field.
constexpr std::string_view ir_year4 = "(a6,t7,i4,10(i4,i3))";
constexpr std::string_view ir_year5 = "(a5,t6,i5,10(i4,i3))";
constexpr std::string_view ir_year6 = "(a4,t5,i6,10(i4,i3))";
// Read formats of a decadal ring-width line.
constexpr std::string_view mr_year4 = "(a8,t9,i4,10i6)";
constexpr std::string_view mr_year5 = "(a7,t8,i5,10i6)";
constexpr std::string_view mr_year6 = "(a6,t7,i6,10i6)";

constexpr int end_value = 9990; // index format: this value or more ends a series
constexpr int rw_end_hundredths = 999;
constexpr int rw_end_thousandths = -9999;

bool is_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Character at 1-based column `col` of a record ('\0'-free; blank beyond its end).
char col_at(std::string_view rec, int col) {
  auto i = static_cast<std::size_t>(col - 1);
  return i < rec.size() ? rec[i] : ' ';
}

// NINT of a single-precision value: nearest integer, halves away from zero. NaN and values
// beyond the integer range saturate (they show as asterisks in any field).
int nint_sat(float v) {
  if (!(v > -2147483520.0f))
    return INT_MIN;
  if (!(v < 2147483520.0f))
    return INT_MAX;
  return static_cast<int>(std::round(v));
}
int nint_sat(double v) {
  if (!(v > -2147483520.0))
    return INT_MIN;
  if (!(v < 2147483520.0))
    return INT_MAX;
  return static_cast<int>(std::round(v));
}

// A double narrowed to float; values beyond the float range become infinities (the plain
// conversion of such a value is undefined).
float to_float(double d) {
  if (d > static_cast<double>(FLT_MAX))
    return INFINITY;
  if (d < -static_cast<double>(FLT_MAX))
    return -INFINITY;
  return static_cast<float>(d);
}

// Limit exit for a series longer than the tree-ring year limit.
[[noreturn]] void series_too_long(int mxy, std::string_view id) {
  std::string name(id.substr(0, static_cast<std::size_t>(rl::len_trim(id))));
  rl::write(rl::console_out,
            "(/1x,'> You are trying to read in a tree-ring series longer than the ',"
            "'maximum allowable number of years: ',i7/1x,'> The program will not work. ',"
            "'Shorten the series ',a,' to this maximum or'/1x,'> get Ix to enlarge the ',"
            "'maximum number to process. Say PLEASE ','and buy Ix a beer.')",
            mxy, name);
  throw RunEnd(EndKind::limit, "tree-ring series longer than mxy");
}

// Line number of the record that starts at byte `at` of the file on unit iu, the records
// counted as the record layer reads them. The unit is left where it stood.
long line_at(int iu, long at) {
  const long keep = rl::mark(iu);
  rl::rewind(iu);
  long line = 1;
  std::string rec;
  for (long pos = rl::mark(iu); pos < at; ++line) {
    if (rl::read(iu, "(a)", rl::CharVar{&rec, 1}).eof())
      break;
    const long next = rl::mark(iu);
    if (next <= pos)
      break;
    pos = next;
  }
  rl::seek(iu, keep);
  return line;
}

// A value field inside a series that holds no number: it is blank, holds a sign or a point
// without a digit, or lies past the end of its line, and would read as 0. The message names
// the file, its line, the series, the year and the field (`field`, "value field in columns
// 39-42"), and says what the layout asks for (`rule`); the run stops (RunEnd validation).
[[noreturn]] void value_not_a_number(int iu, long line, std::string_view id, int year,
                                     std::string_view field, rl::FieldState state,
                                     std::string_view rule) {
  const std::string name = rl::unit_name(iu);
  const std::string why = state == rl::FieldState::blank ? "is blank"
                          : state == rl::FieldState::no_digit
                              ? "holds a sign or a point but no digit"
                              : "lies beyond the end of the line";
  const std::string series = rl::len_trim(id) == 0 ? "with a blank id" : rl::trim_name(id);
  rl::write(rl::console_out,
            "(/1x,'ERROR IN CHRONOLOGY FILE: ',a/1x,'> Line ',a,' (series ',a,', year ',a,"
            "'): the ',a,' ',a,'.'/1x,'> ',a,' Fix it!')",
            rl::trim_name(name), std::to_string(line), series, std::to_string(year), field, why, rule);
  throw RunEnd(EndKind::validation, "chronology value field without a number");
}

// Column 80 marks the header of a compact series: "#", or "~" with "=" in column 9.
bool compact_header(std::string_view rec) {
  char c80 = col_at(rec, 80);
  return c80 == '#' || (c80 == '~' && col_at(rec, 9) == '=');
}

// Reading of one decadal series (modes "ir" and "mr").
void read_decadal(std::string &id, int &first, int &n, Vec<float> &x, Vec<int> &cnt, int &nser,
                  int iu, int iout, bool index_mode, std::string &title, int mxy,
                  std::string_view name) {
  const int idlen = id.empty() ? 6 : static_cast<int>(id.size());
  const bool store_counts = index_mode && !rl::same_text(id, "******");
  const int tlen = title.empty() ? 80 : static_cast<int>(title.size());
  title.assign(static_cast<std::size_t>(tlen), ' ');
  n = 0;
  nser = (nser < 0 ? 0 : nser) + 1;

  std::vector<float> v;
  std::vector<int> c;
  int ntext = 0;       // text lines of this series
  int ndata = 0;       // data lines of this series
  int next_year = 0;   // year the next data line must carry
  std::string prev_id; // id columns of the previous data line, as written
  std::string id_read = id;
  int first_read = first;

  auto finish = [&] {
    n = static_cast<int>(v.size());
    id = id_read;
    first = first_read;
    x.raw() = std::move(v);
    if (store_counts)
      cnt.raw() = std::move(c);
  };
  auto add = [&](float value, int count) {
    if (static_cast<int>(v.size()) >= mxy)
      series_too_long(mxy, name.empty() ? std::string_view(id_read) : name);
    v.push_back(value);
    if (index_mode)
      c.push_back(count);
  };

  std::string rec;
  std::vector<rl::FieldState> states;
  for (;;) {
    const long at = rl::mark(iu); // where the record starts, for messages
    rl::ReadResult r = rl::read(iu, "(a80)", rl::CharVar{&rec, 80});
    if (r.eof() && ndata > 0) {
      // A series without its end mark ends with the file.
      finish();
      return;
    }
    if (!r.ok()) {
      n = failed_read;
      nser = failed_read;
      return;
    }

    if (ndata == 0 && compact_header(rec)) {
      rl::backspace(iu);
      datar(title, n, x, first, iu, mxy, name);
      std::string_view idcols = col_at(rec, 80) == '#' ? std::string_view(rec).substr(0, 8)
                                                       : std::string_view(rec).substr(21, 8);
      id = rl::fixlen(idcols, idlen);
      if (iout > 0)
        rl::write(iout, "(/t10,'title of data:  ',a/)", rec);
      if (n == failed_read) {
        nser = failed_read;
      } else if (index_mode && store_counts) {
        // The compact format carries no counts: one core per year, as its writers assume.
        cnt.assign(n, 1);
      }
      return;
    }

    int ystart = index_mode ? 7 : 9;
    if (is_blank(std::string_view(rec).substr(static_cast<std::size_t>(ystart - 1), 4)))
      continue; // no year: neither data nor a counted text line

    std::string_view fmt;
    if (index_mode) {
      fmt = col_at(rec, 6) == '-' ? ir_year5 : col_at(rec, 5) == '-' ? ir_year6 : ir_year4;
    } else {
      fmt = col_at(rec, 8) == '-' ? mr_year5 : col_at(rec, 7) == '-' ? mr_year6 : mr_year4;
    }
    std::string lid;
    int year = 0;
    std::array<int, 20> f{};
    std::span<int> fields(f.data(), index_mode ? 20 : 10);
    rl::ReadResult d = rl::iread_fields(rec, fmt, states, rl::CharVar{&lid, idlen}, &year, fields);

    if (!d.ok()) {
      // A text line: after the data it belongs to the next series.
      if (ndata > 0) {
        rl::backspace(iu);
        finish();
        return;
      }
      ++ntext;
      if (ntext == 1)
        title = rl::fixlen(rec, tlen);
      if (ntext > 3) {
        rl::write(rl::console_out, "(a)", "sbr trrw:  over 3 text lines");
        throw RunEnd(EndKind::validation_silent, "sbr trrw:  over 3 text lines");
      }
      continue;
    }

    // Columns the id holds on this line: the read variant's, fewer when the year takes
    // more columns as the writers write it (-1000 has the six-column year).
    const int full_id = index_mode ? 6 : 8;
    const int var_id = static_cast<int>(fmt[2] - '0');
    const int idcols = std::min(var_id, year > -1000                     ? full_id
                                        : year <= -1001 && year >= -9999 ? full_id - 1
                                                                         : full_id - 2);
    int slot = 1;
    int count_on_line = 10;
    if (ndata == 0) {
      id_read = lid;
      first_read = year;
      slot = decade_slot(year);
      count_on_line = 11 - slot;
      next_year = decade_start(year) + 10;
    } else {
      // Not the next decade, or another id in the columns both lines give the id (a
      // series crossing -1000 keeps going as its id shrinks): the line starts another
      // series, this one having no end mark.
      const std::size_t common = std::min(prev_id.size(), static_cast<std::size_t>(idcols));
      if (year != next_year ||
          std::string_view(rec).substr(0, common) != std::string_view(prev_id).substr(0, common)) {
        rl::backspace(iu);
        finish();
        return;
      }
      next_year += 10;
    }
    prev_id = rec.substr(0, static_cast<std::size_t>(idcols));
    ++ndata;

    // A value field inside the series must hold a number: blank it would read as 0 (a sign
    // alone does not read as an integer, and the line is then a text line). Blank sample
    // counts read as 0, as the layout allows.
    auto check_value = [&](std::size_t item, int col) {
      if (states[item] == rl::FieldState::filled)
        return;
      const int width = index_mode ? 4 : 6;
      value_not_a_number(iu, line_at(iu, at), id_read, first_read + static_cast<int>(v.size()),
                         "value field in columns " + std::to_string(col) + "-" +
                             std::to_string(col + width - 1),
                         states[item],
                         index_mode ? "Every year of a series, up to the end mark 9990, holds "
                                      "its value in thousandths (4 columns) and its sample "
                                      "count (3 columns)."
                                    : "Every year of a series, up to the end mark 999 or "
                                      "-9999, holds its value (6 columns).");
    };
    if (index_mode) {
      for (int s = slot; s <= 10; ++s) {
        int value = f[static_cast<std::size_t>(2 * (s - 1))];
        int count = f[static_cast<std::size_t>(2 * s - 1)];
        check_value(static_cast<std::size_t>(2 * s), 11 + 7 * (s - 1));
        if (value >= end_value) {
          finish();
          return;
        }
        add(static_cast<float>(value) * 0.001f, count);
      }
    } else {
      for (int j = 0; j < count_on_line; ++j) {
        int value = f[static_cast<std::size_t>(j)];
        check_value(static_cast<std::size_t>(j + 2), 13 + 6 * j);
        if (value == rw_end_thousandths) {
          for (float &e : v)
            e = e * 0.1f;
          finish();
          return;
        }
        if (value == rw_end_hundredths) {
          finish();
          return;
        }
        add(static_cast<float>(value) * 0.01f, 0);
      }
    }
  }
}

// The write format of a decadal index line for the year it carries.
std::string_view iw_format(int year) {
  if (year > -1000)
    return "(a6,i4,10(i4,i3),2x,a)";
  if (year <= -1001 && year >= -9999)
    return "(a5,i5,10(i4,i3),2x,a)";
  return "(a4,i6,10(i4,i3),2x,a)";
}

void write_index(std::string_view id, int first, int n, const Vec<float> &x, const Vec<int> &cnt,
                 int iu, bool with_years, std::string_view tag) {
  const bool counts_known = cnt.size() >= n && cnt(1) > 0;
  if (with_years) {
    int last = first + n - 1;
    std::string_view fmt = (first <= -1000 || last <= -1000) ? "(a6,2i5)" : "(a6,2i4)";
    rl::write(iu, fmt, id, first, last);
  }
  int year = first;
  int slot = decade_slot(first);
  int i = 1;
  for (;;) {
    std::array<int, 20> f{};
    for (int s = 0; s < 10; ++s)
      f[static_cast<std::size_t>(2 * s)] = end_value;
    int last_slot = 0;
    for (int s = slot; s <= 10 && i <= n; ++s, ++i) {
      f[static_cast<std::size_t>(2 * (s - 1))] = nint_sat(x(i) * 1000.0f);
      f[static_cast<std::size_t>(2 * s - 1)] = counts_known ? cnt(i) : 1;
      last_slot = s;
    }
    rl::write(iu, iw_format(year), id, year, f, tag);
    year = decade_start(year) + 10;
    slot = 1;
    if (i > n) {
      // The index format ends a series with a value of 9990: when the last value filled
      // slot 10, "iw" adds a line that holds nothing else.
      if (!with_years && last_slot == 10) {
        std::array<int, 20> e{};
        for (int s = 0; s < 10; ++s)
          e[static_cast<std::size_t>(2 * s)] = end_value;
        rl::write(iu, iw_format(year), id, year, e, tag);
      }
      return;
    }
  }
}

void write_ring_width(std::string_view id, int first, int n, const Vec<float> &x, int iu,
                      std::string_view tag) {
  auto write_line = [&](int year, const std::vector<int> &vals) {
    std::string_view head = year > -1000                       ? "(a8,i4,10i6"
                            : (year <= -1001 && year >= -9999) ? "(a7,i5,10i6"
                                                               : "(a6,i6,10i6";
    if (vals.size() == 10) {
      rl::write(iu, std::string(head) + ",t75,a)", id, year, vals, tag);
    } else {
      rl::write(iu, std::string(head) + ")", id, year, vals);
    }
  };
  int year = first;
  int on_line = 11 - decade_slot(first);
  int i = 1;
  for (;;) {
    std::vector<int> vals;
    while (static_cast<int>(vals.size()) < on_line && i <= n) {
      int v = nint_sat(x(i) * 1000.0f);
      vals.push_back(v == rw_end_hundredths ? 1000 : v); // 999 would end the series
      ++i;
    }
    if (i > n) {
      if (static_cast<int>(vals.size()) < on_line) {
        vals.push_back(rw_end_thousandths);
        write_line(year, vals);
      } else {
        write_line(year, vals);
        write_line(decade_start(year) + 10, {rw_end_thousandths});
      }
      return;
    }
    write_line(year, vals);
    year = decade_start(year) + 10;
    on_line = 10;
  }
}

} // namespace

int decade_start(int y) { return y >= 0 ? y - y % 10 : y - ((y % 10) + 10) % 10; }

int decade_slot(int y) { return y - decade_start(y) + 1; }

// trrw: dispatches on the mode. Reads follow the decadal line grammar above; writes build
// each line from ten 9990/0 slots and fill them from the first year's slot.
void trrw(std::string &id, int &first, int &n, Vec<float> &x, Vec<int> &cnt, int &nser, int iu,
          int iout, std::string_view mode, std::string &title, std::string_view tag, int mxy,
          std::string_view name) {
  if (mode == "ir" || mode == "mr") {
    read_decadal(id, first, n, x, cnt, nser, iu, iout, mode == "ir", title, mxy, name);
  } else if (mode == "iw" || mode == "cr") {
    if (n > 0)
      write_index(id, first, n, x, cnt, iu, mode == "cr", tag);
  } else if (mode == "mw") {
    if (n > 0)
      write_ring_width(id, first, n, x, iu, tag);
  }
}

// datar: passes over records until one reads as a header, then reads the values under
// the header's format with one read (the format reverts to a new record as needed).
void datar(std::string &title, int &n, Vec<float> &x, int &first, int iu, int mxy,
           std::string_view name) {
  const int tlen = title.empty() ? 80 : static_cast<int>(title.size());
  std::string rec;
  for (;;) {
    const long header_at = rl::mark(iu); // where the record starts, for messages
    rl::ReadResult r = rl::read(iu, "(a)", rl::CharVar{&rec, 100});
    if (!r.ok()) {
      n = failed_read;
      return;
    }
    if (rec.compare(0, 3, "n  ") != 0)
      title = rl::fixlen(std::string_view(rec).substr(0, 80), tlen);

    const bool tilde = col_at(rec, 80) == '~' && col_at(rec, 9) == '=';
    int count = 0, fy = 0, expo = 0;
    std::string vfmt;
    thread_local std::vector<rl::FieldState> hstates;
    rl::ReadResult h = tilde ? rl::iread_fields(rec, "(i8,2x,i8,t69,i3,a8)", hstates, &count, &fy,
                                                &expo, rl::CharVar{&vfmt, 8})
                             : rl::iread_fields(rec, "(2(2x,i8),t23,a8)", hstates, &count, &fy,
                                                rl::CharVar{&vfmt, 8});
    if (!h.ok() || vfmt.find('(') == std::string::npos || vfmt.find(')') == std::string::npos)
      continue;
    // The number of values and the first year are required: blank, they would read as 0.
    // (A blank exponent of the "~" layout means no scaling.)
    for (int item = 0; item < 2; ++item) {
      if (hstates[static_cast<std::size_t>(item)] != rl::FieldState::blank)
        continue;
      const char *field =
          item == 0
              ? (tilde ? "number of values in columns 1-8" : "number of values in columns 3-10")
              : (tilde ? "first year in columns 11-18" : "first year in columns 13-20");
      const std::string name = rl::unit_name(iu);
      rl::write(rl::console_out,
                "(/1x,'ERROR IN CHRONOLOGY FILE: ',a/1x,'> Line ',a,': the ',a,' of the ',"
                "'compact header is blank.'/1x,'> A compact header holds the number of values, ',"
                "'the first year and the format of the values. Fix it!')",
                rl::trim_name(name), std::to_string(line_at(iu, header_at)), field);
      throw RunEnd(EndKind::validation, "blank field of a compact header");
    }

    if (count < 0) {
      n = failed_read;
      return;
    }
    if (count > mxy)
      series_too_long(mxy, name.empty() ? std::string_view(rec).substr(tilde ? 21 : 0, 8) : name);
    std::vector<float> v(static_cast<std::size_t>(count), 0.0f);
    if (count > 0) {
      const long values_at = rl::mark(iu);
      thread_local std::vector<rl::FieldState> states;
      rl::ReadResult d = rl::read_fields(iu, vfmt, states, std::span<float>(v));
      if (d.eof()) {
        rl::write(rl::console_out, "('>> sbr datar:  unexpected end reading data')");
        n = failed_read;
        return;
      }
      if (!d.ok() || d.assigned != count) {
        rl::write(rl::console_out, "('>> sbr datar:  error reading data')");
        n = failed_read;
        return;
      }
      // Every value must hold a number: a field of signs and points, a blank one or one past
      // the end of its line would read as 0.
      const auto bad = std::find_if(states.begin(), states.end(),
                                    [](rl::FieldState f) { return f != rl::FieldState::filled; });
      if (bad != states.end()) {
        const int k = static_cast<int>(bad - states.begin()) + 1;
        // The line of value k: the one a read of the first k values ends on.
        rl::seek(iu, values_at);
        (void)rl::read(iu, vfmt, std::span<float>(v.data(), static_cast<std::size_t>(k)));
        const long line = line_at(iu, rl::mark(iu)) - 1;
        const std::string_view shown =
            std::string_view(vfmt).substr(0, static_cast<std::size_t>(rl::len_trim(vfmt)));
        value_not_a_number(iu, line, std::string_view(rec).substr(tilde ? 21 : 0, 8), fy + k - 1,
                           "field of value " + std::to_string(k) + " of " + std::to_string(count),
                           *bad,
                           "The compact header on line " + std::to_string(line_at(iu, header_at)) +
                               " gives " + std::to_string(count) + " values under the format " +
                               std::string(shown) + "; every one must be a number.");
      }
    }
    if (tilde && expo != 0) {
      // Division by an exact power of ten rounds once, so 142 with exponent -2 gives the
      // float nearest 1.42.
      double p = std::pow(10.0, std::abs(expo));
      for (float &e : v)
        e = to_float(expo < 0 ? e / p : e * p);
    }
    first = fy;
    n = count;
    x.raw() = std::move(v);
    return;
  }
}

// dataw: the compact writer. The exponent written is s - k, which is what
// NINT(log10(largest |value| / its integer)) gives whenever that integer is not 0.
void dataw(std::string_view title, const Vec<float> &x, int n, int first, int iu,
           std::string_view tag) {
  if (n <= 0)
    return;
  double vmax = x(1), vmin = x(1);
  for (int i = 2; i <= n; ++i) {
    vmax = std::max(vmax, static_cast<double>(x(i)));
    vmin = std::min(vmin, static_cast<double>(x(i)));
  }
  double bound = std::max({1.0, vmax, -10.0 * vmin});
  int k = -17;
  for (int kk = 16; kk >= -16; --kk) {
    if (bound * std::pow(10.0, kk) < 999999.5) {
      k = kk;
      break;
    }
  }
  double scale = std::pow(10.0, k);
  std::vector<int> iv(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i)
    iv[static_cast<std::size_t>(i - 1)] = nint_sat(x(i) * scale);

  // Decimal zeros shared by all integers (at most five, so that the field keeps a digit).
  int s = 0;
  for (int p = 10; s < 5; p *= 10) {
    bool all = true;
    for (int e : iv)
      if (e % p != 0) {
        all = false;
        break;
      }
    if (!all)
      break;
    ++s;
  }
  int div = 1;
  for (int j = 0; j < s; ++j)
    div *= 10;
  for (int &e : iv)
    e /= div;
  int width = 6 - s;
  int per_line = 80 / width;

  std::string value_fmt = rl::iwrite(8, "('(',i2,'f',i1,'.0)')", per_line, width);
  std::string int_fmt = rl::iwrite(-1, "('(',i2,'i',i1,')  ')", per_line, width);
  std::string_view t = title.substr(0, static_cast<std::size_t>(std::min(rl::len_trim(title), 40)));
  rl::write(iu, "(i8,'=n',i8,'=i ',a,t69,i3,a,'~',1x,a)", n, first, t, s - k, value_fmt, tag);
  rl::write(iu, int_fmt, iv);
}

// rddecd: the strict reader; every fault stops the run after its message.
void rddecd(Vec<float> &x, Vec<int> &cnt, int &n, int &first, int nser, std::string_view text,
            std::string &id, int iu, int mxy) {
  std::string rec, prev;
  int line = 0;
  bool started = false;
  int expect = 0;
  std::vector<float> v;
  std::vector<int> c;

  auto stop = [&](std::string_view what) {
    rl::write(rl::console_out,
              std::string("(/10x,'") + std::string(what) +
                  "'//1x,'SERIES # ',I3,2x,'LINE # ',i3,2x,a)",
              nser, line, text);
    rl::write(rl::console_out, "(/4x,a25)", rl::fixlen(prev, 25));
    rl::write(rl::console_out, "(1x,'==>',a)", rec);
    throw RunEnd(EndKind::validation, std::string(what));
  };

  for (;;) {
    rl::ReadResult r = rl::read(iu, "(a)", rl::CharVar{&rec, 100});
    if (r.eof()) {
      if (!started) {
        n = 0;
        x.resize(0);
        cnt.resize(0);
        return;
      }
      rl::write(rl::console_out, "(/10x,'*** END-OF-FILE READING TREE RINGS ***'/)");
      throw RunEnd(EndKind::validation, "end of file reading tree rings");
    }
    ++line;
    std::string lid;
    int year = 0;
    std::array<float, 10> vals{};
    std::array<int, 10> cts{};
    std::vector<rl::InItem> items{rl::CharVar{&lid, 6}, &year};
    for (std::size_t j = 0; j < 10; ++j) {
      items.emplace_back(&vals[j]);
      items.emplace_back(&cts[j]);
    }
    std::vector<rl::FieldState> states;
    if (!r.ok() || !rl::iread_fields_items(rec, "(a6,i4,10(f4.3,i3))", items, states).ok() ||
        states[1] == rl::FieldState::blank)
      stop("*** ERROR READING TREE-RING DATA ***");

    int slot = 1;
    if (!started) {
      started = true;
      id = lid;
      first = year;
      slot = decade_slot(year);
      expect = decade_start(year) + 10;
    } else {
      if (lid != id)
        stop("*** TREE-RING SERIES I.D. CHANGES ***");
      if (year != expect)
        stop("*** TREE-RING DECADE SEQUENCE ERROR ***");
      expect += 10;
    }
    for (int s = slot; s <= 10; ++s) {
      // A value field inside the series must hold a number: blank or of signs and points
      // only, it would read as 0. (Blank sample counts read as 0.)
      if (states[static_cast<std::size_t>(2 * s)] != rl::FieldState::filled)
        stop("*** ERROR READING TREE-RING DATA ***");
      float value = vals[static_cast<std::size_t>(s - 1)];
      if (value >= 9.99f) {
        n = static_cast<int>(v.size());
        x.raw() = std::move(v);
        cnt.raw() = std::move(c);
        return;
      }
      if (static_cast<int>(v.size()) >= mxy)
        series_too_long(mxy, id);
      v.push_back(value);
      c.push_back(cts[static_cast<std::size_t>(s - 1)]);
    }
    prev = rec;
  }
}

} // namespace vok
