/*
 * Keeps rectangles on a page and answers whether a new one crosses them. take() asks free() and
 * then calls hold(), which files the box on the grid cells it covers and paints its pixels into a
 * bit raster; a box over too many cells goes to a wide list instead. scan() compares a query with
 * the wide boxes, then with those on its cells, up to a budget, past which the raster answers.
 */
#include "services/plot/statistical/common/label_room.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korv::plot {

namespace {

// Marks an empty slot. Cell and tile coordinates are clamped to a million either way, so key_of()
// cannot produce this value, which would need cx = -2^31.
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

// Clamped before the cast, as converting a double outside the integer's range is undefined; floor
// puts -0.5 in pixel -1.
std::int64_t pixel_of(double v) noexcept { return static_cast<std::int64_t>(std::floor(std::clamp(v, -kFarPixel, kFarPixel))); }

bool crosses(double ax0, double ay0, double ax1, double ay1, double bx0, double by0, double bx1,
             double by1) noexcept {
  // Strict comparisons: boxes that share just an edge, such as 0..10 and 10..20, do not cross.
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

// Linear probing. The size is a power of two, so the mask wraps the index, and at() keeps at least
// half the slots empty, so the loop ends even when the cell is absent.
const std::int32_t* LabelRoom::CellTable::find(std::int64_t cx, std::int64_t cy) const noexcept {
  if (keys_.empty()) return nullptr;
  const std::int64_t key = key_of(cx, cy);
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t i = mix(cx, cy) & mask;; i = (i + 1) & mask) {
    if (keys_[i] == key) return &values_[i];
    if (keys_[i] == kNoKey) return nullptr;
  }
}

std::int32_t& LabelRoom::CellTable::at(std::int64_t cx, std::int64_t cy, std::int32_t fresh, bool& added) {
  if (2 * (used_ + 1) > keys_.size()) {
    // grow the table, refiling every cell
    std::vector<std::int64_t> keys(std::max<std::size_t>(64, keys_.size() * 2), kNoKey);
    std::vector<std::int32_t> values(keys.size(), -1);
    const std::size_t mask = keys.size() - 1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == kNoKey) continue;
      const std::int64_t k = keys_[i];
      // The low half is sign-extended to recover the y that mix() was given before; otherwise a
      // cell with negative y would move to a slot where find() does not look.
      std::size_t j = mix(k >> 32, static_cast<std::int32_t>(k & 0xffffffff)) & mask;
      while (keys[j] != kNoKey) j = (j + 1) & mask;
      keys[j] = k;
      values[j] = values_[i];
    }
    keys_.swap(keys);
    values_.swap(values);
  }
  const std::int64_t key = key_of(cx, cy);
  const std::size_t mask = keys_.size() - 1;
  std::size_t i = mix(cx, cy) & mask;
  while (keys_[i] != kNoKey && keys_[i] != key) i = (i + 1) & mask;
  added = keys_[i] == kNoKey;
  if (added) {
    keys_[i] = key;
    values_[i] = fresh;
    ++used_;
  }
  return values_[i];
}

// True means the answer is complete: visit stopped the walk or the candidates ran out. A box filed
// on several cells can be visited repeatedly, so visit must tolerate repeats.
template <class Visit>
bool LabelRoom::scan(double x0, double y0, double x1, double y1, Visit&& visit) const noexcept {
  // Wide boxes are not in the raster, so they are compared first and outside the budget; the
  // fallback would otherwise miss them.
  for (const std::uint32_t w : wide_)
    if (visit(boxes_[w])) return true;
  const std::int64_t cx0 = cell_of(x0), cx1 = cell_of(x1), cy0 = cell_of(y0), cy1 = cell_of(y1);
  if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kWideCells) {
    for (const Box& b : boxes_)
      if (visit(b)) return true;
    return true;
  }
  std::size_t compared = 0;
  for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
    for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
      const std::int32_t* first = heads_.find(cx, cy);
      for (std::int32_t l = first ? *first : -1; l >= 0; l = links_[static_cast<std::size_t>(l)].next) {
        // Counts links, not boxes: a box met on three cells costs three. The 257th link gives up.
        if (++compared > kScanBudget) return false;
        if (visit(boxes_[links_[static_cast<std::size_t>(l)].box])) return true;
      }
    }
  }
  return true;
}

bool LabelRoom::free(double x0, double y0, double x1, double y1, double pad) const noexcept {
  if (!finite_box(x0, y0, x1, y1)) return false;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  if (!(pad >= 0.0)) pad = 0.0;
  x0 -= pad, y0 -= pad, x1 += pad, y1 += pad;
  bool met = false;
  const bool read = scan(x0, y0, x1, y1, [&](const Box& b) {
    return met = crosses(x0, y0, x1, y1, b.x0, b.y0, b.x1, b.y1);
  });
  // past the lookup budget the raster answers
  return read ? !met : !painted(x0, y0, x1, y1);
}

double LabelRoom::most_shared(double x0, double y0, double x1, double y1) const noexcept {
  if (!finite_box(x0, y0, x1, y1)) return 1.0;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  const double area = (x1 - x0) * (y1 - y0);
  double most = 0.0;
  // The visitor keeps returning false because the largest share needs the whole walk. Squares
  // 0..10 and 8..12 overlap by 2 x 2, and 4 over the smaller area, 16, gives 0.25.
  const bool read = scan(x0, y0, x1, y1, [&](const Box& b) {
    const double w = std::min(x1, b.x1) - std::max(x0, b.x0), h = std::min(y1, b.y1) - std::max(y0, b.y0);
    if (!(w > 0.0 && h > 0.0)) return false;
    const double smaller = std::min(area, (b.x1 - b.x0) * (b.y1 - b.y0));
    most = std::max(most, smaller > 0.0 ? std::min(w * h / smaller, 1.0) : 1.0);
    return false;
  });
  // An unpainted query crosses no filed box, so most is then the wide boxes' share and complete. A
  // painted one answers 1, as its overlap was not fully measured.
  return read || !painted(x0, y0, x1, y1) ? most : 1.0;
}

namespace {
// The bits of pixels a..b (inclusive, within one tile row of 32) of a tile
// whose first pixel is `base`.
std::uint32_t row_bits(std::int64_t a, std::int64_t b, std::int64_t base) noexcept {
  // Clips to this tile: pixels 30..35 give bits 30 and 31 for base 0, and bits 0 to 3 for base 32.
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
      bool added = false;
      // The index the next tile will get is offered as the fresh value, so a push must follow
      // whenever added is true. The tile reference is taken after that push, which may move the
      // vector.
      const std::int32_t at = tile_at_.at(tx, ty, static_cast<std::int32_t>(tiles_.size()), added);
      if (added) tiles_.push_back(Tile{});
      Tile& t = tiles_[static_cast<std::size_t>(at)];
      const std::uint32_t bits = row_bits(px0, px1, tx * 32);
      const std::int64_t r0 = std::max(py0 - ty * 32, std::int64_t{0}), r1 = std::min(py1 - ty * 32, std::int64_t{31});
      for (std::int64_t r = r0; r <= r1; ++r) t[static_cast<std::size_t>(r)] |= bits;
    }
}

bool LabelRoom::painted(double x0, double y0, double x1, double y1) const noexcept {
  // Must round to pixels as paint() does, both ends included. A box ending at 10 and a query
  // starting at 10 meet in pixel 10, so the raster can refuse what crosses() allows.
  const std::int64_t px0 = pixel_of(x0), px1 = pixel_of(x1), py0 = pixel_of(y0), py1 = pixel_of(y1);
  for (std::int64_t ty = tile_of(py0); ty <= tile_of(py1); ++ty)
    for (std::int64_t tx = tile_of(px0); tx <= tile_of(px1); ++tx) {
      const std::int32_t* at = tile_at_.find(tx, ty);
      if (!at) continue;
      const Tile* t = &tiles_[static_cast<std::size_t>(*at)];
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
      bool added = false;
      std::int32_t& head = heads_.at(cx, cy, -1, added);
      // The new link stores the old head (-1 for a new cell, which ends the list) before the head
      // moves to it.
      links_.push_back({box, head});
      head = static_cast<std::int32_t>(links_.size() - 1);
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

// The pad widens the question, not the stored box: beside a box ending at 10, with pad 1, one
// starting at 11 is accepted and one at 10.5 refused.
bool LabelRoom::take(double x0, double y0, double x1, double y1, double pad) {
  if (!free(x0, y0, x1, y1, pad)) {
    ++refused_;
    return false;
  }
  hold(x0, y0, x1, y1);
  return true;
}

}  // namespace korv::plot
