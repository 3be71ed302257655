// The `parcats` command and catalog entry: category rows over named axes.
#include <array>
#include <exception>
#include <string>
#include <string_view>

#include "services/registry/call_registry.hpp"
#include "services/registry/page_thinning.hpp"
#include "services/registry/chart_families.hpp"
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/statistical/common/variant_match.hpp"
#include "services/plot/statistical/parcats/parcats_record.hpp"
#include "services/plot/utils/chart_readers.hpp"
#include "services/plot/utils/finish.hpp"
#include "services/plot/statistical/common/chart_command.hpp"

namespace korv::plot {
namespace {

using SV = std::string_view;

constexpr std::array<SV, 3> kBasic{"default", "classic", "flat"};
constexpr std::array<SV, 3> kHighlight{"dominant", "spotlight", "focus_flow"};
// The order counts: build_parcats_into tests for index 1 to turn highlighting on.
constexpr std::array<ChartVariant, 2> kVariants{{{"basic", kBasic}, {"highlight", kHighlight}}};

std::span<const ChartVariant> variants_op() { return kVariants; }
const ChartFamily kParcatsFamily{"parcats", &variants_op, &default_basic_variant};

void build_parcats_into(std::string_view json, std::string& out) {
  All all = parse_chart_input(json);
  const ChartOptions& o = all.options;
  // An absent variant or an unmatched name ends at index 0, basic.
  const bool highlight = match_variant(o.variant ? SV(*o.variant) : SV("basic"), kVariants).value_or(0) == 1;
  const std::vector<std::uint32_t> palette = resolve_palette(o);
  // The record only borrows its title, rows and palette, so `all` and the local palette must
  // outlive the render call.
  ParcatsInput in;
  in.title = all.title;
  // Without axes the count is 0, below the two that count_parcats needs, and render_parcats
  // returns an empty text.
  in.axes = all.data.axes ? all.data.axes->size() : 0;
  if (all.data.category_series) in.rows = *all.data.category_series;
  in.palette = palette;
  in.width = o.width.value_or(900);
  in.height = o.height.value_or(520);
  std::string done = finish_chart_page(render_parcats(in, highlight), o);
  // Text already in `out` is kept; the page goes after it.
  if (out.empty()) out = std::move(done);
  else out.append(done);
}

// Catches what the build throws and reports it. The page is built apart from `out`, so a failed
// render leaves `out` as it was.
void build_parcats(std::string_view json, std::string& out) {
  try {
    build_parcats_into(json, out);
  } catch (const std::exception& e) {
    report_draw_failure("parcats chart", e.what());
  } catch (...) {
    report_draw_failure("parcats chart", nullptr);
  }
}

}  // namespace

// kParcatsFamily is defined above in the same file, so it is initialised before this static uses
// it.
static reg::Registrar<ChartFamily> register_parcats_family(chart_families, kParcatsFamily);

}  // namespace korv::plot

KORV_REGISTER_CALL(build_parcats, ::korv::plot::build_parcats)
KORV_THINNING(build_parcats, ::korv::kFoldForm)
