#pragma once
// Field-by-field builders of the data and options records. Both readers of
// the chart input drive them: read_chart_data / read_chart_options over the
// pending pairs, and parse_chart_input straight from the cursor, which hands
// long arrays over without building a tree for them.
//
// take_* check the duplicate rule, store the value and throw json::Error
// (without position) on a data failure.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/json/json.hpp"
#include "services/plot/chart_input/parse/array_source.hpp"
#include "services/plot/chart_input/parse/chart_data.hpp"
#include "services/plot/chart_input/parse/chart_options.hpp"
#include "services/plot/chart_input/parse/sanitize.hpp"

namespace korv::plot::detail {

// A number of a list that may miss some: null is a missing number (NaN).
struct MissingNumElem {
  using type = double;
  static type read(json::Value& v) {
    return v.is_null() ? std::numeric_limits<double>::quiet_NaN() : json::F64::read(v);
  }
};

// The pre-pass's words in text order; the cursor only moves forward, so one
// index walks them.
class WordTrack {
 public:
  WordTrack(std::span<const json::NonFiniteWord> words, std::size_t& next) noexcept : words_(words), next_(next) {}
  bool ahead() const noexcept { return next_ < words_.size(); }
  // True, with the word's value, when the element at `off` is a replaced
  // word ("0", or "-0" where the text had -NaN).
  bool take(std::string_view text, std::size_t off, double& v) noexcept {
    while (next_ < words_.size() && words_[next_].at < off) ++next_;
    if (next_ == words_.size()) return false;
    const std::size_t at = words_[next_].at;
    if (at != off && !(at == off + 1 && text[off] == '-')) return false;
    v = words_[next_++].value;
    return true;
  }

 private:
  std::span<const json::NonFiniteWord> words_;
  std::size_t& next_;
};

// The rest of a number list from the cursor (after its '['), nulls and
// replaced words read as the non-finite values of missing numbers.
void read_numbers(CursorElems& src, std::vector<double>& list, WordTrack& words);

// Number lists and matrix rows read null elements, and the words the
// pre-pass replaced (`words`, offsets into the text the cursor reads), as the
// non-finite values that mark a missing number.
class DataBuilder {
 public:
  DataBuilder() = default;
  explicit DataBuilder(std::span<const json::NonFiniteWord> words) noexcept : words_(words) {}
  void take_value(std::uint8_t id, json::Value& v);
  // The cursor stands on the value; arrays of list fields are read in place.
  void take_from_cursor(std::uint8_t id, json::Cursor& c);
  bool seen(std::uint8_t id) const noexcept { return seen_[id]; }
  ChartData& record() noexcept { return out_; }

 private:
  void mark(std::uint8_t id);
  ChartData out_;
  std::array<bool, CHART_DATA_FIELD_COUNT> seen_{};
  std::span<const json::NonFiniteWord> words_;
  std::size_t next_word_ = 0;
};

// The option lists that carry one number per item (link weights, targets,
// widths, pulls, colour values, history points, point positions) read
// missing numbers as the data lists do, the per-item index lists (edge ends,
// categories) read a missing index as INDEX_MISSING and the palette a missing colour as
// PALETTE_MISSING; every other option keeps the reading of its kind.
class OptionsBuilder {
 public:
  OptionsBuilder() = default;
  explicit OptionsBuilder(std::span<const json::NonFiniteWord> words) noexcept : words_(words) {}
  void take_value(std::uint8_t id, json::Value& v);
  void take_from_cursor(std::uint8_t id, json::Cursor& c);
  bool seen(std::uint8_t id) const noexcept { return seen_[id]; }
  ChartOptions& record() noexcept { return out_; }

 private:
  void mark(std::uint8_t id);
  void read_f64_list(CursorElems& src, std::optional<std::vector<double>>& out, std::uint8_t id);
  void read_i32_list(CursorElems& src, std::optional<std::vector<std::int32_t>>& out, std::uint8_t id);
  // Elements through Elem, a null or a replaced word as `missing`.
  template <class Elem>
  void read_missing_as(CursorElems& src, std::optional<std::vector<typename Elem::type>>& out,
                       typename Elem::type missing);
  ChartOptions out_;
  std::array<bool, CHART_OPTION_COUNT> seen_{};
  std::span<const json::NonFiniteWord> words_;
  std::size_t next_word_ = 0;
};

}  // namespace korv::plot::detail
