#include "preview/shortest_edit.h"

#include <algorithm>
#include <limits>

namespace ts2 {
namespace {

constexpr std::int64_t kMinTooExpensive = 4096;

struct Split {
  std::int64_t x_mid = 0;
  std::int64_t y_mid = 0;
  bool low_minimal = true;
  bool high_minimal = true;
};

class EditSearch {
 public:
  EditSearch(const std::vector<std::int64_t>& xs, const std::vector<std::int64_t>& ys)
      : xv_(xs.data()), yv_(ys.data()) {
    const auto x_size = static_cast<std::int64_t>(xs.size());
    const auto y_size = static_cast<std::int64_t>(ys.size());
    std::int64_t diagonals = x_size + y_size + 3;
    forward_.assign(static_cast<std::size_t>(diagonals), 0);
    backward_.assign(static_cast<std::size_t>(diagonals), 0);
    fd_ = forward_.data() + y_size + 1;
    bd_ = backward_.data() + y_size + 1;
    std::int64_t too_expensive = 1;
    for (; diagonals != 0; diagonals >>= 2) too_expensive <<= 1;
    too_expensive_ = std::max(kMinTooExpensive, too_expensive);
    flags_.x_changed.assign(xs.size(), 0);
    flags_.y_changed.assign(ys.size(), 0);
  }

  EditFlags Run() {
    Compare(0, static_cast<std::int64_t>(flags_.x_changed.size()), 0,
            static_cast<std::int64_t>(flags_.y_changed.size()), false);
    return std::move(flags_);
  }

 private:
  bool Equal(std::int64_t x, std::int64_t y) const { return xv_[x] == yv_[y]; }

  // Finds the middle snake of the box [xoff, xlim) x [yoff, ylim), searching from both corners
  // at once; diagonal d holds the points with x - y == d.
  Split FindSplit(std::int64_t xoff, std::int64_t xlim, std::int64_t yoff, std::int64_t ylim,
                  bool find_minimal) {
    std::int64_t* const fd = fd_;
    std::int64_t* const bd = bd_;
    const std::int64_t dmin = xoff - ylim;
    const std::int64_t dmax = xlim - yoff;
    const std::int64_t fmid = xoff - yoff;
    const std::int64_t bmid = xlim - ylim;
    std::int64_t fmin = fmid;
    std::int64_t fmax = fmid;
    std::int64_t bmin = bmid;
    std::int64_t bmax = bmid;
    const bool odd = ((fmid - bmid) & 1) != 0;
    fd[fmid] = xoff;
    bd[bmid] = xlim;
    for (std::int64_t cost = 1;; ++cost) {
      // One more edit from the top left.
      if (fmin > dmin) {
        fd[--fmin - 1] = -1;
      } else {
        ++fmin;
      }
      if (fmax < dmax) {
        fd[++fmax + 1] = -1;
      } else {
        --fmax;
      }
      for (std::int64_t d = fmax; d >= fmin; d -= 2) {
        const std::int64_t tlo = fd[d - 1];
        const std::int64_t thi = fd[d + 1];
        const std::int64_t x0 = tlo < thi ? thi : tlo + 1;
        std::int64_t x = x0;
        std::int64_t y = x0 - d;
        while (x < xlim && y < ylim && Equal(x, y)) {
          ++x;
          ++y;
        }
        fd[d] = x;
        if (odd && bmin <= d && d <= bmax && bd[d] <= x) return {x, y, true, true};
      }
      // One more edit from the bottom right.
      if (bmin > dmin) {
        bd[--bmin - 1] = std::numeric_limits<std::int64_t>::max();
      } else {
        ++bmin;
      }
      if (bmax < dmax) {
        bd[++bmax + 1] = std::numeric_limits<std::int64_t>::max();
      } else {
        --bmax;
      }
      for (std::int64_t d = bmax; d >= bmin; d -= 2) {
        const std::int64_t tlo = bd[d - 1];
        const std::int64_t thi = bd[d + 1];
        const std::int64_t x0 = tlo < thi ? tlo : thi - 1;
        std::int64_t x = x0;
        std::int64_t y = x0 - d;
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
  Split BestSoFar(std::int64_t xoff, std::int64_t xlim, std::int64_t yoff, std::int64_t ylim,
                  std::int64_t fmin, std::int64_t fmax, std::int64_t bmin, std::int64_t bmax) const {
    std::int64_t fxybest = -1;
    std::int64_t fxbest = 0;
    for (std::int64_t d = fmax; d >= fmin; d -= 2) {
      std::int64_t x = std::min(fd_[d], xlim);
      std::int64_t y = x - d;
      if (ylim < y) {
        x = ylim + d;
        y = ylim;
      }
      if (fxybest < x + y) {
        fxybest = x + y;
        fxbest = x;
      }
    }
    std::int64_t bxybest = std::numeric_limits<std::int64_t>::max();
    std::int64_t bxbest = 0;
    for (std::int64_t d = bmax; d >= bmin; d -= 2) {
      std::int64_t x = std::max(xoff, bd_[d]);
      std::int64_t y = x - d;
      if (y < yoff) {
        x = yoff + d;
        y = yoff;
      }
      if (x + y < bxybest) {
        bxybest = x + y;
        bxbest = x;
      }
    }
    if ((xlim + ylim) - bxybest < fxybest - (xoff + yoff)) {
      return {fxbest, fxybest - fxbest, true, false};
    }
    return {bxbest, bxybest - bxbest, false, true};
  }

  void Compare(std::int64_t xoff, std::int64_t xlim, std::int64_t yoff, std::int64_t ylim,
               bool find_minimal) {
    while (true) {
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
      const Split split = FindSplit(xoff, xlim, yoff, ylim, find_minimal);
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

  const std::int64_t* xv_;
  const std::int64_t* yv_;
  std::vector<std::int64_t> forward_;
  std::vector<std::int64_t> backward_;
  std::int64_t* fd_ = nullptr;
  std::int64_t* bd_ = nullptr;
  std::int64_t too_expensive_ = kMinTooExpensive;
  EditFlags flags_;
};

}  // namespace

EditFlags ShortestEdit(const std::vector<std::int64_t>& xs, const std::vector<std::int64_t>& ys) {
  return EditSearch(xs, ys).Run();
}

}  // namespace ts2
