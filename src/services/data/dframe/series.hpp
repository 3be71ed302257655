#pragma once
// Column conversions and the text forms of numbers and cells.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/data/dframe/mod.hpp"

namespace korv::data {

// The whole text as a decimal float, or inf / infinity / nan in any case,
// an optional sign; nothing else (no spaces, no hex, no underscores).
std::optional<double> parse_number(std::string_view s) noexcept;

// A number as a cell text: NaN empty, values within 1e-9 of a whole number
// as that integer, otherwise the shortest round trip, never an exponent.
void append_number(std::string& out, double x);
std::string format_number(double x);
// One cell as text; rows past the column's end are missing.
void append_cell(std::string& out, const Column& c, std::size_t row);
std::string format_cell(const Column& c, std::size_t row);

std::vector<double> column_as_f64(const Column& c);
// Bins and quantiles span finite values: the first infinite value of a
// column is refused by its row (ValueError "<call>: row R of column '<col>'
// is Infinity ..."). NaN is missing and passes.
void refuse_infinite(const std::vector<double>& v, std::string_view call, std::string_view col);

// The same without copying a Num column: its own values are borrowed (the
// column must outlive this), the other kinds are converted.
class F64Values {
 public:
  explicit F64Values(const Column& c) : v_(c.kind() == ColKind::Num ? &c.nums() : nullptr) {
    if (!v_) {
      own_ = column_as_f64(c);
      v_ = &own_;
    }
  }
  F64Values(const F64Values&) = delete;
  F64Values& operator=(const F64Values&) = delete;
  const std::vector<double>& values() const noexcept { return *v_; }

 private:
  std::vector<double> own_;
  const std::vector<double>* v_;
};
std::vector<std::string> column_as_strings(const Column& c);

// A column's value texts without copying a Text column: its own texts in
// place, the others rendered once.
struct ColumnTexts {
  std::vector<std::string> own;
  const Column* c;
  std::string_view at(std::size_t i) const noexcept {
    return c->kind() == ColKind::Text ? c->text_at(i) : std::string_view(own[i]);
  }
  std::size_t size() const noexcept { return c->kind() == ColKind::Text ? c->size() : own.size(); }
};
ColumnTexts column_texts(const Column& c);

// true or false in any case. Inline for the CSV loader's row loop: the four
// bytes are compared as one word, a letter's case being its 0x20 bit.
inline bool bool_text(std::string_view s) noexcept {
  constexpr auto word = [](char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
  };
  if (s.size() != 4 && s.size() != 5) return false;
  std::uint32_t w;
  std::memcpy(&w, s.data(), 4);
  w |= 0x20202020u;
  if (s.size() == 4) return w == word('t', 'r', 'u', 'e');
  return w == word('f', 'a', 'l', 's') && (s[4] | 0x20) == 'e';
}
// True for the texts parse_number takes, by their syntax alone.
bool number_syntax(std::string_view s) noexcept;

// The kind inference gives a column, gathered one text at a time and joined
// over blocks of rows: Bool when every non-empty text is true/false (any
// case) and one is non-empty, Num when every non-empty text has number
// syntax, Text otherwise.
class TextKind {
 public:
  void take(std::string_view s) noexcept;
  void join(const TextKind& o) noexcept {
    any_ = any_ || o.any_;
    bool_ = bool_ && o.bool_;
    num_ = num_ && o.num_;
  }
  void set_text() noexcept { bool_ = num_ = false; }
  bool is_text() const noexcept { return !bool_ && !num_; }
  ColKind kind() const noexcept {
    if (any_ && bool_) return ColKind::Bool;
    return num_ ? ColKind::Num : ColKind::Text;
  }

 private:
  bool any_ = false, bool_ = true, num_ = true;
};

// Bool when every non-empty text is true/false (any case) and one is
// non-empty; Num when every non-empty text is a number; Text otherwise.
Column infer_column_from_strings(TextData t);

// The bits a number key is hashed and matched by: its own, except that -0.0
// is 0.0, as the arithmetic comparison and every peer's join have it. Two
// NaNs match when their bits do.
inline std::uint64_t num_key_bits(double d) noexcept {
  std::uint64_t v = 0;
  if (d != 0.0) std::memcpy(&v, &d, 8);
  return v;
}
// Whether the key cell at row i of x and the one at row j of y are one key:
// numbers by num_key_bits, texts by their bytes, flags by their value;
// columns of different kinds never match.
bool key_cells_equal(const Column& x, std::size_t i, const Column& y, std::size_t j) noexcept;

// Hash of a text's bytes, the text part of row_hash; its high bits are the
// well-mixed ones.
std::uint64_t text_hash(std::string_view s) noexcept;
// Row key of duplicate detection, joins and grouping.
std::uint64_t row_hash(const std::vector<const Column*>& keys, std::size_t row) noexcept;
// For each of the first n rows, 1 where an earlier row holds the same key
// cells (key_cells_equal on every key column), else 0. One table for all
// the rows: no allocation a row.
std::vector<std::uint8_t> repeated_rows(const std::vector<const Column*>& keys, std::size_t n);

// Above this many values the conversions run on the pool.
inline constexpr std::size_t kParallelConvert = 49999;

}  // namespace korv::data
