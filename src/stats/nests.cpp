// Nest periods.
#include "stats/nests.hpp"

#include <algorithm>
#include <vector>

#include "stats/sorting.hpp"

namespace vok {

namespace {

// Smallest multiple of 10 strictly above y, for negative years too (-1234 -> -1230).
int next_decade(int y) {
  const int r = ((y % 10) + 10) % 10;
  return y - r + 10;
}

} // namespace

// nestyr: first and last years of the nested models.
// In: years of the kept columns (rows 1..n), n. Out: nests (rows 1..n), order (1..n), count.
// Method: the first years are sorted latest first (hpindx gives the column order, hpsrt2
// sorts the years); the intermediate ones (not the latest, not the earliest) are raised to
// the next whole decade; each nest starts at the next sorted first year below the start of
// the nest before; a second nest that starts less than ten years before the first is
// dropped. A nest's last year is the earliest last year of the columns that cover its first
// year; a last nest covered by a single column ends no later than the nest before it.
// Never fails; n < 1 gives count 0 and writes nothing.
void nestyr(const YearTable &years, NestTable &nests, Vec<int> &order, int n, int &count) {
  count = 0;
  if (n < 1)
    return;
  std::vector<int> F(static_cast<std::size_t>(n)), L(static_cast<std::size_t>(n));
  auto f = [&F](int i) -> int & { return F[static_cast<std::size_t>(i - 1)]; };
  auto l = [&L](int i) -> int & { return L[static_cast<std::size_t>(i - 1)]; };
  for (int i = 1; i <= n; ++i) {
    f(i) = years.first(i);
    l(i) = years.last(i);
    nests.set(i, 0, 0);
    order(i) = i;
  }

  // Latest first year first; the index sort leaves the years as they are.
  hpindx(n, F.data(), &order(1));
  hpsrt2(n, F.data(), L.data());
  const int fmax = f(1);
  const int fmin = f(n);

  // Intermediate first years start on a whole decade. A year raised to fmax or beyond
  // starts no nest of its own (the search below wants a strictly earlier start).
  for (int i = 2; i <= n - 1; ++i)
    if (f(i) > fmin && f(i) < fmax && f(i) % 10 != 0)
      f(i) = next_decade(f(i));

  nests.set(1, f(1), l(1));
  count = 1;
  while (count < n) {
    const int c = nests.first(count);
    int found = 0;
    for (int j = count + 1; j <= n; ++j) {
      if (f(j) < c) {
        found = j;
        break;
      }
    }
    if (found == 0)
      break;
    ++count;
    nests.set(count, f(found), l(found));
  }

  // A second nest within ten years of the first adds too little: drop it.
  if (count >= 2 && nests.first(1) - nests.first(2) < 10) {
    for (int k = 2; k < count; ++k)
      nests.set(k, nests.first(k + 1), nests.last(k + 1));
    nests.set(count, 0, 0);
    --count;
  }

  // Last years from the columns that cover each nest's first year (original years).
  for (int k = 1; k <= count; ++k) {
    int last = 9999;
    int covering = 0;
    for (int j = 1; j <= n; ++j) {
      if (years.first(j) <= nests.first(k)) {
        last = std::min(last, years.last(j));
        ++covering;
      }
    }
    if (covering == 1 && k == count && count > 1)
      last = std::min(last, nests.last(k - 1));
    nests.last(k) = last;
  }

  for (int k = count + 1; k <= n; ++k)
    nests.set(k, 0, 0);
}

} // namespace vok
