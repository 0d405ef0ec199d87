#pragma once
// Tail probabilities, percent points and distribution functions of the F, t, chi-square
// and normal distributions used by every significance test of the program.

namespace vok {

// Upper-tail probability of a statistic, in [0, 1]:
//   kind 2: Student t with nu1 d.f., two-tailed P(|T| >= |x|) (taken as F = x^2, 1 and nu1);
//   kind 3: standard normal z, two-tailed 2 Q(|x|);
//   kind 4: F with nu1 and nu2 d.f., P(F >= x);
//   other:  chi-square with nu1 d.f., upper tail (as F = x/nu1 with nu1 and 1e10 d.f.).
// nu2 is read only by kind 4 (callers pass 0 otherwise).
float probst(int kind, float x, int nu1, int nu2);

// Normal percent point: z with Phi(z) = p. For p outside (0, 1) writes a message to unit 6
// and leaves z unchanged.
void NORPPF(float p, float &z);

// Student t percent point: t with P(T <= t) = p for nu d.f. For p outside (0, 1) writes a
// message to unit 6 and leaves t unchanged; nu <= 0 writes a message and sets t = 0.
void TPPF(float p, int nu, float &t);

// Student t distribution function: F = P(T <= x) for nu d.f. nu < 1 writes a message to
// unit 6 and sets F = 0.
void TCDF(float x, int nu, float &F);

// Normal distribution function: F = Phi(x).
void gaucdf(float x, float &F);

} // namespace vok
