// File identity and the run's inputs.
#include "datafiles/file_identity.hpp"

#include "datafiles/record_layer.hpp"
#include "datafiles/run_end.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace vok::rl {

namespace fs = std::filesystem;

namespace {

// The run's inputs, which no result may replace: by file identity where they exist, by
// absolute path where they do not (a chronology file the reader may look for).
std::vector<std::pair<dev_t, ino_t>> g_input_ids;
std::vector<fs::path> g_input_paths;

} // namespace

std::string trim_name(std::string_view name) {
  std::size_t e = name.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(name.substr(0, e + 1));
}

bool same_file(const std::string &a, const std::string &b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec))
    return fs::equivalent(a, b, ec);
  return absolute_path(a) == absolute_path(b);
}

// same_file(a, b) with the status of b already taken (b_stat null when b does not exist):
// one status call where same_file makes four, and no path resolution when a exists (the
// real path of an existing file is never that of a missing one).
bool same_file_as(const std::string &a, const std::string &b, const struct stat *b_stat) {
  struct stat sa;
  if (::stat(a.c_str(), &sa) != 0)
    return same_file(a, b);
  return b_stat && sa.st_dev == b_stat->st_dev && sa.st_ino == b_stat->st_ino;
}

fs::path absolute_path(const std::string &name) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
  return ec ? fs::absolute(name, ec).lexically_normal() : p;
}

bool entry_of(const std::string &name, DirEntry &e) {
  const fs::path p(name);
  std::string base = p.filename().string();
  if (base.empty() || base == "." || base == "..")
    return false;
  const std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0)
    return false;
  e = {st.st_dev, st.st_ino, std::move(base)};
  return true;
}

void protect_inputs(const std::vector<std::string> &names) {
  g_input_ids.clear();
  g_input_paths.clear();
  for (const std::string &n_in : names) {
    const std::string n = trim_name(n_in);
    if (n.empty())
      continue;
    struct stat sb;
    if (::stat(n.c_str(), &sb) == 0)
      g_input_ids.emplace_back(sb.st_dev, sb.st_ino);
    else
      g_input_paths.push_back(absolute_path(n));
  }
}

bool is_input(std::string_view name_in) {
  const std::string name = trim_name(name_in);
  if (name.empty())
    return false;
  struct stat sb;
  if (::stat(name.c_str(), &sb) == 0)
    return std::find(g_input_ids.begin(), g_input_ids.end(),
                     std::make_pair(sb.st_dev, sb.st_ino)) != g_input_ids.end();
  // A missing input can only be met under its own last component: the path is resolved
  // only where the names agree. (A dangling link under a result name is replaced, so the
  // missing file it names is never created.)
  const std::string base = fs::path(name).filename().string();
  if (std::none_of(g_input_paths.begin(), g_input_paths.end(),
                   [&](const fs::path &p) { return p.filename() == base; }))
    return false;
  return std::find(g_input_paths.begin(), g_input_paths.end(), absolute_path(name)) !=
         g_input_paths.end();
}

void refuse_input(std::string_view name) {
  if (!is_input(name))
    return;
  write(console_out, "(/1x,'RESULT FILE WOULD REPLACE AN INPUT FILE OF THE RUN: ',a)",
        trim_name(name));
  throw RunEnd(EndKind::fatal, "a result file would replace an input file");
}

void forget_inputs() {
  g_input_ids.clear();
  g_input_paths.clear();
}

} // namespace vok::rl
