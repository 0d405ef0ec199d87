// Maximum-entropy bootstrap, random generators, index sort, trimmed mean, interpolation.
#include "stats/bootstrap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"
#include "stats/sorting.hpp"

namespace vok {

namespace {
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();

[[noreturn]] void numerical_stop(const char *what) { throw RunEnd(EndKind::numerical, what); }

// Ascending sort of x(1..n) without NaN by a least-significant-digit radix sort on the bit
// patterns mapped to unsigned keys of the same order (negative values have all bits flipped,
// the others the sign bit), one byte per pass; a pass whose byte is the same for every key
// is skipped. Equal keys are equal bit patterns, so with no zeros of both signs the result
// is the array any sort gives.
void radix_sort(float *x, int n) {
  if (n < 2)
    return;
  const std::size_t un = static_cast<std::size_t>(n);
  thread_local std::vector<std::uint32_t> a, b;
  if (a.size() < un) {
    a.resize(un);
    b.resize(un);
  }
  for (std::size_t i = 0; i < un; ++i) {
    std::uint32_t k;
    std::memcpy(&k, &x[i], sizeof k);
    a[i] = (k & 0x80000000u) ? ~k : (k | 0x80000000u);
  }
  std::uint32_t *src = a.data(), *dst = b.data();
  for (int shift = 0; shift < 32; shift += 8) {
    std::size_t count[257] = {};
    for (std::size_t i = 0; i < un; ++i)
      ++count[((src[i] >> shift) & 0xffu) + 1];
    if (count[((src[0] >> shift) & 0xffu) + 1] == un)
      continue;
    for (int d = 0; d < 256; ++d)
      count[d + 1] += count[d];
    for (std::size_t i = 0; i < un; ++i)
      dst[count[(src[i] >> shift) & 0xffu]++] = src[i];
    std::swap(src, dst);
  }
  for (std::size_t i = 0; i < un; ++i) {
    const std::uint32_t k = src[i];
    const std::uint32_t bits = (k & 0x80000000u) ? (k & 0x7fffffffu) : ~k;
    std::memcpy(&x[i], &bits, sizeof bits);
  }
}
} // namespace

// meprep: maximum-entropy set-up (Vinod 2006, meboot). Work storage is sized to the series
// and trimmed is given its real size, so any series length is accepted.
void meprep(int /*capacity*/, int n, int *order, float &z0, float &zn, const float *series,
            float *means, float *z) {
  qsindx(5000, n, series, order);
  auto XS = [series, order](int t) { return series[order[t - 1] - 1]; }; // sorted values

  for (int t = 1; t <= n - 1; ++t)
    z[t - 1] = (XS(t) + XS(t + 1)) * 0.5f;

  const int nd = n - 1;
  const std::size_t size = static_cast<std::size_t>(nd > 0 ? nd : 0);
  std::vector<float> d(size), dsorted(size);
  std::vector<int> di(size);
  for (int t = 1; t <= nd; ++t)
    d[t - 1] = std::fabs(series[t] - series[t - 1]);
  qsindx(5000, nd, d.data(), di.data());
  for (int t = 1; t <= nd; ++t)
    dsorted[t - 1] = d[di[t - 1] - 1];

  int first = 0, last = 0;
  float tm = 0.0f;
  trimmed(static_cast<int>(size), nd, dsorted.data(), 0.1f, 0.9f, first, last, tm);

  z0 = XS(1) - tm;
  zn = XS(n) + tm;

  means[0] = 0.75f * XS(1) + 0.25f * XS(2);
  for (int t = 2; t <= n - 1; ++t)
    means[t - 1] = 0.25f * XS(t - 1) + 0.5f * XS(t) + 0.25f * XS(t + 1);
  means[n - 1] = 0.25f * XS(n - 1) + 0.75f * XS(n);
}

// merep: one replicate. Only the two tail intervals are moved to their means; inner draws
// stay at their interpolated quantiles. The tail limits 1/n and (n-1)/n are single precision;
// a draw of exactly 1/n is in the lower tail, one of exactly (n-1)/n is not in the upper tail.
void merep(int /*capacity*/, int n, float z0, float zn, const float *means, float *replicate,
           const float *z, const int *order, SeedBlock &seeds) {
  const std::size_t un = static_cast<std::size_t>(n);
  std::vector<float> u(un), q(un), knot(un + 1);
  for (int i = 0; i < n; ++i)
    u[i] = whrand(seeds);

  knot[0] = z0;
  for (int t = 1; t <= n - 1; ++t)
    knot[t] = z[t - 1];
  knot[un] = zn;

  for (int i = 0; i < n; ++i)
    q[i] = xintrp(n + 1, n + 1, knot.data(), u[i]);

  const float plo = 1.0f / static_cast<float>(n);
  const float phi = static_cast<float>(n - 1) / static_cast<float>(n);
  const float shift_lo = means[0] - (knot[0] + knot[1]) / 2.0f;
  const float shift_hi = means[n - 1] - (knot[un - 1] + knot[un]) / 2.0f;
  for (int i = 0; i < n; ++i)
    if (u[i] <= plo)
      q[i] = q[i] + shift_lo;
  for (int i = 0; i < n; ++i)
    if (u[i] > phi)
      q[i] = q[i] + shift_hi;

  // Only the sorted values are placed: where they are unique (sorted_is_unique) a radix sort
  // gives them; otherwise the index sort decides the order of NaN and signed zeros.
  if (sorted_is_unique(q.data(), n)) {
    radix_sort(q.data(), n);
    for (int i = 0; i < n; ++i)
      replicate[order[i] - 1] = q[i];
    return;
  }
  std::vector<int> qi(un);
  qsindx(5000, n, q.data(), qi.data());
  for (int i = 0; i < n; ++i)
    replicate[order[i] - 1] = q[qi[i] - 1];
}

// whrand: s1 = 171 s1 mod 30269, s2 = 172 s2 mod 30307, s3 = 170 s3 mod 30323.
float whrand(SeedBlock &seeds) {
  auto step = [](int &s, std::int64_t a, std::int64_t mod) {
    std::int64_t v = (a * s) % mod;
    if (v < 0)
      v += mod;
    s = static_cast<int>(v);
  };
  step(seeds.s1, 171, 30269);
  step(seeds.s2, 172, 30307);
  step(seeds.s3, 170, 30323);
  const double v = seeds.s1 / 30269.0 + seeds.s2 / 30307.0 + seeds.s3 / 30323.0;
  return static_cast<float>(std::fmod(v, 1.0));
}

// qsindx: quicksort on the index (median of three of the first, middle and last entries;
// the larger part is stacked, the smaller processed next; parts of fewer than 10 entries
// are left), then one straight-insertion pass over the whole index, which keeps equal
// values in the order the partitioning left them.
void qsindx(int /*capacity*/, int n, const float *x, int *index) {
  auto I = [index](int i) -> int & { return index[i - 1]; };
  auto V = [x, index](int i) { return x[index[i - 1] - 1]; }; // value at index position i
  for (int i = 1; i <= n; ++i)
    I(i) = i;

  if (n > 9) {
    constexpr int small = 9;
    std::vector<std::pair<int, int>> stack;
    int l = 1, r = n;
    for (;;) {
      int i = l, j = r;
      const int mid = (l + r) / 2;
      int ip = I(mid);
      float pivot = x[ip - 1];
      if (V(l) > pivot) {
        I(mid) = I(l);
        I(l) = ip;
        ip = I(mid);
        pivot = x[ip - 1];
      }
      if (pivot > V(r)) {
        if (V(l) > V(r)) {
          I(mid) = I(l);
          I(l) = I(r);
        } else {
          I(mid) = I(r);
        }
        I(r) = ip;
        ip = I(mid);
        pivot = x[ip - 1];
      }
      for (;;) {
        // The bounds never stop a scan on ordered values (the ends act as sentinels);
        // they only keep unordered values (NaN) inside the segment.
        do
          ++i;
        while (i < r && V(i) < pivot);
        do
          --j;
        while (j > l && V(j) > pivot);
        if (j > i)
          std::swap(I(i), I(j));
        else
          break;
      }
      const int left = i - l, right = r - j;
      if (right >= left && left > small) {
        stack.emplace_back(j + 1, r);
        r = i - 1;
      } else if (left > right && right > small) {
        stack.emplace_back(l, i - 1);
        l = j + 1;
      } else if (right > small) {
        l = j + 1;
      } else if (left > small) {
        r = i - 1;
      } else {
        if (stack.empty())
          break;
        l = stack.back().first;
        r = stack.back().second;
        stack.pop_back();
      }
    }
  }

  for (int i = 2; i <= n; ++i) {
    const int it = I(i);
    const float v = x[it - 1];
    int j = i - 1;
    while (j >= 1 && V(j) > v) {
      I(j + 1) = I(j);
      --j;
    }
    I(j + 1) = it;
  }
}

// trimmed: positions between the plotting positions clo (n+1) and chi (n+1). The products
// are formed in double precision from the single-precision fractions, so that 0.9 of 50
// truncates to 44 (0.9f is just below 0.9), as the positions 6 to 44 of 49 values show.
// The kept values are summed in single precision, in order.
void trimmed(int capacity, int n, const float *x, float clo, float chi, int &first, int &last,
             float &mean) {
  if (n < 1 || capacity < n) {
    rl::write(rl::console_out, "(/1x,'in trimmed nx = ',i14)", n);
    numerical_stop("trimmed: bad count");
  }
  if (!(clo >= 0.0f && clo <= 1.0f)) {
    rl::write(rl::console_out, "(/1x,'in trimmed clo = ',e14.7)", clo);
    numerical_stop("trimmed: bad lower fraction");
  }
  if (!(chi >= 0.0f && chi <= 1.0f)) {
    rl::write(rl::console_out, "(/1x,'in trimmed chi = ',e14.7)", chi);
    numerical_stop("trimmed: bad upper fraction");
  }
  if (clo > chi) {
    rl::write(rl::console_out, "(/1x,'in trimmed clo > chi. see? ',2e14.7)", clo, chi);
    numerical_stop("trimmed: fractions out of order");
  }
  const float pmin = 1.0f / static_cast<float>(n + 1);
  const float pmax = static_cast<float>(n) / static_cast<float>(n + 1);
  if (chi < pmin || clo > pmax) {
    first = 0;
    last = 0;
    mean = 0.0f;
    return;
  }
  first = clo <= pmin ? 1 : static_cast<int>(static_cast<double>(clo) * (n + 1)) + 1;
  last = chi >= pmax ? n : static_cast<int>(static_cast<double>(chi) * (n + 1));
  float s = 0.0f;
  for (int i = first; i <= last; ++i)
    s += x[i - 1];
  const int count = last - first + 1;
  mean = count > 0 ? s / static_cast<float>(count) : fnan;
}

// xintrp: t = p (m - 1), k = INT(t), table(k+1) + (table(k+2) - table(k+1)) (t - k).
float xintrp(int capacity, int m, const float *table, float p) {
  if (m < 2 || capacity < m) {
    rl::write(rl::console_out, "(/1x,'in xintrp nx = ',i10)", m);
    numerical_stop("xintrp: bad table size");
  }
  if (p <= 0.0f)
    return table[0];
  if (p >= 1.0f)
    return table[m - 1];
  if (std::isnan(p))
    return fnan;
  const float t = p * static_cast<float>(m - 1);
  int k = static_cast<int>(t);
  if (k > m - 2) // cannot happen for p < 1; kept so the table is never overrun
    k = m - 2;
  return table[k] + (table[k + 1] - table[k]) * (t - static_cast<float>(k));
}

// pmrand: Park and Miller's minimal standard generator (16807 s mod 2^31 - 1, Schrage's
// factorisation 127773, 2836) behind a Bays-Durham shuffle table of 32 entries.
float pmrand(int &seed, PmrandState &state) {
  constexpr int im = 2147483647, ia = 16807, iq = 127773, ir = 2836, ndiv = 67108864;
  auto step = [](int s) {
    const int k = s / iq;
    int v = ia * (s - k * iq) - ir * k;
    if (v < 0)
      v += im;
    return v;
  };
  if (seed <= 0 || state.saved == 0) {
    const std::int64_t neg = -static_cast<std::int64_t>(seed);
    seed = neg > 1 ? static_cast<int>(std::min<std::int64_t>(neg, im - 1)) : 1;
    for (int j = 40; j >= 1; --j) {
      seed = step(seed);
      if (j <= 32)
        state.table[j - 1] = seed;
    }
    state.saved = state.table[0];
  }
  seed = step(seed);
  const int j = 1 + state.saved / ndiv;
  state.saved = state.table[j - 1];
  state.table[j - 1] = seed;
  const float value = static_cast<float>(state.saved) * 4.656612873077392578125e-10f; // 2^-31
  constexpr float rnmx = 1.0f - 1.1920928955078125e-7f;                               // 1 - 2^-23
  return value < rnmx ? value : rnmx;
}

// shuffle: for i = 1..n-1 swap value i with a uniformly drawn position i..n. A draw that
// rounds to 1.0 in single precision takes position n.
void shuffle(int n, float *values, SeedBlock &seeds) {
  for (int i = 1; i <= n - 1; ++i) {
    int j = i + static_cast<int>(whrand(seeds) * static_cast<float>(n - i + 1));
    if (j > n)
      j = n;
    std::swap(values[i - 1], values[j - 1]);
  }
}

// fivenum: Tukey's hinges. k = n/2 + 1, h = (n+1)/2, g = h/2 + 1 (integer divisions).
void fivenum(float *values, int n, float &median, float &upper, float &lower, float &spread,
             float &minimum, float &maximum) {
  qsortr(n, values);
  auto X = [values](int i) { return values[i - 1]; };
  minimum = X(1);
  maximum = X(n);
  const int k = n / 2 + 1;
  median = (X(k) + X(n + 1 - k)) / 2.0f;
  const int h = (n + 1) / 2;
  const int g = h / 2 + 1;
  lower = (X(g) + X(h + 1 - g)) / 2.0f;
  upper = (X(n - h + g) + X(n + 1 - g)) / 2.0f;
  spread = upper - lower;
}

// qsortr: quicksort after Numerical Recipes' SORT: the pivot at L + INT((R-L+1) f / 7875),
// f = (211 f + 1663) mod 7875 from 0, lifted out and the hole filled by alternate scans
// from the right and the left; the larger part is stacked; segments with R - L < 7 are
// finished by straight insertion.
void qsortr(int n, float *values) {
  auto A = [values](int i) -> float & { return values[i - 1]; };
  std::vector<int> stack;
  int l = 1, r = n;
  std::int64_t f = 0;
  for (;;) {
    if (r - l < 7) {
      for (int j = l + 1; j <= r; ++j) {
        const float v = A(j);
        int i = j - 1;
        while (i >= 1 && A(i) > v) {
          A(i + 1) = A(i);
          --i;
        }
        A(i + 1) = v;
      }
      if (stack.empty())
        return;
      r = stack.back();
      stack.pop_back();
      l = stack.back();
      stack.pop_back();
    } else {
      int i = l, j = r;
      f = (211 * f + 1663) % 7875;
      const int iq = l + static_cast<int>(static_cast<std::int64_t>(r - l + 1) * f / 7875);
      const float v = A(iq);
      A(iq) = A(l);
      for (;;) {
        while (j > 0 && v < A(j))
          --j;
        if (j <= i) {
          A(i) = v;
          break;
        }
        A(i) = A(j);
        ++i;
        while (i <= n && v > A(i))
          ++i;
        if (j <= i) {
          A(j) = v;
          i = j;
          break;
        }
        A(j) = A(i);
        --j;
      }
      if (r - i >= i - l) {
        stack.push_back(i + 1);
        stack.push_back(r);
        r = i - 1;
      } else {
        stack.push_back(l);
        stack.push_back(i - 1);
        l = i + 1;
      }
    }
  }
}

} // namespace vok
