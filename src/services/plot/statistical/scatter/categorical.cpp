// Points coloured by their category, with one hidden legend entry each.
#include <vector>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/scatter/common.hpp"

namespace korv::plot {

// Replaces what the caller's buffer held, even when there are no points, where it ends empty.
void render_scatter_categorical(std::string& out, const ScatterSpec& spec) {
  const std::size_t n = point_count(spec);
  if (n == 0) {
    out.clear();
    return;
  }
  const LabelList cats = hue_labels(spec, n);
  // The last argument is 120 lower when there are categories, whose key column is written further
  // down.
  auto [f, xr, yr] = open_point_frame(spec, n, cats.names.empty() ? -76 : -196);
  std::string& o = f.out;
  // A thinned page colours its points by their place among the whole's
  // categories, and keys those it draws
  std::vector<char> drawn;
  // Marks the categories that have at least one present point. With three categories and points in
  // the first and last only, drawn becomes 1, 0, 1.
  if (!spec.numbers.empty()) {
    drawn.assign(cats.names.size(), 0);
    for (std::size_t i = 0; i < n; ++i)
      if (point_present(spec, i)) drawn[label_position(cats, spec.hue, i)] = 1;
  }
  const DrawnKey key = drawn_key(drawn);
  for (std::size_t i = 0; i < n; ++i) {
    if (!point_present(spec, i)) continue;
    const std::size_t k = label_position(cats, spec.hue, i);
    // Coloured by the category's own place k, not its place in the key, so a colour does not shift
    // when other categories go undrawn.
    const std::uint32_t c = series_colour(spec.palette, k);
    // The index is the point's place in the input, so skipped points leave gaps in the numbering.
    text::put_i(o, "<g data-idx=\"", static_cast<std::int64_t>(i));
    text::put_i(o, "\" data-series=\"", static_cast<std::int64_t>(key.of(k)));
    text::put_v(o, "\" data-x=\"", spec.x[i]);
    text::put_v(o, "\" data-y=\"", spec.y[i]);
    put_point_name(o, spec, spec.hue, i);
    o.append("\">");
    write_scatter_marker(o, spec.symbol, scale_px(f.left, xr, spec.x[i]),
                         scale_py(f.top, yr, spec.y[i]), spec.point_size, c, c, spec.stroke_width,
                         0.75);
    o.append("</g>");
  }
  // key.name(j) leads from a key row back to its category, so label and colour match the points.
  write_key_column(o, KeyColumn{add32(spec.width, -130), f.top + 4.0, 20.0, static_cast<double>(f.height), 20},
                   key.count(cats.names.size()), [&](std::size_t j) { return cats.names[key.name(j)]; },
                   [&](std::size_t j) { return series_colour(spec.palette, key.name(j)); });
  // The frame is moved from here, so o, which refers to its buffer, must not be used after this.
  out = close_scatter_frame(std::move(f));
}

}  // namespace korv::plot
