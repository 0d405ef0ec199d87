#pragma once
// Cubic smoothing spline with a 50% frequency response at a given period, and the variance
// stabilisation of a series built on it.

namespace vok {

// Markers written to smooth(1) when the spline cannot be formed.
constexpr float spline_too_short = -9998.0f;
constexpr float spline_not_pd = -9999.0f;

// Smooths series(1..n) with the cubic smoothing spline whose frequency response is 50% at
// `period` years (equally spaced values) into smooth(1..n).
// Failure: n < 4 gives smooth(1) = -9998; a band system that is not positive definite gives
// smooth(1) = -9999 and a console line; smooth(2..n) are then not written. n > capacity
// writes a two-line message and ends the run (RunEnd numerical).
void SPLINE(int n, const float *series, float *smooth, int period, int capacity);

// Stabilises the variance of series(1..n) over time: deviations from the target mean are
// divided by the spline (at `period`) of their absolute values, then rescaled to the target
// mean and standard deviation (those of the years with more than 3 chronologies when these
// are more than n/3 of the years, else those of all years). counts(1..n): chronologies per
// year. smooth(1..n) receives the spline of the absolute deviations.
// status: 0 on success, otherwise the first position whose spline value is not positive;
// the series is then left as it came in.
void stabsp(float *series, float *smooth, const int *counts, int n, int period, int capacity,
            int &status);

} // namespace vok
