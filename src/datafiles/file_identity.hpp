#pragma once
// File identity: when two names lead to one file or one directory entry, and the run's
// inputs, which no result file may replace. Pure file-system logic: what to do about a name
// (a message, the end of the run) is the caller's. Used by the record layer's opens and by
// the parameter-file dialogue; the driver registers the inputs.
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace vok::rl {

// A file name as the record layer takes it: trailing blanks dropped.
std::string trim_name(std::string_view name);

// True when names a and b lead to one file: by identity when both exist (so also through
// a link or another path to it), by their resolved paths otherwise.
bool same_file(const std::string &a, const std::string &b);
// same_file(a, b) with the status of b already taken (b_stat null when b does not exist).
bool same_file_as(const std::string &a, const std::string &b, const struct stat *b_stat);

// `name` as an absolute path, links and "." or ".." resolved as far as the path exists.
std::filesystem::path absolute_path(const std::string &name);

// A directory entry: the folder it is in (by identity) and its last name component. Two
// names lead to the same entry when they are spellings of one path ("x", "./x", "d/../x");
// a link is an entry of its own.
struct DirEntry {
  dev_t dev = 0;
  ino_t dir = 0;
  std::string base;
  bool operator==(const DirEntry &) const = default;
};
// The entry `name` denotes; false when its folder does not exist or it names no file.
bool entry_of(const std::string &name, DirEntry &e);

// True when the file system, resolving `name`, passes through the entry `e`: `name` is that
// entry (under any spelling of its path), or a chain of symbolic links from `name` (dangling
// or not, through linked folders too) reaches it. A hard link of the file under `e` is an
// entry of its own, and so is `e` itself when it is a link: resolving another name never
// passes through it.
bool passes_through(const std::string &name, const DirEntry &e);

// True when an input named `name` would be replaced by a parameter file written under the
// name `file` (which replaces the entry, never writing through it): `name` is that file,
// another path to it, or a link leading to it, whether it exists yet or not. Where `file` is
// itself a link to the input, or a hard link of it, the input keeps its data: false.
bool names_param_file(std::string_view name, std::string_view file);

// The run's inputs, which no result file may replace: replaces any earlier registration.
// Names are taken relative to the working folder at the time of the call; an input that
// exists is known by its identity (so also through a link or another path to it), one that
// does not by its absolute path.
void protect_inputs(const std::vector<std::string> &names);
// True when a result file named `name` would be one of the registered inputs.
bool is_input(std::string_view name);
// Forgets the registered inputs (the end of a run).
void forget_inputs();

} // namespace vok::rl
