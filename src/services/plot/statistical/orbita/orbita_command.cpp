// The `orbita` command: reads the payload into the orbita record, draws the
// variant and finishes the page.
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "services/plot/statistical/common/list_lengths.hpp"
#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/negative_sizes.hpp"
#include "services/plot/statistical/orbita/orbita_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

// Flattens the payload into an OrbitaSpec, draws it and adds the finished page to `out`. Nothing
// touches `out` before the last step, so an exception while parsing or drawing leaves it as it
// was.
void build_orbita_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  ChartOptions& o = all.options;
  OrbitaSpec spec;
  spec.title = std::move(all.title);
  if (o.series_names) spec.series_names = *o.series_names;
  if (all.data.labels) spec.labels = std::move(*all.data.labels);
  // Resolved before the matrix is flattened, because the bubble variant must drop negative sizes
  // row by row, while each value still lines up with its label.
  const std::uint8_t v = match_orbita_variant(o.variant ? std::string_view(*o.variant) : std::string_view("classic"));
  if (all.data.matrix && !spec.series_names.empty())
    say_lengths_differ("orbita", {{"series_names", spec.series_names.size()}, {"matrix", all.data.matrix->size()}},
                       spec.series_names.size() < all.data.matrix->size()
                           ? "each ring is a row of the matrix with its name: the rows past the names are left out"
                           : "each ring is a row of the matrix with its name: a name without its row draws no chart");
  if (all.data.matrix) {
    // A bubble's size is its value: a negative one is left out like a missing one.
    if (v == ORBITA_BUBBLE)
      for (auto& row : *all.data.matrix)
        leave_out_negatives("orbita bubble", "bubble sizes take values of 0 or more",
                            std::span<const std::string>(spec.labels), std::span<double>(row));
    // Rows are laid end to end for the renderer, which reads series s and label j at s * labels +
    // j: with 3 labels, series 1 and label 2 sit at index 5. The sizes are summed first so that
    // the copy allocates once.
    std::size_t total = 0;
    for (const auto& row : *all.data.matrix) total += row.size();
    spec.matrix.reserve(total);
    for (const auto& row : *all.data.matrix) spec.matrix.insert(spec.matrix.end(), row.begin(), row.end());
  }
  spec.palette = resolve_palette(o);
  spec.hover = parse_hover_slots(o);
  spec.width = o.width.value_or(580);
  spec.height = o.height.value_or(580);

  // At most one flag is true; the classic variant, also the fallback for an unknown word, sets
  // none.
  std::string page = render_orbita(spec, v == ORBITA_BUBBLE, v == ORBITA_TRAIL, v == ORBITA_GLOW,
                                   v == ORBITA_DELTA, v == ORBITA_MINIMAL);
  std::string done = finish_chart_page(std::move(page), o);
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// The registered entry point: it reports what was thrown instead of letting an exception pass to
// the caller. The second handler covers thrown objects that are not std::exception and carry no
// message.
void build_orbita(std::string_view json, std::string& out) {
  try {
    build_orbita_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("orbita chart", e.what());
  } catch (...) {
    report_draw_failure("orbita chart", nullptr);
  }
}

}  // namespace
}  // namespace korv::plot

KORV_REGISTER_CALL(build_orbita, ::korv::plot::build_orbita)
KORV_THINNING(build_orbita, ::korv::kBlockForm)
