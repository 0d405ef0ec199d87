#pragma once
// Verification statistics of a reconstruction against the observed series: signed r
// squared (Pearson and robust), reduction of error (RE), coefficient of efficiency (CE), a
// leave-one-out cross-validated RE and the standard deviation of the differences.
//
// Series are single precision; a pointer points at element 1 (the first year) of a series.
#include <array>

namespace vok {

// Verification record, slot s at index s - 1:
//   1 signed r squared (on entry: the step number of the printed line)
//   2 signed robust r squared, or the robust r itself when below -1 (on entry: the component
//     number of the printed line)
//   3 RE against the calibration mean, 4 CE, 5 and 6 always 0.0,
//   7 leave-one-out cross-validated RE, 8 s.d. of observed minus reconstructed (the RMSE).
using VerRecord = std::array<float, 8>;

// Verify: verification of recon (first year recon_first, recon_len values) against obs (first
// year obs_first) over the period_n years from period_first; RE's reference is the mean (the
// biweight location when robust != 0) of the observations over the cal_n years from
// cal_first. Fills rec (slots 1 and 2 label the printed line on entry). print == 'y' writes
// the step line "(18x,2i5,1x,6(f9.3,a))" on unit, a value too wide for its column in a field
// widened for it alone (rl::write_widened); debug == 'y' lists the data on the console
// and pauses. k is deducted from the degrees of freedom of slot 8. The period must lie inside
// both series.
void Verify(const float *recon, int recon_first, int recon_len, const float *obs, int obs_first,
            int cal_first, int cal_n, int period_first, int period_n, int robust, VerRecord &rec,
            int unit, char print, int k, char debug);

// verstat: x observed, y estimates (n values, aligned), c the reference mean. Out: RE, its
// terms B, C, A (RE = A + B + C) and CE. Sums in double precision. Non-finite results when
// the x all equal c (RE) or all equal each other (CE); no message.
void verstat(const float *x, const float *y, int n, float c, float &RE, float &B, float &C,
             float &A, float &CE);

// cvsimple: leave-one-out RE of the regression of y on x (n values), and sd, the standard
// deviation of x - y with k constants deducted besides the mean.
void cvsimple(const float *x, const float *y, int n, float &RE, float &sd, int k);

// pwdiag: prewhitening diagnostic (no caller in the program). Prints on unit, when level > 0,
// autocorrelations of x and the r squared, RE and CE of x against y over the calibration and
// verification periods, before and after prewhitening x with an AR model fitted over the
// calibration years (option as arburg's) and after rescaling it on y. x (x_len values from
// x_first) is replaced by the rescaled residuals.
void pwdiag(float *x, int x_first, int x_len, const float *y, int y_first, int cal_first, int cal_n,
            int ver_first, int ver_n, int option, int level, int unit);

} // namespace vok
