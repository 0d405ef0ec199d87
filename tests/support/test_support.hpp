#pragma once
// Test helpers of the library suites: everything of support/test_support_core.hpp, the
// console of the record layer captured in temporary files, and the records a block
// writes on a unit.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafiles/record_layer.hpp"
#include "stats/bootstrap.hpp"
#include "support/test_support_core.hpp"

namespace vok::test {

// Redirects the record layer's console for the life of the object: output goes to a
// temporary file that text() reads back; input comes from a temporary file, empty until
// feed() gives it text (so a pause returns at once and a question meets the end of input).
class ConsoleCapture {
public:
  ConsoleCapture() : in_(temp_file()), out_(temp_file()) { vok::rl::set_console(in_, out_); }
  ~ConsoleCapture() {
    vok::rl::set_console(stdin, stdout);
    std::fclose(in_);
    std::fclose(out_);
  }
  ConsoleCapture(const ConsoleCapture &) = delete;
  ConsoleCapture &operator=(const ConsoleCapture &) = delete;

  // Replaces what the console reads by `text`, read from its start.
  void feed(const std::string &text) {
    std::FILE *in = temp_file();
    std::fwrite(text.data(), 1, text.size(), in);
    std::rewind(in);
    vok::rl::set_console(in, out_);
    std::fclose(in_);
    in_ = in;
  }

  // Everything written to the console so far.
  std::string text() {
    std::fflush(out_);
    std::rewind(out_);
    std::string s;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out_)) > 0;)
      s.append(buf, n);
    std::fseek(out_, 0, SEEK_END); // later writes go after what was read
    return s;
  }

private:
  static std::FILE *temp_file() {
    std::FILE *f = std::tmpfile();
    if (f == nullptr)
      throw std::runtime_error("tmpfile failed");
    return f;
  }

  std::FILE *in_;
  std::FILE *out_;
};

// Records that `fn` writes on `unit`, connected for the call to a fresh scratch file;
// CR LF removed (see split_crlf).
template <class Fn> std::vector<std::string> unit_records(int unit, Fn fn) {
  ScratchDir dir;
  const std::string path = dir.file("unit.txt");
  EXPECT_TRUE(vok::rl::open(unit, path, vok::rl::Status::unknown));
  fn();
  vok::rl::close(unit);
  return split_crlf(read_file(path));
}

// The Wichmann-Hill seeds after `draws` draws from the run's start (12848, 13079, 22085),
// in closed form: each seed is multiplied by its multiplier to the power draws, modulo its
// modulus.
inline SeedBlock seeds_after(long long draws) {
  const auto step = [&](long long s, long long a, long long m) {
    long long r = 1, b = a % m;
    for (long long e = draws; e > 0; e >>= 1, b = b * b % m)
      if (e & 1)
        r = r * b % m;
    return static_cast<int>(s * r % m);
  };
  return {step(12848, 171, 30269), step(13079, 172, 30307), step(22085, 170, 30323)};
}

} // namespace vok::test
