#pragma once
// Stepwise regression of the standardised predictand on unit-variance principal component
// scores, the choice of the model order, and its leave-one-out cross-validation.
#include "common/arrays.hpp"

namespace vok {

// ordsel: enters the p candidate components in the given order, prints one line of step
// statistics per step (print == 'y') on unit, and selects the model order by rule (1 the
// last step with |t| >= 1, 2 the smallest negative AIC, 3 the smallest negative BIC; all p
// when no step qualifies or the rule is another value).
// In: corr(c) the correlation of component c with the predictand; V (m x components) and
// lambda the eigenvectors and eigenvalues; entry(j) the component entered at step j; p, k
// (eigenvalues in the total), m predictors, n calibration years; Xc (n x p, column j the
// unit-variance scores of step j) and yc (n values, standardised) for the cross-validation.
// Out: order, cum (the explained fraction of all p steps), w(1..m) and e(1..m) the
// predictor weights and their errors (written only when order >= 1 and m >= 1). Returns
// false when a printed statistic of a step up to the order, a weight or an error is not a
// finite number. A value too wide for its column gets a field widened for it alone
// (rl::write_widened).
bool ordsel(const Vec<float> &corr, const Mat<float> &V, const Vec<float> &lambda,
            const Vec<int> &entry, Vec<float> &w, Vec<float> &e, int p, int k, int m, int n,
            int &order, float &cum, const Mat<float> &Xc, const float *yc, int unit, char print,
            int rule);

// cvpcr: leave-one-out RE of the regression of y (n values) on the first j columns of X
// (rows 1..n), each left-out year estimated as the sum over the columns of its value times
// the column's correlation with y over the other years. k is the degrees-of-freedom
// deduction of the standardisation (meansd).
void cvpcr(const Mat<float> &X, const float *y, int j, int n, float &RE, int k);

} // namespace vok
