#pragma once
// Test helpers that need nothing but the standard library: scratch folders, whole files,
// records split at CR LF and a few small text and number helpers. Every suite may include
// it, the whole-program suite too, which is not built against the library's headers; the
// suites of the library include support/test_support.hpp, which adds the console capture
// and the records of a unit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <system_error>
#include <vector>

namespace vok::test {

// A fresh, empty folder under the system temp folder, removed with its contents. With
// `enter` it is also the working folder until it is removed.
class ScratchDir {
public:
  enum Cwd { stay, enter };

  explicit ScratchDir(Cwd cwd = stay) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vok_test_XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    if (cwd == enter) {
      old_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!old_.empty())
      std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::filesystem::path &path() const { return path_; }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }
  // The path of `name` in the folder, as text.
  std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
  std::filesystem::path old_; // working folder to return to; empty when not entered
};

// Root folder of this checkout, found from this header's own place (tests/support).
inline std::filesystem::path repo_root() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

// Whole content of a file as bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the content of a file with `text`, byte for byte.
inline void write_file(const std::filesystem::path &p, const std::string &text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The records of a file the program wrote, without their CR LF. Every record must end
// with CR LF: text after the last one is a test failure (and kept as a last record).
inline std::vector<std::string> split_crlf(const std::string &text) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "record without CR LF: " << text.substr(at);
      records.push_back(text.substr(at));
      break;
    }
    records.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return records;
}


// The lines of a text, each without its line end (LF, or CR LF).
inline std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r')
      l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// A runtime parameter file made from the file `base`: its first 19 lines (the fixed lines
// and the column-header line), line n replaced by `text` for each change (n, text), then
// the runtime parameters lines `tests`; every record ends with `eol`.
inline std::string edited_params(const std::filesystem::path &base,
                                 const std::vector<std::pair<int, std::string>> &changes,
                                 const std::vector<std::string> &tests,
                                 const std::string &eol = "\r\n") {
  std::vector<std::string> lines = lines_of(read_file(base));
  lines.resize(19);
  for (const auto &[n, text] : changes)
    lines.at(static_cast<std::size_t>(n - 1)) = text;
  std::string out;
  for (const std::string &l : lines)
    out += l + eol;
  for (const std::string &t : tests)
    out += t + eol;
  return out;
}

// Number of non-overlapping occurrences of `what` in `text`.
inline int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos;
       p = text.find(what, p + what.size()))
    ++n;
  return n;
}

// `s` cut or padded with blanks to `n` characters, as a CHARACTER*n variable holds it.
inline std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Series given as numerators of 1/1024, so that the values are exact in single precision
// and an oracle script sees the same numbers.
inline std::vector<float> from1024(const std::vector<int> &k) {
  std::vector<float> x;
  for (int v : k)
    x.push_back(static_cast<float>(v) / 1024.0f);
  return x;
}

// Tolerance r relative to |want|, and no finer than r * 1e-3 near zero.
inline double rel(double want, double r) { return r * std::max(std::fabs(want), 1e-3); }

} // namespace vok::test
