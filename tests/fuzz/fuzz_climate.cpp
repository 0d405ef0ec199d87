// Fuzz target for the climate field file readers. The input is the file itself, read
// under "(1x,i4,12f7.2)": rdclfl counts the first block, then rdclgp reads up to four
// blocks with the years of the first. Every way the reading can end is a RunEnd; anything
// else, or a block read without complaint that holds a value that is not finite or is
// beyond 1.0e30 in size, is a finding.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/arrays.hpp"
#include "datafiles/climate_field.hpp"
#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

namespace {

constexpr int mxp = 60;
std::string file;

void check(bool ok) {
  if (!ok)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char tmpl[] = "/tmp/vokfuzz_climate_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr)
    std::abort();
  static const std::string dir = tmpl;
  file = dir + "/f.txt";
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  static std::FILE *null_in = std::fopen("/dev/null", "r");
  static std::FILE *null_out = std::fopen("/dev/null", "w");
  vok::rl::set_console(null_in, null_out);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  const std::string format = "(1x,i4,12f7.2)";
  constexpr int unit = 9;
  check(vok::rl::open(unit, file, vok::rl::Status::old));
  vok::Mat<float> count, block;
  std::string title;
  int n = -1, first = 0, last = 0;
  try {
    vok::rdclfl(1, count, n, first, last, unit, mxp, title, format);
    check(n >= 0 && n <= mxp && last == first + n - 1);
    check(n == 0 || (first >= -9999 && first <= 9999));
    vok::rl::rewind(unit);
    for (int g = 1; g <= 4; ++g) {
      vok::rdclgp(g, block, 0.0f, 0.0f, n, unit, mxp, title, format, first);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= 12; ++j)
          check(std::isfinite(block(i, j)) && std::fabs(block(i, j)) <= 1.0e30f);
    }
  } catch (const vok::RunEnd &) {
  }
  vok::rl::close_all();
  return 0;
}
