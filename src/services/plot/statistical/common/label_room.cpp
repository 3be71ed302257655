#include "services/plot/statistical/common/label_room.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korv::plot {

namespace {

constexpr std::int64_t kNoKey = std::numeric_limits<std::int64_t>::min();
// Boxes far past any page are filed at the grid's edge: they still compare
// by their own extent.
constexpr double kFarCell = 1e6;
// A box over more cells than this is compared one by one instead.
constexpr std::int64_t kWideCells = 256;

bool crosses(double ax0, double ay0, double ax1, double ay1, double bx0, double by0, double bx1,
             double by1) noexcept {
  return bx0 < ax1 && ax0 < bx1 && by0 < ay1 && ay0 < by1;
}

std::uint64_t mix(std::int64_t cx, std::int64_t cy) noexcept {
  std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(cy) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
  return h ^ (h >> 29);
}

std::int64_t key_of(std::int64_t cx, std::int64_t cy) noexcept { return (cx << 32) ^ (cy & 0xffffffff); }

bool finite_box(double x0, double y0, double x1, double y1) noexcept {
  return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
}

}  // namespace

LabelRoom::LabelRoom(double cell) : cell_(cell > 1.0 && std::isfinite(cell) ? cell : 32.0) {}

std::int64_t LabelRoom::cell_of(double v) const noexcept {
  return static_cast<std::int64_t>(std::floor(std::clamp(v / cell_, -kFarCell, kFarCell)));
}

std::int32_t LabelRoom::head(std::int64_t cx, std::int64_t cy) const noexcept {
  if (keys_.empty()) return -1;
  const std::int64_t key = key_of(cx, cy);
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t i = mix(cx, cy) & mask;; i = (i + 1) & mask) {
    if (keys_[i] == key) return heads_[i];
    if (keys_[i] == kNoKey) return -1;
  }
}

bool LabelRoom::free(double x0, double y0, double x1, double y1, double pad) const noexcept {
  if (!finite_box(x0, y0, x1, y1)) return false;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  if (!(pad >= 0.0)) pad = 0.0;
  x0 -= pad, y0 -= pad, x1 += pad, y1 += pad;
  for (const std::uint32_t w : wide_) {
    const Box& b = boxes_[w];
    if (crosses(x0, y0, x1, y1, b.x0, b.y0, b.x1, b.y1)) return false;
  }
  const std::int64_t cx0 = cell_of(x0), cx1 = cell_of(x1), cy0 = cell_of(y0), cy1 = cell_of(y1);
  if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kWideCells) {
    for (const Box& b : boxes_) {
      if (crosses(x0, y0, x1, y1, b.x0, b.y0, b.x1, b.y1)) return false;
    }
    return true;
  }
  for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
    for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
      for (std::int32_t l = head(cx, cy); l >= 0; l = links_[static_cast<std::size_t>(l)].next) {
        const Box& b = boxes_[links_[static_cast<std::size_t>(l)].box];
        if (crosses(x0, y0, x1, y1, b.x0, b.y0, b.x1, b.y1)) return false;
      }
    }
  }
  return true;
}

void LabelRoom::file(std::uint32_t box) {
  const Box& b = boxes_[box];
  const std::int64_t cx0 = cell_of(b.x0), cx1 = cell_of(b.x1), cy0 = cell_of(b.y0), cy1 = cell_of(b.y1);
  if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kWideCells) {
    wide_.push_back(box);
    return;
  }
  for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
    for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
      if (2 * (used_ + 1) > keys_.size()) {
        // grow the table, refiling every cell's head
        std::vector<std::int64_t> old_keys(std::max<std::size_t>(64, keys_.size() * 2), kNoKey);
        std::vector<std::int32_t> old_heads(old_keys.size(), -1);
        old_keys.swap(keys_);
        old_heads.swap(heads_);
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t i = 0; i < old_keys.size(); ++i) {
          if (old_keys[i] == kNoKey) continue;
          const std::int64_t k = old_keys[i];
          const std::int64_t kx = k >> 32, ky = static_cast<std::int32_t>(k & 0xffffffff);
          std::size_t j = mix(kx, ky) & mask;
          while (keys_[j] != kNoKey) j = (j + 1) & mask;
          keys_[j] = k;
          heads_[j] = old_heads[i];
        }
      }
      const std::int64_t key = key_of(cx, cy);
      const std::size_t mask = keys_.size() - 1;
      std::size_t i = mix(cx, cy) & mask;
      while (keys_[i] != kNoKey && keys_[i] != key) i = (i + 1) & mask;
      if (keys_[i] == kNoKey) {
        keys_[i] = key;
        heads_[i] = -1;
        ++used_;
      }
      links_.push_back({box, heads_[i]});
      heads_[i] = static_cast<std::int32_t>(links_.size() - 1);
    }
  }
}

void LabelRoom::hold(double x0, double y0, double x1, double y1) {
  if (!finite_box(x0, y0, x1, y1)) return;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  boxes_.push_back({x0, y0, x1, y1});
  file(static_cast<std::uint32_t>(boxes_.size() - 1));
}

bool LabelRoom::take(double x0, double y0, double x1, double y1, double pad) {
  if (!free(x0, y0, x1, y1, pad)) {
    ++refused_;
    return false;
  }
  hold(x0, y0, x1, y1);
  return true;
}

}  // namespace korv::plot
