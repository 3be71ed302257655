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
// Boxes compared for one question before the raster answers it.
constexpr std::size_t kScanBudget = 256;
// Pixels past this are filed at the raster's edge, as far cells are.
constexpr double kFarPixel = 32.0 * kFarCell;

std::int64_t pixel_of(double v) noexcept { return static_cast<std::int64_t>(std::floor(std::clamp(v, -kFarPixel, kFarPixel))); }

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
  std::size_t compared = 0;
  for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
    for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
      for (std::int32_t l = head(cx, cy); l >= 0; l = links_[static_cast<std::size_t>(l)].next) {
        if (++compared > kScanBudget) return !painted(x0, y0, x1, y1);
        const Box& b = boxes_[links_[static_cast<std::size_t>(l)].box];
        if (crosses(x0, y0, x1, y1, b.x0, b.y0, b.x1, b.y1)) return false;
      }
    }
  }
  return true;
}

const LabelRoom::Tile* LabelRoom::tile(std::int64_t tx, std::int64_t ty) const noexcept {
  if (tile_keys_.empty()) return nullptr;
  const std::int64_t key = key_of(tx, ty);
  const std::size_t mask = tile_keys_.size() - 1;
  for (std::size_t i = mix(tx, ty) & mask;; i = (i + 1) & mask) {
    if (tile_keys_[i] == key) return &tiles_[tile_at_[i]];
    if (tile_keys_[i] == kNoKey) return nullptr;
  }
}

LabelRoom::Tile& LabelRoom::tile_for(std::int64_t tx, std::int64_t ty) {
  if (2 * (tiles_.size() + 1) > tile_keys_.size()) {
    std::vector<std::int64_t> keys(std::max<std::size_t>(64, tile_keys_.size() * 2), kNoKey);
    std::vector<std::uint32_t> at(keys.size(), 0);
    const std::size_t mask = keys.size() - 1;
    for (std::size_t i = 0; i < tile_keys_.size(); ++i) {
      if (tile_keys_[i] == kNoKey) continue;
      const std::int64_t k = tile_keys_[i];
      std::size_t j = mix(k >> 32, static_cast<std::int32_t>(k & 0xffffffff)) & mask;
      while (keys[j] != kNoKey) j = (j + 1) & mask;
      keys[j] = k;
      at[j] = tile_at_[i];
    }
    tile_keys_.swap(keys);
    tile_at_.swap(at);
  }
  const std::int64_t key = key_of(tx, ty);
  const std::size_t mask = tile_keys_.size() - 1;
  std::size_t i = mix(tx, ty) & mask;
  while (tile_keys_[i] != kNoKey && tile_keys_[i] != key) i = (i + 1) & mask;
  if (tile_keys_[i] == kNoKey) {
    tile_keys_[i] = key;
    tile_at_[i] = static_cast<std::uint32_t>(tiles_.size());
    tiles_.push_back(Tile{});
  }
  return tiles_[tile_at_[i]];
}

namespace {
// The bits of pixels a..b (inclusive, within one tile row of 32) of a tile
// whose first pixel is `base`.
std::uint32_t row_bits(std::int64_t a, std::int64_t b, std::int64_t base) noexcept {
  const int lo = static_cast<int>(std::max<std::int64_t>(a - base, 0));
  const int hi = static_cast<int>(std::min<std::int64_t>(b - base, 31));
  if (hi < lo) return 0;
  const std::uint32_t upto = hi == 31 ? ~0u : (1u << (hi + 1)) - 1u;
  return upto & ~((1u << lo) - 1u);
}
// Tiles of 32 px, floor division.
std::int64_t tile_of(std::int64_t px) noexcept { return px >= 0 ? px / 32 : -((-px + 31) / 32); }
}  // namespace

// Every pixel whose square the box reaches, edges included: a box that
// crosses another has a point inside both, and that point's pixel is painted
// by the one and looked at for the other.
void LabelRoom::paint(double x0, double y0, double x1, double y1) {
  const std::int64_t px0 = pixel_of(x0), px1 = pixel_of(x1), py0 = pixel_of(y0), py1 = pixel_of(y1);
  for (std::int64_t ty = tile_of(py0); ty <= tile_of(py1); ++ty)
    for (std::int64_t tx = tile_of(px0); tx <= tile_of(px1); ++tx) {
      Tile& t = tile_for(tx, ty);
      const std::uint32_t bits = row_bits(px0, px1, tx * 32);
      const std::int64_t r0 = std::max(py0 - ty * 32, std::int64_t{0}), r1 = std::min(py1 - ty * 32, std::int64_t{31});
      for (std::int64_t r = r0; r <= r1; ++r) t[static_cast<std::size_t>(r)] |= bits;
    }
}

bool LabelRoom::painted(double x0, double y0, double x1, double y1) const noexcept {
  const std::int64_t px0 = pixel_of(x0), px1 = pixel_of(x1), py0 = pixel_of(y0), py1 = pixel_of(y1);
  for (std::int64_t ty = tile_of(py0); ty <= tile_of(py1); ++ty)
    for (std::int64_t tx = tile_of(px0); tx <= tile_of(px1); ++tx) {
      const Tile* t = tile(tx, ty);
      if (!t) continue;
      const std::uint32_t bits = row_bits(px0, px1, tx * 32);
      const std::int64_t r0 = std::max(py0 - ty * 32, std::int64_t{0}), r1 = std::min(py1 - ty * 32, std::int64_t{31});
      for (std::int64_t r = r0; r <= r1; ++r)
        if ((*t)[static_cast<std::size_t>(r)] & bits) return true;
    }
  return false;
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
  const std::size_t before = wide_.size();
  file(static_cast<std::uint32_t>(boxes_.size() - 1));
  // (wide boxes are always compared one by one)
  if (wide_.size() == before) paint(x0, y0, x1, y1);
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
