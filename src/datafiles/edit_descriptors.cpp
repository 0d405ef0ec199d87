// Value conversions of the I, F, E and A edit descriptors. Output follows gfortran: the
// exact binary value is rounded to the field (ties to even), a value that rounds to zero
// keeps its minus sign, the optional leading zero is written only where it fits, and a
// value too wide fills the field with asterisks.
#include "datafiles/edit_descriptors.hpp"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>
#include <vector>

namespace vok::rl {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right(std::string s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// NaN and infinities as gfortran writes them in a numeric field.
std::string non_finite(double v, int w) {
  if (std::isnan(v)) return w >= 3 ? right("NaN", w) : stars(w);
  if (v < 0) return w >= 9 ? right("-Infinity", w) : w >= 4 ? right("-Inf", w) : stars(w);
  return w >= 8 ? right("Infinity", w) : w >= 3 ? right("Inf", w) : stars(w);
}

// std::to_chars into a buffer large enough for any double in fixed notation (309 integer
// digits at most). The buffer is on the stack for the decimal counts that formats use, as
// this runs for every F field written.
std::string fixed_digits(double a, int d) {
  constexpr int stack_digits = 100;
  if (d <= stack_digits) {
    char buf[stack_digits + 400];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, d);
    return std::string(buf, r.ptr);
  }
  std::vector<char> buf(static_cast<std::size_t>(d) + 400);
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, d);
  return std::string(buf.data(), r.ptr);
}

} // namespace

std::string out_I(std::int64_t v, int w, int m) {
  bool neg = v < 0;
  std::uint64_t a = neg ? static_cast<std::uint64_t>(-(v + 1)) + 1u : static_cast<std::uint64_t>(v);
  std::string digits = (m == 0 && v == 0) ? std::string() : std::to_string(a);
  if (m > 0 && static_cast<int>(digits.size()) < m)
    digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  return right((neg ? "-" : "") + digits, w);
}

std::string out_F(double v, int w, int d) {
  if (!std::isfinite(v)) return non_finite(v, w);
  std::string s = fixed_digits(std::fabs(v), d);
  if (d == 0) s += '.';
  bool neg = std::signbit(v);
  std::size_t len = s.size() + (neg ? 1 : 0);
  // The leading zero of a value below one is optional: drop it when it does not fit.
  if (len > static_cast<std::size_t>(w) && s.size() >= 2 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
  if (s == ".") return stars(w); // no digit left
  return right((neg ? "-" : "") + s, w);
}

std::string out_E(double v, int w, int d, int e) {
  if (!std::isfinite(v)) return non_finite(v, w);
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  std::string mant;
  int x = 0;
  if (a == 0.0) {
    mant.assign(static_cast<std::size_t>(d), '0');
  } else {
    char buf[64];
    int prec = d > 0 ? d - 1 : 0;
    if (prec > 40) prec = 40;
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, prec);
    std::string s(buf, r.ptr);
    std::size_t epos = s.find('e');
    std::string lead = s.substr(0, epos);
    for (char c : lead)
      if (c != '.') mant += c;
    if (d == 0) mant.clear();
    else if (static_cast<int>(mant.size()) < d) mant.append(static_cast<std::size_t>(d) - mant.size(), '0');
    x = std::stoi(s.substr(epos + 1)) + 1;
  }
  std::string ex;
  int ax = x < 0 ? -x : x;
  char sign = x < 0 ? '-' : '+';
  if (e < 0) {
    if (ax <= 99) {
      ex = std::string("E") + sign + (ax < 10 ? "0" : "") + std::to_string(ax);
    } else if (ax <= 999) {
      ex = std::string(1, sign) + std::to_string(ax);
    } else {
      return stars(w);
    }
  } else {
    std::string digits = std::to_string(ax);
    if (static_cast<int>(digits.size()) > e) return stars(w);
    ex = std::string("E") + sign + std::string(static_cast<std::size_t>(e) - digits.size(), '0') + digits;
  }
  std::string s = std::string(neg ? "-" : "") + "0." + mant + ex;
  if (static_cast<int>(s.size()) > w) s = std::string(neg ? "-" : "") + "." + mant + ex;
  return right(s, w);
}

std::string out_A(std::string_view s, int w) {
  if (w < 0) return std::string(s);
  if (static_cast<std::size_t>(w) >= s.size())
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
  return std::string(s.substr(0, static_cast<std::size_t>(w)));
}

namespace {

std::string squeeze(std::string_view f) {
  std::string s;
  s.reserve(f.size());
  for (char c : f)
    if (c != ' ') s += c;
  return s;
}

// Normalises a numeric input field to a text from_chars accepts: sign, mantissa with its
// decimal point (inserted d places from the right when the field has none), exponent.
// Returns false when the field is not a number. Sets `special` for NaN and infinities.
bool normalise_real(std::string_view field, int d, std::string &out, double &special,
                    bool &is_special) {
  std::string s = squeeze(field);
  is_special = false;
  out.clear();
  if (s.empty()) {
    out = "0";
    return true;
  }
  std::size_t p = 0;
  bool neg = false;
  if (s[p] == '+' || s[p] == '-') neg = s[p++] == '-';
  std::string rest = s.substr(p);
  std::string up;
  for (char c : rest) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (up == "NAN" || up.rfind("NAN(", 0) == 0) {
    special = std::nan("");
    is_special = true;
    return true;
  }
  if (up == "INF" || up == "INFINITY") {
    special = neg ? -HUGE_VAL : HUGE_VAL;
    is_special = true;
    return true;
  }
  std::string mant;
  bool point = false;
  int ndig = 0;
  while (p < s.size() && (std::isdigit(static_cast<unsigned char>(s[p])) || s[p] == '.')) {
    if (s[p] == '.') {
      if (point) return false;
      point = true;
    } else {
      ++ndig;
    }
    mant += s[p++];
  }
  std::string expo;
  if (p < s.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[p])));
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++p;
    } else if (c != '+' && c != '-') {
      return false;
    }
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) expo += s[p++];
    std::size_t start = p;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) expo += s[p++];
    if (p == start || p != s.size()) return false;
    if (ndig == 0) return false;
  }
  if (ndig == 0) {
    // A sign or a lone point reads as zero, as blanks do (gfortran gives +0 for "-").
    if (mant.size() > 1) return false;
    out = "0";
    return true;
  }
  if (!point && d > 0) {
    if (static_cast<int>(mant.size()) <= d)
      mant = "0." + std::string(static_cast<std::size_t>(d) - mant.size(), '0') + mant;
    else
      mant.insert(mant.size() - static_cast<std::size_t>(d), ".");
  }
  out = (neg ? "-" : "") + mant;
  if (!expo.empty()) out += "e" + expo;
  return true;
}

template <class T> bool in_real_t(std::string_view field, int d, T &v) {
  std::string s;
  double special = 0;
  bool is_special = false;
  if (!normalise_real(field, d, s, special, is_special)) return false;
  if (is_special) {
    v = static_cast<T>(special);
    return true;
  }
  T x{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is an error.
    std::size_t epos = s.find('e');
    if (epos != std::string::npos && s[epos + 1] == '-') {
      v = (s[0] == '-') ? -T(0) : T(0);
      return true;
    }
    return false;
  }
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  v = x;
  return true;
}

} // namespace

bool in_int(std::string_view field, int &v) {
  std::string s = squeeze(field);
  if (s.empty()) {
    v = 0;
    return true;
  }
  std::size_t p = 0;
  bool neg = false;
  if (s[p] == '+' || s[p] == '-') neg = s[p++] == '-';
  if (p == s.size()) return false; // a sign with no digits
  long long a = 0;
  for (; p < s.size(); ++p) {
    if (!std::isdigit(static_cast<unsigned char>(s[p]))) return false;
    a = a * 10 + (s[p] - '0');
    if (a > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (neg) a = -a;
  if (a > INT_MAX || a < INT_MIN) return false;
  v = static_cast<int>(a);
  return true;
}

bool in_real(std::string_view field, int d, double &v) { return in_real_t(field, d, v); }
bool in_real(std::string_view field, int d, float &v) { return in_real_t(field, d, v); }

} // namespace vok::rl
