// Median and median absolute deviation.
#include "stats/sorting.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vok {

// sorted_is_unique: no NaN, and not both a positive and a negative zero.
bool sorted_is_unique(const float *x, int n) {
  bool plus_zero = false, minus_zero = false;
  for (int i = 0; i < n; ++i) {
    if (std::isnan(x[i]))
      return false;
    if (x[i] == 0.0f) {
      if (std::signbit(x[i]))
        minus_zero = true;
      else
        plus_zero = true;
    }
  }
  return !(plus_zero && minus_zero);
}

// medn: median of x(1..n).
// In/out: x (sorted ascending in place: by std::sort where the sorted array is unique,
// otherwise by hpsort, whose order of NaN and signed zeros it keeps); in: n; out: median, x((n+1)/2) for odd n
// and (x(n/2) + x(n/2+1)) * 0.5 for even n. n < 1 gives NaN.
void medn(float *x, int n, float &median) {
  if (n < 1) {
    median = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  if (sorted_is_unique(x, n))
    std::sort(x, x + n);
  else
    hpsort(n, x);
  if (n % 2 == 1)
    median = x[(n + 1) / 2 - 1];
  else
    median = (x[n / 2 - 1] + x[n / 2]) * 0.5f;
}

// medabs: median absolute deviation of x(1..n) from c.
// In: x (unchanged), n, c; out: mad, the median of |x(i) - c|. The middle deviations are
// selected (nth_element) in the routine's own storage, which grows to the largest n seen and
// is then reused (one per thread). n < 1 gives NaN.
void medabs(const float *x, int n, float c, float &mad) {
  thread_local std::vector<float> d;
  if (n < 1) {
    mad = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  if (d.size() < static_cast<std::size_t>(n))
    d.resize(static_cast<std::size_t>(n));
  bool nan = false;
  for (int i = 0; i < n; ++i) {
    d[i] = std::fabs(x[i] - c);
    nan = nan || std::isnan(d[i]);
  }
  float *b = d.data();
  if (nan) {
    // NaN keys make the order the sort's own: keep the heap sort's.
    hpsort(n, b);
    if (n % 2 == 1)
      mad = b[(n + 1) / 2 - 1];
    else
      mad = (b[n / 2 - 1] + b[n / 2]) * 0.5f;
    return;
  }
  // The middle order statistics by selection: without NaN (and with no negative zero after
  // fabs) the k-th smallest value is one value whatever the method, so the result is the
  // sorted one. For even n the lower middle value is the largest of the lower half.
  std::nth_element(b, b + n / 2, b + n);
  const float upper = b[n / 2];
  if (n % 2 == 1)
    mad = upper;
  else
    mad = (*std::max_element(b, b + n / 2) + upper) * 0.5f;
}

} // namespace vok
