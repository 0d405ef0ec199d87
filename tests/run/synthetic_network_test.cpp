// Whole runs on a synthetic network with a known truth (tests/fixtures/synthetic, written
// by bench/gen_network.py): the season of each grid point is a weighted sum of three
// chronologies near it plus noise that leaves exactly 60% of the calibration variance
// explained. The run must find those chronologies, its nests must be the nests of the
// columns that passed screening, and each nest's calibration R squared and verification
// RE must be those of the true model restricted to the chronologies the nest reaches.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_helpers.hpp"

namespace {

namespace fs = std::filesystem;
using vok::test::count_of;
using vok::test::read_file;
using vok::test::run_program;
using vok::test::ScratchDir;
using vok::test::split_crlf;
using vok::test::write_file;

const std::string boot_exe = VOK_BOOT_EXE;
const std::string field_exe = VOK_FIELD_EXE;
const fs::path fixtures = fs::path(VOK_SOURCE_DIR) / "tests" / "fixtures" / "synthetic";
const std::string use_params = "\n\n\n\ny\nparams.txt\n";
const std::string exit_pause = "*** Exit VOK_r4k1m7x_ZADovi ***";
constexpr int nlag = 2;           // NLAG of the fixture's runtime line
constexpr int last_needed = 2000; // the later of the calibration and verification last years

// What bench/gen_network.py wrote into truth.txt.
struct Truth {
  struct Predictor {
    std::string id;
    int first = 0;
    double weight = 0;
  };
  struct Nest {
    int available = 0; // predictive chronologies that start by the nest's first year
    double cal_r2 = 0; // R squared of the true model over the calibration years
    double ver_re = 0; // its RE over the verification years
  };
  std::vector<Predictor> predictors;
  std::map<int, Nest> by_first_year;
};

std::map<int, Truth> read_truth() {
  std::map<int, Truth> truth;
  std::istringstream in(read_file(fixtures / "truth.txt"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string kind;
    int gpn = 0;
    f >> kind >> gpn;
    if (kind == "crn") {
      Truth::Predictor p;
      f >> p.id >> p.first >> p.weight;
      truth[gpn].predictors.push_back(p);
    } else if (kind == "nest") {
      int first = 0;
      Truth::Nest n;
      f >> first >> n.available >> n.cal_r2 >> n.ver_re;
      truth[gpn].by_first_year[first] = n;
    }
  }
  return truth;
}

// The nests of a month slot from the years (first, last) of the n kept columns, in
// column order: the nest rule of the nest-period routine, transcribed independently.
std::vector<std::pair<int, int>> expected_nests(const std::vector<std::pair<int, int>> &cols) {
  const std::size_t n = cols.size();
  if (n == 0)
    return {};
  if (n == 1)
    return {cols[0]};
  std::vector<std::pair<int, int>> s = cols; // (first, last), latest first
  std::stable_sort(s.begin(), s.end(), [](auto a, auto b) { return a.first > b.first; });
  const int fmax = s.front().first, fmin = s.back().first;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    int &f = s[i].first;
    if (fmin < f && f < fmax && f % 10 != 0)
      f = f - ((f % 10) + 10) % 10 + 10;
  }
  std::vector<int> starts = {s[0].first};
  for (std::size_t from = 1; from < n;) {
    std::size_t j = from;
    while (j < n && s[j].first >= starts.back())
      ++j;
    if (j == n)
      break;
    starts.push_back(s[j].first);
    from = starts.size();
  }
  if (starts.size() >= 2 && starts[0] - starts[1] < 10)
    starts.erase(starts.begin() + 1);
  std::vector<std::pair<int, int>> nests;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    int last = 9999, covering = 0;
    for (const auto &[first, l] : cols)
      if (first <= starts[k]) {
        last = std::min(last, l);
        ++covering;
      }
    if (covering == 1 && k + 1 == starts.size() && k > 0)
      last = std::min(last, nests[k - 1].second);
    nests.push_back({starts[k], last});
  }
  return nests;
}

// What the run listing says of one grid point.
struct PointListing {
  std::map<int, std::pair<int, int>> chronology_years; // selection k -> first, last year read
  std::map<int, std::string> site;                     // selection k -> site id
  std::vector<std::pair<int, int>> passed;             // kept columns: (k, lag 0/1/2)
  std::vector<std::pair<int, int>> nests;              // the listed nests
  int screenings = 0;                                  // significance messages
};

// Splits the run listing at each grid point's heading and reads, per point, the
// chronologies read, the screening table that ended the screening and the nest list.
std::map<int, PointListing> read_listing(const std::string &text) {
  std::map<int, PointListing> points;
  PointListing *p = nullptr;
  std::vector<std::pair<int, int>> rows; // kept lags of the current screening table
  const std::vector<std::string> recs = split_crlf(text);
  for (std::size_t r = 0; r < recs.size(); ++r) {
    const std::string &rec = recs[r];
    if (rec.rfind("   PDSI GRID POINT", 0) == 0) {
      p = &points[std::atoi(rec.substr(18, 6).c_str())];
      continue;
    }
    if (p == nullptr)
      continue;
    if (rec.find(" km   SY  ") != std::string::npos) {
      std::istringstream f(rec);
      int h = 0, k = 0, first = 0, last = 0;
      f >> h >> k >> first >> last;
      p->chronology_years[k] = {first, last};
      p->site[k] = rec.substr(rec.find(" km   SY  ") + 10, 6);
    } else if (rec.rfind("  JJA ", 0) == 0 && rec.size() >= 116) {
      const int k = std::atoi(rec.substr(8, 3).c_str());
      for (int lag = 0; lag < 3; ++lag) {
        const std::size_t g = 42 + 25 * static_cast<std::size_t>(lag);
        if (rec[g + 7] == '*' && rec[g + 15] == '*' && rec[g + 23] == '*')
          rows.push_back({k, lag});
      }
    } else if (rec.find("SIGNIFICANT TREE-RING VARIABLES FOUND") != std::string::npos) {
      ++p->screenings;
      p->passed = rows;
      rows.clear();
    } else if (rec.find("==> NUMBER OF NESTED REGRESSION MODELS:") != std::string::npos) {
      const int count = std::atoi(rec.substr(rec.find(':') + 1).c_str());
      std::string pairs;
      for (std::size_t q = r + 1; q < recs.size() && recs[q].rfind("       /", 0) == 0; ++q)
        pairs += recs[q].substr(8);
      for (char &c : pairs)
        if (c == '/')
          c = ' ';
      std::istringstream f(pairs);
      for (int first = 0, last = 0; f >> first >> last;)
        p->nests.push_back({first, last});
      EXPECT_EQ(static_cast<int>(p->nests.size()), count) << rec;
    }
  }
  return points;
}

// One line of the model-statistics file, cut at the columns of its format.
struct ModelLine {
  int gpt = 0, mod = 0, first = 0, last = 0, ntr = 0, ord = 0;
  double crsq = 0, cvre = 0, vre = 0;
};

std::vector<ModelLine> read_model_stats(const std::string &text) {
  std::vector<ModelLine> lines;
  const std::vector<std::string> recs = split_crlf(text);
  for (std::size_t r = 1; r < recs.size(); ++r) {
    const std::string &s = recs[r];
    EXPECT_EQ(s.size(), 181u) << s;
    if (s.size() < 181)
      continue;
    auto i = [&](std::size_t at, std::size_t w) { return std::atoi(s.substr(at, w).c_str()); };
    auto d = [&](std::size_t at, std::size_t w) { return std::atof(s.substr(at, w).c_str()); };
    lines.push_back({i(0, 6), i(26, 5), i(31, 6), i(37, 6), i(54, 5), i(69, 5), d(126, 7),
                     d(133, 8), d(155, 8)});
  }
  return lines;
}

// A runtime parameters line of the fixture with the given ARMOD and NBOOT.
std::string runtime_line(int armod, int nboot) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-4s%7d%5d%7d%6d%6d%7d%7d%7d%7d%7d%8.3f%7d%8d", "PDSI", 100, 12,
                1851, 5, armod, nlag, 90, 2, 2, 1, 1.0, 0, nboot);
  return buf;
}

// The fixture in `dir`, its parameter file ending in the given runtime lines.
void prepare(const ScratchDir &dir, const std::vector<std::string> &tests) {
  for (const char *f : {"climate.txt", "coords.txt", "headers.txt", "SY.crns"})
    fs::copy_file(fixtures / f, dir / f);
  std::vector<std::string> lines = split_crlf(read_file(fixtures / "params.txt"));
  lines.resize(19);
  std::string text;
  for (const std::string &l : lines)
    text += l + "\r\n";
  for (const std::string &t : tests)
    text += t + "\r\n";
  write_file(dir / "params.txt", text);
}

// Every check on the files of one Test. `tolerance` bounds |CRSQ - true R squared| and
// |VRE - true RE|/2 for the nests that reach a predictive chronology.
void check_test(const ScratchDir &dir, const std::string &prefix, double tolerance) {
  SCOPED_TRACE(prefix);
  const std::map<int, Truth> truth = read_truth();
  ASSERT_EQ(truth.size(), 3u);
  const std::string listing = read_file(dir / (prefix + "out.txt"));
  EXPECT_EQ(count_of(listing, "NO TREE RINGS PASSED SCREENING"), 0);
  const std::map<int, PointListing> points = read_listing(listing);
  ASSERT_EQ(points.size(), 3u);

  // The nests are those of the columns kept by the last screening of each point.
  for (const auto &[gpn, p] : points) {
    SCOPED_TRACE("grid point " + std::to_string(gpn));
    EXPECT_GE(p.screenings, 1);
    std::vector<std::pair<int, int>> cols;
    for (const auto &[k, lag] : p.passed) {
      ASSERT_TRUE(p.chronology_years.contains(k)) << k;
      const auto [first, last] = p.chronology_years.at(k);
      cols.push_back({first, last - (nlag - 1)});
    }
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(p.nests, expected_nests(cols));
    // Every predictive chronology is among the kept columns with lag t.
    for (const Truth::Predictor &pr : truth.at(gpn).predictors) {
      bool kept = false;
      for (const auto &[k, lag] : p.passed)
        kept = kept || (lag == 0 && p.site.at(k) == pr.id);
      EXPECT_TRUE(kept) << pr.id;
    }
  }

  // The chronology-use list: the predictive chronologies are used at lag t with the sign
  // of their weight.
  std::map<int, std::map<std::string, double>> used; // gpn -> id of a lag-t column -> CORR
  for (const std::string &rec : split_crlf(read_file(dir / (prefix + "tr_used.txt")))) {
    if (rec.rfind("     LAT      LON     CORR", 0) == 0)
      continue;
    ASSERT_EQ(rec.size(), 156u) << rec;
    if (rec.substr(148) == " lag t 0")
      used[std::atoi(rec.substr(53, 8).c_str())][rec.substr(88, 6)] =
          std::atof(rec.substr(17, 9).c_str());
  }
  for (const auto &[gpn, t] : truth)
    for (const Truth::Predictor &pr : t.predictors) {
      ASSERT_TRUE(used[gpn].contains(pr.id)) << gpn << " " << pr.id;
      EXPECT_GT(used[gpn][pr.id] * pr.weight, 0.0) << gpn << " " << pr.id;
    }

  // Each nest's statistics against the true model over the chronologies it reaches.
  const std::vector<ModelLine> stats = read_model_stats(read_file(dir / (prefix + "mod_stat.txt")));
  std::set<int> seen;
  for (const ModelLine &m : stats) {
    SCOPED_TRACE("grid point " + std::to_string(m.gpt) + " nest " + std::to_string(m.mod));
    ASSERT_TRUE(points.contains(m.gpt));
    const auto &nests = points.at(m.gpt).nests;
    ASSERT_GE(m.mod, 1);
    ASSERT_LE(m.mod, static_cast<int>(nests.size()));
    EXPECT_EQ(m.first, nests[static_cast<std::size_t>(m.mod - 1)].first);
    EXPECT_EQ(m.last, std::min(last_needed, nests[static_cast<std::size_t>(m.mod - 1)].second));
    if (m.mod == 1)
      seen.insert(m.gpt);
    EXPECT_GE(m.ord, 1);
    const Truth::Nest &want = truth.at(m.gpt).by_first_year.at(m.first);
    if (want.available == 0) {
      EXPECT_LT(m.crsq, 0.15); // only chance correlations left
      continue;
    }
    EXPECT_NEAR(m.crsq, want.cal_r2, tolerance);
    EXPECT_NEAR(m.vre, want.ver_re, 2 * tolerance);
    EXPECT_LE(m.cvre, m.crsq);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3})); // nest 1 of every point accepted
  // Nest 1 reaches all three predictive chronologies: 0.60 explained.
  for (const ModelLine &m : stats) {
    if (m.mod == 1) {
      EXPECT_EQ(truth.at(m.gpt).by_first_year.at(m.first).available, 3) << m.gpt;
    }
  }
}

// The main run: no AR modelling, so the reconstruction is the plain principal-component
// regression and the truth holds up to estimation error. The tolerance 0.03 on CRSQ (0.06
// on VRE) is about four times the largest deviation seen over sixteen generator seeds
// (0.013 and 0.020): the predictive chronologies of a point share one factor, which the
// weighted components carry whole, so the only losses are the few noise columns that pass
// screening by chance (10% of them at the 90% level) and the fitted order.
TEST(SyntheticNetworkRun, FindsTheKnownTruth) {
  ScratchDir dir;
  prepare(dir, {runtime_line(0, 0)});
  const auto r = run_program(field_exe, dir, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(exit_pause), std::string::npos);
  check_test(dir, "PDSI_JJA_00100_012_90cl_1.00wgt_noAR_", 0.03);
}

// AR modelling on (ARMOD 1): chronologies and climate are prewhitened, the reconstruction
// rewhitened and reddened. The series are white, so the fitted AR models are small and the
// truth still holds, with a wider tolerance for what the prewhitening removes (deviations
// up to 0.029 over three seeds). The bootstrap passes (NBOOT 10) must leave pass 1 alone:
// its model statistics are those of the same Test without them.
TEST(SyntheticNetworkRun, AutoregressiveModellingAndBootstrapPasses) {
  ScratchDir plain, boot;
  prepare(plain, {runtime_line(1, 0)});
  prepare(boot, {runtime_line(1, 10)});
  const auto r = run_program(field_exe, plain, use_params);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string prefix = "PDSI_JJA_00100_012_90cl_1.00wgt_AR_";
  check_test(plain, prefix, 0.05);

  const auto b = run_program(boot_exe, boot, use_params);
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_EQ(read_file(boot / (prefix + "mod_stat.txt")),
            read_file(plain / (prefix + "mod_stat.txt")));
  // Ten replicate passes per point, one bootstrap line each for nest 1.
  const auto boot_lines = split_crlf(read_file(boot / (prefix + "boot_stat.txt")));
  EXPECT_EQ(boot_lines.size(), 1u + 3 * 10);
}

} // namespace
