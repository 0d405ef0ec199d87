#pragma once
// An integer edit descriptor widened for one value: messages print a year, a radius or a
// count in its usual field, and in a wider one only when the value would not fit (the
// field would otherwise be filled with asterisks).
#include <string>

namespace vok::rl {

// "iW" with W = `width`, or the number of characters of `value` when that is more.
inline std::string int_field(int width, long long value) {
  const int need = static_cast<int>(std::to_string(value).size());
  return "i" + std::to_string(need > width ? need : width);
}

} // namespace vok::rl
