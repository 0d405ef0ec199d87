#include "driver/monthly_tables.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "datafiles/record_layer.hpp"

namespace vok {

namespace {

// Per block unit 50..58: the table's label and its missing-value text.
struct BlockKind {
  const char *label;
  const char *missing;
};
constexpr std::array<BlockKind, 9> block_kinds = {{{"RECONS", "-99.990"},
                                                   {"NCRNS", "-99.9"},
                                                   {"NCORES", "-99.9"},
                                                   {"CRSQ", "-99.990"},
                                                   {"CVRE", "-99.990"},
                                                   {"VRSQ", "-99.990"},
                                                   {"VRE", "-99.990"},
                                                   {"VCE", "-99.990"},
                                                   {"RMS", "-99.990"}}};

// Missing code of table q (0-based): NCRNS and NCORES hold counts.
float missing_of(std::size_t q) {
  return q == 1 || q == 2 ? monthly_count_missing : spliced_missing;
}

// Moves every month's columns down so that row r is the year point_first + r - 1; rows
// before a month's first year get the missing codes.
void align_months(MonthlyTables &mt) {
  for (int m = 1; m <= 12; ++m) {
    const int fm = mt.month_first(m);
    const int lm = mt.month_last(m);
    const int s = fm - mt.point_first;
    if (lm < fm || s <= 0)
      continue; // month not filled, or already starting at the point's first year
    for (std::size_t q = 0; q < mt.t.size(); ++q) {
      Mat<float> &t = mt.t[q];
      const int n = std::min(lm - fm + 1, t.rows() - s); // rows that still fit after the move
      for (int r = n; r >= 1; --r)
        t(r + s, m) = t(r, m);
      for (int r = 1; r <= std::min(s, t.rows()); ++r)
        t(r, m) = missing_of(q);
    }
  }
}

} // namespace

void write_monthly_tables(const TestState &ts, const PointState &pt, const std::string &label,
                          const Mat<float> &summary, MonthlyTables &mt) {
  // Summary records: one statistic of each month's first accepted nest.
  std::array<float, 12> row{};
  for (int q = 1; q <= 6; ++q) {
    for (int m = 1; m <= 12; ++m)
      row[static_cast<std::size_t>(m - 1)] = summary(m, q);
    rl::write_widened(units::monthly_first + q - 1, "(F6.2,F8.2,12f8.3)", pt.lat, pt.lon,
                      std::span<const float>(row));
  }

  align_months(mt);
  const int first = mt.point_first;
  const int last = mt.point_last;
  const std::string dvar = rl::fixlen(ts.line.dvar, 4);
  const std::string ns = pt.lat >= 0.0f ? "N" : "S";
  const std::string ew = pt.lon >= 0.0f ? "E" : "W";
  const std::string lab = rl::fixlen(label, 13);
  for (std::size_t q = 0; q < mt.t.size(); ++q) {
    const int unit = units::month_table_first + static_cast<int>(q);
    rl::write(unit,
              "(a4,' GRID POINT #',i5,'  --  LAT ',f5.2,a1,2x,'LON ',f6.2,a1,'  --  ',a,"
              "'  --',2i6,2x,'--  ',a,' MISSING VALUE FLAG')",
              dvar, pt.g, std::fabs(pt.lat), ns, std::fabs(pt.lon), ew, block_kinds[q].label, first,
              last, block_kinds[q].missing);
    const char *fmt = q == 1 || q == 2 ? "(a13,i5,12f8.1)" : "(a13,i5,12f8.3)";
    const Mat<float> &t = mt.t[q];
    for (int r = 1; r <= std::min(last - first + 1, t.rows()); ++r) {
      for (int m = 1; m <= 12; ++m)
        row[static_cast<std::size_t>(m - 1)] = t(r, m);
      rl::write_widened(unit, fmt, lab, first + r - 1, std::span<const float>(row));
    }
  }

  // The point is written: what it filled must not reach the next one.
  for (std::size_t q = 0; q < mt.t.size(); ++q)
    mt.t[q].assign(mt.t[q].rows(), mt.t[q].cols(), missing_of(q));
  mt.month_first.assign(12, 9999);
  mt.month_last.assign(12, -9999);
  mt.point_first = 9999;
  mt.point_last = -9999;
}

void write_abandoned_point(const TestState &ts, const PointState &pt, const std::string &label,
                           Mat<float> &summary, MonthlyTables &mt) {
  summary.assign(12, 6, nest_missing);
  for (std::size_t q = 0; q < mt.t.size(); ++q)
    mt.t[q].assign(mt.t[q].rows(), mt.t[q].cols(), missing_of(q));
  mt.month_first.assign(12, 9999);
  mt.month_last.assign(12, -9999);
  mt.point_first = 9999;
  mt.point_last = -9999;
  write_monthly_tables(ts, pt, label, summary, mt);
}

} // namespace vok
