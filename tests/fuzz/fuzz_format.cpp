// Fuzz target for the format parser and interpreter: the first line of the input is a
// format text, the rest a record. The format is checked, used to write a fixed list of
// items and to read the record back into targets of every kind, formatted and internal.
#include "datafiles/record_layer.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace vok::rl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string in(reinterpret_cast<const char *>(data), size);
  std::size_t nl = in.find('\n');
  std::string fmt = in.substr(0, nl);
  std::string rec = nl == std::string::npos ? std::string() : in.substr(nl + 1);

  std::string why;
  bool ok = check_format(fmt, &why);
  if (!ok && why.empty()) __builtin_trap();

  try {
    (void)iwrite(-1, fmt, 42, -7, 3.25f, -1.5e30, "text", 1e-30f, 123456789, "x");
  } catch (const FormatError &) {
  }
  try {
    (void)iwrite(-1, fmt, 1.0f, 2.0, 3.0f, 4.0f);
  } catch (const FormatError &) {
  }

  int i1 = 0, i2 = 0;
  float f1 = 0, f2 = 0;
  double d1 = 0;
  std::string c1, c2;
  auto r = iread(rec, fmt, &i1, &f1, &d1, CharVar{&c1, 5}, &i2, &f2, CharVar{&c2, 80});
  if (r.assigned < 0 || r.assigned > 7) __builtin_trap();
  if (c1.size() > 5 || c2.size() > 80) __builtin_trap();
  r = iread(rec, "*", &i1, &f1, &d1, CharVar{&c1, 3}, &i2);
  if (r.assigned < 0 || r.assigned > 5) __builtin_trap();
  return 0;
}
