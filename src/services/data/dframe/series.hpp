#pragma once
// Column conversions and the text forms of numbers and cells.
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

// Bool when every non-empty text is true/false (any case) and one is
// non-empty; Num when every non-empty text is a number; Text otherwise.
Column infer_column_from_strings(TextData t);

// Row key of duplicate detection, joins and grouping.
std::uint64_t row_hash(const std::vector<const Column*>& keys, std::size_t row) noexcept;

// Above this many values the conversions run on the pool.
inline constexpr std::size_t kParallelConvert = 49999;

}  // namespace korv::data
