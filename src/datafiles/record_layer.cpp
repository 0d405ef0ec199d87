// Formatted record layer: format interpretation, list-directed input, internal I/O,
// units bound to files and the console.
#include "datafiles/record_layer.hpp"

#include "datafiles/edit_descriptors.hpp"
#include "datafiles/format_parser.hpp"
#include "datafiles/run_end.hpp"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace vok::rl {

namespace fs = std::filesystem;

void note_unit(int unit, const std::string &name, long at);

namespace {

std::string g_last_error;

// Longest input record accepted; a longer one is a read error, not unbounded memory.
constexpr std::size_t max_record = 16u << 20;

// Work allowed to one statement beyond its items: a format such as "(1000000(1000000x))"
// would otherwise run for hours.
constexpr long work_budget = 10'000'000;

// The position after a positioning descriptor (nX, TRn, Tn, TLn; TL stops at column 1).
std::size_t moved(const FmtNode &n, std::size_t pos) {
  const auto w = static_cast<std::size_t>(n.w);
  switch (n.kind) {
  case FmtNode::T:
    return w - 1;
  case FmtNode::TL:
    return pos > w ? pos - w : 0;
  default:
    return pos + w;
  }
}

// ---------------------------------------------------------------------------------
// Output under a format

struct OutState {
  explicit OutState(const std::vector<OutItem> &it) : items(it) {}
  const std::vector<OutItem> &items;
  std::size_t next = 0;
  std::string rec;
  std::size_t pos = 0;
  std::vector<std::string> done;
  bool dollar = false;
  bool widen = false; // numeric fields too narrow for their values are widened
  long budget = work_budget;
  // Console records only: which bytes of rec (and of each done record) come from the
  // format's own quoted texts ('L') rather than from items or blanks (' ').
  bool console = false;
  std::string origin;
  std::vector<std::string> done_origin;
};

void put(OutState &st, const std::string &s, bool literal = false) {
  if (st.pos + s.size() > max_record) throw FormatError("output record too long");
  if (st.pos > st.rec.size()) st.rec.resize(st.pos, ' ');
  std::size_t over = std::min(s.size(), st.rec.size() - st.pos);
  st.rec.replace(st.pos, over, s);
  if (st.console) {
    st.origin.resize(st.rec.size() - s.size() + over, ' ');
    st.origin.replace(st.pos, over, s.size(), literal ? 'L' : ' ');
  }
  st.pos += s.size();
}

// Ends the record in progress.
void end_record(OutState &st) {
  st.done.push_back(std::move(st.rec));
  st.rec.clear();
  st.pos = 0;
  if (st.console) {
    st.done_origin.push_back(std::move(st.origin));
    st.origin.clear();
  }
}

[[noreturn]] void item_mismatch(char desc) {
  throw FormatError(std::string("output item does not match descriptor ") + desc);
}

std::string field_for(const FmtNode &n, const OutItem &it) {
  switch (n.kind) {
  case FmtNode::I:
    if (auto p = std::get_if<std::int64_t>(&it)) return out_I(*p, n.w, n.e);
    item_mismatch('I');
  case FmtNode::F:
  case FmtNode::E: {
    double v;
    if (auto f = std::get_if<float>(&it))
      v = static_cast<double>(*f);
    else if (auto d = std::get_if<double>(&it))
      v = *d;
    else
      item_mismatch(n.kind == FmtNode::F ? 'F' : 'E');
    return n.kind == FmtNode::F ? out_F(v, n.w, n.d) : out_E(v, n.w, n.d, n.e);
  }
  case FmtNode::A:
    if (auto s = std::get_if<std::string_view>(&it)) return out_A(*s, n.w);
    item_mismatch('A');
  default:
    return {};
  }
}

// A numeric field that came out as asterisks, written instead in the fewest characters that
// hold the value under the same descriptor, after one blank. Any other field is returned as
// it is (an E field whose exponent has too many digits stays asterisks at any width).
std::string widened(std::string field, const FmtNode &n, const OutItem &it) {
  if (field.empty() || field.find_first_not_of('*') != std::string::npos ||
      (n.kind != FmtNode::I && n.kind != FmtNode::F && n.kind != FmtNode::E))
    return field;
  FmtNode wide = n;
  // A double in fixed notation needs at most 309 integer digits, a sign and a point.
  for (wide.w = n.w + 1; wide.w <= n.w + 320 + (n.d > 0 ? n.d : 0); ++wide.w) {
    std::string s = field_for(wide, it);
    if (s.find('*') == std::string::npos)
      return " " + s.substr(std::min(s.find_first_not_of(' '), s.size()));
  }
  return field;
}

// Runs nodes[from..]; returns true when output stops (a data descriptor or ':' with no
// item left).
bool run_out(const std::vector<FmtNode> &nodes, std::size_t from, OutState &st) {
  for (std::size_t i = from; i < nodes.size(); ++i) {
    const FmtNode &n = nodes[i];
    if (--st.budget < 0) throw FormatError("format runs too long");
    switch (n.kind) {
    case FmtNode::Group:
      for (int r = 0; r < n.rep; ++r) {
        if (--st.budget < 0) throw FormatError("format runs too long");
        if (run_out(n.kids, 0, st)) return true;
      }
      break;
    case FmtNode::I:
    case FmtNode::F:
    case FmtNode::E:
    case FmtNode::A:
      for (int r = 0; r < n.rep; ++r) {
        if (st.next >= st.items.size()) return true;
        const OutItem &item = st.items[st.next++];
        put(st, st.widen ? widened(field_for(n, item), n, item) : field_for(n, item));
      }
      break;
    case FmtNode::Lit:
      put(st, n.lit, true);
      break;
    case FmtNode::X:
    case FmtNode::TR:
    case FmtNode::T:
    case FmtNode::TL:
      st.pos = moved(n, st.pos);
      break;
    case FmtNode::Slash:
      for (int r = 0; r < n.rep; ++r) {
        if (--st.budget < 0) throw FormatError("format runs too long");
        end_record(st);
      }
      break;
    case FmtNode::Dollar:
      st.dollar = true;
      break;
    case FmtNode::Colon:
      if (st.next >= st.items.size()) return true;
      break;
    }
  }
  return false;
}

// The parsed format is shared with the cache, so it outlives a clearing of the cache.
std::shared_ptr<const Format> format_or_throw(std::string_view fmt) {
  std::string why;
  auto f = cached_format(fmt, why);
  if (!f) throw FormatError("bad format " + std::string(fmt) + ": " + why);
  return f;
}

// Interprets `fmt` against `items`. Records completed go to st.done; the last record
// stays in st.rec (a partial record when st.dollar is set).
void format_output(std::string_view fmt, OutState &st) {
  const auto held = format_or_throw(fmt);
  const Format &f = *held;
  bool stopped = run_out(f.top, 0, st);
  while (!stopped && st.next < st.items.size()) {
    if (!f.revert_has_data)
      throw FormatError("format " + std::string(fmt) + " has no data descriptor for its items");
    end_record(st);
    stopped = run_out(f.top, static_cast<std::size_t>(f.revert), st);
  }
}

// ---------------------------------------------------------------------------------
// Input

// A source of input records: 0 a record, -1 end of file, 1 error.
using Source = std::function<int(std::string &)>;

struct InState {
  const std::vector<InItem> &items;
  std::size_t next = 0;
  int assigned = 0;
  std::string rec;
  std::size_t pos = 0;
  Source src;
  ReadStatus status = ReadStatus::ok;
  long budget = work_budget;
  std::vector<FieldState> *states = nullptr; // how each item's field stood, when asked
  bool slash_ended = false;                  // a "/" called for a record after the last one
};

bool over_budget(InState &st) {
  if (--st.budget >= 0) return false;
  g_last_error = "format runs too long";
  st.status = ReadStatus::error;
  return true;
}

std::string field_at(const std::string &rec, std::size_t pos, int w) {
  std::string f(static_cast<std::size_t>(w), ' ');
  if (pos < rec.size()) {
    std::size_t n = std::min(static_cast<std::size_t>(w), rec.size() - pos);
    f.replace(0, n, rec, pos, n);
  }
  return f;
}

void set_char(const CharVar &cv, std::string_view text) { *cv.s = fixlen(text, cv.len); }

// A numeric field of signs, a decimal point and blanks only, at least one of them: it reads
// as 0 without holding a digit.
bool sign_or_point_only(std::string_view f) {
  bool any = false;
  for (char c : f) {
    if (c == ' ')
      continue;
    if (c != '+' && c != '-' && c != '.')
      return false;
    any = true;
  }
  return any;
}

// How a field read within the record stands: blank, without a digit, or filled.
FieldState state_of(std::string_view f, bool numeric) {
  if (f.find_first_not_of(' ') == std::string_view::npos)
    return FieldState::blank;
  return numeric && sign_or_point_only(f) ? FieldState::no_digit : FieldState::filled;
}

// The items from the next on are left to a next record (a "/", or the format's end).
void leave_unreached(InState &st) {
  if (st.states != nullptr)
    for (std::size_t k = st.next; k < st.states->size(); ++k)
      (*st.states)[k] = FieldState::unreached;
}

bool read_field(const FmtNode &n, const InItem &it, InState &st) {
  int w = n.w;
  if (n.kind == FmtNode::A && w < 0) {
    if (auto cv = std::get_if<CharVar>(&it))
      w = cv->len;
    else
      w = 0;
  }
  std::string f = field_at(st.rec, st.pos, w);
  if (st.states != nullptr) {
    const bool beyond = st.pos + static_cast<std::size_t>(w) > st.rec.size();
    (*st.states)[st.next] =
        beyond ? FieldState::beyond
               : state_of(f, n.kind == FmtNode::I || n.kind == FmtNode::F ||
                                 n.kind == FmtNode::E);
  }
  st.pos += static_cast<std::size_t>(w);
  switch (n.kind) {
  case FmtNode::I:
    if (auto p = std::get_if<int *>(&it)) {
      if (in_int(f, **p)) return true;
      g_last_error = "not an integer: '" + f + "'";
      return false;
    }
    break;
  case FmtNode::F:
  case FmtNode::E:
    if (auto p = std::get_if<float *>(&it)) {
      if (in_real(f, n.d, **p)) return true;
      g_last_error = "not a number: '" + f + "'";
      return false;
    }
    if (auto p = std::get_if<double *>(&it)) {
      if (in_real(f, n.d, **p)) return true;
      g_last_error = "not a number: '" + f + "'";
      return false;
    }
    break;
  case FmtNode::A:
    if (auto cv = std::get_if<CharVar>(&it)) {
      if (w >= cv->len)
        set_char(*cv, std::string_view(f).substr(static_cast<std::size_t>(w - cv->len)));
      else
        set_char(*cv, f);
      return true;
    }
    break;
  default:
    break;
  }
  g_last_error = "input item does not match its edit descriptor";
  return false;
}

bool next_record(InState &st) {
  int r = st.src(st.rec);
  st.pos = 0;
  if (r < 0) {
    st.status = ReadStatus::end_of_file;
    return false;
  }
  if (r > 0) {
    st.status = ReadStatus::error;
    return false;
  }
  return true;
}

// Returns true when the read stops (no item left, or an end or error outcome).
bool run_in(const std::vector<FmtNode> &nodes, std::size_t from, InState &st) {
  for (std::size_t i = from; i < nodes.size(); ++i) {
    const FmtNode &n = nodes[i];
    if (over_budget(st)) return true;
    switch (n.kind) {
    case FmtNode::Group:
      for (int r = 0; r < n.rep; ++r)
        if (over_budget(st) || run_in(n.kids, 0, st)) return true;
      break;
    case FmtNode::I:
    case FmtNode::F:
    case FmtNode::E:
    case FmtNode::A:
      for (int r = 0; r < n.rep; ++r) {
        if (st.next >= st.items.size()) return true;
        if (!read_field(n, st.items[st.next], st)) {
          st.status = ReadStatus::error;
          return true;
        }
        ++st.next;
        ++st.assigned;
      }
      break;
    case FmtNode::Lit:
      // A quoted text in an input format skips its width.
      st.pos += n.lit.size();
      break;
    case FmtNode::X:
    case FmtNode::TR:
    case FmtNode::T:
    case FmtNode::TL:
      st.pos = moved(n, st.pos);
      break;
    case FmtNode::Slash:
      leave_unreached(st);
      for (int r = 0; r < n.rep; ++r) {
        if (over_budget(st))
          return true;
        if (!next_record(st)) {
          st.slash_ended = st.status == ReadStatus::end_of_file;
          return true;
        }
      }
      break;
    case FmtNode::Dollar:
      break;
    case FmtNode::Colon:
      if (st.next >= st.items.size()) return true;
      break;
    }
  }
  return false;
}

ReadResult formatted_read(std::string_view fmt, const std::vector<InItem> &items, Source src,
                          std::vector<FieldState> *states) {
  InState st{items, 0, 0, {}, 0, std::move(src)};
  st.states = states;
  std::string why;
  auto f = cached_format(fmt, why);
  if (!f) {
    g_last_error = "bad format " + std::string(fmt) + ": " + why;
    return {ReadStatus::error, 0};
  }
  if (!next_record(st)) {
    if (st.status == ReadStatus::error && g_last_error.empty()) g_last_error = "read error";
    return {st.status, 0};
  }
  bool stopped = run_in(f->top, 0, st);
  while (!stopped && st.next < items.size() && st.status == ReadStatus::ok) {
    if (!f->revert_has_data) {
      g_last_error = "format " + std::string(fmt) + " has no data descriptor for its items";
      return {ReadStatus::error, st.assigned, static_cast<int>(st.rec.size())};
    }
    leave_unreached(st);
    if (!next_record(st)) break;
    stopped = run_in(f->top, static_cast<std::size_t>(f->revert), st);
  }
  ReadResult res{st.status, st.assigned, static_cast<int>(st.rec.size())};
  res.slash = st.slash_ended;
  return res;
}

// List-directed input: values separated by blanks, commas or record ends; r*c repeats,
// null values, '/' ends the read; the rest of the last record is skipped.
class ListReader {
public:
  ListReader(Source src, std::vector<FieldState> *states)
      : src_(std::move(src)), states_(states) {}

  ReadResult read(const std::vector<InItem> &items) {
    ReadResult res;
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (repeat_ == 0) {
        int t = token();
        res.length = have_ ? static_cast<int>(rec_.size()) : -1;
        if (t < 0) {
          res.status = ReadStatus::end_of_file;
          return res;
        }
        if (t > 0) {
          res.status = ReadStatus::error;
          return res;
        }
        if (slash_) {
          res.slash = true;
          return res;
        }
      }
      --repeat_;
      if (states_ != nullptr)
        (*states_)[k] = null_ ? FieldState::blank
                              : state_of(value_, !std::holds_alternative<CharVar>(items[k]));
      if (null_) continue;
      if (!assign(items[k])) {
        res.status = ReadStatus::error;
        return res;
      }
      ++res.assigned;
    }
    return res;
  }

private:
  Source src_;
  std::vector<FieldState> *states_;
  std::string rec_;
  std::size_t pos_ = 0;
  bool have_ = false;
  bool after_value_ = false; // a value was read and its separator not yet passed
  int repeat_ = 0;
  bool null_ = false;
  bool slash_ = false;
  std::string value_;

  // Reads the next value or null into value_/null_/repeat_; 0 ok, -1 end of file, 1 error.
  int token() {
    null_ = false;
    while (true) {
      if (!have_ || pos_ >= rec_.size()) {
        if (have_ && pos_ >= rec_.size() && after_value_) after_value_ = false;
        int r = src_(rec_);
        if (r != 0) return r;
        have_ = true;
        pos_ = 0;
        continue;
      }
      char c = rec_[pos_];
      if (c == ' ' || c == '\t') {
        ++pos_;
        continue;
      }
      if (c == ',') {
        ++pos_;
        if (after_value_) {
          after_value_ = false;
          continue;
        }
        null_ = true;
        repeat_ = 1;
        return 0;
      }
      if (c == '/') {
        slash_ = true;
        return 0;
      }
      break;
    }
    std::string tok;
    char c = rec_[pos_];
    if (c == '\'' || c == '"') {
      ++pos_;
      while (pos_ < rec_.size()) {
        if (rec_[pos_] == c) {
          if (pos_ + 1 < rec_.size() && rec_[pos_ + 1] == c) {
            tok += c;
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        tok += rec_[pos_++];
      }
      after_value_ = true;
      value_ = tok;
      repeat_ = 1;
      return 0;
    }
    while (pos_ < rec_.size() && rec_[pos_] != ' ' && rec_[pos_] != ',' && rec_[pos_] != '/' &&
           rec_[pos_] != '\t')
      tok += rec_[pos_++];
    after_value_ = true;
    repeat_ = 1;
    std::size_t star = tok.find('*');
    if (star != std::string::npos && star > 0 &&
        std::all_of(tok.begin(), tok.begin() + static_cast<long>(star),
                    [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
      int r = 0;
      if (!in_int(tok.substr(0, star), r) || r <= 0) {
        g_last_error = "bad repeat count: '" + tok + "'";
        return 1;
      }
      repeat_ = r;
      value_ = tok.substr(star + 1);
      if (value_.empty()) null_ = true;
      if (!value_.empty() && (value_[0] == '\'' || value_[0] == '"') && value_.size() >= 2 &&
          value_.back() == value_[0])
        value_ = value_.substr(1, value_.size() - 2);
      return 0;
    }
    value_ = tok;
    return 0;
  }

  bool assign(const InItem &it) {
    if (auto p = std::get_if<int *>(&it)) {
      if (in_int(value_, **p) && !value_.empty()) return true;
      g_last_error = "not an integer: '" + value_ + "'";
      return false;
    }
    if (auto p = std::get_if<float *>(&it)) {
      if (in_real(value_, 0, **p) && !value_.empty()) return true;
      g_last_error = "not a number: '" + value_ + "'";
      return false;
    }
    if (auto p = std::get_if<double *>(&it)) {
      if (in_real(value_, 0, **p) && !value_.empty()) return true;
      g_last_error = "not a number: '" + value_ + "'";
      return false;
    }
    if (auto cv = std::get_if<CharVar>(&it)) {
      set_char(*cv, value_);
      return true;
    }
    return false;
  }
};

} // namespace

bool is_list_directed(std::string_view fmt) {
  std::size_t a = fmt.find_first_not_of(' ');
  std::size_t b = fmt.find_last_not_of(' ');
  return a != std::string_view::npos && a == b && fmt[a] == '*';
}

namespace {

ReadResult dispatch_read(std::string_view fmt, const std::vector<InItem> &items, Source src,
                         std::vector<FieldState> *states = nullptr) {
  g_last_error.clear();
  if (states != nullptr) states->assign(items.size(), FieldState::beyond);
  if (is_list_directed(fmt)) return ListReader(std::move(src), states).read(items);
  return formatted_read(fmt, items, std::move(src), states);
}

// ---------------------------------------------------------------------------------
// Records of text files

// Expands the TABs of a record read; returns the column of its first TAB before the
// expansion, 0 when it holds none.
int expand_tabs(std::string &s) {
  const std::size_t tab = s.find('\t');
  if (tab == std::string::npos) return 0;
  std::string o;
  o.reserve(s.size() + 16);
  for (char c : s) {
    if (c == '\t') {
      o += ' ';
      while (o.size() % 8 != 0) o += ' ';
    } else {
      o += c;
    }
  }
  s.swap(o);
  return static_cast<int>(tab) + 1;
}

// Reads one record: 0 ok, -1 end of file, 1 error. `used` receives the bytes taken from
// the stream, `tab_column` the column of the record's first TAB as it stood before the
// TABs were expanded (0 for none). The program has one thread: the stream's lock is not
// taken per character.
int get_record(std::FILE *fp, std::string &rec, long &used, int &tab_column) {
  rec.clear();
  used = 0;
  tab_column = 0;
  int c;
  bool any = false;
  while ((c = getc_unlocked(fp)) != EOF) {
    ++used;
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF ends a record, and so does a lone CR (files from old Macintosh tools).
      int d = getc_unlocked(fp);
      if (d != '\n' && d != EOF) std::ungetc(d, fp);
      else if (d == '\n') ++used;
      break;
    }
    rec += static_cast<char>(c);
    if (rec.size() > max_record) {
      g_last_error = "input record too long";
      while ((c = getc_unlocked(fp)) != EOF && c != '\n') {
        ++used;
      }
      if (c == '\n') ++used;
      return 1;
    }
  }
  if (!any) {
    if (std::ferror(fp)) {
      g_last_error = "read error";
      return 1;
    }
    return -1;
  }
  tab_column = expand_tabs(rec);
  return 0;
}

// ---------------------------------------------------------------------------------
// Units

enum class Mode { none, reading, writing };

struct UnitState {
  std::string name;
  DirEntry entry; // the entry a result file was created under (writable units)
  // A temporary file (open_temporary): the name it is renamed to when complete, empty once
  // it is (and for every other unit). Closed before then, the temporary is deleted.
  std::string final_name;
  std::FILE *fp = nullptr;
  bool writable = false;
  Mode mode = Mode::none;
  std::vector<long> starts; // offsets of the records passed, for backspace
  std::string pending;      // partial output record (after '$')
  long pos = 0;             // offset of the stream, -1 when not known (see tell)
};

// Offset of a unit's stream. Kept as records are read and written, so that the offset of
// every record does not cost a system call (ftell asks the kernel each time).
long tell(UnitState &u) {
  if (u.pos < 0) u.pos = std::ftell(u.fp);
  return u.pos;
}

// Moves a unit's stream to `off` and keeps the offset.
void seek_to(UnitState &u, long off) {
  u.pos = std::fseek(u.fp, off, SEEK_SET) == 0 ? off : -1;
}

std::map<int, UnitState> g_units;
std::map<int, std::string> g_implicit;
Checkpoint *g_checkpoint = nullptr; // the innermost checkpoint; its outer ones follow
std::FILE *g_con_in = nullptr;
std::FILE *g_con_out = nullptr;
std::string g_con_pending;

std::FILE *con_in() { return g_con_in ? g_con_in : stdin; }
std::FILE *con_out() { return g_con_out ? g_con_out : stdout; }

// Reports a file that could not be written, flushed or closed (after ending a pending
// prompt line on the console).
void report_write_failure(const std::string &name) {
  if (!g_con_pending.empty()) {
    std::fputs("\n", con_out());
    g_con_pending.clear();
  }
  const std::string msg = " ERROR WRITING FILE: " + name + "\n";
  std::fputs(msg.c_str(), con_out());
  // A console that refuses it too (a full disk, a file-size limit on a redirected standard
  // output) would lose the name: it goes to standard error as well.
  if (std::fflush(con_out()) != 0 || std::ferror(con_out()))
    std::fputs(msg.c_str(), stderr);
}

[[noreturn]] void write_failed(const std::string &name) {
  report_write_failure(name);
  throw RunEnd(EndKind::fatal, "error writing " + name);
}

// The name a unit's file is known by to the user: a temporary by the name it was to take.
const std::string &shown_name(const UnitState &u) {
  return u.final_name.empty() ? u.name : u.final_name;
}

// A unit whose file could not be written or flushed: it is dropped (its stream closed
// without a further report, so the ending of the run does not report it again; a temporary
// deleted) and the run takes the fatal exit.
[[noreturn]] void unit_failed(int unit) {
  auto it = g_units.find(unit);
  std::string name = it != g_units.end() ? shown_name(it->second) : "fort." + std::to_string(unit);
  if (it != g_units.end()) {
    if (it->second.fp)
      std::fclose(it->second.fp);
    if (!it->second.final_name.empty())
      ::unlink(it->second.name.c_str());
    g_units.erase(it);
  }
  write_failed(name);
}

// Flushes a unit before it is read or positioned; a written file that cannot be flushed
// takes the fatal exit.
void flush_or_fail(int unit, UnitState &u) {
  if (std::fflush(u.fp) != 0)
    unit_failed(unit);
}

// Console output. The program's own texts hold their few signs (the inverted exclamation
// mark, the plus-minus sign) as Latin-1 bytes, which files keep; on the console those bytes
// become UTF-8 where `origin` marks them as the format's own text ('L'). Every other byte,
// a UTF-8 site name or a reply echoed say, goes out unchanged.
void con_put(std::string_view s, std::string_view origin = {}) {
  std::string o;
  o.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 && i < origin.size() && origin[i] == 'L') {
      o += static_cast<char>(0xC0 | (c >> 6));
      o += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      o += s[i];
    }
  }
  std::fwrite(o.data(), 1, o.size(), con_out());
}

std::string_view tail_of(std::string_view s, std::size_t skip) {
  return skip < s.size() ? s.substr(skip) : std::string_view();
}

// Ends a partial record left by '$' before the unit is read, positioned or closed.
// Returns false when the record end cannot be written.
bool end_pending(UnitState &u) {
  if (u.pending.empty()) return true;
  u.pending.clear();
  if (u.pos >= 0) u.pos += 2;
  return std::fputs("\r\n", u.fp) >= 0;
}

// Closes a unit: the last buffered block of a written file is written here. Returns false
// (nothing reported) when that fails; the unit is closed either way.
bool close_unit(std::map<int, UnitState>::iterator it, bool remove_file) {
  UnitState &u = it->second;
  bool ok = true;
  if (!u.final_name.empty()) {
    // An unfinished temporary: discarded, whatever it holds.
    if (u.fp)
      std::fclose(u.fp);
    ::unlink(u.name.c_str());
    g_units.erase(it);
    return true;
  }
  if (u.fp) {
    ok = end_pending(u);
    if (std::fclose(u.fp) != 0 && u.writable) ok = false;
  }
  if (remove_file) {
    std::error_code ec;
    fs::remove(u.name, ec);
  }
  g_units.erase(it);
  return ok;
}

// Closes a unit during the run; a written file that fails to close takes the fatal exit.
void close_or_fail(std::map<int, UnitState>::iterator it, bool remove_file) {
  const std::string name = shown_name(it->second);
  if (!close_unit(it, remove_file)) write_failed(name);
}

UnitState *unit_for_write(int unit) {
  auto it = g_units.find(unit);
  if (it == g_units.end()) {
    auto nm = g_implicit.find(unit);
    std::string name = nm != g_implicit.end() ? nm->second : "fort." + std::to_string(unit);
    if (!open(unit, name, Status::unknown)) write_failed(name);
    it = g_units.find(unit);
  }
  UnitState &u = it->second;
  if (u.mode != Mode::writing) {
    // A write makes the record written the last of the file: truncate at the position.
    long off = tell(u);
    if (off < 0) off = 0;
    if (!u.writable) {
      // A unit opened "old" and then written (not done by the program's own units, whose
      // results are all opened "unknown"): the file is written where it stands.
      std::fclose(u.fp);
      u.fp = std::fopen(u.name.c_str(), "r+b");
      if (!u.fp) {
        const std::string name = u.name;
        g_units.erase(it);
        write_failed(name);
      }
      u.writable = true;
    }
    flush_or_fail(unit, u);
    if (ftruncate(fileno(u.fp), off) != 0) unit_failed(unit);
    seek_to(u, off);
    u.mode = Mode::writing;
  }
  return &u;
}

// Emits the records of one output statement. `skip` characters of the first record were
// already written (the partial record of an earlier '$').
void emit(int unit, OutState &st, std::size_t skip) {
  if (unit == console_out) {
    for (std::size_t i = 0; i < st.done.size(); ++i) {
      con_put(tail_of(st.done[i], skip), tail_of(st.done_origin[i], skip));
      con_put("\n");
      skip = 0;
    }
    con_put(tail_of(st.rec, skip), tail_of(st.origin, skip));
    if (st.dollar) {
      g_con_pending = st.rec;
      std::fflush(con_out());
    } else {
      con_put("\n");
      g_con_pending.clear();
    }
    return;
  }
  UnitState *u = unit_for_write(unit);
  if (g_checkpoint)
    note_unit(unit, u->name, tell(*u));
  auto put_rec = [&](const std::string &r, bool end) {
    if (skip == 0 && u->pending.empty()) u->starts.push_back(tell(*u));
    if (skip < r.size() && std::fwrite(r.data() + skip, 1, r.size() - skip, u->fp) != r.size() - skip)
      unit_failed(unit);
    if (end && std::fwrite("\r\n", 1, 2, u->fp) != 2) unit_failed(unit);
    if (u->pos >= 0) u->pos += static_cast<long>(r.size() - std::min(skip, r.size())) + (end ? 2 : 0);
    skip = 0;
  };
  for (auto &r : st.done) {
    put_rec(r, true);
    u->pending.clear();
  }
  put_rec(st.rec, !st.dollar);
  u->pending = st.dollar ? st.rec : std::string();
}

// A record of a unit for reading: 0 ok, -1 end of file, 1 error; `tab_column` as
// get_record gives it. The console at the end of standard input ends the run: no question
// may loop for ever.
int unit_record(int unit, std::string &rec, int &tab_column) {
  if (unit == console_in) {
    std::fflush(con_out());
    g_con_pending.clear();
    long used;
    int r = get_record(con_in(), rec, used, tab_column);
    // A read error on standard input leaves no reply to wait for: the same end as the
    // end of input, never an empty reply taken for the default.
    if (r != 0) throw RunEnd(EndKind::quit_eof, r < 0 ? "end of input" : "read error on input");
    // A terminal shows the reply as it is typed; replies from a file or a pipe are
    // echoed so that the transcript reads as the dialogue did.
    if (!isatty(fileno(con_in()))) {
      con_put(rec);
      con_put("\n");
    }
    return r;
  }
  auto it = g_units.find(unit);
  if (it == g_units.end()) {
    g_last_error = "unit " + std::to_string(unit) + " is not connected";
    return 1;
  }
  UnitState &u = it->second;
  if (!end_pending(u)) unit_failed(unit);
  if (u.mode == Mode::writing) {
    flush_or_fail(unit, u);
    std::fseek(u.fp, 0, SEEK_CUR);
  }
  u.mode = Mode::reading;
  long off = tell(u);
  long used;
  int r = get_record(u.fp, rec, used, tab_column);
  u.pos = off >= 0 && !std::ferror(u.fp) ? off + used : -1;
  if (r == 0) u.starts.push_back(off);
  return r;
}

} // namespace

// ---------------------------------------------------------------------------------
// Public interface

bool check_format(std::string_view fmt, std::string *why) {
  std::string w;
  if (is_list_directed(fmt)) return true;
  bool ok = cached_format(fmt, w) != nullptr;
  if (why) *why = w;
  return ok;
}

namespace {

// Creates a new file under `name`, which must not exist: with O_EXCL no link is followed
// and no file another process made in the meantime is written into.
std::FILE *create_new(const std::string &name) {
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE *fp = ::fdopen(fd, "w+b");
  if (!fp) ::close(fd);
  return fp;
}

// An "old" open: the file must exist and is read. A unit already connected to it keeps its
// position; another unit holding it (under any name) is closed first.
bool open_input(int unit, const std::string &name) {
  struct stat name_stat;
  const bool exists = ::stat(name.c_str(), &name_stat) == 0;
  const struct stat *known = exists ? &name_stat : nullptr;
  auto it = g_units.find(unit);
  if (it != g_units.end() && same_file_as(it->second.name, name, known)) return true;
  if (it != g_units.end()) close_or_fail(it, false);
  for (auto jt = g_units.begin(); jt != g_units.end();) {
    auto cur = jt++;
    if (same_file_as(cur->second.name, name, known)) close_or_fail(cur, false);
  }
  // An input is a file or a pipe: a device such as /dev/zero would be read for ever.
  if (!exists || (!S_ISREG(name_stat.st_mode) && !S_ISFIFO(name_stat.st_mode))) return false;
  UnitState u;
  u.name = name;
  entry_of(name, u.entry);
  u.fp = std::fopen(name.c_str(), "rb");
  if (!u.fp) return false;
  g_units[unit] = std::move(u);
  return true;
}

// Another unit writing the file that stands under this name (the same name, or another
// spelling of its path): replacing the name would lose what that unit writes, so the run
// stops naming both.
void refuse_held_name(int unit, const std::string &name, const DirEntry &entry,
                      const struct stat &name_stat) {
  for (const auto &[other, u] : g_units) {
    struct stat held;
    if (other == unit || !u.writable || !(u.entry == entry) ||
        ::fstat(fileno(u.fp), &held) != 0 || held.st_dev != name_stat.st_dev ||
        held.st_ino != name_stat.st_ino)
      continue;
    rl::write(console_out,
              "(/1x,'RESULT FILE WOULD REPLACE ANOTHER FILE OF THE RUN: ',a,' IS ALREADY OPEN "
              "AS ',a)",
              name, u.name);
    throw RunEnd(EndKind::fatal, "a result file is already open under this name");
  }
}

} // namespace

void refuse_input(std::string_view name) {
  if (!is_input(name))
    return;
  write(console_out, "(/1x,'RESULT FILE WOULD REPLACE AN INPUT FILE OF THE RUN: ',a)",
        trim_name(name));
  throw RunEnd(EndKind::fatal, "a result file would replace an input file");
}

namespace {

// An "unknown" open: the file of that name is replaced. What stands under the name (a
// file, a symbolic link, dangling or not, a hard link to a file elsewhere) is removed and a
// new file is created, so a result never goes through a name into a file the run did not
// create, and the file a link led to is left as it was. A unit reopened on the file it
// created under this name keeps its position. A name that is one of the run's inputs, or
// whose file another unit is writing under this name, stops the run; a folder, or a name
// that cannot be removed or created, gives false (the caller's failure branch).
bool open_result(int unit, const std::string &name) {
  DirEntry entry;
  const bool has_entry = entry_of(name, entry);
  struct stat ls;
  const bool exists = ::lstat(name.c_str(), &ls) == 0;
  auto it = g_units.find(unit);
  if (it != g_units.end() && it->second.writable && has_entry && it->second.entry == entry &&
      exists && S_ISREG(ls.st_mode)) {
    struct stat held;
    if (::fstat(fileno(it->second.fp), &held) == 0 && held.st_dev == ls.st_dev &&
        held.st_ino == ls.st_ino)
      return true;
  }
  refuse_input(name);
  if (has_entry && exists) refuse_held_name(unit, name, entry, ls);
  if (it != g_units.end()) close_or_fail(it, false);
  // A unit reading the file under this name is closed; units holding other names of it
  // are not touched: removing a name leaves their files whole.
  if (has_entry)
    for (auto jt = g_units.begin(); jt != g_units.end();) {
      auto cur = jt++;
      if (cur->second.entry == entry) close_or_fail(cur, false);
    }
  if (exists && (S_ISDIR(ls.st_mode) || ::unlink(name.c_str()) != 0)) return false;
  UnitState u;
  u.name = name;
  u.entry = std::move(entry);
  u.writable = true;
  u.fp = create_new(name);
  if (!u.fp) return false;
  g_units[unit] = std::move(u);
  if (g_checkpoint)
    note_unit(unit, name, -1);
  return true;
}

} // namespace

bool open_temporary(int unit, std::string_view name_in) {
  const std::string name = trim_name(name_in);
  if (name.empty() || unit == console_in || unit == console_out)
    return false;
  struct stat ls;
  if (::lstat(name.c_str(), &ls) == 0 && S_ISDIR(ls.st_mode))
    return false;
  // A name of its own beside `name`, created exclusively: a file that stands under a name
  // tried (a user's, another run's temporary) is never touched.
  const fs::path p(name);
  const std::string stem = (p.has_parent_path() ? p.parent_path().string() + "/" : std::string()) +
                           "." + p.filename().string() + "." + std::to_string(::getpid()) + ".";
  close(unit); // a unit still connected ends that connection first
  std::string temp;
  std::FILE *fp = nullptr;
  for (int attempt = 0; attempt < 100 && !fp; ++attempt) {
    temp = stem + std::to_string(attempt) + ".tmp";
    fp = create_new(temp);
    if (!fp && errno != EEXIST)
      return false;
  }
  if (!fp)
    return false;
  UnitState u;
  u.name = temp;
  entry_of(temp, u.entry);
  u.final_name = name;
  u.writable = true;
  u.fp = fp;
  g_units[unit] = std::move(u);
  return true;
}

void commit_temporary(int unit) {
  auto it = g_units.find(unit);
  if (it == g_units.end() || it->second.final_name.empty())
    return;
  UnitState &u = it->second;
  if (!end_pending(u))
    unit_failed(unit);
  flush_or_fail(unit, u);
  // On the disk before it takes the name, so that the name never holds a partial file.
  if (::fsync(fileno(u.fp)) != 0 || std::rename(u.name.c_str(), u.final_name.c_str()) != 0)
    unit_failed(unit);
  u.name = std::move(u.final_name);
  u.final_name.clear();
  entry_of(u.name, u.entry);
}

bool open(int unit, std::string_view name_in, Status status) {
  const std::string name = trim_name(name_in);
  if (name.empty() || unit == console_in || unit == console_out) return false;
  return status == Status::old ? open_input(unit, name) : open_result(unit, name);
}

void close(int unit, bool remove_file) {
  auto it = g_units.find(unit);
  if (it != g_units.end()) close_or_fail(it, remove_file);
}

void seek(int unit, long at) {
  auto it = g_units.find(unit);
  if (it == g_units.end()) return;
  UnitState &u = it->second;
  if (!end_pending(u)) unit_failed(unit);
  flush_or_fail(unit, u);
  seek_to(u, at);
  u.starts.clear();
  u.mode = Mode::none;
}

void rewind(int unit) { seek(unit, 0); }

void backspace(int unit) {
  auto it = g_units.find(unit);
  if (it == g_units.end()) return;
  UnitState &u = it->second;
  if (!end_pending(u)) unit_failed(unit);
  flush_or_fail(unit, u);
  if (u.starts.empty()) return;
  seek_to(u, u.starts.back());
  u.starts.pop_back();
  u.mode = Mode::none;
}

long mark(int unit) {
  auto it = g_units.find(unit);
  if (it == g_units.end()) return 0;
  UnitState &u = it->second;
  // Only a unit last written can hold unwritten output. A unit that is read is not flushed:
  // that would drop its read buffer and the C library's cached offset, so the records after
  // the mark would be read again from the file and every offset asked of the kernel.
  if (u.mode != Mode::writing) return tell(u);
  flush_or_fail(unit, u);
  std::fseek(u.fp, 0, SEEK_END);
  u.pos = std::ftell(u.fp);
  return u.pos;
}

void cut_back(int unit, long at) {
  auto it = g_units.find(unit);
  if (it == g_units.end() || at < 0) return;
  UnitState &u = it->second;
  if (u.mode != Mode::writing) return; // nothing written since the mark
  flush_or_fail(unit, u);
  long end = std::ftell(u.fp);
  if (at >= end) return;
  if (ftruncate(fileno(u.fp), at) != 0) unit_failed(unit);
  seek_to(u, at);
  u.pending.clear();
  while (!u.starts.empty() && u.starts.back() >= at) u.starts.pop_back();
}

// Notes in every open checkpoint that `unit` was written (`at`: where it stood) or created
// (-1) under `name`. A file is noted once, at its first write or its creation, and keeps the
// lowest place written since: a write after the unit stepped back (a rewind, a backspace)
// lowers it, and a creation under a name already noted (the file replaced) makes the note a
// creation.
void note_unit(int unit, const std::string &name, long at) {
  for (Checkpoint *c = g_checkpoint; c != nullptr; c = c->outer_) {
    auto n = std::find_if(c->notes_.begin(), c->notes_.end(), [&](const Checkpoint::Note &x) {
      return x.unit == unit && x.name == name;
    });
    if (n == c->notes_.end())
      c->notes_.push_back({unit, at, name});
    else if (at < n->at)
      n->at = at;
  }
}

Checkpoint::Checkpoint() : outer_(g_checkpoint) { g_checkpoint = this; }

Checkpoint::~Checkpoint() {
  assert(g_checkpoint == this);
  g_checkpoint = outer_;
}

void Checkpoint::take_back(std::initializer_list<int> keep) {
  const auto kept = [&](int unit) {
    return std::find(keep.begin(), keep.end(), unit) != keep.end();
  };
  for (const Note &n : notes_) {
    if (kept(n.unit))
      continue;
    auto it = g_units.find(n.unit);
    if (it == g_units.end() || it->second.name != n.name) {
      // The unit has left the file: another unit opened on it since may go on writing it.
      DirEntry entry;
      it = entry_of(n.name, entry)
               ? std::find_if(
                     g_units.begin(), g_units.end(),
                     [&](const auto &u) { return u.second.writable && u.second.entry == entry; })
               : g_units.end();
    }
    if (it != g_units.end()) {
      if (!kept(it->first))
        cut_back(it->first, std::max(n.at, 0L));
      continue;
    }
    // A file no unit holds any more: removed when created since, else cut back under its
    // name, as long as it stands there.
    std::error_code ec;
    if (n.at < 0) {
      fs::remove(n.name, ec);
      continue;
    }
    const auto size = fs::file_size(n.name, ec);
    if (!ec && size > static_cast<std::uintmax_t>(n.at)) {
      fs::resize_file(n.name, static_cast<std::uintmax_t>(n.at), ec);
      if (ec)
        write_failed(n.name);
    }
  }
  notes_.clear();
}

bool is_open(int unit) { return g_units.count(unit) != 0; }

std::string unit_name(int unit) {
  auto it = g_units.find(unit);
  return it == g_units.end() ? std::string() : it->second.name;
}

bool close_all() {
  bool ok = true;
  while (!g_units.empty()) {
    const std::string name = shown_name(g_units.begin()->second);
    if (!close_unit(g_units.begin(), false)) {
      report_write_failure(name);
      ok = false;
    }
  }
  forget_inputs();
  if (!g_con_pending.empty()) {
    con_put("\n");
    g_con_pending.clear();
  }
  std::fflush(con_out());
  return ok;
}

void set_implicit_name(int unit, std::string name) { g_implicit[unit] = trim_name(name); }

namespace {

void write_to_unit(int unit, std::string_view fmt, const std::vector<OutItem> &items, bool widen) {
  OutState st(items);
  st.widen = widen;
  std::size_t skip = 0;
  if (unit == console_out) {
    st.console = true;
    st.rec = g_con_pending;
    st.origin.assign(st.rec.size(), ' ');
  } else if (auto it = g_units.find(unit); it != g_units.end()) {
    st.rec = it->second.pending;
  }
  skip = st.rec.size();
  st.pos = skip;
  format_output(fmt, st);
  emit(unit, st, skip);
}

std::string write_internal(int len, std::string_view fmt, const std::vector<OutItem> &items,
                           bool widen) {
  OutState st(items);
  st.widen = widen;
  format_output(fmt, st);
  std::string out;
  for (auto &r : st.done) out += r + '\n';
  out += st.rec;
  return len < 0 ? out : fixlen(out, len);
}

// Internal read of the one record `text`; `states`, when given, receives how each item's
// field stood in it.
ReadResult read_text_record(std::string_view text, std::string_view fmt,
                            const std::vector<InItem> &items, std::vector<FieldState> *states) {
  bool given = false;
  return dispatch_read(
      fmt, items,
      [&](std::string &r) {
        if (given)
          return -1;
        given = true;
        r = text;
        return 0;
      },
      states);
}

} // namespace

void write_items(int unit, std::string_view fmt, const std::vector<OutItem> &items) {
  write_to_unit(unit, fmt, items, false);
}

void write_widened_items(int unit, std::string_view fmt, const std::vector<OutItem> &items) {
  write_to_unit(unit, fmt, items, true);
}

namespace {

// A read of unit records, with the field states when `states` is given.
ReadResult read_unit_records(int unit, std::string_view fmt, const std::vector<InItem> &items,
                             std::vector<FieldState> *states) {
  int tab_column = 0;
  ReadResult r = dispatch_read(
      fmt, items,
      [unit, &tab_column](std::string &rec) { return unit_record(unit, rec, tab_column); },
      states);
  r.tab_column = tab_column;
  return r;
}

} // namespace

ReadResult read_items(int unit, std::string_view fmt, const std::vector<InItem> &items) {
  return read_unit_records(unit, fmt, items, nullptr);
}

std::string iwrite_items(int len, std::string_view fmt, const std::vector<OutItem> &items) {
  return write_internal(len, fmt, items, false);
}

std::string iwrite_widened_items(int len, std::string_view fmt, const std::vector<OutItem> &items) {
  return write_internal(len, fmt, items, true);
}

ReadResult iread_items(std::string_view text, std::string_view fmt,
                       const std::vector<InItem> &items) {
  return read_text_record(text, fmt, items, nullptr);
}

ReadResult iread_fields_items(std::string_view text, std::string_view fmt,
                              const std::vector<InItem> &items, std::vector<FieldState> &states) {
  return read_text_record(text, fmt, items, &states);
}

ReadResult read_fields_items(int unit, std::string_view fmt, const std::vector<InItem> &items,
                             std::vector<FieldState> &states) {
  return read_unit_records(unit, fmt, items, &states);
}

const std::string &last_error() { return g_last_error; }

bool console_intact() { return std::fflush(con_out()) == 0 && !std::ferror(con_out()); }

void pause(std::string_view text) {
  if (!g_con_pending.empty()) {
    con_put("\n");
    g_con_pending.clear();
  }
  con_put(text);
  con_put("\n");
  std::fflush(con_out());
  std::string line;
  long used;
  int tab_column;
  get_record(con_in(), line, used, tab_column);
}

std::string fixlen(std::string_view s, int len) {
  std::string o(s.substr(0, std::min(s.size(), static_cast<std::size_t>(len > 0 ? len : 0))));
  o.resize(static_cast<std::size_t>(len > 0 ? len : 0), ' ');
  return o;
}

bool same_text(std::string_view a, std::string_view b) {
  std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char ca = i < a.size() ? a[i] : ' ';
    char cb = i < b.size() ? b[i] : ' ';
    if (ca != cb) return false;
  }
  return true;
}

int len_trim(std::string_view s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? 0 : static_cast<int>(e + 1);
}

void set_console(std::FILE *in, std::FILE *out) {
  g_con_in = in;
  g_con_out = out;
  g_con_pending.clear();
}

} // namespace vok::rl
