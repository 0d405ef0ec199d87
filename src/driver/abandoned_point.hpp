#pragma once
// A grid point whose statistics cannot be shown as numbers. Single precision carries a
// season only while its values lie within about seven digits of one another: a value far
// from the others (one year a million times the rest) leaves the standardised predictand,
// and so a correlation or a sum of squares, with no digits to form a statistic from. Such a
// statistic (an infinite t, a CE of a predictand that has become constant) is not written
// anywhere: the nest stage that meets it throws PointAbandoned. On a bootstrap replicate the
// month loop undoes the pass and leaves the replicate out, as one in which no tree rings pass
// screening. On the actual data the grid-point loop drops what the point's radius attempt
// wrote to the result files (as when no tree rings pass screening at any radius) and, unlike
// that case, to the run listing too, which would show the values, and reports the point as
// abandoned.
#include <cmath>
#include <initializer_list>
#include <string>

namespace vok {

struct PointAbandoned {
  int nest = 0;     // the nest whose statistics are not finite
  std::string what; // which statistics, as the message names them
};

// Throws PointAbandoned{nest, what} unless every value is a finite number.
inline void require_finite(std::initializer_list<float> values, int nest, const char *what) {
  for (float v : values)
    if (!std::isfinite(v))
      throw PointAbandoned{nest, what};
}

} // namespace vok
