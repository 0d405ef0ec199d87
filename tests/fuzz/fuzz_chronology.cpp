// Fuzz target for the chronology readers: the input is a chronology file. It is read
// series by series in the decadal index format (with compact series), in the ring-width
// format and with the strict reader; every index series whose values the index format can
// hold is written back and must read back the same. Then the series that start with a
// site name in columns 53-77 are looked up and aligned by the chronology reader (scan
// mode, so a failed chronology returns instead of ending the run).
#include "datafiles/chronology_format.hpp"
#include "datafiles/chronology_reader.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace rl = vok::rl;
namespace fs = std::filesystem;

namespace {

constexpr int kUnit = 10;
constexpr int kOut = 12;
constexpr int kMxy = 3000;

// A folder of our own for the files of one input, removed at exit; the console goes
// nowhere.
struct WorkDir {
  fs::path path = fs::temp_directory_path() / ("vok_fuzz_crn_" + std::to_string(::getpid()));
  WorkDir() {
    fs::create_directories(path);
    std::FILE *devnull = std::fopen("/dev/null", "w");
    rl::set_console(stdin, devnull ? devnull : stdout);
  }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
const fs::path &work_dir() {
  static const WorkDir dir;
  return dir.path;
}

// The chronology reader opens its files by bare name: run it inside the work folder and
// return to the fuzzer's own folder (its corpus paths may be relative).
struct InWorkDir {
  fs::path old = fs::current_path();
  InWorkDir() { fs::current_path(work_dir()); }
  ~InWorkDir() { fs::current_path(old); }
};

void put_file(const std::string &name, const std::uint8_t *data, std::size_t size) {
  std::FILE *f = std::fopen(name.c_str(), "wb");
  if (!f)
    __builtin_trap();
  if (size)
    std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// True when every value is k thousandths with k inside what "iw" writes and "ir" reads.
bool index_representable(const vok::Vec<float> &x, int n, int first) {
  if (first < -99999 || first + n - 1 > 9989)
    return false;
  for (int i = 1; i <= n; ++i) {
    float v = x(i);
    if (!(v > -1.0f && v < 9.99f))
      return false;
    float k = std::round(v * 1000.0f);
    if (k < -999.0f || k > 9989.0f || static_cast<float>(k) * 0.001f != v)
      return false;
  }
  return true;
}

// Writes one series with "iw" and reads it back with "ir".
void round_trip(const std::string &id, int first, int n, vok::Vec<float> x, vok::Vec<int> cnt) {
  if (!rl::open(kOut, "rt.crn", rl::Status::unknown))
    __builtin_trap();
  std::string wid = id, title;
  int f = first, nn = n, nser = 0;
  vok::trrw(wid, f, nn, x, cnt, nser, kOut, 0, "iw", title, "TAG", kMxy);
  rl::close(kOut);
  if (!rl::open(kOut, "rt.crn", rl::Status::old))
    __builtin_trap();
  std::string rid(6, ' '), rtitle(80, ' ');
  vok::Vec<float> rx;
  vok::Vec<int> rc;
  int rf = 0, rn = 0;
  nser = 0;
  vok::trrw(rid, rf, rn, rx, rc, nser, kOut, 0, "ir", rtitle, "   ", kMxy);
  if (rn != n || rf != first)
    __builtin_trap();
  bool counts_known = cnt.size() >= n && cnt(1) > 0;
  for (int i = 1; i <= n; ++i) {
    if (rx(i) != x(i))
      __builtin_trap();
    if (rc(i) != (counts_known ? cnt(i) : 1))
      __builtin_trap();
  }
  vok::trrw(rid, rf, rn, rx, rc, nser, kOut, 0, "ir", rtitle, "   ", kMxy);
  if (rn != vok::failed_read)
    __builtin_trap();
  rl::close(kOut);
}

// Reads every series of the file in `mode`; "ir" series are round-tripped.
void read_all(const char *mode) {
  if (!rl::open(kUnit, "in.crn", rl::Status::old))
    __builtin_trap();
  int nser = 0;
  for (int guard = 0; guard < 200; ++guard) {
    std::string id(std::string(mode) == "mr" ? 8 : 6, ' '), title(80, ' ');
    vok::Vec<float> x;
    vok::Vec<int> cnt;
    int first = 0, n = 0;
    vok::trrw(id, first, n, x, cnt, nser, kUnit, 0, mode, title, "   ", kMxy);
    if (n == vok::failed_read) {
      if (nser != vok::failed_read)
        __builtin_trap();
      break;
    }
    if (n < 0 || n > kMxy || x.size() != n)
      __builtin_trap();
    if (title.size() != 80 || id.size() != (std::string(mode) == "mr" ? 8u : 6u))
      __builtin_trap();
    if (std::string(mode) == "ir") {
      if (cnt.size() != n)
        __builtin_trap();
      if (n > 0 && index_representable(x, n, first))
        round_trip(id, first, n, x, cnt);
    }
  }
  rl::close(kUnit);
}

void read_strict() {
  if (!rl::open(kUnit, "in.crn", rl::Status::old))
    __builtin_trap();
  for (int guard = 0; guard < 200; ++guard) {
    vok::Vec<float> x;
    vok::Vec<int> cnt;
    int n = 0, first = 0;
    std::string id;
    vok::rddecd(x, cnt, n, first, guard + 1, "fuzz", id, kUnit, kMxy);
    if (n == 0)
      break;
    if (x.size() != n || cnt.size() != n || id.size() != 6)
      __builtin_trap();
  }
  rl::close(kUnit);
}

// Up to three series that follow a record with a site name in columns 53-77 become
// headers (their years as read), then the reader finds and aligns them.
void read_selection(std::uint8_t knobs) {
  std::vector<std::string> sites;
  std::vector<float> lats;
  std::vector<int> firsts, lasts;
  if (!rl::open(kUnit, "!FZ.crns", rl::Status::old))
    __builtin_trap();
  std::string rec;
  for (int guard = 0; guard < 2000 && sites.size() < 3; ++guard) {
    rl::ReadResult r = rl::read(kUnit, "(a)", rl::CharVar{&rec, 100});
    if (r.eof())
      break;
    if (!r.ok() || rl::len_trim(rec.substr(52, 25)) == 0)
      continue;
    rl::backspace(kUnit);
    std::string id(6, ' '), title(80, ' ');
    vok::Vec<float> x;
    vok::Vec<int> cnt;
    int first = 0, n = 0, nser = 0;
    vok::trrw(id, first, n, x, cnt, nser, kUnit, 0, "ir", title, "   ", kMxy);
    if (n == vok::failed_read)
      break;
    const bool south = knobs & 1;
    sites.push_back(rl::fixlen("FZ  " + rec.substr(52), 90));
    lats.push_back(south ? -10.0f : 10.0f);
    firsts.push_back(first + (south ? 1 : 0));
    lasts.push_back(first + n - 1 + (south ? 1 : 0));
  }
  rl::close(kUnit);
  if (sites.empty())
    return;

  const int nh = static_cast<int>(sites.size());
  vok::YearTable years(nh + 1);
  vok::Vec<int> sel(nh);
  vok::Vec<float> dist(nh, 1.0f);
  for (int h = 1; h <= nh; ++h) {
    years.set(h, firsts[static_cast<std::size_t>(h - 1)], lasts[static_cast<std::size_t>(h - 1)]);
    sel(h) = (knobs & 2) ? nh - h + 1 : h;
  }
  vok::Mat<float> x;
  vok::Mat<int> counts;
  int newfile = 1;
  const int minc = (knobs >> 2) & 7;
  const int minfy = (knobs & 32) ? 9999 : years.first(1) + 3;
  bool ok = vok::rdcrns(x, dist, years, sel, nh, sites, newfile, kUnit, 0, kMxy, nh, 0, counts,
                        lats, minc, minfy, vok::mode_scan_headers);
  rl::close(kUnit);
  if (!ok) {
    if (x.rows() != 0 || counts.rows() != 0)
      __builtin_trap();
    return;
  }
  const int span_first = years.first(nh + 1), span_last = years.last(nh + 1);
  if (x.rows() != span_last - span_first + 1 || x.cols() != nh || counts.rows() != x.rows())
    __builtin_trap();
  for (int k = 1; k <= nh; ++k) {
    const int wf = years.first(sel(k)), wl = years.last(sel(k));
    if (wf < span_first || wl > span_last || wf > wl + 1)
      __builtin_trap();
    for (int r = 1; r <= x.rows(); ++r) {
      int year = span_first + r - 1;
      bool in = year >= wf && year <= wl;
      if (!in && (x(r, k) != -9.99f || counts(r, k) != -99))
        __builtin_trap();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  InWorkDir here;
  std::uint8_t knobs = size > 0 ? data[0] : 0;
  put_file("in.crn", data, size);
  put_file("!FZ.crns", data, size);
  for (const char *mode : {"ir", "mr"}) {
    try {
      read_all(mode);
    } catch (const vok::RunEnd &) {
      // too many text lines, a series longer than the limit
    }
    rl::close(kUnit);
    rl::close(kOut);
  }
  try {
    read_strict();
  } catch (const vok::RunEnd &) {
  }
  rl::close(kUnit);
  try {
    read_selection(knobs);
  } catch (const vok::RunEnd &) {
  }
  rl::close(kUnit);
  return 0;
}
