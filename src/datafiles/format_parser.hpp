#pragma once
// Format texts parsed into trees of edit descriptors. A format is parsed once and cached
// by its text; repeat counts stay counts (a "15000i10" is one node).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vok::rl {

struct FmtNode {
  enum Kind {
    I,      // Iw[.m]
    F,      // Fw.d
    E,      // Ew.d[Ee]
    A,      // A[w]  (w < 0: the item's own length)
    X,      // nX    (count in w)
    T,      // Tn    (column in w)
    TL,     // TLn
    TR,     // TRn
    Slash,  // /     (record end)
    Dollar, // $     (no record end at the end of the statement)
    Colon,  // :     (stop when no item is left)
    Lit,    // 'text'
    Group   // r( ... )
  };
  Kind kind = Lit;
  int rep = 1;
  int w = -1;
  int d = -1;
  int e = -1; // I: minimum digits; E: exponent digits
  std::string lit;
  std::vector<FmtNode> kids;

  bool is_data() const { return kind == I || kind == F || kind == E || kind == A; }
};

struct Format {
  std::vector<FmtNode> top;
  int revert = 0;        // index in `top` where reversion starts (the last group, or 0)
  bool has_data = false; // any data descriptor at all
  bool revert_has_data = false;
};

// Parses `text`; on failure returns nullptr and sets `why`.
std::shared_ptr<const Format> parse_format(std::string_view text, std::string &why);

// Cached parse (also caches failures).
std::shared_ptr<const Format> cached_format(std::string_view text, std::string &why);

} // namespace vok::rl
