# Reference values for the verification statistics (tests/stats/verify_test.cpp).
# Run: Rscript tests/oracles/verify_oracle.R
# Every input is first rounded to single precision, as the program holds it; the statistics
# are then computed in double precision from their closed forms and, for the leave-one-out
# step, from R's own lm() and hatvalues(): the prediction of year i from the other years is
# y(i) - e(i) / (1 - h(i)).

f32 <- function(x) readBin(writeBin(x, raw(), size = 4), "double", size = 4, n = length(x))
show <- function(name, v) cat(sprintf("%-22s %s\n", name, paste(sprintf("%.9g", v), collapse = ", ")))

# Reduction of error of estimates e against observations o with reference mean c.
re <- function(o, e, c) 1 - sum((o - e)^2) / sum((o - c)^2)
ce <- function(o, e) 1 - sum((o - e)^2) / sum((o - mean(o))^2)

# Leave-one-out RE of the regression of y on x, reference the mean of y.
loo_re <- function(x, y) {
  fit <- lm(y ~ x)
  pred <- y - residuals(fit) / (1 - hatvalues(fit))
  re(y, pred, mean(y))
}

# ---- verstat -----------------------------------------------------------------------------
x <- f32(c(0.42, -1.13, 0.87, 1.65, -0.31, 0.05, -0.92, 1.21, 0.33, -0.57, 0.78, -1.46))
y <- f32(c(0.15, -0.82, 0.61, 1.02, 0.11, -0.24, -0.55, 0.97, 0.48, -0.71, 0.30, -0.88))
c0 <- f32(0.25)
d <- x - c0; e <- y - c0; n <- length(x)
D <- mean(d); E <- mean(e)
show("verstat RE", re(x, y, c0))
show("verstat A", 2 * (sum(d * e) - n * D * E) / sum(d^2))
show("verstat B", -sum(e^2) / sum(d^2))
show("verstat C", 2 * n * D * E / sum(d^2))
show("verstat CE", ce(x, y))

# ---- cvsimple: regression of y on x ------------------------------------------------------
show("cvsimple RE", loo_re(x, y))
show("cvsimple sd k=0", sd(x - y))
show("cvsimple sd k=2", sqrt(sum((x - y - mean(x - y))^2) / (n - 1 - 2)))

# ---- Verify ------------------------------------------------------------------------------
# Reconstruction 1901-1930, observations 1899-1932; calibration 1916-1930, period 1901-1915.
recon <- f32(c(0.31, -0.52, 0.88, 0.12, -1.05, 0.47, 0.95, -0.33, 0.21, -0.78,
               1.12, 0.04, -0.61, 0.56, -0.19, 0.73, -0.94, 0.38, 0.09, -0.45,
               0.66, -0.27, 1.01, -0.83, 0.29, 0.51, -0.14, -0.69, 0.84, 0.02))
obs <- f32(c(0.50, -0.20,
             0.62, -0.91, 1.20, 0.33, -1.41, 0.11, 1.37, -0.02, 0.64, -1.22,
             1.45, 0.35, -0.44, 0.29, -0.58, 1.08, -1.30, 0.71, 0.48, -0.66,
             0.93, -0.49, 1.34, -1.19, 0.27, 0.88, -0.37, -1.02, 1.15, 0.19,
             -0.30, 0.40))
ry <- 1901:1930; oy <- 1899:1932
per <- 1901:1915; cal <- 1916:1930
rp <- recon[match(per, ry)]; op <- obs[match(per, oy)]
cbar <- mean(obs[match(cal, oy)])
r <- cor(rp, op)
k <- 2
show("Verify slot1", sign(r) * r^2)
show("Verify RE", re(op, rp, cbar))
show("Verify CE", ce(op, rp))
show("Verify CVRE", loo_re(op, rp))   # the reconstruction regressed on the observations
show("Verify sd k=2", sqrt(sum((op - rp - mean(op - rp))^2) / (length(per) - 1 - k)))
show("Verify r", r)
