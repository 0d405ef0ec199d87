#include "datafiles/chronology_reader.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "datafiles/chronology_format.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "stats/splines.hpp"

namespace vok {

namespace {

// One series as read, before alignment.
struct ReadSeries {
  std::vector<float> values;
  std::vector<int> counts;
};

// Writes a message record to the console and then to the run listing.
template <class... A> void tell(int iout, std::string_view fmt, const A &...a) {
  rl::write(rl::console_out, fmt, a...);
  if (iout > 0)
    rl::write(iout, fmt, a...);
}

// Location code of the file a chronology file name belongs to.
std::string code_of_file(std::string_view name) {
  std::size_t slash = name.find_last_of('/');
  if (slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  if (!name.empty() && name.front() == '!')
    name.remove_prefix(1);
  return rl::fixlen(name, 2);
}

// Line numbers of record offsets in one file, counted forward from the last offset asked
// (from the start when an earlier one is asked); for the messages that name a line.
class LineCounter {
public:
  // Line number (1-based) of the record starting at byte `at` of file `name`.
  long line_at(const std::string &name, long at) {
    if (name != file_ || at < at_) {
      file_ = name;
      at_ = 0;
      lines_ = 0;
    }
    if (at > at_) {
      const std::string path = name.substr(0, static_cast<std::size_t>(rl::len_trim(name)));
      if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        if (std::fseek(f, at_, SEEK_SET) == 0) {
          char buf[1 << 16];
          long left = at - at_;
          while (left > 0) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<long>(left, static_cast<long>(sizeof buf)));
            const std::size_t got = std::fread(buf, 1, want, f);
            if (got == 0)
              break;
            lines_ += std::count(buf, buf + got, '\n');
            left -= static_cast<long>(got);
          }
        }
        std::fclose(f);
      }
      at_ = at;
    }
    return lines_ + 1;
  }

private:
  std::string file_;
  long at_ = 0;
  long lines_ = 0;
};

// A text without its trailing blanks, as the messages show names.
std::string trimmed(std::string_view s) {
  return std::string(s.substr(0, static_cast<std::size_t>(rl::len_trim(s))));
}

// Two header lines whose series is one record of one file: message and validation stop.
[[noreturn]] void duplicate_header(int iout, int h1, int h2, std::string_view site1,
                                   std::string_view site2, std::string_view fname, long line) {
  const std::string where =
      "> found at line " + std::to_string(line) + " of file " + trimmed(fname) + ":";
  tell(iout, "(/1x,a,i6,a,i6,a/1x,a/1x,'>',i6,': ',a/1x,'>',i6,': ',a/1x,a)",
       "> Tree-ring header lines", h1, " and", h2, " name one and the same series,", where, h1,
       trimmed(site1), h2, trimmed(site2),
       "> Delete one of the two lines from the header file. Fix it!");
  throw RunEnd(EndKind::validation, "two header lines name one series");
}

[[noreturn]] void span_too_long(int span, int mxy) {
  rl::write(rl::console_out,
            "(/1x,'> You are trying to align tree-ring series over more years ',"
            "'than allowed: ',i7,'  vs',i7/1x,'> The program will not work. Reduce the ',"
            "'search radius or the years of the tree-ring series'/1x,'> or get Ix to ',"
            "'enlarge the maximum number of years mxy. Say PLEASE and buy Ix a beer.')",
            span, mxy);
  throw RunEnd(EndKind::limit, "common span of the chronologies longer than mxy");
}

} // namespace

// rdcrns: search, read, check, truncate and list each selected chronology in turn, then
// size the table by the common span and place every series at its first year's row.
bool rdcrns(Mat<float> &x, const Vec<float> &dist, YearTable &years, const Vec<int> &sel, int nsel,
            std::span<const std::string> sites, int &newfile, int iu, int iout, int mxy, int nhdr,
            int istab, Mat<int> &counts, std::span<const float> hdr_lat, int minc, int minfy,
            int mode) {
  // A failed chronology ends the run in the reconstruction mode; a scan skips the point.
  auto fail = [&](const char *why) {
    if (mode == mode_reconstruct)
      throw RunEnd(EndKind::validation, why);
    x.assign(0, 0);
    counts.assign(0, 0);
    return false;
  };

  std::string fname = rl::unit_name(iu); // the file open on entry, if any
  LineCounter lines;
  // Where each chronology of this call was found, to refuse one series read twice.
  struct Found {
    std::string file;
    long at;
    int h;
  };
  std::vector<Found> found;
  std::vector<ReadSeries> series(static_cast<std::size_t>(std::max(nsel, 0)));
  int span_first = 9999;
  int span_last = -9999;

  for (int k = 1; k <= nsel; ++k) {
    const int h = sel(k);
    const std::size_t hi = static_cast<std::size_t>(h - 1);
    const std::string site = rl::fixlen(sites[hi], 90);
    const std::string code = site.substr(0, 2);
    const std::string sought = site.substr(4, 25);

    // Opening (also when no file is open, whatever the switch says).
    if (newfile != 0 || !rl::is_open(iu)) {
      fname = rl::fixlen("!" + code + ".crns", 9);
      if (!rl::open(iu, fname, rl::Status::old)) {
        fname = rl::fixlen(code + ".crns", 9);
        if (!rl::open(iu, fname, rl::Status::old)) {
          tell(iout, "(/1x,'TREE-RING DATA FILE NOT FOUND: ',a,2x,a)", fname, site);
          return fail("tree-ring data file not found");
        }
      }
      if (iout > 0) {
        rl::write(iout,
                  minc >= 10 ? "(3x,'==> FILE ',a,' OPENED AND READ - ALL FILES TRUNCATED TO "
                               "NC.GE.',i2/)"
                             : "(3x,'==> FILE ',a,' OPENED AND READ - ALL FILES TRUNCATED TO "
                               "NC.GE.',i1/)",
                  fname, minc);
      }
      newfile = 0;
    }

    // Search from the current position; each end of the file rewinds, until the ends met
    // outnumber the chronologies selected.
    std::string rec;
    int ends = 0;
    for (;;) {
      rl::ReadResult r = rl::read(iu, "(a)", rl::CharVar{&rec, 100});
      if (r.eof()) {
        ++ends;
        if (ends > nsel) {
          tell(iout, "(/1x,'TREE-RING SERIES IN FILE ',a,' NOT FOUND: ',a25,3x,'IER: ',i3)", fname,
               sought, ends);
          return fail("tree-ring series not found");
        }
        rl::rewind(iu);
        continue;
      }
      if (r.ok() && rec.compare(52, 25, sought) == 0)
        break;
    }
    const std::string matched = rec.substr(52, 25);

    // Reading: the matched record is the series' first text line.
    rl::backspace(iu);
    const long at = rl::mark(iu);
    for (const Found &f : found)
      if (f.at == at && f.file == fname)
        duplicate_header(iout, f.h, h, sites[static_cast<std::size_t>(f.h - 1)], site, fname,
                         lines.line_at(fname, at));
    found.push_back({fname, at, h});
    const std::string name = trimmed(site) + " (file " + trimmed(fname) + ", line " +
                             std::to_string(lines.line_at(fname, at)) + ")";
    std::string id(6, ' ');
    std::string title(80, ' ');
    int first = 0, n = 0, nser = 0;
    Vec<float> sx;
    Vec<int> sc;
    trrw(id, first, n, sx, sc, nser, iu, 0, "ir", title, "   ", mxy, name);
    int last = first + n - 1;

    // Southern Hemisphere: the header years are one higher than the calendar years.
    if (hdr_lat[hi] < 0.0f) {
      ++first;
      ++last;
    }

    const int hfirst = years.first(h), hlast = years.last(h);
    if (n == failed_read || first != hfirst || last != hlast) {
      tell(iout, "(/1x,'MISMATCH BETWEEN FIRST AND LAST YEARS OF DATA')");
      tell(iout, "(1x,a,5x,a,2x,6i6)", sought, matched, hfirst, first, hlast, last, hfirst - first,
           hlast - last);
      return fail("first and last years differ from the header");
    }

    // Truncation by sample size: drop leading years with fewer than minc cores, never
    // moving the first year past minfy (and always keeping the last year).
    int drop = 0;
    while (drop < n - 1 && sc(drop + 1) < minc && first + drop + 1 <= minfy)
      ++drop;
    ReadSeries &s = series[static_cast<std::size_t>(k - 1)];
    s.values.assign(sx.raw().begin() + drop, sx.raw().begin() + n);
    s.counts.assign(sc.raw().begin() + drop, sc.raw().begin() + n);
    first += drop;
    n -= drop;

    if (iout > 0)
      rl::write(iout, "(2x,2i5,2i6,f10.2,' km',3x,a)", h, k, first, last, dist(k), site);

    span_first = std::min(span_first, first);
    span_last = std::max(span_last, last);
    years.first(h) = first;

    // Variance stabilisation (switched off in every run).
    if (istab != 0) {
      std::vector<float> stab = s.values;
      std::vector<float> smooth(static_cast<std::size_t>(n));
      int status = 0;
      stabsp(stab.data(), smooth.data(), s.counts.data(), n, n / 4, mxy, status);
      if (status == 0) {
        s.values = std::move(stab);
      } else {
        rl::write(rl::console_out, "(1x,'STABLE SPLINE <0 FOR TREE-RING SERIES : ',a25)", sought);
      }
    }

    // File change: the next chronology of another location code opens its own file.
    if (k < nsel) {
      std::string next_code = rl::fixlen(sites[static_cast<std::size_t>(sel(k + 1) - 1)], 2);
      if (next_code != code_of_file(fname)) {
        rl::close(iu);
        newfile = 1;
      }
    }
  }

  // Alignment on the common span.
  if (nsel > 0 && span_last - span_first + 1 > mxy)
    span_too_long(span_last - span_first + 1, mxy);
  years.set(nhdr + 1, span_first, span_last);
  const int rows = std::max(0, span_last - span_first + 1);
  x.assign(rows, std::max(nsel, 0), crn_missing);
  counts.assign(rows, std::max(nsel, 0), count_missing);
  for (int k = 1; k <= nsel; ++k) {
    const ReadSeries &s = series[static_cast<std::size_t>(k - 1)];
    const int d = years.first(sel(k)) - span_first;
    std::copy(s.values.begin(), s.values.end(), x.col(k) + d);
    std::copy(s.counts.begin(), s.counts.end(), counts.col(k) + d);
  }
  return true;
}

} // namespace vok
