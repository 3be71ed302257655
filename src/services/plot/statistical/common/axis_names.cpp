#include "services/plot/statistical/common/axis_names.hpp"

#include <algorithm>

#include "services/plot/statistical/common/small_marks.hpp"
#include "services/plot/statistical/common/card_name.hpp"

namespace korv::plot {

AxisNameStep axis_name_step(std::span<const std::string> names, std::size_t n, double slot, double font_px,
                            std::size_t limit, std::size_t least) noexcept {
  n = std::min(n, names.size());
  AxisNameStep s;
  s.every = std::max<std::size_t>(
      least, along_name_step(slot, widest_marked_name(names.first(n), font_px, limit)));
  s.all_whole = s.every == 1 || n <= 1;
  for (std::size_t i = 0; i < n && s.all_whole; ++i) s.all_whole = names[i].size() <= limit;
  return s;
}

void open_point_cards(std::string& out, std::int64_t base, std::size_t a) {
  const std::int64_t at = static_cast<std::uint64_t>(a) > static_cast<std::uint64_t>(INT64_MAX - base)
                              ? INT64_MAX
                              : base + static_cast<std::int64_t>(a);
  text::put_i(out, "<polyline data-idx=\"", at);
  out.append("\" data-pts=\"");
}

void add_point_card_names(std::string& out, std::span<const std::string> names, std::size_t a, std::size_t e,
                          std::string_view series) {
  std::string lbls(1, '[');
  std::string title;
  for (std::size_t j = a; j < e; ++j) {
    if (j != a) lbls.push_back(',');
    card_name(title, series, j < names.size() ? std::string_view(names[j]) : std::string_view());
    text::hover_json_string(lbls, title);
  }
  lbls.push_back(']');
  out.append("\" data-lbls=\"");
  text::push_xml_escaped(out, lbls);
}

}  // namespace korv::plot
