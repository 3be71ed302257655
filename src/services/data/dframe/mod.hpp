#pragma once
// The column store behind frames, tables and datasets: immutable columns
// shared by reference, and frames that list them in order.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korv::data {

enum class ColKind : std::uint8_t { Num = 0, Text = 1, Bool = 2 };

// Text values are views into shared stores (a CSV file's bytes, a block of
// converted texts); gathering rows copies views and store references, never
// characters.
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
// Every column gathered with the same indices; nrows = the index count.
FrameData take_rows(const FrameData& f, const std::vector<std::uint64_t>& idx);
// The named columns in the given order (repeats stay in names).
FrameData select_columns(const FrameData& f, const std::vector<std::string>& names);
// The larger of the columns' lengths.
std::uint64_t longest(const FrameData& f);

// Positions below n that pass the test, ascending. Blocks are tested on the
// pool, each into its own list, and joined in block order.
template <class Test>
std::vector<std::uint64_t> collect_rows(std::size_t n, Test&& test);

// The frame with <col>_<suffix> holding col: replaced in place when that
// name exists, else appended; every other column shared.
FrameData with_suffixed_column(const FrameData& f, std::string_view col, std::string_view suffix, Column c);

// A row position as the caller gives it, counted from the end when negative;
// IndexError "row index <p> out of range for a frame with <nrows> rows".
std::uint64_t row_position(std::int64_t p, std::uint64_t nrows);

}  // namespace korv::data

#include <tbb/parallel_for.h>

#include <algorithm>

namespace korv::data {

template <class Test>
std::vector<std::uint64_t> collect_rows(std::size_t n, Test&& test) {
  // One bit per row and a count per block on the first pass; the second
  // writes each block's positions at its offset, so nothing grows.
  constexpr std::size_t kBlock = 16384;  // a multiple of 64
  const std::size_t nb = (n + kBlock - 1) / kBlock;
  std::vector<std::uint64_t> bits((n + 63) / 64);
  std::vector<std::size_t> at(nb + 1, 0);
  tbb::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    const std::size_t hi = std::min(n, (b + 1) * kBlock);
    std::size_t kept = 0;
    for (std::size_t i = b * kBlock; i < hi; i += 64) {
      const std::size_t e = std::min(hi, i + 64);
      std::uint64_t w = 0;
      for (std::size_t k = i; k < e; ++k)
        if (test(k)) w |= std::uint64_t(1) << (k - i);
      bits[i / 64] = w;
      kept += std::size_t(__builtin_popcountll(w));
    }
    at[b + 1] = kept;
  });
  for (std::size_t b = 0; b < nb; ++b) at[b + 1] += at[b];
  std::vector<std::uint64_t> rows(at[nb]);
  tbb::parallel_for(std::size_t(0), nb, [&](std::size_t b) {
    std::size_t pos = at[b];
    const std::size_t wend = std::min(bits.size(), (b + 1) * (kBlock / 64));
    for (std::size_t j = b * (kBlock / 64); j < wend; ++j)
      for (std::uint64_t w = bits[j]; w; w &= w - 1) rows[pos++] = j * 64 + std::uint64_t(__builtin_ctzll(w));
  });
  return rows;
}

}  // namespace korv::data
