#!/usr/bin/python3
"""Reference values of medabs (tests/stats/robust_test.cpp, Medians.MedabsLongAndTiedSeries):
the median of |x(i) - c| in single precision, by numpy's median of the sorted deviations.
Series: x(i) = ((i * 37) mod 101) - 50 (i = 1..n, distinct values) and x(i) = (i * 7) mod 10
(many ties), with c = 3.5; n = 2, 7, 100, 101, 250."""
import numpy as np

for name, f in (("spread", lambda i: (i * 37) % 101 - 50), ("tied", lambda i: (i * 7) % 10)):
    for n in (2, 7, 100, 101, 250):
        x = np.array([f(i) for i in range(1, n + 1)], dtype=np.float32)
        d = np.abs(x - np.float32(3.5))
        print(name, n, repr(float(np.median(d).astype(np.float32))))
