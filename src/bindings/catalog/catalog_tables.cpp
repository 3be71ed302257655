#include "bindings/catalog/catalog_tables.hpp"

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
#include "bindings/catalog/variant_reads.inc"

}  // namespace

std::span<const VariantsProbed> variants_probed() noexcept { return kProbed; }
std::span<const VariantReaders> variant_readers() noexcept { return kVariantReaders; }
std::span<const ChartVariant> single_3d_variant() noexcept { return kSingle3d; }
std::span<const std::string_view> scene_3d_charts() noexcept { return kScene3d; }
std::span<const std::string_view> plain_3d_charts() noexcept { return kPlain3d; }
std::span<const ThemeRow> chart_themes() noexcept { return kThemes; }
std::span<const ParamExample> param_examples() noexcept { return kExamples; }
std::span<const ParamNames> required_params() noexcept { return kRequired; }
std::span<const ParamNames> true_required_params() noexcept { return kTrueRequired; }

}  // namespace korv::catalog
