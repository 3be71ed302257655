#pragma once
// The column store behind frames, tables and datasets: immutable columns
// shared by reference, and frames that list them in order.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/sync/parallel.hpp"

namespace korv::data {

enum class ColKind : std::uint8_t { Num = 0, Text = 1, Bool = 2 };

// Text values are views into shared stores (a CSV column's copied texts, a
// quoted CSV file's bytes, a block of converted texts); gathering rows copies
// views and store references, never characters.
struct TextData {
  std::vector<std::shared_ptr<const void>> keep;
  std::vector<std::string_view> values;
};

class Column {
 public:
  Column() : kind_(ColKind::Num), num_(std::make_shared<const std::vector<double>>()) {}
  static Column num(std::vector<double> v);
  static Column boolean(std::vector<std::uint8_t> v);
  static Column text(TextData t);
  // Texts that own their characters.
  static Column text_owned(std::vector<std::string> v);

  ColKind kind() const noexcept { return kind_; }
  std::size_t size() const noexcept;
  const char* dtype() const noexcept;

  const std::vector<double>& nums() const noexcept { return *num_; }
  const std::vector<std::uint8_t>& bools() const noexcept { return *bool_; }
  const TextData& texts() const noexcept { return *text_; }

  // Cells past the column's own end (a column shorter than its frame) read as
  // the kind's missing value.
  double num_at(std::size_t i) const noexcept {
    const auto& v = *num_;
    return i < v.size() ? v[i] : __builtin_nan("");
  }
  bool bool_at(std::size_t i) const noexcept {
    const auto& v = *bool_;
    return i < v.size() && v[i] != 0;
  }
  std::string_view text_at(std::size_t i) const noexcept {
    const auto& v = text_->values;
    return i < v.size() ? v[i] : std::string_view();
  }

 private:
  ColKind kind_;
  std::shared_ptr<const std::vector<double>> num_;
  std::shared_ptr<const std::vector<std::uint8_t>> bool_;
  std::shared_ptr<const TextData> text_;
};

struct FrameData {
  std::vector<std::string> names;
  std::unordered_map<std::string, Column> columns;
  std::uint64_t nrows = 0;
};

using Frame = std::shared_ptr<const FrameData>;

// KeyError "no column '<name>'" for a name the frame does not have.
const Column& column_by_name(const FrameData& f, std::string_view name);

// Gathers one value per index, in index order; an index past the column's
// end gives the missing value.
Column column_take(const Column& c, const std::vector<std::uint64_t>& idx);
// Rows 0..n-1 of the column, `times` times over (missing past its end).
Column column_tile(const Column& c, std::size_t n, std::size_t times);
// Every column gathered with the same indices; nrows = the index count.
FrameData take_rows(const FrameData& f, const std::vector<std::uint64_t>& idx);
// The named columns in the given order (repeats stay in names).
FrameData select_columns(const FrameData& f, const std::vector<std::string>& names);
// Every column of a frame holds one value per row. A column of n values
// joining f (added, or in place of one of its columns) must hold f.nrows of
// them unless f has no columns yet: ValueError "column '<name>' has <n>
// values, the frame has <nrows> rows" otherwise.
void require_column_length(const FrameData& f, std::string_view name, std::size_t n);
// The row count of columns put together at once: the length of the first
// column in `names` order, each other column held to it by the rule above.
std::uint64_t common_length(const FrameData& f);

// Positions below n that pass the test, ascending. Blocks are tested on the
// pool, each into its own list, and joined in block order.
template <class Test>
std::vector<std::uint64_t> collect_rows(std::size_t n, Test&& test);

// The rows below n that pass the test, in order, with every column gathered:
// take_rows(f, collect_rows(n, test)) without the joined position list. The
// test runs once per row on the pool.
template <class Test>
FrameData filter_frame(const FrameData& f, std::size_t n, Test&& test);

// The pool's threads for a pass over `rows` rows bound by memory: one per
// `per_thread` rows, at least 2 and at most 8, never more than the pool.
// Past that such a pass only waits on memory and on its own stragglers.
par::Arena& streaming_arena(std::size_t rows, std::size_t per_thread = std::size_t(1) << 17);

// Row blocks of filter_frame: a block's kept positions fit in 16 bits.
inline constexpr std::size_t kKeepBlock = 16384;
// Gathers the kept rows; block b's kept positions (relative to its first row)
// are at[b * kKeepBlock ...], offsets[b] rows kept before block b (one more
// entry than blocks).
FrameData take_kept_rows(const FrameData& f, const std::uint16_t* at, const std::vector<std::size_t>& offsets);

// The frame with <col>_<suffix> holding col: replaced in place when that
// name exists, else appended; every other column shared.
FrameData with_suffixed_column(const FrameData& f, std::string_view col, std::string_view suffix, Column c);

// A row position as the caller gives it, counted from the end when negative;
// IndexError "row index <p> out of range for a frame with <nrows> rows".
std::uint64_t row_position(std::int64_t p, std::uint64_t nrows);

// The rows below n that pass the test, block by block on the pool: block b's
// positions (relative to b * kKeepBlock) go to at[b * kKeepBlock ...], and
// offsets[b] (nb + 1 entries) becomes the count kept before block b.
template <class Test>
void keep_positions(std::size_t n, Test&& test, std::uint16_t* at, std::vector<std::size_t>& offsets) {
  const std::size_t nb = (n + kKeepBlock - 1) / kKeepBlock;
  offsets.assign(nb + 1, 0);
  par::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    const std::size_t lo = b * kKeepBlock, hi = std::min(n, lo + kKeepBlock);
    // Compacted without branching (kept rows are often a coin toss, which a
    // branch would mispredict half the time), into a local buffer: stores to
    // it cannot alias the columns the test reads, so their pointers stay in
    // registers.
    std::uint16_t local[kKeepBlock];
    std::size_t k = 0;
    for (std::size_t i = lo; i < hi; ++i) {
      local[k] = std::uint16_t(i - lo);
      k += test(i) ? 1 : 0;
    }
    std::copy_n(local, k, at + lo);
    offsets[b + 1] = k;
  });
  for (std::size_t b = 0; b < nb; ++b) offsets[b + 1] += offsets[b];
}

template <class Test>
std::vector<std::uint64_t> collect_rows(std::size_t n, Test&& test) {
  std::unique_ptr<std::uint16_t[]> at(new std::uint16_t[n ? n : 1]);
  std::vector<std::size_t> offsets;
  keep_positions(n, test, at.get(), offsets);
  std::vector<std::uint64_t> rows(offsets.back());
  par::parallel_for(std::size_t(0), offsets.size() - 1, [&](std::size_t b) {
    const std::size_t lo = b * kKeepBlock;
    for (std::size_t r = offsets[b]; r < offsets[b + 1]; ++r) rows[r] = lo + at[lo + (r - offsets[b])];
  });
  return rows;
}

template <class Test>
FrameData filter_frame(const FrameData& f, std::size_t n, Test&& test) {
  std::unique_ptr<std::uint16_t[]> at(new std::uint16_t[n ? n : 1]);
  std::vector<std::size_t> offsets;
  FrameData out;
  par::execute(streaming_arena(n), [&] {
    keep_positions(n, test, at.get(), offsets);
    out = take_kept_rows(f, at.get(), offsets);
  });
  return out;
}

}  // namespace korv::data
