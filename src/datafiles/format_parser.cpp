// Parser of edit-descriptor format texts.
#include "datafiles/format_parser.hpp"

#include <cctype>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace vok::rl {

namespace {

// Largest width, count or column accepted; keeps every position arithmetic in int range.
constexpr long max_number = 1000000;

// Deepest nesting of groups accepted. Parsing, interpreting and freeing a format recurse once
// per level, so a text of thousands of "(" must not reach them; a format of the program or
// of a parameter file nests a few levels at most.
constexpr int max_depth = 100;

// Recursive-descent parser over one format text: p_ is the read position in t_, and each parse_*
// method advances it past what it accepts. Blanks between tokens are skipped everywhere except
// inside quotes.
class Parser {
public:
  explicit Parser(std::string_view t) : t_(t) {}

  bool parse(Format &f, std::string &why) {
    skip_blanks();
    if (!eat('(')) return fail(why, "a format must begin with '('");
    if (!parse_list(f.top, why)) return false;
    if (!eat(')')) return fail(why, "missing ')' at the end of the format");
    // Anything after the closing parenthesis is ignored.
    return true;
  }

private:
  std::string_view t_;
  std::size_t p_ = 0;
  int depth_ = 0; // groups open at the parse position

  // Only the first message is kept, and the innermost failure sets it first. The callers that then
  // return false up the recursion leave it unchanged, so parse_format clears why before parsing.
  static bool fail(std::string &why, std::string msg) {
    if (why.empty()) why = std::move(msg);
    return false;
  }
  // Upper-casing makes descriptors case-insensitive, so "f8.2" is read as F. At the end of the
  // text it returns '\0', which parse_list and parse_item report as a missing ')'.
  char peek() {
    skip_blanks();
    return p_ < t_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(t_[p_])))
                          : '\0';
  }
  void skip_blanks() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
  }
  bool eat(char c) {
    if (peek() == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // Reads an unsigned number (blanks inside allowed, as outside quotes blanks do not
  // matter); returns -1 when there is none.
  long number() {
    skip_blanks();
    if (p_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[p_]))) return -1;
    // Digits may be split by blanks: "1 5" reads 15. Once the value passes max_number it is pinned
    // at max_number + 1, so further digits cannot overflow, and every caller rejects that value.
    long v = 0;
    while (true) {
      skip_blanks();
      if (p_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[p_]))) break;
      v = v * 10 + (t_[p_] - '0');
      if (v > max_number) v = max_number + 1;
      ++p_;
    }
    return v;
  }

  // Commas are only separators and are skipped, so "(i5,,x)" and a leading comma are accepted. The
  // list ends at ')' and leaves it for the caller.
  bool parse_list(std::vector<FmtNode> &out, std::string &why) {
    while (true) {
      char c = peek();
      if (c == ')' ) return true;
      if (c == '\0') return fail(why, "missing ')' in the format");
      if (c == ',') {
        ++p_;
        continue;
      }
      FmtNode n;
      if (!parse_item(n, why)) return false;
      out.push_back(std::move(n));
    }
  }

  bool parse_item(FmtNode &n, std::string &why) {
    // rep is -1 when no count was written; the descriptor-specific branches below then use 1 where
    // a count applies.
    long rep = number();
    if (rep == 0) return fail(why, "a repeat count of 0");
    if (rep > max_number) return fail(why, "a repeat count or width that is too large");
    char c = peek();
    if (c == '\'' || c == '"') {
      if (rep > 0) return fail(why, "a repeat count before a quoted text");
      n.kind = FmtNode::Lit;
      return literal(n, why);
    }
    // This consumes the descriptor letter. c is the upper-cased form, while the default branch
    // quotes the original character t_[p_ - 1].
    ++p_;
    switch (c) {
    case '(': {
      n.kind = FmtNode::Group;
      n.rep = rep > 0 ? static_cast<int>(rep) : 1;
      // The depth is checked before recursing, so at most max_depth groups are ever open.
      if (depth_ == max_depth)
        return fail(why, "groups nested more than " + std::to_string(max_depth) + " deep");
      ++depth_;
      if (!parse_list(n.kids, why)) return false;
      --depth_;
      if (!eat(')')) return fail(why, "missing ')' in the format");
      return true;
    }
    case 'I':
    case 'F':
    case 'E': {
      n.kind = c == 'I' ? FmtNode::I : c == 'F' ? FmtNode::F : FmtNode::E;
      n.rep = rep > 0 ? static_cast<int>(rep) : 1;
      long w = number();
      if (w < 0) return fail(why, std::string("descriptor ") + c + " without a width");
      if (w == 0 || w > max_number) return fail(why, std::string("descriptor ") + c + " with a width out of range");
      n.w = static_cast<int>(w);
      if (eat('.')) {
        long d = number();
        if (d < 0 || d > max_number) return fail(why, std::string("descriptor ") + c + " with a '.' but no digits after it");
        if (c == 'I')
          n.e = static_cast<int>(d);
        else
          n.d = static_cast<int>(d);
      } else if (c != 'I') {
        return fail(why, std::string("descriptor ") + c + " without its number of decimals");
      }
      // This is an optional exponent width, as in "E12.4E3", and it must lie between 1 and 9.
      if (c == 'E' && peek() == 'E') {
        ++p_;
        long e = number();
        if (e <= 0 || e > 9) return fail(why, "descriptor E with a bad exponent width");
        n.e = static_cast<int>(e);
      }
      return true;
    }
    case 'A': {
      n.kind = FmtNode::A;
      n.rep = rep > 0 ? static_cast<int>(rep) : 1;
      // A bare "A" gets -1 from number() and keeps w = -1, meaning the width is the item's own
      // length. An explicit 0 is rejected.
      long w = number();
      if (w == 0 || w > max_number) return fail(why, "descriptor A with a width out of range");
      n.w = static_cast<int>(w);
      return true;
    }
    // For X the preceding number is the count itself ("21x" gives w = 21), and a bare X moves one
    // column.
    case 'X':
      n.kind = FmtNode::X;
      n.w = rep > 0 ? static_cast<int>(rep) : 1;
      return true;
    case 'T': {
      if (rep > 0) return fail(why, "a repeat count before T");
      n.kind = FmtNode::T;
      if (peek() == 'L') {
        ++p_;
        n.kind = FmtNode::TL;
      } else if (peek() == 'R') {
        ++p_;
        n.kind = FmtNode::TR;
      }
      long col = number();
      if (col < 0) return fail(why, "descriptor T without a column");
      if (col > max_number) return fail(why, "descriptor T with a column out of range");
      // T needs a column of at least 1, whereas TL0 and TR0 are accepted as moves of zero columns.
      if (n.kind == FmtNode::T && col == 0) return fail(why, "descriptor T with column 0");
      n.w = static_cast<int>(col);
      return true;
    }
    case '/':
      n.kind = FmtNode::Slash;
      n.rep = rep > 0 ? static_cast<int>(rep) : 1;
      return true;
    case '$':
    case '\\':
      if (rep > 0) return fail(why, "a repeat count before $");
      n.kind = FmtNode::Dollar;
      return true;
    case ':':
      if (rep > 0) return fail(why, "a repeat count before ':'");
      n.kind = FmtNode::Colon;
      return true;
    case '\0':
      return fail(why, "missing ')' in the format");
    default:
      return fail(why, std::string("unsupported descriptor '") + t_[p_ - 1] + "' in the format");
    }
  }

  // Blanks inside quotes are kept, because t_ is read directly here without skip_blanks. A doubled
  // quote gives one quote character: 'it''s' yields it's.
  bool literal(FmtNode &n, std::string &why) {
    char q = t_[p_++];
    while (true) {
      if (p_ >= t_.size()) return fail(why, "a quoted text in the format is not closed");
      char c = t_[p_++];
      if (c == q) {
        if (p_ < t_.size() && t_[p_] == q) {
          n.lit += q;
          ++p_;
          continue;
        }
        return true;
      }
      n.lit += c;
    }
  }
};

bool contains_data(const std::vector<FmtNode> &v) {
  for (const auto &n : v)
    if (n.is_data() || (n.kind == FmtNode::Group && contains_data(n.kids))) return true;
  return false;
}

} // namespace

// revert is the index of the last top-level group, or 0 when there is none. For example, "(a,
// 2(i3), f5.1)" gives top = [A, Group, F] and revert = 1. format_output and formatted_read start
// again from that index when items remain after the format's end, and revert_has_data tells them
// whether that tail can take any item.
std::shared_ptr<const Format> parse_format(std::string_view text, std::string &why) {
  auto f = std::make_shared<Format>();
  why.clear();
  Parser p(text);
  if (!p.parse(*f, why)) return nullptr;
  f->revert = 0;
  for (int i = static_cast<int>(f->top.size()) - 1; i >= 0; --i)
    if (f->top[static_cast<std::size_t>(i)].kind == FmtNode::Group) {
      f->revert = i;
      break;
    }
  f->has_data = contains_data(f->top);
  std::vector<FmtNode> tail(f->top.begin() + f->revert, f->top.end());
  f->revert_has_data = contains_data(tail);
  return f;
}

std::shared_ptr<const Format> cached_format(std::string_view text, std::string &why) {
  struct Entry {
    std::shared_ptr<const Format> f;
    std::string why;
  };
  // Looked up by the text itself: no string is built for the lookup of every record.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // The transparent Hash together with std::equal_to<> lets find take the string_view directly.
  // The mutex serialises every lookup and insertion.
  static std::unordered_map<std::string, Entry, Hash, std::equal_to<>> cache;
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(text);
  if (it == cache.end()) {
    // The program's own formats are a few hundred; formats read from users' files could
    // grow the cache without end.
    if (cache.size() >= 4096) cache.clear();
    Entry e;
    // A failed parse is cached too, as a null pointer with its message, so a bad text is parsed
    // only once.
    e.f = parse_format(text, e.why);
    // Clearing the cache does not invalidate formats already handed out, because callers hold
    // their own shared_ptr to them.
    it = cache.emplace(std::string(text), std::move(e)).first;
  }
  // The stored message is copied out on every call, so a cached failure reports the same reason
  // each time it is asked for.
  why = it->second.why;
  return it->second.f;
}

} // namespace vok::rl
