// Great-circle distance and chronology search, against closed forms and a brute-force
// search (tests/oracles/search_oracle.py).
#include "stats/search.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafiles/run_end.hpp"
#include "support/test_support.hpp"

namespace {

using vok::gcdist;
using vok::test::ConsoleCapture;
using vok::test::unit_records;

// Closed forms on the sphere of radius 6387.19513172506 km (search_oracle.py).
constexpr double quarter_equator = 10032.982651; // pi/2 R, 10032.98 km
constexpr double antipodes = 20065.965303;       // pi R, 20065.97 km
constexpr double one_degree = 111.477585;        // R pi/180, 111.48 km

TEST(Gcdist, ClosedForms) {
  struct Case {
    const char *what;
    float lon1, lat1, lon2, lat2;
    double km;
  } const cases[] = {
      {"quarter of the equator", 0.0f, 0.0f, 90.0f, 0.0f, quarter_equator},
      {"quarter of the equator, negative longitudes", -100.0f, 0.0f, -10.0f, 0.0f, quarter_equator},
      {"equator to pole", 37.0f, 0.0f, -120.0f, 90.0f, quarter_equator},
      {"antipodes on the equator", 0.0f, 0.0f, 180.0f, 0.0f, antipodes},
      {"antipodes off the equator (cosine rounds past -1)", -105.0f, 40.0f, 75.0f, -40.0f,
       antipodes},
      {"pole to pole", 10.0f, 90.0f, -80.0f, -90.0f, antipodes},
      {"one degree of latitude", 0.0f, 0.0f, 0.0f, 1.0f, one_degree},
      {"one degree of latitude at 60N", -105.0f, 60.0f, -105.0f, 61.0f, one_degree},
      {"one degree of longitude on the equator", 179.5f, 0.0f, -179.5f, 0.0f, one_degree},
      {"the same point", -105.25f, 40.75f, -105.25f, 40.75f, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const float d = gcdist(c.lon1, c.lat1, c.lon2, c.lat2);
    ASSERT_FALSE(std::isnan(d));
    EXPECT_FLOAT_EQ(d, static_cast<float>(c.km));
    EXPECT_EQ(d, gcdist(c.lon2, c.lat2, c.lon1, c.lat1)) << "symmetric";
  }
  // The point itself is at 0 exactly wherever it lies (the cosine formula alone leaves
  // about 1e-4 km at many latitudes).
  for (float lat = -89.5f; lat < 90.0f; lat += 0.37f)
    ASSERT_EQ(gcdist(-105.75f, lat, -105.75f, lat), 0.0f) << lat;
}

// ---- findtr -------------------------------------------------------------------------

// The header table of search_oracle.py; the grid point is at 40N 105W.
constexpr float grid_lat = 40.0f, grid_lon = -105.0f;
struct Hdr {
  float lat, lon;
  int first, last;
};
const std::vector<Hdr> headers = {
    {40.5f, -105.0f, 1500, 2000}, {40.0f, -104.0f, 1600, 2000}, {41.0f, -106.0f, 1400, 1999},
    {39.0f, -105.0f, 1601, 2005}, {42.0f, -105.0f, 1300, 2010}, {40.0f, -105.0f, 1700, 2010},
    {-40.0f, 75.0f, 1000, 2020},  {38.0f, -100.0f, 1200, 2003}, {45.0f, -110.0f, 1550, 1990},
};

struct Run {
  const char *kind; // "NO" or "LESS"
  int from, to;     // radii of the first and last message of the run
};

struct SearchCase {
  const char *what;
  int minfy, lastyr, mins;
  float radius0;
  std::vector<int> hdrs;
  std::vector<float> dist;
  float radius;
  std::vector<Run> runs;
  int stop; // -1: found; else the validation stop with this many found
};

// I editing of a non-negative integer: right-aligned in w columns; a value too wide for
// them gets a field just wide enough (the messages never print asterisks).
std::string iw(int v, int w) {
  std::string s = std::to_string(v);
  return static_cast<int>(s.size()) >= w ? s : std::string(w - s.size(), ' ') + s;
}

// The message lines a search writes, from the runs of search_oracle.py.
std::vector<std::string> expected_lines(const SearchCase &c) {
  std::vector<std::string> out;
  for (const Run &r : c.runs) {
    for (int km = r.from; km <= r.to; km += 50) {
      if (std::string(r.kind) == "NO") {
        if (out.empty())
          out.push_back(" ");
        out.push_back("   ==> NO SERIES FOUND WITHIN " + iw(km, 6) + " KM RADIUS, ADD 50 KM");
      } else {
        out.push_back("   ==> LESS THEN " + iw(c.mins, 3) + " SERIES FOUND WITHIN " + iw(km, 4) +
                      " KM RADIUS, ADD 50 KM");
      }
    }
  }
  return out;
}

// Runs findtr over the header table with its messages on unit 11 (a scratch file) and the
// console captured. Returns the listing lines.
struct Outcome {
  int count = -1;
  vok::Vec<int> hdrs;
  vok::Vec<float> dist;
  float radius = 0.0f;
  bool stopped = false;
  vok::EndKind kind = vok::EndKind::normal;
  std::vector<std::string> listing;
  std::string console;
};

Outcome run_search(int minfy, int lastyr, int mins, float radius, int nhdr = -1) {
  if (nhdr < 0)
    nhdr = static_cast<int>(headers.size());
  std::vector<float> lat, lon;
  vok::YearTable years(static_cast<int>(headers.size()) + 1);
  for (int h = 1; h <= static_cast<int>(headers.size()); ++h) {
    const Hdr &x = headers[static_cast<std::size_t>(h - 1)];
    lat.push_back(x.lat);
    lon.push_back(x.lon);
    years.set(h, x.first, x.last);
  }
  years.set(years.rows(), -5000, 5000); // the common-span row is never a header
  ConsoleCapture con;
  Outcome o;
  o.hdrs.assign(3, 77); // stale entries of an earlier search; grown and cleared by the call
  o.dist.assign(3, 7.0f);
  o.radius = radius;
  o.listing = unit_records(11, [&] {
    try {
      vok::findtr(nhdr, mins, o.radius, grid_lat, grid_lon, lat, lon, years, o.count, o.hdrs,
                  o.dist, 11, minfy, lastyr);
    } catch (const vok::RunEnd &e) {
      o.stopped = true;
      o.kind = e.kind;
    }
  });
  o.console = con.text();
  return o;
}

TEST(Findtr, BruteForceSelection) {
  // clang-format off
  // BEGIN search cases (search_oracle.py)
  const SearchCase cases[] = {
      {"year edges: first year = MINFY and last year = required are in", 1600, 2000, 2, 100.0f, {1, 2}, {55.74f, 85.40f}, 100.0f, {}, -1},
      {"widens through empty and short passes", 1600, 2000, 4, 50.0f, {1, 2, 5, 8}, {55.74f, 85.40f, 222.96f, 487.08f}, 500.0f, {{"NO", 50, 50}, {"LESS", 100, 450}}, -1},
      {"MINS 0 still needs one: three empty passes", 1300, 2010, 0, 100.0f, {5}, {222.96f}, 250.0f, {{"NO", 100, 200}}, -1},
      {"widens to the antipode, found before the stop", 1300, 2010, 2, 100.0f, {5, 7}, {222.96f, 20065.97f}, 20100.0f, {{"NO", 100, 200}, {"LESS", 250, 20050}}, -1},
      {"point at the grid point is at distance 0, radius 0", 1700, 2010, 1, 0.0f, {6}, {0.00f}, 0.0f, {}, -1},
      {"only the antipode eligible, MINS 2: stop", 1000, 2020, 2, 19900.0f, {7}, {20065.97f}, 20100.0f, {{"NO", 19900, 20050}}, 1},
      {"nothing eligible: stop", 900, 2000, 1, 20000.0f, {}, {}, 20100.0f, {{"NO", 20000, 20050}}, 0},
      {"starting radius beyond the Earth: stop at once", 1600, 2000, 9, 25000.0f, {1, 2, 5, 7, 8}, {55.74f, 85.40f, 222.96f, 20065.97f, 487.08f}, 25000.0f, {}, 5},
  };
  // END search cases
  // clang-format on
  for (const SearchCase &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = run_search(c.minfy, c.lastyr, c.mins, c.radius0);
    std::vector<std::string> want = expected_lines(c);
    if (c.stop < 0) {
      ASSERT_FALSE(o.stopped);
      EXPECT_EQ(o.listing, want);
      EXPECT_EQ(o.console, "");
    } else {
      ASSERT_TRUE(o.stopped);
      EXPECT_EQ(o.kind, vok::EndKind::validation);
      ASSERT_GE(o.listing.size(), want.size());
      EXPECT_EQ(std::vector<std::string>(o.listing.begin(), o.listing.begin() + want.size()), want);
      // The stop names MINS, MINFY, the required last year and what was found, on the
      // listing and on the console.
      std::ostringstream names;
      names << "MINS =" << iw(c.mins, 4);
      std::string tail;
      for (std::size_t i = want.size(); i < o.listing.size(); ++i)
        tail += o.listing[i] + "\n";
      for (const std::string &s :
           {names.str(), "MINFY =" + iw(c.minfy, 5), "required last year" + iw(c.lastyr, 5),
            "Earth:" + iw(c.stop, 4) + " found.", std::string("Fix it!")}) {
        EXPECT_NE(tail.find(s), std::string::npos) << s << "\n" << tail;
        EXPECT_NE(o.console.find(s), std::string::npos) << s;
      }
    }
    EXPECT_EQ(o.radius, c.radius);
    ASSERT_EQ(o.count, static_cast<int>(c.hdrs.size()));
    ASSERT_GE(o.hdrs.size(), static_cast<int>(headers.size()));
    for (int i = 1; i <= o.count; ++i) {
      EXPECT_EQ(o.hdrs(i), c.hdrs[static_cast<std::size_t>(i - 1)]) << i;
      EXPECT_NEAR(o.dist(i), c.dist[static_cast<std::size_t>(i - 1)], 0.01) << i;
    }
    if (!o.stopped) {
      // Entries after the count are cleared, whatever an earlier search left there.
      for (int i = o.count + 1; i <= o.hdrs.size(); ++i) {
        EXPECT_EQ(o.hdrs(i), 0) << i;
        EXPECT_EQ(o.dist(i), 0.0f) << i;
      }
    }
  }
}

TEST(Findtr, DistanceEqualToRadiusIsSelected) {
  // Header 8 alone is eligible for these years (first 1200, last 2003).
  const float d = gcdist(grid_lon, grid_lat, headers[7].lon, headers[7].lat);
  Outcome at = run_search(1200, 2003, 1, d);
  EXPECT_EQ(at.count, 1);
  EXPECT_EQ(at.hdrs(1), 8);
  EXPECT_EQ(at.radius, d);
  EXPECT_TRUE(at.listing.empty());

  const float below = std::nextafter(d, 0.0f);
  Outcome under = run_search(1200, 2003, 1, below);
  EXPECT_EQ(under.count, 1);
  EXPECT_EQ(under.radius, below + 50.0f);
  EXPECT_EQ(under.listing.size(), 2u); // the blank record and one "NO SERIES" line
}

TEST(Findtr, NoHeadersEndsWithTheStop) {
  const Outcome o = run_search(2000, 1000, 1, 19990.0f, 0);
  EXPECT_TRUE(o.stopped);
  EXPECT_EQ(o.count, 0);
  EXPECT_EQ(o.radius, 20090.0f);
}

TEST(Findtr, NonFiniteRadiusEndsWithTheStop) {
  for (const float r :
       {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
    const Outcome o = run_search(1600, 2000, 1, r);
    EXPECT_TRUE(o.stopped) << r;
    EXPECT_EQ(o.kind, vok::EndKind::validation);
  }
}

} // namespace
