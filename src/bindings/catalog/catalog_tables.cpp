#include "bindings/catalog/catalog_tables.hpp"

#include <algorithm>
#include <vector>

#include "services/registry/build_facts.hpp"

namespace korv::catalog {
namespace {

constexpr std::string_view kSingleAliases[] = {"default", "classic", "categorical"};
constexpr ChartVariant kSingle3d[] = {{"default", kSingleAliases}};

constexpr std::string_view kScene3d[] = {"bar_3d",    "line_3d",  "scatter_3d",   "candlestick3d",
                                         "dumbbell3d", "heatmap3d", "kde3d",       "lollipop3d",
                                         "ridgeline3d", "stacked_bar3d", "violin3d", "plot_3d_types"};
constexpr std::string_view kPlain3d[] = {"radar3d", "funnel3d", "pie3d", "sunburst3d", "globe"};

constexpr std::string_view kNone[] = {"default", "standard", "light"};
constexpr std::string_view kDeluxe[] = {"retro", "dark", "premium"};
constexpr std::string_view kPrism[] = {"crystal", "rainbow"};
constexpr std::string_view kAurora[] = {"borealis"};
constexpr std::string_view kInferno[] = {"fire", "lava", "ember", "volcanic"};
constexpr std::string_view kFrost[] = {"ice", "arctic", "winter", "blizzard"};
constexpr std::string_view kGlow[] = {"halo"};
constexpr std::string_view kGlass[] = {"translucent", "frosted"};
constexpr std::string_view kNeon[] = {"neon_light", "cyberpunk", "vaporwave"};
constexpr std::string_view kCosmic[] = {"universe", "nebula", "galaxy", "space"};
constexpr ThemeRow kThemes[] = {{"none", kNone},       {"deluxe", kDeluxe}, {"prism", kPrism}, {"aurora", kAurora},
                                {"inferno", kInferno}, {"frost", kFrost},   {"glow", kGlow},   {"glass", kGlass},
                                {"neon", kNeon},       {"cosmic", kCosmic}};

#include "bindings/catalog/param_tables.inc"

// The theme-styled bars' parameters, listed by the earlier build's parameter
// tables under their theme words.
constexpr std::string_view kStyledBarNames[] = {"labels", "values", "title", "width", "height",
                                                "palette", "color_hex", "gridlines", "show_text", "hover"};
constexpr ParamNames kStyledBarRows[] = {{"bar", "deluxe", kStyledBarNames}, {"bar", "prism", kStyledBarNames}};

// The earlier build's rows of a table: those of the variants it has, and its
// own, sorted by family then variant like the generated tables.
template <class Row>
std::vector<Row> earlier_rows(std::span<const Row> table, std::span<const Row> extra = {}) {
  std::vector<Row> v;
  v.reserve(table.size() + extra.size());
  for (std::span<const Row> part : {table, extra})
    for (const Row& r : part)
      if (build::has_variant_row(build::Build::earlier, r.family, r.variant)) v.push_back(r);
  std::sort(v.begin(), v.end(), [](const Row& x, const Row& y) {
    return x.family != y.family ? x.family < y.family : x.variant < y.variant;
  });
  return v;
}

}  // namespace

std::span<const ChartVariant> single_3d_variant() noexcept { return kSingle3d; }
std::span<const std::string_view> scene_3d_charts() noexcept { return kScene3d; }
std::span<const std::string_view> plain_3d_charts() noexcept { return kPlain3d; }
std::span<const ThemeRow> chart_themes() noexcept { return kThemes; }
std::span<const ParamExample> param_examples() noexcept {
  if (!build::is_earlier()) return kExamples;
  static const std::vector<ParamExample> rows = earlier_rows<ParamExample>(kExamples);
  return rows;
}
std::span<const ParamNames> required_params() noexcept {
  if (!build::is_earlier()) return kRequired;
  static const std::vector<ParamNames> rows = earlier_rows<ParamNames>(kRequired, kStyledBarRows);
  return rows;
}
std::span<const ParamNames> true_required_params() noexcept {
  if (!build::is_earlier()) return kTrueRequired;
  static const std::vector<ParamNames> rows = earlier_rows<ParamNames>(kTrueRequired);
  return rows;
}

}  // namespace korv::catalog
