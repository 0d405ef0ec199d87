# Reference values for tests/stats/bootstrap_test.cpp: R's Wichmann-Hill generator seeded
# directly with 12848, 13079, 22085, and Tukey's five-number summary.
# Run: Rscript tests/oracles/bootstrap_oracle.R
suppressWarnings(RNGkind("Wichmann-Hill"))
set.seed(1)
s <- .Random.seed
s[2:4] <- c(12848L, 13079L, 22085L)
.Random.seed <- s
u <- runif(1003)
# Values rounded to single precision, as the generator returns them.
f32 <- function(x) readBin(writeBin(x, raw(), size = 4), "double", n = length(x), size = 4)
cat("// first ten draws (single precision)\n{",
    paste(sprintf("%.9g", f32(u[1:10])), collapse = ", "), "}\n")
cat("// draws 1001..1003\n{", paste(sprintf("%.9g", f32(u[1001:1003])), collapse = ", "), "}\n")
cat("// seeds after 1003 draws\n{", paste(.Random.seed[2:4], collapse = ", "), "}\n")

cat("// fivenum: values -> minimum, lower hinge, median, upper hinge, maximum\n")
cases <- list(c(7), c(3, 1), c(4, 1, 3), c(2, 9, 4, 1), c(5, 3, 8, 1, 9),
              c(6, 2, 2, 9, 4, 7), c(10, 3, 7, 1, 8, 2, 5),
              c(1.5, -2, 3.25, 0, 8, -1, 4, 2, 6, 5, 7.5))
for (x in cases)
  cat("{", paste(x, collapse = ", "), "} -> {", paste(fivenum(x), collapse = ", "), "}\n")
