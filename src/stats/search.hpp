#pragma once
// Chronology search: the great-circle distance and the selection of the chronologies that
// cover the years a grid point needs and lie within the search radius of it.
#include <span>

#include "common/arrays.hpp"
#include "stats/lagged_matrix.hpp"

namespace vok {

// Earth radius in km that distances are measured with (not the customary 6371 km).
inline constexpr double earth_radius_km = 6387.19513172506;

// A radius beyond half the Earth's circumference at that radius (pi times it, 20065.97 km)
// reaches every point of the globe: a search that still fails there cannot succeed.
inline constexpr float whole_earth_km = 20066.0f;

// Chronology selection of one grid point: the headers found, their distances, the radius.
struct ChronSelection {
  int count = 0;        // chronologies selected
  Vec<int> headers;     // header numbers, ascending (header-list order); 0 after the count
  Vec<float> distances; // km from the grid point, parallel to headers
  float radius = 0.0f;  // km: the radius to start from, then the radius the search stopped at
};

// Great-circle distance in km between (lon1, lat1) and (lon2, lat2), decimal degrees.
float gcdist(float lon1, float lat1, float lon2, float lat2);

// Selects every header h = 1..nhdr whose working first year is at most minfy, whose
// working last year is at least lastyr and whose distance from (lat, lon) is at most radius;
// widens the radius by 50 km, with a message on `unit`, until at least max(mins, 1) are
// found. hdr_lat and hdr_lon hold header h's coordinates at index h - 1; years is the
// header working-years table (row h for header h). Out: count, hdrs(1..count) and
// dist(1..count) (grown to nhdr entries when shorter; entries after the count set to 0),
// radius. When a pass fails at a radius beyond whole_earth_km: message and validation stop.
void findtr(int nhdr, int mins, float &radius, float lat, float lon, std::span<const float> hdr_lat,
            std::span<const float> hdr_lon, const YearTable &years, int &count, Vec<int> &hdrs,
            Vec<float> &dist, int unit, int minfy, int lastyr);

} // namespace vok
