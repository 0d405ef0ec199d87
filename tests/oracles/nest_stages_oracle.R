# Reddening of a whitened nest reconstruction with the climate's AR(p) model, built from
# R's recursive filter: backward pass from zero start values, p backcasts before the first
# year, forward pass from those values.
#   Rscript nest_stages_oracle.R
redden <- function(w, phi) {
  p <- length(phi)
  n <- length(w)
  g <- rev(as.numeric(filter(rev(w), phi, method = "recursive")))
  x <- c(rep(0, p), g)
  for (i in p:1) x[i] <- sum(phi * x[i + (1:p)])
  s <- x[1:p]                       # oldest first
  as.numeric(filter(w, phi, method = "recursive", init = rev(s)))
}
w <- c(0.31, -0.42, 1.05, 0.12, -0.88, 0.47, 0.03, -1.21, 0.66, 0.29, -0.14, 0.92)
cat("p=1 phi=0.5\n"); print(sprintf("%.7ff", redden(w, 0.5)), quote = FALSE)
cat("p=2 phi=0.5,-0.2\n"); print(sprintf("%.7ff", redden(w, c(0.5, -0.2))), quote = FALSE)
cat("p=3 phi=0.6,-0.3,0.1\n"); print(sprintf("%.7ff", redden(w, c(0.6, -0.3, 0.1))), quote = FALSE)
