// Points drawn in a shape per category (or per point), with a visible key.
#include <cmath>

#include "platform/text/numtext.hpp"
#include "platform/text/escape.hpp"
#include "services/plot/statistical/common/axes.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/statistical/scatter/common.hpp"

namespace korv::plot {

// Draws scatter points as shaped markers and, when there are categories, a key to them. The
// category labels are read first, because they decide the room asked of the frame, the shape and
// colour of the points and the rows of the key. Markers and key go into the frame's own buffer,
// which replaces out at the end; with no points out is just cleared.
void render_scatter_symbols(std::string& out, const ScatterSpec& spec) {
  const std::size_t n = point_count(spec);
  if (n == 0) {
    out.clear();
    return;
  }
  const LabelList cats = hue_labels(spec, n);
  auto [f, xr, yr] = open_point_frame(spec, n, cats.names.empty() ? -76 : -216);
  std::string& o = f.out;
  // The NaN test comes first because std::max would hand a NaN straight back. Widths under 1.2 are
  // raised, so 0.5 becomes 1.2 and 3 stays 3.
  const double sw = std::isnan(spec.stroke_width) ? 1.2 : std::max(spec.stroke_width, 1.2);
  for (std::size_t i = 0; i < n; ++i) {
    if (!point_present(spec, i)) continue;
    std::string_view shape;
    std::uint32_t c;
    if (!cats.names.empty() && i < spec.hue.size()) {
      const std::size_t k = label_position(cats, spec.hue, i);
      // The key below takes shape and colour from the same position k, so both must change
      // together. Past the last shape the list starts again.
      shape = SCATTER_SHAPES[k % SCATTER_SHAPES.size()];
      c = series_colour(spec.palette, k);
    } else {
      // Without a category the shapes cycle by point index, in one shared colour.
      shape = SCATTER_SHAPES[i % SCATTER_SHAPES.size()];
      c = point_colour(spec.color_hex);
    }
    // A point's own symbol replaces only the shape; its colour stays, and an empty entry changes
    // nothing.
    if (i < spec.symbols.size() && !spec.symbols[i].empty()) shape = spec.symbols[i];
    text::put_i(o, "<g data-idx=\"", static_cast<std::int64_t>(i));
    text::put_v(o, "\" data-x=\"", spec.x[i]);
    text::put_v(o, "\" data-y=\"", spec.y[i]);
    put_point_name(o, spec, spec.hue, i);
    o.append("\">");
    write_scatter_marker(o, shape, scale_px(f.left, xr, spec.x[i]),
                         scale_py(f.top, yr, spec.y[i]), spec.point_size, c, c, sw, 0.78);
    o.append("</g>");
  }
  const std::string_view key_ink = ink_on_page("#cbd5e1");
  // the key runs down to the page's foot and ends there with "+N more"
  const std::size_t shown = legend_rows_fit(cats.names.size(), static_cast<double>(f.top) + 14.0, 22.0,
                                            static_cast<double>(f.height) - 4.0);
  for (std::size_t k = 0; k < shown; ++k) {
    const std::int32_t row = text::to_px(22.0 * static_cast<double>(k));
    write_scatter_key_entry(o, SCATTER_SHAPES[k % SCATTER_SHAPES.size()], series_colour(spec.palette, k),
                            add32(spec.width, -128), add32(add32(f.top, row), 14), cats.names[k], key_ink,
                            spec.width);
  }
  write_legend_more(o, cats.names.size() - shown, add32(spec.width, -142),
                    add32(add32(f.top, text::to_px(22.0 * static_cast<double>(shown))), 14), key_ink, 11.0);
  out = close_scatter_frame(std::move(f));
}

}  // namespace korv::plot
