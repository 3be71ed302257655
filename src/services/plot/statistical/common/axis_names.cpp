/*
 * Chooses how densely category names are written along an axis and writes the markup that lets
 * cards name points by index. A point line's opening tag is built in order: open_point_cards
 * leaves data-pts open for the values, then add_point_card_names closes it and leaves data-card
 * open for the caller to close.
 */
#include "services/plot/statistical/common/axis_names.hpp"

#include <algorithm>

#include "services/plot/statistical/common/small_marks.hpp"

namespace korv::plot {

AxisNameStep axis_name_step(std::span<const std::string> names, std::size_t n, double slot, double font_px,
                            std::size_t limit, std::size_t least) noexcept {
  n = std::min(n, names.size());
  AxisNameStep s;
  s.every = std::max<std::size_t>(
      least, along_name_step(slot, widest_marked_name(names.first(n), font_px, limit)));
  // A single name sits at index 0, so it is written whatever the step.
  s.all_whole = s.every == 1 || n <= 1;
  for (std::size_t i = 0; i < n && s.all_whole; ++i) s.all_whole = names[i].size() <= limit;
  return s;
}

void open_point_cards(std::string& out, std::int64_t base, std::size_t a) {
  // Saturates instead of overflowing: with base INT64_MAX - 2 and a = 5, 5 > 2 gives INT64_MAX.
  // base must not be negative, or the subtraction itself overflows.
  const std::int64_t at = static_cast<std::uint64_t>(a) > static_cast<std::uint64_t>(INT64_MAX - base)
                              ? INT64_MAX
                              : base + static_cast<std::int64_t>(a);
  text::put_i(out, "<polyline data-idx=\"", at);
  out.append("\" data-pts=\"");
}

void add_point_card_names(std::string& out, std::size_t series, std::size_t a) {
  text::put_i(out, "\" data-card=\"", static_cast<std::int64_t>(std::min<std::size_t>(series, INT64_MAX)));
  text::put_i(out, ",", static_cast<std::int64_t>(std::min<std::size_t>(a, INT64_MAX)));
}

void add_cell_card(std::string& out, std::size_t row, std::size_t col) {
  text::put_i(out, " data-card=\"", static_cast<std::int64_t>(std::min<std::size_t>(row, INT64_MAX)));
  text::put_i(out, ",", static_cast<std::int64_t>(std::min<std::size_t>(col, INT64_MAX)));
  out.push_back('"');
}

void add_series_card(std::string& out, std::size_t series) {
  text::put_i(out, " data-card=\"", static_cast<std::int64_t>(std::min<std::size_t>(series, INT64_MAX)));
  out.push_back('"');
}

namespace {

// Builds the whole JSON array first, then escapes it for the attribute, so a reader undoes the
// markup escaping before parsing. json is a scratch buffer, reset on each call.
template <class Name>
void put_name_list(std::string& out, std::string_view attr, std::size_t n, Name&& name, std::string& json) {
  json.assign(1, '[');
  for (std::size_t j = 0; j < n; ++j) {
    if (j) json.push_back(',');
    text::hover_json_string(json, name(j));
  }
  json.push_back(']');
  out.append(attr);
  text::push_xml_escaped(out, json);
}

}  // namespace

void write_card_names(std::string& out, std::span<const std::string> names, std::size_t n,
                      std::span<const std::string_view> series) {
  std::string json;
  n = std::min(n, names.size());
  // Only a size estimate, as escaping can lengthen names: three 4-byte names and one 5-byte series
  // give 29, and out reserves 100 more.
  std::size_t bytes = 2 * n + 2 * series.size() + 4;
  for (std::size_t j = 0; j < n; ++j) bytes += names[j].size();
  for (const std::string_view s : series) bytes += s.size();
  json.reserve(bytes);
  out.reserve(out.size() + bytes + bytes / 4 + 64);
  put_name_list(out, "<g class=\"zk-card-names\" data-names=\"", n,
                [&](std::size_t j) { return std::string_view(names[j]); }, json);
  // The leading quote closes data-names.
  put_name_list(out, "\" data-series-names=\"", series.size(), [&](std::size_t j) { return series[j]; }, json);
  out.append("\"></g>");
}

}  // namespace korv::plot
