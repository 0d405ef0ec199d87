#include "datafiles/result_tables.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "datafiles/chronology_format.hpp"
#include "datafiles/record_layer.hpp"

namespace vok {

namespace {

// Longest record the column-mode writers allow.
constexpr int max_record = 9006;

constexpr std::string_view too_many = "(/1x,'*** too many series to store in column mode ***')";

// Header records, one per layout; each is as wide as the layout's data records.
constexpr std::string_view head_wrrecon =
    " YEAR      RECON      20LP    CRNS   CORES    CRSQ    CVRE    VRSQ    "
    "VRE     VCE       RMSE       ACT        20LP     PREDINT   PRELO_05%   PREUP_95%   "
    " PREDLOW   PRELP_05%   PRELP_95%   LEVERAGE   EXTRAP";
constexpr std::string_view head_wrrecon2 =
    " YEAR      RECON      20LP    CRNS   CORES      ACTUAL     ACT20LP   "
    "PRELO_05%   PREUP_95%   PRELP_05%   PRELP_95%";
constexpr std::string_view head_wrboots =
    " YEAR       RECON     REC20LP   CRNS   CORES    CRSQ    CVRE    VRSQ    "
    "VRE     VCE       RMSE       MED_REC   MEBLO_05%   MEBUP_95%   PRELO_05%   PREUP_95%     "
    "MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     ACT20LP"
    "  CRSQMD  CRSQ05  CRSQ95  CVREMD  CVRE05  CVRE95"
    "  VRSQMD  VRSQ05  VRSQ95  VRRQMD  VRRQ05  VRRQ95"
    "   VREMD   VRE05   VRE95   VCEMD   VCE05   VCE95"
    "    RMSE_MED    RMSELO05    RMSEUP95   HAT_ACT    EXTRAP"
    "   HAT_MED   HATLO05   HATUP95   EXT_MED   EXTLO05   EXTUP95";
constexpr std::string_view head_wrboots2 =
    " YEAR       RECON     REC20LP   CRNS   CORES     MED_REC   MEBLO_05%   MEBUP_95%   "
    "PRELO_05%   "
    "PREUP_95%     MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     "
    "ACT20LP";

struct Layout {
  std::string_view header;
  std::array<std::string_view, 3> formats; // three, two and one decimals
  bool round_positive_only;                // counts rounded only when above 0
};

const Layout layout_wrrecon{head_wrrecon,
                            {"(i5,2f11.3,f7.1,f8.1,5f8.3,4f11.3,2f12.3,f11.3,2f12.3,2f10.4)",
                             "(i5,2f11.2,f7.1,f8.1,5f8.3,4f11.2,2f12.2,f11.2,2f12.2,2f10.4)",
                             "(i5,2f11.1,f7.1,f8.1,5f8.3,4f11.1,2f12.1,f11.1,2f12.1,2f10.4)"},
                            false};
const Layout layout_wrrecon2{head_wrrecon2,
                             {"(i5,2f11.3,f7.1,f8.1,7f12.3)", "(i5,2f11.2,f7.1,f8.1,7f12.2)",
                              "(i5,2f11.1,f7.1,f8.1,7f12.1)"},
                             true};
const Layout layout_wrboots{head_wrboots,
                            {"(i5,2F12.3,f7.1,f8.1,5f8.3,13f12.3,18f8.3,3f12.3,8f10.4)",
                             "(i5,2F12.2,f7.1,f8.1,5f8.3,13f12.2,18f8.3,3f12.2,8f10.4)",
                             "(i5,2F12.1,f7.1,f8.1,5f8.3,13f12.1,18f8.3,3f12.1,8f10.4)"},
                            false};
const Layout layout_wrboots2{head_wrboots2,
                             {"(i5,2F12.3,f7.1,f8.1,12f12.3)", "(i5,2F12.2,f7.1,f8.1,12f12.2)",
                              "(i5,2F12.1,f7.1,f8.1,12f12.1)"},
                             true};

// A count rounded to the integer part of value + 0.5, cut toward zero (3.5 -> 4.0,
// -99.99 -> -99.0). std::trunc keeps NaN and values beyond the integer range defined;
// an integer part of zero is +0.0, so -0.6 is written "0.0", not "-0.0".
float round_count(float v) {
  const float r = std::trunc(v + 0.5f);
  return r == 0.0f ? 0.0f : r;
}

// Mode 2: each column l as a chronology in the decadal index format, under the header
// text of its header number with the working years written into columns 22-26 and 29-32
// when the text shows another first year. The first year is read and written over the
// columns 22-26 the header list reads it from, so that a year written from column 22 is
// neither misread nor left with a digit before the new one. The text is changed in a copy
// only. Rows outside the table are left out.
void write_decadal(const Mat<float> &x, int ncol, int first, int nyrs, int iu,
                   const DecadalFileArgs &dec) {
  for (int l = 1; l <= ncol; ++l) {
    const int h = dec.headers(l);
    int wfirst = dec.first_years(h);
    const int wlast = dec.last_years(h);
    std::string text = rl::fixlen(dec.texts(h), 90);
    int shown = 0;
    rl::ReadResult r = rl::iread(std::string_view(text).substr(21, 5), "(i5)", &shown);
    if (!r.ok() || shown != wfirst) {
      text.replace(21, 5, rl::iwrite(5, "(i5)", wfirst));
      text.replace(28, 4, rl::iwrite(4, "(i4)", wlast));
    }
    rl::write(iu, "(a)", text);

    int row0 = wfirst - first + 1;
    int rowl = std::min(wlast - first + 1, nyrs);
    if (row0 < 1) {
      wfirst += 1 - row0;
      row0 = 1;
    }
    int n = rowl - row0 + 1;
    if (n <= 0)
      continue;
    Vec<float> v(n);
    Vec<int> c(n);
    const bool have_counts = dec.counts.cols() >= l && dec.counts.rows() >= rowl;
    for (int i = 1; i <= n; ++i) {
      v(i) = x(row0 + i - 1, l);
      c(i) = have_counts ? dec.counts(row0 + i - 1, l) : 0;
    }
    std::string id = rl::fixlen(std::string_view(text).substr(6, 6), 8);
    std::string title;
    int nser = 0;
    trrw(id, wfirst, n, v, c, nser, iu, 0, "iw", title, dec.tag, n);
  }
}

// The common body of wrrecon, wrrecon2, wrboots and wrboots2.
void write_table(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
                 const DecadalFileArgs *dec, const Layout &lay) {
  if (9 * ncol + 5 > max_record) {
    rl::write(rl::console_out, too_many);
    return;
  }
  if (mode == 2) {
    if (dec)
      write_decadal(x, ncol, first, nyrs, iu, *dec);
    return;
  }
  rl::write(iu, "(a)", lay.header);

  // One format for the whole table, chosen by the largest |RECON|.
  float amax = -999999.0f;
  for (int i = 1; i <= nyrs; ++i)
    if (std::fabs(x(i, 1)) > amax)
      amax = std::fabs(x(i, 1));
  std::string_view fmt = amax < 1000.0f    ? lay.formats[0]
                         : amax < 10000.0f ? lay.formats[1]
                                           : lay.formats[2];

  std::vector<float> row(static_cast<std::size_t>(ncol));
  for (int i = 1; i <= nyrs; ++i) {
    for (int j : {3, 4}) {
      if (j > ncol)
        continue;
      if (!lay.round_positive_only || x(i, j) > 0.0f)
        x(i, j) = round_count(x(i, j));
    }
    for (int j = 1; j <= ncol; ++j)
      row[static_cast<std::size_t>(j - 1)] = x(i, j);
    rl::write_widened(iu, fmt, first + i - 1, row);
  }
}

} // namespace

void decprt(std::span<const float> x, int n, int iyr, int iu) {
  const int m = iyr >= 0 ? iyr % 10 : -(iyr % 10);
  const int o = iyr >= 0 ? m : 10 - m; // slot of iyr in its row, 0-based
  if (o + n < 1)
    return;
  int row_year = iyr / 10 * 10; // truncated toward zero
  if (iyr < 0)
    row_year -= 10;
  const int nrows = (o + n + 9) / 10;
  // Sized by the rows written rather than a fixed buffer, so no series is too long.
  std::vector<float> buf(static_cast<std::size_t>(nrows) * 10, table_missing);
  for (int i = 0; i < n; ++i)
    buf[static_cast<std::size_t>(o + i)] = x[static_cast<std::size_t>(i)];
  const std::string_view fmt = (iu == 32 || iu == 33) ? "(i5,10f8.1)" : "(i5,10f10.3)";
  for (int r = 0; r < nrows; ++r)
    rl::write_widened(iu, fmt, row_year + 10 * r,
                      std::span<const float>(buf.data() + static_cast<std::size_t>(r) * 10, 10));
}

void wrrecon(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
             const DecadalFileArgs *dec) {
  write_table(x, ncol, first, nyrs, mode, iu, dec, layout_wrrecon);
}

void wrrecon2(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
              const DecadalFileArgs *dec) {
  write_table(x, ncol, first, nyrs, mode, iu, dec, layout_wrrecon2);
}

void wrboots(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
             const DecadalFileArgs *dec) {
  write_table(x, ncol, first, nyrs, mode, iu, dec, layout_wrboots);
}

void wrboots2(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
              const DecadalFileArgs *dec) {
  write_table(x, ncol, first, nyrs, mode, iu, dec, layout_wrboots2);
}

void wrnest(Mat<float> &x, int ncol, int first, int nyrs, int mode, int iu,
            const DecadalFileArgs *dec) {
  if (9 * ncol + 11 > max_record) {
    rl::write(rl::console_out, "(/1x,'*** too many series to store in ','column mode ***')");
    return;
  }
  if (mode == 2) {
    if (dec)
      write_decadal(x, ncol, first, nyrs, iu, *dec);
    return;
  }
  rl::write(iu, "(' YEAR      RECON    CRNS   CORES    CRSQ    CVRE    VRSQ     RE      CE       "
                "ACT')");
  const std::size_t width = static_cast<std::size_t>(9 * ncol + 12);
  std::vector<float> row(static_cast<std::size_t>(ncol));
  for (int i = 1; i <= nyrs; ++i) {
    for (int j : {2, 3})
      if (j <= ncol)
        x(i, j) = round_count(x(i, j));
    for (int j = 1; j <= ncol; ++j)
      row[static_cast<std::size_t>(j - 1)] = x(i, j);
    std::string rec = rl::iwrite(max_record, "(i5,f11.0,2f8.1,5f8.3,f11.0)", first + i - 1, row);
    // ACT is written under f11.0, which never shows "-9.990"; the test is kept as the
    // table's way of marking a missing ACT.
    if (rec.compare(72, 11, "     -9.990") == 0)
      rec.replace(72, 11, "       .   ");
    rec.resize(width, ' ');
    rl::write(iu, "(a)", rec);
  }
}

void colwrt(const Mat<float> &x, int nser, int first, int nyrs, const Vec<std::string> &texts,
            int mode, int iu, const DecadalFileArgs *dec) {
  if (8 * nser >= 9001) {
    rl::write(rl::console_out, "(/1x,'*** too many series to store in ','column mode ***')");
    return;
  }
  if (mode == 2) {
    if (dec)
      write_decadal(x, nser, first, nyrs, iu, *dec);
    return;
  }
  for (int l = 1; l <= nser; ++l)
    rl::write(iu, "(a)", rl::fixlen(texts(l), 90));
  std::vector<int> numbers(static_cast<std::size_t>(std::max(nser, 0)));
  for (int l = 1; l <= nser; ++l)
    numbers[static_cast<std::size_t>(l - 1)] = l;
  // Beyond 1000 series the formats are widened so that a year stays one record.
  const bool wide = nser > 1000;
  const std::string head_fmt =
      wide ? "(' YEAR',i7," + std::to_string(nser - 1) + "i8)" : "(' YEAR',i7,999i8)";
  const std::string row_fmt = wide ? "(i5," + std::to_string(nser) + "f8.3)" : "(i5,1000f8.3)";
  rl::write(iu, head_fmt, numbers);

  const std::size_t width = static_cast<std::size_t>(8 * nser + 5);
  std::vector<float> row(static_cast<std::size_t>(std::max(nser, 0)));
  for (int i = 1; i <= nyrs; ++i) {
    for (int l = 1; l <= nser; ++l)
      row[static_cast<std::size_t>(l - 1)] = x(i, l);
    std::string rec = rl::iwrite(-1, row_fmt, first + i - 1, row);
    rec.resize(width, ' ');
    for (int l = 1; l <= nser; ++l) {
      const std::size_t at = 5 + 8 * static_cast<std::size_t>(l - 1);
      if (rec.compare(at, 8, "  -9.990") == 0)
        rec.replace(at, 8, "    .   ");
    }
    rl::write(iu, "(a)", rec);
  }
}

} // namespace vok
