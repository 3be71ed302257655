#include "services/data/dframe/mod.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sync/parallel.hpp"
#include "services/common/parallel_tuning.hpp"
#include "platform/errors.hpp"
#include "services/data/dframe/series.hpp"

namespace korv::data {

Column Column::num(std::vector<double> v) {
  Column c;
  c.kind_ = ColKind::Num;
  c.num_ = std::make_shared<const std::vector<double>>(std::move(v));
  return c;
}

Column Column::boolean(std::vector<std::uint8_t> v) {
  Column c;
  c.kind_ = ColKind::Bool;
  c.num_.reset();
  c.bool_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(v));
  return c;
}

Column Column::text(TextData t) {
  Column c;
  c.kind_ = ColKind::Text;
  c.num_.reset();
  c.text_ = std::make_shared<const TextData>(std::move(t));
  return c;
}

Column Column::text_owned(std::vector<std::string> v) {
  // One store for the characters, so each value is a view into it.
  auto store = std::make_shared<std::vector<std::string>>(std::move(v));
  TextData t;
  t.values.reserve(store->size());
  for (const std::string& s : *store) t.values.emplace_back(s);
  t.keep.push_back(std::move(store));
  return text(std::move(t));
}

std::size_t Column::size() const noexcept {
  switch (kind_) {
    case ColKind::Num: return num_->size();
    case ColKind::Bool: return bool_->size();
    case ColKind::Text: return text_->values.size();
  }
  return 0;
}

const char* Column::dtype() const noexcept {
  switch (kind_) {
    case ColKind::Num: return "float64";
    case ColKind::Text: return "object";
    case ColKind::Bool: return "bool";
  }
  return "float64";
}

const Column& column_by_name(const FrameData& f, std::string_view name) {
  auto it = f.columns.find(std::string(name));
  if (it == f.columns.end()) throw KeyError("no column '" + std::string(name) + "'");
  return it->second;
}

namespace {

// dst[j*n + i] = get(i) for every copy j, in parallel over copies and
// stretches: a plain copy where the source covers all n rows.
template <class T, class Get>
void tile_into(std::vector<T>& dst, const T* src, std::size_t have, std::size_t n, std::size_t times, Get&& get) {
  constexpr std::size_t kStretch = 1 << 16;
  const std::size_t per = (n + kStretch - 1) / kStretch;
  par::parallel_for(std::size_t(0), per * times, [&](std::size_t t) {
    const std::size_t j = t / per, lo = (t % per) * kStretch, hi = std::min(n, lo + kStretch);
    T* out = dst.data() + j * n;
    const std::size_t direct = std::min(hi, std::max(lo, have));
    if (direct > lo) std::copy(src + lo, src + direct, out + lo);
    for (std::size_t i = direct; i < hi; ++i) out[i] = get(i);
  });
}

}  // namespace

Column column_tile(const Column& c, std::size_t n, std::size_t times) {
  const std::size_t m = n * times;
  switch (c.kind()) {
    case ColKind::Num: {
      std::vector<double> out(m);
      tile_into(out, c.nums().data(), c.nums().size(), n, times, [&](std::size_t i) { return c.num_at(i); });
      return Column::num(std::move(out));
    }
    case ColKind::Bool: {
      std::vector<std::uint8_t> out(m);
      tile_into(out, c.bools().data(), c.bools().size(), n, times, [&](std::size_t i) -> std::uint8_t { return c.bool_at(i); });
      return Column::boolean(std::move(out));
    }
    case ColKind::Text: {
      TextData t;
      t.keep = c.texts().keep;
      t.values.resize(m);
      const auto& v = c.texts().values;
      tile_into(t.values, v.data(), v.size(), n, times, [&](std::size_t i) { return c.text_at(i); });
      return Column::text(std::move(t));
    }
  }
  return Column();
}

namespace {

// Columns gathered to m rows each. The buffers are reserved on the calling
// thread, so they belong to its heap: the caller frees earlier results, and
// the allocator hands their pages straight back instead of a worker faulting
// in fresh ones.
class Gathered {
 public:
  Gathered(std::vector<const Column*> cols, std::size_t m) : cols_(std::move(cols)), m_(m) {
    const std::size_t nc = cols_.size();
    nums_.resize(nc);
    bools_.resize(nc);
    texts_.resize(nc);
    for (std::size_t j = 0; j < nc; ++j) {
      switch (cols_[j]->kind()) {
        case ColKind::Num: nums_[j].reserve(m); break;
        case ColKind::Bool: bools_[j].reserve(m); break;
        case ColKind::Text: texts_[j].values.reserve(m); break;
      }
    }
  }

  // Every column: one task clears it, then its stretches are gathered by
  // `parts` tasks, each calling each(j, s) to gather stretch s of column j.
  // A column's gather starts as soon as its own clear ends, so a long clear
  // (a text column) overlaps the other columns' gathers.
  template <class Each>
  void run(std::size_t parts, Each&& each) {
    par::parallel_for(std::size_t(0), cols_.size(), [&](std::size_t j) {
      const Column& c = *cols_[j];
      switch (c.kind()) {
        case ColKind::Num: nums_[j].resize(m_); break;
        case ColKind::Bool: bools_[j].resize(m_); break;
        case ColKind::Text:
          texts_[j].keep = c.texts().keep;
          texts_[j].values.resize(m_);
          break;
      }
      par::parallel_for(std::size_t(0), parts, [&](std::size_t s) { each(j, s); });
    });
  }

  // Rows [o, o + k) of column j: dst[r] = source row at(r); a position past
  // the column's end gives its missing value. Every at(r) is below `bound`:
  // when the column reaches it, no position needs its check.
  template <class At>
  void gather(std::size_t j, std::size_t o, std::size_t k, std::size_t bound, At&& at) {
    const Column& c = *cols_[j];
    // Raw pointers, so the stores (bytes alias anything) reload nothing.
    switch (c.kind()) {
      case ColKind::Num:
        copy_at(nums_[j].data() + o, c.nums().data(), c.nums().size(), k, bound, at, __builtin_nan(""));
        break;
      case ColKind::Bool: {
        std::uint8_t* dst = bools_[j].data() + o;
        const std::uint8_t* src = c.bools().data();
        const std::size_t size = c.bools().size();
        for (std::size_t r = 0; r < k; ++r) {
          const std::size_t i = at(r);
          dst[r] = i < size && src[i] != 0 ? 1 : 0;
        }
        break;
      }
      case ColKind::Text:
        copy_at(texts_[j].values.data() + o, c.texts().values.data(), c.texts().values.size(), k, bound, at,
                std::string_view());
        break;
    }
  }

  template <class T, class At>
  static void copy_at(T* dst, const T* src, std::size_t size, std::size_t k, std::size_t bound, At& at, T missing) {
    if (bound <= size) {
      for (std::size_t r = 0; r < k; ++r) dst[r] = src[at(r)];
    } else {
      for (std::size_t r = 0; r < k; ++r) {
        const std::size_t i = at(r);
        dst[r] = i < size ? src[i] : missing;
      }
    }
  }

  // Every position of idx, in stretches.
  void gather_positions(const std::vector<std::uint64_t>& idx) {
    constexpr std::size_t kStretch = 16384;
    const std::size_t m = idx.size();
    const std::uint64_t* p = idx.data();
    run((m + kStretch - 1) / kStretch, [&](std::size_t j, std::size_t b) {
      const std::size_t o = b * kStretch;
      gather(j, o, std::min(m, o + kStretch) - o, std::numeric_limits<std::size_t>::max(),
             [&](std::size_t r) { return std::size_t(p[o + r]); });
    });
  }

  // Column j, moved out.
  Column take(std::size_t j) {
    switch (cols_[j]->kind()) {
      case ColKind::Num: return Column::num(std::move(nums_[j]));
      case ColKind::Bool: return Column::boolean(std::move(bools_[j]));
      case ColKind::Text: return Column::text(std::move(texts_[j]));
    }
    return Column();
  }

 private:
  std::vector<const Column*> cols_;
  std::size_t m_;
  std::vector<std::vector<double>> nums_;
  std::vector<std::vector<std::uint8_t>> bools_;
  std::vector<TextData> texts_;
};

// The frame's columns, once per distinct name (a repeated name is one entry
// of the map), gathered with `fill`.
template <class Fill>
FrameData gather_frame(const FrameData& f, std::size_t m, Fill&& fill) {
  std::vector<const std::string*> names;
  std::vector<const Column*> cols;
  names.reserve(f.columns.size());
  cols.reserve(f.columns.size());
  for (const auto& [name, col] : f.columns) {
    names.push_back(&name);
    cols.push_back(&col);
  }
  Gathered g(std::move(cols), m);
  fill(g);
  FrameData out;
  out.names = f.names;
  out.nrows = m;
  out.columns.reserve(names.size());
  for (std::size_t j = 0; j < names.size(); ++j) out.columns.emplace(*names[j], g.take(j));
  return out;
}

}  // namespace

Column column_take(const Column& c, const std::vector<std::uint64_t>& idx) {
  Gathered g({&c}, idx.size());
  g.gather_positions(idx);
  return g.take(0);
}

FrameData take_rows(const FrameData& f, const std::vector<std::uint64_t>& idx) {
  return gather_frame(f, idx.size(), [&](Gathered& g) { g.gather_positions(idx); });
}

FrameData take_kept_rows(const FrameData& f, const std::uint16_t* at, const std::vector<std::size_t>& offsets) {
  return gather_frame(f, offsets.back(), [&](Gathered& g) {
    g.run(offsets.size() - 1, [&](std::size_t j, std::size_t b) {
      const std::size_t lo = b * kKeepBlock;
      const std::uint16_t* p = at + lo;
      g.gather(j, offsets[b], offsets[b + 1] - offsets[b], lo + kKeepBlock, [&](std::size_t r) { return lo + p[r]; });
    });
  });
}

par::Arena& streaming_arena(std::size_t rows, std::size_t per_thread) {
  constexpr std::size_t kMost = 8;
  // Read before any pass runs in a smaller arena, so the process-wide
  // tuning record sees the whole pool.
  static const bool tuned = ((void)korv::parallel_tuning(), true);
  (void)tuned;
  static par::Arena arenas[kMost] = {par::Arena(1), par::Arena(2), par::Arena(3), par::Arena(4),
                                     par::Arena(5), par::Arena(6), par::Arena(7), par::Arena(8)};
  const std::size_t per = std::max<std::size_t>(per_thread, 1);
  const std::size_t want = std::clamp<std::size_t>(rows / per + (rows % per != 0), 2, kMost);
  // No more threads than the pool may give the pass now: an arena that
  // asks for more is refused them, with a warning of the pool library's.
  const std::size_t pool = par::on_pool() ? par::pool_concurrency() : 1;
  return arenas[std::min(want, pool) - 1];
}

FrameData select_columns(const FrameData& f, const std::vector<std::string>& names) {
  FrameData out;
  for (const std::string& n : names) out.columns.insert_or_assign(n, column_by_name(f, n));
  out.names = names;
  out.nrows = f.nrows;
  return out;
}

namespace {

[[noreturn]] void length_error(std::string_view name, std::size_t n, std::uint64_t rows) {
  std::string e = "column '";
  e += name;
  e += "' has ";
  e += std::to_string(n);
  e += n == 1 ? " value, the frame has " : " values, the frame has ";
  e += std::to_string(rows);
  e += rows == 1 ? " row" : " rows";
  throw ValueError(e);
}

}  // namespace

void require_column_length(const FrameData& f, std::string_view name, std::size_t n) {
  if (!f.names.empty() && n != f.nrows) length_error(name, n, f.nrows);
}

std::uint64_t common_length(const FrameData& f) {
  if (f.names.empty()) return 0;
  const std::size_t rows = f.columns.at(f.names.front()).size();
  for (const std::string& n : f.names)
    if (const std::size_t len = f.columns.at(n).size(); len != rows) length_error(n, len, rows);
  return rows;
}

FrameData with_suffixed_column(const FrameData& f, std::string_view col, std::string_view suffix, Column c) {
  FrameData out = f;
  std::string name = std::string(col) + "_" + std::string(suffix);
  if (!out.columns.count(name)) out.names.push_back(name);
  out.columns.insert_or_assign(std::move(name), std::move(c));
  return out;
}

std::uint64_t row_position(std::int64_t p, std::uint64_t nrows) {
  // In unsigned arithmetic so that no sum overflows.
  std::uint64_t q;
  bool ok;
  if (p < 0) {
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(p);
    ok = back <= nrows;
    q = nrows - back;
  } else {
    q = static_cast<std::uint64_t>(p);
    ok = q < nrows;
  }
  if (!ok)
    throw IndexError("row index " + std::to_string(p) + " out of range for a frame with " + std::to_string(nrows) +
                     " rows");
  return q;
}

}  // namespace korv::data
