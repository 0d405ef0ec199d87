# Reference values for tests/stats/autoregression_test.cpp.
# Run: Rscript tests/oracles/ar_oracle.R
# Series are quantised to multiples of 1/1024 so that they are exact in single precision;
# the tests hold them as integer numerators.
options(digits = 10)

q1024 <- function(x) round(x * 1024) / 1024
num <- function(x) paste(round(x * 1024), collapse = ", ")
vals <- function(x) paste(sprintf("%.9g", x), collapse = ", ")

set.seed(20240611)
A <- q1024(as.numeric(arima.sim(list(ar = c(0.6, -0.3)), n = 60)))  # AR(2)
B <- q1024(rnorm(80))                                                 # white noise
C <- q1024(as.numeric(arima.sim(list(ar = 0.7), n = 100)) + 3)        # AR(1), mean 3
# AR(10) built from partial autocorrelations of magnitude >= 0.3: AICc keeps falling
# through ten Burg steps.
pk <- c(0.5, -0.4, 0.4, -0.4, 0.35, -0.35, 0.3, -0.3, 0.3, -0.3)
phi <- numeric(0)
for (k in seq_along(pk)) phi <- c(phi - pk[k] * rev(phi), pk[k])
D <- q1024(as.numeric(arima.sim(list(ar = phi), n = 150)))

cat("// series numerators (/1024)\n")
for (nm in c("A", "B", "C", "D")) cat(nm, ": {", num(get(nm)), "}\n\n")

burg <- function(x, h) ar.burg(x, aic = FALSE, order.max = h, demean = TRUE)

# Prediction-error variances P(0..K) of the Burg recursion from the partial autocorrelations.
pvars <- function(x, K) {
  pac <- burg(x, K)$partialacf[, 1, 1]
  P0 <- mean((x - mean(x))^2)
  c(P0, P0 * cumprod(1 - pac^2))
}

cat("// fixed orders on A: h, coefficients, fraction\n")
for (h in c(1, 2, 3, 5)) {
  f <- burg(A, h)
  P <- pvars(A, h)
  cat(h, ": {", vals(f$ar), "} fraction", sprintf("%.9g", 1 - P[h + 1] / P[1]), "\n")
}

# AICc first-rise rule over ten steps.
aicc_order <- function(x) {
  n <- length(x)
  P <- pvars(x, 10)
  aic0 <- n * log(P[1]) + 2
  k <- 1:10
  aicc <- n * log(P[k + 1]) + 2 * (k + 1) + 2 * (k + 1) * (k + 2) / (n - k - 2)
  order <- 9
  for (kk in 2:10) if (aicc[kk] > aicc[kk - 1]) { order <- kk - 1; break }
  margin <- min(abs(diff(aicc[1:min(10, order + 1)])))
  if (order < 9 || aicc[10] > aicc[9]) {
    if (aicc[order] > aic0) order <- 0
  }
  list(order = order, P = P, aicc = aicc, aic0 = aic0, margin = margin)
}

cat("// AICc choice: order, coefficients, fraction\n")
for (nm in c("A", "B", "C", "D")) {
  x <- get(nm)
  a <- aicc_order(x)
  co <- if (a$order > 0) burg(x, a$order)$ar else numeric(0)
  fr <- if (a$order > 0) 1 - a$P[a$order + 1] / a$P[1] else 0
  cat(nm, ": order", a$order, "{", vals(co), "} fraction", sprintf("%.9g", fr),
      " (smallest AICc step", sprintf("%.3g", a$margin), ", AIC0 ", sprintf("%.3f", a$aic0),
      ", AICc ", vals(a$aicc[1:3]), ")\n")
}

# prewht: series years first..last, fit from max(fit_first, first); order from ar.burg.
prewht_ref <- function(x, first, fit_first, order) {
  n <- length(x)
  f <- max(fit_first, first)
  off <- f - first
  seg <- x[(off + 1):n]
  sbar <- mean(seg)
  v <- var(seg)
  if (order >= 1) {
    fit <- burg(seg, order)
    ph <- fit$ar
    P <- pvars(seg, order)
    fr <- 1 - P[order + 1] / P[1]
    x1 <- x - sbar
    x2 <- x1 - mean(x1)
    # backcasts with zero innovations, then the AR residuals
    y <- c(rep(0, order), x2)
    for (i in order:1) y[i] <- sum(ph * y[i + (1:order)])
    e <- as.numeric(stats::filter(y, c(1, -ph), method = "convolution", sides = 1))
    e <- e[(order + 1):(order + n)]
    s13 <- fr * v
  } else {
    ph <- numeric(0)
    e <- x
    s13 <- v
  }
  e <- e - mean(e[(off + 1):n])
  cat("  coefficients {", vals(ph), "} slot12", sprintf("%.9g", sbar), "slot13",
      sprintf("%.9g", s13), "\n  series {", vals(e), "}\n")
}
cat("// prewht A, years 1901-1960, fit from 1911, option 1\n")
prewht_ref(A, 1901, 1911, 1)
cat("// prewht C, years 1801-1900, fit from 1750 (before the series), AICc\n")
prewht_ref(C, 1801, 1750, aicc_order(C)$order)
cat("// prewht B, years 1901-1980, fit from 1921, AICc (order", aicc_order(B[21:80])$order, ")\n")
prewht_ref(B, 1901, 1921, aicc_order(B[21:80])$order)

cat("// arredd: recursive filter of the first 12 values of A, phi = (0.5, -0.25), s = (1, -2)\n")
r <- stats::filter(A[1:12], c(0.5, -0.25), method = "recursive", init = rev(c(1, -2)))
cat("{", vals(r), "}\n")

cat("// acfpac on A, m = 10: acf, pacf, se\n")
ac <- acf(A, lag.max = 11, demean = TRUE, plot = FALSE)$acf[2:12]
pa <- pacf(A, lag.max = 11, plot = FALSE)$acf[1:11]
se <- 2 * sqrt(1 + 2 * cumsum(c(0, ac^2))[1:11]) / sqrt(length(A))
cat("acf {", vals(ac), "}\npacf {", vals(pa), "}\nse {", vals(se), "}\n")
cat("// acf of the first 5 values of A (lags 1..4)\n")
cat("{", vals(acf(A[1:5], lag.max = 4, plot = FALSE)$acf[2:5]), "}\n")
