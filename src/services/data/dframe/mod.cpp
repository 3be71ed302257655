#include "services/data/dframe/mod.hpp"

#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "bindings/utils/parallel_tuning.hpp"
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

template <class F>
void for_each_index(std::size_t n, F&& f) {
  if (n > kParallelConvert) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](const tbb::blocked_range<std::size_t>& r) {
      for (std::size_t i = r.begin(); i < r.end(); ++i) f(i);
    });
  } else {
    for (std::size_t i = 0; i < n; ++i) f(i);
  }
}

}  // namespace

Column column_take(const Column& c, const std::vector<std::uint64_t>& idx) {
  const std::size_t n = idx.size();
  switch (c.kind()) {
    case ColKind::Num: {
      std::vector<double> out(n);
      for_each_index(n, [&](std::size_t i) { out[i] = c.num_at(idx[i]); });
      return Column::num(std::move(out));
    }
    case ColKind::Bool: {
      std::vector<std::uint8_t> out(n);
      for_each_index(n, [&](std::size_t i) { out[i] = c.bool_at(idx[i]) ? 1 : 0; });
      return Column::boolean(std::move(out));
    }
    case ColKind::Text: {
      TextData t;
      t.keep = c.texts().keep;
      t.values.resize(n);
      for_each_index(n, [&](std::size_t i) { t.values[i] = c.text_at(idx[i]); });
      return Column::text(std::move(t));
    }
  }
  return Column();
}

namespace {

// dst[j*n + i] = get(i) for every copy j, in parallel over copies and
// stretches: a plain copy where the source covers all n rows.
template <class T, class Get>
void tile_into(std::vector<T>& dst, const T* src, std::size_t have, std::size_t n, std::size_t times, Get&& get) {
  constexpr std::size_t kStretch = 1 << 16;
  const std::size_t per = (n + kStretch - 1) / kStretch;
  tbb::parallel_for(std::size_t(0), per * times, [&](std::size_t t) {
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

FrameData take_rows(const FrameData& f, const std::vector<std::uint64_t>& idx) {
  FrameData out;
  out.names = f.names;
  out.nrows = idx.size();
  // One task per distinct column; a repeated name is gathered once.
  std::vector<std::pair<const std::string*, const Column*>> todo;
  todo.reserve(f.columns.size());
  for (const auto& [name, col] : f.columns) todo.emplace_back(&name, &col);
  std::vector<Column> taken(todo.size());
  tbb::parallel_for(std::size_t(0), todo.size(), [&](std::size_t i) { taken[i] = column_take(*todo[i].second, idx); });
  out.columns.reserve(todo.size());
  for (std::size_t i = 0; i < todo.size(); ++i) out.columns.emplace(*todo[i].first, std::move(taken[i]));
  return out;
}

namespace {

// dst[r] = src[lo + at[r]] for r < k, with `missing` past the source's end.
// Raw pointers, so the stores (bytes alias anything) reload nothing.
template <class T, class Fix>
void gather_block(T* dst, const T* src, std::size_t size, std::size_t lo, const std::uint16_t* at, std::size_t k,
                  std::size_t hi, T missing, Fix fix) {
  if (hi <= size) {
    src += lo;
    for (std::size_t r = 0; r < k; ++r) dst[r] = fix(src[at[r]]);
  } else {
    for (std::size_t r = 0; r < k; ++r) {
      const std::size_t i = lo + at[r];
      dst[r] = i < size ? fix(src[i]) : missing;
    }
  }
}

constexpr auto same = [](auto v) { return v; };

}  // namespace

FrameData take_kept_rows(const FrameData& f, const std::uint16_t* at, std::size_t n,
                         const std::vector<std::size_t>& offsets) {
  const std::size_t m = offsets.back();
  FrameData out;
  out.names = f.names;
  out.nrows = m;
  // A repeated name is one entry of the map, so it is gathered once.
  std::vector<std::pair<const std::string*, const Column*>> todo;
  todo.reserve(f.columns.size());
  for (const auto& [name, col] : f.columns) todo.emplace_back(&name, &col);
  const std::size_t nc = todo.size();
  std::vector<std::vector<double>> nums(nc);
  std::vector<std::vector<std::uint8_t>> bools(nc);
  std::vector<TextData> texts(nc);
  // Reserved here, so the buffers belong to the calling thread's heap: the
  // caller frees earlier results, and the allocator hands their pages
  // straight back instead of a worker faulting in fresh ones.
  for (std::size_t j = 0; j < nc; ++j) {
    switch (todo[j].second->kind()) {
      case ColKind::Num: nums[j].reserve(m); break;
      case ColKind::Bool: bools[j].reserve(m); break;
      case ColKind::Text: texts[j].values.reserve(m); break;
    }
  }
  // Then cleared one column per task, so no one thread clears every buffer.
  tbb::parallel_for(std::size_t(0), nc, [&](std::size_t j) {
    const Column& c = *todo[j].second;
    switch (c.kind()) {
      case ColKind::Num: nums[j].resize(m); break;
      case ColKind::Bool: bools[j].resize(m); break;
      case ColKind::Text:
        texts[j].keep = c.texts().keep;
        texts[j].values.resize(m);
        break;
    }
  });
  // One task per block gathers every column, while the block's positions
  // are still in cache.
  const std::size_t nb = offsets.size() - 1;
  tbb::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    const std::size_t lo = b * kKeepBlock, hi = std::min(n, lo + kKeepBlock);
    const std::uint16_t* p = at + lo;
    const std::size_t k = offsets[b + 1] - offsets[b], o = offsets[b];
    for (std::size_t j = 0; j < nc; ++j) {
      const Column& c = *todo[j].second;
      switch (c.kind()) {
        case ColKind::Num:
          gather_block(nums[j].data() + o, c.nums().data(), c.nums().size(), lo, p, k, hi, __builtin_nan(""), same);
          break;
        case ColKind::Bool:
          gather_block(bools[j].data() + o, c.bools().data(), c.bools().size(), lo, p, k, hi, std::uint8_t(0),
                       [](std::uint8_t v) { return std::uint8_t(v != 0); });
          break;
        case ColKind::Text:
          gather_block(texts[j].values.data() + o, c.texts().values.data(), c.texts().values.size(), lo, p, k, hi,
                       std::string_view(), same);
          break;
      }
    }
  });
  out.columns.reserve(nc);
  for (std::size_t j = 0; j < nc; ++j) {
    const Column& c = *todo[j].second;
    Column taken = c.kind() == ColKind::Num    ? Column::num(std::move(nums[j]))
                   : c.kind() == ColKind::Bool ? Column::boolean(std::move(bools[j]))
                                               : Column::text(std::move(texts[j]));
    out.columns.emplace(*todo[j].first, std::move(taken));
  }
  return out;
}

tbb::task_arena& streaming_arena(std::size_t rows) {
  constexpr std::size_t kMost = 8;
  static const std::size_t pool = [] {
    // Read before any pass runs in a smaller arena, so the process-wide
    // tuning record sees the whole pool.
    (void)korv::parallel_tuning();
    // The machine's pool, whatever arena the first caller runs in.
    return std::size_t(std::max(1, tbb::info::default_concurrency()));
  }();
  static tbb::task_arena arenas[kMost] = {tbb::task_arena(1), tbb::task_arena(2), tbb::task_arena(3),
                                          tbb::task_arena(4), tbb::task_arena(5), tbb::task_arena(6),
                                          tbb::task_arena(7), tbb::task_arena(8)};
  const std::size_t want = std::clamp<std::size_t>((rows + (std::size_t(1) << 18) - 1) >> 18, 2, kMost);
  return arenas[std::min(want, pool) - 1];
}

FrameData select_columns(const FrameData& f, const std::vector<std::string>& names) {
  FrameData out;
  for (const std::string& n : names) out.columns.insert_or_assign(n, column_by_name(f, n));
  out.names = names;
  out.nrows = f.nrows;
  return out;
}

std::uint64_t longest(const FrameData& f) {
  std::uint64_t m = 0;
  for (const auto& [name, col] : f.columns) m = std::max<std::uint64_t>(m, col.size());
  return m;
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
