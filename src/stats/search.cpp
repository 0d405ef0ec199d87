// Chronology search by great-circle distance.
#include "stats/search.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/field_width.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace vok {

namespace {

// A radius as the whole number of km the messages print (fraction cut off).
int whole_km(float r) {
  if (!(r > static_cast<float>(INT_MIN) && r < static_cast<float>(INT_MAX)))
    return r > 0.0f ? INT_MAX : INT_MIN;
  return static_cast<int>(r);
}

// The search has widened to the whole Earth and still fails: no chronology anywhere meets
// the year and count requirements. Says so on the message unit and the console and stops.
[[noreturn]] void nowhere_stop(int unit, int mins, int minfy, int lastyr, int found) {
  const std::string fmt =
      "(/1x,'> Fewer than MINS ='," + rl::int_field(4, mins) +
      ",' tree-ring series (and at least one) start in or ','before MINFY ='," +
      rl::int_field(5, minfy) + "/1x,'> and end in or after the required last year'," +
      rl::int_field(5, lastyr) + ",' anywhere on the Earth:'," + rl::int_field(4, found) +
      ",' found.'/1x,'> Lower MINS or MINFY, or end the ','calibration and verification "
      "periods earlier. Fix it!')";
  rl::write(unit, fmt, mins, minfy, lastyr, found);
  if (unit != rl::console_out)
    rl::write(rl::console_out, fmt, mins, minfy, lastyr, found);
  throw RunEnd(EndKind::validation);
}

// Distances of one grid point to the headers, computed when first needed and kept while
// the search is called for the same point and the same header coordinates (the radius
// attempts of a point), so a widening pass measures nothing again. NaN marks a distance
// not computed yet.
class PointDistances {
public:
  std::span<float> of(float lat, float lon, std::span<const float> hdr_lat,
                      std::span<const float> hdr_lon, int nhdr) {
    const std::size_t n = static_cast<std::size_t>(nhdr);
    const bool same = valid_ && bits(lat) == bits(lat_) && bits(lon) == bits(lon_) &&
                      d_.size() == n && same_values(hdr_lat.first(n), lat_of_) &&
                      same_values(hdr_lon.first(n), lon_of_);
    if (!same) {
      lat_ = lat;
      lon_ = lon;
      lat_of_.assign(hdr_lat.begin(), hdr_lat.begin() + static_cast<std::ptrdiff_t>(n));
      lon_of_.assign(hdr_lon.begin(), hdr_lon.begin() + static_cast<std::ptrdiff_t>(n));
      d_.assign(n, std::numeric_limits<float>::quiet_NaN());
      valid_ = true;
    }
    return d_;
  }

private:
  static std::uint32_t bits(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }
  static bool same_values(std::span<const float> a, const std::vector<float> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
  }
  float lat_ = 0.0f, lon_ = 0.0f;
  std::vector<float> lat_of_, lon_of_, d_;
  bool valid_ = false;
};

} // namespace

// gcdist: great-circle distance on a sphere of radius earth_radius_km.
// In: longitude and latitude of two points, decimal degrees. Returns km as a float.
// Method: spherical law of cosines in double, the cosine clamped to [-1, 1] against
// rounding. Identical points return 0 exactly (the formula's rounding can otherwise leave
// about 1e-4 km, which a radius of 0 would not reach).
float gcdist(float lon1, float lat1, float lon2, float lat2) {
  if (lon1 == lon2 && lat1 == lat2)
    return 0.0f;
  constexpr double deg = 57.2957795130823;
  const double la1 = lat1 / deg, lo1 = lon1 / deg;
  const double la2 = lat2 / deg, lo2 = lon2 / deg;
  double c = std::sin(la1) * std::sin(la2) + std::cos(la1) * std::cos(la2) * std::cos(lo1 - lo2);
  c = std::clamp(c, -1.0, 1.0);
  return static_cast<float>(std::acos(c) * earth_radius_km);
}

// findtr: chronologies of one grid point and one radius attempt.
// In: nhdr headers with coordinates hdr_lat/hdr_lon (index h - 1) and working years
// (row h); mins; radius to start from; the grid point (lat, lon); message unit; minfy, the
// latest allowed first year; lastyr, the required last year.
// Out: count, hdrs and dist (header order, not sorted by distance, not capped), radius of
// the successful pass. Each failed pass writes a message and widens the radius by 50 km;
// the first "NO SERIES FOUND" line of a call follows a blank record. A pass that fails
// beyond whole_earth_km (or a radius that no longer grows) ends the run as a validation
// stop naming MINS, MINFY and the required last year.
void findtr(int nhdr, int mins, float &radius, float lat, float lon, std::span<const float> hdr_lat,
            std::span<const float> hdr_lon, const YearTable &years, int &count, Vec<int> &hdrs,
            Vec<float> &dist, int unit, int minfy, int lastyr) {
  nhdr = std::max(nhdr, 0);
  VOK_BOUNDS(static_cast<int>(hdr_lat.size()) >= nhdr && static_cast<int>(hdr_lon.size()) >= nhdr &&
             years.rows() >= nhdr);
  if (hdrs.size() < nhdr)
    hdrs.resize(nhdr, 0);
  if (dist.size() < nhdr)
    dist.resize(nhdr, 0.0f);
  // The eligible headers and their distances, measured once for every pass.
  static PointDistances known;
  std::span<float> measured = known.of(lat, lon, hdr_lat, hdr_lon, nhdr);
  std::vector<std::pair<int, float>> eligible;
  for (int h = 1; h <= nhdr; ++h) {
    if (years.first(h) > minfy || years.last(h) < lastyr)
      continue;
    float &d = measured[static_cast<std::size_t>(h - 1)];
    if (std::isnan(d))
      d = gcdist(lon, lat, hdr_lon[h - 1], hdr_lat[h - 1]);
    eligible.emplace_back(h, d);
  }
  int empty_passes = 0;
  for (;;) {
    count = 0;
    for (const auto &[h, d] : eligible) {
      if (d <= radius) {
        ++count;
        hdrs(count) = h;
        dist(count) = d;
      }
    }
    if (count >= 1 && count >= mins)
      break;
    const float wider = radius + 50.0f;
    if (!(radius <= whole_earth_km) || wider == radius)
      nowhere_stop(unit, mins, minfy, lastyr, count);
    if (count == 0) {
      if (empty_passes++ == 0)
        rl::write(unit, "(' ')");
      rl::write(unit,
                "(1x,'  ==> NO SERIES FOUND WITHIN '," + rl::int_field(6, whole_km(radius)) +
                    ",' KM RADIUS, ADD 50 KM')",
                whole_km(radius));
    } else {
      // Fields widened for a value that does not fit (a radius of 10000 km or more).
      rl::write(unit,
                "(1x,'  ==> LESS THEN '," + rl::int_field(3, mins) + ",' SERIES FOUND WITHIN '," +
                    rl::int_field(4, whole_km(radius)) + ",' KM RADIUS, ADD 50 KM')",
                mins, whole_km(radius));
    }
    radius = wider;
  }
  for (int i = count + 1; i <= hdrs.size(); ++i)
    hdrs(i) = 0;
  for (int i = count + 1; i <= dist.size(); ++i)
    dist(i) = 0.0f;
}

} // namespace vok
