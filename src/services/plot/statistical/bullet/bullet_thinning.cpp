// Past its page's budget a bullet chart draws its rows, a panel each down
// the page, decimated along them: each stretch's first, last, least and
// greatest measure, every list beside the measures (targets, maxima,
// ranges, comparisons, tooltips) at the same rows, so each drawn bullet
// keeps its own scale and numbers.
#include <algorithm>

#include "services/plot/statistical/bullet/bullet_record.hpp"
#include "services/plot/statistical/common/draw_allowance.hpp"

namespace korv::plot {

void thin_bullet(BulletSpec& spec, BulletLists& lists) {
  const std::size_t keep = draw_allowance();
  if (keep == kNoAllowance) return;
  const std::size_t n = std::min(spec.labels.size(), spec.values.size());
  // a row a stretch of the page: the allowance alone says how many
  const std::vector<std::size_t> kept = plan_pixel_columns(n, double(n), keep, spec.values.first(n));
  if (kept.size() >= n) return note_thinned(n, n, "bullets", kDecimateForm);
  note_whole_values(spec.values.first(n));
  lists.labels.reserve(kept.size());
  lists.values.reserve(kept.size());
  for (std::size_t i : kept) {
    lists.labels.push_back(spec.labels[i]);
    lists.values.push_back(spec.values[i]);
  }
  spec.labels = lists.labels;
  spec.values = lists.values;
  // a short list's end is none, as a missing entry is
  for (std::vector<double>* list : {&spec.targets, &spec.max_vals, &spec.ranges, &spec.comparisons})
    if (!list->empty()) {
      list->resize(std::max(list->size(), n), 0.0);
      *list = gather_kept(kept, std::move(*list));
    }
  spec.hover = gather_kept(kept, std::move(spec.hover));
  note_thinned(kept.size(), n, "bullets", kDecimateForm);
}

}  // namespace korv::plot
