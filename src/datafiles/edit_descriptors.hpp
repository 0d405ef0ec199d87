#pragma once
// Conversions of single values under the numeric and character edit descriptors.
#include <cstdint>
#include <string>
#include <string_view>

namespace vok::rl {

// Output fields, exactly `w` characters (asterisks when the value does not fit).
std::string out_I(std::int64_t v, int w, int m);
std::string out_F(double v, int w, int d);
std::string out_E(double v, int w, int d, int e);
std::string out_A(std::string_view s, int w);

// Input fields. `field` is the field's characters (already padded to its width).
// Return false on a field that is not a number of the kind asked.
bool in_int(std::string_view field, int &v);
bool in_real(std::string_view field, int d, double &v);
bool in_real(std::string_view field, int d, float &v);

} // namespace vok::rl
