/*
 * Flags the elements that an edit script drops from one integer sequence or adds from the other,
 * keeping a common subsequence. Compare strips equal ends off a box, asks FindSplit for a point to
 * cut it at, and treats both parts alike until one sequence runs out and the rest of the other is
 * flagged. The diagonal arrays are shared by all the searches, which works because FindSplit has
 * returned before Compare recurses.
 */
#include "preview/shortest_edit.h"

#include <algorithm>
#include <limits>

namespace ts2 {
namespace {

constexpr int kMinTooExpensive = 4096;

// Where a box is cut; each flag, when true, forbids the search of that part to give up at the cost
// limit.
template <typename T>
struct Split {
  T x_mid = 0;
  T y_mid = 0;
  bool low_minimal = true;
  bool high_minimal = true;
};

template <typename T>
class EditSearch {
 public:
  EditSearch(const std::vector<T>& xs, const std::vector<T>& ys)
      : xv_(xs.data()), yv_(ys.data()) {
    const auto x_size = static_cast<T>(xs.size());
    const auto y_size = static_cast<T>(ys.size());
    // One slot per diagonal plus a spare at each end for sentinels: 2 and 2 elements give 7 slots,
    // indexed -3 to 3 through fd_ and bd_. The sum is formed in T and must fit it.
    T diagonals = static_cast<T>(x_size + y_size + 3);
    forward_.assign(static_cast<std::size_t>(diagonals), 0);
    backward_.assign(static_cast<std::size_t>(diagonals), 0);
    fd_ = forward_.data() + y_size + 1;
    bd_ = backward_.data() + y_size + 1;
    T too_expensive = 1;
    // One doubling per base 4 digit: 1,000,000 diagonals have 10 digits and give 1024, so the
    // floor of 4096 applies; 16,777,216 give 8192.
    for (; diagonals != 0; diagonals >>= 2) too_expensive <<= 1;
    too_expensive_ = std::max(static_cast<T>(kMinTooExpensive), too_expensive);
    flags_.x_changed.assign(xs.size(), 0);
    flags_.y_changed.assign(ys.size(), 0);
  }

  // Moves the flags out, so an object serves for one run.
  EditFlags Run() {
    Compare(0, static_cast<T>(flags_.x_changed.size()), 0,
            static_cast<T>(flags_.y_changed.size()), false);
    return std::move(flags_);
  }

 private:
  bool Equal(T x, T y) const { return xv_[x] == yv_[y]; }

  // Finds the middle snake of the box [xoff, xlim) x [yoff, ylim), searching from both corners
  // at once; diagonal d holds the points with x - y == d.
  Split<T> FindSplit(T xoff, T xlim, T yoff, T ylim,
                  bool find_minimal) {
    T* const fd = fd_;
    T* const bd = bd_;
    const T dmin = xoff - ylim;
    const T dmax = xlim - yoff;
    const T fmid = xoff - yoff;
    const T bmid = xlim - ylim;
    T fmin = fmid;
    T fmax = fmid;
    T bmin = bmid;
    T bmax = bmid;
    // Each round flips the parity of both searches' diagonals, so they can meet in the forward
    // half only when this difference is odd, and in the backward half only when it is even.
    const bool odd = ((fmid - bmid) & 1) != 0;
    fd[fmid] = xoff;
    bd[bmid] = xlim;
    for (T cost = 1;; ++cost) {
      // One more edit from the top left.
      if (fmin > dmin) {
        // The sentinel loses the comparison below, so a stale value from an earlier call is not
        // used. At the box's edge the range shrinks instead, which keeps its parity in step with
        // cost.
        fd[--fmin - 1] = -1;
      } else {
        ++fmin;
      }
      if (fmax < dmax) {
        fd[++fmax + 1] = -1;
      } else {
        --fmax;
      }
      for (T d = fmax; d >= fmin; d -= 2) {
        const T tlo = fd[d - 1];
        const T thi = fd[d + 1];
        // From d + 1 a y element is added at the same x; from d - 1 an x element is dropped, also
        // on a tie.
        const T x0 = tlo < thi ? thi : tlo + 1;
        T x = x0;
        T y = x0 - d;
        while (x < xlim && y < ylim && Equal(x, y)) {
          ++x;
          ++y;
        }
        fd[d] = x;
        if (odd && bmin <= d && d <= bmax && bd[d] <= x) return {x, y, true, true};
      }
      // One more edit from the bottom right.
      if (bmin > dmin) {
        bd[--bmin - 1] = std::numeric_limits<T>::max();
      } else {
        ++bmin;
      }
      if (bmax < dmax) {
        bd[++bmax + 1] = std::numeric_limits<T>::max();
      } else {
        --bmax;
      }
      for (T d = bmax; d >= bmin; d -= 2) {
        const T tlo = bd[d - 1];
        const T thi = bd[d + 1];
        const T x0 = tlo < thi ? tlo : thi - 1;
        T x = x0;
        T y = x0 - d;
        while (xoff < x && yoff < y && Equal(x - 1, y - 1)) {
          --x;
          --y;
        }
        bd[d] = x;
        if (!odd && fmin <= d && d <= fmax && x <= fd[d]) return {x, y, true, true};
      }
      if (find_minimal || cost < too_expensive_) continue;
      return BestSoFar(xoff, xlim, yoff, ylim, fmin, fmax, bmin, bmax);
    }
  }

  // Gives up on the shortest script: the forward diagonal that got furthest, or the backward
  // one, whichever got further from its corner.
  Split<T> BestSoFar(T xoff, T xlim, T yoff, T ylim,
                  T fmin, T fmax, T bmin, T bmax) const {
    T fxybest = -1;
    T fxbest = 0;
    for (T d = fmax; d >= fmin; d -= 2) {
      // A step can overrun the box, so the point is pulled back along its diagonal before x + y is
      // compared as progress.
      T x = std::min(fd_[d], xlim);
      T y = x - d;
      if (ylim < y) {
        x = ylim + d;
        y = ylim;
      }
      if (fxybest < x + y) {
        fxybest = x + y;
        fxbest = x;
      }
    }
    T bxybest = std::numeric_limits<T>::max();
    T bxbest = 0;
    for (T d = bmax; d >= bmin; d -= 2) {
      T x = std::max(xoff, bd_[d]);
      T y = x - d;
      if (y < yoff) {
        x = yoff + d;
        y = yoff;
      }
      if (x + y < bxybest) {
        bxybest = x + y;
        bxbest = x;
      }
    }
    // The part already crossed was reached within the limit, so it is searched fully; the other
    // part may give up again. A tie goes to the backward search.
    if ((xlim + ylim) - bxybest < fxybest - (xoff + yoff)) {
      return {fxbest, fxybest - fxbest, true, false};
    }
    return {bxbest, bxybest - bxbest, false, true};
  }

  void Compare(T xoff, T xlim, T yoff, T ylim,
               bool find_minimal) {
    while (true) {
      // FindSplit starts at cost 1 without following equal elements from the corners, so both ends
      // must differ by then.
      while (xoff < xlim && yoff < ylim && Equal(xoff, yoff)) {
        ++xoff;
        ++yoff;
      }
      while (xoff < xlim && yoff < ylim && Equal(xlim - 1, ylim - 1)) {
        --xlim;
        --ylim;
      }
      if (xoff == xlim) {
        for (; yoff < ylim; ++yoff) flags_.y_changed[static_cast<std::size_t>(yoff)] = 1;
        return;
      }
      if (yoff == ylim) {
        for (; xoff < xlim; ++xoff) flags_.x_changed[static_cast<std::size_t>(xoff)] = 1;
        return;
      }
      // For xs 1 2 and ys 2 1 the split is (1, 0): the low part flags the 1 of xs, the high part
      // keeps the 2 and flags the 1 of ys.
      const Split<T> split = FindSplit(xoff, xlim, yoff, ylim, find_minimal);
      // The smaller half by recursion, the larger by looping, so the depth stays logarithmic.
      if ((split.x_mid - xoff) + (split.y_mid - yoff) < (xlim - split.x_mid) + (ylim - split.y_mid)) {
        Compare(xoff, split.x_mid, yoff, split.y_mid, split.low_minimal);
        xoff = split.x_mid;
        yoff = split.y_mid;
        find_minimal = split.high_minimal;
      } else {
        Compare(split.x_mid, xlim, split.y_mid, ylim, split.high_minimal);
        xlim = split.x_mid;
        ylim = split.y_mid;
        find_minimal = split.low_minimal;
      }
    }
  }

  const T* xv_;
  const T* yv_;
  std::vector<T> forward_;
  std::vector<T> backward_;
  T* fd_ = nullptr;
  T* bd_ = nullptr;
  T too_expensive_ = static_cast<T>(kMinTooExpensive);
  EditFlags flags_;
};

}  // namespace

EditFlags ShortestEdit(const std::vector<std::int64_t>& xs, const std::vector<std::int64_t>& ys) {
  return EditSearch<std::int64_t>(xs, ys).Run();
}

EditFlags ShortestEdit(const std::vector<std::int32_t>& xs, const std::vector<std::int32_t>& ys) {
  return EditSearch<std::int32_t>(xs, ys).Run();
}

}  // namespace ts2
