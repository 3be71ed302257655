// Past its page's budget a pulse chart draws its spokes decimated to the
// pixels of its outer ring: each pixel column's first, last, least and
// greatest value, so the ring's scale (the largest value) and the series'
// span are the whole's, each spoke keeping the colour of its own place.
#include <algorithm>

#include "services/plot/statistical/common/draw_allowance.hpp"
#include "services/plot/statistical/common/legend.hpp"
#include "services/plot/statistical/pulse/pulse_record.hpp"

namespace korv::plot {

void thin_pulse(PulseSpec& spec, std::uint8_t variant) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return;
  // the radial variants draw a spoke a label or value, a value past the
  // values as 0; the others a spoke a value
  const bool radial = variant != PULSE_WAVE && variant != PULSE_DOT;
  const std::size_t n = radial ? std::max(spec.labels.size(), spec.values.size()) : spec.values.size();
  const std::size_t given = spec.values.size();
  if (radial && spec.values.size() < n) spec.values.resize(n, 0.0);
  const double ring = 2.0 * 3.141592653589793 * std::max(std::min(spec.width, spec.height) * 0.5 - 52.0, 40.0);
  const std::vector<std::size_t> kept =
      plan_pixel_columns(n, ring, keep, std::span<const double>(spec.values).first(n));
  if (kept.size() >= n) return note_thinned(n, n, "spokes", kDecimateForm);
  note_whole_values(std::span<const double>(spec.values).first(std::min(given, n)));
  spec.palette = colours_at(spec.palette, kept);
  spec.hover = gather_kept(kept, std::move(spec.hover));
  if (spec.labels.size() > n) spec.labels.resize(n);
  spec.labels = gather_kept(kept, std::move(spec.labels));
  spec.values = gather_kept(kept, std::move(spec.values));
  note_thinned(kept.size(), n, "spokes", kDecimateForm);
}

}  // namespace korv::plot
