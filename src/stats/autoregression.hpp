#pragma once
// Autoregressive (AR) models: Burg fit with a fixed order or the order chosen by the corrected
// Akaike criterion, prewhitening (AR residuals), backcasting, reddening (the inverse filter)
// and autocorrelation diagnostics.
//
// Series are single precision; x points at element 1 of n values. Sums are accumulated in
// double precision and stored in single precision. The model is
//   x(t) = phi(1) x(t-1) + ... + phi(p) x(t-p) + e(t)
// for the series with its mean removed.
//
// AR model record (13 values, filled by prewht): slots 1..10 the coefficients (slots above
// the order may hold intermediate values of the fit), 11 the order p, 12 the mean of the
// fitting segment, 13 the variance explained by the fit (p >= 1) or the segment variance
// (p = 0).

namespace vok {

constexpr int ar_record_size = 13;

// Burg fit to x(1..n) with m steps. option >= 1: fixed order m - 1 (callers pass m = order + 1);
// option <= 0: the order is the one before the first strict rise of AICc among orders
// 1..m, or 0 when that order's AICc is above the order-0 value; with no rise, m - 1.
// Out: order, fraction of variance explained (1 - P(order)/P(0), 0 for order 0), phi(1..m)
// (slots above the order hold intermediate values). w1, w2 (n) and w3 (m) are scratch.
// x is demeaned for the fit and handed back with the mean added.
void arburg(float *x, int n, int m, int &order, float &fraction, float *phi, int option, float *w1,
            float *w2, float *w3);

// Prewhitens x (the series from first_year to last_year) in place: fits an AR model by arburg
// over the years from max(fit_first, first_year) to last_year (fit_last is not read), replaces
// x by its AR residuals (order >= 1) and centres it on its mean over the fitting years.
// option >= 1: fixed order option (at most 10); option <= 0: AICc choice among orders 0..9.
// segment: scratch of n + p values; w1, w2: scratch of n; w3: scratch of m values.
// record: the 13-value AR model record (out). limit is passed on to arresd; unused is not read.
// A non-zero print switch writes the set-up to the console.
void prewht(float *x, float *segment, float *w1, float *w2, float *w3, int first_year,
            int fit_first, int last_year, int fit_last, int option, float *record, int limit,
            int unused, float print_switch);

// Replaces x(1..n) by the AR(p) residuals of its deviations from its mean, the first p
// values formed with backcasts. y: scratch of n + p values, holding the backcast-extended
// series on return. limit is not read.
void arresd(float *x, float *y, int n, int p, const float *phi, int limit);

// Shifts x(1..n) right by m places and fills x(1..m) with AR(p) backcasts (backward
// recursion with zero innovations); x must hold n + m values. p = 0 leaves x unchanged
// (and does not shift).
void bkcast(float *x, int n, int p, const float *phi, int m);

// Reddening: builds the AR(p) series from the residuals x(1..n) and the p start values
// s(1..p) (oldest first); x receives the series. w: scratch of p + n values.
void arredd(float *x, float *w, const float *phi, int p, int n, const float *s);

// Autocorrelations acf, partial autocorrelations pacf (Durbin-Levinson) and Bartlett
// two-sigma limits se of x(1..n) at lags 1..m+1 (m + 1 values each). x is standardised in
// place and restored (mean + sd * z) before return. A constant series gives NaN
// correlations (x then is not touched); with n <= m + 1 the highest lags come out 0.
void acfpac(float *x, int n, int m, float *acf, float *pacf, float *se);

} // namespace vok
