#pragma once
// One-based, column-major arrays over std::vector, so that index arithmetic such as
// row = year - first + 1 reads as written. Bounds are asserted when VOK_CHECKED is set.
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <vector>

namespace vok {

#if defined(VOK_CHECKED)
// Checked whatever NDEBUG says: an index out of range stops with the place it happened.
[[noreturn]] inline void bounds_fail(const char *cond, const char *file, int line) {
  std::fprintf(stderr, "index out of range: %s at %s:%d\n", cond, file, line);
  std::abort();
}
#define VOK_BOUNDS(cond) ((cond) ? (void)0 : ::vok::bounds_fail(#cond, __FILE__, __LINE__))
#else
#define VOK_BOUNDS(cond) ((void)0)
#endif

// Vector indexed 1..n.
template <class T> class Vec {
public:
  Vec() = default;
  explicit Vec(int n, T fill = T()) : d_(static_cast<std::size_t>(n > 0 ? n : 0), fill) {}
  void assign(int n, T fill = T()) { d_.assign(static_cast<std::size_t>(n > 0 ? n : 0), fill); }
  void resize(int n, T fill = T()) { d_.resize(static_cast<std::size_t>(n > 0 ? n : 0), fill); }
  int size() const { return static_cast<int>(d_.size()); }
  T &operator()(int i) {
    VOK_BOUNDS(i >= 1 && i <= size());
    return d_[static_cast<std::size_t>(i - 1)];
  }
  const T &operator()(int i) const {
    VOK_BOUNDS(i >= 1 && i <= size());
    return d_[static_cast<std::size_t>(i - 1)];
  }
  T *data() { return d_.data(); }
  const T *data() const { return d_.data(); }
  std::vector<T> &raw() { return d_; }
  const std::vector<T> &raw() const { return d_; }

private:
  std::vector<T> d_;
};

// Matrix indexed (1..rows, 1..cols), column-major; rows() is its leading dimension.
template <class T> class Mat {
public:
  Mat() = default;
  Mat(int rows, int cols, T fill = T()) { assign(rows, cols, fill); }
  void assign(int rows, int cols, T fill = T()) {
    r_ = rows > 0 ? rows : 0;
    c_ = cols > 0 ? cols : 0;
    d_.assign(static_cast<std::size_t>(r_) * static_cast<std::size_t>(c_), fill);
  }
  int rows() const { return r_; }
  int cols() const { return c_; }
  T &operator()(int i, int j) {
    VOK_BOUNDS(i >= 1 && i <= r_ && j >= 1 && j <= c_);
    return d_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(r_) +
              static_cast<std::size_t>(i - 1)];
  }
  const T &operator()(int i, int j) const {
    VOK_BOUNDS(i >= 1 && i <= r_ && j >= 1 && j <= c_);
    return d_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(r_) +
              static_cast<std::size_t>(i - 1)];
  }
  // Start of column j (rows 1..rows() follow contiguously).
  T *col(int j) { return d_.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(r_); }
  const T *col(int j) const {
    return d_.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(r_);
  }
  T *data() { return d_.data(); }
  const T *data() const { return d_.data(); }

private:
  int r_ = 0, c_ = 0;
  std::vector<T> d_;
};

// Three-dimensional array indexed (1..n1, 1..n2, 1..n3), first index fastest.
template <class T> class Cube {
public:
  Cube() = default;
  Cube(int n1, int n2, int n3, T fill = T()) { assign(n1, n2, n3, fill); }
  void assign(int n1, int n2, int n3, T fill = T()) {
    n1_ = n1 > 0 ? n1 : 0;
    n2_ = n2 > 0 ? n2 : 0;
    n3_ = n3 > 0 ? n3 : 0;
    d_.assign(static_cast<std::size_t>(n1_) * n2_ * n3_, fill);
  }
  int n1() const { return n1_; }
  int n2() const { return n2_; }
  int n3() const { return n3_; }
  T &operator()(int i, int j, int k) {
    VOK_BOUNDS(i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && k >= 1 && k <= n3_);
    return d_[index(i, j, k)];
  }
  const T &operator()(int i, int j, int k) const {
    VOK_BOUNDS(i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && k >= 1 && k <= n3_);
    return d_[index(i, j, k)];
  }
  // Start of the column (.., j, k).
  T *col(int j, int k) { return d_.data() + index(1, j, k); }
  const T *col(int j, int k) const { return d_.data() + index(1, j, k); }

private:
  std::size_t index(int i, int j, int k) const {
    return (static_cast<std::size_t>(k - 1) * n2_ + static_cast<std::size_t>(j - 1)) * n1_ +
           static_cast<std::size_t>(i - 1);
  }
  int n1_ = 0, n2_ = 0, n3_ = 0;
  std::vector<T> d_;
};

} // namespace vok
