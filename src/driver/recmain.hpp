#pragma once
#include "driver/limits.hpp"

namespace vok {

// The whole run with the capacity limits of one build: start-up questions, parameter
// file, input lists and the Tests. Every way the run ends arrives here as a RunEnd;
// the result is the process exit status (0 normal end or a quit typed by the user,
// 1 any other stop).
int recmain(const Limits &lim);

} // namespace vok
