// File identity and the run's inputs.
#include "datafiles/file_identity.hpp"

#include <algorithm>
#include <deque>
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

namespace {

// Puts the components of `path` at the front of `todo`, in their order.
void push_front_components(std::deque<std::string> &todo, const std::string &path) {
  std::vector<std::string> parts;
  for (std::size_t p = 0; p <= path.size();) {
    const std::size_t e = std::min(path.find('/', p), path.size());
    parts.push_back(path.substr(p, e - p));
    p = e + 1;
  }
  todo.insert(todo.begin(), parts.begin(), parts.end());
}

} // namespace

// Resolves `name` one component at a time, as the kernel does: each entry met (a folder
// by identity and a last name) is compared with `e`, and a symbolic link is replaced by its
// target (an absolute target starts again from the root). The walk ends at the first
// component that does not exist, and after 40 links (a loop).
bool passes_through(const std::string &name_in, const DirEntry &e) {
  const std::string name = trim_name(name_in);
  if (name.empty())
    return false;
  std::deque<std::string> todo;
  push_front_components(todo, name);
  std::string dir = name[0] == '/' ? "/" : ".";
  for (int links = 0; !todo.empty();) {
    std::string c = std::move(todo.front());
    todo.pop_front();
    if (c.empty() || c == ".")
      continue;
    const std::string path = (dir == "/" ? "" : dir) + "/" + c;
    if (c == "..") {
      dir = path;
      continue;
    }
    struct stat ds;
    if (::stat(dir.c_str(), &ds) != 0)
      return false;
    if (ds.st_dev == e.dev && ds.st_ino == e.dir && c == e.base)
      return true;
    struct stat ls;
    if (::lstat(path.c_str(), &ls) != 0)
      return false;
    if (!S_ISLNK(ls.st_mode)) {
      dir = path;
      continue;
    }
    std::error_code ec;
    const std::string to = fs::read_symlink(path, ec).string();
    if (ec || to.empty() || ++links > 40)
      return false;
    push_front_components(todo, to);
    if (to[0] == '/')
      dir.assign(1, '/');
  }
  return false;
}

bool names_param_file(std::string_view name, std::string_view file) {
  DirEntry e;
  return entry_of(trim_name(file), e) && passes_through(trim_name(name), e);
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

void forget_inputs() {
  g_input_ids.clear();
  g_input_paths.clear();
}

} // namespace vok::rl
