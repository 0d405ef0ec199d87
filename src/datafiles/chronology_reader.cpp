#include "datafiles/chronology_reader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datafiles/chronology_format.hpp"
#include "datafiles/field_width.hpp"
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

// A series as the decadal reader returned it, kept for the next grid point that selects it.
struct ParsedSeries {
  int first = 0;
  int n = 0;
  std::vector<float> values;
  std::vector<int> counts;
  int next = 0; // the record a reader stands at after the series
};

// Index of one chronology file, built once by reading it through the record layer as the
// search would: the start of every record and, for each text found in columns 53-77 (the
// site name a search compares), the records that hold it in ascending order. The series
// parsed from it are kept by their first record. It stays valid while the file keeps its
// path, inode, size, modification time and change time (a rewrite that restores the
// modification time still changes the change time).
struct FileIndex {
  struct stat id {};
  std::vector<long> starts; // byte offset of record r at index r; the end of the file last
  std::unordered_map<std::string, std::vector<int>> by_name;
  std::unordered_map<int, ParsedSeries> parsed;

  int records() const { return static_cast<int>(starts.size()) - 1; }
  // The record starting at byte `at` (the end of the file is record records()).
  int record_at(long at) const {
    return static_cast<int>(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin());
  }
  // The first record at or after `from` holding `name` in columns 53-77; -1 when none.
  int next_with(const std::string &name, int from) const {
    auto it = by_name.find(name);
    if (it == by_name.end())
      return -1;
    auto r = std::lower_bound(it->second.begin(), it->second.end(), from);
    return r == it->second.end() ? -1 : *r;
  }
};

bool same_identity(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The indexes of the chronology files read in this process, by absolute path.
std::unordered_map<std::string, std::unique_ptr<FileIndex>> &file_indexes() {
  static std::unordered_map<std::string, std::unique_ptr<FileIndex>> indexes;
  return indexes;
}

// The index of the file open on unit iu under `name`, built when the file is new or has
// changed. The unit is left where it stood.
FileIndex &index_of(int iu, const std::string &name) {
  const std::string trimmed_name = name.substr(0, static_cast<std::size_t>(rl::len_trim(name)));
  std::error_code ec;
  std::string path = std::filesystem::absolute(trimmed_name, ec).string();
  if (ec)
    path = trimmed_name;
  struct stat now {};
  const bool known = ::stat(path.c_str(), &now) == 0;
  std::unique_ptr<FileIndex> &slot = file_indexes()[path];
  if (slot && known && same_identity(slot->id, now))
    return *slot;

  slot = std::make_unique<FileIndex>();
  slot->id = now;
  const long keep = rl::mark(iu);
  rl::rewind(iu);
  std::string rec;
  for (int r = 0;; ++r) {
    const long at = rl::mark(iu);
    slot->starts.push_back(at);
    const rl::ReadResult res = rl::read(iu, "(a)", rl::CharVar{&rec, 100});
    if (res.eof())
      break;
    if (res.ok())
      slot->by_name[rec.substr(52, 25)].push_back(r);
  }
  rl::seek(iu, keep);
  if (!known)
    slot->id = {}; // an identity never matched: built again at the next opening
  return *slot;
}

// Two header lines whose series is one record of one file: message and validation stop.
[[noreturn]] void duplicate_header(int iout, int h1, int h2, std::string_view site1,
                                   std::string_view site2, std::string_view fname, long line) {
  const std::string where =
      "> found at line " + std::to_string(line) + " of file " + rl::trim_name(fname) + ":";
  tell(iout, "(/1x,a,i6,a,i6,a/1x,a/1x,'>',i6,': ',a/1x,'>',i6,': ',a/1x,a)",
       "> Tree-ring header lines", h1, " and", h2, " name one and the same series,", where, h1,
       rl::trim_name(site1), h2, rl::trim_name(site2),
       "> Delete one of the two lines from the header file. Fix it!");
  throw RunEnd(EndKind::validation, "two header lines name one series");
}

// "line 7 of headers.txt": where header h comes from.
std::string header_line(const ReadPlace &place, int h) {
  const std::string file = rl::trim_name(place.header_file);
  return "line " + std::to_string(h) + " of " + (file.empty() ? "the header list" : file);
}

// The chronologies of a grid point span more years than the table holds: message naming
// the point, its radius, the span and the longest series, and the limit exit.
[[noreturn]] void span_too_long(int span, int mxy, const ReadPlace &place, int nsel, int first,
                                int last, int longest_h, std::string_view longest_site,
                                int longest_first, int longest_last) {
  rl::write(rl::console_out,
            "(/1x,'> You are trying to align tree-ring series over more years ',"
            "'than allowed: ',i7,'  vs',i7)",
            span, mxy);
  rl::write(
      rl::console_out, "(1x,a/1x,a)",
      "> Grid point " + std::to_string(place.point) + ", search radius " +
          std::to_string(place.radius) + " km: its " + std::to_string(nsel) +
          " chronologies run from " + std::to_string(first) + " to " + std::to_string(last) + ".",
      "> The longest series: " + header_line(place, longest_h) + ", " + rl::trim_name(longest_site) +
          ", " + std::to_string(longest_first) + " to " + std::to_string(longest_last) + " (" +
          std::to_string(longest_last - longest_first + 1) + " years).");
  rl::write(rl::console_out,
            "(1x,'> The program will not work. Reduce the ',"
            "'search radius or the years of the tree-ring series'/1x,'> or get Ix to ',"
            "'enlarge the maximum number of years mxy. Say PLEASE and buy Ix a beer.')");
  throw RunEnd(EndKind::limit, "common span of the chronologies longer than mxy");
}

} // namespace

// rdcrns: search, read, check, truncate and list each selected chronology in turn, then
// size the table by the common span and place every series at its first year's row.
bool rdcrns(Mat<float> &x, const Vec<float> &dist, YearTable &years, const Vec<int> &sel, int nsel,
            std::span<const std::string> sites, int &newfile, int iu, int iout, int mxy, int nhdr,
            int istab, Mat<int> &counts, std::span<const float> hdr_lat, int minc, int minfy,
            int mode, const ReadPlace &place) {
  // A failed chronology ends the run in the reconstruction mode; a scan skips the point.
  auto fail = [&](const char *why) {
    if (mode == mode_reconstruct)
      throw RunEnd(EndKind::validation, why);
    x.assign(0, 0);
    counts.assign(0, 0);
    return false;
  };

  std::string fname = rl::unit_name(iu); // the file open on entry, if any
  // The index of the open file and the record the unit stands at. The search and the
  // reading work on the index; the unit is moved only to parse a series not parsed before,
  // and is left where the record-by-record reading would have left it.
  FileIndex *ix = nullptr;
  int pos = 0;
  auto attach = [&] {
    ix = &index_of(iu, fname);
    pos = ix->record_at(rl::mark(iu));
  };
  auto leave = [&] {
    if (ix != nullptr && rl::is_open(iu))
      rl::seek(iu, ix->starts[static_cast<std::size_t>(pos)]);
  };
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
      ix = nullptr;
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
                  "(3x,'==> FILE ',a,' OPENED AND READ - ALL FILES TRUNCATED TO NC.GE.'," +
                      rl::int_field(1, minc) + "/)",
                  fname, minc);
      }
      newfile = 0;
    }
    if (ix == nullptr)
      attach();

    // Search from the current position; each end of the file rewinds, until the ends met
    // outnumber the chronologies selected.
    int m = ix->next_with(sought, pos);
    int ends = 0;
    while (m < 0) {
      ++ends;
      if (ends > nsel) {
        pos = ix->records();
        leave();
        tell(iout, "(/1x,'TREE-RING SERIES IN FILE ',a,' NOT FOUND: ',a25,3x,'IER: ',i3)", fname,
             sought, ends);
        tell(iout, "(1x,a/1x,a)",
             "> Looked for \"" + sought + "\" (columns 53-77 of " + header_line(place, h) +
                 ", the first 25 characters of the site name) in columns 53-77 of every line "
                 "of " +
                 rl::trim_name(fname) + ": no line holds it.",
             "> Start the series in " + rl::trim_name(fname) +
                 " with a copy of its header line, or correct the site name on the header "
                 "line. Fix it!");
        return fail("tree-ring series not found");
      }
      m = ix->next_with(sought, 0);
    }
    const std::string &matched = sought; // columns 53-77 of the record found

    // Reading: the matched record is the series' first text line (line m + 1).
    const long at = ix->starts[static_cast<std::size_t>(m)];
    for (const Found &f : found)
      if (f.at == at && f.file == fname)
        duplicate_header(iout, f.h, h, sites[static_cast<std::size_t>(f.h - 1)], site, fname,
                         m + 1L);
    found.push_back({fname, at, h});
    // A series parsed before is taken as it was read; a failed read is not kept, so the
    // next chronology that finds it reads it again (with any messages it writes).
    ParsedSeries fresh;
    const ParsedSeries *ps = nullptr;
    auto cached = ix->parsed.find(m);
    if (cached != ix->parsed.end() && cached->second.n <= mxy) {
      ps = &cached->second;
    } else {
      const std::string name =
          rl::trim_name(site) + " (file " + rl::trim_name(fname) + ", line " + std::to_string(m + 1) + ")";
      std::string id(6, ' ');
      std::string title(80, ' ');
      int nser = 0;
      Vec<float> sx;
      Vec<int> sc;
      rl::seek(iu, at);
      trrw(id, fresh.first, fresh.n, sx, sc, nser, iu, 0, "ir", title, "   ", mxy, name);
      fresh.next = ix->record_at(rl::mark(iu));
      if (fresh.n != failed_read) {
        fresh.values = std::move(sx.raw());
        fresh.counts = std::move(sc.raw());
        ps = &ix->parsed.insert_or_assign(m, std::move(fresh)).first->second;
      } else {
        ps = &fresh;
      }
    }
    pos = ps->next;
    int first = ps->first, n = ps->n;
    int last = first + n - 1;

    // Southern Hemisphere: the header years are one higher than the calendar years.
    if (hdr_lat[hi] < 0.0f) {
      ++first;
      ++last;
    }

    const int hfirst = years.first(h), hlast = years.last(h);
    if (n == failed_read || first != hfirst || last != hlast) {
      leave();
      tell(iout, "(/1x,'MISMATCH BETWEEN FIRST AND LAST YEARS OF DATA')");
      tell(iout, "(1x,a,5x,a,2x,6i6)", sought, matched, hfirst, first, hlast, last, hfirst - first,
           hlast - last);
      // The years as the two files write them (south of the equator both are compared one
      // year later).
      const int south = hdr_lat[hi] < 0.0f ? 1 : 0;
      const std::string where = " of " + rl::trim_name(fname);
      tell(iout, "(1x,a/1x,a)",
           "> Header: " + header_line(place, h) + " gives the years " +
               std::to_string(hfirst - south) + " to " + std::to_string(hlast - south) + ".",
           n == failed_read ? "> Data:   no series could be read from line " +
                                  std::to_string(m + 1) + where + " on."
                            : "> Data:   the series at line " + std::to_string(m + 1) + where +
                                  " runs from " + std::to_string(ps->first) + " to " +
                                  std::to_string(ps->first + ps->n - 1) + ".");
      if (south == 1)
        tell(iout, "(1x,a)",
             "> South of the equator both are compared one year later than they are written.");
      tell(iout, "(1x,a)",
           "> The first and last years on the header line must be those of its series. Fix it!");
      return fail("first and last years differ from the header");
    }

    // Truncation by sample size: drop leading years with fewer than minc cores, never
    // moving the first year past minfy (and always keeping the last year).
    int drop = 0;
    while (drop < n - 1 && ps->counts[static_cast<std::size_t>(drop)] < minc &&
           first + drop + 1 <= minfy)
      ++drop;
    ReadSeries &s = series[static_cast<std::size_t>(k - 1)];
    s.values.assign(ps->values.begin() + drop, ps->values.begin() + n);
    s.counts.assign(ps->counts.begin() + drop, ps->counts.begin() + n);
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

  leave();

  // Alignment on the common span.
  if (nsel > 0 && span_last - span_first + 1 > mxy) {
    int longest = 1;
    for (int k = 2; k <= nsel; ++k)
      if (years.last(sel(k)) - years.first(sel(k)) >
          years.last(sel(longest)) - years.first(sel(longest)))
        longest = k;
    const int h = sel(longest);
    span_too_long(span_last - span_first + 1, mxy, place, nsel, span_first, span_last, h,
                  sites[static_cast<std::size_t>(h - 1)], years.first(h), years.last(h));
  }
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
