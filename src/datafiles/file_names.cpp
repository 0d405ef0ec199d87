#include "datafiles/file_names.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "datafiles/record_layer.hpp"

namespace vok {

namespace {

// Copies `text` into `name` from 1-based position `pos` (never past the end of `name`);
// returns the position after it.
int put(std::string &name, int pos, std::string_view text) {
  const std::size_t at = static_cast<std::size_t>(pos - 1);
  if (at < name.size()) {
    const std::size_t n = std::min(text.size(), name.size() - at);
    name.replace(at, n, text.substr(0, n));
  }
  return pos + static_cast<int>(text.size());
}

// Overwrites the first `k` characters of a written field with zeros.
std::string zero_first(std::string field, int k) {
  for (int i = 0; i < k && i < static_cast<int>(field.size()); ++i)
    field[static_cast<std::size_t>(i)] = '0';
  return field;
}

// Turns the leading blanks of a written field into zeros. The coordinates are padded by
// their text, not their value: 9.996 is written "10.00" and needs no padding.
std::string zero_leading_blanks(std::string field) {
  for (char &c : field) {
    if (c != ' ')
      break;
    c = '0';
  }
  return field;
}

std::string month_code(const MonthCodeTable &mcode, int mon) {
  if (mon < 1 || mon > 13)
    return std::string(3, ' ');
  return rl::fixlen(mcode[static_cast<std::size_t>(mon - 1)], 3);
}

// The grid-point number with as many digits as it has; max_digits is 5 for the
// grid-point file names and 4 for the per-nest names. Empty when it has more digits.
std::string point_number(int igp, int max_digits) {
  int digits = 0;
  if (igp < 10)
    digits = 1;
  else if (igp < 100)
    digits = 2;
  else if (igp < 1000)
    digits = 3;
  else if (igp < 10000)
    digits = 4;
  else if (igp < 100000)
    digits = 5;
  if (digits == 0 || digits > max_digits)
    return {};
  const char fmt[] = {'(', 'i', static_cast<char>('0' + digits), ')', '\0'};
  return rl::iwrite(digits, fmt, igp);
}

// Pieces 1 to 8 of a grid-point file name ("GP#", number, "_", latitude, "N_"/"S_",
// longitude, "E_"/"W_", month code) into a blank name of `len` characters. Returns the
// next position, or 0 when the grid-point number has more than five digits (the name is
// then "GP#" and blanks).
int point_pieces(std::string &name, int len, const MonthCodeTable &mcode, int igp, int mon,
                 float lat, float lon) {
  blnkfl(name, len);
  name.resize(static_cast<std::size_t>(len));
  int pos = put(name, 1, "GP#");
  const std::string num = point_number(igp, 5);
  if (num.empty())
    return 0;
  pos = put(name, pos, num);
  pos = put(name, pos, "_");
  pos = put(name, pos, zero_leading_blanks(rl::iwrite(5, "(f5.2)", std::fabs(lat))));
  pos = put(name, pos, lat >= 0.0f ? "N_" : "S_");
  pos = put(name, pos, zero_leading_blanks(rl::iwrite(6, "(f6.2)", std::fabs(lon))));
  pos = put(name, pos, lon >= 0.0f ? "E_" : "W_");
  return put(name, pos, month_code(mcode, mon));
}

// Pieces 9 to 19: "_", DVAR, then "_" DIST "_" MINS "_" SCREEN "cl_" WGT "wgt_", the
// numbers each in a field of its own width and zero-padded by value.
int setting_pieces(std::string &name, int pos, std::string_view dvar, int dist, int mins,
                   int screen, float wgt) {
  pos = put(name, pos, "_");
  pos = put(name, pos, rl::fixlen(dvar, 4));
  pos = put(name, pos, "_");
  std::string d = rl::iwrite(5, "(i5)", dist);
  if (dist < 100)
    d = zero_first(d, 3);
  else if (dist < 1000)
    d = zero_first(d, 2);
  else if (dist < 10000)
    d = zero_first(d, 1);
  pos = put(name, pos, d);
  pos = put(name, pos, "_");
  std::string m = rl::iwrite(3, "(i3)", mins);
  if (mins < 10)
    m = zero_first(m, 2);
  else if (mins < 100)
    m = zero_first(m, 1);
  pos = put(name, pos, m);
  pos = put(name, pos, "_");
  // A negative SCREEN is a correlation threshold: its two digits, then "cr_" for "cl_".
  std::string s = rl::iwrite(2, "(i2)", std::abs(screen));
  if (std::abs(screen) < 10)
    s = zero_first(s, 1);
  pos = put(name, pos, s);
  pos = put(name, pos, screen < 0 ? "cr_" : "cl_");
  pos = put(name, pos, rl::iwrite(4, "(f4.2)", wgt == 0.0f ? 0.0f : wgt));
  return put(name, pos, "wgt_");
}

void grid_point_name(std::string &name, std::string_view ending, const MonthCodeTable &mcode,
                     int igp, int mon, float lat, float lon, std::string_view dvar, int dist,
                     int mins, int screen, float wgt, int ipt, float power, int armod, int hplp) {
  int pos = point_pieces(name, 80, mcode, igp, mon, lat, lon);
  if (pos == 0)
    return;
  pos = setting_pieces(name, pos, dvar, dist, mins, screen, wgt);
  // ARMOD of 2 or more runs with autoregressive modelling on, as ARMOD 1 does, so it
  // gets the "AR" tag rather than a name without tags and ending.
  pos = put(name, pos, armod <= 0 ? "noAR" : "AR");
  if (hplp > 0)
    pos = put(name, pos, "_hp");
  else if (hplp < 0)
    pos = put(name, pos, "_lp");
  pos = put(name, pos, "_");
  if (ipt != 0 && power == 1.0f)
    pos = put(name, pos, "ipt");
  put(name, pos, ending);
}

void nest_name(std::string &name, std::string_view kind, const MonthCodeTable &mcode, int igp,
               int mon, int nest) {
  blnkfl(name, 45);
  name.resize(45);
  int pos = put(name, 1, "GP#");
  const std::string num = point_number(igp, 4);
  if (num.empty())
    return;
  pos = put(name, pos, num);
  pos = put(name, pos, "_nmod#");
  if (nest < 10)
    pos = put(name, pos, rl::iwrite(1, "(i1)", nest));
  else if (nest < 100)
    pos = put(name, pos, rl::iwrite(2, "(i2)", nest));
  else
    pos = put(name, pos, rl::iwrite(3, "(i3)", nest));
  pos = put(name, pos, kind);
  pos = put(name, pos, month_code(mcode, mon));
  put(name, pos, ".txt");
}

} // namespace

void fnrecon(std::string &name, const MonthCodeTable &mcode, int igp, int mon, float lat, float lon,
             std::string_view dvar, int dist, int mins, int screen, float wgt, int ipt, float power,
             int armod, int hplp) {
  grid_point_name(name, "recon.txt", mcode, igp, mon, lat, lon, dvar, dist, mins, screen, wgt, ipt,
                  power, armod, hplp);
}

void fnboots(std::string &name, const MonthCodeTable &mcode, int igp, int mon, float lat, float lon,
             std::string_view dvar, int dist, int mins, int screen, float wgt, int ipt, float power,
             int armod, int hplp) {
  grid_point_name(name, "boots.txt", mcode, igp, mon, lat, lon, dvar, dist, mins, screen, wgt, ipt,
                  power, armod, hplp);
}

void fncrns(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest) {
  nest_name(name, "_crns_", mcode, igp, mon, nest);
}
void fnnss(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest) {
  nest_name(name, "_nss_", mcode, igp, mon, nest);
}
void fnpcs(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest) {
  nest_name(name, "_pcs_", mcode, igp, mon, nest);
}
void fnpcnss(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest) {
  nest_name(name, "_pcnss_", mcode, igp, mon, nest);
}
void fnrcw(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest) {
  nest_name(name, "_rcw_", mcode, igp, mon, nest);
}

void fnrec(std::string &name, const MonthCodeTable &mcode, int igp, int mon, int nest, float lat,
           float lon) {
  int pos = point_pieces(name, 45, mcode, igp, mon, lat, lon);
  if (pos == 0)
    return;
  pos = put(name, pos, "_mod#");
  std::string k = rl::iwrite(3, "(i3)", nest);
  if (nest < 10)
    k = zero_first(k, 2);
  else if (nest < 100)
    k = zero_first(k, 1);
  pos = put(name, pos, k);
  put(name, pos, "_rec.txt");
}

void fnnestrec(std::string &name, const MonthCodeTable &mcode, int igp, int mon, float lat,
               float lon) {
  int pos = point_pieces(name, 45, mcode, igp, mon, lat, lon);
  if (pos == 0)
    return;
  put(name, pos, "_nested_recon.txt");
}

void fnbootdec(std::string &name, const MonthCodeTable &mcode, int igp, int mon, float lat,
               float lon, std::string_view dvar, int dist, int mins, int screen, float wgt) {
  int pos = point_pieces(name, 70, mcode, igp, mon, lat, lon);
  if (pos == 0)
    return;
  pos = setting_pieces(name, pos, dvar, dist, mins, screen, wgt);
  put(name, pos, "boots_dec.txt");
}

void blnkfl(std::string &s, int n) {
  if (n <= 0)
    return;
  if (static_cast<int>(s.size()) < n)
    s.resize(static_cast<std::size_t>(n), ' ');
  s.replace(0, static_cast<std::size_t>(n), static_cast<std::size_t>(n), ' ');
}

void lenstr(std::string_view s, int n, int &len, int mode) {
  if (n <= 0)
    return;
  auto at = [&](int i) { // character i (1-based), blank beyond the text
    return i <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(i - 1)] : ' ';
  };
  if (mode != 2 && mode != 3) {
    for (int i = 1; i <= n; ++i) {
      if (at(i) == ' ') {
        len = i - 1;
        return;
      }
    }
    mode = 2;
  }
  if (mode == 2) {
    for (int i = n; i >= 1; --i) {
      if (at(i) != ' ') {
        len = i;
        return;
      }
    }
  }
  for (int i = 1; i <= n; ++i) {
    if (at(i) == ' ' || at(i) == '.') {
      len = i - 1;
      return;
    }
  }
}

bool name_part_admissible(std::string_view part) {
  for (char c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
      return false;
  }
  return true;
}

std::string caret_notation(std::string_view text) {
  std::string o;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      o += '^';
      o += static_cast<char>(u ^ 0x40);
    } else {
      o += c;
    }
  }
  return o;
}

} // namespace vok
