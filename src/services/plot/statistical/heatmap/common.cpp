// The heatmap cell colour rule, weighted cell edges and small shared rules.
#include <cmath>
#include <limits>

#include "services/plot/statistical/common/ink.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/html/hover/page.hpp"
#include "services/plot/statistical/heatmap/colour_scales.hpp"
#include "services/plot/statistical/heatmap/heatmap_record.hpp"

namespace korv::plot {

namespace {

std::uint64_t sat_u64(double v) noexcept {
  if (!(v > 0)) return 0;
  return v >= 1.8446744073709552e19 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(v);
}

std::uint32_t trunc_channel(double v) noexcept {
  if (!(v > 0)) return 0;
  return v >= 255 ? 255u : static_cast<std::uint32_t>(v);
}

std::uint32_t mix_truncated(std::uint32_t a, std::uint32_t b, double f) noexcept {
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
    out |= trunc_channel((cb - ca) * f + ca) << shift;
  }
  return out;
}

}  // namespace

std::uint32_t heatmap_cell_color(double t, const HeatmapSpec& spec) noexcept {
  if (spec.discrete_steps != 0) {
    const std::uint64_t n = spec.discrete_steps >= 3 ? spec.discrete_steps : 2;
    const double q = std::floor(t * static_cast<double>(n));
    if (!spec.palette.empty()) {
      std::uint64_t k = sat_u64(q);
      if (k > n - 1) k = n - 1;
      return spec.palette[k % spec.palette.size()];
    }
    const double qq = std::isnan(q) ? static_cast<double>(n - 1) : std::min(q, static_cast<double>(n - 1));
    t = qq / static_cast<double>(n - 1);
  }
  if (!spec.colorscale.empty()) return sample_colormap(spec.colorscale, t);
  if (spec.viridis) return sample_colormap("viridis", t);
  if (spec.diverging) return sample_colormap("rdbu_r", t);
  if (t <= 0.5) return mix_truncated(spec.color_low, spec.color_mid, 2 * t);
  return mix_truncated(spec.color_mid, spec.color_high, 2 * (t - 0.5));
}

std::vector<double> counted_weights(std::span<const double> weights) {
  // A missing weight is an ordinary cell: the mean of the present ones (the
  // cell a list without weights gives). Zero and negative weights are empty.
  double present = 0.0;
  std::size_t m = 0;
  for (double w : weights)
    if (std::isfinite(w)) {
      present += w > 0 ? w : 0.0;
      ++m;
    }
  const double ordinary = m > 0 && present > 0 ? present / static_cast<double>(m) : 1.0;
  std::vector<double> out;
  out.reserve(weights.size());
  for (double w : weights) out.push_back(std::isfinite(w) ? (w > 0 ? w : 0.0) : ordinary);
  return out;
}

std::vector<std::int32_t> weighted_cell_positions(std::span<const double> weights, std::int32_t total) {
  const std::vector<double> counted = counted_weights(weights);
  double s = -0.0;
  for (double w : counted) s += w;
  const double den = std::max(s, 1e-12);
  std::vector<std::int32_t> edges;
  edges.reserve(weights.size() + 1);
  edges.push_back(0);
  double p = -0.0;
  for (double w : counted) {
    p += w;
    edges.push_back(text::to_px(std::round(p / den * total)));
  }
  return edges;
}

std::string_view value_text_colour(std::uint32_t rgb) noexcept {
  // The cell's own pick of dark or light ink, held to the ink rule where it
  // reads under 3:1 on the cell as seen.
  const double r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  // (a cell is a rect data mark: the theme draws it with its bar filter)
  return ink_on_bar(rgb, 1.0, 0.299 * r + 0.587 * g + 0.114 * b > 140 ? "#1f2937" : "#f9fafb");
}

std::string heatmap_hover_json(const HeatmapSpec& spec) {
  if (!spec.hover || spec.hover->empty()) return "[]";
  return html::hover_data_json(*spec.hover);
}

bool is_right_word(std::string_view s) noexcept {
  if (s.size() != 5) return false;
  constexpr std::string_view right = "right";
  for (std::size_t i = 0; i < 5; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != right[i]) return false;
  }
  return true;
}

}  // namespace korv::plot
