#pragma once
// Formatted record layer: every record of the program, on the console and in its text
// files, goes through here. Units are addressed by number; records are written and read
// under edit-descriptor format texts (I, F, E, A, X, T, /, $, quoted literals, repeat
// counts, nested groups) or list-directed ("*"), also on character values (internal I/O).
//
// Output records end with CR LF in files and LF on the console. Input records end at LF,
// CR LF or a lone CR; TABs expand to the next multiple of 8 columns.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "datafiles/file_identity.hpp"

namespace vok::rl {

constexpr int console_in = 5;
constexpr int console_out = 6;

// ---- items -------------------------------------------------------------------------

// One value written under a format.
using OutItem = std::variant<std::int64_t, float, double, std::string_view>;

// A fixed-length character variable read under a format: the string is resized to
// `len` and blank-padded, as a CHARACTER*len variable.
struct CharVar {
  std::string *s;
  int len;
};

// One target of a read.
using InItem = std::variant<int *, float *, double *, CharVar>;

// Outcome of a read: success, end of file or error, how many items were assigned, and the
// length of the last record read, in columns after TABs are expanded (-1: no record read).
// `tab_column` is the column of the first TAB in the record read from a file or the
// console (the last one, for a read of several records), counted in the record as it stood
// before its TABs were expanded to blanks; 0 when it held none, and for internal reads.
// `slash` tells that a "/" ended the read: list-directed, a "/" in the record that ended its
// values (the items after it keep what they held); under a format, an edit descriptor "/"
// that called for a record after the last one (an internal read has one record), which is
// then an end of file.
enum class ReadStatus { ok, end_of_file, error };
struct ReadResult {
  ReadStatus status = ReadStatus::ok;
  int assigned = 0;
  int length = -1;
  int tab_column = 0;
  bool slash = false;
  bool ok() const { return status == ReadStatus::ok; }
  bool eof() const { return status == ReadStatus::end_of_file; }
  bool error() const { return status == ReadStatus::error; }
};

namespace detail {
template <class T> void add_out(std::vector<OutItem> &v, const T &x) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    static_assert(!std::is_same_v<U, bool>, "no logical items");
  } else if constexpr (std::is_integral_v<U>) {
    v.emplace_back(static_cast<std::int64_t>(x));
  } else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) {
    v.emplace_back(x);
  } else if constexpr (std::is_convertible_v<const U &, std::string_view>) {
    v.emplace_back(std::string_view(x));
  } else if constexpr (std::is_same_v<U, std::vector<OutItem>>) {
    v.insert(v.end(), x.begin(), x.end());
  } else {
    // a range of values (std::span, std::vector, ...), as an implied-do list
    for (const auto &e : x) add_out(v, e);
  }
}
template <class T> void add_in(std::vector<InItem> &v, T &&x) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, int *> || std::is_same_v<U, float *> ||
                std::is_same_v<U, double *> || std::is_same_v<U, CharVar>) {
    v.emplace_back(x);
  } else if constexpr (std::is_same_v<U, std::vector<InItem>>) {
    v.insert(v.end(), x.begin(), x.end());
  } else {
    // a span of int, float or double targets
    for (auto &e : x) v.emplace_back(&e);
  }
}
} // namespace detail

template <class... A> std::vector<OutItem> out_items(const A &...a) {
  std::vector<OutItem> v;
  (detail::add_out(v, a), ...);
  return v;
}
template <class... A> std::vector<InItem> in_items(A &&...a) {
  std::vector<InItem> v;
  (detail::add_in(v, std::forward<A>(a)), ...);
  return v;
}

// ---- formats -----------------------------------------------------------------------

// Checks a format text (for formats given by the user). Returns true when it parses and
// uses only supported descriptors; otherwise false with a one-line reason in `why`.
bool check_format(std::string_view fmt, std::string *why = nullptr);

// Thrown by a write under a format text that does not parse (a program error, since
// every output format is the program's own).
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- units -------------------------------------------------------------------------

enum class Status { unknown, old };

// A file written through a unit that cannot be written, flushed (before a read, a rewind,
// a backspace or a mark) or closed is reported on the console as " ERROR WRITING FILE:
// name" and ends the run with the fatal exit (RunEnd fatal); the unit is then closed.
//
// Connects `unit` to the file `name` (trailing blanks dropped). Returns false when the
// file cannot be opened (the caller's failure branch).
// - "old" requires an existing file (or pipe), which is read (a write to it writes into it
//   where it stands; the program's results are all opened "unknown"). A unit already
//   connected to the same file (under any name) keeps its position; another unit holding
//   it is closed.
// - "unknown" replaces the file of that name: whatever stands under the name (a file, a
//   symbolic link, dangling or not, another name of a file elsewhere) is removed and a new
//   file is created, so a result goes only into a file the run created and never through
//   a name into another file. A unit opened again on the file it created under the same name
//   keeps its position; units holding other names of the old file keep it whole. Two
//   outcomes stop the run with a console message (RunEnd fatal): a name that is one of
//   the run's inputs (`protect_inputs` in file_identity.hpp, `refuse_input` below), and a name
//   whose file another unit is writing under that same name (or another spelling of its
//   path), which would be lost. A folder under the name, or a name that cannot be removed
//   or created, gives false.
bool open(int unit, std::string_view name, Status status);
// Stops the run when a result file named `name` would be one of the run's inputs
// (`is_input`): console message naming the file, fatal exit (RunEnd fatal). Called by every
// "unknown" open, and by the driver to check, before a Test runs, the names it writes only at
// its end.
void refuse_input(std::string_view name);
// A file written whole before it takes its name: connects `unit` to a new temporary file in
// the folder of `name` (trailing blanks dropped), under a name of its own created
// exclusively, so that no file standing there is touched. commit_temporary then gives it
// `name`. Until then, however the unit is closed (close, close_all, a write that fails), the
// temporary is deleted and whatever stands under `name` stays as it was; a failing write is
// reported under `name`. Returns false when `name` is a folder or the file cannot be created.
bool open_temporary(int unit, std::string_view name);
// Renames the temporary file of `unit` to the name given to open_temporary, replacing what
// stands under it as an "unknown" open does (a link is replaced, never written through). The
// unit stays connected to the file, at its position, under its new name. A file that cannot
// be written, flushed or renamed is a write failure as above; its temporary is deleted. A unit
// that holds no temporary is left alone.
void commit_temporary(int unit);
// Closes a unit (a unit not connected does nothing); `remove_file` deletes it, as it
// deletes an unfinished temporary (open_temporary) always.
void close(int unit, bool remove_file = false);
void rewind(int unit);
void backspace(int unit);
bool is_open(int unit);
// The name a unit is connected to ("" if none).
std::string unit_name(int unit);
// Flushes and closes every connected unit (ends of the run). Never throws: a written file
// that fails to close is reported as above and the other units are still closed; the
// result is then false.
bool close_all(); // also forgets the run's inputs

// Where the next record written on `unit` would start (0 when the unit is not connected),
// and cutting a unit back to such a mark: the records written since are removed from the
// file. Used to drop the results of an attempt that is abandoned.
long mark(int unit);
void cut_back(int unit, long at);
// Positions a unit at byte `at`, the start of a record (a mark taken between records, or
// the end of the file), as a rewind does at 0; records passed before cannot be stepped
// back to.
void seek(int unit, long at);

// Output that can be taken back as a whole. From the construction of a Checkpoint on, the
// first record written to each file (the console excepted) notes where it stood, and a
// result file created since, by name or implicitly, is noted as such, whichever unit it was
// on. take_back() cuts every noted file back to where it stood, so that nothing written since
// remains, whatever units and files it went to; a file created since is removed, or emptied
// while a unit still holds it, the one that created it or another (the units stay connected
// as they are: a unit opened since on a file the program goes on writing keeps it). It then
// notes afresh. take_back(keep) does the same except for the units in `keep`, whose files
// keep what was written to them.
// Destruction keeps what was written. Not restored: records that a write truncated (a unit
// rewound or positioned back before writing; what it writes from there is taken back), a unit
// written and then read since, and a file replaced since by a new file of the same name.
// Checkpoints may nest; each ends (is destroyed) before the one it was constructed in.
class Checkpoint {
public:
  Checkpoint();
  ~Checkpoint();
  Checkpoint(const Checkpoint &) = delete;
  Checkpoint &operator=(const Checkpoint &) = delete;
  void take_back(std::initializer_list<int> keep = {});

private:
  struct Note {
    int unit;
    long at;          // where the unit stood in the file; -1 for a file created since
    std::string name; // the file
  };
  std::vector<Note> notes_;
  Checkpoint *outer_;
  friend void note_unit(int unit, const std::string &name, long at);
};

// Units written without an open by name (6 is the console; 19-24, 50-58 and 31 are
// tables) go to the file registered here; a unit with no registered name goes to
// "fort.<unit>".
void set_implicit_name(int unit, std::string name);

// ---- records -----------------------------------------------------------------------

// Writes under `fmt` to `unit` (6 = console). Throws FormatError on a bad format.
void write_items(int unit, std::string_view fmt, const std::vector<OutItem> &items);
template <class... A> void write(int unit, std::string_view fmt, const A &...a) {
  write_items(unit, fmt, out_items(a...));
}

// As write, except that an I, F or E field too narrow for its value is widened for that
// value alone: one blank, then the value in the fewest characters the descriptor needs, where
// write fills the field with asterisks. Fields that fit are written exactly as write writes
// them. For result lines whose values (a climate-unit RMSE, a reconstruction) may outgrow
// their columns.
void write_widened_items(int unit, std::string_view fmt, const std::vector<OutItem> &items);
template <class... A> void write_widened(int unit, std::string_view fmt, const A &...a) {
  write_widened_items(unit, fmt, out_items(a...));
}

// Reads under `fmt` ("*" = list-directed) from `unit` (5 = console). At the end of
// standard input a console read ends the run as a quit (RunEnd quit_eof).
ReadResult read_items(int unit, std::string_view fmt, const std::vector<InItem> &items);
template <class... A> ReadResult read(int unit, std::string_view fmt, A &&...a) {
  return read_items(unit, fmt, in_items(std::forward<A>(a)...));
}

// Internal write: the record(s) as a character value of length `len` (blank-padded or
// truncated); with len < 0 the record as written. Several records are joined by '\n'.
std::string iwrite_items(int len, std::string_view fmt, const std::vector<OutItem> &items);
template <class... A> std::string iwrite(int len, std::string_view fmt, const A &...a) {
  return iwrite_items(len, fmt, out_items(a...));
}
// Internal write with the fields widened as write_widened widens them.
std::string iwrite_widened_items(int len, std::string_view fmt, const std::vector<OutItem> &items);
template <class... A> std::string iwrite_widened(int len, std::string_view fmt, const A &...a) {
  return iwrite_widened_items(len, fmt, out_items(a...));
}
// Internal read from a character value (one record).
ReadResult iread_items(std::string_view text, std::string_view fmt,
                       const std::vector<InItem> &items);
template <class... A> ReadResult iread(std::string_view text, std::string_view fmt, A &&...a) {
  return iread_items(text, fmt, in_items(std::forward<A>(a)...));
}

// True when `fmt` asks for a list-directed read: "*", blanks aside.
bool is_list_directed(std::string_view fmt);

// How the field of one item of a read stood in its record.
enum class FieldState {
  filled,    // within the record, and not wholly blank
  no_digit,  // within the record, a numeric field of a sign or a decimal point and blanks
             // only ("-", "+.", " - "): read as 0 under F and E, an error under I (the read
             // stops at it); list-directed: such a value
  blank,     // within the record and wholly blank; list-directed: a null value
  beyond,    // reaching past the end of the record; list-directed: no value left in the record
  unreached, // after the last data descriptor the format applies to the record: the format
             // would read it from a next record (a "/" or the format's end)
};
// Internal read that also tells how the field of each item stood in the record `text`
// (`states` is sized to the items; an item the read does not reach otherwise, after an
// error or a list-directed "/", is `beyond`; ReadResult::slash tells the "/" apart). A
// field that starts within the record and ends past it is `beyond`: the record was cut
// inside it. The values read are those of iread.
ReadResult iread_fields_items(std::string_view text, std::string_view fmt,
                              const std::vector<InItem> &items, std::vector<FieldState> &states);
template <class... A>
ReadResult iread_fields(std::string_view text, std::string_view fmt,
                        std::vector<FieldState> &states, A &&...a) {
  return iread_fields_items(text, fmt, in_items(std::forward<A>(a)...), states);
}
// Read from `unit` (a file; records as `read` takes them) that also tells, as iread_fields
// does, how the field of each item stood in the record it was read from.
ReadResult read_fields_items(int unit, std::string_view fmt, const std::vector<InItem> &items,
                             std::vector<FieldState> &states);
template <class... A>
ReadResult read_fields(int unit, std::string_view fmt, std::vector<FieldState> &states, A &&...a) {
  return read_fields_items(unit, fmt, in_items(std::forward<A>(a)...), states);
}

// The reason of the last read error (for messages).
const std::string &last_error();

// Pause: writes `text` as one console record and waits for Enter; returns at once at the
// end of standard input.
void pause(std::string_view text);

// ---- fixed-length character helpers -------------------------------------------------

// Assignment to a CHARACTER*len value: truncates or pads with blanks.
std::string fixlen(std::string_view s, int len);
// Comparison of character values, the shorter padded with blanks.
bool same_text(std::string_view a, std::string_view b);
// Length without trailing blanks.
int len_trim(std::string_view s);

// ---- console streams (for tests) ----------------------------------------------------

// Redirects console input and output (defaults: stdin and stdout). Used by tests.
void set_console(std::FILE *in, std::FILE *out);

// Flushes the console output. False when a write to it has failed (a full disk, a closed
// descriptor): the console record of the run is then incomplete.
bool console_intact();

} // namespace vok::rl
